// The card of a HEIC, HEIF, AVIF, PNG or WebP row (a --media scan lists
// them): the photo upright at the card's size, or the picture mark when it
// does not decode; and the preview of such a photo.
#include "tests/app/qt/MainWindowFixture.h"

#include "app/UnitPict.h"
#include "controls/qt/MacFrame.h"
#include "tests/support/CorpusDir.h"
#include "tests/support/ImageBuilder.h"
#include "util/MyFileUty.h"
#include "viewer/qt/MacEffect.h"

#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QCheckBox>
#include <QImage>
#include <QImageWriter>
#include <QLabel>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Left half red, right half blue.
std::vector<std::uint8_t> HalvesPng(int W, int H) {
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, x < W / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return PngWithChunks({bytes.begin(), bytes.end()},
                         {{"eXIf", TiffWithDates("2019:06:15 10:20:30", "2019:06:16 08:00:00")}});
}

// The card's picture: its colours along the middle row, left to right,
// with the card's own white and the shadows left out.
std::vector<QColor> CardRow(TMacFrame& Frame) {
    const QImage image = Frame.grab().toImage();
    std::vector<QColor> out;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        if (std::abs(c.red() - c.blue()) > 100)
            out.push_back(c);
    }
    return out;
}

// The row of the file Name after a scan with 動画とほかの形式の写真も表示; -1 none.
int MediaRow(TForm1& F, const std::string& Name) {
    for (int I = 0; I < RowCount(F); ++I)
        if (LastPathName(F.FFileList->Row(I).Rec.FileName) == Name)
            return I;
    return -1;
}

TEST_F(MainWindowTest, APngRowsCardShowsThePhotoAtTheCardsSize) {
    WriteBytes(Photos + "/halves.png", HalvesPng(1600, 1200));
    TForm1& F = MakeForm();
    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    const int Row = MediaRow(F, "halves.png");
    ASSERT_GE(Row, 0);
    F.ShowItem(Row);
    EXPECT_EQ(F.CurrentRow(), Row);
    EXPECT_EQ(F.LbFileName->text(), "halves.png");
    const std::vector<QColor> Middle = CardRow(*F.MacFrame1);
    ASSERT_GT(Middle.size(), 20u);
    // Red, then blue, in two halves of the fitted width.
    EXPECT_GT(Middle.front().red(), 180);
    EXPECT_GT(Middle.back().blue(), 180);
    std::size_t Red = 0;
    while (Red < Middle.size() && Middle[Red].red() > Middle[Red].blue())
        ++Red;
    EXPECT_LE(std::abs(int(Red) - int(Middle.size() - Red)), 2);
    // No wider than the card's box.
    EXPECT_LE(int(Middle.size()), F.MacFrame1->PictureBox.Width());
}

TEST_F(MainWindowTest, APictureThatDoesNotDecodeIsListedWithItsDatesAndTheMark) {
    // Its dates read (the eXIf chunk), its picture does not: IDAT is cut.
    std::vector<std::uint8_t> Bytes = HalvesPng(400, 300);
    Bytes.resize(Bytes.size() - 64);
    WriteBytes(Photos + "/cut.png", Bytes);
    // A file whose dates do not read is not listed.
    WriteBytes(Photos + "/noise.webp", std::vector<std::uint8_t>(4000, 0x5A));
    TForm1& F = MakeForm();
    F.MnMedia->trigger();
    F.ScanFolder(Photos);
    EXPECT_EQ(MediaRow(F, "noise.webp"), -1);
    const int Row = MediaRow(F, "cut.png");
    ASSERT_GE(Row, 0);
    EXPECT_EQ(F.FFileList->Row(Row).Original, "2019:06:15 10:20:30");
    F.ShowItem(Row);
    EXPECT_EQ(F.CurrentRow(), Row);
    EXPECT_EQ(F.LbFileName->text(), "cut.png");
    // The mark's grey fills the card's middle, without a colour of the photo.
    const QImage Card = F.MacFrame1->grab().toImage();
    const QColor Middle = Card.pixelColor(Card.width() / 2, Card.height() / 4);
    EXPECT_NEAR(Middle.red(), 232, 12);
    EXPECT_EQ(Middle.red(), Middle.blue());
    EXPECT_TRUE(CardRow(*F.MacFrame1).empty());
}

TEST_F(MainWindowTest, ThePreviewShowsARealHeicUprightNoLargerThanTheScreen) {
    const fs::path Sample = CorpusDir() / "media/heic/mobile/iphone_13_pro_max.HEIC";
    if (!fs::exists(Sample))
        GTEST_SKIP() << "no " << Sample;
    TForm1& F = MakeForm();
    auto Preview = CreateFrmPict(F);
    auto* Window = dynamic_cast<TFrmPict*>(Preview.get());
    ASSERT_NE(Window, nullptr);
    Window->ShowPicture(Sample.string());
    TMacPict& Pict = *Window->MacPict1;
    ASSERT_NE(Pict.PictBitmap, nullptr);
    // Turned once by its irot (its EXIF orientation 6 says the same and
    // turns nothing more): taller than wide.
    EXPECT_LT(Pict.PictBitmap->Width(), Pict.PictBitmap->Height());
    const QSize Screen = Window->screen()->size() * Window->devicePixelRatioF();
    EXPECT_LE(Pict.PictBitmap->Height(), Screen.height());
    EXPECT_LT(Pict.PictBitmap->Height(), 4032);
    // The view's size is the photo's own, as a reduced JPEG's is.
    EXPECT_EQ(Pict.FullViewSize(), (TViewSize{3024, 4032}));
    ASSERT_NE(Pict.PictInfo, nullptr);
    EXPECT_EQ(Pict.PictInfo->Rec.Width, 3024);
    EXPECT_EQ(Pict.PictInfo->Rec.Height, 4032);

    // One that does not decode shows the mark, not the photo before it.
    const std::string Cut = Photos + "/cut.heic";
    std::vector<std::uint8_t> Bytes(fs::file_size(Sample));
    {
        std::FILE* In = std::fopen(Sample.c_str(), "rb");
        ASSERT_NE(In, nullptr);
        ASSERT_EQ(std::fread(Bytes.data(), 1, Bytes.size(), In), Bytes.size());
        std::fclose(In);
    }
    Bytes.resize(Bytes.size() / 3);
    WriteBytes(Cut, Bytes);
    Window->ShowPicture(Cut);
    ASSERT_NE(Pict.PictBitmap, nullptr);
    EXPECT_EQ(Pict.PictFileName, Cut);
    EXPECT_EQ(Pict.PictBitmap->Width(), 320);
    EXPECT_EQ(Pict.PictBitmap->Height(), 240);
}

} // namespace
