/*
 * Checks bitmap scaling by feeding in tiny pictures whose results can be worked out by hand and
 * comparing exact pixel values. The choice of method is tested on sizes alone; the scaling tests
 * then cover averaging when shrinking, linear steps when enlarging, and both at once. Greyscale
 * strips are built and read back by two small helpers, so a whole result can be compared as a list
 * of numbers. Later tests cover input depths, refused sizes, a cache that counts how often it
 * scales, and sums beyond 32 bits.
 */
#include "viewer/Resample.h"

#include "platform/Types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A one-row or one-column bitmap of grey values (all three channels equal).
TBitmap GreyRow(const std::vector<int>& Values, bool Vertical = false) {
    // The same values can be laid along either axis, so one expected list can check both the
    // horizontal and the vertical pass.
    const int n = int(Values.size());
    TBitmap bmp(Vertical ? 1 : n, Vertical ? n : 1);
    for (int i = 0; i < n; ++i) {
        const int v = Values[std::size_t(i)];
        bmp.SetPixel(Vertical ? 0 : i, Vertical ? i : 0, RGBColor(v, v, v));
    }
    return bmp;
}

// Reads the red channel only, which is enough for grey input but would miss an error in green or
// blue. The order is row by row, left to right, and expected lists for pictures with several rows
// must follow it.
std::vector<int> Greys(const TBitmap& Bmp) {
    std::vector<int> out;
    for (int y = 0; y < Bmp.Height(); ++y)
        for (int x = 0; x < Bmp.Width(); ++x)
            out.push_back(GetRValue(Bmp.Pixel(x, y)));
    return out;
}

} // namespace

TEST(ChooseResampler, PicksByTheTwoRatios) {
    struct Case {
        int SrcW, SrcH, W, H;
        TResampler Expected;
    };
    // Enlarge and Shrink need both axes to change in the same direction. One unchanged axis is
    // enough for Mixed, as 10 x 10 to 10 x 5 shows, and Copy needs both sizes equal.
    const Case cases[] = {
        {10, 10, 10, 10, TResampler::Copy}, {10, 10, 20, 11, TResampler::Enlarge},
        {10, 10, 5, 9, TResampler::Shrink}, {10, 10, 10, 5, TResampler::Mixed},
        {10, 10, 20, 5, TResampler::Mixed}, {10, 10, 10, 20, TResampler::Mixed},
        {1, 1, 2, 2, TResampler::Enlarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.SrcW << "x" << c.SrcH << " -> " << c.W << "x" << c.H);
        EXPECT_EQ(ChooseResampler(c.SrcW, c.SrcH, c.W, c.H), c.Expected);
    }
}

TEST(ResizeBitmap, KeepsAUniformColourExactAtEverySize) {
    struct Case {
        int SrcW, SrcH, W, H;
    };
    // The sizes give uneven ratios and one-pixel sides, where fractional weights are most likely
    // to add up to slightly more or less than one. Such an error would shift the flat colour by a
    // step.
    const Case cases[] = {
        {7, 5, 3, 2}, {3, 2, 7, 5},   {5, 1, 1, 1},         {1, 1, 4, 3}, {6, 4, 6, 9},
        {1, 5, 3, 2}, {13, 11, 4, 9}, {640, 480, 437, 328}, {3, 3, 3, 3}, {2, 9, 5, 1},
    };
    // Three different channel values, so swapped channels fail here too, and 254 leaves room to
    // notice an overshoot to 255.
    const TColor colour = RGBColor(201, 37, 254);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.SrcW << "x" << c.SrcH << " -> " << c.W << "x" << c.H);
        TBitmap src(c.SrcW, c.SrcH);
        src.Fill(colour);
        auto out = ResizeBitmap(&src, c.W, c.H);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->Width(), c.W);
        ASSERT_EQ(out->Height(), c.H);
        ASSERT_EQ(out->PixelFormat(), pf24bit);
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                ASSERT_EQ(out->Pixel(x, y), colour) << x << "," << y;
    }
}

