// The picture of a video: the first key frame through FFmpeg at the size
// asked for, the THM beside it, the drawn mark, and what a damaged or
// undecodable file gives. The videos are made by ffmpeg (skipped where it
// is missing) and by the box builder.
#include "viewer/qt/VideoFrame.h"

#include "platform/Types.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/QuickTimeBuilder.h"
#include "viewer/qt/PictLoad.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool HaveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// A second of one colour (ffmpeg's "color" source), W x H, with Extra
// arguments before the output name.
bool MakeClip(const std::string& Path, const std::string& Colour, int W, int H,
              const std::string& Extra = "") {
    const std::string Cmd = "ffmpeg -loglevel error -y -f lavfi -i color=c=" + Colour +
                            ":size=" + std::to_string(W) + "x" + std::to_string(H) +
                            ":rate=5 -t 1 -c:v mpeg4 -q:v 2 " + Extra + " '" + Path +
                            "' </dev/null >/dev/null 2>&1";
    return std::system(Cmd.c_str()) == 0;
}

bool Near(TColor P, int R, int G, int B, int Tolerance = 24) {
    return std::abs(GetRValue(P) - R) < Tolerance && std::abs(GetGValue(P) - G) < Tolerance &&
           std::abs(GetBValue(P) - B) < Tolerance;
}

class VideoFrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    std::string Path(const std::string& Name) const {
        return Dir.filePath(QString::fromStdString(Name)).toStdString();
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(VideoFrameTest, TheFirstKeyFrameComesAtItsOwnSizeOrFittedIntoABoxInItsColours) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string Clip = Path("red.mp4");
    ASSERT_TRUE(MakeClip(Clip, "0xE02020", 320, 180));

    int W = 0, H = 0;
    const auto Full = DecodeVideoFrame(Clip, 0, 0, &W, &H);
    ASSERT_NE(Full, nullptr);
    EXPECT_EQ(Full->Width(), 320);
    EXPECT_EQ(Full->Height(), 180);
    EXPECT_EQ(W, 320);
    EXPECT_EQ(H, 180);
    EXPECT_TRUE(Near(Full->Pixel(160, 90), 0xE0, 0x20, 0x20)) << std::hex << Full->Pixel(160, 90);

    // A card's box: scaled straight to the fitted size, the aspect kept.
    const auto Card = DecodeVideoFrame(Clip, 180, 135, &W, &H);
    ASSERT_NE(Card, nullptr);
    EXPECT_EQ(Card->Width(), 180);
    EXPECT_EQ(Card->Height(), 101);
    EXPECT_EQ(W, 320);
    EXPECT_TRUE(Near(Card->Pixel(90, 50), 0xE0, 0x20, 0x20));
    // Never enlarged.
    const auto Big = DecodeVideoFrame(Clip, 4000, 3000);
    ASSERT_NE(Big, nullptr);
    EXPECT_EQ(Big->Width(), 320);

    // The preview's loader takes the same frame.
    const auto Shown = LoadFullPicture(Clip);
    ASSERT_NE(Shown, nullptr);
    EXPECT_EQ(Shown->Width(), 320);
    EXPECT_TRUE(Near(Shown->Pixel(10, 10), 0xE0, 0x20, 0x20));
}

