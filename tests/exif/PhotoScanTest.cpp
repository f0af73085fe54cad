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

// Turns a scan into a list of text lines, so that a whole sequence of hook calls can be compared
// in one check. The hooks capture this and append to the members, so they must not outlive the
// fixture, and a test that scans twice clears Log and Rows in between.
class PhotoScanTest : public ExifFilesTest {
protected:
    // Hooks that log every call as one line and stop at file StopAt.
    TScanHooks Logging() {
        TScanHooks H;
        H.Started = [this](std::size_t Found) {
            Log.push_back("started " + std::to_string(Found));
        };
        // The call is logged before the answer is given, so the pump that stops a scan is the last
        // line in Log. Returning false ends the scan.
        H.Pump = [this](std::size_t Done) {
            Log.push_back("pump " + std::to_string(Done));
            return Done != StopAt;
        };
        H.Row = [this](TScanRow& Row) {
            // The line is written first, because the move below may leave the record's file name
            // empty.
            Log.push_back("row " + std::to_string(Row.Index) + " " + Name(Row.Rec.FileName));
            // The hook gets the row by non-const reference and may take it over, thumbnail
            // included.
            Rows.push_back(std::move(Row));
        };
        // One hook serves two outcomes: files that could not be read, which must carry an error
        // number and text, and files that were read but are not listed.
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
    // Cuts off Dir and the slash, so expected lines do not depend on where the temporary folder
    // is. The path must lie below Dir; a shorter one would make substr throw.
    std::string Name(const std::string& Path) const { return Path.substr(Dir.size() + 1); }

    std::vector<std::string> Log;
    std::vector<TScanRow> Rows;
    // The largest value, which no file index here reaches, so by default the pump never stops a
    // scan.
    std::size_t StopAt = std::size_t(-1);
};

TEST_F(PhotoScanTest, HooksRunInSearchOrderWithARowForEachListedFile) {
    ExifJpegBuilder B;
    B.DateTimeOriginal = "2002:03:04 05:06:07";
    ExifJpegLayout L;
    // Only this file's layout is kept, for the offset check on its row below.
    Write("a.jpg", B, &L);
    Write("b.jpg", MakePlainJpeg()); // searched, not listed
    // The extension matches in upper case too. C.JPG is expected after b.jpg, though plain byte
    // order would put capitals first.
    Write("C.JPG", ExifJpegBuilder());
    Write("d.jpeg", ExifJpegBuilder()); // not searched
    std::filesystem::create_directories(PathOf("sub"));
    Write("sub/e.jpg", ExifJpegBuilder());

    const TScanResult R = ScanPhotoFolder(Dir, 1, Info, Logging());
    // Each file gets its pump before its row or skip line. The index counts found files, not rows,
    // so C.JPG is row 2 after the skipped file 1.
    EXPECT_EQ(Log, (std::vector<std::string>{"started 3", "pump 0", "row 0 a.jpg", "pump 1",
                                             "skipped 1 b.jpg", "pump 2", "row 2 C.JPG"}));
    EXPECT_EQ(R.Found, 3u);
    EXPECT_EQ(R.Listed, 2u);
    EXPECT_FALSE(R.Stopped);

    // A row carries what ReadPhotoFile gives: record, texts, thumbnail.
    ASSERT_EQ(Rows.size(), 2u);
    // The record holds the full path; only the log shortens it.
    EXPECT_EQ(Rows[0].Rec.FileName, PathOf("a.jpg"));
    EXPECT_EQ(Rows[0].Rec.OfsOriginal, L.DateTimeOriginalOfs);
    EXPECT_EQ(Rows[0].Texts.Original, "2002:03:04 05:06:07");
    EXPECT_NE(Rows[0].Thumb, nullptr);

    // Depth 2 adds the sub-folder, whose files come first.
    Log.clear();
    // The hooks append to the same members, so without clearing, the rows of the first scan would
    // still be counted.
    Rows.clear();
    // Three listed out of four found, as b.jpg is skipped again.
    EXPECT_EQ(ScanPhotoFolder(Dir, 2, Info, Logging()).Listed, 3u);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Name(Rows[0].Rec.FileName), "sub/e.jpg");
}

