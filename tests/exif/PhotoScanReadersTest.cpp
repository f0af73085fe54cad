// The scan with a pool of readers against the scan that reads one file
// after another: every hook call, with everything it carries, in the same
// order, and the same summary, on trees with what a library holds.
#include "exif/PhotoScan.h"
#include "platform/TJPEGImage.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/LockHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class PhotoScanReadersTest : public ExifFilesTest {
protected:
    void MakeDir(const std::string& Name) { std::filesystem::create_directories(PathOf(Name)); }
    void Link(const std::string& Target, const std::string& Name) {
        ASSERT_EQ(::symlink(Target.c_str(), PathOf(Name).c_str()), 0) << Name;
    }
    // A photo whose dates, byte order, thumbnail and camera vary with I.
    void Photo(const std::string& Name, int I) {
        ExifJpegBuilder B;
        B.BigEndian = I % 2 == 0;
        B.WithThumbnail = I % 5 != 3;
        B.WithApp0 = I % 3 == 1;
        B.Model = "Cam " + std::to_string(I % 4);
        B.DateTimeOriginal = "2001:02:03 04:05:" + std::to_string(10 + I % 50);
        if (I % 7 == 6)
            B.DateTime.reset();
        Write(Name, B);
    }

    // Every hook call of a scan as one line, with all it carries, and the
    // summary; Pump says stop at StopAt.
    std::vector<std::string> Scan(const std::string& Top, int Depth, std::size_t Readers,
                                  TExifMode Mode, std::size_t StopAt = std::size_t(-1),
                                  bool Media = false) {
        std::vector<std::string> Log;
        TScanHooks H;
        H.Readers = Readers;
        H.Media = Media;
        H.Unsearched = [&](const TSearchSkip& S) {
            Log.push_back("unsearched " + S.Path + " " + std::to_string(S.Folder) + " " +
                          std::to_string(S.Error));
        };
        H.Started = [&](std::size_t N) { Log.push_back("started " + std::to_string(N)); };
        H.Pump = [&](std::size_t Done) {
            Log.push_back("pump " + std::to_string(Done));
            return Done != StopAt;
        };
        H.Row = [&](TScanRow& Row) {
            const TDatenOffset& R = Row.Rec;
            Log.push_back("row " + std::to_string(Row.Index) + " " + R.FileName + " " +
                          std::to_string(R.OfsOriginal) + " " + std::to_string(R.OfsDateTime) +
                          " " + std::to_string(R.OfsDigitized) + " " +
                          std::to_string(R.OfsZoneOriginal) + " " + std::to_string(R.Inode) + " " +
                          std::to_string(R.Length) + " " + Row.Texts.Original + "|" +
                          Row.Texts.DateTime + "|" + Row.Texts.Digitized + " " + Row.Camera + " " +
                          std::to_string(Row.Thumb ? Row.Thumb->Width() : -1));
        };
        H.Skipped = [&](const TScanSkip& S) {
            Log.push_back("skip " + std::to_string(S.Index) + " " + std::string(S.Path) + " " +
                          std::to_string(int(S.Outcome)) + " " + std::to_string(int(S.Reason)) +
                          " " + std::to_string(S.Error) + " " + std::string(S.ErrorText));
        };
        const TScanResult R = ScanPhotoFolder(Top, Depth, Info, H, Mode);
        Log.push_back("found " + std::to_string(R.Found) + " listed " + std::to_string(R.Listed) +
                      " unreadable " + std::to_string(R.Unreadable) + " notexif " +
                      std::to_string(R.NotExif) + " unlisted " + std::to_string(R.Unlisted) +
                      " stopped " + std::to_string(R.Stopped));
        return Log;
    }
};

// Sizes of pool to hold against one file after another: two readers, an odd
// number, more readers than files in a folder, the most, and the adaptive
// size (on a warm local tree it reads one after another).
constexpr std::size_t PoolSizes[] = {2, 7, 64, AdaptiveScanReaders};

