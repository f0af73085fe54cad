#include "controls/MacShadow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A white 24-bit bitmap with its row table.
struct TWhiteScan {
    TBitmap Bmp;
    TBmpScan Scan;
    TWhiteScan(int W, int H) : Bmp(W, H) {
        Bmp.Fill(clWhite);
        AttachGraphic(Scan, &Bmp);
    }
    int Gray(int X, int Y) const { return Bmp.Pixel(X, Y) & 0xFF; }
};

std::vector<int> Row(const TWhiteScan& S, int Y, int X0, int Count) {
    std::vector<int> v;
    for (int i = 0; i < Count; ++i)
        v.push_back(S.Gray(X0 + i, Y));
    return v;
}

std::vector<int> Column(const TWhiteScan& S, int X, int Y0, int Count) {
    std::vector<int> v;
    for (int i = 0; i < Count; ++i)
        v.push_back(S.Gray(X, Y0 + i));
    return v;
}

} // namespace

TEST(TMacRectShadow, CardShadowStripsHaveTheirProfiles) {
    TWhiteScan s(60, 50);
    DropShadowOn(MacRectShadow(), s.Scan, Rect(10, 10, 40, 30), 0);
    // Right strip, on any row between S and h: outward from the edge.
    const std::vector<int> right = {183, 187, 197, 206, 223, 239, 255};
    EXPECT_EQ(Row(s, 20, 40, 7), right);
    EXPECT_EQ(Row(s, 29, 40, 7), right);
    // Bottom strip, on any column between S and w.
    const std::vector<int> bottom = {183, 187, 197, 207, 224, 239, 255};
    EXPECT_EQ(Column(s, 20, 30, 7), bottom);
    EXPECT_EQ(Column(s, 39, 30, 7), bottom);
    // Corner piece: 189 at its inner corner, 255 at its outer corner.
    EXPECT_EQ(s.Gray(40, 30), 189);
    EXPECT_EQ(s.Gray(46, 36), 255);
    // The rectangle itself and everything beyond the shadow stay white.
    EXPECT_EQ(s.Gray(25, 20), 255);
    EXPECT_EQ(s.Gray(47, 20), 255);
    EXPECT_EQ(s.Gray(20, 37), 255);
    // Start pieces fade in: lighter at the start than where the strip begins.
    EXPECT_GT(s.Gray(10, 30), s.Gray(16, 30));
    EXPECT_GT(s.Gray(40, 10), s.Gray(40, 16));
}

TEST(TMacRectShadow, ShadowFallsOffSmoothlyEverywhere) {
    // Every step between neighbours outside the rectangle is small, across
    // the joins of strips, start pieces and corner included.
    TWhiteScan s(80, 80);
    DropShadowOn(MacRectShadowLarge(), s.Scan, Rect(10, 10, 50, 50), 0);
    auto outside = [](int X, int Y) { return X >= 50 || Y >= 50; };
    for (int y = 10; y < 62; ++y)
        for (int x = 10; x < 62; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (outside(x, y) && outside(x + 1, y)) {
                ASSERT_LE(std::abs(s.Gray(x + 1, y) - s.Gray(x, y)), 20);
            }
            if (outside(x, y) && outside(x, y + 1)) {
                ASSERT_LE(std::abs(s.Gray(x, y + 1) - s.Gray(x, y)), 20);
            }
        }
    // Darkest next to the rectangle, brighter outward.
    for (int i = 0; i + 1 < 11; ++i)
        EXPECT_LE(s.Gray(50 + i, 30), s.Gray(51 + i, 30));
}