TEST_F(PhotoScanTest, PumpSaysStopAndTheScanEndsBeforeThatFile) {
    for (int I = 0; I < 4; ++I)
        Write("p" + std::to_string(I) + ".jpg", ExifJpegBuilder());
    // StopAt is the index at which the pump refuses, Log the full sequence expected up to that
    // point.
    struct Case {
        std::size_t StopAt;
        std::vector<std::string> Log;
    };
    // Stopping at 0 still reports the files found and asks the pump once, but reads nothing.
    // Stopping at 2 reads files 0 and 1, and the third pump is the last call.
    const Case Cases[] = {
        {0, {"started 4", "pump 0"}},
        {2, {"started 4", "pump 0", "row 0 p0.jpg", "pump 1", "row 1 p1.jpg", "pump 2"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.StopAt);
        Log.clear();
        Rows.clear();
        // The hook reads StopAt through this when it is called, so setting it before the scan is
        // enough.
        StopAt = C.StopAt;
        const TScanResult R = ScanPhotoFolder(Dir, 1, Info, Logging());
        EXPECT_EQ(Log, C.Log);
        EXPECT_TRUE(R.Stopped);
        EXPECT_EQ(R.Found, 4u) << "the files found, not the files read";
        // Each file here would be listed, so the count of rows equals the index at which the scan
        // stopped.
        EXPECT_EQ(R.Listed, C.StopAt);
    }
}

TEST_F(PhotoScanTest, AListOfFilesIsReadInItsOrderWithoutAnyHooks) {
    // A file that is gone cannot be read; one without EXIF is read and not
    // listed.
    const std::vector<std::string> Paths = {Write("z.jpg", ExifJpegBuilder()), PathOf("gone.jpg"),
                                            Write("plain.jpg", MakePlainJpeg()),
                                            Write("a.jpg", ExifJpegBuilder())};
    // No hook is set, so each one must be optional. The counts are still kept: 4 found are 2
    // listed, 1 unreadable and 1 without EXIF.
    const TScanResult Quiet = ScanPhotoFiles(Paths, Info, TScanHooks{});
    EXPECT_EQ(Quiet.Found, 4u);
    EXPECT_EQ(Quiet.Listed, 2u);
    EXPECT_EQ(Quiet.Unreadable, 1u);

    // The same list with hooks shows that the index is the position in the list, also behind a
    // file that failed.
    ScanPhotoFiles(Paths, Info, Logging());
    EXPECT_EQ(Log, (std::vector<std::string>{"started 4", "pump 0", "row 0 z.jpg", "pump 1",
                                             "unreadable 1 gone.jpg", "pump 2",
                                             "skipped 2 plain.jpg", "pump 3", "row 3 a.jpg"}));
}

TEST_F(PhotoScanTest, WhatCannotBeReadReachesItsHookAndIsCounted) {
    Write("a.jpg", ExifJpegBuilder());
    Write("b.jpg", ExifJpegBuilder());                     // locked by another program below
    // A FIFO with a photo's extension. Opening one for reading normally blocks until a writer
    // appears, so the search has to leave it out rather than hand it on.
    ASSERT_EQ(::mkfifo(PathOf("c.jpg").c_str(), 0644), 0); // no regular file
    TLockHolder Lock(PathOf("b.jpg"), O_RDWR, TLockHolder::Lockf());
    // Without the lock b.jpg would simply be listed, and the test would check nothing about locked
    // files.
    ASSERT_TRUE(Lock.Held());

    const TScanResult R = ScanPhotoFolder(Dir, 1, Info, Logging());
    // The unsearched line comes before "started" because the folder is searched in full before the
    // first file is read.
    EXPECT_EQ(Log, (std::vector<std::string>{"unsearched c.jpg", "started 2", "pump 0",
                                             "row 0 a.jpg", "pump 1", "unreadable 1 b.jpg"}));
    EXPECT_EQ(R.Found, 2u);
    EXPECT_EQ(R.Listed, 1u);
    // One more than the unreadable lines in the log: the FIFO counts here too, although it is not
    // among the 2 found.
    EXPECT_EQ(R.Unreadable, 2u);
}

TEST_F(PhotoScanTest, TheDepthCountsFolderLevels) {
    // A photo in each of 22 nested folders: level 1 is Dir itself.
    std::string Folder = Dir;
    // Level 1 writes straight into Dir; each later level goes one folder deeper. Plain JPEGs are
    // enough, since only the files found are counted.
    for (int Level = 1; Level <= 22; ++Level) {
        if (Level > 1) {
            Folder += "/d";
            std::filesystem::create_directories(Folder);
        }
        ASSERT_TRUE(WriteBytes(Folder + "/p.jpg", MakePlainJpeg()));
    }
    // Each level holds one photo, so the number found equals the depth. Depth 0 finds nothing, and
    // 21 finds one more than MaxSearchDepth, so these functions do not cap the depth themselves.
    // With 22 levels even the last case leaves a folder unvisited.
    const struct {
        int Depth;
        std::size_t Found;
    } Cases[] = {{0, 0}, {MinSearchDepth, 1}, {2, 2}, {MaxSearchDepth, 20}, {21, 21}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Depth);
        EXPECT_EQ(FindPhotoFiles(Dir, C.Depth).size(), C.Found);
        // The search alone and the full scan must agree on what the depth means.
        EXPECT_EQ(ScanPhotoFolder(Dir, C.Depth, Info, TScanHooks{}).Found, C.Found);
    }
}

} // namespace

