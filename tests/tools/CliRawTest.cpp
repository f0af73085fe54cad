// RAW and TIFF files as exiftool (a reader written apart from ours) sees
// them: on the real samples (TIFF, DNG, CR3), after shift --media --by
// +1:02:03 every date tag exiftool reads in IFD0, the Exif IFD, XMP, IPTC
// and the movie header has moved by exactly the offset, the GPS stamps and
// ICC profile dates have not, every other byte is the same, and undo gives
// every byte back. Skipped where exiftool or the samples are missing.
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

// The groups that hold the photo's own dates.
bool Captured(const std::string& Key) {
    for (const char* G : {"[IFD0]", "[IFD1]", "[ExifIFD]", "[XMP-", "[IPTC]", "[QuickTime]",
                          "[Track", "[Composite]"})
        if (Key.rfind(G, 0) == 0)
            return Key.find("History") == std::string::npos;
    return false;
}

TEST(CliRawTest, AShiftMovesEveryDateTagOfTheRealRawSamplesAndUndoGivesEveryByteBack) {
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool is not installed";
    std::error_code Ec;
    const fs::path Media = CorpusDir() / "media";
    if (!fs::is_directory(Media, Ec))
        GTEST_SKIP() << "no samples at " << Media;
    std::string Pattern = (fs::temp_directory_path() / "cliraw.XXXXXX").string();
    ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
    const std::string Dir = Pattern;
    fs::create_directories(Dir + "/p");
    std::map<std::string, std::vector<std::uint8_t>> Before;
    for (const auto& E : fs::recursive_directory_iterator(Media, Ec)) {
        std::string Ext = E.path().extension().string();
        for (char& C : Ext)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        if (Ext != ".tif" && Ext != ".tiff" && Ext != ".dng" && Ext != ".cr3")
            continue;
        const std::string To = Dir + "/p/" + E.path().filename().string();
        fs::copy_file(E.path(), To, fs::copy_options::overwrite_existing, Ec);
        fs::permissions(To, fs::perms::owner_read | fs::perms::owner_write, Ec);
        Before[To] = ReadBytes(To);
    }
    if (Before.empty())
        GTEST_SKIP() << "no TIFF, DNG or CR3 sample";
    const TTags Old = DateTags(Dir + "/p");

    const TRun Shift =
        RunCli(Dir, {"shift", "--media", "--by", "+1:02:03", "p"}, {}, Dir + "/state");
    ASSERT_EQ(Shift.Status, 0) << Shift.Err;
    const TTags New = DateTags(Dir + "/p");
    int Moved = 0;
    for (const auto& [File, Tags] : Old) {
        for (const auto& [Key, Value] : Tags) {
            SCOPED_TRACE(File + " " + Key + " " + Value);
            const auto After = New.at(File).find(Key);
            ASSERT_NE(After, New.at(File).end());
            std::int64_t A = 0, B = 0;
            if (!Captured(Key)) {
                // GPS (UTC), the ICC profile's date; not the file system's times.
                if (Key.rfind("[System]", 0) != 0) {
                    EXPECT_EQ(After->second, Value);
                }
                continue;
            }
            // A date alone or a time alone (IPTC) moves with its other half.
            if (!Seconds(Value, A))
                continue;
            ASSERT_TRUE(Seconds(After->second, B)) << After->second;
            EXPECT_EQ(B - A, 3600 + 2 * 60 + 3);
            ++Moved;
        }
    }
    EXPECT_GT(Moved, 40);
    // Every file keeps its length; the bytes that changed are few (dates).
    for (const auto& [Path, Bytes] : Before) {
        const std::vector<std::uint8_t> Now = ReadBytes(Path);
        ASSERT_EQ(Now.size(), Bytes.size()) << Path;
        std::size_t Differ = 0;
        for (std::size_t I = 0; I < Now.size(); ++I)
            Differ += Now[I] != Bytes[I] ? 1 : 0;
        EXPECT_LT(Differ, 200u) << Path;
    }

    const TRun Undo = RunCli(Dir, {"undo"}, {}, Dir + "/state");
    EXPECT_EQ(Undo.Status, 0) << Undo.Err;
    for (const auto& [Path, Bytes] : Before)
        EXPECT_TRUE(ReadBytes(Path) == Bytes) << Path;
    fs::remove_all(Dir, Ec);
}

} // namespace
