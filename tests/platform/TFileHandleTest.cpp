#include "platform/TFileHandle.h"

#include "tests/support/LockHolder.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

class TFileHandleTest : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("datrelle-fh-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        Path = (Dir / "photo.jpg").string();
        std::ofstream(Path, std::ios::binary) << "0123456789";
    }
    void TearDown() override {
        fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }
    fs::path Dir;
    std::string Path;
};

TEST_F(TFileHandleTest, ReadsAndWritesInPlaceWithoutChangingTheLength) {
    TFileHandle f;
    ASSERT_TRUE(f.Open(Path, TFileMode::ReadWrite));
    EXPECT_EQ(f.Size(), 10);
    ASSERT_TRUE(f.WriteAt(3, "ab", 2));
    char buf[10];
    ASSERT_TRUE(f.ReadAt(0, buf, 10));
    EXPECT_EQ(std::string(buf, 10), "012ab56789");
    EXPECT_FALSE(f.ReadAt(8, buf, 4)); // past the end
    EXPECT_TRUE(f.Sync());
    EXPECT_EQ(f.Size(), 10);
}

// The access time of a file its owner reads stays as it was, even where
// the file system would update it on this read (relatime: an access time
// older than the last write).
TEST_F(TFileHandleTest, ReadingLeavesTheAccessTimeAsItWas) {
    const timespec Old[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Old, 0), 0);
    for (const TFileMode Mode : {TFileMode::Read, TFileMode::ReadUnlocked, TFileMode::ReadWrite}) {
        TFileHandle f;
        ASSERT_TRUE(f.Open(Path, Mode));
        char buf[10];
        ASSERT_TRUE(f.ReadAt(0, buf, 10));
        ASSERT_EQ(f.Read(buf, 10), 10);
    }
    struct stat St {};
    ASSERT_EQ(::stat(Path.c_str(), &St), 0);
    EXPECT_EQ(St.st_atim.tv_sec, 1000000000);
}

TEST_F(TFileHandleTest, NeverCreatesAPhotoAndRefusesFolders) {
    TFileHandle f;
    EXPECT_FALSE(f.Open((Dir / "missing.jpg").string(), TFileMode::ReadWrite));
    EXPECT_FALSE(fs::exists(Dir / "missing.jpg"));
    EXPECT_FALSE(f.Open(Dir.string(), TFileMode::Read));
}

TEST_F(TFileHandleTest, AWriterExcludesEveryOtherOpenAndReadersShare) {
    TFileHandle writer, other;
    ASSERT_TRUE(writer.Open(Path, TFileMode::ReadWrite));
    EXPECT_FALSE(other.Open(Path, TFileMode::Read));
    EXPECT_EQ(other.ErrorText(), "locked by another program");
    writer.Close();
    TFileHandle reader1, reader2;
    ASSERT_TRUE(reader1.Open(Path, TFileMode::Read));
    EXPECT_TRUE(reader2.Open(Path, TFileMode::Read));
    EXPECT_FALSE(other.Open(Path, TFileMode::ReadWrite));
}

TEST_F(TFileHandleTest, AReadOnlyFileCannotBeOpenedForWriting) {
    fs::permissions(Path, fs::perms::owner_read, fs::perm_options::replace);
    TFileHandle f;
    EXPECT_FALSE(f.Open(Path, TFileMode::ReadWrite));
    EXPECT_TRUE(f.Open(Path, TFileMode::Read));
}

// Reading ahead must never make a writer's open fail, nor wait for one:
// the unlocked open takes no lock and is let in past a writer's. What it
// reads is trusted only while the stamp is unchanged.
TEST_F(TFileHandleTest, AnUnlockedReadTakesNoLockAndTheStampShowsAChange) {
    TFileHandle ahead, writer;
    ASSERT_TRUE(ahead.Open(Path, TFileMode::ReadUnlocked));
    ASSERT_TRUE(writer.Open(Path, TFileMode::ReadWrite));
    TFileHandle late;
    EXPECT_TRUE(late.Open(Path, TFileMode::ReadUnlocked));
    TFileStamp before, again;
    ASSERT_TRUE(ahead.Stamp(before));
    ASSERT_TRUE(late.Stamp(again));
    EXPECT_EQ(before, again);
    EXPECT_EQ(before.Size, 10);
    // A write of the same length in place still changes the stamp (once
    // the file system's clock has moved on: it ticks in milliseconds).
    struct timespec pause = {0, 20000000};
    nanosleep(&pause, nullptr);
    ASSERT_TRUE(writer.WriteAt(0, "x", 1));
    TFileStamp after;
    ASSERT_TRUE(ahead.Stamp(after));
    EXPECT_FALSE(after == before);
    EXPECT_EQ(after.Size, 10);
    TFileHandle closed;
    EXPECT_FALSE(closed.Stamp(after));
}

