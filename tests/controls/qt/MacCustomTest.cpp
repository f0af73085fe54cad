/*
 * Drives a push button and a progress bar with real Qt events, then checks captions, click counts,
 * focus and pixels. The button tests set texts and callbacks, show the window, send keys or mouse
 * events and compare counters. The progress tests share a fixture whose tile colours encode their
 * own coordinates: a test sets a position, grabs the widget to force a paint and checks which tile
 * column landed where on the canvas. The last tests call the drawing routines directly on bitmaps.
 */
#include "controls/qt/MacCustom.h"
#include "ControlTestSupport.h"
#include "platform/qt/ErrorGuard.h"
#include "platform/qt/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pixel of a 24-bit bitmap as (r, g, b) for readable failures.
std::string Rgb(TColor C) {
    return std::to_string(GetRValue(C)) + "," + std::to_string(GetGValue(C)) + "," +
           std::to_string(GetBValue(C));
}

} // namespace

// Language 0 prefers Caption, the values 1 and 2 prefer Caption_US, and an empty preferred text
// falls back to the other one. '@' becomes a carriage return, except under 255, where "a@b" comes
// out unchanged.
TEST(TMacCustomBil, CaptionFollowsLanguageWithFallbacksAndLineBreaks) {
    struct Case {
        int Language;
        const char* Caption;
        const char* CaptionUS;
        const char* Shown;
    };
    const Case cases[] = {
        {0, "開く", "Open", "開く"},
        {1, "開く", "Open", "Open"},
        {1, "開く", "", "開く"},
        {0, "", "Open", "Open"},
        {0, "一行@二行", "", "一行\r二行"},
        {2, "x", "Two@lines", "Two\rlines"},
        {255, "a@b", "Open", "a@b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shown);
        TMacCustomBil control;
        control.SetCaption(c.Caption);
        control.Caption_US = c.CaptionUS;
        control.SetLanguage(std::uint8_t(c.Language));
        EXPECT_EQ(control.GetDisplayCaption(), c.Shown);
        control.NoShowCaption = true;
        control.AltCaption = "alt";
        EXPECT_EQ(control.GetDisplayCaption(), "alt");
    }
}

TEST(TMacCustomBil, HintFollowsLanguageUntilLanguageIsFixed) {
    TMacCustomBil control;
    control.SetShowHint(true);
    control.Hint_JP = "普通は@このままで";
    control.Hint_US = "Usually@leave it";
    control.SetLanguage(0);
    EXPECT_EQ(control.Hint(), "普通は\rこのままで");
    EXPECT_EQ(control.toolTip(), QStringLiteral("普通は\nこのままで")); // two lines
    control.SetLanguage(1);
    EXPECT_EQ(control.Hint(), "Usually\rleave it");
    control.Hint_US.clear();
    // Setting the same language again after the field changed has to give the fallback, so an
    // unchanged value is no reason to keep the old hint.
    control.SetLanguage(1);
    EXPECT_EQ(control.Hint(), "普通は\rこのままで");
    control.SetLanguage(255);
    control.SetLanguage(0); // 255 cannot be left
    EXPECT_EQ(control.Language(), 255);
    EXPECT_EQ(control.Hint(), "普通は\rこのままで");
}

TEST(TMacCustom, DialogKeysReachTheRightControl) {
    QWidget window;
    window.resize(300, 100);
    TMacCustom go(&window), cancel(&window), plain(&window);
    go.SetCaption("&Go");
    go.setGeometry(0, 0, 90, 30);
    cancel.SetCaption("Cancel");
    cancel.Cancel = true;
    cancel.setGeometry(100, 0, 90, 30);
    plain.setGeometry(200, 0, 90, 30);
    int goClicks = 0, cancelClicks = 0, plainClicks = 0;
    go.OnClick = [&] { ++goClicks; };
    cancel.OnClick = [&] { ++cancelClicks; };
    plain.OnClick = [&] { ++plainClicks; };
    ASSERT_TRUE(ShowActive(window));

    // Every key below is sent to plain, so a click counted on another control proves that the key
    // was passed on to a sibling in the same window.
    plain.SetFocus();
    QTest::keyClick(&plain, Qt::Key_Return); // Enter clicks the focused control only
    EXPECT_EQ(plainClicks, 1);
    EXPECT_EQ(goClicks + cancelClicks, 0);
    QTest::keyClick(&plain, Qt::Key_Escape); // Esc clicks the Cancel control
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(plainClicks, 1);
    cancel.Cancel = false;
    QTest::keyClick(&plain, Qt::Key_Escape); // nobody takes it now
    EXPECT_EQ(cancelClicks, 1);
    QTest::keyClick(&plain, Qt::Key_G, Qt::AltModifier); // the accelerator of "&Go"
    EXPECT_EQ(goClicks, 1);
    EXPECT_TRUE(go.Focused());
    EXPECT_EQ(go.FocusLevel, -60);
    EXPECT_EQ(plain.FocusLevel, 255);
    go.setEnabled(false);
    QTest::keyClick(&plain, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(goClicks, 1);
}

TEST(TMacCustom, DrawsAPushButtonThatMovesItsCaptionWhilePressed) {
    TMacCustom button;
    button.resize(90, 30);
    button.SetCaption("OK");
    ASSERT_TRUE(ShowActive(button));
    const QImage up = button.grab().toImage();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(45, 15));
    EXPECT_TRUE(button.MouseCapture());
    const QImage down = button.grab().toImage();
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(45, 15));
    EXPECT_FALSE(button.MouseCapture());
    EXPECT_NE(up, down);
    up.save(ScreenshotDir() + "/MacCustom-button.png");
    down.save(ScreenshotDir() + "/MacCustom-button-pressed.png");

    // A face bitmap replaces the button look.
    TBitmap face(90, 30);
    face.Fill(RGBColor(200, 30, 30));
    button.SetFaceBitmap(&face);
    const QImage faced = button.grab().toImage();
    EXPECT_EQ(faced.pixelColor(3, 3), QColor(200, 30, 30));
    // A picture that is not a bitmap: assigned, then the checked conversion fails.
    TPicture jpeg;
    auto image = SolidJpeg(8, 8, Qt::blue);
    ASSERT_TRUE(image);
    jpeg.AssignJpeg(*image);
    // The exception leaves the new picture in place: Jpeg() is set afterwards, so a caller that
    // catches it must not expect the old one.
    EXPECT_THROW(button.AssignPicture(&jpeg), EInvalidCast);
    EXPECT_NE(button.Picture()->Jpeg(), nullptr);
}

