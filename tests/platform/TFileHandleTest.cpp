#include "platform/TFileHandle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <time.h>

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
