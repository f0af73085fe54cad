// Videos through the CLI with --media, judged by exiftool (a reader written
// apart from ours): ffmpeg makes an MP4 and a MOV with a creation_time, a
// MOV gets a .THM beside it; after shift --media --by +1:02:03 every
// QuickTime date tag exiftool reads has moved by exactly the offset, so
// has the THM's EXIF date, no byte outside a date copy differs and the
// length is the same; undo gives every byte back. Skipped where ffmpeg or
// exiftool is missing.
#include "exif/QuickTimeDates.h"
#include "exif/UnitMsg.h"
#include "platform/TFileHandle.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/ExiftoolTags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// "[Group] Tag" -> value of every date tag exiftool reads in one file.
std::map<std::string, std::string> FileDateTags(const std::string& File) {
    std::map<std::string, std::string> Out;
    std::istringstream Lines(Capture("exiftool -m -a -G1 -s -time:all '" + File + "' 2>/dev/null"));
    for (std::string Line; std::getline(Lines, Line);) {
        const std::size_t Colon = Line.find(": ");
        if (Line.empty() || Line[0] != '[' || Colon == std::string::npos ||
            Line.rfind("[System]", 0) == 0)
            continue;
        std::string Key = Line.substr(0, Colon);
        while (!Key.empty() && Key.back() == ' ')
            Key.pop_back();
        Out[Key] = Line.substr(Colon + 2);
    }
    return Out;
}

bool Have(const char* Program) {
    return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

class CliMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (fs::temp_directory_path() / "climedia.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        fs::create_directories(Dir + "/v");
    }
    void TearDown() override {
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
    // A second of picture (and sound for a MOV) with its creation time.
    bool Ffmpeg(const std::string& Name, bool Sound) {
        const std::string Cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=96x64:rate=5 " +
                                std::string(Sound ? "-f lavfi -i sine=duration=1 -c:a aac " : "") +
                                "-t 1 -c:v mpeg4 -metadata creation_time=2019-06-15T10:20:30Z '" +
                                Dir + "/v/" + Name + "' </dev/null >/dev/null 2>&1";
        return std::system(Cmd.c_str()) == 0;
    }
    std::string Dir;
};

} // namespace

TEST_F(CliMediaTest, AShiftMovesEveryQuickTimeDateExiftoolReadsAndNothingElseAndUndoGivesItBack) {
    if (!Have("ffmpeg") || !Have("exiftool"))
        GTEST_SKIP() << "ffmpeg or exiftool is not installed";
    ASSERT_TRUE(Ffmpeg("a.mp4", false));
    ASSERT_TRUE(Ffmpeg("B.MOV", true));
    // The THM a camera writes beside its video: a small EXIF JPEG.
    ExifJpegBuilder Thm;
    Thm.WithThumbnail = false;
    ASSERT_TRUE(Thm.WriteFile(Dir + "/v/B.THM"));
    std::map<std::string, std::vector<std::uint8_t>> Before;
    std::map<std::string, std::map<std::string, std::string>> Old;
    for (const char* F : {"a.mp4", "B.MOV", "B.THM"}) {
        Before[F] = ReadBytes(Dir + "/v/" + F);
        Old[F] = FileDateTags(Dir + "/v/" + F);
    }
    ASSERT_GE(Old["B.MOV"].size(), 10u); // mvhd, 2 x (tkhd, mdhd), 2 times each

    const TRun Listed = RunCli(Dir, {"list", "--media", "v"}, {}, Dir + "/state");
    ASSERT_EQ(Listed.Status, 0) << Listed.Err;
    EXPECT_NE(Listed.Out.find("v/a.mp4\t2019:06:15 10:20:30"), std::string::npos) << Listed.Out;
    EXPECT_NE(Listed.Out.find("v/B.THM"), std::string::npos) << Listed.Out;

    const TRun Shift =
        RunCli(Dir, {"shift", "--media", "--by", "+1:02:03", "v"}, {}, Dir + "/state");
    ASSERT_EQ(Shift.Status, 0) << Shift.Err;
    EXPECT_NE(Shift.Out.find("v/a.mp4\t2019:06:15 10:20:30\t2019:06:15 11:22:33"),
              std::string::npos)
        << Shift.Out;
    for (const char* F : {"a.mp4", "B.MOV", "B.THM"}) {
        SCOPED_TRACE(F);
        const auto New = FileDateTags(Dir + "/v/" + F);
        ASSERT_EQ(New.size(), Old[F].size());
        int Moved = 0;
        for (const auto& [Tag, Value] : Old[F]) {
            std::int64_t A = 0, B = 0;
            if (!Seconds(Value, A))
                continue;
            ASSERT_TRUE(New.count(Tag)) << Tag;
            ASSERT_TRUE(Seconds(New.at(Tag), B)) << Tag;
            EXPECT_EQ(B - A, 3723) << Tag;
            ++Moved;
        }
        EXPECT_GT(Moved, 0);
        // No byte differs outside a date copy; the length is the same.
        const std::vector<std::uint8_t> Now = ReadBytes(Dir + "/v/" + F);
        ASSERT_EQ(Now.size(), Before[F].size());
        if (std::string(F) == "B.THM")
            continue;
        TMemorySource S(Before[F]);
        TVideoDates V;
        ASSERT_EQ(ReadQuickTimeDates(S, TVideoClock::Auto, V), TVideoRead::Ok);
        for (std::size_t I = 0; I < Now.size(); ++I) {
            if (Now[I] == Before[F][I])
                continue;
            bool Inside = false;
            for (const TDateCopy& C : V.Copies.Copies)
                Inside = Inside || (std::int64_t(I) >= C.Offset &&
                                    std::int64_t(I) < C.Offset + std::int64_t(C.Length));
            EXPECT_TRUE(Inside) << "byte " << I;
        }
    }

    const TRun Undo = RunCli(Dir, {"undo"}, {}, Dir + "/state");
    ASSERT_EQ(Undo.Status, 0) << Undo.Err;
    // Each restored file's line names the date it holds again, a video's
    // as its list line shows it.
    EXPECT_NE(Undo.Out.find("v/a.mp4\t2019:06:15 10:20:30\n"), std::string::npos) << Undo.Out;
    EXPECT_NE(Undo.Out.find("v/B.MOV\t2019:06:15 10:20:30\n"), std::string::npos) << Undo.Out;
    for (const char* F : {"a.mp4", "B.MOV", "B.THM"})
        EXPECT_EQ(ReadBytes(Dir + "/v/" + F), Before[F]) << F;
}