TEST(TMacRectShadow, DrawsNothingForSmallRectanglesAndStaysInTheBitmap) {
    struct Case {
        TRect R;
    };
    const Case cases[] = {
        {Rect(0, 0, 4, 20)}, {Rect(0, 0, 20, 4)}, {Rect(0, 0, 7, 20)}, {Rect(0, 0, 20, 7)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.R.Right);
        TWhiteScan s(30, 30);
        DropShadowOn(MacRectShadow(), s.Scan, c.R, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(s.Gray(x, y), 255);
    }
    // A rectangle reaching the bitmap's right and bottom edges: the shadow
    // falls outside and nothing is written out of bounds (ASan watches).
    TWhiteScan edge(20, 20);
    DropShadowOn(MacRectShadow(), edge.Scan, Rect(5, 5, 20, 20), 0);
    DropShadowOn(MacRectShadow(), edge.Scan, Rect(5, 5, 18, 18), 0);
    EXPECT_EQ(edge.Gray(18, 12), 183);
    EXPECT_EQ(edge.Gray(12, 18), 183);
}

TEST(TMacRectShadow, ClippedShadowStaysInsideTheClip) {
    TWhiteScan s(60, 50);
    MacRectShadow().BindScan(&s.Scan);
    MacRectShadow().DrawDropShadowClipped(Rect(10, 10, 40, 30), Rect(0, 0, 43, 60), 0);
    EXPECT_EQ(Row(s, 20, 40, 4), (std::vector<int>{183, 187, 197, 255}));
    EXPECT_EQ(s.Gray(20, 30), 183);
}

TEST(TMacFrameShadow, CornersAndEdgesHaveTheirValues) {
    TWhiteScan s(255, 155);
    FrameShadowOn(MacFrameShadow(), s.Scan, Rect(0, 0, 255, 155), clBlack, 0);
    EXPECT_EQ(s.Gray(0, 0), 120);
    EXPECT_EQ(s.Gray(254, 0), 103);
    EXPECT_EQ(s.Gray(0, 154), 96);
    EXPECT_EQ(s.Gray(254, 154), 82);
    EXPECT_EQ(s.Gray(127, 0), 178); // top edge
    EXPECT_EQ(s.Gray(0, 77), 166);  // left edge
    // At depth 31 the shadow is almost gone; beyond it nothing changes.
    EXPECT_GE(s.Gray(127, 31), 245);
    EXPECT_GE(s.Gray(31, 31), 240);
    EXPECT_EQ(s.Gray(127, 32), 255);
    EXPECT_EQ(s.Gray(127, 77), 255);
    // Smooth: rising inward along each edge, and no seams at the corners.
    for (int d = 0; d + 1 < 32; ++d) {
        EXPECT_LE(s.Gray(127, d), s.Gray(127, d + 1));
        EXPECT_LE(s.Gray(d, 77), s.Gray(d + 1, 77));
        EXPECT_LE(s.Gray(254 - d, 77), s.Gray(253 - d, 77));
        EXPECT_LE(s.Gray(127, 154 - d), s.Gray(127, 153 - d));
    }
    for (int y = 0; y < 155; ++y)
        for (int x = 0; x + 1 < 255; ++x)
            ASSERT_LE(std::abs(s.Gray(x + 1, y) - s.Gray(x, y)), 40) << x << "," << y;
}

TEST(TMacFrameShadow, BlendsTowardTheColourAndHonoursLightening) {
    TWhiteScan s(64, 64);
    FrameShadowOn(MacFrameShadow(), s.Scan, Rect(0, 0, 64, 64), RGBColor(255, 0, 0), 0);
    // Red stays full; green and blue go to the mask value 120.
    EXPECT_EQ(s.Bmp.Pixel(0, 0), RGBColor(255, 120, 120));
    TWhiteScan light(64, 64);
    FrameShadowOn(MacFrameShadow(), light.Scan, Rect(0, 0, 64, 64), clBlack, 100);
    EXPECT_EQ(light.Gray(0, 0), 220);
    EXPECT_EQ(light.Gray(32, 20), 255); // capped at 255: untouched
    // A rectangle outside the bitmap changes nothing.
    TWhiteScan none(20, 20);
    FrameShadowOn(MacFrameShadow(), none.Scan, Rect(30, 30, 60, 60), clBlack, 0);
    EXPECT_EQ(none.Gray(19, 19), 255);
}
