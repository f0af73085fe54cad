// shift --from-zone/--to-zone on real samples, as exiftool (a reader
// written apart from ours) sees them after the move: the dates on the
// camera's clock move by the two zones' offsets at their own date, the
// offsets become the new zone's, and the dates in UTC (a CR3's movie
// header, XMP in "Z") keep their value. Undo gives every byte back.
// Skipped where exiftool or the samples are missing.
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/ExiftoolTags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The date tags exiftool reads in each file of Folder, by "[Group] Tag"
// with one space between.
TTags Tags(const std::string& Folder) {
    TTags Out;
    for (const auto& [File, Tags] : DateTags(Folder))
        for (const auto& [Key, Value] : Tags) {
            const std::size_t Close = Key.find(']');
            const std::size_t Name = Key.find_first_not_of(' ', Close + 1);
            Out[File][Key.substr(0, Close + 1) + " " + Key.substr(Name)] = Value;
        }
    return Out;
}

class CliRezoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "exiftool is not installed";
        std::string Pattern = (fs::temp_directory_path() / "clirezone.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        fs::create_directories(Dir + "/p");
    }
    void TearDown() override {
        std::error_code Ec;
        if (!Dir.empty())
            fs::remove_all(Dir, Ec);
    }
    // The sample Name of the corpus's media folder copied as To; false when
    // it is missing.
    bool Sample(const std::string& Name, const std::string& To) {
        std::error_code Ec;
        const fs::path From = CorpusDir() / "media" / Name;
        if (!fs::is_regular_file(From, Ec))
            return false;
        fs::copy_file(From, Dir + "/p/" + To, fs::copy_options::overwrite_existing, Ec);
        fs::permissions(Dir + "/p/" + To, fs::perms::owner_read | fs::perms::owner_write, Ec);
        return !Ec;
    }
    std::string Dir;
};

TEST_F(CliRezoneTest, ACr3KeepsItsUtcMovieHeaderWhileItsExifDatesMoveToTheNewZone) {
    if (!Sample("more/Canon-R6-pruned.CR3", "r6.CR3"))
        GTEST_SKIP() << "no CR3 sample";
    const std::string Path = Dir + "/p/r6.CR3";
    const std::vector<std::uint8_t> Before = ReadBytes(Path);
    const TTags Old = Tags(Dir + "/p");
    // Taken at 12:21:21 on a camera set to Paris (+02:00 in May), the
    // movie header holds the moment, 10:21:21 UTC.
    ASSERT_EQ(Old.at("r6.CR3").at("[ExifIFD] DateTimeOriginal"), "2021:05:12 12:21:21");
    ASSERT_EQ(Old.at("r6.CR3").at("[QuickTime] CreateDate"), "2021:05:12 10:21:21+00:00");

    const TRun R = RunCli(Dir,
                          {"shift", "--media", "--from-zone", "Europe/Paris", "--to-zone",
                           "America/New_York", "p/r6.CR3"},
                          {}, Dir + "/state");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "p/r6.CR3\t2021:05:12 12:21:21\t2021:05:12 06:21:21\n");
    const TTags New = Tags(Dir + "/p");
    int Utc = 0;
    for (const auto& [Key, Value] : Old.at("r6.CR3")) {
        SCOPED_TRACE(Key + " " + Value);
        const std::string After = New.at("r6.CR3").at(Key);
        if (Key.rfind("[System]", 0) == 0)
            continue;
        if (Key.rfind("[QuickTime]", 0) == 0 || Key.rfind("[Track", 0) == 0) {
            EXPECT_EQ(After, Value);
            ++Utc;
        } else if (Key == "[IFD0] ModifyDate" || Key == "[ExifIFD] DateTimeOriginal" ||
                   Key == "[ExifIFD] CreateDate") {
            EXPECT_EQ(After, "2021:05:12 06:21:21");
        } else if (Key.rfind("[ExifIFD] OffsetTime", 0) == 0) {
            EXPECT_EQ(After, "-04:00");
        } else if (Key.rfind("[Composite] SubSec", 0) == 0) {
            EXPECT_EQ(After, "2021:05:12 06:21:21.92-04:00");
        } else {
            // The maker note's zone and city, the sub-seconds.
            EXPECT_EQ(After, Value);
        }
    }
    EXPECT_GE(Utc, 2);
    EXPECT_EQ(ReadBytes(Path).size(), Before.size());
    const TRun Undo = RunCli(Dir, {"undo"}, {}, Dir + "/state");
    EXPECT_EQ(Undo.Status, 0) << Undo.Err;
    EXPECT_TRUE(ReadBytes(Path) == Before);
}

} // namespace
