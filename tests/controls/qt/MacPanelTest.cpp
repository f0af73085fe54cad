/*
 * Checks how a translucent panel is blended over a background picture, slides in and out on a
 * timer, and swaps its labels between real widgets and text painted into its face. The fixture
 * puts the panel over a window that paints the same bitmap the panel blends with, so expected
 * pixels can be computed from that bitmap. Tests call TimerTick by hand instead of waiting for the
 * timer, and supply the cursor position through a callback. After each step they read the composed
 * face, the slide offset and the visibility.
 */
#include "controls/qt/MacPanel.h"

#include "controls/qt/ShadoLbl.h"
#include "viewer/PanelFace.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A stand-in for the preview window: it paints the shared wall (where the
// viewer draws the photo) and holds the information panel at its top left.
class TWallWindow : public QWidget {
public:
    TBitmap Wall{480, 320};

    TWallWindow() {
        resize(480, 320);
        PaintPhoto();
    }
    // A colourful gradient standing in for a photograph.
    void PaintPhoto() {
        // Colours change along both axes, so a background copied from the wrong offset shows up.
        // Green starts at 90 and red grows at least as fast as blue falls, which keeps the sum of
        // the channels at 345 or more; TextPixels relies on that.
        for (int y = 0; y < Wall.Height(); ++y)
            for (int x = 0; x < Wall.Width(); ++x)
                Wall.SetPixel(x, y,
                              RGBColor(x * 255 / 480, 90 + y * 120 / 320, 255 - x * 200 / 480));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        P.drawImage(0, 0, BitmapImageView(Wall));
    }
};

constexpr int Alpha = 150;

TColor Mix(TColor C, TColor W, int A) {
    // The weights add up to 256 and the division truncates: with A = 150, P = 200 and Q = 20 the
    // result is (30000 + 2120) / 256 = 125. The tests compare exactly, so the panel must round the
    // same way. A = 255 would still let 1/256 of the wall in, so the opaque case is compared with
    // the plain face colour.
    auto Ch = [A](int P, int Q) { return (A * P + (256 - A) * Q) / 256; };
    return RGBColor(Ch(GetRValue(C), GetRValue(W)), Ch(GetGValue(C), GetGValue(W)),
                    Ch(GetBValue(C), GetBValue(W)));
}

// The preview's information panel with its two labels, over the wall.
class MacPanelTest : public ::testing::Test {
protected:
    TWallWindow Window;
    std::unique_ptr<TBitmap> FacePicture = CreatePanelFaceBitmap();
    // Qt's parent chain owns these: Window deletes the panel and the panel deletes its labels, so
    // a test must not delete them.
    TMacAlphaPanel* Panel = new TMacAlphaPanel(&Window);
    TShadowLabel* Header = new TShadowLabel(Panel);
    TShadowLabel* Values = new TShadowLabel(Panel);
    QPoint Cursor{1000, 1000};

    void SetUp() override {
        Panel->SetBounds(0, 0, 275, 201);
        Panel->MarginX0 = Panel->MarginX1 = Panel->MarginY0 = Panel->MarginY1 = 10;
        Panel->SetAlphaBlendValue(Alpha);
        Panel->DoNotCopyMe = true;
        Panel->Slide.AutoErase = aesForRev;
        Panel->Slide.AutoEraseTimerInterval = 100;
        Panel->Slide.AutoEraseStep = 4;
        Panel->Slide.AutoEraseStepX = 20;
        Panel->Slide.AutoEraseHoldTime = 5000;
        // The position is read at each call, so a test moves the cursor just by assigning Cursor.
        // Its start value lies off the panel, which lets the hold run out into the slide back.
        Panel->GlobalCursorPos = [this] { return Cursor; };
        Panel->SetVisible(false);
        for (TShadowLabel* L : {Header, Values}) {
            TFont F;
            F.Name = "ＭＳ Ｐゴシック";
            F.Height = -12;
            F.Style = fsBold;
            L->SetFont(F);
            L->ColorShadow = clSilver;
            L->ColorText = clBlack;
            L->SetLanguage(255);
        }
        Header->SetBounds(6, 5, 86, 189);
        Values->SetBounds(97, 5, 174, 189);
        Header->SetCaption("ファイル名\rサイズ\r撮影日時\rカメラ");
        Values->SetCaption("IMG_0001.JPG\r3072 x 2048\r2009/05/03 10:21:07\rDatrelle D1");
        Panel->SetFaceBitmap(FacePicture.get());
        Panel->SetBackgroundBitmap(&Window.Wall);
        Window.show();
    }