namespace {

int RecordLock(int Fd, int Command, short Type) {
    struct flock Fl {};
    Fl.l_type = Type;
    Fl.l_whence = SEEK_SET;
    return ::fcntl(Fd, Command, &Fl);
}

} // namespace

// What another program may hold on a photo, and which opens it leaves: a
// lock of either family (flock, or fcntl record locks as lockf, editors and
// sync tools take them) makes a conflicting open fail at once.
TEST_F(TFileHandleTest, LocksOfEitherKindHeldElsewhereRefuseConflictingOpens) {
    struct {
        const char* Name;
        int OpenFlags;
        std::function<int(int)> Take;
        bool ReadOpens; // a reader shares the lock
    } Cases[] = {
        {"lockf (fcntl write lock)", O_RDWR, [](int Fd) { return ::lockf(Fd, F_TLOCK, 0); }, false},
        {"fcntl read lock", O_RDONLY, [](int Fd) { return RecordLock(Fd, F_SETLK, F_RDLCK); },
         true},
        {"OFD write lock", O_RDWR, [](int Fd) { return RecordLock(Fd, F_OFD_SETLK, F_WRLCK); },
         false},
        {"OFD read lock", O_RDONLY, [](int Fd) { return RecordLock(Fd, F_OFD_SETLK, F_RDLCK); },
         true},
        {"exclusive flock", O_RDONLY, [](int Fd) { return ::flock(Fd, LOCK_EX | LOCK_NB); }, false},
        {"shared flock", O_RDONLY, [](int Fd) { return ::flock(Fd, LOCK_SH | LOCK_NB); }, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        {
            TLockHolder Holder(Path, C.OpenFlags, C.Take);
            ASSERT_TRUE(Holder.Held());
            TFileHandle Reader, Writer;
            EXPECT_EQ(Reader.Open(Path, TFileMode::Read), C.ReadOpens);
            if (!C.ReadOpens) {
                EXPECT_EQ(Reader.ErrorText(), "locked by another program");
                EXPECT_EQ(Reader.LastError(), EWOULDBLOCK);
            }
            Reader.Close();
            EXPECT_FALSE(Writer.Open(Path, TFileMode::ReadWrite));
            EXPECT_EQ(Writer.ErrorText(), "locked by another program");
            EXPECT_TRUE(Writer.LockFailed());
        }
        // Once the other program lets go, the file opens for writing.
        TFileHandle After;
        EXPECT_TRUE(After.Open(Path, TFileMode::ReadWrite));
    }
}

// The locks this handle takes are seen by programs that use fcntl locks.
TEST_F(TFileHandleTest, AWriterHoldsAnFcntlLockThatOtherProgramsSee) {
    TFileHandle Writer;
    ASSERT_TRUE(Writer.Open(Path, TFileMode::ReadWrite));
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int Fd = ::open(Path.c_str(), O_RDWR);
        ::_exit(Fd >= 0 && ::lockf(Fd, F_TLOCK, 0) != 0 && (errno == EACCES || errno == EAGAIN)
                    ? 0
                    : 1);
    }
    int Status = -1;
    ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "lockf was granted";
}

// Files that are not regular files are refused at the open, before any
// read: a FIFO would otherwise wait for a writer for ever.
TEST_F(TFileHandleTest, NonRegularFilesAreRefusedWithoutWaiting) {
    const std::string Fifo = (Dir / "fifo.jpg").string();
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0644), 0);
    struct {
        std::string Path;
        std::string Reason;
    } Cases[] = {
        {Fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {Dir.string(), std::strerror(EISDIR)},
    };
    for (const auto& C : Cases) {
        for (const TFileMode Mode : {TFileMode::Read, TFileMode::ReadWrite}) {
            SCOPED_TRACE(C.Path + (Mode == TFileMode::Read ? " read" : " write"));
            TFileHandle F;
            EXPECT_FALSE(F.Open(C.Path, Mode));
            EXPECT_EQ(F.ErrorText(), C.Reason);
            EXPECT_FALSE(F.IsOpen());
        }
    }
}

