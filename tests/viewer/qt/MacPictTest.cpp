// The picture viewer on a shared wall, offscreen: opening files, fitting,
// the composition (background, picture, shadows), OnBmpDrawn, painting as
// a copy of the wall, and the display copy kept between repaints.
#include "viewer/qt/MacEffect.h"

#include "controls/MacShadow.h"
#include "platform/qt/TCanvas.h"
#include "tests/support/ExifJpegBuilder.h"
#include "viewer/Orientation.h"
#include "viewer/Resample.h"
#include "viewer/qt/PictLoad.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTransform>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>
#include <utility>
#include <vector>

namespace {

// Where the tests leave pictures of the composed wall to look at.
QString ScreenshotDir() {
    const char* bin = std::getenv("DATRELLE_BINARY_DIR");
    QDir dir(bin ? QString::fromLocal8Bit(bin) : QDir::tempPath());
    dir.mkpath("screenshots");
    return dir.filePath("screenshots");
}

QImage ImageOfRect(const TBitmap& Bmp, const TRect& R) {
    return BitmapImageView(Bmp).copy(R.Left, R.Top, R.Width(), R.Height());
}

// The rectangle R of the wall as a bitmap of its own.
TBitmap PartOf(const TBitmap& Wall, const TRect& R) {
    TBitmap part(R.Width(), R.Height());
    for (int y = 0; y < R.Height(); ++y)
        for (int x = 0; x < R.Width(); ++x)
            part.SetPixel(x, y, Wall.Pixel(R.Left + x, R.Top + y));
    return part;
}

// Mean absolute difference per channel of two bitmaps of one size.
double MeanDifference(const TBitmap& A, const TBitmap& B) {
    EXPECT_EQ(A.Width(), B.Width());
    EXPECT_EQ(A.Height(), B.Height());
    double sum = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int i = 0; i < A.Width() * 3; ++i)
            sum += std::abs(int(A.ScanLine(y)[i]) - int(B.ScanLine(y)[i]));
    return sum / (double(A.Width()) * A.Height() * 3);
}

// The picture of a full decode, turned, cropped and scaled to W x H: what
// the viewer would show without reduced decoding.
TBitmap FullPipeline(const std::string& Path, int Code, const TStoredCrop& Crop, int W, int H) {
    std::unique_ptr<TBitmap> bmp = LoadFullPicture(Path);
    EXPECT_NE(bmp, nullptr);
    if (!bmp)
        return {};
    EXPECT_TRUE(OrientInPlace(bmp, Code));
    if (CropApplies(Crop))
        bmp = CropBitmap(*bmp, CropSourceRect(Crop, bmp->Width(), bmp->Height()));
    TBitmap out;
    EXPECT_TRUE(ResampleInto(*bmp, out, W, H));
    return out;
}

