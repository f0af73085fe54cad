// datrelle-cli as scripts see it: the built binary run on a small folder
// tree, its standard output, the last line of standard error and the exit
// status, as a table of cases.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds a small tree of JPEGs in a temporary folder, runs the CLI on it and compares what it
// printed, how it exited and which bytes it changed. The fixture lays out the tree before a test
// and removes it afterwards; the table test repeats both by hand, so that no case sees the writes
// of another. Expected lines come from one formatter, where one date stands for a file as built
// and a second for a file written. The tests after the table cover what a row cannot hold, such as
// exact byte changes, a lock held during the run and the order of several errors.
const std::string NewT = "2024:02:29 23:58:07";
// The date the builder gives a file by default. In an expected line it means the file still holds
// what it was built with, even when the run tried to write it.
const std::string Old = "2019:06:15 10:20:30";

// The folder tree every case starts from (paths relative to the test's
// folder, which is the CLI's current directory):
//   top/a.jpg          EXIF JPEG, three dates
//   top/B.JPG          EXIF JPEG without DateTimeDigitized
//   top/nothumb.jpg    EXIF without a thumbnail: searched, not listed
//   top/plain.jpg      JFIF only: searched, not listed
//   top/x.jpeg         EXIF JPEG, but not a ".jpg": never searched
//   top/sub/c.jpg      EXIF JPEG one level down
//   empty/             no files
//   ro.jpg             EXIF JPEG with no write permission, beside top/
class CliTest : public ::testing::Test {
protected:
    // Makes the tree except ro.jpg, which the tests that need it add themselves. The table test
    // also calls this directly, so it must work more than once on the same object.
    void SetUp() override {
        // mkdtemp replaces the six X in place, which is why the pattern is a writable string and
        // not a literal.
        std::string Pattern = (std::filesystem::temp_directory_path() / "clitest.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        std::filesystem::create_directories(Dir + "/top/sub");
        std::filesystem::create_directories(Dir + "/empty");
        ExifJpegBuilder B;
        ASSERT_TRUE(B.WriteFile(Dir + "/top/a.jpg"));
        ASSERT_TRUE(B.WriteFile(Dir + "/top/x.jpeg"));
        ASSERT_TRUE(B.WriteFile(Dir + "/top/sub/c.jpg"));
        ExifJpegBuilder NoDig;
        // With the optional emptied the tag is left out of the file, so the last date column of
        // B.JPG is expected to be empty.
        NoDig.DateTimeDigitized.reset();
        ASSERT_TRUE(NoDig.WriteFile(Dir + "/top/B.JPG"));
        ExifJpegBuilder NoThumb;
        // Still a valid EXIF photo: it counts among the files searched, and is listed or set only
        // with --all.
        NoThumb.WithThumbnail = false;
        ASSERT_TRUE(NoThumb.WriteFile(Dir + "/top/nothumb.jpg"));
        ASSERT_TRUE(WriteBytes(Dir + "/top/plain.jpg", MakePlainJpeg()));
    }
    // The error_code overload does not throw, and a folder that is already gone is no error. Write
    // permission on ro.jpg does not matter here, as deleting a file needs it on the folder.
    void TearDown() override {
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }
    // Absolute path, new after each SetUp; strings built from it before a rebuild point to a
    // deleted tree.
    std::string Dir;
};

// Columns are DateTimeOriginal, DateTime, DateTimeDigitized. An absent date keeps its tab:
// Line("top/B.JPG", Old, Old, "") ends in a tab and a newline.
std::string Line(const std::string& Path, const std::string& Org, const std::string& Mod,
                 const std::string& Dig) {
    return Path + "\t" + Org + "\t" + Mod + "\t" + Dig + "\n";
}

struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    // 0 when the whole request was met, 1 when a path was missing or could not be handled (the
    // others are still done), 2 for a usage error, which must write nothing.
    int Status;
    std::string Out;     // exact standard output
    // Empty when nothing is expected there. For usage errors this leaves the wording of earlier
    // lines free.
    std::string LastErr; // exact last line of standard error
};

const std::string Usage = "Try 'datrelle-cli --help' for more information.";