TEST(ResizeBitmap, AveragesAreasWhenShrinking) {
    // A 2 x 2 checker of black and white averages to 127.5, which rounds
    // to the even 128; exact halves always go to the even neighbour.
    struct Case {
        int A, B, Expected;
    };
    // Each pair has its mean at or beside a rounding decision: 0 and 1 give 0.5, which goes to 0,
    // while 1 and 2 give 1.5 and 2 and 3 give 2.5, which both go to 2. Plain rounding up would
    // turn the 0 into 1 and the last 2 into 3.
    const Case halves[] = {{0, 255, 128}, {0, 1, 0}, {1, 2, 2}, {2, 3, 2}, {10, 10, 10}};
    for (const Case& c : halves) {
        SCOPED_TRACE(::testing::Message() << c.A << "/" << c.B);
        // A fills one diagonal and B the other, so each row and each column already averages to (A
        // + B) / 2.
        TBitmap checker(2, 2);
        checker.SetPixel(0, 0, RGBColor(c.A, c.A, c.A));
        checker.SetPixel(1, 1, RGBColor(c.A, c.A, c.A));
        checker.SetPixel(1, 0, RGBColor(c.B, c.B, c.B));
        checker.SetPixel(0, 1, RGBColor(c.B, c.B, c.B));
        auto one = ResizeBitmap(&checker, 1, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->Pixel(0, 0), RGBColor(c.Expected, c.Expected, c.Expected));
    }
    // Three pixels into two: each result pixel covers one and a half
    // source pixels, the middle one shared half and half.
    auto two = ResizeBitmap(std::make_unique<TBitmap>(GreyRow({0, 30, 60})).get(), 2, 1);
    ASSERT_NE(two, nullptr);
    // Left: (0 + 30 / 2) / 1.5 = 10. Right: (30 / 2 + 60) / 1.5 = 50.
    EXPECT_EQ(Greys(*two), (std::vector<int>{10, 50}));
    // The temporary source lives until the end of this statement, long enough for the call; the
    // result is used after it is gone.
    auto down = ResizeBitmap(std::make_unique<TBitmap>(GreyRow({0, 30, 60}, true)).get(), 1, 2);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(Greys(*down), (std::vector<int>{10, 50}));
}

TEST(ResizeBitmap, InterpolatesLinearlyWhenEnlarging) {
    struct Case {
        std::vector<int> Source;
        int Width;
        std::vector<int> Expected;
    };
    // A result pixel i samples the source at (i + 0.5) * source / result - 0.5. For two pixels
    // made into four, i = 1 gives 0.25, hence 25 between 0 and 100.
    const Case cases[] = {
        // Centres aligned: positions -0.25, 0.25, 0.75, 1.25 (held at the edges).
        {{0, 100}, 4, {0, 25, 75, 100}},
        // The middle pixel sits exactly between the two: 127.5 rounds to 128.
        {{0, 255}, 3, {0, 128, 255}},
        {{1, 2}, 3, {1, 2, 2}},
        {{2, 3}, 3, {2, 2, 3}},
        {{50}, 5, {50, 50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        const TBitmap across = GreyRow(c.Source);
        auto wide = ResizeBitmap(&across, c.Width, 1);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(Greys(*wide), c.Expected);
        // The column must give the same numbers as the row, ties included, so the two axes cannot
        // round differently.
        const TBitmap down = GreyRow(c.Source, true);
        auto tall = ResizeBitmap(&down, 1, c.Width);
        ASSERT_NE(tall, nullptr);
        EXPECT_EQ(Greys(*tall), c.Expected);
    }
}

TEST(ResizeBitmap, MixedCaseShrinksOneAxisAndStretchesTheOther) {
    // 3 x 2 -> 2 x 4: across, areas of 1.5 pixels; down, linear steps.
    TBitmap src(3, 2);
    // Bottom is top plus 100, so after the across step the two rows are 10, 50 and 110, 150. A
    // quarter of the way down then adds 25, giving 35 and 75.
    const int top[3] = {0, 30, 60}, bottom[3] = {100, 130, 160};
    for (int x = 0; x < 3; ++x) {
        src.SetPixel(x, 0, RGBColor(top[x], top[x], top[x]));
        src.SetPixel(x, 1, RGBColor(bottom[x], bottom[x], bottom[x]));
    }
    // Guards the premise: if these sizes stopped choosing Mixed, the values below would no longer
    // test that path.
    ASSERT_EQ(ChooseResampler(3, 2, 2, 4), TResampler::Mixed);
    auto out = ResizeBitmap(&src, 2, 4);
    ASSERT_NE(out, nullptr);
    // Rows at source positions -0.25 (held), 0.25, 0.75, 1.25 (held).
    EXPECT_EQ(Greys(*out), (std::vector<int>{10, 50, 35, 75, 85, 125, 110, 150}));
}

TEST(ResizeBitmap, KeepsTheChannelsApart) {
    TBitmap src(2, 1);
    // Red and green run in opposite directions and both meet at 127.5, rounded to 128, while blue
    // averages 10 and 30 to 20.
    src.SetPixel(0, 0, RGBColor(255, 0, 10));
    src.SetPixel(1, 0, RGBColor(0, 255, 30));
    auto out = ResizeBitmap(&src, 1, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Pixel(0, 0), RGBColor(128, 128, 20));
}

TEST(ResizeBitmap, ReadsOtherDepthsAndGivesTwentyFourBits) {
    for (TPixelFormat format : {pf32bit, pf8bit, pf16bit, pf1bit}) {
        SCOPED_TRACE(int(format));
        // Black and white are used because even one bit per pixel can hold them, so the same exact
        // result is expected from each depth.
        TBitmap src(4, 2, format);
        src.Fill(clWhite);
        // The left 2 x 2 block is black and the right one white. Each result pixel covers one
        // whole block, so no greys arise.
        src.SetPixel(0, 0, clBlack);
        src.SetPixel(1, 0, clBlack);
        src.SetPixel(0, 1, clBlack);
        src.SetPixel(1, 1, clBlack);
        auto out = ResizeBitmap(&src, 2, 1);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->PixelFormat(), pf24bit);
        EXPECT_EQ(out->Pixel(0, 0), clBlack);
        EXPECT_EQ(out->Pixel(1, 0), clWhite);
        // An unchanged size must still convert the depth, not just duplicate the source in its own
        // format.
        auto same = ResizeBitmap(&src, 4, 2);
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->PixelFormat(), pf24bit);
        EXPECT_EQ(same->Pixel(3, 1), clWhite);
    }
}

