// RAW files shown by their largest embedded JPEG preview, offscreen: the
// picture has the preview's colours, turned upright by the file's
// Orientation, decoded no larger than the box needs; a RAW without a
// preview shows the RAW mark; the viewer shows a RAW's preview upright.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/RawBuilder.h"
#include "viewer/qt/MacEffect.h"
#include "viewer/qt/PictLoad.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const TColor Red = RGBColor(220, 30, 30);
const TColor Blue = RGBColor(30, 40, 210);

std::vector<std::uint8_t> JpegOf(const QImage& Image) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, "JPEG", 95));
    return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end());
}

// Stored W x H: the top half red, the bottom half blue.
QImage RedOverBlue(int W, int H) {
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(QColor(30, 40, 210));
    for (int Y = 0; Y < H / 2; ++Y)
        for (int X = 0; X < W; ++X)
            Image.setPixel(X, Y, qRgb(220, 30, 30));
    return Image;
}

// A camera's RAW header: IFD0 with its Orientation, a date and (unless
// Preview is empty) the preview by 0x0201/0x0202, the Exif IFD's date.
std::vector<std::uint8_t> Raw(int Orientation, const std::vector<std::uint8_t>& Preview) {
    RawTiff T;
    const int Exif = T.Add();
    T.Ifds[0].Entries = {RawEntry::Ascii(0x010F, "DATRELLE"), RawEntry::Ascii(0x0110, "Raw Camera"),
                         RawEntry::Short(0x0112, std::uint64_t(Orientation)),
                         RawEntry::Ascii(0x0132, "2019:06:15 10:20:30"),
                         RawEntry::Pointer(0x8769, Exif)};
    if (!Preview.empty()) {
        const int Blob = T.AddBlob(Preview);
        T.Ifds[0].Entries.push_back(RawEntry::BlobAt(0x0201, Blob));
        T.Ifds[0].Entries.push_back(RawEntry::BlobLength(0x0202, Blob));
    }
    T.Ifds[Exif].Entries = {RawEntry::Ascii(0x9003, "2019:06:15 10:20:30")};
    return T.Build();
}

bool Near(TColor A, TColor B) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 24)
            return false;
    return true;
}

class RawPreviewTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    std::string Write(const char* Name, const std::vector<std::uint8_t>& Bytes) {
        const std::string Path = Dir.filePath(Name).toStdString();
        EXPECT_TRUE(WriteBytes(Path, Bytes));
        return Path;
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(RawPreviewTest, ARawShowsItsPreviewUprightByItsOrientation) {
    const std::vector<std::uint8_t> Preview = JpegOf(RedOverBlue(160, 120));
    // Where the stored top (red) half is shown: Orientation 3 turns it to
    // the bottom, 6 (turned a quarter clockwise) to the right, 8 to the left.
    const struct {
        int Orientation;
        int W, H;
        TColor Top, Bottom, Left, Right;
    } Cases[] = {
        {1, 160, 120, Red, Blue, 0, 0},
        {3, 160, 120, Blue, Red, 0, 0},
        {6, 120, 160, 0, 0, Blue, Red},
        {8, 120, 160, 0, 0, Red, Blue},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Orientation);
        for (const char* Name : {"a.CR2", "a.nef", "a.dng", "a.ARW"}) {
            SCOPED_TRACE(Name);
            const std::string Path = Write(Name, Raw(C.Orientation, Preview));
            const std::unique_ptr<TBitmap> Full = LoadFullPicture(Path);
            ASSERT_NE(Full, nullptr);
            ASSERT_EQ(Full->Width(), C.W);
            ASSERT_EQ(Full->Height(), C.H);
            const int X = C.W / 2, Y = C.H / 2, Q = C.W / 4, R = C.H / 4;
            if (C.Top != 0) {
                EXPECT_TRUE(Near(Full->Pixel(X, R), C.Top)) << std::hex << Full->Pixel(X, R);
                EXPECT_TRUE(Near(Full->Pixel(X, C.H - R), C.Bottom));
            } else {
                EXPECT_TRUE(Near(Full->Pixel(Q, Y), C.Left)) << std::hex << Full->Pixel(Q, Y);
                EXPECT_TRUE(Near(Full->Pixel(C.W - Q, Y), C.Right));
            }
        }
    }
}