// Counts in the summary line: top holds four .jpg files at depth 1, of which a.jpg and B.JPG are
// listed, hence 2/4. Depth 2 adds sub/c.jpg for 3/5, and --all adds nothumb.jpg for 3/4. x.jpeg is
// in none of these totals, yet set accepts it when named.
TEST_F(CliTest, OutputExitStatusAndUsageErrors) {
    // Output is compared exactly, so order matters: a.jpg comes before B.JPG, which plain byte
    // order would reverse. A bad date together with a missing path expects 2, not 1, so the
    // arguments must be checked before the paths are looked up.
    const TCase Cases[] = {
        {"list depth 1",
         {"list", "top"},
         0,
         Line("top/a.jpg", Old, Old, Old) + Line("top/B.JPG", Old, Old, ""),
         "EXIF JPEG数/ファイル数 = 2/4"},
        {"list depth 2: sub-folders first",
         {"list", "--depth", "2", "top"},
         0,
         Line("top/sub/c.jpg", Old, Old, Old) + Line("top/a.jpg", Old, Old, Old) +
             Line("top/B.JPG", Old, Old, ""),
         "EXIF JPEG数/ファイル数 = 3/5"},
        {"list --depth=2 and a trailing slash",
         {"list", "--depth=2", "top/sub/"},
         0,
         Line("top/sub/c.jpg", Old, Old, Old),
         "EXIF JPEG数/ファイル数 = 1/1"},
        {"list of a folder without photos",
         {"list", "empty"},
         0,
         "",
         "EXIF JPEG数/ファイル数 = 0/0"},
        {"list without folder", {"list"}, 2, "", Usage},
        {"list with two folders", {"list", "top", "top/sub"}, 2, "", Usage},
        {"list of a file", {"list", "top/a.jpg"}, 2, "", Usage},
        {"list of a missing folder", {"list", "nothere"}, 1, "", "nothere: no such file or folder"},
        {"depth 0", {"list", "--depth", "0", "top"}, 2, "", Usage},
        {"depth 21", {"list", "--depth", "21", "top"}, 2, "", Usage},
        {"depth not a number", {"list", "--depth", "2x", "top"}, 2, "", Usage},
        {"depth without value", {"list", "top", "--depth"}, 2, "", Usage},
        {"unknown option", {"list", "--fast", "top"}, 2, "", Usage},
        {"--date is not a list option", {"list", "--date", NewT, "top"}, 2, "", Usage},
        {"list --all: the photo without a thumbnail too",
         {"list", "--all", "top"},
         0,
         Line("top/a.jpg", Old, Old, Old) + Line("top/B.JPG", Old, Old, "") +
             Line("top/nothumb.jpg", Old, Old, Old),
         "EXIF JPEG数/ファイル数 = 3/4"},
        {"list --why: each file not listed and why",
         {"list", "--why", "top"},
         0,
         "top/nothumb.jpg\tno thumbnail (listed with --all)\ntop/plain.jpg\tno EXIF segment\n",
         "EXIF JPEG数/ファイル数 = 2/4"},
        {"list --all --why",
         {"list", "--why", "--all", "top"},
         0,
         "top/plain.jpg\tno EXIF segment\n",
         "EXIF JPEG数/ファイル数 = 3/4"},
        {"--why is not a set option", {"set", "--why", "--date", NewT, "top/a.jpg"}, 2, "", Usage},

        {"set one file",
         {"set", "--date", NewT, "top/a.jpg"},
         0,
         Line("top/a.jpg", NewT, NewT, NewT),
         ""},
        {"set a folder: only what list lists, absent fields stay empty",
         {"set", "--depth", "2", "--date=" + NewT, "top"},
         0,
         Line("top/sub/c.jpg", NewT, NewT, NewT) + Line("top/a.jpg", NewT, NewT, NewT) +
             Line("top/B.JPG", NewT, NewT, ""),
         ""},
        {"set: a file that is not listed is reported, the others written; a named file "
         "needs no \".jpg\"",
         {"set", "--date", NewT, "top/a.jpg", "top/plain.jpg", "top/x.jpeg"},
         1,
         Line("top/a.jpg", NewT, NewT, NewT) + Line("top/x.jpeg", NewT, NewT, NewT),
         "top/plain.jpg: not an EXIF JPEG with a thumbnail"},
        {"set --all: a photo without a thumbnail is written; a file that is no EXIF JPEG "
         "is named with its reason",
         {"set", "--all", "--date", NewT, "top/nothumb.jpg", "top/plain.jpg"},
         1,
         Line("top/nothumb.jpg", NewT, NewT, NewT),
         "top/plain.jpg: no EXIF segment"},
        {"set: a missing path",
         {"set", "--date", NewT, "nothere.jpg", "top/a.jpg"},
         1,
         Line("top/a.jpg", NewT, NewT, NewT),
         "nothere.jpg: no such file or folder"},
        {"set: a read-only file keeps its dates",
         {"set", "--date", NewT, "ro.jpg", "top/a.jpg"},
         1,
         Line("ro.jpg", Old, Old, Old) + Line("top/a.jpg", NewT, NewT, NewT),
         "ro.jpg: read-only"},
        {"set: a path after --",
         {"set", "--date", NewT, "--", "top/a.jpg"},
         0,
         Line("top/a.jpg", NewT, NewT, NewT),
         ""},
        {"set without --date", {"set", "top/a.jpg"}, 2, "", Usage},
        {"set without path", {"set", "--date", NewT}, 2, "", Usage},
        {"set with February 30",
         {"set", "--date", "2023:02:30 10:00:00", "top/a.jpg"},
         2,
         "",
         Usage},
        {"set with hour 24", {"set", "--date", "2023:02:03 24:00:00", "top/a.jpg"}, 2, "", Usage},
        {"set with a date in another form",
         {"set", "--date", "2023/02/03 10:00:00", "top/a.jpg"},
         2,
         "",
         Usage},
        {"set with a short date", {"set", "--date", "2023:02:03", "top/a.jpg"}, 2, "", Usage},
        {"set with a bad date and a missing path",
         {"set", "--date", "2023:02:03 1:00:00", "nothere"},
         2,
         "",
         Usage},

        {"no command", {}, 2, "", Usage},
        {"unknown command", {"show", "top"}, 2, "", Usage},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Earlier set cases changed the dates, and the expected lines assume the dates as built.
        // TearDown must come first, since SetUp overwrites Dir and the old folder would then be
        // left behind.
        TearDown();
        SetUp();
        ExifJpegBuilder B;
        ASSERT_TRUE(B.WriteFile(Dir + "/ro.jpg"));
        ASSERT_EQ(::chmod((Dir + "/ro.jpg").c_str(), 0444), 0);
        // Read before the run, as the reference for the usage-error check below.
        const std::vector<std::uint8_t> Before = ReadBytes(Dir + "/top/a.jpg");

        // Dir is the current directory of the run, so the relative paths in Args come back
        // unchanged in the output.
        const TRun R = RunCli(Dir, C.Args);
        EXPECT_EQ(R.Status, C.Status) << R.Err;
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(R.LastErrLine(), C.LastErr) << R.Err;
        // a.jpg is the sample file here, because most of the set cases with a usage error name it.
        if (C.Status == 2) {
            EXPECT_EQ(ReadBytes(Dir + "/top/a.jpg"), Before) << "a usage error wrote a file";
        }
        ::chmod((Dir + "/ro.jpg").c_str(), 0644);
    }
}

