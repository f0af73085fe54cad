// The preview window on the offscreen platform: placement beside the main
// window, the photo and its summary, the information panel's slide driven
// tick by tick, the mouse handlers, and closing. The main window is a plain
// widget here; a fake owner steps through a list of photos with wrap-around
// and shows the reached one in the preview, as the main window does.
#include "app/UnitPict.h"

#include "controls/qt/MacPanel.h"
#include "controls/qt/ShadoLbl.h"
#include "exif/UnitMsg.h"
#include "platform/qt/TFont.h"
#include "tests/support/ExifJpegBuilder.h"
#include "viewer/PanelFace.h"
#include "viewer/qt/MacEffect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Splits a label text at CR LF.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Result;
    std::size_t Pos = 0;
    while (true) {
        const std::size_t End = Text.find("\r\n", Pos);
        Result.push_back(Text.substr(Pos, End == std::string::npos ? End : End - Pos));
        if (End == std::string::npos)
            break;
        Pos = End + 2;
    }
    return Result;
}

// Sets LC_ALL for the life of the object and puts the old value back.
class TLocale {
public:
    explicit TLocale(const char* Name) {
        if (const char* Old = std::getenv("LC_ALL"))
            FOld = Old;
        setenv("LC_ALL", Name, 1);
    }
    ~TLocale() {
        if (FOld)
            setenv("LC_ALL", FOld->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> FOld;
};

int Channel(std::int32_t Color, int Shift) {
    return (Color >> Shift) & 0xFF;
}

// Each of the three channels within Tolerance.
bool Near(std::int32_t A, std::int32_t B, int Tolerance) {
    for (int Shift : {0, 8, 16})
        if (std::abs(Channel(A, Shift) - Channel(B, Shift)) > Tolerance)
            return false;
    return true;
}

void SendMouseMove(QWidget* W, QPoint P) {
    QMouseEvent Event(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(W, &Event);
}

void SendLeave(QWidget* W) {
    QEvent Event(QEvent::Leave);
    QApplication::sendEvent(W, &Event);
}

// What the main window does for the preview: a list of photos, a current
// row, and stepping with wrap-around that shows the reached row in the
// visible preview.
struct TFakeOwner {
    std::vector<std::string> Files;
    std::size_t Cur = 0;
    std::vector<int> Steps;
    TFrmPict* Preview = nullptr;

    void StepItem(int Direction) {
        Steps.push_back(Direction);
        if (Files.empty())
            return;
        if (Direction == -1)
            Cur = Cur == 0 ? Files.size() - 1 : Cur - 1;
        else if (Direction == 1)
            Cur = Cur + 1 == Files.size() ? 0 : Cur + 1;
        if (Preview != nullptr && Preview->PreviewVisible())
            Preview->ShowPicture(Files[Cur]);
    }
};

class FrmPictTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        MainWindow.setGeometry(20, 40, 200, 150);
        // Three photos told apart by their size and camera; the second one
        // stands upright through its EXIF orientation.
        Photos.push_back(AddPhoto("a.jpg", 640, 480, "Datrelle Optics", "DX-640", std::nullopt));
        Photos.push_back(AddPhoto("b.jpg", 480, 320, "Datrelle Optics", "DX-480", 6));
        Photos.push_back(AddPhoto("c.jpg", 64, 48, "Other Maker", "Tiny", std::nullopt));
        Owner.Files = Photos;
    }

    void TearDown() override { Frm.reset(); }

    std::string AddPhoto(const std::string& Name, int W, int H, const std::string& Make,
                         const std::string& Model, std::optional<std::uint16_t> Orientation) {
        ExifJpegBuilder B;
        B.MainWidth = W;
        B.MainHeight = H;
        B.Make = Make;
        B.Model = Model;
        B.Orientation = Orientation;
        // What a compact camera records about the exposure.
        B.Tags = {
            ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 125),         // ExposureTime
            ExifTag::Rational(ExifDir::Exif, 0x829D, 28, 10),         // FNumber
            ExifTag::Short(ExifDir::Exif, 0x8822, {2}),               // ExposureProgram: program AE
            ExifTag::Short(ExifDir::Exif, 0x8827, {200}),             // ISOSpeedRatings
            ExifTag::SRational(ExifDir::Exif, 0x9204, -3, 10),        // ExposureBiasValue
            ExifTag::Short(ExifDir::Exif, 0x9207, {5}),               // MeteringMode: divided
            ExifTag::Short(ExifDir::Exif, 0x9209, {0}),               // Flash: did not fire
            ExifTag::Rational(ExifDir::Exif, 0x920A, 63, 10),         // FocalLength
            ExifTag::Long(ExifDir::Exif, 0xA002, {std::uint64_t(W)}), // PixelXDimension
            ExifTag::Long(ExifDir::Exif, 0xA003, {std::uint64_t(H)}), // PixelYDimension
        };
        const std::string Path = Root.filePath(QString::fromStdString(Name)).toStdString();
        EXPECT_TRUE(B.WriteFile(Path)) << Path;
        return Path;
    }

