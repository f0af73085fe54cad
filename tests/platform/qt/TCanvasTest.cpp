/*
 * Draws on small bitmaps through TCanvas and reads single pixels back to pin down exactly which
 * ones changed. Rectangles are expected to exclude their right and bottom edges, lines to stop
 * short of their end point, and DrawText to report sizes through its result and the rectangle
 * passed in. Where pixels are compared after drawing, the canvas lives in an inner block and is
 * gone before the bitmap is read. System colours are compared with the Qt palette instead of fixed
 * values.
 */
#include "platform/qt/TCanvas.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Reads a 24-bit pixel straight from the bitmap's rows: blue, green, red.
TColor RowPixel(const TBitmap& Bmp, int X, int Y) {
    // Goes round TBitmap::Pixel so that the memory layout itself is tested, three bytes to a
    // pixel.
    const std::uint8_t* p = Bmp.ScanLine(Y) + 3 * X;
    return RGBColor(p[2], p[1], p[0]);
}

} // namespace

TEST(TCanvas, DrawsIntoTheBitmapRowsInBlueGreenRedOrder) {
    // Width 5: rows are padded to 16 bytes, so a wrong stride shows.
    TBitmap bmp(5, 4);
    {
        TCanvas canvas(bmp);
        ASSERT_TRUE(canvas.Active());
        // Three different channel values, so swapped red and blue would show.
        canvas.Brush.Color = RGBColor(0x10, 0x20, 0x30);
        // Covers columns 1 to 3 and rows 1 to 2; column 4 and row 3 are the first ones outside and
        // must keep the black of a new bitmap.
        canvas.FillRect(Rect(1, 1, 4, 3));
    }
    EXPECT_EQ(RowPixel(bmp, 1, 1), RGBColor(0x10, 0x20, 0x30));
    EXPECT_EQ(RowPixel(bmp, 3, 2), RGBColor(0x10, 0x20, 0x30));
    EXPECT_EQ(RowPixel(bmp, 4, 2), clBlack);
    EXPECT_EQ(RowPixel(bmp, 1, 3), clBlack);
    EXPECT_EQ(RowPixel(bmp, 0, 0), clBlack);
}

TEST(TCanvas, FramesAndLinesHitExactPixels) {
    TBitmap bmp(8, 8);
    bmp.Fill(clWhite);
    {
        TCanvas canvas(bmp);
        canvas.Brush.Color = clRed;
        // The frame takes the brush colour, not the pen's, and is one pixel thick: columns 1 to 4,
        // rows 1 to 3. So (4, 3) is its corner, (2, 2) its untouched inside and (5, 1) just beyond
        // it.
        canvas.FrameRect(Rect(1, 1, 5, 4));
        canvas.Pen.Color = clBlack;
        canvas.MoveTo(0, 6);
        canvas.LineTo(5, 6); // the end point stays untouched
        canvas.MoveTo(7, 0);
        canvas.LineTo(7, 3);
    }
    EXPECT_EQ(bmp.Pixel(1, 1), clRed);
    EXPECT_EQ(bmp.Pixel(4, 3), clRed);
    EXPECT_EQ(bmp.Pixel(2, 2), clWhite);
    EXPECT_EQ(bmp.Pixel(5, 1), clWhite);
    EXPECT_EQ(bmp.Pixel(0, 6), clBlack);
    EXPECT_EQ(bmp.Pixel(4, 6), clBlack);
    EXPECT_EQ(bmp.Pixel(5, 6), clWhite);
    EXPECT_EQ(bmp.Pixel(7, 2), clBlack);
    EXPECT_EQ(bmp.Pixel(7, 3), clWhite);
}

TEST(TCanvas, CopiesBitmapsAndRectanglesWithoutChangingPixels) {
    TBitmap src(3, 2);
    src.SetPixel(0, 0, 0x123456);
    src.SetPixel(2, 1, 0xABCDEF);
    // 32 bits a pixel against 24 in the target, so CopyRect has to convert between layouts.
    TBitmap wide(4, 4, pf32bit);
    wide.SetPixel(1, 1, 0x0F1E2D);
    TBitmap dst(6, 6);
    {
        TCanvas canvas(dst);
        // Shifts by (1, 2): source pixel (2, 1) lands on (3, 3).
        canvas.Draw(1, 2, src);
        TCanvas source(wide);
        // Shifts by (4, 0): source pixel (1, 1) lands on (5, 1).
        canvas.CopyRect(Rect(4, 0, 6, 2), source, Rect(0, 0, 2, 2));
    }
    EXPECT_EQ(dst.Pixel(1, 2), 0x123456);
    EXPECT_EQ(dst.Pixel(3, 3), 0xABCDEF);
    EXPECT_EQ(dst.Pixel(5, 1), 0x0F1E2D);
}