// Lets the viewer's sharper decode finish (it runs on a worker thread and
// reports through the event loop).
bool WaitForRedecode(const TMacPict& Pict) {
    QDeadlineTimer deadline(20000);
    while (Pict.RedecodePending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !Pict.RedecodePending();
}

// The settings the maker's viewer stores in a photo's MakerNote: user
// orientation, angle, edit flags, five numbers and the crop rectangle in
// hexadecimal, then two texts.
std::string SettingsNote(const std::vector<std::string>& Fields) {
    std::string note = "@@PTVO0100";
    for (std::size_t i = 0; i < Fields.size(); ++i)
        note += (i > 0 ? "\x19" : "") + Fields[i];
    return note;
}

// A viewer set up as the preview window sets it, on a wall of its own
// screen-like size, inside a parent that is shown.
class MacPictTest : public testing::Test {
protected:
    static constexpr int WallW = 800;
    static constexpr int WallH = 600;

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Wall = std::make_unique<TBitmap>(WallW, WallH);
        Wall->Fill(RGBColor(1, 2, 3));
        Parent.resize(WallW, WallH);
        Pict = MakeViewer(0, 0, 457, 427);
        Parent.show();
    }

    TMacPict* MakeViewer(int X, int Y, int W, int H) {
        auto* v = new TMacPict(&Parent);
        v->SetCaption("MacPict1");
        v->PictMargin = {10, 10, 10, 10};
        v->BaseColor = clWhite;
        v->PictShadowOn = true;
        v->SetWallBitmap(Wall.get(), Rect(0, 0, WallW, WallH), 0);
        v->SetBounds(X, Y, W, H);
        v->OnBmpDrawn = [this, v](TMacGraphic* Sender, TBmpScan& Bsp) {
            EXPECT_EQ(Sender, v);
            ++Drawn;
            LastBsp = Rect(Bsp.X, Bsp.Y, Bsp.X + Bsp.Width, Bsp.Y + Bsp.Height);
        };
        return v;
    }

    std::string PathOf(const char* Name) const { return Dir.filePath(Name).toStdString(); }

    // An EXIF JPEG with a W x H main image; with a crop, the maker's
    // settings that ask for it (left, top, right, bottom of a RefW x RefH
    // picture).
    std::string Jpeg(const char* Name, int W, int H, int Orientation = 0,
                     const TStoredCrop* Crop = nullptr) {
        ExifJpegBuilder b;
        if (Crop) {
            char hex[6][16];
            const int values[6] = {Crop->RefWidth, Crop->RefHeight,  Crop->Rect.Left,
                                   Crop->Rect.Top, Crop->Rect.Right, Crop->Rect.Bottom};
            for (int i = 0; i < 6; ++i)
                std::snprintf(hex[i], sizeof hex[i], "%x", values[i]);
            b.Software = "@@PTVO01";
            b.MakerNote = SettingsNote(
                {"1", "0", "8", "0", hex[0], hex[1], hex[2], hex[3], hex[4], hex[5], "", ""});
        }
        b.MainWidth = W;
        b.MainHeight = H;
        if (Orientation)
            b.Orientation = std::uint16_t(Orientation);
        const std::string path = PathOf(Name);
        EXPECT_TRUE(b.WriteFile(path));
        return path;
    }

    // A PNG whose pixels are known exactly.
    std::string Png(const char* Name, int W, int H) {
        QImage img(W, H, QImage::Format_RGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                img.setPixel(x, y, qRgb((x * 5) % 256, (y * 7) % 256, (x + y) % 200));
        const std::string path = PathOf(Name);
        EXPECT_TRUE(img.save(QString::fromStdString(path), "PNG"));
        return path;
    }

    // The same pixels as a BMP: a format the viewer decodes at its own size.
    std::string Bmp(const char* Name, int W, int H) {
        const QImage img(QString::fromStdString(Png("bmp-source.png", W, H)));
        const std::string path = PathOf(Name);
        EXPECT_TRUE(img.save(QString::fromStdString(path), "BMP"));
        return path;
    }

    void Save(const char* Name, const TRect& R) const {
        ImageOfRect(*Wall, R).save(ScreenshotDir() + "/" + Name);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TBitmap> Wall;
    QWidget Parent;
    TMacPict* Pict = nullptr;
    int Drawn = 0;
    TRect LastBsp;
};

// ---- Opening and fitting -------------------------------------------------

TEST_F(MacPictTest, AnOpenFitsThePictureAndReportsTheWallTwice) {
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("a.jpg", 640, 480)));
    EXPECT_EQ(Drawn, 2); // first drawing, then the recomposition
    EXPECT_EQ(Pict->ControlRect, Rect(0, 0, 457, 427));
    EXPECT_EQ(Pict->PictRect, Rect(10, 50, 447, 378));
    EXPECT_EQ(LastBsp, Pict->PictRect);
    EXPECT_NEAR(Pict->DisplayScale, 437.0 / 640, 1e-9);
    ASSERT_NE(Pict->PictInfo, nullptr);
    EXPECT_EQ(Pict->PictInfo, Pict->OwnPictInfo.get());
    EXPECT_EQ(Pict->PictInfo->Rec.Width, 640);
    EXPECT_EQ(Pict->PictFileName, PathOf("a.jpg"));
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 640, 480));
    // The picture in the middle of the wall is the area-averaged copy.
    std::unique_ptr<TBitmap> full = LoadFullPicture(PathOf("a.jpg"));
    ASSERT_TRUE(full);
    TBitmap scaled;
    ASSERT_TRUE(ResampleInto(*full, scaled, 437, 328));
    for (int y = 100; y < 300; y += 7)
        for (int x = 60; x < 400; x += 11)
            ASSERT_EQ(Wall->Pixel(x, y), scaled.Pixel(x - 10, y - 50)) << x << ", " << y;
    // The wall outside the control is untouched.
    EXPECT_EQ(Wall->Pixel(460, 10), RGBColor(1, 2, 3));
    EXPECT_EQ(Wall->Pixel(10, 430), RGBColor(1, 2, 3));
    Save("MacPict_640x480.png", Pict->ControlRect);
}

