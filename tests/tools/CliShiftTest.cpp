// datrelle-cli shift, and the options set shares with it (--tz, --mtime,
// --dry-run) or has alone (--step), as scripts see them: the lines on
// standard output, the last line of standard error, the exit status and
// the bytes and times of the files.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds a temporary folder of generated JPEGs for each test, runs the CLI in it through RunCli,
// and compares the printed lines and the bytes left on disk with values the test works out itself.
// The fixture keeps the positions at which the builder placed the dates, so a test can lay new
// text over the bytes it read before the run and demand that the result match. Those bytes must be
// read after SetUp and before RunCli. Where the CLI runs several times, earlier runs matter: the
// table test rebuilds the tree for each case, while the modification-time test lets its shifts add
// up.
const std::string Old = "2019:06:15 10:20:30";
const std::string Usage = "Try 'datrelle-cli --help' for more information.";

// The tree of each case (paths relative to the CLI's current directory):
//   top/a.jpg       EXIF JPEG, three dates of Old
//   top/b.jpg       the same, with OffsetTimeOriginal "+01:00"
//   top/blank.jpg   DateTimeDigitized a blank form: nothing to shift
//   top/late.jpg    dates of 9999:12:31 23:00:00
//   ro.jpg          EXIF JPEG without write permission
class CliShiftTest : public ::testing::Test {
protected:
    // Also called by the table test between cases, so it has to build everything from nothing.
    // Each call makes a new folder and fills the layouts again.
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // Pattern holds the real folder name only after the call.
        std::string Pattern = (std::filesystem::temp_directory_path() / "clishift.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        std::filesystem::create_directories(Dir + "/top");
        ExifJpegBuilder A;
        ASSERT_TRUE(A.WriteFile(Dir + "/top/a.jpg", &LayoutA));
        ExifJpegBuilder B;
        // This tag is the one difference from a.jpg, so the pair shows what --tz does to a file
        // with a time zone and to one without.
        B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+01:00"));
        ASSERT_TRUE(B.WriteFile(Dir + "/top/b.jpg", &LayoutB));
        ExifJpegBuilder Blank;
        // Only this one date is blanked, yet the folder case expects no output line for the file:
        // one blank date is enough to leave it out.
        Blank.DateTimeDigitized = "    :  :     :  :  ";
        ASSERT_TRUE(Blank.WriteFile(Dir + "/top/blank.jpg"));
        ExifJpegBuilder Late;
        // An hour before the last second the calendar allows, so +1d has no valid result, while a
        // shift of +0:59:59 would still fit.
        Late.DateTimeOriginal = Late.DateTime = Late.DateTimeDigitized = "9999:12:31 23:00:00";
        ASSERT_TRUE(Late.WriteFile(Dir + "/top/late.jpg"));
        ASSERT_TRUE(A.WriteFile(Dir + "/ro.jpg"));
        // The permission is taken away last, since the file has to be written first.
        ASSERT_EQ(::chmod((Dir + "/ro.jpg").c_str(), 0444), 0);
    }
    void TearDown() override {
        ::chmod((Dir + "/ro.jpg").c_str(), 0644);
        // The error_code overload keeps remove_all from throwing, so a failed clean-up does not
        // turn into a test failure.
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }
    std::vector<std::uint8_t> Bytes(const std::string& Name) const {
        return ReadBytes(Dir + "/" + Name);
    }
    std::string Dir;
    // Byte positions inside a.jpg and b.jpg as last written by SetUp. They hold for as long as a
    // file keeps its layout, which a change of date does because the new text is as long as the
    // old.
    ExifJpegLayout LayoutA, LayoutB;
};

// The line shift prints for a file it wrote, or would write in a dry run: the path, the old date
// and the new one. A refused file gets no such line.
std::string Shifted(const std::string& Path, const std::string& From, const std::string& To) {
    return Path + "\t" + From + "\t" + To + "\n";
}
// The line set prints, with the three dates the file holds after the run. Unlike shift, set prints
// one for a file it could not write too: the read-only ro.jpg is expected with its old dates.
std::string Line(const std::string& Path, const std::string& Org, const std::string& Mod,
                 const std::string& Dig) {
    return Path + "\t" + Org + "\t" + Mod + "\t" + Dig + "\n";
}