    TFrmPict& MakePreview() {
        Frm = std::make_unique<TFrmPict>(&MainWindow, [this](int D) { Owner.StepItem(D); });
        Owner.Preview = Frm.get();
        return *Frm;
    }

    // Shows photo Index as the main window does and makes it current.
    void Show(std::size_t Index) {
        Owner.Cur = Index;
        Frm->ShowPicture(Photos[Index]);
    }

    // Runs the panel's timer until it stops or changes its handler.
    void TickSlide(std::vector<int>* Offsets = nullptr) {
        TMacAlphaPanel& P = *Frm->PnlAlphaMsg;
        for (int I = 0; I < 20 && P.Slide.Timer == stSlide; ++I) {
            P.TimerTick();
            if (Offsets != nullptr)
                Offsets->push_back(P.Slide.SlideX);
        }
    }

    bool SaveScreenshot(const QString& Name) {
        const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
        if (Dir == nullptr || Frm == nullptr)
            return false;
        QDir Out(QString::fromLocal8Bit(Dir));
        Out.mkpath("screenshots");
        return Frm->grab().save(Out.filePath("screenshots/" + Name));
    }

    QTemporaryDir Root;
    QWidget MainWindow;
    std::vector<std::string> Photos;
    TFakeOwner Owner;
    std::unique_ptr<TFrmPict> Frm;
};

} // namespace

TEST(PlacePreviewTest, OpensBesideTheMainWindowOrLeftOfItAndNeverOffTheScreen) {
    struct Case {
        int MainLeft;
        int ScreenWidth;
        int ExpectedLeft;
    };
    const Case Cases[] = {
        {100, 1280, 745}, // 100 + 641 + 4, and 745 + 465 fits
        {700, 1280, 231}, // 1345 + 465 passes the edge: 700 - 465 - 4
        {200, 1024, 0},   // 200 - 469 is negative
        {620, 1280, 151}, // 1265 + 465 > 1280
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.MainLeft);
        const QPoint P =
            PlacePreview(QRect(C.MainLeft, 37, 641, 500), 465, QRect(0, 0, C.ScreenWidth, 1024));
        EXPECT_EQ(P, QPoint(C.ExpectedLeft, 37));
    }
}

TEST_F(FrmPictTest, OpensHiddenBesideTheMainWindowAndStaysSoWhenThePhotoDoesNotLoad) {
    TFrmPict& F = MakePreview();
    const QRect Main = MainWindow.frameGeometry();
    EXPECT_EQ(F.frameGeometry().topLeft(), QPoint(Main.left() + Main.width() + 4, Main.top()));
    EXPECT_FALSE(F.PreviewVisible());
    EXPECT_EQ(F.windowTitle(), "FrmPict");
    EXPECT_EQ(F.minimumSize(), QSize(PnlAlphaMsgWidth + 20, PnlAlphaMsgHeight + 50));
    ASSERT_NE(F.FBackBmp, nullptr);
    EXPECT_EQ(F.maximumSize(), QSize(F.FBackBmp->Width(), F.FBackBmp->Height()));
    EXPECT_FALSE(F.PnlAlphaMsg->Visible());

    F.ShowPicture(Root.filePath("missing.jpg").toStdString());
    const std::string Broken = Root.filePath("broken.jpg").toStdString();
    std::vector<std::uint8_t> Bytes = MakePlainJpeg(64, 48);
    Bytes.resize(40); // a header and no picture
    ASSERT_TRUE(WriteBytes(Broken, Bytes));
    F.ShowPicture(Broken);
    EXPECT_FALSE(F.PreviewVisible());
    EXPECT_EQ(F.windowTitle(), "FrmPict");
    EXPECT_EQ(F.VLbExifText->Caption(), "");
}