TEST_F(MacPictTest, ASmallPictureIsNeverEnlarged) {
    ASSERT_TRUE(Pict->OpenPicture(Png("small.png", 300, 200)));
    EXPECT_EQ(Pict->PictRect, Rect(78, 113, 378, 313));
    EXPECT_EQ(Pict->DisplayScale, 1.0);
    EXPECT_EQ(Pict->DisplayScaler().ScaleCount(), 0);
}

// A picture in a viewer large enough that the frame shadow leaves its
// surroundings alone: the picture lands 1:1 at the fitted rectangle, the
// wall left of and above it keeps the base colour, and the drop shadow
// right of and below it has the values of the viewer's painter (S 11,
// lightening 10) on white.
TEST_F(MacPictTest, ThePictureAndItsDropShadowLandWhereTheFitPutsThem) {
    Pict->SetBounds(0, 0, 300, 300);
    ASSERT_TRUE(Pict->OpenPicture(Png("p.png", 100, 80)));
    const TRect r = Pict->PictRect;
    ASSERT_EQ(r, Rect(100, 110, 200, 190));
    const QImage src(QString::fromStdString(PathOf("p.png")));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb p = src.pixel(x, y);
            ASSERT_EQ(Wall->Pixel(100 + x, 110 + y), RGBColor(qRed(p), qGreen(p), qBlue(p)))
                << x << ", " << y;
        }
    for (int y = 100; y < 200; ++y)
        EXPECT_EQ(Wall->Pixel(99, y), clWhite);
    for (int x = 90; x < 211; ++x)
        EXPECT_EQ(Wall->Pixel(x, 109), clWhite);
    const TMacRectShadow painter(11, 10);
    ASSERT_EQ(painter.Mask(TMacRectShadow::mkRight, 0, 0) < 255, true);
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(Wall->Pixel(200 + c, 150) & 0xFF, painter.Mask(TMacRectShadow::mkRight, 0, c));
        EXPECT_EQ(Wall->Pixel(150, 190 + c) & 0xFF, painter.Mask(TMacRectShadow::mkBottom, c, 0));
    }
    EXPECT_EQ(Wall->Pixel(150, 201), clWhite);
    Save("MacPict_shadow.png", Pict->ControlRect);
}

TEST_F(MacPictTest, Orientation6IsShownTurnedUpright) {
    const std::string path = Jpeg("o6.jpg", 120, 80, 6);
    ASSERT_TRUE(Pict->OpenPicture(path));
    // Stored 120 x 80, shown 80 wide and 120 high, 1:1.
    const TRect r = Pict->PictRect;
    ASSERT_EQ(r.Width(), 80);
    ASSERT_EQ(r.Height(), 120);
    std::unique_ptr<TBitmap> stored = LoadFullPicture(path);
    ASSERT_TRUE(stored);
    std::unique_ptr<TBitmap> upright = OrientBitmap(*stored, ExifToOrientation(6));
    ASSERT_TRUE(upright);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(Wall->Pixel(r.Left + x, r.Top + y), upright->Pixel(x, y)) << x << ", " << y;
    // The stored top row is now the right-hand column, read downward.
    EXPECT_EQ(Wall->Pixel(r.Right - 1, r.Top), stored->Pixel(0, 0));
    EXPECT_EQ(Wall->Pixel(r.Right - 1, r.Bottom - 1), stored->Pixel(119, 0));
    Save("MacPict_orientation6.png", Pict->ControlRect);
}

// A phone photo keeps no thumbnail, and behind an ICC profile its EXIF
// segment lies past the first 64 bytes: its orientation counts all the same.
TEST_F(MacPictTest, APhotoWithoutAThumbnailIsTurnedUprightToo) {
    ExifJpegBuilder b;
    b.WithThumbnail = false;
    b.BeforeApp1 = JpegSegment(0xE2, 3000);
    b.MainWidth = 120;
    b.MainHeight = 80;
    b.Orientation = 6;
    const std::string path = PathOf("phone.jpg");
    ASSERT_TRUE(b.WriteFile(path));
    ASSERT_TRUE(Pict->OpenPicture(path));
    EXPECT_EQ(Pict->PictRect.Width(), 80);
    EXPECT_EQ(Pict->PictRect.Height(), 120);
}