TEST_F(CliMediaTest, WhySaysWhyAVideoIsNotListedAndAVersionZeroSetPast2040IsRefused) {
    // A text named as a video; a MOV with no moov; one of version 0.
    ASSERT_TRUE(WriteBytes(Dir + "/v/text.mp4", {'h', 'e', 'l', 'l', 'o', '\n'}));
    ASSERT_TRUE(WriteBytes(Dir + "/v/nomoov.mov", QtFile({QtBox::Ftyp(), QtBox::Mdat(100)})));
    const std::uint64_t T = QtCount(2019, 6, 15, 10, 20, 30);
    const std::vector<std::uint8_t> V0 =
        QtFile({QtBox::Ftyp(), QtBox("moov", {QtBox::Mvhd(0, T, T), QtBox::Trak(0, T, T)})});
    ASSERT_TRUE(WriteBytes(Dir + "/v/v0.3GP", V0));

    const TRun Why = RunCli(Dir, {"list", "--media", "--why", "v"}, {}, Dir + "/state");
    EXPECT_NE(Why.Out.find("v/text.mp4\tno MP4/QuickTime box structure"), std::string::npos)
        << Why.Out;
    EXPECT_NE(Why.Out.find("v/nomoov.mov\tno moov box"), std::string::npos) << Why.Out;
    EXPECT_EQ(Why.Out.find("v0.3GP"), std::string::npos) << Why.Out;
    // Without --media no video is read.
    const TRun Photos = RunCli(Dir, {"list", "v"}, {}, Dir + "/state");
    EXPECT_EQ(Photos.Out.find("v0.3GP"), std::string::npos) << Photos.Out;

    const TRun Late = RunCli(
        Dir,
        {"set", "--media", "--video-time", "local", "--date", "2041:01:01 00:00:00", "v/v0.3GP"},
        {}, Dir + "/state");
    EXPECT_EQ(Late.Status, 1);
    EXPECT_NE(Late.Err.find("2040:02:06 06:28:15"), std::string::npos) << Late.Err;
    EXPECT_EQ(ReadBytes(Dir + "/v/v0.3GP"), V0);

    const TRun Set = RunCli(
        Dir,
        {"set", "--media", "--video-time", "local", "--date", "2020:01:02 03:04:05", "v/v0.3GP"},
        {}, Dir + "/state");
    EXPECT_EQ(Set.Status, 0) << Set.Err;
    EXPECT_NE(Set.Out.find("2020:01:02 03:04:05"), std::string::npos) << Set.Out;
    const TRun Bad =
        RunCli(Dir, {"list", "--media", "--video-time", "gmt", "v"}, {}, Dir + "/state");
    EXPECT_EQ(Bad.Status, 2);
}