TEST_F(FrmPictTest, ShowsThePhotoFittedIntoTheWallWithItsFifteenLineSummary) {
    TLocale Locale("C");
    TFrmPict& F = MakePreview();
    Show(0);
    ASSERT_TRUE(F.PreviewVisible());
    EXPECT_EQ(F.windowTitle().toStdString(), Photos[0]);
    EXPECT_EQ(F.VLbExifText->Caption(), BuildInfoText(Photos[0]));
    const std::vector<std::string> Values = Lines(F.VLbExifText->Caption());
    ASSERT_EQ(Values.size(), 15u);
    for (const std::string& V : Values)
        EXPECT_EQ(V.substr(0, 2), ": ") << V;
    EXPECT_EQ(Values[3], ": 640 x 480");
    EXPECT_EQ(Values[5], ": 1/125 sec.");
    EXPECT_EQ(Values[6], ": F2.8");
    EXPECT_EQ(Values[13], ": Datrelle Optics");
    EXPECT_EQ(Values[14], ": DX-640");

    // 640 x 480 in the 457 x 427 viewer: fitted into 437 x 407 at (10, 10),
    // it is drawn 437 x 328 at (10, 50). The wall shows the photo there and
    // white around it.
    QImage Photo(QString::fromStdString(Photos[0]));
    ASSERT_FALSE(Photo.isNull());
    const TBitmap& Wall = *F.FBackBmp;
    const QPoint Samples[] = {{60, 100}, {228, 214}, {400, 340}};
    for (QPoint S : Samples) {
        SCOPED_TRACE(S.x() * 1000 + S.y());
        const QColor C = Photo.pixelColor((S.x() - 10) * 640 / 437, (S.y() - 50) * 480 / 328);
        EXPECT_TRUE(Near(Wall.Pixel(S.x(), S.y()), RGBColor(C.red(), C.green(), C.blue()), 24))
            << std::hex << Wall.Pixel(S.x(), S.y());
    }
    // Above and below it the white background, between the picture's drop
    // shadow and the darkened inner edge of the viewer.
    EXPECT_TRUE(Near(Wall.Pixel(228, 30), clWhite, 2)) << std::hex << Wall.Pixel(228, 30);
    EXPECT_TRUE(Near(Wall.Pixel(228, 392), clWhite, 2)) << std::hex << Wall.Pixel(228, 392);
}

TEST_F(FrmPictTest, TheSummaryFollowsTheUsersLanguage) {
    struct Case {
        const char* Locale;
        const char* FirstLabel;
        const char* RotationOfUpright;
    };
    const Case Cases[] = {
        {"ja_JP.UTF-8", "撮影日付", ": 90度"},
        {"en_US.UTF-8", "Date", ": 90deg(clockwise)."},
        {"C", "Date", ": 90deg(clockwise)."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Locale);
        TLocale Locale(C.Locale);
        TFrmPict& F = MakePreview();
        const std::vector<std::string> Labels = Lines(F.LbExifHeader->Caption());
        ASSERT_EQ(Labels.size(), 16u); // every label ends with CR LF
        EXPECT_EQ(Labels[0], C.FirstLabel);
        EXPECT_EQ(Labels[15], "");
        Show(1);
        EXPECT_EQ(Lines(F.VLbExifText->Caption())[4], C.RotationOfUpright);
        Frm.reset();
    }
}