// The letter F drawn upright, stored turned a quarter counter-clockwise
// with Orientation 6, as a camera held upright on its side stores it: the
// viewer shows the F upright again.
TEST_F(MacPictTest, AnOrientation6PhotoOfTheLetterFShowsUpright) {
    QImage upright(120, 160, QImage::Format_RGB32);
    upright.fill(Qt::white);
    for (const QRect& bar : {QRect(20, 20, 20, 120), QRect(20, 20, 80, 20), QRect(20, 70, 60, 20)})
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x)
                upright.setPixel(x, y, qRgb(20, 20, 90));
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    ASSERT_EQ(stored.size(), QSize(160, 120));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(stored.save(&buffer, "JPEG", 95));
    }
    // The EXIF segment of the fixture builder, then the F's JPEG after its
    // SOI marker.
    ExifJpegBuilder b;
    b.Orientation = 6;
    ExifJpegLayout layout;
    std::vector<std::uint8_t> bytes = b.Build(&layout);
    bytes.resize(std::size_t(layout.MainImageOfs));
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    const std::string path = PathOf("f6.jpg");
    ASSERT_TRUE(WriteBytes(path, bytes));

    ASSERT_TRUE(Pict->OpenPicture(path));
    const TRect r = Pict->PictRect;
    ASSERT_EQ(r, Bounds(168, 133, 120, 160));
    auto dark = [&](int X, int Y) { return (Wall->Pixel(r.Left + X, r.Top + Y) & 0xFF) < 100; };
    EXPECT_TRUE(dark(30, 30));   // the corner of the F
    EXPECT_TRUE(dark(90, 30));   // the end of the top bar
    EXPECT_TRUE(dark(30, 130));  // the foot of the stem
    EXPECT_TRUE(dark(70, 80));   // the middle bar
    EXPECT_FALSE(dark(90, 120)); // right of the stem, below the bars
    EXPECT_FALSE(dark(95, 80));  // beyond the middle bar
    EXPECT_FALSE(dark(10, 150)); // left of the stem
    Save("MacPict_letterF_orientation6.png", Pict->ControlRect);
}

// ---- Failures -------------------------------------------------------------

TEST_F(MacPictTest, AMissingFileChangesNothing) {
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("a.jpg", 640, 480)));
    const PPictInfo info = Pict->PictInfo;
    const TRect rect = Pict->PictRect;
    const TBitmap* view = Pict->PictBitmap;
    const TBitmap before = *Wall;
    Drawn = 0;
    EXPECT_FALSE(Pict->OpenPicture(PathOf("missing.jpg")));
    EXPECT_FALSE(Pict->OpenPicture(""));
    EXPECT_FALSE(Pict->OpenPicture(Dir.path().toStdString())); // a folder
    EXPECT_EQ(Pict->PictInfo, info);
    EXPECT_EQ(Pict->OwnPictInfo.get(), info);
    EXPECT_EQ(Pict->PictRect, rect);
    EXPECT_EQ(Pict->PictBitmap, view);
    EXPECT_EQ(Pict->PictFileName, PathOf("a.jpg"));
    EXPECT_EQ(Drawn, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(Wall->Bits(), Wall->Bits() + Wall->SizeBytes()),
              std::vector<std::uint8_t>(before.Bits(), before.Bits() + before.SizeBytes()));
}

TEST_F(MacPictTest, AnUndecodableFileLeavesTheEmptyFace) {
    // A viewer that never had a picture shows the face to compare with.
    TMacPict* fresh = MakeViewer(0, 0, 457, 427);
    fresh->hide();
    const QImage face = fresh->grab().toImage();
    // The face carries the caption: without it the picture differs.
    fresh->SetCaption("");
    EXPECT_NE(fresh->grab().toImage(), face);

    ASSERT_TRUE(Pict->OpenPicture(Jpeg("a.jpg", 640, 480)));
    std::vector<std::uint8_t> broken = EncodeJpeg(64, 48);
    broken.resize(broken.size() / 3); // cut inside the scan data
    for (std::size_t i = 300; i < broken.size(); ++i)
        broken[i] = 0xFF;
    const std::string corrupt = PathOf("corrupt.jpg");
    ASSERT_TRUE(WriteBytes(corrupt, broken));
    ASSERT_TRUE(WriteBytes(PathOf("noise.jpg"), std::vector<std::uint8_t>(5000, 0x5A)));
    for (const char* name : {"corrupt.jpg", "noise.jpg"}) {
        SCOPED_TRACE(name);
        Drawn = 0;
        EXPECT_FALSE(Pict->OpenPicture(PathOf(name)));
        EXPECT_EQ(Pict->PictBitmap, nullptr);
        EXPECT_EQ(Drawn, 0);
        // The record is the new file's.
        ASSERT_NE(Pict->PictInfo, nullptr);
        EXPECT_EQ(Pict->PictFileName, PathOf(name));
        EXPECT_EQ(Pict->grab().toImage(), face);
    }
}

// ---- Painting and the display copy ----------------------------------------

