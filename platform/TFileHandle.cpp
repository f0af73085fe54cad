#include "platform/TFileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TFileHandle::TFileHandle(TFileHandle&& Other) noexcept
    : FFd(Other.FFd), FError(Other.FError), FLockFailed(Other.FLockFailed) {
    Other.FFd = -1;
}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
    if (this != &Other) {
        Close();
        FFd = Other.FFd;
        FError = Other.FError;
        FLockFailed = Other.FLockFailed;
        Other.FFd = -1;
    }
    return *this;
}

bool TFileHandle::Open(const std::string& FileName, TFileMode Mode) {
    Close();
    FError = 0;
    FLockFailed = false;
    const int flags = (Mode == TFileMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    int fd;
    do {
        fd = ::open(FileName.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        FError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    // A photo with no write permission for anyone is read-only, also for
    // root: the user marked it so, and a write would go through anyway.
    if (Mode == TFileMode::ReadWrite && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        FError = EACCES;
        ::close(fd);
        return false;
    }
    if (Mode == TFileMode::ReadUnlocked) {
        FFd = fd;
        return true;
    }
    // Readers share the file; a writer holds it alone. LOCK_NB: a lock held
    // elsewhere fails the open at once instead of hanging the window.
    const int lock = (Mode == TFileMode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        FError = errno;
        FLockFailed = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

bool TFileHandle::Create(const std::string& FileName) {
    Close();
    FError = 0;
    FLockFailed = false;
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
    if (FFd >= 0) {
        // Closing the descriptor also releases the flock.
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
    if (FError == 0)
        return "unexpected end of file";
    return std::strerror(FError);
}