TEST(ResizeBitmap, SameSizeIsAPlainCopy) {
    TBitmap src(5, 3);
    // Red depends on x and green on y, so each pixel is unique and a shifted or transposed copy
    // fails. The largest values, 200 and 160, stay within a byte.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.SetPixel(x, y, RGBColor(x * 50, y * 80, x * y));
    auto out = ResizeBitmap(&src, 5, 3);
    ASSERT_NE(out, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out->Pixel(x, y), src.Pixel(x, y));
}

TEST(ResizeBitmap, RefusesWhatCannotBeMade) {
    TBitmap src(4, 4);
    EXPECT_EQ(ResizeBitmap(nullptr, 2, 2), nullptr);
    EXPECT_EQ(ResizeBitmap(&src, 0, 2), nullptr);
    EXPECT_EQ(ResizeBitmap(&src, 2, -1), nullptr);
    TBitmap empty;
    EXPECT_EQ(ResizeBitmap(&empty, 2, 2), nullptr);
    // 20000 x 20000 at three bytes a pixel is beyond the 1 GiB limit.
    EXPECT_EQ(ResizeBitmap(&src, 20000, 20000), nullptr);
    TBitmap dest(3, 3);
    // The mark shows that a refused call leaves the destination's size and pixels as they were.
    dest.SetPixel(1, 1, clRed);
    EXPECT_FALSE(ResampleInto(src, dest, 0, 0));
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Pixel(1, 1), clRed);
}

TEST(TScaledCopy, ScalesOncePerPictureAndSize) {
    TBitmap photo(40, 30);
    photo.Fill(RGBColor(10, 20, 30));
    TScaledCopy cache;
    const TBitmap* first = cache.Get(photo, 20, 15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 20);
    EXPECT_EQ(first->Pixel(7, 7), RGBColor(10, 20, 30));
    // The same pointer comes back, and the count below confirms that no second scaling took place.
    EXPECT_EQ(cache.Get(photo, 20, 15), first); // a repaint
    EXPECT_EQ(cache.ScaleCount(), 1);
    // The picture's own size needs no copy at all.
    EXPECT_EQ(cache.Get(photo, 40, 30), &photo);
    EXPECT_EQ(cache.ScaleCount(), 1);
    ASSERT_NE(cache.Get(photo, 10, 8), nullptr);
    EXPECT_EQ(cache.ScaleCount(), 2);
    EXPECT_EQ(cache.Get(photo, 10, 8)->Height(), 8);
    EXPECT_EQ(cache.ScaleCount(), 2);
    // Another picture, or a cleared cache, scales again.
    TBitmap other(40, 30);
    other.Fill(clWhite);
    // This picture has the same size as the last one and asks for the same result size, so a cache
    // that compared sizes alone would return the old colour.
    EXPECT_EQ(cache.Get(other, 10, 8)->Pixel(0, 0), clWhite);
    EXPECT_EQ(cache.ScaleCount(), 3);
    cache.Clear();
    // Without the Clear, this repeated request would be answered from the cache and the count
    // would stay at 3.
    ASSERT_NE(cache.Get(other, 10, 8), nullptr);
    EXPECT_EQ(cache.ScaleCount(), 4);
    // A picture that was resized in place is not mistaken for the old one.
    ASSERT_TRUE(other.SetSize(80, 60));
    ASSERT_NE(cache.Get(other, 10, 8), nullptr);
    EXPECT_EQ(cache.ScaleCount(), 5);
    EXPECT_EQ(cache.Get(other, 0, 8), nullptr);
}

TEST(ResizeBitmap, SumsAVeryWidePictureWithoutOverflow) {
    // 20 million white pixels add up to 5.1e9, beyond 32 bits.
    TBitmap wide(20000000, 1);
    // Setting whole bytes makes the row white in one go, much quicker than 20 million SetPixel
    // calls.
    std::memset(wide.ScanLine(0), 0xFF, std::size_t(wide.BytesPerLine()));
    auto one = ResizeBitmap(&wide, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Pixel(0, 0), clWhite);
    wide.SetPixel(0, 0, clBlack); // one black pixel in 20 million changes nothing
    // The mean is now 255 - 255 / 20000000, about 254.99999, which must round to 255 and not be
    // cut to 254.
    one = ResizeBitmap(&wide, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Pixel(0, 0), clWhite);
}