TEST_F(MacPictTest, PaintingIsACopyOfTheControlsPartOfTheWall) {
    Pict->SetBounds(30, 20, 457, 427);
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("a.jpg", 640, 480)));
    EXPECT_EQ(Pict->ControlRect, Rect(30, 20, 487, 447));
    EXPECT_EQ(Pict->PictRect, Rect(40, 70, 477, 398));
    const QImage painted = Pict->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage wall = ImageOfRect(*Wall, Pict->ControlRect).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(painted, wall);
}

TEST_F(MacPictTest, RepaintsAndUnchangedSizesNeverScaleAgain) {
    // Three times as large as the wall, and decoded at its own size (a
    // JPEG would be decoded reduced already, a PNG no larger than the
    // screen): a reduced copy is made once.
    ASSERT_TRUE(Pict->OpenPicture(Bmp("big.bmp", 2400, 1600)));
    const TDisplayScaler& scaler = Pict->DisplayScaler();
    ASSERT_NE(scaler.Reduced(), nullptr);
    EXPECT_EQ(scaler.Reduced()->Width(), 800);
    const int afterOpen = scaler.ScaleCount();
    EXPECT_EQ(afterOpen, 2); // the reduction and one display size
    for (int i = 0; i < 3; ++i)
        Pict->repaint();
    Pict->Redraw();
    Pict->SetBounds(0, 0, 457, 427);
    EXPECT_EQ(scaler.ScaleCount(), afterOpen);
    // A new size scales the reduced copy once; the photo is not read again.
    const std::string file = Pict->PictFileName;
    const TBitmap* view = Pict->PictBitmap;
    Drawn = 0;
    Pict->SetBounds(0, 0, 600, 500);
    EXPECT_EQ(scaler.ScaleCount(), afterOpen + 1);
    EXPECT_EQ(Drawn, 1);
    EXPECT_EQ(Pict->PictBitmap, view);
    EXPECT_EQ(Pict->PictRect, Rect(10, 56, 590, 443)); // 580 x 387 in 580 x 480, offset round(46.5)
    Pict->repaint();
    EXPECT_EQ(scaler.ScaleCount(), afterOpen + 1);
    Save("MacPict_2400x1600_refit.png", Pict->ControlRect);
}

// ---- Place in the wall ------------------------------------------------------

TEST_F(MacPictTest, ViewersSideBySideKeepToTheirOwnRectangles) {
    Pict->SetBounds(0, 0, 300, 250);
    TMacPict* right = MakeViewer(300, 0, 300, 250);
    right->show();
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("a.jpg", 640, 480)));
    const QImage left = ImageOfRect(*Wall, Rect(0, 0, 300, 250));
    ASSERT_TRUE(right->OpenPicture(Jpeg("b.jpg", 480, 640, 6)));
    EXPECT_EQ(right->ControlRect, Rect(300, 0, 600, 250));
    EXPECT_EQ(ImageOfRect(*Wall, Rect(0, 0, 300, 250)), left);
    // Moving a viewer moves its rectangle in the wall; the composition
    // follows at once.
    right->move(320, 300);
    EXPECT_EQ(right->WallArea, Rect(320, 300, 620, 550));
    EXPECT_EQ(right->ControlRect, Rect(320, 300, 620, 550));
    EXPECT_TRUE(right->PictRect.Left >= 330 && right->PictRect.Bottom <= 540);
    EXPECT_EQ(ImageOfRect(*Wall, Rect(0, 0, 300, 250)), left);
    Save("MacPict_side_by_side.png", Rect(0, 0, 620, 550));
}

// ---- Reduced decoding -------------------------------------------------------

// A 2400 x 1600 photo in the 457 x 427 viewer is fitted at 437 x 291: it
// is decoded at 1/2 (1200 x 800 covers twice that), fitted as the full
// picture would be, and the record keeps the photo's own size.
TEST_F(MacPictTest, AJpegIsDecodedReducedAndFittedAsAtFullSize) {
    const std::string path = Jpeg("big.jpg", 2400, 1600);
    ASSERT_TRUE(Pict->OpenPicture(path));
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
    ASSERT_NE(Pict->PictBitmap, nullptr);
    EXPECT_EQ(Pict->PictBitmap->Width(), 1200);
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 2400, 1600));
    EXPECT_EQ(Pict->PictInfo->Rec.Width, 2400);
    EXPECT_EQ(Pict->PictRect, Rect(10, 68, 447, 359));
    EXPECT_NEAR(Pict->DisplayScale, 437.0 / 2400, 1e-9);
    EXPECT_FALSE(Pict->RedecodePending());
    EXPECT_LT(MeanDifference(PartOf(*Wall, Pict->PictRect), FullPipeline(path, 1, {}, 437, 291)),
              1.5);
}