// The open takes its locks before its one fstat; what it refuses for what
// the file is must still be refused as such while another program holds
// a lock on it, and not be taken for a lock held elsewhere.
TEST_F(TFileHandleTest, WhatIsRefusedForWhatItIsKeepsItsReasonWhileLockedElsewhere) {
    const std::string ReadOnly = (Dir / "ro.jpg").string();
    std::ofstream(ReadOnly, std::ios::binary) << "0123456789";
    ASSERT_EQ(::chmod(ReadOnly.c_str(), 0444), 0);
    const std::string Fifo = (Dir / "fifo.jpg").string();
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0644), 0);
    struct {
        std::string Path;
        TFileMode Mode;
        std::string Reason;
        bool Locked;
    } Cases[] = {
        {Fifo, TFileMode::Read, "not a regular file", false},
        {Dir.string(), TFileMode::Read, std::strerror(EISDIR), false},
        // Root may open it for writing; the missing write bits refuse it.
        {ReadOnly, TFileMode::ReadWrite, std::strerror(EACCES), false},
        {Path, TFileMode::ReadWrite, "locked by another program", true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        const int Held = ::open(C.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(Held, 0);
        ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
        TFileHandle F;
        EXPECT_FALSE(F.Open(C.Path, C.Mode));
        EXPECT_EQ(F.ErrorText(), C.Reason);
        EXPECT_EQ(F.LockFailed(), C.Locked);
        ::close(Held);
    }
    ::chmod(ReadOnly.c_str(), 0644);
}

// What the open saw, under its locks, is what a fresh fstat says.
TEST_F(TFileHandleTest, TheStatusOfTheOpenIsTheFilesStampAndNames) {
    ASSERT_EQ(::link(Path.c_str(), (Dir / "second.jpg").c_str()), 0);
    for (const TFileMode Mode : {TFileMode::Read, TFileMode::ReadWrite, TFileMode::ReadUnlocked,
                                 TFileMode::ReadWriteUnlocked}) {
        TFileHandle F;
        ASSERT_TRUE(F.Open(Path, Mode));
        TFileStamp Now;
        ASSERT_TRUE(F.Stamp(Now));
        EXPECT_EQ(F.Status().Stamp, Now);
        EXPECT_EQ(F.Status().Links, 2u);
        EXPECT_EQ(F.Status().Owner, ::geteuid());
        TFileStatus ByName;
        ASSERT_TRUE(StatNoFollow(Path, ByName));
        EXPECT_EQ(ByName.Stamp, Now);
    }
    TFileHandle F;
    EXPECT_EQ(F.Status().Stamp.Size, -1); // not open
}

// A handle opened without its locks takes them later as an open would:
// the writer's alone, refused while a reader holds the file.
TEST_F(TFileHandleTest, LockTakesTheLocksOfAnOpenMadeWithoutThem) {
    TFileHandle Reader;
    ASSERT_TRUE(Reader.Open(Path, TFileMode::Read));
    TFileHandle F;
    ASSERT_TRUE(F.Open(Path, TFileMode::ReadWriteUnlocked));
    EXPECT_FALSE(F.Lock(TFileMode::ReadWrite));
    EXPECT_TRUE(F.LockFailed());
    EXPECT_TRUE(F.IsOpen());
    EXPECT_TRUE(F.Lock(TFileMode::Read));
    Reader.Close();
    TFileHandle G;
    ASSERT_TRUE(G.Open(Path, TFileMode::ReadWriteUnlocked));
    EXPECT_FALSE(G.Lock(TFileMode::ReadWrite)); // F's shared lock now
    F.Close();
    EXPECT_TRUE(G.Lock(TFileMode::ReadWrite));
    TFileHandle Other;
    EXPECT_FALSE(Other.Open(Path, TFileMode::Read));
    EXPECT_TRUE(Other.LockFailed());
}

TEST_F(TFileHandleTest, LinkCountCountsEveryNameOfTheFile) {
    TFileHandle F;
    EXPECT_EQ(F.LinkCount(), 0u); // not open
    ASSERT_TRUE(F.Open(Path, TFileMode::Read));
    EXPECT_EQ(F.LinkCount(), 1u);
    ASSERT_EQ(::link(Path.c_str(), (Dir / "second.jpg").c_str()), 0);
    ASSERT_EQ(::link(Path.c_str(), (Dir / "third.jpg").c_str()), 0);
    EXPECT_EQ(F.LinkCount(), 3u);
    ASSERT_EQ(::unlink((Dir / "third.jpg").c_str()), 0);
    EXPECT_EQ(F.LinkCount(), 2u);
}

// A file its owner may not read fails with the system's reason. Run as an
// unprivileged user: root would read it anyway.
TEST_F(TFileHandleTest, AnUnreadableFileFailsWithPermissionDenied) {
    ASSERT_TRUE(HandToUnprivileged(Dir.string()));
    fs::permissions(Path, fs::perms::none, fs::perm_options::replace);
    const int Result = RunUnprivileged([this] {
        TFileHandle F;
        if (F.Open(Path, TFileMode::Read) || F.LastError() != EACCES)
            return 1;
        if (F.Open(Path, TFileMode::ReadWrite) || F.ErrorText() != std::strerror(EACCES))
            return 2;
        return 0;
    });
    if (Result < 0)
        GTEST_SKIP() << "cannot run a child process as an unprivileged user here";
    EXPECT_EQ(Result, 0);
}