class TMacProgressTest : public testing::Test {
protected:
    // Base: plain grey. Tile: 4 columns of distinct reds, so every copied
    // column tells its source column.
    TBitmap Base{4, 12};
    TBitmap Tile{4, 12};
    // Declared after the bitmaps, so it is destroyed before them and the pointers it was given
    // stay valid for its whole life.
    TMacProgress Bar;

    void SetUp() override {
        Base.Fill(RGBColor(200, 200, 200));
        // Red names the column (60, 100, 140, 180) and green names the row, so a copied pixel
        // shows both its source coordinates.
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 12; ++y)
                Tile.SetPixel(x, y, RGBColor(60 + 40 * x, y, 0));
        Bar.resize(100, 12);
        Bar.SetBaseBitmap(&Base);
        Bar.SetBarBitmap(&Tile);
    }

    TColor At(int X, int Y) const { return Bar.CanvasBitmap()->Pixel(X, Y); }

    // Columns From..Last hold the tile with the given phase; Last + 1 is base.
    void ExpectFill(int From, int Last, int Phase) {
        // Phase is added to the canvas column itself, not to the distance from From. With phase
        // 33, column 0 shows tile column 33 % 4 = 1, red 100; in a bar starting at 7 with phase
        // 31, column 7 shows 38 % 4 = 2, red 140.
        for (int x = From; x <= Last; ++x)
            for (int y : {0, 11})
                ASSERT_EQ(Rgb(At(x, y)), Rgb(RGBColor(60 + 40 * ((x + Phase) % 4), y, 0)))
                    << "column " << x;
        // A fill up to the right edge has no base column after it: Last 99 in a bar 100 wide would
        // read column 100, outside the canvas.
        if (Last + 1 < Bar.Width()) {
            EXPECT_EQ(Rgb(At(Last + 1, 5)), Rgb(RGBColor(200, 200, 200)));
        }
    }

    void Draw(int Pos) {
        Bar.SetPosition(Pos);
        Bar.grab(); // paints through DrawOn
        ASSERT_NE(Bar.CanvasBitmap(), nullptr);
    }
};

TEST_F(TMacProgressTest, FillsColumnsAndShiftsTheTileWithTheFill) {
    Bar.StartProgress(0, 9);
    Draw(3); // round(100 / 9 * 3) = 33: columns 0..33, phase 33
    ExpectFill(0, 33, 33);
    Draw(10); // above PMax: the whole bar, width - 1 past its left edge
    ExpectFill(0, 99, 99);
    Draw(0); // nothing filled
    EXPECT_EQ(Rgb(At(0, 5)), Rgb(RGBColor(200, 200, 200)));
}