TEST_F(VideoFrameTest, APhoneVideoTurnedByItsDisplayMatrixComesUpright) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    // Left half blue, right half yellow, stored 160 x 96 and shown turned a
    // quarter clockwise, as a phone held upright records: 96 x 160 with the
    // blue at the top.
    const std::string Clip = Path("turned.mov");
    const std::string Cmd =
        "ffmpeg -loglevel error -y -f lavfi -i color=c=blue:size=80x96:rate=5 -f lavfi -i "
        "color=c=yellow:size=80x96:rate=5 -filter_complex hstack -t 1 -c:v mpeg4 -q:v 2 '" +
        Clip + "' </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    // The track header's matrix (at 40 in a version-0 tkhd's payload):
    // a = 0, b = 1, c = -1, d = 0 in 16.16, w = 1 in 2.30.
    {
        std::vector<std::uint8_t> Bytes = ReadBytes(Clip);
        const std::string Text(Bytes.begin(), Bytes.end());
        const std::size_t Tkhd = Text.find("tkhd");
        ASSERT_NE(Tkhd, std::string::npos);
        const std::uint32_t Matrix[9] = {0, 0x10000, 0, 0xFFFF0000u, 0, 0, 0, 0, 0x40000000};
        for (int K = 0; K < 9; ++K)
            for (int B = 0; B < 4; ++B)
                Bytes[Tkhd + 4 + 40 + std::size_t(K) * 4 + std::size_t(B)] =
                    std::uint8_t(Matrix[K] >> (24 - 8 * B));
        ASSERT_TRUE(WriteBytes(Clip, Bytes));
    }
    int W = 0, H = 0;
    const auto Frame = DecodeVideoFrame(Clip, 0, 0, &W, &H);
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Frame->Width(), 96);
    EXPECT_EQ(Frame->Height(), 160);
    EXPECT_EQ(W, 96);
    EXPECT_EQ(H, 160);
    EXPECT_TRUE(Near(Frame->Pixel(48, 20), 0, 0, 255, 40)) << std::hex << Frame->Pixel(48, 20);
    EXPECT_TRUE(Near(Frame->Pixel(48, 140), 255, 255, 0, 40)) << std::hex << Frame->Pixel(48, 140);
}

TEST_F(VideoFrameTest, AVideoOfManyMegabytesIsReadOnlyAsFarAsItsFirstKeyFrame) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string Clip = Path("long.mp4");
    ASSERT_TRUE(MakeClip(Clip, "green", 160, 120));
    // 256 MiB of media behind the movie box, as a long recording has: a
    // sparse mdat box that no reader of the first frame needs.
    {
        std::ofstream Out(Clip, std::ios::binary | std::ios::app);
        const std::uint64_t Size = (std::uint64_t(256) << 20) + 16;
        const std::uint8_t Head[16] = {0,
                                       0,
                                       0,
                                       1,
                                       'm',
                                       'd',
                                       'a',
                                       't',
                                       std::uint8_t(Size >> 56),
                                       std::uint8_t(Size >> 48),
                                       std::uint8_t(Size >> 40),
                                       std::uint8_t(Size >> 32),
                                       std::uint8_t(Size >> 24),
                                       std::uint8_t(Size >> 16),
                                       std::uint8_t(Size >> 8),
                                       std::uint8_t(Size)};
        Out.write(reinterpret_cast<const char*>(Head), sizeof Head);
    }
    std::filesystem::resize_file(Clip,
                                 std::filesystem::file_size(Clip) + (std::uint64_t(256) << 20));
    const std::uint64_t Before = LastVideoBytesRead;
    const auto Frame = DecodeVideoFrame(Clip, 108, 78);
    ASSERT_NE(Frame, nullptr);
    EXPECT_TRUE(Near(Frame->Pixel(50, 30), 0, 128, 0, 40));
    EXPECT_LT(LastVideoBytesRead - Before, std::uint64_t(1) << 20);
}