    TColor FaceAt(int X, int Y) const { return Panel->FaceScan().Bmp->Pixel(X, Y); }
    TColor WallAt(int X, int Y) const { return Window.Wall.Pixel(X, Y); }
    // Face pixels darker than any blend of the grey face with the wall:
    // label text painted into the face.
    int TextPixels() const {
        // The scan covers just the two labels: x from 6 to 97 + 174 = 271 and y from 5 to 5 + 189
        // = 194, both ends exclusive. Change it together with their bounds in SetUp.
        int N = 0;
        for (int y = 5; y < 194; ++y)
            for (int x = 6; x < 271; ++x) {
                const TColor C = FaceAt(x, y);
                if (GetRValue(C) + GetGValue(C) + GetBValue(C) < 300)
                    ++N;
            }
        return N;
    }
    void SaveShot(const char* Name) {
        const char* Dir = std::getenv("DATRELLE_BINARY_DIR");
        // Without the variable no picture is written, and the checks run all the same.
        if (!Dir)
            return;
        const QString Path = QString::fromUtf8(Dir) + "/screenshots";
        QDir().mkpath(Path);
        Window.grab().save(Path + "/" + Name + ".png");
    }
};

TEST_F(MacPanelTest, StillPanelIsTheGreyFaceBlendedOverTheWallWithItsCornerCut) {
    Panel->ShowNow();
    ASSERT_TRUE(Panel->Visible());
    ASSERT_TRUE(Panel->FaceScan().Bmp);
    EXPECT_EQ(FaceAt(137, 100), Mix(PanelFaceColor, WallAt(137, 100), Alpha));
    EXPECT_EQ(FaceAt(0, 100), Mix(PanelFaceEdgeColor, WallAt(0, 100), Alpha));
    EXPECT_EQ(FaceAt(274, 200), WallAt(274, 200));
    EXPECT_TRUE(Header->Visible());
    EXPECT_TRUE(Panel->Enabled());
    // Still: the labels are real widgets on top, not painted into the face.
    EXPECT_EQ(TextPixels(), 0);
    SaveShot("panel_still");

    // A new photo under the panel shows through after RefreshPanel.
    Window.Wall.Fill(RGBColor(20, 40, 60));
    // The face was composed from the old wall, so changing the bitmap alone is not enough; it has
    // to be composed again.
    Panel->RefreshPanel();
    EXPECT_EQ(FaceAt(137, 100), Mix(PanelFaceColor, RGBColor(20, 40, 60), Alpha));
    EXPECT_EQ(FaceAt(274, 200), RGBColor(20, 40, 60));
}

TEST_F(MacPanelTest, SlidesInOnItsTicksWithTheLabelsPaintedIntoTheFace) {
    Panel->ShowPanel(true);
    ASSERT_TRUE(Panel->SlideTimer());
    EXPECT_TRUE(Panel->SlideTimer()->isActive());
    EXPECT_EQ(Panel->SlideTimer()->interval(), 100);
    EXPECT_TRUE(Panel->Visible());
    EXPECT_FALSE(Panel->Enabled());
    EXPECT_FALSE(Header->Visible());
    // Fully slid out to the left: only the wall.
    EXPECT_EQ(Panel->Slide.SlideX, -275);
    for (int y = 0; y < 201; y += 10)
        for (int x = 0; x < 275; x += 5)
            ASSERT_EQ(FaceAt(x, y), WallAt(x, y)) << x << "," << y;

    // A step is a quarter of the width, 275 / 4 = 68 in whole pixels: -275 + 68 = -207, and four
    // steps reach -3. The fifth would overshoot to 65 and stops at 0.
    const int Expected[] = {-207, -139, -71, -3};
    for (int X : Expected) {
        Panel->TimerTick();
        ASSERT_EQ(Panel->Slide.SlideX, X);
        EXPECT_FALSE(Header->Visible());
        if (X == -139)
            SaveShot("panel_sliding");
    }
    // Three columns short of home: the face, labels included, is in view.
    EXPECT_EQ(FaceAt(137, 100), Mix(PanelFaceColor, WallAt(137, 100), Alpha));
    EXPECT_GT(TextPixels(), 50);
    // At offset -3 the face's last column, 274, is drawn at 271, so column 273 still shows bare
    // wall.
    EXPECT_EQ(FaceAt(273, 100), WallAt(273, 100));

    Panel->TimerTick(); // 0: at rest, labels back as widgets
    EXPECT_TRUE(Header->Visible());
    EXPECT_TRUE(Panel->Enabled());
    Panel->TimerTick(); // the slide ends, the hold starts
    ASSERT_TRUE(Panel->SlideTimer());
    EXPECT_EQ(Panel->SlideTimer()->interval(), 5000);
    EXPECT_EQ(TextPixels(), 0);
    SaveShot("panel_held");

    // The hold ends with the cursor elsewhere: out to the left, then hidden.
    Panel->TimerTick();
    EXPECT_EQ(Panel->SlideTimer()->interval(), 100);
    // The same step of 68 runs outward, and the last one is cut from -340 to -275. The panel is
    // still visible there; it takes one more tick to hide it.
    const int Out[] = {-68, -136, -204, -272, -275};
    for (int X : Out) {
        Panel->TimerTick();
        ASSERT_EQ(Panel->Slide.SlideX, X);
        ASSERT_TRUE(Panel->Visible());
    }
    Panel->TimerTick();
    EXPECT_FALSE(Panel->Visible());
    EXPECT_EQ(Panel->Slide.Timer, stNone);
}