TEST_F(TMacProgressTest, PositionNumberTakesItsPlaceOnlyWhenTheBarIsWideEnough) {
    Bar.ShowPosition = true;
    Bar.StartProgress(0, 9);
    Draw(3); // "3": 7 pixels of text, bar from 7, width 93, fill round(31) = 31
    ExpectFill(7, 7 + 31, 31);
    QImage shot = Bar.grab().toImage();
    shot.scaled(shot.size() * 4).save(ScreenshotDir() + "/MacProgress-number-x4.png");

    std::string asked;
    // The callback gets the position as set, 12 and not the limit 9, and may replace the text. The
    // longer text takes room from the bar: 100 - 35 leaves 65 columns, 35 to 99, with phase 64.
    Bar.OnProgress = [&](TMacProgress*, int APos, std::string& Text) {
        Text = std::to_string(APos) + "/34";
        asked = Text;
    };
    Draw(12); // "12/34": 35 pixels, just below 100 - 64; 12 > PMax: all 65 columns
    EXPECT_EQ(asked, "12/34");
    ExpectFill(35, 99, 64);

    Bar.resize(60, 12); // narrower than text + 64: no number, full width
    Bar.OnProgress = nullptr;
    // With 7 pixels of text the limit is 71, above 60, so the bar keeps the full width: 60 / 9 * 3
    // = 20 fills columns 0 to 20.
    Draw(3);
    EXPECT_EQ(Bar.CanvasBitmap()->Width(), 60);
    ExpectFill(0, 20, 20);
}

TEST_F(TMacProgressTest, ClicksToggleTheStopRequestAndStartClearsIt) {
    Bar.StartProgress(0, 9);
    ASSERT_TRUE(ShowActive(Bar));
    EXPECT_FALSE(Bar.StopRequested);
    QTest::mouseClick(&Bar, Qt::LeftButton, {}, QPoint(50, 6));
    EXPECT_TRUE(Bar.StopRequested);
    // The right button toggles just like the left, and a second click takes the request back
    // before anyone has read it.
    QTest::mouseClick(&Bar, Qt::RightButton, {}, QPoint(5, 6));
    EXPECT_FALSE(Bar.StopRequested); // two clicks between two polls
    QTest::mouseClick(&Bar, Qt::LeftButton, {}, QPoint(50, 6));
    Bar.StartProgress(0, 5);
    EXPECT_FALSE(Bar.StopRequested);
}

TEST_F(TMacProgressTest, WithoutATileDrawsAButtonAndKeepsThePosition) {
    TMacProgress bare;
    bare.resize(80, 12);
    bare.StartProgress(0, 9);
    bare.SetPosition(4);
    const QImage button = bare.grab().toImage();
    EXPECT_EQ(bare.Position(), 4);
    // A refused tile counts as no tile: the picture must equal the plain button pixel for pixel.
    TBitmap paletted(4, 12, pf8bit); // not 24-bit: refused as a tile
    bare.SetBarBitmap(&paletted);
    EXPECT_EQ(bare.grab().toImage(), button);
    TBitmap tile(4, 12);
    tile.Fill(clRed);
    bare.SetBarBitmap(&tile);
    EXPECT_NE(bare.grab().toImage(), button);
}

TEST(DrawingRoutines, EtchedFrameAndLineUseHighlightAndDarkShadow) {
    TBitmap bmp(20, 20);
    bmp.Fill(RGBColor(10, 10, 10));
    {
        TCanvas canvas(bmp);
        DrawEtchedFrame(canvas, Rect(2, 2, 12, 12));
        // The white line runs in row 16 up to x = 11; the dark one lies one pixel up and to the
        // left, from x = 1 in row 15, so it starts outside the rectangle passed in.
        DrawEtchedLine(canvas, Rect(2, 16, 12, 18));
    }
    const TColor light = ColorToRGB(clBtnHighlight);
    const TColor dark = ColorToRGB(cl3DDkShadow);
    EXPECT_EQ(bmp.Pixel(2, 2), dark);    // outer frame, top-left
    EXPECT_EQ(bmp.Pixel(11, 11), light); // inner frame, bottom-right
    EXPECT_EQ(bmp.Pixel(10, 10), dark);
    EXPECT_EQ(bmp.Pixel(2, 16), clWhite);
    EXPECT_EQ(bmp.Pixel(1, 15), dark);
    EXPECT_EQ(bmp.Pixel(11, 16), clWhite);
    EXPECT_EQ(bmp.Pixel(11, 15), RGBColor(10, 10, 10)); // dark line ends one short
}

TEST(DrawingRoutines, EmbossedTextReportsItsRectangle) {
    TBitmap bmp(120, 40);
    bmp.Fill(clSilver);
    TCanvas canvas(bmp);
    canvas.Font.Color = clBlack;
    // The rectangle goes in as the room available and comes back as the area of the text, so each
    // call needs a fresh one.
    TRect r = Rect(0, 0, 120, 40);
    DrawEmbossedText(canvas, r, "Datrelle", true, true, DT_SINGLELINE, clWhite);
    EXPECT_EQ(r.Left, 0);
    EXPECT_GT(r.Width(), 10);
    EXPECT_LT(r.Height(), 40);
    TFont big;
    big.Height = -20;
    big.Color = clRed;
    const TFont before = canvas.Font;
    TRect r2 = Rect(0, 0, 120, 40);
    DrawEmbossedText(canvas, r2, "Datrelle", false, true, DT_SINGLELINE, clWhite, &big);
    EXPECT_GT(r2.Height(), r.Height());
    EXPECT_EQ(canvas.Font.Height, before.Height); // the canvas font is back
}