// One run of the CLI and what it must give. Status is 0 when every file was handled, 1 when at
// least one was refused though others may be written, and 2 for a usage error, where nothing is
// printed on standard output.
struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Out;     // exact standard output
    std::string LastErr; // exact last line of standard error
};

TEST_F(CliShiftTest, OutputExitStatusAndUsageErrors) {
    const std::string Nine = "2019:06:15 19:20:30";
    // The sign covers the whole offset: -2d 3:15:00 takes 2019:06:15 10:20:30 back two days and
    // then 3:15:00, to 2019:06:13 07:05:30. A step counts by position on the command line, not by
    // name: with 30, top/b.jpg gets 23:59:00 and top/a.jpg 23:59:30; with -1, the second file
    // falls back over midnight into 2019:12:31. The limit of 100 years is 36525 days, so +36526d
    // is the first whole number of days beyond it.
    const TCase Cases[] = {
        {"shift one file",
         {"shift", "--by", "+9:00", "top/a.jpg"},
         0,
         Shifted("top/a.jpg", Old, Nine),
         ""},
        {"an offset that starts with a minus, given as the next argument",
         {"shift", "--by", "-0:00:30", "top/a.jpg"},
         0,
         Shifted("top/a.jpg", Old, "2019:06:15 10:20:00"),
         ""},
        {"days and a time, after =",
         {"shift", "--by=-2d 3:15:00", "top/a.jpg"},
         0,
         Shifted("top/a.jpg", Old, "2019:06:13 07:05:30"),
         ""},
        {"a folder: a file with nothing to shift and one that would leave the calendar are "
         "reported, the others written",
         {"shift", "--by", "+1d", "top"},
         1,
         Shifted("top/a.jpg", Old, "2019:06:16 10:20:30") +
             Shifted("top/b.jpg", Old, "2019:06:16 10:20:30"),
         "top/late.jpg: the shifted DateTimeOriginal would lie outside 0001:01:01 00:00:00 .. "
         "9999:12:31 23:59:59"},
        {"a read-only file",
         {"shift", "--by", "+1:00", "ro.jpg", "top/a.jpg"},
         1,
         Shifted("top/a.jpg", Old, "2019:06:15 11:20:30"),
         "ro.jpg: read-only"},
        {"a dry run prints what would be written and reports what would not",
         {"shift", "--dry-run", "--by", "+1:00", "ro.jpg", "top/a.jpg"},
         1,
         Shifted("top/a.jpg", Old, "2019:06:15 11:20:30"),
         "ro.jpg: read-only"},
        {"set with a step, in the order of the paths",
         {"set", "--date", "2020:12:31 23:59:00", "--step", "30", "top/b.jpg", "top/a.jpg",
          "ro.jpg"},
         1,
         Line("top/b.jpg", "2020:12:31 23:59:00", "2020:12:31 23:59:00", "2020:12:31 23:59:00") +
             Line("top/a.jpg", "2020:12:31 23:59:30", "2020:12:31 23:59:30",
                  "2020:12:31 23:59:30") +
             Line("ro.jpg", Old, Old, Old),
         "ro.jpg: read-only"},
        {"set --dry-run prints what the files would hold",
         {"set", "--dry-run", "--date", "2020:01:01 00:00:00", "--step=-1", "top/b.jpg",
          "top/a.jpg"},
         0,
         Line("top/b.jpg", "2020:01:01 00:00:00", "2020:01:01 00:00:00", "2020:01:01 00:00:00") +
             Line("top/a.jpg", "2019:12:31 23:59:59", "2019:12:31 23:59:59", "2019:12:31 23:59:59"),
         ""},

        {"shift without --by", {"shift", "top/a.jpg"}, 2, "", Usage},
        {"shift without a path", {"shift", "--by", "+1:00"}, 2, "", Usage},
        {"an offset with an hour unit", {"shift", "--by", "+9h", "top/a.jpg"}, 2, "", Usage},
        {"an offset of more than 100 years",
         {"shift", "--by", "+36526d", "top/a.jpg"},
         2,
         "",
         Usage},
        {"--by without a value", {"shift", "top/a.jpg", "--by"}, 2, "", Usage},
        {"--date is not a shift option",
         {"shift", "--by", "+1:00", "--date", Old, "top/a.jpg"},
         2,
         "",
         Usage},
        {"--step is not a shift option",
         {"shift", "--by", "+1:00", "--step", "1", "top/a.jpg"},
         2,
         "",
         Usage},
        {"--by is not a set option",
         {"set", "--date", Old, "--by", "+1:00", "top/a.jpg"},
         2,
         "",
         Usage},
        {"a time zone without its leading zero",
         {"shift", "--by", "+1:00", "--tz", "+9:00", "top/a.jpg"},
         2,
         "",
         Usage},
        {"a time zone without a sign",
         {"set", "--date", Old, "--tz", "09:00", "top/a.jpg"},
         2,
         "",
         Usage},
        {"an unknown --mtime",
         {"shift", "--by", "+1:00", "--mtime", "exif", "top/a.jpg"},
         2,
         "",
         Usage},
        {"a step that is not a whole number",
         {"set", "--date", Old, "--step", "1.5", "top/a.jpg"},
         2,
         "",
         Usage},
        {"--dry-run is not a list option", {"list", "--dry-run", "top"}, 2, "", Usage},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The fixture has already built a tree for the first case, so each round removes the
        // present one before building the next. Without this the shifts would pile up and a case
        // would depend on those before it.
        TearDown();
        SetUp();
        // Read from the tree just built; bytes kept from an earlier round would say nothing about
        // this run.
        const std::vector<std::uint8_t> Before = Bytes("top/a.jpg");
        const TRun R = RunCli(Dir, C.Args);
        EXPECT_EQ(R.Status, C.Status) << R.Err;
        EXPECT_EQ(R.Out, C.Out);
        // Only the last line is compared. In the folder case that is the report on late.jpg;
        // standard error as a whole is shown if the check fails.
        EXPECT_EQ(R.LastErrLine(), C.LastErr) << R.Err;
        // Status 1 is not covered here, because a run that refuses one file may rightly have
        // written top/a.jpg.
        if (C.Status == 2 || std::find(C.Args.begin(), C.Args.end(), "--dry-run") != C.Args.end()) {
            EXPECT_EQ(Bytes("top/a.jpg"), Before) << "nothing was to be written";
        }
    }
}