// Reading ahead only asks the disk early: the rows, their order and every
// result are those of reading one file after another, also for files that
// cannot be read, that vanish or turn into a FIFO while the scan runs
// (after the read-ahead may have looked at them).
TEST_F(PhotoScanTest, ReadingAheadChangesNeitherTheOrderNorAnyResult) {
    constexpr int N = 40;
    // Even numbers go to x, odd ones to y. Adding 100 gives all names three digits, so name order
    // is number order: p100 to p139.
    const auto FileName = [](int I) {
        return std::string(I % 2 == 0 ? "x/" : "y/") + "p" + std::to_string(100 + I) + ".jpg";
    };
    std::filesystem::create_directories(PathOf("x"));
    std::filesystem::create_directories(PathOf("y"));
    // Mixes the kinds of file: 5, 16, 27 and 38 are plain JPEGs, and 3, 10, 17, 24 and 31 have
    // EXIF but no thumbnail. The others can be listed.
    const auto WriteFile = [&](int I) {
        if (I % 11 == 5) {
            Write(FileName(I), MakePlainJpeg());
            return;
        }
        ExifJpegBuilder B;
        B.WithThumbnail = I % 7 != 3;
        B.BigEndian = I % 2 == 0;
        // Seconds run from 10 to 49, so each date is valid and different, and a row with another
        // file's texts would be noticed.
        B.DateTimeOriginal = "2001:02:03 04:05:" + std::to_string(10 + I);
        Write(FileName(I), B);
    };
    for (int I = 0; I < N; ++I)
        WriteFile(I);
    const std::vector<std::string> Paths = FindPhotoFiles(Dir, 2);
    ASSERT_EQ(Paths.size(), std::size_t(N));
    // Held until the test ends, so file 9 is unreadable in each of the scans compared.
    TLockHolder Lock(Paths[9], O_RDWR, TLockHolder::Lockf());
    ASSERT_TRUE(Lock.Held());
    const std::string Gone = Paths[20], Fifo = Paths[25];

    // Runs one scan and returns all it reported as text. Only the read-ahead count differs between
    // calls, so the returned lists must be equal.
    const auto Scan = [&](std::size_t Ahead) {
        // The two files that change during a scan are whole again first.
        for (const std::string& P : {Gone, Fifo}) {
            // Removal comes first because the previous scan left a FIFO at one of these paths, and
            // opening that for writing could block.
            std::filesystem::remove(P);
            Write(Name(P), ExifJpegBuilder());
        }
        std::vector<std::string> Out;
        TScanHooks H;
        H.ReadAhead = Ahead;
        H.ReadAheadAlways = true;
        H.Row = [&](TScanRow& Row) {
            const TDatenOffset& R = Row.Rec;
            // Offsets, texts and thumbnail width go into the line, so a mix-up between files shows
            // even if the order is right. A missing thumbnail is written as -1.
            Out.push_back("row " + std::to_string(Row.Index) + " " + Name(R.FileName) + " " +
                          std::to_string(R.OfsOriginal) + " " + std::to_string(R.OfsDateTime) +
                          " " + std::to_string(R.OfsDigitized) + " " + Row.Texts.Original + "|" +
                          Row.Texts.DateTime + "|" + Row.Texts.Digitized + " " +
                          std::to_string(Row.Thumb ? Row.Thumb->Width() : -1));
            // Changes files 20 and 25 from inside the scan, well before their turn. With a large
            // read-ahead they may have been looked at already, with a small one not; the result
            // must be the same.
            if (Row.Index == 2) {
                std::filesystem::remove(Gone);
                std::filesystem::remove(Fifo);
                EXPECT_EQ(::mkfifo(Fifo.c_str(), 0644), 0);
            }
        };
        H.Skipped = [&](const TScanSkip& Skip) {
            Out.push_back("skip " + std::to_string(Skip.Index) + " " +
                          std::to_string(int(Skip.Outcome)) + " " + std::to_string(Skip.Error));
        };
        // Scans the fixed list rather than the folder, so the vanished file keeps its index and is
        // reported instead of dropping out.
        const TScanResult R = ScanPhotoFiles(Paths, Info, H);
        Out.push_back("listed " + std::to_string(R.Listed) + " unreadable " +
                      std::to_string(R.Unreadable));
        return Out;
    };

    // A read-ahead of 0 is the reference that the other runs are compared with.
    const std::vector<std::string> OneByOne = Scan(0);
    // The files meant to fail do, each in its way.
    const auto Has = [&](const std::string& Prefix) {
        return std::any_of(OneByOne.begin(), OneByOne.end(),
                           [&](const std::string& L) { return L.rfind(Prefix, 0) == 0; });
    };
    // The second number is the outcome: 2 for a file that could not be read, 1 for one read but
    // not listed. These checks make sure the reference contains the failures, as equal lists
    // without them would prove little.
    EXPECT_TRUE(Has("skip 9 2 "));
    EXPECT_TRUE(Has("skip 20 2 " + std::to_string(ENOENT)));
    // Only that the FIFO is skipped is fixed here; its outcome and error need merely be the same
    // in each run.
    EXPECT_TRUE(Has("skip 25 "));
    EXPECT_TRUE(std::any_of(OneByOne.begin(), OneByOne.end(), [](const std::string& L) {
        return L.rfind("skip ", 0) == 0 && L.ends_with(" 1 0"); // read, not listed
    }));
    EXPECT_TRUE(Has("row 39 "));
    // From a single file ahead to 50, which is more than the 40 files there are, so the read-ahead
    // also has to stop at the end of the list.
    for (const std::size_t Ahead :
         {std::size_t(1), std::size_t(4), DefaultScanReadAhead, std::size_t(N + 10)}) {
        SCOPED_TRACE(Ahead);
        EXPECT_EQ(Scan(Ahead), OneByOne);
    }
}
