#include "controls/MacProgressFill.h"

#include <gtest/gtest.h>

#include <climits>

TEST(ProgressFill, ClampsRoundsHalfToEvenAndStopsOneShortOfTheWidth) {
    struct Case {
        int Width, Pos, Min, Max;
        int Last;
    };
    const Case cases[] = {
        {100, 0, 0, 9, 0},   // nothing yet
        {100, -5, 0, 9, 0},  // below the range: clamped
        {100, 1, 0, 9, 11},  // 11.11 -> 11
        {100, 9, 0, 9, 99},  // full: width - 1
        {100, 10, 0, 9, 99}, // the scan's last Position N above PMax N - 1
        {5, 1, 0, 2, 2},     // 2.5 -> 2 (half to even)
        {7, 1, 0, 2, 4},     // 3.5 -> 4
        {100, 3, 5, 5, 0},   // PMin = PMax: empty fill
        {100, 3, 7, 2, 0},   // PMin > PMax
        {561, 1, 0, 560, 1}, // fill 1: two columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Width << " " << c.Pos << " " << c.Min << ".." << c.Max);
        const TProgressFill f = ProgressFill(c.Width, c.Pos, c.Min, c.Max, false, 0);
        EXPECT_EQ(f.Last, c.Last);
        EXPECT_EQ(f.Phase, c.Last);
    }
    const TProgressFill step = ProgressFill(100, 3, 0, 9, true, 0x0FFFFFFF);
    EXPECT_EQ(step.Last, 99);
    EXPECT_EQ(step.Phase, 0x0FFFFFFF);
}

TEST(CopyBarTile, RepeatsTheTileShiftedByThePhase) {
    TBitmap tile(4, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            tile.SetPixel(x, y, RGBColor(10 * x, y, 0));
    TBitmap canvas(12, 2);
    canvas.Fill(clWhite);
    TBmpScan tileScan, canvasScan;
    AttachGraphic(tileScan, &tile);
    AttachGraphic(canvasScan, &canvas);
    const TProgressFill fill{5, 5}; // columns 2..7, source column (x + 5) mod 4
    CopyBarTile(canvasScan, tileScan, 2, fill);
    EXPECT_EQ(canvas.Pixel(1, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(8, 0), clWhite);
    for (int x = 2; x <= 7; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(canvas.Pixel(x, y), RGBColor(10 * ((x + 5) % 4), y, 0)) << x;
    // Last 0 copies nothing; a phase near the int limit does not overflow.
    TBitmap again(12, 2);
    again.Fill(clWhite);
    TBmpScan againScan;
    AttachGraphic(againScan, &again);
    CopyBarTile(againScan, tileScan, 0, {0, 0});
    EXPECT_EQ(again.Pixel(0, 0), clWhite);
    CopyBarTile(againScan, tileScan, 0, {11, INT_MAX});
    EXPECT_EQ(again.Pixel(11, 1), RGBColor(10 * int((11LL + INT_MAX) % 4), 1, 0));
}