TEST_F(FrmPictTest, ThePanelsColumnsSitAsDesignedAndNoLineIsCutInEitherLanguage) {
    const std::string Long = AddPhoto("kodak.jpg", 640, 480, "EASTMAN KODAK COMPANY",
                                      "KODAK DC240 ZOOM DIGITAL CAMERA", std::nullopt);
    for (const char* Name : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(Name);
        TLocale Locale(Name);
        TFrmPict& F = MakePreview();
        // As designed, unless a name needs more room ("Exposure Program"):
        // then the values' column gives way and still ends at 271.
        const QRect NameBox = F.LbExifHeader->geometry();
        const QRect ValueBox = F.VLbExifText->geometry();
        if (std::string(Name).starts_with("ja")) {
            EXPECT_EQ(NameBox, QRect(6, 5, 86, 189));
            EXPECT_EQ(ValueBox, QRect(97, 5, 174, 189));
        }
        EXPECT_EQ(NameBox.topLeft(), QPoint(6, 5));
        EXPECT_GE(NameBox.width(), 86);
        EXPECT_EQ(ValueBox.left(), NameBox.right() + 1 + 5);
        EXPECT_EQ(ValueBox.right(), 270);
        EXPECT_EQ(ValueBox.height(), 189);
        // Bold 12 pixels, smaller only when fifteen lines of the font found
        // would not fit the columns' height.
        TFont Designed = F.VLbExifText->Font();
        Designed.Height = -12;
        const int Px = -F.VLbExifText->Font().Height;
        if (15 * QFontMetrics(ToQFont(Designed)).lineSpacing() <= 189) {
            EXPECT_EQ(Px, 12);
        }
        EXPECT_LE(15 * QFontMetrics(ToQFont(F.VLbExifText->Font())).lineSpacing(), 189);

        Show(0);
        TickSlide();
        const QFontMetrics M(ToQFont(F.VLbExifText->Font()));
        auto Fits = [&](const std::string& Line, const TShadowLabel& L) {
            return M.horizontalAdvance(QString::fromStdString(Line)) + L.ShadowOfX <= L.Width();
        };
        for (const std::string& Line : Lines(F.LbExifHeader->Caption()))
            EXPECT_TRUE(Fits(Line, *F.LbExifHeader)) << Line;
        const std::vector<std::string> Values = Lines(F.VLbExifText->Caption());
        ASSERT_EQ(Values.size(), 15u);
        EXPECT_NE(Values[0].find("10:20:30"), std::string::npos) << Values[0];
        if (std::string(Name).starts_with("ja")) {
            EXPECT_EQ(Values[0], ": 2019/06/15 10:20:30");
        }
        for (const std::string& Line : Values)
            EXPECT_TRUE(Fits(Line, *F.VLbExifText)) << Line;
        SaveScreenshot(QStringLiteral("FrmPict_panel_%1.png").arg(QString(Name).left(5)));

        // A model name too long for the column ends in "…" instead of being
        // cut through a letter.
        F.ShowPicture(Long);
        const std::string Model = Lines(F.VLbExifText->Caption())[14];
        EXPECT_EQ(Model, ": KODAK DC240 ZOOM DIGITAL CAMERA");
        EXPECT_FALSE(Fits(Model, *F.VLbExifText));
        EXPECT_EQ(F.VLbExifText->Ellipsis, elEnd);
        Frm.reset();
    }
}

TEST_F(FrmPictTest, ThePanelSlidesInHoldsAndSlidesOutWhenTheMouseIsElsewhere) {
    TFrmPict& F = MakePreview();
    TMacAlphaPanel& P = *F.PnlAlphaMsg;
    P.GlobalCursorPos = [] { return QPoint(-10000, -10000); };
    Show(0);
    ASSERT_TRUE(P.Visible());
    EXPECT_EQ(P.Slide.SlideX, -PnlAlphaMsgWidth);
    std::vector<int> In;
    TickSlide(&In);
    EXPECT_EQ(In, (std::vector<int>{-207, -139, -71, -3, 0, 0}));
    EXPECT_EQ(P.Slide.Timer, stHold);
    EXPECT_TRUE(F.LbExifHeader->Visible());
    EXPECT_TRUE(F.VLbExifText->Visible());
    SaveScreenshot("FrmPict_held.png");

    P.TimerTick(); // the hold ends with the cursor elsewhere
    std::vector<int> Out{P.Slide.SlideX};
    TickSlide(&Out);
    EXPECT_EQ(Out, (std::vector<int>{0, -68, -136, -204, -272, -275, -275}));
    EXPECT_FALSE(P.Visible());
    EXPECT_EQ(P.SlideTimer(), nullptr);
}