TEST_F(PhotoScanReadersTest, APoolGivesTheHooksAndSummaryOfOneFileAfterAnother) {
    // Top: photos, a plain JPEG, a truncated one, a locked one, a FIFO and
    // a dangling link named .jpg, a folder named .jpg, a hidden folder, a
    // link to a sub-folder and a link loop; three levels of folders below.
    int I = 0;
    for (const std::string Sub : {"a", "a/b", "a/b/c", "a/b2", "d", "d/e", ".hidden", "x.jpg"}) {
        MakeDir(Sub);
        for (int K = 0; K < 6; ++K, ++I)
            Photo(Sub + "/p" + std::to_string(K) + (K % 3 == 2 ? ".JPG" : ".jpg"), I);
    }
    for (int K = 0; K < 5; ++K, ++I)
        Photo("top" + std::to_string(K) + ".jpg", I);
    Write("plain.jpg", MakePlainJpeg());
    Write("a/b/plain.jpg", MakePlainJpeg());
    std::vector<std::uint8_t> Cut = ExifJpegBuilder().Build();
    Cut.resize(40);
    Write("a/cut.jpg", Cut);
    Write("d/empty.jpg", std::vector<std::uint8_t>());
    ASSERT_EQ(::mkfifo(PathOf("d/fifo.jpg").c_str(), 0644), 0);
    Link("missing", "a/b/gone.jpg");
    Link("a/b", "tob");
    Link("..", "d/e/up");
    TLockHolder Lock(PathOf("a/b/c/p1.jpg"), O_RDWR, TLockHolder::Lockf());
    ASSERT_TRUE(Lock.Held());

    for (const TExifMode Mode : {TExifMode::Thumbnail, TExifMode::AllExif}) {
        for (int Depth = 0; Depth <= 5; ++Depth) {
            const std::vector<std::string> OneByOne = Scan(Dir, Depth, 1, Mode);
            for (const std::size_t Readers : PoolSizes) {
                SCOPED_TRACE("mode " + std::to_string(int(Mode)) + " depth " +
                             std::to_string(Depth) + " readers " + std::to_string(Readers));
                EXPECT_EQ(Scan(Dir, Depth, Readers, Mode), OneByOne);
            }
            if (Depth == 4 && Mode == TExifMode::Thumbnail) {
                // The tree holds what it is meant to: rows, a locked file,
                // files read and not listed, the names no search can read.
                const auto Has = [&](const std::string& Part) {
                    return std::any_of(OneByOne.begin(), OneByOne.end(), [&](const auto& L) {
                        return L.find(Part) != std::string::npos;
                    });
                };
                EXPECT_TRUE(Has("tob/c/p0.jpg"));
                EXPECT_TRUE(Has("a/b/c/p1.jpg 2 "));
                EXPECT_TRUE(Has("unsearched " + PathOf("d/fifo.jpg")));
                EXPECT_TRUE(Has("unsearched " + PathOf("a/b/gone.jpg")));
                EXPECT_TRUE(Has("a/cut.jpg"));
                EXPECT_FALSE(Has(".hidden/"));
                EXPECT_GT(OneByOne.size(), 80u);
            }
        }
    }
}

// The stop button: the scan ends before the same file, with the same hooks
// run before it, whether that file was read ahead or not.
TEST_F(PhotoScanReadersTest, AStopEndsAPoolBeforeTheSameFile) {
    MakeDir("f");
    for (int K = 0; K < 60; ++K)
        Photo("f/p" + std::string(K < 10 ? "0" : "") + std::to_string(K) + ".jpg", K);
    for (const std::size_t StopAt :
         {std::size_t(0), std::size_t(1), std::size_t(17), std::size_t(59)}) {
        const std::vector<std::string> OneByOne = Scan(Dir, 2, 1, TExifMode::Thumbnail, StopAt);
        ASSERT_TRUE(OneByOne.back().ends_with("stopped 1"));
        for (const std::size_t Readers : PoolSizes) {
            SCOPED_TRACE("stop at " + std::to_string(StopAt) + " readers " +
                         std::to_string(Readers));
            EXPECT_EQ(Scan(Dir, 2, Readers, TExifMode::Thumbnail, StopAt), OneByOne);
        }
    }
}

