/*
 * Checks free rotation, bilinear sampling and stored crops against small bitmaps and hand-worked
 * numbers. Rotation is tested from outside in: whole turned bitmaps first, then the bounds that
 * give their size, the sampler, and the low-level call that writes into a caller's scan. The crop
 * tests follow a crop from the picture record through its reference size to a rectangle in real
 * pixels and then to the copied view. Each test builds its own bitmaps and records, so none
 * depends on another or on their order.
 */
#include "viewer/Rotation.h"

#include "exif/PictInfo.h"
#include "viewer/Orientation.h"

#include <gtest/gtest.h>

namespace {

// A picture without symmetry: every pixel a different colour.
TBitmap Pattern(int W, int H) {
    // Since 7 and 13 are odd, red tells apart 256 neighbouring columns and green 256 neighbouring
    // rows, so a shifted, mirrored or swapped copy shows.
    TBitmap bmp(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            bmp.SetPixel(x, y, RGBColor(x * 7 % 256, y * 13 % 256, (x * y + 3 * x) % 256));
    return bmp;
}

// The sizes must be compared first, as the loops take their limits from A and read B at the same
// positions. Two empty bitmaps count as equal.
bool SamePixels(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y))
                return false;
    return true;
}

} // namespace

TEST(RotateBitmap, RightAnglesMatchTheOrientationTurns) {
    // 90 degrees on 400 x 300 gives 300 x 400, turned clockwise, and no
    // source position falls outside the picture.
    const TBitmap src = Pattern(400, 300);
    struct Case {
        double Angle;
        int Code;
    };
    // The second number is the code OrientBitmap takes, not a raw EXIF value; EXIF orientations go
    // through ExifToOrientation first.
    const Case cases[] = {{90, 8}, {-90, 6}, {180, 3}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Angle);
        auto turned = RotateBitmap(src, c.Angle);
        auto expected = OrientBitmap(src, c.Code);
        // Both results are dereferenced below, so a null one has to end the test here.
        ASSERT_TRUE(turned && expected);
        EXPECT_EQ(turned->Width(), expected->Width());
        EXPECT_EQ(turned->Height(), expected->Height());
        EXPECT_TRUE(SamePixels(*turned, *expected));
    }
}

TEST(RotateBitmap, UncoveredCornersStayBlackAndCoveredPixelsKeepTheColour) {
    TBitmap src(41, 21);
    const TColor colour = RGBColor(200, 100, 50);
    src.Fill(colour);
    auto turned = RotateBitmap(src, 30);
    ASSERT_NE(turned, nullptr);
    const TRect box = RotatedBounds(41, 21, 30);
    EXPECT_EQ(turned->Width(), box.Width());
    EXPECT_EQ(turned->Height(), box.Height());
    EXPECT_GT(turned->Width(), 41);
    EXPECT_EQ(turned->Pixel(0, 0), clBlack);
    EXPECT_EQ(turned->Pixel(turned->Width() - 1, turned->Height() - 1), clBlack);
    EXPECT_EQ(turned->Pixel(turned->Width() / 2, turned->Height() / 2), colour);
    // With a source of one colour, interpolation can't produce another, so a third value would
    // mean blending with the black background at the rim. The source has 41 * 21 = 861 pixels, and
    // the count may differ from that by 62.
    int covered = 0;
    for (int y = 0; y < turned->Height(); ++y)
        for (int x = 0; x < turned->Width(); ++x) {
            const TColor p = turned->Pixel(x, y);
            ASSERT_TRUE(p == clBlack || p == colour) << x << "," << y;
            covered += p == colour;
        }
    // The covered area is the picture's own, give or take its rim.
    EXPECT_NEAR(covered, 41 * 21, 41 + 21);
}

TEST(RotatedBounds, TurnsTheCornersAboutTheRoundedCentre) {
    // The centre is (200, 150). After a quarter turn the half sizes swap to 150 across and 200
    // down, giving 200 - 150 = 50 and 150 - 200 = -50. The bounds keep the source's coordinates
    // and can therefore be negative.
    EXPECT_EQ(RotatedBounds(400, 300, 90), (TRect{50, -50, 350, 350}));
    EXPECT_EQ(RotatedBounds(400, 300, 0), (TRect{0, 0, 400, 300}));
    // Half the diagonal is 70.71, so the edges about centre 50 lie at -20.71 and 120.71, which
    // become -21 and 121. That makes 142, where rounding the width 141.42 itself would give 141.
    const TRect r45 = RotatedBounds(100, 100, 45);
    EXPECT_EQ(r45.Width(), 142);
    EXPECT_EQ(r45.Height(), 142);
}