TEST_F(CliMediaTest, InfoWithMediaPrintsAVideosSevenLinesInEitherLanguage) {
    // 2 seconds of 1920 x 1080 by a camera, its box times in its own clock.
    const std::uint64_t C = QtCount(2019, 6, 15, 10, 20, 30);
    const std::uint64_t M = QtCount(2019, 6, 15, 10, 25, 31);
    const QtBox Udta("udta", {QtBox::UdtaText("\xA9"
                                              "mak",
                                              "Canon"),
                              QtBox::UdtaText("\xA9"
                                              "mod",
                                              "EOS R6")});
    const std::string Path = Dir + "/v/MVI_0001.MP4";
    ASSERT_TRUE(WriteBytes(
        Path, QtFile({QtBox::Ftyp(), QtBox::Mdat(5000),
                      QtBox("moov", {QtBox::Mvhd(0, C, M, 600, 4530),
                                     QtBox::Trak(0, C, M, "vide", 1920, 1080), Udta})})));
    const std::string Size = FileSizeText(std::int32_t(fs::file_size(Path)));

    const TRun En = RunCli(Dir, {"info", "--lang", "en", "--media", "v/MVI_0001.MP4"});
    ASSERT_EQ(En.Status, 0) << En.Err;
    EXPECT_EQ(En.Out, "Date: 2019/06/15 10:20:30\n"
                      "Updated: 2019/06/15 10:25:31\n"
                      "File Size: " +
                          Size +
                          "\n"
                          "Size: 1920 x 1080\n"
                          "Duration: 0:08\n"
                          "Maker: Canon\n"
                          "Model: EOS R6\n");
    const TRun Ja = RunCli(Dir, {"info", "--lang=ja", "--media", "v/MVI_0001.MP4"});
    ASSERT_EQ(Ja.Status, 0) << Ja.Err;
    EXPECT_EQ(Ja.Out, "撮影日付: 2019/06/15 10:20:30\n"
                      "更新日付: 2019/06/15 10:25:31\n"
                      "ファイルサイズ: " +
                          Size +
                          "\n"
                          "大きさ: 1920 x 1080\n"
                          "再生時間: 0:08\n"
                          "メーカ: Canon\n"
                          "モデル: EOS R6\n");

    // Without --media a video is a file like any other: the fifteen lines.
    const TRun Plain = RunCli(Dir, {"info", "--lang", "en", "v/MVI_0001.MP4"});
    ASSERT_EQ(Plain.Status, 0) << Plain.Err;
    EXPECT_NE(Plain.Out.find("Shutter Speed: "), std::string::npos) << Plain.Out;
    EXPECT_EQ(Plain.Out.find("Duration: "), std::string::npos) << Plain.Out;
    EXPECT_EQ(RunCli(Dir, {"info", "--media", "--video-time", "gmt", "v/MVI_0001.MP4"}).Status, 2);
}

TEST_F(CliMediaTest, InfoWithMediaReadsAnFfmpegClipInTheClockAsked) {
    if (!Have("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_TRUE(Ffmpeg("a.mp4", false));
    const TRun Local =
        RunCli(Dir, {"info", "--lang", "en", "--media", "--video-time", "local", "v/a.mp4"});
    ASSERT_EQ(Local.Status, 0) << Local.Err;
    EXPECT_NE(Local.Out.find("Date: 2019/06/15 10:20:30\n"), std::string::npos) << Local.Out;
    EXPECT_NE(Local.Out.find("Size: 96 x 64\n"), std::string::npos) << Local.Out;
    EXPECT_NE(Local.Out.find("Duration: 0:01\n"), std::string::npos) << Local.Out;
    EXPECT_NE(Local.Out.find("Maker: NA\n"), std::string::npos) << Local.Out;
    // In UTC, shown in the computer's zone.
    const char* Was = std::getenv("TZ");
    const std::string Old = Was != nullptr ? Was : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    const TRun Utc =
        RunCli(Dir, {"info", "--lang", "en", "--media", "--video-time", "utc", "v/a.mp4"});
    if (Was != nullptr)
        ::setenv("TZ", Old.c_str(), 1);
    else
        ::unsetenv("TZ");
    ASSERT_EQ(Utc.Status, 0) << Utc.Err;
    EXPECT_NE(Utc.Out.find("Date: 2019/06/15 19:20:30\n"), std::string::npos) << Utc.Out;
}