// Compares whole files, so a byte changed anywhere outside the dates and the time zone fails the
// test, as does a change of length.
TEST_F(CliShiftTest, OnlyTheShiftedBytesChangeAndTheTimeZoneWhereTheFileHasIt) {
    const std::vector<std::uint8_t> A = Bytes("top/a.jpg");
    const std::vector<std::uint8_t> B = Bytes("top/b.jpg");
    const TRun R =
        RunCli(Dir, {"shift", "--by", "-1d 10:20:30", "--tz", "+09:00", "top/a.jpg", "top/b.jpg"});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // One day and 10:20:30 back from 2019:06:15 10:20:30 lands exactly on midnight of the 14th.
    const std::string New = "2019:06:14 00:00:00";
    EXPECT_EQ(R.Out, Shifted("top/a.jpg", Old, New) + Shifted("top/b.jpg", Old, New));

    // Only ExpectB gets a new time zone below. For a.jpg, which has no such tag, --tz must neither
    // add one nor fail.
    std::vector<std::uint8_t> ExpectA = A, ExpectB = B;
    // The 19 characters of the new date replace the 19 of the old one; whatever follows them in
    // the file stays as it was.
    for (const std::int64_t Ofs :
         {LayoutA.DateTimeOfs, LayoutA.DateTimeOriginalOfs, LayoutA.DateTimeDigitizedOfs})
        std::copy(New.begin(), New.end(), ExpectA.begin() + Ofs);
    for (const std::int64_t Ofs :
         {LayoutB.DateTimeOfs, LayoutB.DateTimeOriginalOfs, LayoutB.DateTimeDigitizedOfs})
        std::copy(New.begin(), New.end(), ExpectB.begin() + Ofs);
    // The layout lists added tags by number, so the position of the time zone has to be looked up.
    // Both texts are six characters long, which lets the value change in place.
    for (const ExifJpegLayout::Placed& P : LayoutB.Tags)
        if (P.Tag == 0x9011)
            std::copy_n("+09:00", 6, ExpectB.begin() + P.ValueOfs);
    EXPECT_EQ(Bytes("top/a.jpg"), ExpectA);
    EXPECT_EQ(Bytes("top/b.jpg"), ExpectB);
}