// A date is 19 characters and is overwritten in place, so three dates allow at most 57 changed
// bytes. From Old to NewT 11 characters differ per date, which makes 33 for the file.
TEST_F(CliTest, SetWritesOnlyTheDateBytesAndListShowsThemAfterwards) {
    const std::vector<std::uint8_t> Before = ReadBytes(Dir + "/top/a.jpg");
    ASSERT_EQ(RunCli(Dir, {"set", "--date", NewT, "top/a.jpg"}).Status, 0);
    const std::vector<std::uint8_t> After = ReadBytes(Dir + "/top/a.jpg");
    // Has to stop the test on failure: the loop below indexes Before by the size of After.
    ASSERT_EQ(After.size(), Before.size());
    std::size_t Changed = 0;
    // The comparison yields 0 or 1, so the sum is the number of differing bytes.
    for (std::size_t I = 0; I < After.size(); ++I)
        Changed += After[I] != Before[I];
    EXPECT_GT(Changed, 0u);
    EXPECT_LE(Changed, 3u * 19u);

    // A separate run reads the dates back from disk. B.JPG was not named in the set and must keep
    // its old ones.
    const TRun L = RunCli(Dir, {"list", "top"});
    EXPECT_EQ(L.Out, Line("top/a.jpg", NewT, NewT, NewT) + Line("top/B.JPG", Old, Old, ""));
}

