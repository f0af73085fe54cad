// An open photo file: RAII over a POSIX descriptor.
//
// Photos are opened by name, never created. The open takes two locks on the
// whole file without waiting, shared for reading and exclusive for writing:
// an flock, and an open-file-description record lock (F_OFD_SETLK). On Linux
// flock and fcntl locks do not see each other, and programs lock with
// either (lockf and many editors and sync tools use fcntl), so only both
// together come near an open that shares nothing. A lock of either kind
// held by another program makes the open fail, and the reason says so.
// No call throws; every failure is a result with errno kept in LastError().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ReadUnlocked reads without taking the lock: for reading a photo ahead of
// its use, where holding a lock for a moment would make a writer's open
// fail. Whoever uses such bytes compares the file's stamp first.
// ReadWriteUnlocked opens for writing without the locks, for a caller that
// must know which file it has before it locks it (Lock).
enum class TFileMode { Read, ReadWrite, ReadUnlocked, ReadWriteUnlocked };

// What tells one state of a file from another: its identity, size and the
// times of its last change (nanoseconds since the epoch).
struct TFileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = -1;
    std::int64_t Modified = 0;
    std::int64_t Changed = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// What the open learned of the file with its one fstat, made after its
// locks were granted: who the file is (Stamp), how many names it has, its
// permission bits and owner. Enough for every check a writer makes right
// after the open, without asking the system again.
struct TFileStatus {
    TFileStamp Stamp;
    std::uint64_t Links = 0;
    std::uint32_t Mode = 0; // st_mode: type and permission bits
    std::uint32_t Owner = 0;
    std::int64_t Accessed = 0; // ns since the epoch
};

// What Path names now, without following a symbolic link (lstat): false
// when it cannot be asked.
bool StatNoFollow(const std::string& Path, TFileStatus& Status);

class TFileHandle {
public:
    TFileHandle() = default;
    ~TFileHandle() { Close(); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    TFileHandle(TFileHandle&& Other) noexcept;
    TFileHandle& operator=(TFileHandle&& Other) noexcept;

    // Opens an existing regular file (O_CLOEXEC, never O_CREAT) and locks it.
    // The open does not wait (O_NONBLOCK), and anything that is not a
    // regular file is refused before a byte is read: a FIFO or a device
    // named like a photo would otherwise hang the open or the first read.
    // For writing, a file without any write permission bit is refused even
    // when the process could override it. Reading through the handle does
    // not change the file's access time where the file's owner opens it
    // (O_NOATIME).
    bool Open(const std::string& FileName, TFileMode Mode);
    // The same, without following a symbolic link in the last component of
    // FileName: a link there fails with ELOOP. A writer uses it so that a
    // link put in a photo's place cannot send the bytes elsewhere.
    bool OpenNoFollow(const std::string& FileName, TFileMode Mode);
    // Takes the locks of Mode (Read: shared; ReadWrite: exclusive) on a
    // handle opened without them; false, the handle still open, when they
    // cannot be had (LockFailed(): held elsewhere). Status() stays the
    // open's.
    bool Lock(TFileMode Mode);
    // Opens or creates a file that is not a photo (settings, outputs).
    bool Create(const std::string& FileName);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }

    // Reads up to Count bytes at the current position; the number read,
    // or -1 on error. Short only at the end of the file.
    std::int64_t Read(void* Buffer, std::size_t Count);
    // Reads exactly Count bytes at Offset (does not move the position).
    bool ReadAt(std::int64_t Offset, void* Buffer, std::size_t Count);
    // Writes all Count bytes at Offset (does not move the position).
    bool WriteAt(std::int64_t Offset, const void* Buffer, std::size_t Count);
    // The file's size, or -1.
    std::int64_t Size() const;
    // The open file's stamp; false when it cannot be had.
    bool Stamp(TFileStamp& Stamp) const;
    // The file as the open saw it, under its locks (for ReadUnlocked: right
    // after the open); empty for a handle that is not open.
    const TFileStatus& Status() const { return FStatus; }
    // Data of the file on disk (fdatasync).
    bool Sync();
    // The number of names (hard links) the open file has now; 0 when it
    // cannot be read. A write in place changes the file under every name.
    std::uint64_t LinkCount() const;

    // errno of the last failure, and its text: "locked by another program"
    // for a lock of either kind held elsewhere (LastError() is then
    // EWOULDBLOCK), "not a regular file" for a FIFO, device or socket.
    int LastError() const { return FError; }
    bool LockFailed() const { return FLockFailed; }
    bool NotRegular() const { return FNotRegular; }
    std::string ErrorText() const;

private:
    bool Fail(int Fd, int Error);
    bool OpenWithFlags(const std::string& FileName, TFileMode Mode, int Extra);

    int FFd = -1;
    int FError = 0;
    TFileStatus FStatus;
    bool FLockFailed = false;
    bool FNotRegular = false;
};