TEST_F(CliShiftTest, ADryRunLeavesEveryByteAndTimeAsItWas) {
    const std::string Path = Dir + "/top/a.jpg";
    // Read before the times are set below, since this read may itself renew the access time.
    const std::vector<std::uint8_t> Content = Bytes("top/a.jpg");
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"shift", "--dry-run", "--by", "+1:00", "--tz", "+09:00",
                                   "--mtime", "photo", "top/a.jpg", "top/b.jpg"},
          std::vector<std::string>{"set", "--dry-run", "--date", "2001:01:01 00:00:00", "--mtime",
                                   "keep", "top/a.jpg"}}) {
        // An access time older than the last write: a plain read would
        // renew it.
        const timespec Aged[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
        // Setting the access time renews the change time, so the first stat must come after this
        // call. UTIME_OMIT leaves the modification time alone.
        ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Aged, 0), 0);
        struct stat Before {};
        ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
        EXPECT_EQ(RunCli(Dir, Args).Status, 0);
        struct stat After {};
        ASSERT_EQ(::stat(Path.c_str(), &After), 0);
        EXPECT_EQ(After.st_atim.tv_sec, Before.st_atim.tv_sec);
        EXPECT_EQ(After.st_mtim.tv_sec, Before.st_mtim.tv_sec);
        EXPECT_EQ(After.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
        // The change time cannot be set by a program, so this also catches a run that touched the
        // file and then put its other times back.
        EXPECT_EQ(After.st_ctim.tv_sec, Before.st_ctim.tv_sec);
        EXPECT_EQ(After.st_ctim.tv_nsec, Before.st_ctim.tv_nsec);
        // Compared only after the second stat, because reading the file here can renew its access
        // time. The next round sets that time back again.
        EXPECT_EQ(Bytes("top/a.jpg"), Content);
    }
}

TEST_F(CliShiftTest, TheModificationTimeIsNowKeptOrThePhotosDate) {
    // The photo's date is local time; the CLI inherits this zone.
    const char* OldTz = std::getenv("TZ");
    // Copied, because setenv may invalidate the string getenv returned. Afterwards OldTz serves
    // only to tell an unset variable from a set one.
    const std::string SavedTz = OldTz ? OldTz : "";
    ::setenv("TZ", "UTC0", 1);
    const std::string Path = Dir + "/top/a.jpg";
    // Both times lie well in the past, and the odd 500 nanoseconds show whether keep restores the
    // full precision or only whole seconds.
    const timespec Set[2] = {{1000000000, 0}, {1100000000, 500}};
    const auto Mtime = [&Path] {
        struct stat St {};
        EXPECT_EQ(::stat(Path.c_str(), &St), 0);
        return St.st_mtim;
    };

    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Set, 0), 0);
    // The three runs work on the same file, so their shifts add up: 10:20:30 becomes 11:20:30
    // here, 12:20:30 with photo and 13:20:30 in the last run.
    ASSERT_EQ(RunCli(Dir, {"shift", "--by", "+1:00", "--mtime", "keep", "top/a.jpg"}).Status, 0);
    EXPECT_EQ(Mtime().tv_sec, 1100000000);
    EXPECT_EQ(Mtime().tv_nsec, 500);

    // 2019-06-15 12:20:30 UTC.
    ASSERT_EQ(RunCli(Dir, {"shift", "--by", "+1:00", "--mtime=photo", "top/a.jpg"}).Status, 0);
    // This is the date after the shift. Had the date before it been used, the value would be 3600
    // less, 1560597630.
    EXPECT_EQ(Mtime().tv_sec, 1560601230);

    // The run before left a time in 2019, so the check below can pass only if this run renewed it.
    // The second of slack allows for file times taken from a coarser clock than time().
    const std::time_t Start = std::time(nullptr);
    ASSERT_EQ(RunCli(Dir, {"shift", "--by", "+1:00", "top/a.jpg"}).Status, 0);
    EXPECT_GE(Mtime().tv_sec, Start - 1);

    if (OldTz)
        ::setenv("TZ", SavedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
}