TEST_F(FrmPictTest, ThePanelFaceFollowsEveryNewPhotoDrawnUnderIt) {
    TFrmPict& F = MakePreview();
    TMacAlphaPanel& P = *F.PnlAlphaMsg;
    Show(0);
    TickSlide();
    ASSERT_EQ(P.Slide.Timer, stHold);
    // Inside the panel's centre cell (grey) and away from any shadow: the
    // face is the grey blended 150/256 over the wall.
    const int X = 150, Y = 100;
    auto Expected = [&] {
        const std::int32_t Q = F.FBackBmp->Pixel(X, Y);
        auto Mix = [](int Face, int Wall) { return (150 * Face + 106 * Wall) / 256; };
        return RGBColor(Mix(GetRValue(PanelFaceColor), Channel(Q, 0)),
                        Mix(GetGValue(PanelFaceColor), Channel(Q, 8)),
                        Mix(GetBValue(PanelFaceColor), Channel(Q, 16)));
    };
    ASSERT_NE(P.FaceScan().Bmp, nullptr);
    EXPECT_EQ(P.FaceScan().Bmp->Pixel(X, Y), Expected());
    const std::int32_t OverFirst = P.FaceScan().Bmp->Pixel(X, Y);

    Show(2); // a small photo in the middle: white under the panel now
    EXPECT_EQ(F.FBackBmp->Pixel(X, Y) & 0xFFFFFF, clWhite);
    EXPECT_EQ(P.FaceScan().Bmp->Pixel(X, Y), Expected());
    EXPECT_NE(P.FaceScan().Bmp->Pixel(X, Y), OverFirst);
}

TEST_F(FrmPictTest, TheMouseInsideThePanelsRectangleShowsItAndLeavingHidesIt) {
    TFrmPict& F = MakePreview();
    TMacAlphaPanel& P = *F.PnlAlphaMsg;
    QPoint Cursor(-10000, -10000);
    P.GlobalCursorPos = [&] { return Cursor; };
    Show(0);
    TickSlide();
    P.TimerTick(); // hold over, cursor elsewhere: slides out
    TickSlide();
    ASSERT_FALSE(P.Visible());

    // Right and below the panel, and its exclusive edges: nothing.
    for (QPoint Outside :
         {QPoint(300, 300), QPoint(PnlAlphaMsgWidth, 50), QPoint(50, PnlAlphaMsgHeight)}) {
        SendMouseMove(F.MacPict1, Outside);
        EXPECT_FALSE(P.Visible()) << Outside.x() << "," << Outside.y();
    }
    SendMouseMove(F.MacPict1, QPoint(PnlAlphaMsgWidth - 1, PnlAlphaMsgHeight - 1));
    ASSERT_TRUE(P.Visible());
    EXPECT_EQ(P.Slide.Timer, stSlide);
    EXPECT_EQ(P.Slide.SlideX, -PnlAlphaMsgWidth);
    TickSlide();

    SendLeave(&P); // leaving while it holds changes nothing
    EXPECT_TRUE(P.Visible());
    Cursor = P.mapToGlobal(QPoint(100, 100));
    P.TimerTick(); // hold over with the cursor on it: it stays
    EXPECT_TRUE(P.Visible());
    EXPECT_EQ(P.SlideTimer(), nullptr);
    SendLeave(&P);
    EXPECT_FALSE(P.Visible());
}

