// The shared scan, driven through its hooks as a test caller: the order in
// which they run, stopping, and what the search depth counts.
#include "exif/PhotoScan.h"
#include "platform/TJPEGImage.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/LockHolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

class PhotoScanTest : public ExifFilesTest {
protected:
    // Hooks that log every call as one line and stop at file StopAt.
    TScanHooks Logging() {
        TScanHooks H;
        H.Started = [this](std::size_t Found) {
            Log.push_back("started " + std::to_string(Found));
        };
        H.Pump = [this](std::size_t Done) {
            Log.push_back("pump " + std::to_string(Done));
            return Done != StopAt;
        };
        H.Row = [this](TScanRow& Row) {
            Log.push_back("row " + std::to_string(Row.Index) + " " + Name(Row.Rec.FileName));
            Rows.push_back(std::move(Row));
        };
        H.Skipped = [this](const TScanSkip& Skip) {
            Log.push_back((Skip.Outcome == TScanOutcome::Unreadable ? "unreadable " : "skipped ") +
                          std::to_string(Skip.Index) + " " + Name(std::string(Skip.Path)));
            if (Skip.Outcome == TScanOutcome::Unreadable) {
                EXPECT_NE(Skip.Error, 0);
                EXPECT_FALSE(Skip.ErrorText.empty());
            }
        };
        H.Unsearched = [this](const TSearchSkip& Skip) {
            Log.push_back("unsearched " + Name(Skip.Path));
        };
        return H;
    }
    std::string Name(const std::string& Path) const { return Path.substr(Dir.size() + 1); }

    std::vector<std::string> Log;
    std::vector<TScanRow> Rows;
    std::size_t StopAt = std::size_t(-1);
};

TEST_F(PhotoScanTest, HooksRunInSearchOrderWithARowForEachListedFile) {
    ExifJpegBuilder B;
    B.DateTimeOriginal = "2002:03:04 05:06:07";
    ExifJpegLayout L;
    Write("a.jpg", B, &L);
    Write("b.jpg", MakePlainJpeg()); // searched, not listed
    Write("C.JPG", ExifJpegBuilder());
    Write("d.jpeg", ExifJpegBuilder()); // not searched
    std::filesystem::create_directories(PathOf("sub"));
    Write("sub/e.jpg", ExifJpegBuilder());

    const TScanResult R = ScanPhotoFolder(Dir, 1, Info, Logging());
    EXPECT_EQ(Log, (std::vector<std::string>{"started 3", "pump 0", "row 0 a.jpg", "pump 1",
                                             "skipped 1 b.jpg", "pump 2", "row 2 C.JPG"}));
    EXPECT_EQ(R.Found, 3u);
    EXPECT_EQ(R.Listed, 2u);
    EXPECT_FALSE(R.Stopped);

    // A row carries what ReadPhotoFile gives: record, texts, thumbnail.
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[0].Rec.FileName, PathOf("a.jpg"));
    EXPECT_EQ(Rows[0].Rec.OfsOriginal, L.DateTimeOriginalOfs);
    EXPECT_EQ(Rows[0].Texts.Original, "2002:03:04 05:06:07");
    EXPECT_NE(Rows[0].Thumb, nullptr);

    // Depth 2 adds the sub-folder, whose files come first.
    Log.clear();
    Rows.clear();
    EXPECT_EQ(ScanPhotoFolder(Dir, 2, Info, Logging()).Listed, 3u);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Name(Rows[0].Rec.FileName), "sub/e.jpg");
}

TEST_F(PhotoScanTest, PumpSaysStopAndTheScanEndsBeforeThatFile) {
    for (int I = 0; I < 4; ++I)
        Write("p" + std::to_string(I) + ".jpg", ExifJpegBuilder());
    struct Case {
        std::size_t StopAt;
        std::vector<std::string> Log;
    };
    const Case Cases[] = {
        {0, {"started 4", "pump 0"}},
        {2, {"started 4", "pump 0", "row 0 p0.jpg", "pump 1", "row 1 p1.jpg", "pump 2"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.StopAt);
        Log.clear();
        Rows.clear();
        StopAt = C.StopAt;
        const TScanResult R = ScanPhotoFolder(Dir, 1, Info, Logging());
        EXPECT_EQ(Log, C.Log);
        EXPECT_TRUE(R.Stopped);
        EXPECT_EQ(R.Found, 4u) << "the files found, not the files read";
        EXPECT_EQ(R.Listed, C.StopAt);
    }
}

TEST_F(PhotoScanTest, AListOfFilesIsReadInItsOrderWithoutAnyHooks) {
    // A file that is gone cannot be read; one without EXIF is read and not
    // listed.
    const std::vector<std::string> Paths = {Write("z.jpg", ExifJpegBuilder()), PathOf("gone.jpg"),
                                            Write("plain.jpg", MakePlainJpeg()),
                                            Write("a.jpg", ExifJpegBuilder())};
    const TScanResult Quiet = ScanPhotoFiles(Paths, Info, TScanHooks{});
    EXPECT_EQ(Quiet.Found, 4u);
    EXPECT_EQ(Quiet.Listed, 2u);
    EXPECT_EQ(Quiet.Unreadable, 1u);

    ScanPhotoFiles(Paths, Info, Logging());
    EXPECT_EQ(Log, (std::vector<std::string>{"started 4", "pump 0", "row 0 z.jpg", "pump 1",
                                             "unreadable 1 gone.jpg", "pump 2",
                                             "skipped 2 plain.jpg", "pump 3", "row 3 a.jpg"}));
}

TEST_F(PhotoScanTest, WhatCannotBeReadReachesItsHookAndIsCounted) {
    Write("a.jpg", ExifJpegBuilder());
    Write("b.jpg", ExifJpegBuilder());                     // locked by another program below
    ASSERT_EQ(::mkfifo(PathOf("c.jpg").c_str(), 0644), 0); // no regular file
    TLockHolder Lock(PathOf("b.jpg"), O_RDWR, TLockHolder::Lockf());
    ASSERT_TRUE(Lock.Held());

    const TScanResult R = ScanPhotoFolder(Dir, 1, Info, Logging());
    EXPECT_EQ(Log, (std::vector<std::string>{"unsearched c.jpg", "started 2", "pump 0",
                                             "row 0 a.jpg", "pump 1", "unreadable 1 b.jpg"}));
    EXPECT_EQ(R.Found, 2u);
    EXPECT_EQ(R.Listed, 1u);
    EXPECT_EQ(R.Unreadable, 2u);
}

TEST_F(PhotoScanTest, TheDepthCountsFolderLevels) {
    // A photo in each of 22 nested folders: level 1 is Dir itself.
    std::string Folder = Dir;
    for (int Level = 1; Level <= 22; ++Level) {
        if (Level > 1) {
            Folder += "/d";
            std::filesystem::create_directories(Folder);
        }
        ASSERT_TRUE(WriteBytes(Folder + "/p.jpg", MakePlainJpeg()));
    }
    const struct {
        int Depth;
        std::size_t Found;
    } Cases[] = {{0, 0}, {MinSearchDepth, 1}, {2, 2}, {MaxSearchDepth, 20}, {21, 21}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Depth);
        EXPECT_EQ(FindPhotoFiles(Dir, C.Depth).size(), C.Found);
        EXPECT_EQ(ScanPhotoFolder(Dir, C.Depth, Info, TScanHooks{}).Found, C.Found);
    }
}

} // namespace
