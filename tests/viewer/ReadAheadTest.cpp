// Reading the next photo ahead: the bytes are handed over only for the file
// asked for and only while it is unchanged, one file is held at most, and a
// writer's lock neither stops the reading nor lets the bytes be used.
#include "viewer/ReadAhead.h"

#include "tests/support/ExifJpegBuilder.h"
#include "tests/util/TempFolder.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

TFileStamp StampOf(const std::string& Path) {
    TFileHandle file;
    TFileStamp stamp;
    EXPECT_TRUE(file.Open(Path, TFileMode::Read));
    EXPECT_TRUE(file.Stamp(stamp));
    return stamp;
}

// File times tick in milliseconds: a change must come after a pause to
// show in the stamp.
void PauseForTheFileClock() {
    struct timespec pause = {0, 20000000};
    nanosleep(&pause, nullptr);
}

class ReadAheadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.Valid());
        A = Dir / "a.jpg";
        B = Dir / "b.jpg";
        BytesA = EncodeJpeg(320, 240, 0x204080);
        BytesB = EncodeJpeg(64, 48, 0x802040);
        ASSERT_TRUE(WriteBytes(A, BytesA));
        ASSERT_TRUE(WriteBytes(B, BytesB));
    }

    TTempFolder Dir;
    std::string A, B;
    std::vector<std::uint8_t> BytesA, BytesB;
};

} // namespace

TEST_F(ReadAheadTest, HandsOverTheBytesOfTheFileAskedForOnce) {
    TReadAhead ahead;
    ahead.Start(A);
    EXPECT_EQ(ahead.FileName(), A);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ahead.Take(A, StampOf(A), bytes));
    EXPECT_EQ(bytes, BytesA);
    // Handed over: nothing is held any more.
    EXPECT_EQ(ahead.FileName(), "");
    EXPECT_FALSE(ahead.Take(A, StampOf(A), bytes));
}

TEST_F(ReadAheadTest, OneFileAheadAndNoMore) {
    TReadAhead ahead;
    ahead.Start(A);
    ahead.Start(B); // the user turned the other way
    EXPECT_EQ(ahead.FileName(), B);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(ahead.Take(A, StampOf(A), bytes));
    // Asking for another file drops what was read.
    EXPECT_EQ(ahead.FileName(), "");
    ahead.Start(B);
    ahead.Start(B); // the same file again: one read
    ASSERT_TRUE(ahead.Take(B, StampOf(B), bytes));
    EXPECT_EQ(bytes, BytesB);
}

TEST_F(ReadAheadTest, AFileChangedSinceItWasReadIsReadAgain) {
    TReadAhead ahead;
    ahead.Start(A);
    std::vector<std::uint8_t> bytes;
    // Let the read finish before the change: a Take with the old stamp
    // would still get the bytes.
    ASSERT_TRUE(ahead.Take(A, StampOf(A), bytes));
    ahead.Start(A);
    TFileStamp before = StampOf(A);
    PauseForTheFileClock();
    std::vector<std::uint8_t> changed = BytesA;
    changed[changed.size() / 2] ^= 0x55; // same length, other bytes
    ASSERT_TRUE(WriteBytes(A, changed));
    EXPECT_FALSE(before == StampOf(A));
    EXPECT_FALSE(ahead.Take(A, StampOf(A), bytes));

    // LoadJpegFile then reads the file as it is now.
    ahead.Start(A);
    PauseForTheFileClock();
    ASSERT_TRUE(WriteBytes(A, BytesB));
    TJPEGImage jpeg;
    ASSERT_TRUE(LoadJpegFile(A, &ahead, jpeg));
    EXPECT_EQ(jpeg.Width(), 64);
    EXPECT_EQ(ahead.FileName(), "");
}

TEST_F(ReadAheadTest, AWritersLockStopsTheUseButNotTheReading) {
    TReadAhead ahead;
    TFileHandle writer;
    ASSERT_TRUE(writer.Open(A, TFileMode::ReadWrite));
    ahead.Start(A);
    TJPEGImage jpeg;
    // The photo cannot be opened while the writer holds it; what was read
    // ahead is dropped with it.
    EXPECT_FALSE(LoadJpegFile(A, &ahead, jpeg));
    EXPECT_EQ(ahead.FileName(), "");
    writer.Close();
    ahead.Start(A);
    ASSERT_TRUE(LoadJpegFile(A, &ahead, jpeg));
    EXPECT_EQ(jpeg.Width(), 320);
    EXPECT_EQ(std::vector<std::uint8_t>(jpeg.Data().begin(), jpeg.Data().end()), BytesA);
}

TEST_F(ReadAheadTest, MissingAndNonJpegFilesGiveNothing) {
    TReadAhead ahead;
    ahead.Start(Dir / "missing.jpg");
    std::vector<std::uint8_t> bytes;
    TFileStamp none;
    EXPECT_FALSE(ahead.Take(Dir / "missing.jpg", none, bytes));
    TJPEGImage jpeg;
    EXPECT_FALSE(LoadJpegFile(Dir / "missing.jpg", &ahead, jpeg));
    ASSERT_TRUE(WriteBytes(Dir / "noise.jpg", std::vector<std::uint8_t>(4000, 0x5A)));
    ahead.Start(Dir / "noise.jpg");
    EXPECT_FALSE(LoadJpegFile(Dir / "noise.jpg", &ahead, jpeg));
    EXPECT_TRUE(LoadJpegFile(B, nullptr, jpeg));
}