TEST_F(MacPanelTest, CursorOverThePanelKeepsItAndLeavingHidesItAtOnce) {
    int Leaves = 0;
    Panel->OnMouseLeave = [&] {
        ++Leaves;
        Panel->HidePanel();
    };
    Panel->ShowPanel(true);
    // Five ticks bring the panel home and the sixth starts the hold, so the next tick is the one
    // that looks at the cursor.
    for (int i = 0; i < 6; ++i)
        Panel->TimerTick();
    Cursor = Panel->mapToGlobal(QPoint(100, 100));
    Panel->TimerTick();
    EXPECT_TRUE(Panel->Visible());
    EXPECT_EQ(Panel->Slide.Timer, stNone);

    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(Panel, &Leave);
    EXPECT_EQ(Leaves, 1);
    EXPECT_FALSE(Panel->Visible());
}

TEST_F(MacPanelTest, ShowNowFiresPanelShownAndHideNowHides) {
    QObject* Shown = nullptr;
    Panel->OnPanelShown = [&](QObject* Sender) { Shown = Sender; };
    Panel->ShowPanel(true);
    Panel->TimerTick();
    // Asking for the panel without a slide while one is running finishes it at once: offset 0, no
    // timer, labels back as widgets.
    Panel->ShowPanel(false);
    EXPECT_EQ(Shown, Panel);
    EXPECT_EQ(Panel->Slide.SlideX, 0);
    EXPECT_FALSE(Panel->SlideTimer());
    EXPECT_TRUE(Header->Visible());
    Panel->HideNow();
    EXPECT_FALSE(Panel->Visible());
}

TEST_F(MacPanelTest, OpaqueValueComposesWithoutBlendAndRestoresChildren) {
    Panel->DisableCtrlAtAlpha = true;
    Panel->ShowNow();
    EXPECT_FALSE(Header->Visible()); // painted into the face instead
    EXPECT_GT(TextPixels(), 50);
    Panel->DisableCtrlAtAlpha = false;
    // Setting the value is followed by ApplyAlpha, after which the face is opaque. The cut corner
    // still shows the wall, because it is left out of the face and not blended.
    Panel->SetAlphaBlendValue(255);
    Panel->ApplyAlpha(255);
    EXPECT_TRUE(Header->Visible());
    EXPECT_EQ(FaceAt(137, 100), PanelFaceColor);
    EXPECT_EQ(FaceAt(274, 200), WallAt(274, 200));
}

TEST(MacPanelPlainTest, WithoutPictureOrBackgroundDrawsAButtonFaceWithAnEtchedFrame) {
    TMacPanel P;
    P.SetBounds(0, 0, 40, 30);
    P.Compose();
    ASSERT_TRUE(P.FaceScan().Bmp);
    EXPECT_EQ(P.FaceScan().Bmp->Pixel(20, 15), ColorToRGB(clBtnFace));
    EXPECT_NE(P.FaceScan().Bmp->Pixel(0, 0), ColorToRGB(clBtnFace));
}

TEST(MacPanelLanguageTest, LanguageTakesTheHintOfItsTextsAndCannotLeave255) {
    TMacPanel P;
    P.Hint_US = "Photo@information";
    P.Hint_JP = "";
    P.SetLanguage(1);
    EXPECT_EQ(P.Hint(), "Photo\rinformation");
    // Language 0 takes Hint_JP even when it is empty, so the US hint set before must disappear.
    P.SetLanguage(0);
    EXPECT_EQ(P.Hint(), ""); // no fallback between the two
    P.SetLanguage(255);
    P.SetLanguage(1);
    EXPECT_EQ(P.Language(), 255);
}

} // namespace
