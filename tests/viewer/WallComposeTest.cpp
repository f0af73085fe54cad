#include "viewer/WallCompose.h"

#include "controls/MacShadow.h"
#include "platform/MaskImage.h"
#include "platform/TBitmap.h"
#include "viewer/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A bitmap where every pixel has its own colour, so a misplaced copy shows.
TBitmap Pattern(int W, int H) {
    TBitmap bmp(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            bmp.SetPixel(x, y, RGBColor(x * 37 + y, y * 53 + 7, (x * y) ^ 0x5A));
    return bmp;
}

TBmpScan ScanOf(TBitmap& Bmp) {
    TBmpScan scan;
    AttachGraphic(scan, &Bmp);
    return scan;
}

constexpr TColor Sentinel = RGBColor(1, 2, 3);

} // namespace

// ---- Fitting ---------------------------------------------------------------

TEST(FitPictRect, TheViewerExamplesInA457x427Viewer) {
    const TRect inner = Rect(0, 0, 457, 427);
    const TFlameSpace margin{10, 10, 10, 10};
    struct Case {
        int W, H;
        TRect Expected;
    };
    const Case cases[] = {
        // Scale min(437 / 640, 407 / 480); 328 high, top offset round(39.5) = 40.
        {640, 480, Rect(10, 50, 447, 378)},
        // Smaller than the area: own size, centred with truncated offsets.
        {300, 200, Rect(78, 113, 378, 313)},
        // Exactly the area's width: scale 1, centred with rounding.
        {437, 100, Rect(10, 164, 447, 264)},
        // Portrait, as an orientation-6 photo arrives.
        {480, 640, Rect(76, 10, 381, 417)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        EXPECT_EQ(FitPictRect(c.W, c.H, inner, margin), c.Expected);
    }
}

TEST(FitPictRect, AViewerNarrowerThanItsMarginsGetsAOnePixelPicture) {
    const TRect r = FitPictRect(640, 480, Rect(0, 0, 15, 300), TFlameSpace{10, 10, 10, 10});
    EXPECT_EQ(r.Width(), 1);
    EXPECT_EQ(r.Height(), 1);
}

// ---- Drawing stays inside its rectangle -----------------------------------

TEST(WallDrawing, FillAndCopyTouchOnlyTheClipRectangleOfTheWall) {
    struct Case {
        const char* Name;
        int X, Y; // where the 12 x 8 picture goes
        TRect Clip;
    };
    const Case cases[] = {
        {"inside", 4, 3, Rect(0, 0, 20, 16)},
        {"across the clip's right edge", 14, 2, Rect(0, 0, 20, 16)},
        {"across the left and top of the wall", -5, -3, Rect(0, 0, 40, 30)},
        {"beyond the wall's right and bottom", 33, 25, Rect(20, 0, 40, 30)},
        {"clip reaching past the wall", 30, 20, Rect(25, 10, 60, 60)},
        {"wholly outside the clip", 25, 2, Rect(0, 0, 20, 16)},
    };
    const TBitmap pict = Pattern(12, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap wall(40, 30);
        wall.Fill(Sentinel);
        TBmpScan scan = ScanOf(wall);
        FillWallRect(scan, Rect(-10, -10, 100, 100), c.Clip, clWhite);
        ASSERT_TRUE(CopyToWall(scan, pict, c.X, c.Y, c.Clip));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inClip =
                    x >= c.Clip.Left && x < c.Clip.Right && y >= c.Clip.Top && y < c.Clip.Bottom;
                const bool inPict = x >= c.X && x < c.X + 12 && y >= c.Y && y < c.Y + 8;
                const TColor expected = !inClip  ? Sentinel
                                        : inPict ? pict.Pixel(x - c.X, y - c.Y)
                                                 : clWhite;
                ASSERT_EQ(wall.Pixel(x, y), expected) << "at " << x << ", " << y;
            }
    }
}

TEST(WallDrawing, NothingIsDrawnWithoutA24BitWallOrPicture) {
    TBitmap wall(10, 10);
    wall.Fill(Sentinel);
    TBmpScan scan = ScanOf(wall);
    TBitmap pict8(4, 4, pf8bit);
    EXPECT_FALSE(CopyToWall(scan, pict8, 0, 0, Rect(0, 0, 10, 10)));
    TBmpScan none;
    EXPECT_FALSE(CopyToWall(none, Pattern(4, 4), 0, 0, Rect(0, 0, 10, 10)));
    FillWallRect(none, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), clWhite);
    EXPECT_EQ(wall.Pixel(0, 0), Sentinel);
}

// ---- Shadows ----------------------------------------------------------------

