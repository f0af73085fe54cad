// A RAW row's card, with the File menu's 動画とほかの形式の写真も表示 on:
// clicking the row shows the file's embedded JPEG preview turned upright by
// its Orientation and fitted to the card; a RAW without a preview shows the
// RAW mark.
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/MacFrame.h"
#include "tests/support/RawBuilder.h"
#include "viewer/qt/PictLoad.h"

#include "platform/MaskImage.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QTest>

namespace {

bool Near(TColor P, std::uint32_t Rgb, int Tolerance = 28) {
    return std::abs(GetRValue(P) - int(Rgb >> 16)) < Tolerance &&
           std::abs(GetGValue(P) - int((Rgb >> 8) & 0xFF)) < Tolerance &&
           std::abs(GetBValue(P) - int(Rgb & 0xFF)) < Tolerance;
}

// A JPEG of W x H, its top half Top and its bottom half Bottom.
std::vector<std::uint8_t> TwoBands(int W, int H, std::uint32_t Top, std::uint32_t Bottom) {
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(QColor::fromRgb(Bottom));
    for (int Y = 0; Y < H / 2; ++Y)
        for (int X = 0; X < W; ++X)
            Image.setPixel(X, Y, QColor::fromRgb(Top).rgb());
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, "JPEG", 95));
    return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end());
}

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

void ClickRow(TForm1& F, int Row) {
    const QRect R = F.FileLS->visualRect(RowIndex(F, Row));
    QTest::mouseClick(F.FileLS->viewport(), Qt::LeftButton, {}, R.center());
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(MainWindowTest, ARawRowsCardShowsItsPreviewUprightOrTheRawMark) {
    constexpr std::uint32_t Red = 0xDC1E1E, Blue = 0x1E28D2;
    // Stored 240 x 180, red over blue; Orientation 6 shows it a quarter
    // turned clockwise: 180 wide, 240 high, blue left and red right.
    ASSERT_TRUE(WriteBytes(Photos + "/IMG_0001.CR2", Raw(6, TwoBands(240, 180, Red, Blue))));
    ASSERT_TRUE(WriteBytes(Photos + "/IMG_0002.NEF", Raw(1, {})));

    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    EXPECT_EQ(RowCount(F), 0); // not without the menu item
    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    QStringList Names;
    for (int I = 0; I < RowCount(F); ++I)
        Names << QString::fromStdString(LastPathName(F.FFileList->Row(I).Rec.FileName));
    const int Upright = int(Names.indexOf("IMG_0001.CR2"));
    const int Plain = int(Names.indexOf("IMG_0002.NEF"));
    ASSERT_GE(Upright, 0) << Names.join(",").toStdString();
    ASSERT_GE(Plain, 0) << Names.join(",").toStdString();

    const TBitmap& Card = *F.MacFrame1->FrameBitmap();
    ClickRow(F, Upright);
    EXPECT_EQ(F.CurrentRow(), Upright);
    const TRect Box = F.MacFrame1->PictureBox;
    const TRect Fit = FitSize(180, 240, Box.Width(), Box.Height());
    ASSERT_LT(Fit.Width(), Fit.Height()); // upright: taller than wide
    const int Left = Box.Left + (Box.Width() - Fit.Width()) / 2;
    const int Top = Box.Top + (Box.Height() - Fit.Height()) / 2;
    const int Middle = Top + Fit.Height() / 2;
    EXPECT_TRUE(Near(Card.Pixel(Left + 3, Middle), Blue))
        << std::hex << Card.Pixel(Left + 3, Middle);
    EXPECT_TRUE(Near(Card.Pixel(Left + Fit.Width() - 4, Middle), Red))
        << std::hex << Card.Pixel(Left + Fit.Width() - 4, Middle);
    EXPECT_TRUE(Near(Card.Pixel(Left + 3, Top + 3), Blue));
    EXPECT_TRUE(Near(Card.Pixel(Left + Fit.Width() - 4, Top + Fit.Height() - 4), Red));
    EXPECT_TRUE(SaveScreenshot("MainWindow-raw-preview.png"));

    // No preview: the grey RAW mark fills the card's box.
    ClickRow(F, Plain);
    EXPECT_EQ(F.CurrentRow(), Plain);
    EXPECT_EQ(Card.Pixel(Box.Left + 3, Box.Top + 3),
              RGBColor(RawMarkGrey, RawMarkGrey, RawMarkGrey));
    EXPECT_TRUE(SaveScreenshot("MainWindow-raw-mark.png"));
}