// Only a file's owner may set its times to a value of his choice: a file
// that others may write but not re-date is left whole under --mtime keep
// (as an unprivileged user), and written without it.
TEST_F(CliShiftTest, AFileWhoseTimesCannotBeSetAsAskedIsNotWrittenAtAll) {
    // Only root can give files away with chown, and root itself may set the times of any file, so
    // the CLI has to run as another user for the refusal to occur.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another owner";
    ASSERT_TRUE(HandToUnprivileged(Dir));
    const std::string Path = Dir + "/top/a.jpg";
    // Root's ownership together with mode 0666 makes the case: the child may write the content but
    // may not set the times to chosen values. It comes after HandToUnprivileged so that it has the
    // last word on this file.
    ASSERT_EQ(::chown(Path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(Path.c_str(), 0666), 0);
    const std::vector<std::uint8_t> Before = Bytes("top/a.jpg");

    const TRun Keep =
        RunCli(Dir, {"shift", "--by", "+1:00", "--mtime", "keep", "top/a.jpg"}, {"", true});
    // Checked before the expectations, so that a system where the child cannot be started skips
    // the test instead of failing it.
    if (Keep.Status == 126)
        GTEST_SKIP() << "cannot run a child process as an unprivileged user here";
    EXPECT_EQ(Keep.Status, 1);
    EXPECT_EQ(Keep.Out, "");
    EXPECT_EQ(Keep.LastErrLine(), "top/a.jpg: the file's times cannot be set as --mtime asks "
                                  "(Operation not permitted); not written");
    // The refusal has to come before the first write, since new dates without the old times would
    // be half of what was asked.
    EXPECT_EQ(Bytes("top/a.jpg"), Before);

    // The same file and user without --mtime keep. Setting times to the present needs only write
    // permission, so nothing stands in the way.
    const TRun Now = RunCli(Dir, {"shift", "--by", "+1:00", "top/a.jpg"}, {"", true});
    EXPECT_EQ(Now.Status, 0) << Now.Err;
    EXPECT_EQ(Now.Out, Shifted("top/a.jpg", Old, "2019:06:15 11:20:30"));
}

} // namespace

// A phone's photo: a JFIF APP0 and an ICC profile push the EXIF segment
// past the first 64 bytes, and it has no thumbnail. shift --all moves its
// dates and its time zone, found behind those segments, and nothing else;
// without --all it is not touched.
TEST_F(CliShiftTest, ShiftAllMovesOnlyTheDateBytesOfAPhotoListedOnlyWithAll) {
    ExifJpegBuilder B;
    B.WithApp0 = true;
    B.BeforeApp1 = JpegSegment(0xE2, 3000);
    B.WithThumbnail = false;
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+01:00"));
    ExifJpegLayout L;
    const std::vector<std::uint8_t> Before = B.Build(&L);
    // Makes sure the builder really placed the EXIF segment that far in; otherwise the test would
    // pass without trying the case it is for.
    ASSERT_GT(L.App1Pos, 64);
    ASSERT_TRUE(WriteBytes(Dir + "/phone.jpg", Before));
    // A lone segment without the start of a JPEG, so it must be refused even with --all.
    ASSERT_TRUE(WriteBytes(Dir + "/plain.jpg", JpegSegment(0xE0, 16)));

    const TRun Thumb = RunCli(Dir, {"shift", "--by", "+9:00", "phone.jpg"});
    EXPECT_EQ(Thumb.Status, 1);
    EXPECT_EQ(Thumb.LastErrLine(), "phone.jpg: not an EXIF JPEG with a thumbnail");
    // The refused run must leave the file whole, also because the next run starts from these same
    // bytes.
    EXPECT_EQ(Bytes("phone.jpg"), Before);

    const TRun R = RunCli(
        Dir, {"shift", "--all", "--by", "+9:00", "--tz", "+09:00", "phone.jpg", "plain.jpg"});
    // The status is 1 because of plain.jpg alone; phone.jpg is still written and gets its line.
    EXPECT_EQ(R.Status, 1) << R.Err;
    const std::string Nine = "2019:06:15 19:20:30";
    EXPECT_EQ(R.Out, Shifted("phone.jpg", Old, Nine));
    EXPECT_EQ(R.LastErrLine(), "plain.jpg: not a JPEG");
    std::vector<std::uint8_t> Expected = Before;
    // The offsets come from the layout that Build filled along with Before, so they point into
    // exactly these bytes.
    for (const std::int64_t Ofs : {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs})
        std::copy(Nine.begin(), Nine.end(), Expected.begin() + Ofs);
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Tag == 0x9011)
            std::copy_n("+09:00", 6, Expected.begin() + P.ValueOfs);
    EXPECT_TRUE(Bytes("phone.jpg") == Expected) << "only the date and time-zone bytes may differ";
}