// Growing past what the reduced view covers: the view is shown enlarged at
// once, a full decode runs meanwhile and replaces it; shrinking again
// keeps the sharper picture.
TEST_F(MacPictTest, AWindowGrownPastTheReducedViewDecodesAgainAtALargerScale) {
    const std::string path = Jpeg("big.jpg", 2400, 1600);
    ASSERT_TRUE(Pict->OpenPicture(path));
    std::unique_ptr<TBitmap> half = std::make_unique<TBitmap>();
    {
        TJPEGImage jpeg;
        ASSERT_TRUE(jpeg.LoadFromFile(path.c_str()));
        ASSERT_TRUE(jpeg.DecodeTo(*half, {1, 2}));
    }

    Drawn = 0;
    Pict->SetBounds(0, 0, 800, 600);
    // 780 x 520 needs 1560 x 1040: more than the 1200 x 800 view.
    EXPECT_EQ(Pict->PictRect, Rect(10, 40, 790, 560));
    EXPECT_TRUE(Pict->RedecodePending());
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
    EXPECT_EQ(Drawn, 1);
    // Meanwhile: the reduced view, enlarged to the new size (compared
    // beyond the frame shadow's 32 pixels from the control's edges).
    TBitmap enlarged;
    ASSERT_TRUE(ResampleInto(*half, enlarged, 780, 520));
    EXPECT_EQ(MeanDifference(PartOf(*Wall, Rect(32, 40, 768, 560)),
                             PartOf(enlarged, Rect(22, 0, 758, 520))),
              0.0);
    Save("MacPict_grown_before_redecode.png", Pict->ControlRect);

    ASSERT_TRUE(WaitForRedecode(*Pict));
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 1}));
    EXPECT_EQ(Pict->PictBitmap->Width(), 2400);
    EXPECT_EQ(Pict->PictRect, Rect(10, 40, 790, 560));
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 2400, 1600));
    EXPECT_EQ(Drawn, 2); // the panel recomposes over the sharper picture
    const TBitmap shown = PartOf(*Wall, Pict->PictRect);
    EXPECT_LT(MeanDifference(shown, FullPipeline(path, 1, {}, 780, 520)), 1.0);
    EXPECT_GT(MeanDifference(shown, enlarged), 0.0);
    Save("MacPict_grown_after_redecode.png", Pict->ControlRect);

    Pict->SetBounds(0, 0, 457, 427);
    EXPECT_FALSE(Pict->RedecodePending());
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 1}));
    // Another photo forgets the larger scale.
    ASSERT_TRUE(Pict->OpenPicture(path));
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
}

// A sharper decode still running when another photo opens is dropped.
TEST_F(MacPictTest, ASharperDecodeOfThePreviousPhotoIsDropped) {
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("big.jpg", 2400, 1600)));
    Pict->SetBounds(0, 0, 800, 600);
    ASSERT_TRUE(Pict->RedecodePending());
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("other.jpg", 640, 480)));
    EXPECT_FALSE(Pict->RedecodePending());
    // The stale decode finishes and reports; nothing of it is shown.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 640, 480));
    EXPECT_EQ(Pict->PictBitmap->Width(), 640);
}

// The compressed bytes are not kept: a sharper decode reads the file
// again, and a file changed since it was opened is not read (the picture
// would no longer be the one shown); the view stays as it was.
TEST_F(MacPictTest, AFileChangedSinceItWasOpenedIsNotDecodedAgain) {
    const std::string path = Jpeg("big.jpg", 2400, 1600);
    ASSERT_TRUE(Pict->OpenPicture(path));
    struct timespec pause = {0, 20000000}; // the file clock ticks in milliseconds
    nanosleep(&pause, nullptr);
    ASSERT_TRUE(WriteBytes(path, EncodeJpeg(2400, 1600, 0x102030, false)));
    Pict->SetBounds(0, 0, 800, 600);
    ASSERT_TRUE(WaitForRedecode(*Pict));
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
    EXPECT_EQ(Pict->PictBitmap->Width(), 1200);
    Pict->SetBounds(0, 0, 790, 590);
    EXPECT_FALSE(Pict->RedecodePending());
}