TEST_F(FrmPictTest, LeftClickStepsToTheNextPhotoAndRightClickToThePreviousWrappingAround) {
    TFrmPict& F = MakePreview();
    Show(2);                        // the last photo
    const QPoint OnPhoto(350, 400); // clear of the panel
    QTest::mouseClick(F.MacPict1, Qt::LeftButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(Owner.Steps, std::vector<int>{1});
    EXPECT_EQ(F.windowTitle().toStdString(), Photos[0]);
    EXPECT_EQ(F.VLbExifText->Caption(), BuildInfoText(Photos[0]));

    QTest::mouseClick(F.MacPict1, Qt::RightButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(Owner.Steps, (std::vector<int>{1, -1}));
    EXPECT_EQ(F.windowTitle().toStdString(), Photos[2]);

    QTest::mouseClick(F.MacPict1, Qt::MiddleButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(Owner.Steps, (std::vector<int>{1, -1}));

    QTest::mouseClick(F.MacPict1, Qt::RightButton, Qt::NoModifier, OnPhoto);
    EXPECT_EQ(F.windowTitle().toStdString(), Photos[1]);
}

TEST_F(FrmPictTest, ClosingOnlyHidesAndTheNextPhotoShowsItWhereItWas) {
    TFrmPict& F = MakePreview();
    QPointer<TFrmPict> Alive(&F);
    Show(0);
    ASSERT_TRUE(F.PreviewVisible());
    F.move(F.pos() + QPoint(30, 20));
    const QPoint Moved = F.pos();
    EXPECT_TRUE(F.close());
    QApplication::processEvents();
    ASSERT_FALSE(Alive.isNull());
    EXPECT_FALSE(F.PreviewVisible());

    Show(1);
    EXPECT_TRUE(F.PreviewVisible());
    EXPECT_EQ(F.pos(), Moved);
    EXPECT_EQ(F.windowTitle().toStdString(), Photos[1]);
}

TEST_F(FrmPictTest, ScreenshotsOfThePanelSlidingInHeldAndThePhotoStepping) {
    TLocale Locale("ja_JP.UTF-8");
    TFrmPict& F = MakePreview();
    TMacAlphaPanel& P = *F.PnlAlphaMsg;
    P.GlobalCursorPos = [] { return QPoint(-10000, -10000); };
    Show(0);
    P.TimerTick();
    P.TimerTick();
    EXPECT_EQ(P.Slide.SlideX, -139);
    SaveScreenshot("FrmPict_sliding.png");
    TickSlide();
    SaveScreenshot("FrmPict_held_ja.png");
    QTest::mouseClick(F.MacPict1, Qt::LeftButton, Qt::NoModifier, QPoint(350, 400));
    TickSlide();
    EXPECT_EQ(F.windowTitle().toStdString(), Photos[1]);
    SaveScreenshot("FrmPict_stepped.png");
    F.resize(700, 520);
    QApplication::processEvents();
    SaveScreenshot("FrmPict_resized.png");
}

TEST_F(FrmPictTest, ThePanelOnTheScreenShowsThePhotoOnDisplayAfterEveryStep) {
    TFrmPict& F = MakePreview();
    TMacAlphaPanel& P = *F.PnlAlphaMsg;
    P.GlobalCursorPos = [] { return QPoint(-10000, -10000); };
    Show(0);
    TickSlide();
    ASSERT_EQ(P.Slide.Timer, stHold);
    const QRect Panel = P.geometry();
    // What the window shows on the screen, against the panel drawn afresh
    // for the photo now on display.
    auto ShowsPhotoOnDisplay = [&] {
        QApplication::processEvents();
        const QImage Screen = F.screen()->grabWindow(F.winId()).toImage().copy(Panel);
        return Screen == F.grab(Panel).toImage().convertToFormat(Screen.format());
    };
    // Stepping while the panel holds, then while it slides in again.
    ASSERT_TRUE(ShowsPhotoOnDisplay());
    QTest::mouseClick(F.MacPict1, Qt::LeftButton, Qt::NoModifier, QPoint(350, 400));
    ASSERT_EQ(F.windowTitle().toStdString(), Photos[1]);
    ASSERT_EQ(P.Slide.Timer, stHold);
    EXPECT_TRUE(ShowsPhotoOnDisplay()) << "the panel still shows the previous photo";
    P.HideNow();
    Show(2);
    P.TimerTick();
    ASSERT_EQ(P.Slide.Timer, stSlide);
    QTest::mouseClick(F.MacPict1, Qt::RightButton, Qt::NoModifier, QPoint(350, 400));
    ASSERT_EQ(F.windowTitle().toStdString(), Photos[1]);
    TickSlide();
    EXPECT_TRUE(ShowsPhotoOnDisplay());
}

// A large photo answers the click with its thumbnail: the window shows
// itself, with the photo's path and summary, before the photo is decoded;
// the photo's own picture then takes the thumbnail's place.
TEST_F(FrmPictTest, ALargePhotoAnswersWithItsThumbnailAndThenShowsItself) {
    TLocale Locale("C");
    Photos.push_back(AddPhoto("large.jpg", 2400, 1600, "Datrelle Optics", "DX-2400", std::nullopt));
    TFrmPict& F = MakePreview();
    Show(Photos.size() - 1);
    ASSERT_TRUE(F.PreviewVisible());
    EXPECT_EQ(F.windowTitle().toStdString(), Photos.back());
    EXPECT_EQ(F.VLbExifText->Caption(), BuildInfoText(Photos.back()));
    TMacPict& Pict = *F.MacPict1;
    EXPECT_TRUE(Pict.ShowsPlaceholder());
    EXPECT_EQ(Pict.PictSize, Rect(0, 0, 2400, 1600));
    const TRect Placed = Pict.PictRect;
    QDeadlineTimer Deadline(20000);
    while (Pict.RedecodePending() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(Pict.ShowsPlaceholder());
    EXPECT_EQ(Pict.DecodedScale(), (TJpegScale{1, 2}));
    EXPECT_EQ(Pict.PictRect, Placed);
    EXPECT_EQ(Pict.PictBitmap->Width(), 1200);
}