// Files that cannot be read fail in a reader as they fail in the scan's
// own thread: the same outcome, reason, errno and words, at their turn.
// Among them names that changed since the search: gone, a folder now, a
// FIFO now; and with --media, videos, pictures and sidecars beside photos.
TEST_F(PhotoScanReadersTest, FilesThatCannotBeReadFailInAReaderAsInTheScan) {
    std::vector<std::string> Paths;
    MakeDir("m");
    for (int K = 0; K < 30; ++K) {
        const std::string Name = "m/p" + std::to_string(100 + K) + ".jpg";
        Photo(Name, K);
        Paths.push_back(PathOf(Name));
    }
    Paths.insert(Paths.begin() + 3, PathOf("m/gone.jpg"));
    MakeDir("m/nowdir.jpg");
    Paths.insert(Paths.begin() + 7, PathOf("m/nowdir.jpg"));
    ASSERT_EQ(::mkfifo(PathOf("m/nowfifo.jpg").c_str(), 0644), 0);
    Paths.insert(Paths.begin() + 11, PathOf("m/nowfifo.jpg"));
    Write("m/clip.mp4", std::vector<std::uint8_t>(64, 0));
    Paths.push_back(PathOf("m/clip.mp4"));
    Write("m/p100.xmp", std::vector<std::uint8_t>{'<', 'x', '/', '>'});
    Paths.push_back(PathOf("m/p100.xmp"));
    Write("m/shot.heic", std::vector<std::uint8_t>(32, 1));
    Paths.push_back(PathOf("m/shot.heic"));
    Write("m/raw.dng", std::vector<std::uint8_t>(16, 2));
    Paths.push_back(PathOf("m/raw.dng"));
    TLockHolder Lock(Paths[20], O_RDWR, TLockHolder::Lockf());
    ASSERT_TRUE(Lock.Held());

    const auto Run = [&](std::size_t Readers, bool Media) {
        std::vector<std::string> Log;
        TScanHooks H;
        H.Readers = Readers;
        H.Media = Media;
        H.Row = [&](TScanRow& Row) {
            Log.push_back("row " + std::to_string(Row.Index) + " " + Row.Texts.Original);
        };
        H.Skipped = [&](const TScanSkip& S) {
            Log.push_back("skip " + std::to_string(S.Index) + " " + std::to_string(int(S.Outcome)) +
                          " " + std::to_string(int(S.Reason)) + " " + std::to_string(S.Error) +
                          " " + std::string(S.ErrorText));
        };
        const TScanResult R = ScanPhotoFiles(Paths, Info, H);
        Log.push_back(std::to_string(R.Listed) + " " + std::to_string(R.Unreadable) + " " +
                      std::to_string(R.NotExif) + " " + std::to_string(R.Unlisted));
        return Log;
    };
    for (const bool Media : {false, true}) {
        const std::vector<std::string> OneByOne = Run(1, Media);
        // gone, a folder, a FIFO and the locked file are unreadable.
        for (const std::string& Part :
             {std::string("skip 3 2 "), std::string("skip 7 2 "), std::string("skip 11 2 "),
              "skip 20 2 " + std::to_string(int(TSkipReason::CannotOpen)) + " " +
                  std::to_string(EWOULDBLOCK)})
            EXPECT_TRUE(std::any_of(OneByOne.begin(), OneByOne.end(),
                                    [&](const auto& L) { return L.starts_with(Part); }))
                << Part << " in media " << Media;
        for (const std::size_t Readers : PoolSizes) {
            SCOPED_TRACE("media " + std::to_string(Media) + " readers " + std::to_string(Readers));
            EXPECT_EQ(Run(Readers, Media), OneByOne);
        }
    }
}

// The search's lean list read by the scan as its whole paths are: the same
// hooks with the same paths, one file after another, reading ahead and by
// a pool; with --media, the files of a shot brought together and the lone
// ".thm" and sidecar left out, in the list itself.
TEST_F(PhotoScanReadersTest, ALeanListScansAsItsWholePathsDo) {
    int I = 0;
    for (const std::string Sub : {"a", "a/b", "c"}) {
        MakeDir(Sub);
        for (const std::string Name :
             {"IMG_0001.CR2", "IMG_0001.edit.jpg", "IMG_0001.JPG", "IMG_0001.xmp", "IMG_0002.jpg",
              "LONE.xmp", "MVI_1.THM", "MVI_1.MOV", "ORPHAN.THM", "z.jpg"})
            Photo(Sub + "/" + Name, I++);
    }
    TFoundFiles Lean;
    std::vector<TSearchSkip> Skips;
    ASSERT_EQ(FindPhotoFiles(Lean, Dir, 3, &Skips, true), 24u);
    std::vector<std::string> Names;
    for (std::size_t K = 0; K < 8; ++K)
        Names.push_back(std::string(Lean.Name(K)));
    EXPECT_EQ(Names, (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0001.xmp",
                                               "IMG_0001.edit.jpg", "IMG_0002.jpg", "MVI_1.MOV",
                                               "MVI_1.THM", "z.jpg"}));
    EXPECT_EQ(Lean.Folder(0), PathOf("a/b/"));
    EXPECT_EQ(Lean.Folder(23), PathOf("c/"));
    const std::vector<std::string> Whole = FindPhotoFiles(Dir, 3, nullptr, true);
    EXPECT_EQ(Lean.Paths(), Whole);

    const auto Run = [&](const auto& Files, std::size_t Readers, bool Ahead) {
        std::vector<std::string> Log;
        TScanHooks H;
        H.Readers = Readers;
        H.Media = true;
        H.ReadAhead = Ahead ? 4 : 0;
        H.ReadAheadAlways = Ahead;
        H.Row = [&](TScanRow& Row) {
            Log.push_back("row " + std::to_string(Row.Index) + " " + Row.Rec.FileName + " " +
                          Row.Texts.Original + " " + Row.Camera);
        };
        H.Skipped = [&](const TScanSkip& S) {
            Log.push_back("skip " + std::to_string(S.Index) + " " + std::string(S.Path) + " " +
                          std::to_string(int(S.Reason)));
        };
        const TScanResult R = ScanPhotoFiles(Files, Info, H);
        Log.push_back(std::to_string(R.Found) + " " + std::to_string(R.Listed));
        return Log;
    };
    const std::vector<std::string> Expected = Run(Whole, 1, false);
    ASSERT_EQ(Expected.size(), 25u);
    for (const std::size_t Readers : {std::size_t(1), std::size_t(7), AdaptiveScanReaders})
        for (const bool Ahead : {false, true}) {
            SCOPED_TRACE("readers " + std::to_string(Readers) + " ahead " + std::to_string(Ahead));
            EXPECT_EQ(Run(Lean, Readers, Ahead), Expected);
        }
}

} // namespace
