// Every copy of a date, as exiftool (a reader written apart from ours)
// sees it: on the real camera samples, after shift --by +1:02:03 every
// capture-date tag exiftool reads in EXIF, XMP and IPTC has moved by exactly
// the offset, the GPS stamps have not, exiftool -validate finds no new
// warning, and undo gives every byte back. Skipped where exiftool or the
// samples are missing.
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Capture(const std::string& Command) {
    FILE* Pipe = ::popen(Command.c_str(), "r");
    std::string Out;
    if (Pipe == nullptr)
        return Out;
    char Chunk[4096];
    for (std::size_t N; (N = std::fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;)
        Out.append(Chunk, N);
    ::pclose(Pipe);
    return Out;
}

// FILE -> "[Group] Tag" -> value, every date and time tag exiftool reads.
using TTags = std::map<std::string, std::map<std::string, std::string>>;
TTags DateTags(const std::string& Folder) {
    TTags Out;
    // Several files: each one's tags follow a "======== PATH" line.
    std::istringstream Lines(
        Capture("exiftool -m -a -G1 -s -r -ext jpg -time:all '" + Folder + "' 2>/dev/null"));
    std::string File;
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.rfind("======== ", 0) == 0) {
            File = Line.substr(9);
            continue;
        }
        const std::size_t Colon = Line.find(": ");
        if (Line.empty() || Line[0] != '[' || Colon == std::string::npos || File.empty())
            continue;
        std::string Key = Line.substr(0, Colon);
        while (!Key.empty() && Key.back() == ' ')
            Key.pop_back();
        Out[fs::path(File).filename().string()][Key] = Line.substr(Colon + 2);
    }
    return Out;
}

// A date with its time to the second, as exiftool prints it
// ("2019:06:15 10:20:30", a fraction and zone may follow): seconds since
// the epoch (as UTC, to compare two of them), or false.
bool Seconds(const std::string& V, std::int64_t& S) {
    std::tm T{};
    if (V.size() < 19 || std::sscanf(V.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &T.tm_year, &T.tm_mon,
                                     &T.tm_mday, &T.tm_hour, &T.tm_min, &T.tm_sec) != 6)
        return false;
    T.tm_year -= 1900;
    T.tm_mon -= 1;
    S = std::int64_t(::timegm(&T));
    return true;
}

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
    const TTags Old = DateTags(Dir + "/p");
    const std::string Validate = "exiftool -q -q -m -validate -warning -a -r -ext jpg -T "
                                 "-filename -validate '" +
                                 Dir + "/p' 2>/dev/null";
    const std::string OldValid = Capture(Validate);

    const TRun Shift = RunCli(Dir, {"shift", "--all", "--by", "+1:02:03", "p"}, {}, Dir + "/state");
    ASSERT_NE(Shift.Status, 2) << Shift.Err;
    const TTags New = DateTags(Dir + "/p");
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