TEST_F(CliTest, SetAllWritesOnlyTheDateBytesOfAPhotoListedOnlyWithAll) {
    // An ICC profile's segment pushes APP1 past the first 64 bytes, and there
    // is no thumbnail.
    ExifJpegBuilder B;
    B.WithApp0 = true;
    // 0xE2 is the APP2 marker, the segment type that carries ICC profiles.
    B.BeforeApp1 = JpegSegment(0xE2, 3000);
    B.WithThumbnail = false;
    ExifJpegLayout L;
    // Build also fills L with the offset of each date in these bytes, so the expected file can be
    // made without any help from the CLI.
    std::vector<std::uint8_t> Expected = B.Build(&L);
    ASSERT_TRUE(WriteBytes(Dir + "/icc.jpg", Expected));
    // Copies the 19 characters without a terminator; the NUL that ends each EXIF date stays as
    // built.
    for (const std::int64_t Ofs : {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs})
        std::copy(NewT.begin(), NewT.end(), Expected.begin() + Ofs);

    const TRun Thumb = RunCli(Dir, {"set", "--date", NewT, "icc.jpg"});
    EXPECT_EQ(Thumb.Status, 1);
    // The file must not hold the new dates yet, so that the match at the end can only come from
    // the --all run.
    EXPECT_NE(ReadBytes(Dir + "/icc.jpg"), Expected);
    const TRun R = RunCli(Dir, {"set", "--all", "--date", NewT, "icc.jpg"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, Line("icc.jpg", NewT, NewT, NewT));
    // Comparing inside EXPECT_TRUE prints the message on failure instead of a dump of thousands of
    // bytes.
    EXPECT_TRUE(ReadBytes(Dir + "/icc.jpg") == Expected) << "only the date bytes may differ";
}

// Four paths, three of them failing for different reasons: a lock, no EXIF, no write permission.
// The last one must still be written.
TEST_F(CliTest, SetReportsEachFileItDidNotWriteInTheOrderOfThePaths) {
    ExifJpegBuilder B;
    ASSERT_TRUE(B.WriteFile(Dir + "/ro.jpg"));
    ASSERT_EQ(::chmod((Dir + "/ro.jpg").c_str(), 0444), 0);
    // A reader's shared lock: the scan reads the file, the write is refused.
    const int Fd = ::open((Dir + "/top/a.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    // The lock belongs to this open descriptor, so Fd has to stay open until the run is over.
    // O_CLOEXEC keeps a started program from inheriting it.
    ASSERT_EQ(::flock(Fd, LOCK_SH), 0);
    const std::vector<std::uint8_t> Before = ReadBytes(Dir + "/top/a.jpg");

    const TRun R = RunCli(
        Dir, {"set", "--date", NewT, "top/a.jpg", "top/plain.jpg", "ro.jpg", "top/sub/c.jpg"});
    ::close(Fd);
    EXPECT_EQ(R.Status, 1);
    // A photo that was read but not written still gets a line, with its old dates; plain.jpg has
    // no dates to show and gets none.
    EXPECT_EQ(R.Out, Line("top/a.jpg", Old, Old, Old) + Line("ro.jpg", Old, Old, Old) +
                         Line("top/sub/c.jpg", NewT, NewT, NewT));
    // The order is that of the arguments, not of the steps: plain.jpg already fails when read and
    // a.jpg only when written, yet a.jpg comes first.
    EXPECT_EQ(R.Err, "top/a.jpg: locked by another program\n"
                     "top/plain.jpg: not an EXIF JPEG with a thumbnail\n"
                     "ro.jpg: read-only\n");
    EXPECT_EQ(ReadBytes(Dir + "/top/a.jpg"), Before);
    ::chmod((Dir + "/ro.jpg").c_str(), 0644);
}

TEST_F(CliTest, HelpAndVersion) {
    const TRun H = RunCli(Dir, {"--help"});
    EXPECT_EQ(H.Status, 0);
    // rfind with position 0 tests for a prefix: it looks at the start alone and gives npos when
    // the text differs there.
    EXPECT_EQ(H.Out.rfind("Usage: datrelle-cli list [--depth N] [--all] [--why] FOLDER\n", 0), 0u)
        << H.Out;
    EXPECT_EQ(H.Err, "");
    // Help wins over the missing --date and path, which would otherwise be a usage error.
    EXPECT_EQ(RunCli(Dir, {"set", "--help"}).Out, H.Out);

    const TRun V = RunCli(Dir, {"--version"});
    EXPECT_EQ(V.Status, 0);
    // Just the prefix is fixed, so a new version number does not break the test.
    EXPECT_EQ(V.Out.rfind("datrelle-cli ", 0), 0u) << V.Out;
}

// A progress line would rewrite itself with carriage returns, which would garble an error stream
// that is captured, as it is here.
TEST_F(CliTest, NoProgressLineWhenStandardErrorIsNotATerminal) {
    const TRun R = RunCli(Dir, {"list", "--depth", "2", "top"});
    EXPECT_EQ(R.Err.find('\r'), std::string::npos);
    // The whole stream, not its last line, so any extra output before the summary fails too.
    EXPECT_EQ(R.Err, "EXIF JPEG数/ファイル数 = 3/5\n");
}

} // namespace