// On white every shadowed channel becomes the mask value itself:
// round(E * 255 / 255) for the drop shadow, round(E * 255 / 255) with a black
// colour for the frame shadow.
TEST(WallShadows, DropAndFrameShadowsHaveThePaintersValuesOnWhite) {
    TBitmap wall(300, 300);
    wall.Fill(clWhite);
    TBmpScan scan = ScanOf(wall);
    const TRect inner = Rect(0, 0, 300, 300);
    const TRect pict = Rect(100, 100, 200, 180);
    TMacRectShadow drop(11, 10);
    TMacFrameShadow frame(32);
    DrawWallShadows(scan, &drop, frame, pict, inner);

    auto channel = [&](int X, int Y) { return wall.Pixel(X, Y) & 0xFF; };
    // Right strip: the same profile on every row from S down.
    for (int y : {111, 140, 179})
        for (int c = 0; c < 11; ++c)
            EXPECT_EQ(channel(200 + c, y), drop.Mask(TMacRectShadow::mkRight, 0, c))
                << "row " << y << ", column " << c;
    // Bottom strip: the profile by row outward.
    for (int x : {111, 150, 199})
        for (int r = 0; r < 11; ++r)
            EXPECT_EQ(channel(x, 180 + r), drop.Mask(TMacRectShadow::mkBottom, r, 0))
                << "column " << x << ", row " << r;
    // Bottom-right corner piece.
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c)
            EXPECT_EQ(channel(200 + c, 180 + r), drop.Mask(TMacRectShadow::mkCorner, r, c));
    // No shadow left of or above the picture, nor inside it.
    EXPECT_EQ(wall.Pixel(99, 150), clWhite);
    EXPECT_EQ(wall.Pixel(150, 99), clWhite);
    EXPECT_EQ(wall.Pixel(150, 150), clWhite);
    // The frame shadow darkens the inner rectangle's corners and edges.
    EXPECT_EQ(channel(0, 0), frame.Mask(TMacFrameShadow::fcTopLeft, 0, 0));
    EXPECT_EQ(channel(299, 299), frame.Mask(TMacFrameShadow::fcBottomRight, 0, 0));
    EXPECT_LT(channel(150, 0), 255);
    EXPECT_EQ(wall.Pixel(150, 40), clWhite);
}

TEST(WallShadows, TheDropShadowIsClippedToTheInnerRectangle) {
    TBitmap wall(120, 100);
    wall.Fill(clWhite);
    TBmpScan scan = ScanOf(wall);
    TMacRectShadow drop(11, 10);
    TMacFrameShadow frame(32);
    // The picture's right edge lies 4 pixels inside the inner rectangle: the
    // shadow stops at the inner edge, the wall beyond it stays white.
    const TRect inner = Rect(0, 0, 80, 100);
    DrawWallShadows(scan, &drop, frame, Rect(30, 30, 76, 60), inner);
    for (int y = 0; y < 100; ++y)
        for (int x = 80; x < 120; ++x)
            ASSERT_EQ(wall.Pixel(x, y), clWhite) << x << ", " << y;
    EXPECT_LT(wall.Pixel(77, 50) & 0xFF, 255);
}

// ---- The display scaler -----------------------------------------------------