TEST(SampleBilinear, MixesTheTwoPixelsOnEitherSideOfThePosition) {
    // Columns 0, 100, 200, 200: at x = 1.6 the value lies between columns
    // 1 and 2 (0.4 of the way back from 2), so 160. Taking the nearest
    // pixel (2) and stepping toward column 3 would give 200.
    TBitmap bmp(4, 2);
    const int grey[4] = {0, 100, 200, 200};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            bmp.SetPixel(x, y, RGBColor(grey[x], grey[x], grey[x]));
    TBmpScan scan;
    AttachGraphic(scan, &bmp);
    struct Case {
        double X, Y;
        int Expected;
    };
    // Positions slightly outside, such as x = -0.4 or (3.4, 1.3) on this 4 x 2 bitmap, take the
    // value of the nearest edge pixels instead of failing.
    const Case cases[] = {
        {1.6, 0, 160}, {1.4, 0, 140},   {0.5, 0.5, 50}, {2.0, 1.0, 200},
        {-0.4, 0, 0},  {3.4, 1.3, 200}, {0.25, 0, 25},  {0.005, 0, 0}, // 0.5 rounds to even 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y);
        // Starting from 1 keeps an unwritten buffer from passing where 0 is expected.
        std::uint8_t out[3] = {1, 1, 1};
        ASSERT_TRUE(SampleBilinear(scan, c.X, c.Y, out));
        EXPECT_EQ(out[0], c.Expected);
        EXPECT_EQ(out[2], c.Expected);
    }
    // A scan with no bitmap attached must be refused through the return value.
    TBmpScan none;
    std::uint8_t out[3];
    EXPECT_FALSE(SampleBilinear(none, 0, 0, out));
}

TEST(RotateFree, WritesOnlyTheDestinationWorkingArea) {
    TBitmap src(10, 10);
    src.Fill(clWhite);
    TBitmap dst(20, 20);
    dst.Fill(clRed);
    TBmpScan s, d;
    AttachGraphic(s, &src);
    AttachGraphic(d, &dst);
    // The working area covers pixels 5 to 14 both ways, exactly the size of the source. The checks
    // below take its first and last pixel and the neighbours just outside, which must stay red.
    ASSERT_TRUE(SetScanArea(d, 5, 5, 10, 10));
    RotateFree(s, d, 5, 5, 0);
    EXPECT_EQ(dst.Pixel(4, 4), clRed);
    EXPECT_EQ(dst.Pixel(5, 5), clWhite);
    EXPECT_EQ(dst.Pixel(14, 14), clWhite);
    EXPECT_EQ(dst.Pixel(15, 15), clRed);
    // A scan of another depth is left alone.
    TBitmap wide(10, 10, pf32bit);
    // The new bitmap is never filled and the source is white, so a black pixel afterwards shows
    // that nothing was written.
    TBmpScan w;
    AttachGraphic(w, &wide);
    RotateFree(s, w, 5, 5, 0);
    EXPECT_EQ(wide.Pixel(5, 5), clBlack);
}