// The offsets and dates as exiftool users type them, each on a fresh copy.
TEST_F(CliShiftTest, ExiftoolsOffsetsAndTheIsoDateAreTaken) {
    struct Case {
        std::vector<std::string> Args;
        const char* New; // top/a.jpg's DateTimeOriginal after the run
    };
    // A bare number counts hours, so +3 turns 10:20:30 into 13:20:30, and two fields are hours and
    // minutes, so +1:30 gives 11:50:30. Dates typed with hyphens, or with a T before the time, are
    // still stored with colons and a space.
    const Case Cases[] = {
        {{"shift", "--by", "+3", "top/a.jpg"}, "2019:06:15 13:20:30"},
        {{"shift", "--by", "+1:30", "top/a.jpg"}, "2019:06:15 11:50:30"},
        {{"shift", "--by", "-0:0:30", "top/a.jpg"}, "2019:06:15 10:20:00"},
        {{"shift", "--by=-2", "top/a.jpg"}, "2019:06:15 08:20:30"},
        {{"set", "--date", "2020-01-02 03:04:05", "top/a.jpg"}, "2020:01:02 03:04:05"},
        {{"set", "--date", "2020-01-02T03:04:05", "top/a.jpg"}, "2020:01:02 03:04:05"},
        {{"set", "--date", "2020:01:02 03:04:05", "top/a.jpg"}, "2020:01:02 03:04:05"},
    };
    const std::vector<std::uint8_t> Before = Bytes("top/a.jpg");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args[1] + " " + C.Args[2]);
        // Puts the original bytes back before each case, which also keeps the offsets in LayoutA
        // valid.
        ASSERT_TRUE(WriteBytes(Dir + "/top/a.jpg", Before));
        const TRun R = RunCli(Dir, C.Args);
        EXPECT_EQ(R.Status, 0) << R.Err;
        std::vector<std::uint8_t> Want = Before;
        const std::string New = C.New;
        std::copy(New.begin(), New.end(), Want.begin() + LayoutA.DateTimeOriginalOfs);
        const std::vector<std::uint8_t> Got = Bytes("top/a.jpg");
        // An assertion that stops the test, since the date is cut out of Got by position just
        // below.
        ASSERT_EQ(Got.size(), Before.size());
        EXPECT_EQ(std::string(Got.begin() + LayoutA.DateTimeOriginalOfs,
                              Got.begin() + LayoutA.DateTimeOriginalOfs + 19),
                  New);
    }
    // Forms that stay refused: a usage error, nothing written.
    ASSERT_TRUE(WriteBytes(Dir + "/top/a.jpg", Before));
    // Minute 60 is out of range, h is not a unit, and only a space or a T may stand between date
    // and time. 2020 is a leap year, yet February still ends on the 29th.
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"shift", "--by", "+1:60", "top/a.jpg"},
             {"shift", "--by", "+1h", "top/a.jpg"},
             {"set", "--date", "2020-01-02_03:04:05", "top/a.jpg"},
             {"set", "--date", "2020/01/02 03:04:05", "top/a.jpg"},
             {"set", "--date", "2020-02-30 03:04:05", "top/a.jpg"}}) {
        SCOPED_TRACE(Args[2]);
        const TRun R = RunCli(Dir, Args);
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(Bytes("top/a.jpg"), Before);
    }
}

// A missing folder or file: the same line and the same status, whatever
// the command.
TEST_F(CliShiftTest, AMissingPathIsSaidAlikeByEveryCommand) {
    // The set and shift lines carry valid options, so the missing path is the only thing wrong and
    // the status is 1, not the 2 of a usage error.
    const std::vector<std::vector<std::string>> Commands = {
        {"list", "gone"},
        {"cameras", "gone"},
        {"info", "gone"},
        {"dates", "gone"},
        {"set", "--date", "2020:01:02 03:04:05", "gone"},
        {"shift", "--by", "+1:00", "gone"},
    };
    for (const std::vector<std::string>& Args : Commands) {
        SCOPED_TRACE(Args[0]);
        const TRun R = RunCli(Dir, Args);
        EXPECT_EQ(R.Status, 1) << R.Err;
        EXPECT_EQ(R.Out, "");
        EXPECT_NE(R.Err.find("gone: no such file or folder\n"), std::string::npos) << R.Err;
        // The hint about --help belongs to wrongly typed commands; a path that does not exist must
        // not bring it up.
        EXPECT_EQ(R.Err.find(Usage), std::string::npos) << R.Err;
    }
}