TEST(ReduceByBlocks, BlocksAverageTheirPixelsEdgeBlocksTheOnesTheyHave) {
    // 5 x 3 with k = 2: blocks of 2 x 2, 1 x 2, 2 x 1 and 1 x 1.
    TBitmap src(5, 3);
    const int blue[3][5] = {{0, 1, 2, 3, 10}, {2, 2, 4, 4, 20}, {7, 8, 100, 101, 200}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.SetPixel(x, y, RGBColor(0, 0, blue[y][x]));
    TBitmap out;
    ASSERT_TRUE(ReduceByBlocks(src, 2, out));
    ASSERT_EQ(out.Width(), 3);
    ASSERT_EQ(out.Height(), 2);
    auto b = [&](int X, int Y) { return GetBValue(out.Pixel(X, Y)); };
    EXPECT_EQ(b(0, 0), 1);   // 5 / 4 = 1.25
    EXPECT_EQ(b(1, 0), 3);   // (2 + 3 + 4 + 4) / 4 = 3.25
    EXPECT_EQ(b(2, 0), 15);  // (10 + 20) / 2
    EXPECT_EQ(b(0, 1), 8);   // 15 / 2 = 7.5, half to even
    EXPECT_EQ(b(1, 1), 100); // 201 / 2 = 100.5, half to even
    EXPECT_EQ(b(2, 1), 200);
    EXPECT_FALSE(ReduceByBlocks(src, 0, out));
    EXPECT_FALSE(ReduceByBlocks(TBitmap(4, 4, pf8bit), 2, out));
}

TEST(ReductionFactor, TheReducedCopyStillCoversTheLargestDisplaySize) {
    struct Case {
        int W, H, LimitW, LimitH, K;
    };
    const Case cases[] = {
        {6000, 4000, 1920, 1080, 3}, // fit 1620 x 1080
        {4000, 6000, 1920, 1080, 5}, // fit 720 x 1080
        {2400, 1600, 800, 600, 3},   // fit 800 x 533
        {1000, 700, 800, 600, 1},    // not twice as large
        {6000, 4000, 0, 0, 1},       // no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        EXPECT_EQ(ReductionFactor(c.W, c.H, c.LimitW, c.LimitH), c.K);
        const TRect fit = FitSize(c.W, c.H, c.LimitW, c.LimitH);
        if (c.K > 1) {
            EXPECT_GE((c.W + c.K - 1) / c.K, fit.Width());
            EXPECT_GE((c.H + c.K - 1) / c.K, fit.Height());
        }
    }
}

TEST(TDisplayScaler, ScalesOncePerSizeAndNeverForARepeatedSize) {
    const TBitmap src = Pattern(90, 60);
    TDisplayScaler scaler;
    EXPECT_EQ(scaler.Get(src, 90, 60), &src);
    EXPECT_EQ(scaler.ScaleCount(), 0);
    const TBitmap* first = scaler.Get(src, 45, 30);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(scaler.Get(src, 45, 30), first);
    EXPECT_EQ(scaler.ScaleCount(), 1);
    // The copy is the area-averaging resampler's result.
    TBitmap expected;
    ASSERT_TRUE(ResampleInto(src, expected, 45, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 45; ++x)
            ASSERT_EQ(first->Pixel(x, y), expected.Pixel(x, y));
    ASSERT_NE(scaler.Get(src, 30, 20), nullptr);
    EXPECT_EQ(scaler.ScaleCount(), 2);
    EXPECT_EQ(scaler.Get(src, 0, 20), nullptr);
}

TEST(TDisplayScaler, ALargePictureIsReducedOnceAndEachSizeScaledFromTheReducedCopy) {
    TBitmap src(2400, 1600);
    src.Fill(RGBColor(200, 100, 50));
    TDisplayScaler scaler;
    scaler.SetLimit(800, 600);
    const TBitmap* a = scaler.Get(src, 437, 291);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(scaler.Reduced(), nullptr);
    EXPECT_EQ(scaler.Reduced()->Width(), 800);
    EXPECT_EQ(scaler.Reduced()->Height(), 534);
    EXPECT_EQ(scaler.ScaleCount(), 2); // the reduction and the scaling
    ASSERT_NE(scaler.Get(src, 300, 200), nullptr);
    EXPECT_EQ(scaler.ScaleCount(), 3); // a re-fit scales the reduced copy only
    // One colour stays exactly that colour through both steps.
    const TBitmap* b = scaler.Get(src, 300, 200);
    EXPECT_EQ(b->Pixel(0, 0), RGBColor(200, 100, 50));
    EXPECT_EQ(b->Pixel(299, 199), RGBColor(200, 100, 50));
    // The reduced copy's own size is shown without scaling.
    EXPECT_EQ(scaler.Get(src, 800, 534), scaler.Reduced());
    EXPECT_EQ(scaler.ScaleCount(), 3);
}

TEST(TDisplayScaler, AnotherSourceOrClearScalesAgain) {
    const TBitmap one = Pattern(60, 40);
    const TBitmap two = Pattern(60, 40);
    TDisplayScaler scaler;
    scaler.Get(one, 30, 20);
    scaler.Get(two, 30, 20);
    EXPECT_EQ(scaler.ScaleCount(), 2);
    scaler.Clear();
    scaler.Get(two, 30, 20);
    EXPECT_EQ(scaler.ScaleCount(), 3);
}

// ---- The picture at device pixels --------------------------------------------

// The viewer at its design size, as the preview composes it, with a flat
// grey photo reaching into the frame shadow's 32 pixels at every edge:
// the copy at device pixels, shaded, has the wall's value at every logical
// position, for every device pixel that lies in it.
TEST(ShadeLikeWall, AFlatPictureAtDevicePixelsMatchesTheShadowedWall) {
    TBitmap wallBmp(600, 500);
    wallBmp.Fill(Sentinel);
    TBmpScan wall = ScanOf(wallBmp);
    const TRect control = Rect(0, 0, 457, 427);
    const TRect pict = FitPictRect(6000, 4000, control, TFlameSpace{10, 10, 10, 10});
    ASSERT_EQ(pict, Rect(10, 68, 447, 359));
    constexpr TColor grey = RGBColor(200, 200, 200);
    TBitmap photo(pict.Width(), pict.Height());
    photo.Fill(grey);
    FillWallRect(wall, control, control, clWhite);
    ASSERT_TRUE(CopyToWall(wall, photo, pict.Left, pict.Top, control));
    TMacRectShadow drop(11, 10);
    DrawWallShadows(wall, &drop, MacFrameShadow(), pict, control);
    // The case of the report: 12 pixels in from the control's edge, the
    // photo is darkened in the wall.
    ASSERT_LT(GetRValue(wallBmp.Pixel(12, 200)), 200);

    for (double ratio : {2.0, 1.5, 3.0}) {
        SCOPED_TRACE(ratio);
        const int sw = int(std::lround(pict.Width() * ratio));
        const int sh = int(std::lround(pict.Height() * ratio));
        TBitmap sharp(sw, sh);
        sharp.Fill(grey);
        ShadeLikeWall(sharp, pict, control, Rect(0, 0, 600, 500), &drop, MacFrameShadow());
        int shaded = 0;
        for (int dy = 0; dy < sh; ++dy)
            for (int dx = 0; dx < sw; ++dx) {
                const int lx = pict.Left + int(std::int64_t(dx) * pict.Width() / sw);
                const int ly = pict.Top + int(std::int64_t(dy) * pict.Height() / sh);
                const std::int32_t expected = wallBmp.Pixel(lx, ly);
                shaded += expected != grey;
                ASSERT_EQ(sharp.Pixel(dx, dy), expected) << dx << ", " << dy;
            }
        EXPECT_GT(shaded, 0);
    }
}

// A picture of many colours: each device pixel is its own colour shaded by
// the mask of its logical pixel, as the painter shades (E * P + 127) / 255;
// pixels beyond the shadow's reach keep their colour.
TEST(ShadeLikeWall, EachDevicePixelTakesTheShadingOfItsLogicalPixel) {
    const TRect control = Rect(0, 0, 200, 160);
    const TRect pict = Rect(10, 10, 190, 150);
    const TRect wallRect = Rect(0, 0, 300, 300);
    // The masks: what the shadows leave on white.
    TBitmap white(300, 300);
    white.Fill(clWhite);
    TBmpScan whiteScan = ScanOf(white);
    DrawWallShadows(whiteScan, nullptr, MacFrameShadow(), pict, control);
    const TBitmap picture = Pattern(pict.Width() * 2, pict.Height() * 2);
    TBitmap sharp = picture;
    ShadeLikeWall(sharp, pict, control, wallRect, nullptr, MacFrameShadow());
    for (int dy = 0; dy < sharp.Height(); dy += 3)
        for (int dx = 0; dx < sharp.Width(); dx += 3) {
            const std::int32_t e = white.Pixel(pict.Left + dx / 2, pict.Top + dy / 2);
            const std::int32_t p = picture.Pixel(dx, dy);
            const auto shade = [](int E, int P) { return (E * P + 127) / 255; };
            ASSERT_EQ(sharp.Pixel(dx, dy),
                      RGBColor(shade(GetRValue(e), GetRValue(p)), shade(GetGValue(e), GetGValue(p)),
                               shade(GetBValue(e), GetBValue(p))))
                << dx << ", " << dy;
        }
    // The middle is beyond the frame shadow's 32 pixels.
    EXPECT_EQ(sharp.Pixel(180, 140), picture.Pixel(180, 140));
}

TEST(TSharpPicture, KeepsItsShadedCopyUntilTheSizeOrThePlaceChanges) {
    const TBitmap view = Pattern(400, 300);
    TSharpPicture sharp;
    const TRect inner = Rect(0, 0, 300, 250);
    const TRect wall = Rect(0, 0, 800, 600);
    const TBitmap* first =
        sharp.Get(view, 560, 420, Rect(10, 10, 290, 220), inner, wall, nullptr, MacFrameShadow());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 560);
    const int scaled = sharp.Scaler().ScaleCount();
    const std::vector<std::uint8_t> pixels(first->Bits(), first->Bits() + first->SizeBytes());
    EXPECT_EQ(
        sharp.Get(view, 560, 420, Rect(10, 10, 290, 220), inner, wall, nullptr, MacFrameShadow()),
        first);
    EXPECT_EQ(sharp.Scaler().ScaleCount(), scaled);
    // Moved by a pixel: the same scaled copy, shaded again for the new place.
    const TBitmap* moved =
        sharp.Get(view, 560, 420, Rect(11, 10, 291, 220), inner, wall, nullptr, MacFrameShadow());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(sharp.Scaler().ScaleCount(), scaled);
    EXPECT_NE(std::vector<std::uint8_t>(moved->Bits(), moved->Bits() + moved->SizeBytes()), pixels);
}