TEST_F(VideoFrameTest, AVideoWithoutADecodableFrameGivesNothingAndTheCardItsTHMOrTheMark) {
    // Boxes with dates and a picture track but no sample of any codec.
    const std::string Boxes = Path("boxes.mp4");
    const std::uint64_t T = QtCount(2020, 5, 6, 7, 8, 9);
    WriteBytes(Boxes, QtFile({QtBox::Ftyp(), QtBox::Mdat(4096),
                              QtBox("moov", {QtBox::Mvhd(0, T, T), QtBox::Trak(0, T, T)})}));
    TVideoPicture Source = TVideoPicture::Frame;
    EXPECT_EQ(DecodeVideoFrame(Boxes, 108, 78), nullptr);
    EXPECT_EQ(LoadVideoPicture(Boxes, 108, 78, true, &Source), nullptr);
    EXPECT_EQ(Source, TVideoPicture::None);
    // Noise, a file cut short and a missing one give nothing as well.
    std::vector<std::uint8_t> Noise(5000);
    for (std::size_t I = 0; I < Noise.size(); ++I)
        Noise[I] = std::uint8_t(I * 131 + 7);
    WriteBytes(Path("noise.mov"), Noise);
    EXPECT_EQ(DecodeVideoFrame(Path("noise.mov"), 0, 0), nullptr);
    EXPECT_EQ(DecodeVideoFrame(Path("none.mp4"), 0, 0), nullptr);
    WriteBytes(Path("empty.mp4"), std::vector<std::uint8_t>());
    EXPECT_EQ(DecodeVideoFrame(Path("empty.mp4"), 0, 0), nullptr);

    // The preview shows the mark instead.
    const auto Mark = LoadFullPicture(Boxes);
    ASSERT_NE(Mark, nullptr);
    EXPECT_EQ(Mark->Pixel(0, 0), clWhite);
    EXPECT_TRUE(Near(Mark->Pixel(Mark->Width() / 2 - 80, Mark->Height() / 2), 112, 112, 112, 4));

    // A camera's THM beside it: the card's picture, fitted to the box.
    ExifJpegBuilder Thm;
    Thm.WithThumbnail = false;
    Thm.MainWidth = 160;
    Thm.MainHeight = 120;
    Thm.MainSolid = 0x20A0A0;
    ASSERT_TRUE(Thm.WriteFile(Path("boxes.THM")));
    const auto Card = LoadVideoPicture(Boxes, 108, 78, true, &Source);
    ASSERT_NE(Card, nullptr);
    EXPECT_EQ(Source, TVideoPicture::Thm);
    EXPECT_EQ(Card->Width(), 104);
    EXPECT_EQ(Card->Height(), 78);
    EXPECT_TRUE(Near(Card->Pixel(52, 39), 0x20, 0xA0, 0xA0));
}

TEST_F(VideoFrameTest, TheCardTakesTheTHMFirstAndThePreviewTheFrame) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string Clip = Path("MVI_0001.MOV");
    ASSERT_TRUE(MakeClip(Clip, "0xE02020", 320, 240));
    ExifJpegBuilder Thm;
    Thm.WithThumbnail = false;
    Thm.MainWidth = 160;
    Thm.MainHeight = 120;
    Thm.MainSolid = 0x20A0A0;
    ASSERT_TRUE(Thm.WriteFile(Path("MVI_0001.THM")));
    TVideoPicture Source = TVideoPicture::None;
    const auto Card = LoadVideoPicture(Clip, 108, 78, true, &Source);
    ASSERT_NE(Card, nullptr);
    EXPECT_EQ(Source, TVideoPicture::Thm);
    EXPECT_TRUE(Near(Card->Pixel(20, 20), 0x20, 0xA0, 0xA0));
    const auto Preview = LoadVideoPicture(Clip, 0, 0, false, &Source);
    ASSERT_NE(Preview, nullptr);
    EXPECT_EQ(Source, TVideoPicture::Frame);
    EXPECT_EQ(Preview->Width(), 320);
    EXPECT_TRUE(Near(Preview->Pixel(20, 20), 0xE0, 0x20, 0x20));
}

TEST(VideoMark, IsAGreyFilmFrameWithAWhitePlayTriangleOnWhite) {
    const auto Mark = VideoMarkBitmap(120, 90);
    ASSERT_NE(Mark, nullptr);
    EXPECT_EQ(Mark->Width(), 120);
    EXPECT_EQ(Mark->Height(), 90);
    EXPECT_EQ(Mark->Pixel(0, 0), clWhite);
    EXPECT_EQ(Mark->Pixel(60, 45), clWhite);                  // the triangle
    EXPECT_TRUE(Near(Mark->Pixel(20, 45), 112, 112, 112, 4)); // the body
    EXPECT_EQ(VideoMarkBitmap(0, 10), nullptr);
}
