#include "platform/TFileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TFileHandle::TFileHandle(TFileHandle&& Other) noexcept
    : FFd(Other.FFd), FError(Other.FError), FStatus(Other.FStatus), FLockFailed(Other.FLockFailed),
      FNotRegular(Other.FNotRegular) {
    Other.FFd = -1;
}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
    if (this != &Other) {
        Close();
        FFd = Other.FFd;
        FError = Other.FError;
        FStatus = Other.FStatus;
        FLockFailed = Other.FLockFailed;
        FNotRegular = Other.FNotRegular;
        Other.FFd = -1;
    }
    return *this;
}

namespace {

// Takes Lock (F_RDLCK or F_WRLCK) on the whole file as an open-file-
// description lock, without waiting. The lock belongs to this descriptor's
// open file description alone: closing another descriptor of the same file
// in this process does not drop it (as it would a classic fcntl lock), and
// another open in this process conflicts with it like another program's.
// A file system that keeps no record locks (ENOLCK, EOPNOTSUPP) or a kernel
// without OFD locks (EINVAL) is taken as granting the lock: the flock still
// stands. -1 with errno for a conflict or another failure, else 0.
int TakeRecordLock(int Fd, short Lock) {
    struct flock Fl {};
    Fl.l_type = Lock;
    Fl.l_whence = SEEK_SET;
    Fl.l_start = 0;
    Fl.l_len = 0; // to the end of the file, however it grows
    int Rc;
    do {
        Rc = ::fcntl(Fd, F_OFD_SETLK, &Fl);
    } while (Rc != 0 && errno == EINTR);
    if (Rc != 0 && (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL))
        return 0;
    return Rc;
}

// Readers share the file, a writer holds it alone: an flock, then a record
// lock of the same kind. LOCK_NB: a lock held elsewhere fails at once
// instead of hanging the window. 0, or the errno of the failure
// (EWOULDBLOCK for a lock held elsewhere, of either kind, with Held set).
int TakeLocks(int Fd, bool Exclusive, bool& Held) {
    Held = false;
    int Rc;
    do {
        Rc = ::flock(Fd, (Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (Rc != 0 && errno == EINTR);
    if (Rc != 0) {
        Held = errno == EWOULDBLOCK;
        return errno;
    }
    if (TakeRecordLock(Fd, Exclusive ? F_WRLCK : F_RDLCK) != 0) {
        // A conflict is EAGAIN or EACCES; both mean "held elsewhere".
        Held = errno == EAGAIN || errno == EACCES;
        return Held ? EWOULDBLOCK : errno;
    }
    return 0;
}

std::int64_t Nanoseconds(const timespec& T) {
    return std::int64_t(T.tv_sec) * 1000000000 + std::int64_t(T.tv_nsec);
}

TFileStatus StatusOf(const struct stat& St) {
    TFileStatus S;
    S.Stamp =
        TFileStamp{std::uint64_t(St.st_dev), std::uint64_t(St.st_ino), std::int64_t(St.st_size),
                   Nanoseconds(St.st_mtim), Nanoseconds(St.st_ctim)};
    S.Links = std::uint64_t(St.st_nlink);
    S.Mode = std::uint32_t(St.st_mode);
    S.Owner = std::uint32_t(St.st_uid);
    S.Accessed = Nanoseconds(St.st_atim);
    return S;
}

} // namespace

bool TFileHandle::Fail(int Fd, int Error) {
    FError = Error;
    if (Fd >= 0)
        ::close(Fd);
    return false;
}

bool TFileHandle::Open(const std::string& FileName, TFileMode Mode) {
    return OpenWithFlags(FileName, Mode, 0);
}

bool TFileHandle::OpenNoFollow(const std::string& FileName, TFileMode Mode) {
    return OpenWithFlags(FileName, Mode, O_NOFOLLOW);
}

bool TFileHandle::OpenWithFlags(const std::string& FileName, TFileMode Mode, int Extra) {
    Close();
    FError = 0;
    FLockFailed = false;
    FNotRegular = false;
    // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for
    // a writer; the fstat below then refuses it before any read.
    const bool Write = Mode == TFileMode::ReadWrite || Mode == TFileMode::ReadWriteUnlocked;
    const int Flags = (Write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | Extra;
    // Reads leave the file's access time as it was, where the file's owner
    // asks (O_NOATIME is refused to others): looking at photos, checking
    // what a write would do, or the checks of a write change no time that
    // the write itself does not.
    const auto OpenWith = [&FileName](int With) {
        int Fd;
        do {
            Fd = ::open(FileName.c_str(), With);
        } while (Fd < 0 && errno == EINTR);
        return Fd;
    };
    int With = Flags | O_NOATIME;
    int Fd = OpenWith(With);
    if (Fd < 0 && errno == EPERM) {
        With = Flags;
        Fd = OpenWith(With);
    }
    if (Fd < 0)
        return Fail(-1, errno);
    // The locks come before the one fstat, so that what it says (size,
    // names, identity) is what holds under them. Locking first is harmless
    // for what is refused after: an flock or a record lock on a FIFO, a
    // device or a folder neither waits nor reads.
    const bool Unlocked = Mode == TFileMode::ReadUnlocked || Mode == TFileMode::ReadWriteUnlocked;
    const int LockError = Unlocked ? 0 : TakeLocks(Fd, Mode != TFileMode::Read, FLockFailed);
    struct stat St {};
    if (::fstat(Fd, &St) != 0) {
        FLockFailed = false;
        return Fail(Fd, errno);
    }
    // What is no photo is refused as such, held elsewhere or not.
    if (S_ISDIR(St.st_mode) || !S_ISREG(St.st_mode)) {
        FLockFailed = false;
        FNotRegular = !S_ISDIR(St.st_mode);
        return Fail(Fd, S_ISDIR(St.st_mode) ? EISDIR : EINVAL);
    }
    // A photo with no write permission for anyone is read-only, also for
    // root: the user marked it so, and a write would go through anyway.
    if (Write && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        FLockFailed = false;
        return Fail(Fd, EACCES);
    }
    if (LockError != 0)
        return Fail(Fd, LockError);
    // A regular file never blocks; the flag goes so that reads and writes
    // behave as on any plain descriptor. The flags are the open's own, so
    // they need not be asked for first.
    if (::fcntl(Fd, F_SETFL, With & ~(O_NONBLOCK | O_ACCMODE)) != 0) {
        FLockFailed = false;
        return Fail(Fd, errno);
    }
    FStatus = StatusOf(St);
    FFd = Fd;
    return true;
}

bool TFileHandle::Lock(TFileMode Mode) {
    FLockFailed = false;
    if (FFd < 0) {
        FError = EBADF;
        return false;
    }
    if (const int Err = TakeLocks(FFd, Mode != TFileMode::Read, FLockFailed); Err != 0) {
        FError = Err;
        return false;
    }
    return true;
}

bool StatNoFollow(const std::string& Path, TFileStatus& Status) {
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0)
        return false;
    Status = StatusOf(St);
    return true;
}

bool TFileHandle::Create(const std::string& FileName) {
    Close();
    FError = 0;
    FLockFailed = false;
    FNotRegular = false;
    int fd;
    do {
        fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FError = errno;
        return false;
    }
    FFd = fd;
    return true;
}

void TFileHandle::Close() {
    FStatus = TFileStatus{};
    if (FFd >= 0) {
        // Closing the descriptor also releases both locks.
        ::close(FFd);
        FFd = -1;
    }
}

namespace {

// Repeats Step(done) until Count bytes have moved, the call moved nothing
// (end of file) or failed for a reason other than an interrupt. The number
// moved, or -1 with errno kept in Error.
template <typename TStep> std::int64_t TransferAll(std::size_t Count, int& Error, TStep Step) {
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = Step(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

} // namespace

std::int64_t TFileHandle::Read(void* Buffer, std::size_t Count) {
    if (FFd < 0) {
        FError = EBADF;
        return -1;
    }
    auto* out = static_cast<std::uint8_t*>(Buffer);
    return TransferAll(Count, FError,
                       [&](std::size_t done) { return ::read(FFd, out + done, Count - done); });
}

bool TFileHandle::ReadAt(std::int64_t Offset, void* Buffer, std::size_t Count) {
    if (FFd < 0 || Offset < 0) {
        FError = FFd < 0 ? EBADF : EINVAL;
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(Buffer);
    const std::int64_t n = TransferAll(Count, FError, [&](std::size_t done) {
        return ::pread(FFd, out + done, Count - done, off_t(Offset) + off_t(done));
    });
    if (n >= 0 && std::size_t(n) < Count)
        FError = 0; // the file ended first
    return n >= 0 && std::size_t(n) == Count;
}

bool TFileHandle::WriteAt(std::int64_t Offset, const void* Buffer, std::size_t Count) {
    if (FFd < 0 || Offset < 0) {
        FError = FFd < 0 ? EBADF : EINVAL;
        return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(Buffer);
    const std::int64_t n = TransferAll(Count, FError, [&](std::size_t done) {
        return ::pwrite(FFd, in + done, Count - done, off_t(Offset) + off_t(done));
    });
    if (n >= 0 && std::size_t(n) < Count)
        FError = EIO;
    return n >= 0 && std::size_t(n) == Count;
}

std::int64_t TFileHandle::Size() const {
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0)
        return -1;
    return st.st_size;
}

bool TFileHandle::Stamp(TFileStamp& Stamp) const {
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0)
        return false;
    auto ns = [](const timespec& T) {
        return std::int64_t(T.tv_sec) * 1000000000 + std::int64_t(T.tv_nsec);
    };
    Stamp.Device = std::uint64_t(st.st_dev);
    Stamp.Inode = std::uint64_t(st.st_ino);
    Stamp.Size = std::int64_t(st.st_size);
    Stamp.Modified = ns(st.st_mtim);
    Stamp.Changed = ns(st.st_ctim);
    return true;
}

std::uint64_t TFileHandle::LinkCount() const {
    struct stat St {};
    if (FFd < 0 || ::fstat(FFd, &St) != 0)
        return 0;
    return std::uint64_t(St.st_nlink);
}

bool TFileHandle::Sync() {
    if (FFd < 0)
        return false;
    if (::fdatasync(FFd) != 0) {
        FError = errno;
        return false;
    }
    return true;
}

std::string TFileHandle::ErrorText() const {
    if (FLockFailed)
        return "locked by another program";
    if (FNotRegular)
        return "not a regular file";
    if (FError == 0)
        return "unexpected end of file";
    return std::strerror(FError);
}