// The turn and the crop on a reduced decode: a photo stored turned (6) with
// a crop of its left three quarters shows what the full decode would, and a crop of a
// small region, which needs every pixel, is decoded at full size.
TEST_F(MacPictTest, OrientationAndCropWorkOnAReducedDecode) {
    TStoredCrop half;
    half.Enabled = true;
    half.Rect = Rect(0, 0, 120, 240); // the left 3/4 of the upright 160 x 240
    half.RefWidth = 160;
    half.RefHeight = 240;
    const std::string turned = Jpeg("turned.jpg", 3200, 2400, 6, &half);
    Pict->SetBounds(0, 0, 457, 427);
    ASSERT_TRUE(Pict->OpenPicture(turned));
    // Upright 2400 x 3200; the crop keeps 3/4 of the width: 1800 x 3200,
    // fitted at 229 x 407. Twice that in device pixels, 458 x 814, is
    // covered at 1/2 (900 x 1600), not at 1/4 (450 x 800).
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 1800, 3200));
    EXPECT_EQ(Pict->PictRect, Rect(114, 10, 343, 417));
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
    EXPECT_EQ(Pict->PictBitmap->Width(), 900);
    const TRect r = Pict->PictRect;
    EXPECT_LT(MeanDifference(PartOf(*Wall, r), FullPipeline(turned, ExifToOrientation(6), half,
                                                            r.Width(), r.Height())),
              1.5);
    Save("MacPict_turned_cropped_reduced.png", Pict->ControlRect);

    TStoredCrop corner = half;
    corner.Rect = Rect(0, 0, 16, 12); // a tenth of each side
    corner.RefWidth = 160;
    corner.RefHeight = 120;
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("corner.jpg", 3200, 2400, 0, &corner)));
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 1}));
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 320, 240));
    EXPECT_EQ(Pict->PictRect, Rect(68, 93, 388, 333)); // at its own size
}

// ---- Dense screens ------------------------------------------------------------

// At two device pixels to one, the viewer paints the photo once more at
// device pixels. A flat grey photo fills the fitting area to within the
// frame shadow's reach: every device pixel of the painted control must
// have the wall's value at its logical position, the photo's shadowed
// edges and the white margin beside them alike. The paint also asks for a
// sharper decode (1/2 no longer covers twice the device size); the
// sharper picture paints the same.
TEST_F(MacPictTest, AtScale2ThePhotoCarriesTheWallsShadowsAtEveryLogicalPosition) {
    const std::string path = PathOf("grey.jpg");
    ASSERT_TRUE(WriteBytes(path, EncodeJpeg(2400, 1600, 0xC8C8C8, false)));
    ASSERT_TRUE(Pict->OpenPicture(path));
    const TRect r = Pict->PictRect;
    ASSERT_EQ(r, Rect(10, 68, 447, 359));
    const std::int32_t grey = Wall->Pixel(200, 200);
    // The case reported: 12 pixels in from the control's left edge, the
    // photo is darker in the wall than in its middle.
    ASSERT_LT(GetRValue(Wall->Pixel(12, 200)), GetRValue(grey));

    auto paintAt2 = [&] {
        QImage image(457 * 2, 427 * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        QPainter painter(&image);
        TCanvas canvas(painter);
        Pict->DrawOn(canvas, 0, 0);
        return image;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QImage image = paintAt2();
        if (round == 0) {
            EXPECT_TRUE(Pict->RedecodePending());
            EXPECT_NE(Pict->SharpPicture().Scaler().ScaleCount(), 0);
        }
        int mismatches = 0;
        for (int y = 0; y < 427; ++y)
            for (int x = 0; x < 457; ++x) {
                const std::int32_t w = Wall->Pixel(x, y);
                const QRgb expected = qRgb(GetRValue(w), GetGValue(w), GetBValue(w));
                for (int k = 0; k < 4; ++k)
                    if (image.pixel(2 * x + k % 2, 2 * y + k / 2) != expected && ++mismatches < 5)
                        ADD_FAILURE() << "at " << x << ", " << y << ": "
                                      << qRed(image.pixel(2 * x + k % 2, 2 * y + k / 2))
                                      << " on screen, " << GetRValue(w) << " in the wall";
            }
        EXPECT_EQ(mismatches, 0);
        if (round == 0) {
            image.save(ScreenshotDir() + "/MacPict_scale2_grey.png");
            ASSERT_TRUE(WaitForRedecode(*Pict));
            EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 1}));
        }
    }
}

} // namespace

