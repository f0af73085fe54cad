// Camera clocks from the command line: shift --ref/--to and --sync measure
// the offset, --camera keeps one camera's photos, cameras shows them all.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The second and last line of standard error in each case of UsageErrorsWriteNothing, which
// compares the whole text and not just the message.
const std::string Usage = "Try 'datrelle-cli --help' for more information.";
// The key that --camera takes and cameras prints is Make, one space, Model. This camera's Model
// repeats the maker, so "Canon" and "Canon EOS R6" give the word twice.
const std::string Canon = "Canon Canon EOS R6";
const std::string Nikon = "NIKON CORPORATION NIKON Z 6";

// The tree of each case (paths relative to the CLI's current directory):
//   top/c1.jpg       Canon, dates 2019:06:15 10:20:30
//   top/c2.jpg       Canon, dates 2019:06:15 12:00:00
//   top/n1.jpg       Nikon, dates 2019:06:15 08:00:00 (the same moment as c1)
//   top/none.jpg     neither Make nor Model, dates 2019:06:14 09:00:00
//   top/sub/c3.jpg   Canon, dates 2018:01:01 00:00:00
//   nodate.jpg       Canon, DateTimeOriginal and DateTime blank forms
//   nothumb.jpg      no thumbnail (read with --all), dates 2019:06:15 09:00:00
class CliCameraTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The ASSERT inside Photo ends only
    // that call, so the remaining files are still written before the test is reported as failed.
    void SetUp() override {
        std::string Pattern =
            (std::filesystem::temp_directory_path() / "clicamera.XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so Pattern must be a writable string that ends
        // in them. Only after that does it hold the folder's real name.
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        // Makes top on the way to top/sub, so both folders are there before the photos go in.
        std::filesystem::create_directories(Dir + "/top/sub");
        Photo("top/c1.jpg", "Canon", "Canon EOS R6", "2019:06:15 10:20:30");
        Photo("top/c2.jpg", "Canon", "Canon EOS R6", "2019:06:15 12:00:00");
        Photo("top/n1.jpg", "NIKON CORPORATION", "NIKON Z 6", "2019:06:15 08:00:00");
        Photo("top/none.jpg", "", "", "2019:06:14 09:00:00");
        // One level deeper than the others: the runs on "top" below leave it out unless they give
        // --depth 2.
        Photo("top/sub/c3.jpg", "Canon", "Canon EOS R6", "2018:01:01 00:00:00");
        // The colons stay and each digit is a blank, 19 characters as in a real date: there is a
        // value to read, but no date in it.
        Photo("nodate.jpg", "Canon", "Canon EOS R6", "    :  :     :  :  ");
        // Built by hand because Photo has no argument for the thumbnail. Make and Model stay at
        // the builder's defaults.
        ExifJpegBuilder NoThumb;
        NoThumb.WithThumbnail = false;
        NoThumb.DateTimeOriginal = NoThumb.DateTime = NoThumb.DateTimeDigitized =
            "2019:06:15 09:00:00";
        ASSERT_TRUE(NoThumb.WriteFile(Dir + "/nothumb.jpg"));
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }
    void Photo(const std::string& Name, const std::string& Make, const std::string& Model,
               const std::string& Date) {
        ExifJpegBuilder B;
        B.Make = Make;
        B.Model = Model;
        // All three dates are alike, which is why a line of list repeats one date in its three
        // columns.
        B.DateTimeOriginal = B.DateTime = B.DateTimeDigitized = Date;
        ASSERT_TRUE(B.WriteFile(Dir + "/" + Name));
    }
    // Every file's bytes, to show what a run changed.
    std::map<std::string, std::vector<std::uint8_t>> Files() const {
        // Keyed by path, so two snapshots compare equal whatever order the folders are read in. A
        // .jpg added, removed or changed by one byte makes them differ.
        std::map<std::string, std::vector<std::uint8_t>> All;
        for (const auto& E : std::filesystem::recursive_directory_iterator(Dir))
            if (E.is_regular_file() && E.path().extension() == ".jpg")
                All[E.path().string()] = ReadBytes(E.path().string());
        return All;
    }
    // The folder RunCli is given for each run, and the start of every key in Files(). The paths in
    // arguments and in expected output are relative to it.
    std::string Dir;
};

