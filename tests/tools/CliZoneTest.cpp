// datrelle-cli with zones by name, shifts from one zone to another, the
// dry run's day-change notes, and sets from file names and Takeout
// sidecars: the lines, standard error, the exit status and the bytes of
// the files.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks zone and date arithmetic by comparing whole files, not just the printed lines. While
// building the tree, the fixture records where each date and zone was placed and which bytes were
// written; Expect patches new values into a copy of those bytes, so a stray write elsewhere in a
// file fails the comparison. The table test rebuilds the tree for each case, then checks the
// status, both streams and the files the case names. Two further tests cover a set undone through
// a shared state folder, and a sidecar's time shown in the zone of the TZ variable.
const std::string Usage = "Try 'datrelle-cli --help' for more information.";

// Looks a tag up in the layout the builder filled in and returns the offset of its value from the
// start of the file.
std::int64_t ValueOfs(const ExifJpegLayout& L, std::uint16_t Tag) {
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Tag == Tag)
            return P.ValueOfs;
    // No such tag. Expect adds the result to an iterator unchecked, so it may ask only for tags
    // the file was built with.
    return -1;
}

// The tree of each case:
//   summer.jpg, winter.jpg, autumn.jpg   three dates of 2019:06:15 10:20:30,
//       2019:01:15 10:20:30, 2019:10:27 02:30:00; the three zone fields
//       "+00:00"
//   IMG_20190615_102030.jpg   three dates of 2001:01:01 08:09:10
//   IMG-20190616-WA0001.jpg   the same (its name tells a date alone)
//   DSC_0001.jpg              the same (its name tells none)
//   p.jpg, q.jpg, r.jpg       the same; p has a Takeout sidecar of
//       1560594030 (2019-06-15 10:20:30 UTC), q none, r a malformed one
class CliZoneTest : public ::testing::Test {
protected:
    // Rebuilding under the same names overwrites the entries of Layouts and Before, so the table
    // test can call this again without clearing the maps.
    void SetUp() override {
        std::string Pattern = (std::filesystem::temp_directory_path() / "clizone.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        for (const auto& [Name, Date] : {std::pair{"summer.jpg", "2019:06:15 10:20:30"},
                                         std::pair{"winter.jpg", "2019:01:15 10:20:30"},
                                         std::pair{"autumn.jpg", "2019:10:27 02:30:00"}}) {
            ExifJpegBuilder B;
            // One date in all three fields lets Row and Expect work with a single date per photo.
            B.DateTime = B.DateTimeOriginal = B.DateTimeDigitized = Date;
            // The three EXIF offset tags, for DateTime, DateTimeOriginal and DateTimeDigitized.
            // "+00:00" is as long as any other offset written this way, so a new zone fits in
            // place and the file keeps its size.
            for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
                B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, Tag, "+00:00"));
            // Indexing creates the map entry, and the builder fills it through the pointer.
            ASSERT_TRUE(B.WriteFile(Dir + "/" + Name, &Layouts[Name]));
        }
        // These files have no zone tags, so a case that expects one of them to change must leave
        // the zone empty.
        for (const char* Name : {"IMG_20190615_102030.jpg", "IMG-20190616-WA0001.jpg",
                                 "DSC_0001.jpg", "p.jpg", "q.jpg", "r.jpg"}) {
            ExifJpegBuilder B;
            B.DateTime = B.DateTimeOriginal = B.DateTimeDigitized = "2001:01:01 08:09:10";
            ASSERT_TRUE(B.WriteFile(Dir + "/" + Name, &Layouts[Name]));
        }
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the CLI runs. The two sidecars also differ in name, one with the long ending and
        // one with plain .json; the CLI has to find both.
        std::ofstream(Dir + "/p.jpg.supplemental-metadata.json")
            << R"({"title":"p.jpg","photoTakenTime":{"timestamp":"1560594030","formatted":"x"}})";
        // Malformed because both closing braces are missing; the timestamp itself is the same as
        // in p's sidecar.
        std::ofstream(Dir + "/r.jpg.json") << R"({"photoTakenTime":{"timestamp":"1560594030")";
        // Runs over Layouts, so it must follow both loops above; a photo added later is covered as
        // long as its layout is stored.
        for (const auto& [Name, L] : Layouts)
            Before[Name] = ReadBytes(Dir + "/" + Name);
    }
    void TearDown() override {
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }
    // The bytes of Name as built, with its three dates and (when Zone is
    // not empty) its three zones put.
    std::vector<std::uint8_t> Expect(const std::string& Name, const std::string& Date,
                                     const std::string& Zone = {}) {
        // Works on a copy, so Before stays the reference for later comparisons.
        std::vector<std::uint8_t> B = Before[Name];
        const ExifJpegLayout& L = Layouts[Name];
        for (const std::int64_t Ofs :
             {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
            std::copy(Date.begin(), Date.end(), B.begin() + Ofs);
        // An empty zone means the zone bytes stay as built: "+00:00" in the three season photos,
        // no tag in the others.
        if (!Zone.empty())
            for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
                std::copy(Zone.begin(), Zone.end(), B.begin() + ValueOfs(L, Tag));
        return B;
    }
    std::string Dir;
    // Where the builder put the dates and tags of each photo, by file name.
    std::map<std::string, ExifJpegLayout> Layouts;
    // The bytes of each photo right after it was built, the reference for "left alone" as well as
    // the base for Expect.
    std::map<std::string, std::vector<std::uint8_t>> Before;
};

// The line of a set with --date: the path and the three dates the file gets.
std::string Row(const std::string& Path, const std::string& Date) {
    return Path + "\t" + Date + "\t" + Date + "\t" + Date + "\n";
}
// The line of a run that works out a date per photo (shift, --from-name, --from-json): the path,
// the old date, the new one.
std::string Moved(const std::string& Path, const std::string& From, const std::string& To) {
    return Path + "\t" + From + "\t" + To + "\n";
}

// Tokyo is +09:00 and Berlin +02:00 in June, so 10:20:30 goes back 7 hours to 03:20:30; in January
// Berlin is +01:00 and it goes back 8 to 02:20:30. The doubled hour 02:30 taken at +02:00 is 00:30
// UTC, which is 06:15 in Kathmandu at +05:45. From Tokyo to New York it is 13 hours back in June
// and 14 in January, so both photos land on the day before.
TEST_F(CliZoneTest, ZonesByNameRezonesAndDayChanges) {
    struct TFile {
        // With a date, the file must equal its built bytes with that date and zone put in. The
        // date is the new one, so winter.jpg set to a June day expects Berlin's summer offset
        // +02:00.
        std::string Name, Date, Zone; // Date empty: the file keeps its bytes
    };
    // More numbers in the rows: 10:20:30 plus 13:40 is 24:00:30, hence 00:00:30 on the next day.
    // The sidecar's 10:20:30 UTC becomes 19:20:30 in Tokyo. A file name that tells a date alone
    // changes the day and keeps the photo's own time, 08:09:10.
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        // 1 also covers a photo left alone for want of a date or sidecar, while the others in the
        // same run are written. Notes on doubled or skipped hours and on day changes leave it at
        // 0.
        int Status;
        // When Err is Usage, the last line alone is compared; any other value, the empty one
        // included, must match the whole of standard error.
        std::string Out, Err; // exact
        // Files to compare after the run. A file not named here is not checked, and several usage
        // cases name none.
        std::vector<TFile> Files;
    } const Cases[] = {
        {"a named zone gives each photo its own date's offset",
         {"set", "--tz", "Europe/Berlin", "--date", "2019:06:15 10:20:30", "winter.jpg"},
         0,
         Row("winter.jpg", "2019:06:15 10:20:30"),
         "",
         {{"winter.jpg", "2019:06:15 10:20:30", "+02:00"}}},
        {"a shift with a named zone: winter stays winter, and the shift moves no zone but "
         "the one it writes",
         {"shift", "--by", "+1:00", "--tz", "Europe/Berlin", "winter.jpg", "summer.jpg"},
         0,
         Moved("winter.jpg", "2019:01:15 10:20:30", "2019:01:15 11:20:30") +
             Moved("summer.jpg", "2019:06:15 10:20:30", "2019:06:15 11:20:30"),
         "",
         {{"winter.jpg", "2019:01:15 11:20:30", "+01:00"},
          {"summer.jpg", "2019:06:15 11:20:30", "+02:00"}}},
        {"a time that comes twice is named and takes the offset before the change",
         {"set", "--tz", "Europe/Berlin", "--date", "2019:10:27 02:30:00", "summer.jpg"},
         0,
         Row("summer.jpg", "2019:10:27 02:30:00"),
         "summer.jpg: 2019:10:27 02:30:00 comes twice in Europe/Berlin (+02:00, then +01:00): "
         "the earlier, +02:00, taken\n",
         {{"summer.jpg", "2019:10:27 02:30:00", "+02:00"}}},
        {"a time that never comes is named and takes the offset before the gap",
         {"set", "--tz", "Europe/Berlin", "--date", "2019:03:31 02:30:00", "summer.jpg"},
         0,
         Row("summer.jpg", "2019:03:31 02:30:00"),
         "summer.jpg: 2019:03:31 02:30:00 does not exist in Europe/Berlin (the clocks went from "
         "+01:00 to +02:00): +01:00 taken\n",
         {{"summer.jpg", "2019:03:31 02:30:00", "+01:00"}}},
        {"from Tokyo's clock to Berlin's, each photo by its own date",
         {"shift", "--from-zone", "Asia/Tokyo", "--to-zone", "Europe/Berlin", "summer.jpg",
          "winter.jpg"},
         0,
         Moved("summer.jpg", "2019:06:15 10:20:30", "2019:06:15 03:20:30") +
             Moved("winter.jpg", "2019:01:15 10:20:30", "2019:01:15 02:20:30"),
         "",
         {{"summer.jpg", "2019:06:15 03:20:30", "+02:00"},
          {"winter.jpg", "2019:01:15 02:20:30", "+01:00"}}},
        {"a rezone from a zone's doubled hour names it",
         {"shift", "--from-zone=Europe/Berlin", "--to-zone=Asia/Kathmandu", "autumn.jpg"},
         0,
         Moved("autumn.jpg", "2019:10:27 02:30:00", "2019:10:27 06:15:00"),
         "autumn.jpg: 2019:10:27 02:30:00 comes twice in Europe/Berlin (+02:00, then +01:00): "
         "the earlier, +02:00, taken\n",
         {{"autumn.jpg", "2019:10:27 06:15:00", "+05:45"}}},
        {"a dry run names a photo that moves to another day and writes nothing",
         {"shift", "--dry-run", "--from-zone", "Asia/Tokyo", "--to-zone", "America/New_York",
          "summer.jpg", "winter.jpg"},
         0,
         Moved("summer.jpg", "2019:06:15 10:20:30", "2019:06:14 21:20:30") +
             Moved("winter.jpg", "2019:01:15 10:20:30", "2019:01:14 20:20:30"),
         "summer.jpg: moves to another day (2019:06:15 -> 2019:06:14)\n"
         "winter.jpg: moves to another day (2019:01:15 -> 2019:01:14)\n",
         {{"summer.jpg", "", ""}, {"winter.jpg", "", ""}}},
        {"a dry run's shift within the day has no note",
         {"shift", "--dry-run", "--by", "+1:00", "summer.jpg"},
         0,
         Moved("summer.jpg", "2019:06:15 10:20:30", "2019:06:15 11:20:30"),
         "",
         {{"summer.jpg", "", ""}}},
        {"a dry-run set of one date names no day change: every photo gets the day typed",
         {"set", "--dry-run", "--date", "2019:06:16 00:00:00", "summer.jpg", "winter.jpg"},
         0,
         Row("summer.jpg", "2019:06:16 00:00:00") + Row("winter.jpg", "2019:06:16 00:00:00"),
         "",
         {{"summer.jpg", "", ""}}},
        {"a dry-run shift across midnight names it",
         {"shift", "--dry-run", "--by", "+13:40", "summer.jpg"},
         0,
         Moved("summer.jpg", "2019:06:15 10:20:30", "2019:06:16 00:00:30"),
         "summer.jpg: moves to another day (2019:06:15 -> 2019:06:16)\n",
         {{"summer.jpg", "", ""}}},
        {"a fixed zone works as it always has",
         {"set", "--tz", "+09:00", "--date", "2019:10:27 02:30:00", "summer.jpg"},
         0,
         Row("summer.jpg", "2019:10:27 02:30:00"),
         "",
         {{"summer.jpg", "2019:10:27 02:30:00", "+09:00"}}},
        {"dates from the file names; a name without one is named and left alone",
         {"set", "--from-name", "IMG_20190615_102030.jpg", "DSC_0001.jpg",
          "IMG-20190616-WA0001.jpg"},
         1,
         Moved("IMG_20190615_102030.jpg", "2001:01:01 08:09:10", "2019:06:15 10:20:30") +
             Moved("IMG-20190616-WA0001.jpg", "2001:01:01 08:09:10", "2019:06:16 08:09:10"),
         "DSC_0001.jpg: the file name holds no date; left alone\n",
         {{"IMG_20190615_102030.jpg", "2019:06:15 10:20:30", ""},
          {"DSC_0001.jpg", "", ""},
          {"IMG-20190616-WA0001.jpg", "2019:06:16 08:09:10", ""}}},
        {"a dry run of --from-name prints the old and the new, writes nothing",
         {"set", "--from-name", "--dry-run", "IMG_20190615_102030.jpg"},
         0,
         Moved("IMG_20190615_102030.jpg", "2001:01:01 08:09:10", "2019:06:15 10:20:30"),
         "IMG_20190615_102030.jpg: moves to another day (2001:01:01 -> 2019:06:15)\n",
         {{"IMG_20190615_102030.jpg", "", ""}}},
        {"dates from Takeout sidecars in the zone of --tz; a missing and a malformed one are "
         "named",
         {"set", "--from-json", "--tz", "Asia/Tokyo", "p.jpg", "q.jpg", "r.jpg"},
         1,
         Moved("p.jpg", "2001:01:01 08:09:10", "2019:06:15 19:20:30"),
         "q.jpg: no Takeout sidecar (.json) beside it; left alone\n"
         "r.jpg: its sidecar r.jpg.json is not well-formed JSON; left alone\n",
         {{"p.jpg", "2019:06:15 19:20:30", ""}, {"q.jpg", "", ""}, {"r.jpg", "", ""}}},

        {"--from-name with --date",
         {"set", "--from-name", "--date", "2019:06:15 10:20:30", "p.jpg"},
         2,
         "",
         Usage,
         {{"p.jpg", "", ""}}},
        {"--from-name with --from-json",
         {"set", "--from-name", "--from-json", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"--from-json with --step",
         {"set", "--from-json", "--step", "1", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"set with neither", {"set", "p.jpg"}, 2, "", Usage, {}},
        {"--from-name is no shift option",
         {"shift", "--from-name", "--by", "+1:00", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"--from-zone is no set option",
         {"set", "--from-zone", "UTC", "--date", "2019:06:15 10:20:30", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"--from-zone without --to-zone",
         {"shift", "--from-zone", "UTC", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"--to-zone without --from-zone", {"shift", "--to-zone", "UTC", "p.jpg"}, 2, "", Usage, {}},
        {"a rezone with --by",
         {"shift", "--from-zone", "UTC", "--to-zone", "UTC", "--by", "+1:00", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"a rezone with --tz",
         {"shift", "--from-zone", "UTC", "--to-zone", "UTC", "--tz", "UTC", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"an unknown zone",
         {"shift", "--from-zone", "Asia/Atlantis", "--to-zone", "UTC", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"a zone in the wrong case",
         {"set", "--tz", "europe/berlin", "--date", "2019:06:15 10:20:30", "p.jpg"},
         2,
         "",
         Usage,
         {}},
        {"a rezone without a path",
         {"shift", "--from-zone", "UTC", "--to-zone", "UTC"},
         2,
         "",
         Usage,
         {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh tree for each case.
        TearDown();
        // Also refreshes Before and Layouts, which the file checks below read.
        SetUp();
        const TRun R = RunCli(Dir, C.Args);
        EXPECT_EQ(R.Status, C.Status);
        EXPECT_EQ(R.Out, C.Out);
        // A usage error may print its reason ahead of the closing hint, and that wording is not
        // fixed here.
        if (C.Err == Usage)
            EXPECT_EQ(R.LastErrLine(), Usage);
        else
            EXPECT_EQ(R.Err, C.Err);
        for (const TFile& F : C.Files) {
            // Covers dry runs, refused command lines and photos without a usable date: not one
            // byte may differ.
            if (F.Date.empty())
                EXPECT_EQ(ReadBytes(Dir + "/" + F.Name), Before[F.Name]) << F.Name;
            else
                EXPECT_EQ(ReadBytes(Dir + "/" + F.Name), Expect(F.Name, F.Date, F.Zone)) << F.Name;
        }
    }
}

// The set and the undo are separate runs that share nothing but the state folder, where the
// journal of the batch is kept.
TEST_F(CliZoneTest, ASetFromNamesIsUndoneLikeAnySet) {
    // Lies inside Dir, so TearDown removes it too. The set names its files one by one, so no
    // folder search comes across it.
    const std::string State = Dir + "/state";
    ASSERT_EQ(::mkdir(State.c_str(), 0700), 0);
    const TRun Set =
        RunCli(Dir, {"set", "--from-name", "IMG_20190615_102030.jpg", "IMG-20190616-WA0001.jpg"},
               {}, State);
    ASSERT_EQ(Set.Status, 0) << Set.Err;
    // Makes sure there is something to take back; without a real change the comparison at the end
    // would prove nothing.
    EXPECT_NE(ReadBytes(Dir + "/IMG_20190615_102030.jpg"), Before["IMG_20190615_102030.jpg"]);
    // Without a batch name, undo takes the newest batch, here the set just made.
    const TRun Undo = RunCli(Dir, {"undo"}, {}, State);
    ASSERT_EQ(Undo.Status, 0) << Undo.Err;
    for (const char* Name : {"IMG_20190615_102030.jpg", "IMG-20190616-WA0001.jpg"})
        EXPECT_EQ(ReadBytes(Dir + "/" + Name), Before[Name]) << Name;
}

// The zone comes from TZ in this process's environment, which the started CLI inherits.
TEST_F(CliZoneTest, ASidecarsTimeIsShownInTheSystemsZoneWithoutTz) {
    const char* Old = std::getenv("TZ");
    // A copy, because the setenv below may invalidate the pointer from getenv. After that Old
    // serves only to tell whether TZ was set at all.
    const std::string Saved = Old ? Old : "";
    ::setenv("TZ", "America/New_York", 1);
    const TRun R = RunCli(Dir, {"set", "--from-json", "--dry-run", "p.jpg"});
    // Restored before the checks, so later tests see the environment they started with. A variable
    // that was unset is removed again, since an empty TZ is not the same as none.
    if (Old)
        ::setenv("TZ", Saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    EXPECT_EQ(R.Status, 0) << R.Err;
    // 10:20:30 UTC is 06:20:30 in New York, which is at -04:00 in June.
    EXPECT_EQ(R.Out, Moved("p.jpg", "2001:01:01 08:09:10", "2019:06:15 06:20:30"));
    EXPECT_EQ(ReadBytes(Dir + "/p.jpg"), Before["p.jpg"]);
}

} // namespace