TEST(MapRect, ScalesCornersBetweenSizes) {
    struct Case {
        TRect R, From, To, Expected;
    };
    // Each coordinate is taken relative to From, multiplied by To's size, divided by From's size
    // and moved by To's origin. In the offset case, Left is (20 - 10) * 40 / 20 + 100 = 120.
    const Case cases[] = {
        // The stored-crop example: 400 x 300 reference, 4000 x 3000 picture.
        {{100, 50, 300, 250}, {0, 0, 400, 300}, {0, 0, 4000, 3000}, {1000, 500, 3000, 2500}},
        // Exact halves round to even: 1 * 1 / 2 = 0.5 -> 0, 3 * 1 / 2 = 1.5 -> 2.
        {{1, 1, 3, 3}, {0, 0, 2, 2}, {0, 0, 1, 1}, {0, 0, 2, 2}},
        // Offsets of both rectangles.
        {{20, 20, 30, 30}, {10, 10, 30, 30}, {100, 200, 140, 240}, {120, 220, 140, 240}},
        // Zero-sized reference: every point is (0, 0).
        {{100, 50, 300, 250}, {0, 0, 0, 300}, {0, 0, 4000, 3000}, {0, 0, 0, 0}},
        // Products beyond 32 bits: 40000 * 60000 / 50000.
        {{40000, 0, 50000, 1}, {0, 0, 50000, 1}, {0, 0, 60000, 1}, {48000, 0, 60000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.R.Left << "," << c.R.Top);
        EXPECT_EQ(MapRect(c.R, c.From, c.To), c.Expected);
    }
}

TEST(StoredCrop, CropsTheMappedRectangleOfTheBase) {
    TStoredCrop crop;
    crop.Enabled = true;
    crop.Rect = {100, 50, 300, 250};
    crop.RefWidth = 400;
    crop.RefHeight = 300;
    ASSERT_TRUE(CropApplies(crop));
    EXPECT_EQ(CropSourceRect(crop, 4000, 3000), (TRect{1000, 500, 3000, 2500}));

    // The same on a 40 x 30 picture: a 20 x 20 view from (10, 5).
    const TBitmap base = Pattern(40, 30);
    // The picture is a tenth of the reference size, so 100, 50, 300, 250 become 10, 5, 30, 25.
    // Right and bottom are exclusive, which leaves 20 x 20.
    const TRect s = CropSourceRect(crop, 40, 30);
    ASSERT_EQ(s, (TRect{10, 5, 30, 25}));
    auto view = CropBitmap(base, s);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Width(), 20);
    ASSERT_EQ(view->Height(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(view->Pixel(x, y), base.Pixel(10 + x, 5 + y));
}

TEST(StoredCrop, EmptyDisabledOrOutsideCropsAreHandled) {
    TStoredCrop crop;
    crop.Enabled = true;
    crop.Rect = {300, 50, 100, 250}; // left > right: empty
    crop.RefWidth = 400;
    crop.RefHeight = 300;
    EXPECT_FALSE(CropApplies(crop));
    crop.Rect = {100, 50, 300, 250};
    crop.Enabled = false;
    EXPECT_FALSE(CropApplies(crop));
    crop.Enabled = true;
    // A zero reference size maps to nothing: the view becomes empty.
    crop.RefWidth = 0;
    EXPECT_TRUE(CropSourceRect(crop, 4000, 3000).IsEmpty());
    const TBitmap base = Pattern(8, 6);
    // An empty rectangle gives an empty bitmap, not null, so callers have to test for both.
    auto empty = CropBitmap(base, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Empty());
    // A rectangle reaching past the picture keeps only the part inside it.
    crop.RefWidth = 400;
    // Scaled by a tenth this is 20, 15, 90, 80, and the far edges are then cut to the picture's 40
    // x 30.
    crop.Rect = {200, 150, 900, 800};
    EXPECT_EQ(CropSourceRect(crop, 40, 30), (TRect{20, 15, 40, 30}));
    // Only columns 0 to 1 and rows 0 to 5 lie inside the 8 x 6 base. The cut moves the start to
    // (0, 0), so view and base coordinates agree.
    auto part = CropBitmap(base, {-3, -3, 2, 100});
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Width(), 2);
    EXPECT_EQ(part->Height(), 6);
    EXPECT_EQ(part->Pixel(1, 5), base.Pixel(1, 5));
}

TEST(StoredCrop, ComesFromThePictureInformationRecord) {
    PPictInfo p = nullptr;
    NewPictInfo(p);
    TPictInfoPtr info(p);
    // EditCropOn alone decides whether the crop is enabled; the other bit set here must not
    // matter. Settings 4 and 5 hold the reference size, 6 to 9 the left, top, right and bottom
    // edges.
    info->EditFlags = EditCropOn | 0x01;
    info->Setting4 = 400;
    info->Setting5 = 300;
    info->Setting6 = 100;
    info->Setting7 = 50;
    info->Setting8 = 0xFFFFFFFFu; // beyond int: held at the largest int
    info->Setting9 = 250;
    // The angle is stored in ten-thousandths of a degree, so 900000 reads as 90.0.
    info->FreeAngle = 900000;
    const TStoredCrop crop = StoredCropOf(*info);
    EXPECT_TRUE(crop.Enabled);
    EXPECT_EQ(crop.Rect, (TRect{100, 50, 2147483647, 250}));
    EXPECT_EQ(crop.RefWidth, 400);
    EXPECT_EQ(crop.RefHeight, 300);
    // The huge right edge still maps without overflow and ends at the picture's width, 4000.
    EXPECT_EQ(CropSourceRect(crop, 4000, 3000), (TRect{1000, 500, 4000, 2500}));
    EXPECT_DOUBLE_EQ(FreeAngleOf(*info), 90.0);
    // These bits don't include EditCropOn, so the crop is off although its rectangle is still
    // stored.
    info->EditFlags = 0x07;
    EXPECT_FALSE(StoredCropOf(*info).Enabled);
}
