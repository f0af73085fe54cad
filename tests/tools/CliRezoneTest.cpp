// shift --from-zone/--to-zone on real samples, as exiftool (a reader
// written apart from ours) sees them after the move: the dates on the
// camera's clock move by the two zones' offsets at their own date, the
// offsets become the new zone's, and the dates in UTC (a CR3's movie
// header, XMP in "Z") keep their value. Undo gives every byte back.
// The same on one real sample of each family of formats the project
// writes, and for a set --from-name whose name tells a date alone: every
// date takes the name's day and keeps its own time of day. Skipped where
// exiftool or the samples are missing.
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/ExiftoolTags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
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

// Seconds east of UTC of the zone Zone at the local wall time Wall (the
// seconds of its text read as UTC), by the C library's own zone rules.
std::int64_t OffsetAt(const char* Zone, std::int64_t Wall) {
    const char* Was = std::getenv("TZ");
    const std::string Saved = Was != nullptr ? Was : "";
    ::setenv("TZ", Zone, 1);
    ::tzset();
    const std::time_t W = std::time_t(Wall);
    std::tm T{};
    ::gmtime_r(&W, &T);
    T.tm_isdst = -1;
    const std::time_t Utc = std::mktime(&T);
    if (Was != nullptr)
        ::setenv("TZ", Saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    return Wall - std::int64_t(Utc);
}

// What follows the seconds of a date text as exiftool prints it: the
// fraction and the zone ("", ".92+02:00", "Z").
std::string Tail(const std::string& V) {
    return V.size() > 19 ? V.substr(19) : std::string();
}
std::string ZoneOf(const std::string& V) {
    const std::string T = Tail(V);
    const std::size_t At = T.find_first_of("+-Z");
    return At == std::string::npos ? std::string() : T.substr(At);
}

// One sample of each family: the groups of it exiftool reads that are not
// stored as plain bytes (a PNG's compressed profiles) and stay.
struct TFamily {
    const char* Sample;
    const char* As;
    std::set<std::string> Kept;
};
const TFamily Families[] = {
    {"more/IMG_3578.heic", "IMG-20230102-WA0001.heic", {}},
    {"more/Canon-R6-pruned.CR3", "IMG-20230102-WA0002.CR3", {}},
    {"more/IMG_1361.dng", "IMG-20230102-WA0003.dng", {}},
    {"more/Reagan.tiff", "IMG-20230102-WA0004.tiff", {}},
    {"more/exiv2-bug1199.webp", "IMG-20230102-WA0005.webp", {}},
    {"more/ReaganSmallPng.png",
     "IMG-20230102-WA0006.png",
     {"[IFD0]", "[ExifIFD]", "[IPTC]", "[Composite]"}},
    {"more/avif.avif", "IMG-20230102-WA0007.avif", {}},
};

// Whether Key's group is one that holds the photo's own dates (not GPS,
// a maker note, an ICC profile, the file system, an edit history).
bool Captured(const std::string& Key, const std::set<std::string>& Kept) {
    for (const std::string& G : Kept)
        if (Key.rfind(G, 0) == 0)
            return false;
    for (const char* G : {"[IFD0]", "[IFD1]", "[ExifIFD]", "[XMP-", "[IPTC]", "[QuickTime]",
                          "[Track", "[Keys]", "[UserData]", "[Composite]"})
        if (Key.rfind(G, 0) == 0)
            return Key.find("History") == std::string::npos && Key.find("GPS") == std::string::npos;
    return false;
}

TEST_F(CliRezoneTest, EveryFamilyMovesBetweenZonesAndTakesANamesDateAlone) {
    int Copied = 0;
    for (const TFamily& F : Families)
        Copied += Sample(F.Sample, F.As) ? 1 : 0;
    if (Copied == 0)
        GTEST_SKIP() << "no samples";
    // A video, built: its box times in UTC, its key with an offset.
    const std::uint64_t Shot = QtCount(2019, 6, 15, 10, 20, 30);
    ASSERT_TRUE(
        WriteBytes(Dir + "/p/VID-20230102-WA0008.mp4",
                   QtFile({QtBox::Ftyp(), QtBox::Mdat(64),
                           QtBox("moov", {QtBox::Mvhd(0, Shot, Shot), QtBox::Trak(0, Shot, Shot),
                                          QtBox::Keys({{"com.apple.quicktime.creationdate",
                                                        "2019-06-15T10:20:30+0200"}})})})));
    std::map<std::string, std::vector<std::uint8_t>> Before;
    for (const auto& E : fs::directory_iterator(Dir + "/p"))
        Before[E.path().string()] = ReadBytes(E.path().string());
    const TTags Old = Tags(Dir + "/p");
    // The UTC box times of a CR3 are turned to local time (and back) in
    // the computer's zone.
    ::setenv("TZ", "UTC", 1);

    // Paris to Tokyo: +7:00 in summer, +8:00 in winter, by each date.
    const TRun Rezone = RunCli(
        Dir, {"shift", "--media", "--from-zone", "Europe/Paris", "--to-zone", "Asia/Tokyo", "p"},
        {}, Dir + "/state");
    EXPECT_EQ(Rezone.Status, 0) << Rezone.Err;
    const TTags Moved = Tags(Dir + "/p");
    int Checked = 0;
    for (const auto& [File, FileTags] : Old) {
        std::set<std::string> Kept;
        // The box times of a CR3 and of a video of no known camera: UTC.
        const bool Utc =
            File.find(".CR3") != std::string::npos || File.find(".mp4") != std::string::npos;
        for (const TFamily& F : Families)
            if (File == F.As)
                Kept = F.Kept;
        for (const auto& [Key, Value] : FileTags) {
            SCOPED_TRACE(File + " " + Key + " " + Value);
            const std::string After = Moved.at(File).at(Key);
            std::int64_t A = 0, B = 0;
            const bool Boxes = Key.rfind("[QuickTime]", 0) == 0 || Key.rfind("[Track", 0) == 0;
            if (!Captured(Key, Kept) || ZoneOf(Value) == "Z" || (Boxes && Utc)) {
                if (Key.rfind("[System]", 0) != 0) {
                    EXPECT_EQ(After, Value);
                }
                continue;
            }
            // A date alone or a time alone: its other half decides.
            if (!Seconds(Value, A))
                continue;
            ASSERT_TRUE(Seconds(After, B)) << After;
            EXPECT_EQ(B - A, 9 * 3600 - OffsetAt("Europe/Paris", A));
            if (const std::string Zone = ZoneOf(Value); !Zone.empty()) {
                EXPECT_EQ(ZoneOf(After), Zone.size() == 5 ? "+0900" : "+09:00");
            }
            ++Checked;
        }
    }
    EXPECT_GT(Checked, 30);
    ASSERT_EQ(RunCli(Dir, {"undo"}, {}, Dir + "/state").Status, 0);
    for (const auto& [Path, Bytes] : Before)
        EXPECT_TRUE(ReadBytes(Path) == Bytes) << Path;

    // Each name tells 2023-01-02 alone.
    const TRun Named = RunCli(Dir, {"set", "--media", "--from-name", "p"}, {}, Dir + "/state");
    EXPECT_EQ(Named.Status, 0) << Named.Err;
    // A video's line too: its movie header time, old and new.
    EXPECT_NE(Named.Out.find("p/VID-20230102-WA0008.mp4\t2019:06:15 10:20:30\t2023:01:02 "
                             "10:20:30\n"),
              std::string::npos)
        << Named.Out;
    const TTags Set = Tags(Dir + "/p");
    Checked = 0;
    for (const auto& [File, FileTags] : Old) {
        std::set<std::string> Kept;
        for (const TFamily& F : Families)
            if (File == F.As)
                Kept = F.Kept;
        for (const auto& [Key, Value] : FileTags) {
            SCOPED_TRACE(File + " " + Key + " " + Value);
            const std::string After = Set.at(File).at(Key);
            std::int64_t A = 0;
            // A copy in UTC without --tz: its local day is not known.
            if (!Captured(Key, Kept) || ZoneOf(Value) == "Z") {
                if (Key.rfind("[System]", 0) != 0) {
                    EXPECT_EQ(After, Value);
                }
                continue;
            }
            if (!Seconds(Value, A))
                continue;
            EXPECT_EQ(After, "2023:01:02" + Value.substr(10));
            ++Checked;
        }
    }
    EXPECT_GT(Checked, 30);
    ::unsetenv("TZ");
    ASSERT_EQ(RunCli(Dir, {"undo"}, {}, Dir + "/state").Status, 0);
    for (const auto& [Path, Bytes] : Before)
        EXPECT_TRUE(ReadBytes(Path) == Bytes) << Path;
}

} // namespace
