// Every copy of a date, as exiftool (a reader written apart from ours)
// sees it: on the real camera samples, after shift --by +1:02:03 every
// capture-date tag exiftool reads in EXIF, XMP and IPTC has moved by exactly
// the offset, the GPS stamps have not, exiftool -validate finds no new
// warning, and undo gives every byte back. Skipped where exiftool or the
// samples are missing.
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/ExiftoolTags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// FILE -> "[Group] Tag" -> value, every date and time tag exiftool reads.

bool Captured(const std::string& Key) {
    // The groups that hold the photo's own dates; GPS (UTC), maker notes,
    // ICC profiles and the file system's times are not its capture dates.
    for (const char* G : {"[IFD0]", "[IFD1]", "[ExifIFD]", "[XMP-", "[IPTC]"})
        if (Key.rfind(G, 0) == 0)
            return Key.find("History") == std::string::npos;
    return false;
}

TEST(CliCopiesTest, AShiftMovesEveryDateTagExiftoolReadsOnTheRealSamplesAndUndoGivesItBack) {
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool is not installed";
    std::error_code Ec;
    if (!fs::is_directory(CorpusDir(), Ec))
        GTEST_SKIP() << "no camera samples at " << CorpusDir();
    std::string Pattern = (fs::temp_directory_path() / "clicopies.XXXXXX").string();
    ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
    const std::string Dir = Pattern;
    std::map<std::string, std::vector<std::uint8_t>> Before;
    for (const auto& E : fs::recursive_directory_iterator(CorpusDir(), Ec)) {
        if (E.path().extension() != ".jpg")
            continue;
        const std::string To = Dir + "/p/" + E.path().filename().string();
        fs::create_directories(Dir + "/p");
        fs::copy_file(E.path(), To, fs::copy_options::overwrite_existing, Ec);
        fs::permissions(To, fs::perms::owner_read | fs::perms::owner_write, Ec);
        Before[To] = ReadBytes(To);
    }
    const TTags Old = DateTags(Dir + "/p", "-ext jpg");
    const std::string Validate = "exiftool -q -q -m -validate -warning -a -r -ext jpg -T "
                                 "-filename -validate '" +
                                 Dir + "/p' 2>/dev/null";
    const std::string OldValid = Capture(Validate);

    const TRun Shift = RunCli(Dir, {"shift", "--all", "--by", "+1:02:03", "p"}, {}, Dir + "/state");
    ASSERT_NE(Shift.Status, 2) << Shift.Err;
    const TTags New = DateTags(Dir + "/p", "-ext jpg");
    int Moved = 0;
    for (const auto& [File, Tags] : Old) {
        // A photo the shift did not list, or named as not written whole,
        // keeps what it names; the others move in every copy.
        const bool Listed = Shift.Out.find("p/" + File + "\t") != std::string::npos;
        const bool Partly = Shift.Err.find("p/" + File + ": ") != std::string::npos &&
                            Shift.Err.find("p/" + File + ": would") == std::string::npos;
        for (const auto& [Key, Value] : Tags) {
            SCOPED_TRACE(File + " " + Key + " " + Value);
            const auto After = New.at(File).find(Key);
            ASSERT_NE(After, New.at(File).end());
            std::int64_t A = 0, B = 0;
            if (Key.rfind("[GPS]", 0) == 0) {
                EXPECT_EQ(After->second, Value);
                continue;
            }
            if (!Captured(Key) || !Seconds(Value, A) || !Listed || Partly)
                continue;
            ASSERT_TRUE(Seconds(After->second, B)) << After->second;
            EXPECT_EQ(B - A, 3600 + 2 * 60 + 3);
            ++Moved;
        }
    }
    EXPECT_GT(Moved, 100);
    EXPECT_EQ(Capture(Validate), OldValid);

    const TRun Undo = RunCli(Dir, {"undo"}, {}, Dir + "/state");
    EXPECT_EQ(Undo.Status, 0) << Undo.Err;
    for (const auto& [Path, Bytes] : Before)
        EXPECT_TRUE(ReadBytes(Path) == Bytes) << Path;
    fs::remove_all(Dir, Ec);
}

} // namespace