// With PlaceholderFirst, a large photo answers at once with its thumbnail,
// fitted where the photo goes; the photo's own picture, decoded on a
// worker, then replaces it, and the wall ends as an open that waited for
// the decode leaves it.
TEST_F(MacPictTest, WithPlaceholderFirstALargePhotoShowsItsThumbnailUntilItsPictureIsDecoded) {
    ExifJpegBuilder b;
    b.MainWidth = 2400;
    b.MainHeight = 1600;
    b.ThumbnailBytes = EncodeJpeg(160, 120, 0xFF0000, false); // red
    const std::string path = PathOf("large.jpg");
    ASSERT_TRUE(b.WriteFile(path));
    ASSERT_TRUE(Pict->OpenPicture(path));
    ASSERT_FALSE(Pict->ShowsPlaceholder());
    const TRect rect = Pict->PictRect;
    const TBitmap waited = PartOf(*Wall, Pict->ControlRect);

    Pict->PlaceholderFirst = true;
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("other.jpg", 640, 480)));
    EXPECT_FALSE(Pict->ShowsPlaceholder()); // a small photo decodes at once
    Drawn = 0;
    ASSERT_TRUE(Pict->OpenPicture(path));
    EXPECT_TRUE(Pict->ShowsPlaceholder());
    EXPECT_TRUE(Pict->RedecodePending());
    const int drawnAtOpen = Drawn;
    EXPECT_GE(drawnAtOpen, 1);
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 2400, 1600));
    EXPECT_EQ(Pict->PictInfo->Rec.Width, 2400);
    EXPECT_EQ(Pict->PictRect, rect);
    // The thumbnail's red, cut to 3:2 and scaled into the photo's place.
    for (const auto& [x, y] :
         {std::pair{rect.Left + 2, rect.Top + 2}, std::pair{rect.Right - 3, rect.Bottom - 3},
          std::pair{(rect.Left + rect.Right) / 2, rect.Top + 1}}) {
        const std::int32_t c = Wall->Pixel(x, y);
        EXPECT_GT(GetRValue(c), 200) << x << "," << y;
        EXPECT_LT(GetGValue(c), 40) << x << "," << y;
    }

    ASSERT_TRUE(WaitForRedecode(*Pict));
    EXPECT_FALSE(Pict->ShowsPlaceholder());
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
    EXPECT_EQ(Drawn, drawnAtOpen + 1); // the panel recomposes over the photo
    EXPECT_EQ(Pict->PictRect, rect);
    EXPECT_EQ(MeanDifference(PartOf(*Wall, Pict->ControlRect), waited), 0.0);

    // Without a thumbnail there is nothing to show first: decoded at once.
    ExifJpegBuilder bare = b;
    bare.WithThumbnail = false;
    const std::string barePath = PathOf("bare.jpg");
    ASSERT_TRUE(bare.WriteFile(barePath));
    ASSERT_TRUE(Pict->OpenPicture(barePath));
    EXPECT_FALSE(Pict->ShowsPlaceholder());
    EXPECT_FALSE(Pict->RedecodePending());
    EXPECT_EQ(Pict->DecodedScale(), (TJpegScale{1, 2}));
}

// A placeholder's decode still running when another photo opens is dropped,
// and one that fails leaves the placeholder.
TEST_F(MacPictTest, APlaceholdersDecodeIsDroppedByTheNextOpenAndKeptWhenItFails) {
    Pict->PlaceholderFirst = true;
    ExifJpegBuilder b;
    b.MainWidth = 2400;
    b.MainHeight = 1600;
    ASSERT_TRUE(Pict->OpenPicture([&] {
        const std::string path = PathOf("large.jpg");
        EXPECT_TRUE(b.WriteFile(path));
        return path;
    }()));
    ASSERT_TRUE(Pict->ShowsPlaceholder());
    ASSERT_TRUE(Pict->OpenPicture(Jpeg("other.jpg", 640, 480)));
    EXPECT_FALSE(Pict->RedecodePending());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 640, 480));
    EXPECT_EQ(Pict->PictBitmap->Width(), 640);

    // The main image cut short: the header reads, the decode fails.
    std::vector<std::uint8_t> bytes = b.Build();
    bytes.resize(bytes.size() - bytes.size() / 3);
    const std::string cut = PathOf("cut.jpg");
    ASSERT_TRUE(WriteBytes(cut, bytes));
    ASSERT_TRUE(Pict->OpenPicture(cut));
    ASSERT_TRUE(Pict->ShowsPlaceholder());
    ASSERT_TRUE(WaitForRedecode(*Pict));
    EXPECT_TRUE(Pict->ShowsPlaceholder());
    EXPECT_EQ(Pict->PictSize, Rect(0, 0, 2400, 1600));
    ASSERT_NE(Pict->PictBitmap, nullptr);
    EXPECT_EQ(Pict->PictBitmap->Width(), 160);
}