TEST(TCanvas, StretchDrawFillsTheTargetRectangleOnly) {
    TBitmap src(2, 2);
    // One flat colour makes the result independent of how the stretch interpolates.
    src.Fill(clWhite);
    TBitmap dst(10, 10);
    {
        TCanvas canvas(dst);
        // 2 x 2 grows to 6 x 6, filling columns 2 to 7 and rows 3 to 8.
        canvas.StretchDraw(Rect(2, 3, 8, 9), src);
    }
    EXPECT_EQ(dst.Pixel(2, 3), clWhite);
    EXPECT_EQ(dst.Pixel(7, 8), clWhite);
    EXPECT_EQ(dst.Pixel(8, 8), clBlack);
    EXPECT_EQ(dst.Pixel(1, 3), clBlack);
}

TEST(TCanvas, IsInactiveOnBitmapsItCannotView) {
    TBitmap palette(4, 4, pf8bit);
    // Construction succeeds even here; Active() is how a caller learns that drawing will have no
    // effect.
    TCanvas canvas(palette);
    EXPECT_FALSE(canvas.Active());
    canvas.FillRect(Rect(0, 0, 4, 4)); // nothing happens, nothing breaks
    TBitmap empty;
    TCanvas none(empty);
    EXPECT_FALSE(none.Active());
}

TEST(TCanvas, MeasuresTextAndBreaksLinesOnlyWhenAsked) {
    TBitmap bmp(200, 100);
    TCanvas canvas(bmp);
    TRect one = Rect(0, 0, 200, 0);
    // DT_CALCRECT only measures: it writes the needed size into the rectangle, whose height went
    // in as 0.
    const int h1 = canvas.DrawText("Step1", one, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(h1, 0);
    EXPECT_EQ(one.Height(), h1);
    EXPECT_GT(one.Width(), 0);
    TRect two = Rect(0, 0, 200, 0);
    // A lone carriage return counts as a line break, unless DT_SINGLELINE is set as further down.
    const int h2 = canvas.DrawText("Step1\rStep2", two, DT_CALCRECT);
    EXPECT_EQ(h2, 2 * h1);
    TRect flat = Rect(0, 0, 200, 0);
    EXPECT_EQ(canvas.DrawText("Step1\rStep2", flat, DT_CALCRECT | DT_SINGLELINE), h1);
    // Room for one word and two pixels more, so the second word has to wrap.
    TRect wrapped = Rect(0, 0, one.Width() + 2, 0);
    EXPECT_EQ(canvas.DrawText("Step1 Step1", wrapped, DT_CALCRECT | DT_WORDBREAK), 2 * h1);
}

TEST(TCanvas, EllipsisKeepsTextInsideTheRectangle) {
    TBitmap bmp(60, 20);
    bmp.Fill(clWhite);
    {
        TCanvas canvas(bmp);
        canvas.Font.Color = clBlack;
        canvas.Brush.Style = bsClear;
        TRect r = Rect(0, 0, 40, 20);
        // The path needs more than 40 pixels and must be shortened. Columns 40 to 59 belong to the
        // bitmap but not to the rectangle, so any overrun would show there.
        canvas.DrawText("/home/someone/Pictures/IMG_0001.JPG", r,
                        DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 40; x < 60; ++x)
            ASSERT_EQ(bmp.Pixel(x, y), clWhite) << x << "," << y;
}

TEST(TCanvas, SystemColoursComeFromThePalette) {
    QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(ColorToRGB(clBtnFace), FromQColor(palette.color(QPalette::Button)));
    EXPECT_EQ(ColorToRGB(clBtnShadow), FromQColor(palette.color(QPalette::Dark)));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), FromQColor(palette.color(QPalette::Light)));
    EXPECT_EQ(ColorToRGB(cl3DDkShadow), FromQColor(palette.color(QPalette::Shadow)));
    // Not a palette colour: plain RGB values pass through unchanged.
    EXPECT_EQ(ColorToRGB(clSilver), clSilver);
    EXPECT_EQ(ToQColor(clGray), QColor(128, 128, 128));
}

TEST(TCanvas, PushButtonFaceChangesWhenPressed) {
    TBitmap up(40, 20), down(40, 20);
    {
        TCanvas a(up), b(down);
        a.DrawButtonFace(Rect(0, 0, 40, 20), false);
        b.DrawButtonFace(Rect(0, 0, 40, 20), true);
    }
    EXPECT_NE(up.Pixel(20, 10), clBlack); // something was drawn
    // How a button looks depends on the style, so one differing pixel is enough.
    bool differs = false;
    for (int y = 0; y < 20 && !differs; ++y)
        for (int x = 0; x < 40 && !differs; ++x)
            differs = up.Pixel(x, y) != down.Pixel(x, y);
    EXPECT_TRUE(differs);
}