// One line of shift's output: path, old date, new date. list and set print three dates after the
// path instead.
std::string Shifted(const std::string& Path, const std::string& From, const std::string& To) {
    return Path + "\t" + From + "\t" + To + "\n";
}
std::string FirstLine(const std::string& Text) {
    // Without a line break find gives npos, and substr then returns the whole text.
    return Text.substr(0, Text.find('\n'));
}

TEST_F(CliCameraTest, AReferenceAndItsTrueTimeGiveTheOffset) {
    // The offset is the true time less the reference's: 12:33:35 - 10:20:30 = 2:13:05. For --sync
    // it is the first path's date less the second's, so c1 then n1 gives +2:20:30 and n1 then c1
    // the same with a minus, which stays even at 0 days. A minus covers days and time together.
    // --camera limits the photos that move, not the references: c1 is a Canon and still measures
    // the Nikon shift.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Offset; // the first line on standard error (dry runs)
        // The whole of standard output, so the order of the lines counts, and a photo that should
        // have been left out fails the case.
        std::string Out;
    } Cases[] = {
        {"the reference among the paths is shifted with them",
         {"shift", "--dry-run", "--ref", "top/c1.jpg", "--to", "2019:06:15 12:33:35", "top"},
         "offset: +0d 02:13:05",
         Shifted("top/c1.jpg", "2019:06:15 10:20:30", "2019:06:15 12:33:35") +
             Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 14:13:05") +
             Shifted("top/n1.jpg", "2019:06:15 08:00:00", "2019:06:15 10:13:05") +
             Shifted("top/none.jpg", "2019:06:14 09:00:00", "2019:06:14 11:13:05")},
        {"a reference that is not among them is not",
         {"shift", "--dry-run", "--ref", "top/c1.jpg", "--to", "2019:06:15 12:33:35", "top/c2.jpg"},
         "offset: +0d 02:13:05",
         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 14:13:05")},
        {"back across a day and a leap day",
         {"shift", "--dry-run", "--ref", "top/c1.jpg", "--to", "2016:02:28 08:07:25", "top/c1.jpg"},
         // 2016:02:29 .. 2019:06:15 is 1202 days; 10:20:30 - 8:07:25 = 2:13:05.
         "offset: -1203d 02:13:05",
         Shifted("top/c1.jpg", "2019:06:15 10:20:30", "2016:02:28 08:07:25")},
        {"decades back: 30 years with 7 leap days",
         {"shift", "--dry-run", "--ref", "top/c1.jpg", "--to", "1989:06:15 10:20:30", "top/c2.jpg"},
         "offset: -10957d 00:00:00",
         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "1989:06:15 12:00:00")},
        {"two centuries on, beyond what --by may give (49 leap days)",
         {"shift", "--dry-run", "--ref", "top/c1.jpg", "--to", "2219:06:15 10:20:30", "top/c1.jpg"},
         "offset: +73048d 00:00:00",
         Shifted("top/c1.jpg", "2019:06:15 10:20:30", "2219:06:15 10:20:30")},
        {"--sync: n1 was taken at the same moment as c1, so Nikon moves by +2:20:30",
         {"shift", "--dry-run", "--sync", "top/c1.jpg", "top/n1.jpg", "--camera", Nikon, "top"},
         "offset: +0d 02:20:30",
         Shifted("top/n1.jpg", "2019:06:15 08:00:00", "2019:06:15 10:20:30")},
        {"a reference without a thumbnail: its dates are what counts",
         {"shift", "--dry-run", "--ref", "nothumb.jpg", "--to", "2019:06:15 10:00:00",
          "top/c2.jpg"},
         "offset: +0d 01:00:00",
         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 13:00:00")},
        {"the same with --all",
         {"shift", "--dry-run", "--all", "--ref", "nothumb.jpg", "--to", "2019:06:15 10:00:00",
          "top/c2.jpg"},
         "offset: +0d 01:00:00",
         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 13:00:00")},
        {"--to in the ISO form",
         {"shift", "--dry-run", "--ref", "top/c1.jpg", "--to", "2019-06-15T12:33:35", "top/c2.jpg"},
         "offset: +0d 02:13:05",
         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 14:13:05")},
        {"--sync the other way round",
         {"shift", "--dry-run", "--sync", "top/n1.jpg", "top/c1.jpg", "top/c2.jpg"},
         "offset: -0d 02:20:30",
         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 09:39:30")},
    };
    // Taken once for the whole table: every case must leave the tree as it was, so each starts
    // from the same dates.
    const auto Before = Files();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRun R = RunCli(Dir, C.Args);
        EXPECT_EQ(R.Status, 0) << R.Err;
        // Only the first line is compared; the case leaves open what else a dry run says on
        // standard error.
        EXPECT_EQ(FirstLine(R.Err), C.Offset);
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(Files(), Before) << "a dry run writes nothing";
    }
}

TEST_F(CliCameraTest, AMeasuredShiftWritesAsByWouldAndTheStatementIsAnOffsetForBy) {
    // The real run: the offset is not stated, the files are written.
    TRun R = RunCli(Dir, {"shift", "--sync", "top/c1.jpg", "top/n1.jpg", "--camera",
                          "nikon corporation nikon z 6", "top"});
    // Fatal, because the list below reads back what this run wrote. The key was given in small
    // letters and must still find the Nikon.
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Out, Shifted("top/n1.jpg", "2019:06:15 08:00:00", "2019:06:15 10:20:30"));
    // Reads the files again instead of trusting shift's own report: all three dates of n1 have
    // moved, and the other cameras' photos have not.
    R = RunCli(Dir, {"list", "top"});
    EXPECT_EQ(R.Out,
              "top/c1.jpg\t2019:06:15 10:20:30\t2019:06:15 10:20:30\t2019:06:15 10:20:30\n"
              "top/c2.jpg\t2019:06:15 12:00:00\t2019:06:15 12:00:00\t2019:06:15 12:00:00\n"
              "top/n1.jpg\t2019:06:15 10:20:30\t2019:06:15 10:20:30\t2019:06:15 10:20:30\n"
              "top/none.jpg\t2019:06:14 09:00:00\t2019:06:14 09:00:00\t2019:06:14 09:00:00\n");

    // The stated offset of a dry run, given to --by, moves as --ref would.
    R = RunCli(Dir, {"shift", "--dry-run", "--ref", "top/c2.jpg", "--to", "2019:06:14 09:59:58",
                     "top/c2.jpg"});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Cuts off the label and the line break, so that the rest can go to --by exactly as printed.
    const std::string Stated = FirstLine(R.Err).substr(std::string("offset: ").size());
    // From 06:15 12:00:00, one day back is 06:14 12:00:00, and 2:00:02 more is 09:59:58, the time
    // given to --to.
    EXPECT_EQ(Stated, "-1d 02:00:02");
    // A real run this time. It can print the same old date as the dry run because that one left c2
    // at 12:00:00. Its result has its own variable, since R.Out is still needed for the
    // comparison.
    const TRun By = RunCli(Dir, {"shift", "--by", Stated, "top/c2.jpg"});
    EXPECT_EQ(By.Status, 0) << By.Err;
    EXPECT_EQ(By.Out, R.Out);
}

TEST_F(CliCameraTest, CameraKeepsOnlyThatCamerasPhotos) {
    const std::string C1 =
        "top/c1.jpg\t2019:06:15 10:20:30\t2019:06:15 10:20:30\t2019:06:15 10:20:30\n";
    const std::string C2 =
        "top/c2.jpg\t2019:06:15 12:00:00\t2019:06:15 12:00:00\t2019:06:15 12:00:00\n";
    // The same for every case, even those that list nothing: the four photos directly in top are
    // counted whether or not --camera keeps them.
    const std::string Summary = "EXIF JPEG数/ファイル数 = 4/4";
    // A key that matches no photo is not an error: the status is 0 and the output is empty. The
    // key must match as a whole, so "Canon" alone finds neither c1 nor c2.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Out;
    } Cases[] = {
        {"letter case ignored", {"list", "--camera", "CANON canon eos r6", "top"}, C1 + C2},
        {"the empty key: no Make, no Model",
         {"list", "--camera=", "top"},
         "top/none.jpg\t2019:06:14 09:00:00\t2019:06:14 09:00:00\t2019:06:14 09:00:00\n"},
        {"Make alone is not the key", {"list", "--camera", "Canon", "top"}, ""},
        {"nobody's camera", {"list", "--camera", "Leica M", "top"}, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRun R = RunCli(Dir, C.Args);
        EXPECT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(R.LastErrLine(), Summary);
    }

    // set and shift leave the other cameras' files alone, named or found.
    const auto Before = Files();
    // c1 is named by itself and also found in top, so this covers both ways a photo of another
    // camera can reach the filter.
    TRun R = RunCli(
        Dir, {"set", "--date", "2001:01:01 00:00:00", "--camera", Nikon, "top/c1.jpg", "top"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Out, "top/n1.jpg\t2001:01:01 00:00:00\t2001:01:01 00:00:00\t2001:01:01 00:00:00\n");
    auto After = Files();
    for (const char* Same : {"/top/c1.jpg", "/top/c2.jpg", "/top/none.jpg", "/top/sub/c3.jpg"})
        EXPECT_EQ(After[Dir + Same], Before.at(Dir + Same)) << Same;
    // "+1:00" is one hour: 10:20:30 becomes 11:20:30. With --depth 2 the photo in top/sub is
    // reached too, and its line is expected before those of top itself.
    R = RunCli(Dir, {"shift", "--by", "+1:00", "--camera", Canon, "--depth", "2", "top"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, Shifted("top/sub/c3.jpg", "2018:01:01 00:00:00", "2018:01:01 01:00:00") +
                         Shifted("top/c1.jpg", "2019:06:15 10:20:30", "2019:06:15 11:20:30") +
                         Shifted("top/c2.jpg", "2019:06:15 12:00:00", "2019:06:15 13:00:00"));
}

TEST_F(CliCameraTest, CamerasCountsEachKeyWithItsFirstAndLastDate) {
    // The columns are count, first date, last date, key. Canon's two photos give c1's date as the
    // first and c2's as the last.
    TRun R = RunCli(Dir, {"cameras", "top"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    // Most photos first; the same count in byte order of the key, the
    // empty key first.
    EXPECT_EQ(R.Out, "2\t2019:06:15 10:20:30\t2019:06:15 12:00:00\t" + Canon + "\n" +
                         "1\t2019:06:14 09:00:00\t2019:06:14 09:00:00\t\n" +
                         "1\t2019:06:15 08:00:00\t2019:06:15 08:00:00\t" + Nikon + "\n");
    // c3 raises Canon's count to 3 and moves its first date back to 2018; the last date stays that
    // of c2.
    R = RunCli(Dir, {"cameras", "--depth", "2", "top"});
    EXPECT_EQ(R.Out, "3\t2018:01:01 00:00:00\t2019:06:15 12:00:00\t" + Canon + "\n" +
                         "1\t2019:06:14 09:00:00\t2019:06:14 09:00:00\t\n" +
                         "1\t2019:06:15 08:00:00\t2019:06:15 08:00:00\t" + Nikon + "\n");
    // A photo without a date is counted, and gives no first or last.
    std::filesystem::create_directories(Dir + "/blank");
    // nodate.jpg lies beside top, so it gets a folder of its own where it is the only photo
    // counted.
    std::filesystem::copy_file(Dir + "/nodate.jpg", Dir + "/blank/nodate.jpg");
    R = RunCli(Dir, {"cameras", "blank"});
    // Both date columns are empty but keep their tabs, so the key stays in the fourth column.
    EXPECT_EQ(R.Out, "1\t\t\t" + Canon + "\n");
    // An empty folder: no line, and done.
    std::filesystem::create_directories(Dir + "/empty");
    R = RunCli(Dir, {"cameras", "empty"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, "");
}

TEST_F(CliCameraTest, UsageErrorsWriteNothing) {
    // None of these cases uses --dry-run, so unchanged files show that the run stopped before
    // writing. A reference that cannot be read ends the same way as a wrong option. 2019:02:29 has
    // the right form but is refused, as 2019 is no leap year. The text for ENOENT comes from
    // strerror, so it follows the system's wording.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        // Without its line break: the loop adds that and the Usage line.
        std::string FirstErr; // the message line
    } Cases[] = {
        {"--ref with --by",
         {"shift", "--by", "+1:00", "--ref", "top/c1.jpg", "--to", "2019:06:15 12:00:00", "top"},
         "datrelle-cli: --ref measures the offset: it cannot go with --by"},
        {"--sync with --by",
         {"shift", "--sync", "top/c1.jpg", "top/n1.jpg", "--by", "+1:00", "top"},
         "datrelle-cli: --sync measures the offset: it cannot go with --by"},
        {"--ref with --sync",
         {"shift", "--sync", "top/c1.jpg", "top/n1.jpg", "--ref", "top/c1.jpg", "--to",
          "2019:06:15 12:00:00", "top"},
         "datrelle-cli: --ref and --sync cannot go together"},
        {"--ref without --to",
         {"shift", "--ref", "top/c1.jpg", "top"},
         "datrelle-cli: --ref needs --to \"YYYY:MM:DD HH:MM:SS\""},
        {"--to without --ref",
         {"shift", "--to", "2019:06:15 12:00:00", "top"},
         "datrelle-cli: --to needs --ref PATH"},
        {"--to that is no date",
         {"shift", "--ref", "top/c1.jpg", "--to", "2019:02:29 12:00:00", "top"},
         "datrelle-cli: --to '2019:02:29 12:00:00' is not a real date and time in the form "
         "YYYY:MM:DD HH:MM:SS (or YYYY-MM-DD HH:MM:SS)"},
        {"--sync with one path",
         {"shift", "top", "--sync", "top/c1.jpg"},
         "datrelle-cli: --sync needs two paths: --sync REF_A REF_B"},
        {"a reference without a path to shift",
         {"shift", "--ref", "top/c1.jpg", "--to", "2019:06:15 12:00:00"},
         "datrelle-cli: shift needs at least one PATH"},
        {"a reference that holds no date",
         {"shift", "--ref", "nodate.jpg", "--to", "2019:06:15 12:00:00", "top"},
         "datrelle-cli: the reference nodate.jpg cannot be used: holds no date in "
         "DateTimeOriginal or DateTime"},
        {"a reference that is not there",
         {"shift", "--sync", "top/c1.jpg", "gone.jpg", "top"},
         "datrelle-cli: the reference gone.jpg cannot be used: cannot be opened (" +
             std::string(std::strerror(ENOENT)) + ")"},
        {"--camera is not a cameras option",
         {"cameras", "--camera", Canon, "top"},
         "datrelle-cli: unknown option '--camera'"},
        {"cameras without a folder", {"cameras"}, "datrelle-cli: cameras needs a FOLDER"},
        {"--ref is not a set option",
         {"set", "--date", "2019:06:15 12:00:00", "--ref", "top/c1.jpg", "top"},
         "datrelle-cli: unknown option '--ref'"},
    };
    const auto Before = Files();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRun R = RunCli(Dir, C.Args);
        // Status 2 marks a run refused for its arguments or its reference; the runs that succeed
        // in the other tests give 0, even with nothing to print.
        EXPECT_EQ(R.Status, 2) << R.Err;
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, C.FirstErr + "\n" + Usage + "\n");
        // Checked after each case, so a write is reported under the name of the case that made it.
        EXPECT_EQ(Files(), Before);
    }
}

} // namespace