TEST_F(RawPreviewTest, ARawIsDecodedNoLargerThanTheBoxNeedsAndFittedToIt) {
    const std::string Path = Write("b.CR2", Raw(6, JpegOf(RedOverBlue(320, 240))));
    // Upright 240 x 320: a box of 60 x 80 is covered at 1/4.
    const std::unique_ptr<TBitmap> Covering = LoadRawPicture(Path, 60, 80);
    ASSERT_NE(Covering, nullptr);
    EXPECT_EQ(Covering->Width(), 60);
    EXPECT_EQ(Covering->Height(), 80);
    const std::unique_ptr<TBitmap> Wider = LoadRawPicture(Path, 61, 80);
    ASSERT_NE(Wider, nullptr);
    EXPECT_EQ(Wider->Width(), 120);
    // The card's load: fitted to its box, upright, red on the right.
    int W = 45, H = 45;
    const std::unique_ptr<TBitmap> Card = LoadPictureFile(Path, W, H);
    ASSERT_NE(Card, nullptr);
    EXPECT_LE(Card->Width(), 45);
    EXPECT_EQ(Card->Height(), 45);
    // The size told is the upright preview's own.
    EXPECT_EQ(W, 240);
    EXPECT_EQ(H, 320);
    EXPECT_TRUE(Near(Card->Pixel(Card->Width() - 5, 22), Red));
    EXPECT_TRUE(Near(Card->Pixel(4, 22), Blue));
}

TEST_F(RawPreviewTest, ARawWithoutAPreviewShowsTheRawMark) {
    const struct {
        std::vector<std::uint8_t> Bytes;
    } Cases[] = {
        {Raw(1, {})},
        // A preview that is no JPEG.
        {Raw(1, std::vector<std::uint8_t>(300, 0x42))},
    };
    for (const auto& C : Cases) {
        const std::string Path = Write("c.nef", C.Bytes);
        EXPECT_EQ(LoadRawPicture(Path, 0, 0), nullptr);
        int W = 90, H = 60;
        const std::unique_ptr<TBitmap> Card = LoadPictureFile(Path, W, H);
        ASSERT_NE(Card, nullptr);
        EXPECT_EQ(Card->Width(), 90);
        EXPECT_EQ(Card->Height(), 60);
        EXPECT_EQ(Card->Pixel(2, 2), RGBColor(RawMarkGrey, RawMarkGrey, RawMarkGrey));
        const std::unique_ptr<TBitmap> Full = LoadFullPicture(Path);
        ASSERT_NE(Full, nullptr);
        EXPECT_EQ(Full->Pixel(2, 2), RGBColor(RawMarkGrey, RawMarkGrey, RawMarkGrey));
    }
    // A TIFF is a picture of its own, read whole as before.
    QImage Tiff(40, 30, QImage::Format_RGB32);
    Tiff.fill(QColor(10, 200, 30));
    const std::string TiffPath = Dir.filePath("d.tif").toStdString();
    ASSERT_TRUE(Tiff.save(QString::fromStdString(TiffPath), "TIFF"));
    const std::unique_ptr<TBitmap> Read = LoadFullPicture(TiffPath);
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->Pixel(20, 15), RGBColor(10, 200, 30));
}

// The letter F drawn upright, stored turned a quarter counter-clockwise in
// a RAW's preview with Orientation 6: the viewer shows it upright.
TEST_F(RawPreviewTest, TheViewerShowsARawsPreviewUpright) {
    QImage Upright(120, 160, QImage::Format_RGB32);
    Upright.fill(Qt::white);
    for (const QRect& Bar : {QRect(20, 20, 20, 120), QRect(20, 20, 80, 20), QRect(20, 70, 60, 20)})
        for (int Y = Bar.top(); Y <= Bar.bottom(); ++Y)
            for (int X = Bar.left(); X <= Bar.right(); ++X)
                Upright.setPixel(X, Y, qRgb(20, 20, 90));
    const std::string Path =
        Write("f6.CR2", Raw(6, JpegOf(Upright.transformed(QTransform().rotate(-90)))));

    TBitmap Wall(800, 600);
    Wall.Fill(RGBColor(1, 2, 3));
    QWidget Parent;
    Parent.resize(800, 600);
    auto* Pict = new TMacPict(&Parent);
    Pict->PictMargin = {10, 10, 10, 10};
    Pict->BaseColor = clWhite;
    Pict->SetWallBitmap(&Wall, Rect(0, 0, 800, 600), 0);
    Pict->SetBounds(0, 0, 457, 427);
    Parent.show();
    ASSERT_TRUE(Pict->OpenPicture(Path));
    const TRect R = Pict->PictRect;
    ASSERT_EQ(R, Bounds(168, 133, 120, 160));
    const auto Dark = [&](int X, int Y) {
        return (Wall.Pixel(R.Left + X, R.Top + Y) & 0xFF) < 100;
    };
    EXPECT_TRUE(Dark(30, 30));   // the corner of the F
    EXPECT_TRUE(Dark(90, 30));   // the end of the top bar
    EXPECT_TRUE(Dark(30, 130));  // the foot of the stem
    EXPECT_TRUE(Dark(70, 80));   // the middle bar
    EXPECT_FALSE(Dark(90, 120)); // right of the stem, below the bars
    EXPECT_FALSE(Dark(10, 150)); // left of the stem
}
