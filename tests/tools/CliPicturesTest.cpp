// HEIC, HEIF, AVIF, PNG and WebP as exiftool (a reader written apart from
// ours) sees them: on the real samples, after shift --media --by +1:02:03
// every date tag exiftool reads in EXIF and XMP has moved by exactly the
// offset, but for the copies `dates --media` names as kept (a compressed
// or hex-coded PNG text, the PNG tIME); the files keep their lengths, only
// the bytes of date copies and of their chunks' CRCs differ, and undo
// gives every byte back. Skipped where exiftool or the samples are
// missing.
#include "exif/ImageDates.h"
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
    for (const char* G : {"[IFD0]", "[IFD1]", "[ExifIFD]", "[XMP-", "[IPTC]", "[PNG]"})
        if (Key.rfind(G, 0) == 0)
            return Key.find("History") == std::string::npos;
    return false;
}

} // namespace

TEST(CliPicturesTest, AShiftMovesEveryDateExiftoolReadsOnTheRealPicturesAndUndoGivesItBack) {
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool is not installed";
    std::error_code Ec;
    const fs::path Media = CorpusDir() / "media";
    if (!fs::is_directory(Media, Ec))
        GTEST_SKIP() << "no picture samples at " << Media;
    std::string Pattern = (fs::temp_directory_path() / "clipictures.XXXXXX").string();
    ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
    const std::string Dir = Pattern;
    fs::create_directories(Dir + "/p");
    std::map<std::string, std::vector<std::uint8_t>> Before;
    std::map<std::string, TImageDates> Found;
    for (const auto& E : fs::recursive_directory_iterator(Media, Ec)) {
        if (!E.is_regular_file() || !IsImagePath(E.path().string()))
            continue;
        const std::string Name = E.path().filename().string();
        const std::string To = Dir + "/p/" + Name;
        fs::copy_file(E.path(), To, fs::copy_options::overwrite_existing, Ec);
        fs::permissions(To, fs::perms::owner_read | fs::perms::owner_write, Ec);
        Before[To] = ReadBytes(To);
        TMemorySource S(Before[To]);
        ReadImageDates(S, Found[Name]);
    }
    ASSERT_GE(Before.size(), 8u);
    const TTags Old = DateTags(Dir + "/p");

    const TRun Shift =
        RunCli(Dir, {"shift", "--media", "--by", "+1:02:03", "p"}, {}, Dir + "/state");
    ASSERT_NE(Shift.Status, 2) << Shift.Err;
    const TTags New = DateTags(Dir + "/p");
    int Moved = 0;
    for (const auto& [File, Tags] : Old) {
        const bool Listed = Shift.Out.find("p/" + File + "\t") != std::string::npos;
        // The EXIF and IPTC of a PNG's text chunk (compressed or hex) are
        // kept, and named so.
        bool TextExif = false;
        for (const TDateCopy& C : Found[File].Copies.Copies)
            TextExif = TextExif || (C.Kept == TCopyKept::NotInPlace &&
                                    C.Place.find("Raw profile type") != std::string::npos);
        for (const auto& [Key, Value] : Tags) {
            SCOPED_TRACE(File + " " + Key + " " + Value);
            const auto After = New.at(File).find(Key);
            ASSERT_NE(After, New.at(File).end());
            std::int64_t A = 0, B = 0;
            const bool Kept =
                (TextExif && (Key.rfind("[IFD", 0) == 0 || Key.rfind("[ExifIFD]", 0) == 0 ||
                              Key.rfind("[IPTC]", 0) == 0)) ||
                // tIME and the PNG texts (listed, kept), GPS (UTC).
                Key.rfind("[PNG]", 0) == 0 || Key.rfind("[GPS]", 0) == 0;
            if (Kept) {
                EXPECT_EQ(After->second, Value);
                continue;
            }
            if (!Captured(Key) || !Seconds(Value, A) || !Listed)
                continue;
            ASSERT_TRUE(Seconds(After->second, B)) << After->second;
            EXPECT_EQ(B - A, 3600 + 2 * 60 + 3);
            ++Moved;
        }
    }
    EXPECT_GE(Moved, 30);
    // Only the bytes of date copies and of their chunks' CRCs differ.
    for (const auto& [Path, Bytes] : Before) {
        SCOPED_TRACE(Path);
        const std::vector<std::uint8_t> Now = ReadBytes(Path);
        ASSERT_EQ(Now.size(), Bytes.size());
        const TImageDates& D = Found[fs::path(Path).filename().string()];
        for (std::size_t I = 0; I < Now.size(); ++I) {
            if (Now[I] == Bytes[I])
                continue;
            bool Inside = false;
            for (const TDateCopy& C : D.Copies.Copies)
                Inside = Inside || (C.Kept == TCopyKept::No && std::int64_t(I) >= C.Offset &&
                                    std::int64_t(I) < C.Offset + std::int64_t(C.Length));
            for (const TCopyDigest& G : D.Copies.Digests)
                Inside = Inside || (std::int64_t(I) >= G.Offset && std::int64_t(I) < G.Offset + 4);
            ASSERT_TRUE(Inside) << "byte " << I;
        }
    }

    const TRun Undo = RunCli(Dir, {"undo"}, {}, Dir + "/state");
    EXPECT_EQ(Undo.Status, 0) << Undo.Err;
    for (const auto& [Path, Bytes] : Before)
        EXPECT_TRUE(ReadBytes(Path) == Bytes) << Path;
    fs::remove_all(Dir, Ec);
}
