/*
 * Pins down how bitmaps are created, viewed through a TBmpScan, fitted into boxes and loaded from
 * JPEG bytes in memory. A scan joins a bitmap to a table of row pointers and a working area, and
 * either owns the bitmap through Owned or only borrows it. The tests take a scan through
 * attaching, clipping, resizing, detaching, copying and freeing, and check after a step which of
 * these parts survive. A bitmap resized directly needs RefreshScan before its row table is used
 * again. Sizes, areas, fitting rules and bad JPEG input run from tables, with a trace that names
 * the failing row.
 */
#include "platform/MaskImage.h"

#include "tests/support/ExifJpegBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// ---- Bitmap creation ---------------------------------------------------

TEST(CreateBitmapTest, BitsChooseTheFormatAndRefusedSizesGiveNull) {
    // Where Made is false the Format is only a filler, because the loop leaves such a row before
    // comparing it. A size of 0 x 0 is not refused: it gives an empty bitmap, while a negative
    // side gives null.
    const struct {
        int Width, Height, Bits;
        bool Made;
        TPixelFormat Format;
    } cases[] = {
        {10, 5, 24, true, pf24bit},  {10, 5, 12, true, pf24bit}, // unknown: the default
        {10, 5, 0, true, pf24bit},   {3, 2, 1, true, pf1bit},
        {3, 2, 4, true, pf4bit},     {3, 2, 8, true, pf8bit},
        {3, 2, 16, true, pf16bit},   {3, 2, 32, true, pf32bit},
        {0, 0, 24, true, pf24bit},   {-1, 5, 24, false, pf24bit},
        {5, -1, 24, false, pf24bit}, {100000, 100000, 24, false, pf24bit}, // beyond MaxBitmapBytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << "@" << c.Bits);
        const auto bmp = CreateBitmap(c.Width, c.Height, c.Bits);
        // This has to stop the test on a mismatch: going on with a null bitmap in a row that
        // expects one would skip its checks unnoticed.
        ASSERT_EQ(bmp != nullptr, c.Made);
        if (!bmp)
            continue;
        EXPECT_EQ(bmp->Width(), c.Width);
        EXPECT_EQ(bmp->Height(), c.Height);
        EXPECT_EQ(bmp->PixelFormat(), c.Format);
    }
    const auto empty = CreateBitmap(0, 0, 24);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Empty());

    // Rect takes left, top, right and bottom, so the size is 13 - 10 = 3 by 25 - 20 = 5 and the
    // rectangle's position plays no part.
    const auto forRect = CreateBitmapForRect(Rect(10, 20, 13, 25), 24);
    ASSERT_NE(forRect, nullptr);
    EXPECT_EQ(forRect->Width(), 3);
    EXPECT_EQ(forRect->Height(), 5);
}

// ---- Row table ---------------------------------------------------------

void ExpectArea(const TBmpScan& Scan, int X, int Y, int W, int H) {
    EXPECT_EQ(Scan.X, X);
    EXPECT_EQ(Scan.Y, Y);
    EXPECT_EQ(Scan.Width, W);
    EXPECT_EQ(Scan.Height, H);
}

// Compares row addresses, not pixels, so a table left over from an earlier allocation is caught
// even if the picture looks the same. BmpRect must cover the whole bitmap whatever the working
// area is. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectLinesMatch(const TBmpScan& Scan) {
    ASSERT_NE(Scan.Bmp, nullptr);
    ASSERT_EQ(Scan.Lines.size(), static_cast<std::size_t>(Scan.Bmp->Height()));
    for (int row = 0; row < Scan.Bmp->Height(); ++row)
        EXPECT_EQ(Scan.Lines[static_cast<std::size_t>(row)], Scan.Bmp->ScanLine(row)) << row;
    EXPECT_EQ(Scan.BmpRect, Rect(0, 0, Scan.Bmp->Width(), Scan.Bmp->Height()));
}

TEST(BmpScanTest, AttachFillsTheRowTableAndKeepsTheOrigin) {
    TBitmap bmp(5, 3);
    TBmpScan scan;
    // A non-zero origin is set first, since with 0, 0 one could not tell an attach that keeps it
    // from one that resets it.
    scan.X = 2;
    scan.Y = 1;
    AttachScan(scan, &bmp);
    ExpectLinesMatch(scan);
    ExpectArea(scan, 2, 1, 5, 3); // X and Y are kept, as the routine says

    // Unlike AttachScan, this also moves the origin back to 0, 0, so the area is the whole bitmap.
    AttachGraphic(scan, &bmp);
    ExpectArea(scan, 0, 0, 5, 3);

    // Rows move when the size changes; RefreshScan follows them.
    ASSERT_TRUE(bmp.SetSize(40, 30));
    RefreshScan(scan);
    ExpectLinesMatch(scan);
    ExpectArea(scan, 0, 0, 40, 30);

    // Attaching null drops the bitmap and the rows but leaves the old numbers in the area, so
    // Width and Height alone do not tell whether a scan has a bitmap.
    AttachScan(scan, nullptr);
    EXPECT_EQ(scan.Bmp, nullptr);
    EXPECT_TRUE(scan.Lines.empty());
    ExpectArea(scan, 0, 0, 40, 30); // nothing else changes
}

// The area is cut to the part inside the bitmap. For -2, -3 with 5 x 5 the columns run from -2 to
// 2 and the rows from -3 to 1; inside 4 x 4 that leaves columns 0 to 2 and rows 0 to 1, so 3 x 2
// at 0, 0. When nothing is left the result is false and all four values become 0. The INT_MAX rows
// need an end computed without overflowing int.
TEST(BmpScanTest, SetScanAreaClipsToTheBitmap) {
    TBitmap bmp(4, 4);
    const struct {
        int X, Y, W, H;
        bool Result;
        int EX, EY, EW, EH;
    } cases[] = {
        {1, 1, 2, 2, true, 1, 1, 2, 2},
        {-2, -3, 5, 5, true, 0, 0, 3, 2},
        {3, 3, 10, 10, true, 3, 3, 1, 1},
        {10, 10, 2, 2, false, 0, 0, 0, 0},          // wholly outside
        {-5, 0, 5, 4, false, 0, 0, 0, 0},           // touches the left edge only
        {1, 1, 0, 2, false, 0, 0, 0, 0},            // empty
        {1, 1, -2, 2, false, 0, 0, 0, 0},           // negative
        {1, 0, INT_MAX, INT_MAX, true, 1, 0, 3, 4}, // X + Width beyond int
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " " << c.W << "x" << c.H);
        TBmpScan scan;
        // A fresh scan for each row keeps the area clipped by one case out of the next.
        AttachGraphic(scan, &bmp);
        EXPECT_EQ(SetScanArea(scan, c.X, c.Y, c.W, c.H), c.Result);
        ExpectArea(scan, c.EX, c.EY, c.EW, c.EH);
    }
    TBmpScan none;
    // The stale width shows that a scan without a bitmap gets its area cleared and is not merely
    // left alone.
    none.Width = 3;
    EXPECT_FALSE(SetScanArea(none, 0, 0, 1, 1));
    ExpectArea(none, 0, 0, 0, 0);
}

// True means that a new bitmap was made. False has two meanings, a size that already fits and a
// size that was refused, so a caller has to look at scan.Bmp to tell them apart.
TEST(BmpScanTest, EnsureScanSizeMakesABitmapOnlyWhenTheSizeChanges) {
    TBmpScan scan;
    EXPECT_TRUE(EnsureScanSize(scan, 8, 6, 24));
    ExpectLinesMatch(scan);
    ExpectArea(scan, 0, 0, 8, 6);
    TBitmap* first = scan.Bmp;

    EXPECT_FALSE(EnsureScanSize(scan, 8, 6, 24));
    EXPECT_EQ(scan.Bmp, first);

    EXPECT_TRUE(EnsureScanSize(scan, 5, 6, 24));
    ExpectLinesMatch(scan);
    EXPECT_EQ(scan.Bmp->Width(), 5);

    // Only the first refusal meets a scan that still holds the 5 x 6 bitmap; the later ones start
    // from the emptied scan and must leave it empty.
    for (const auto& size : {std::pair{0, 6}, std::pair{5, -1}, std::pair{100000, 100000}}) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        EXPECT_FALSE(EnsureScanSize(scan, size.first, size.second, 24));
        EXPECT_EQ(scan.Bmp, nullptr);
        EXPECT_TRUE(scan.Lines.empty());
        ExpectArea(scan, 0, 0, 0, 0); // no working area without a bitmap
    }
}

// Covers the two ways a scan lets go of a borrowed bitmap: replacing it for a new size and
// FreeScan. The bitmap is declared before the scan, so it also outlives the scan's destructor.
TEST(BmpScanTest, ABitmapFromOutsideIsNeverFreedByTheScan) {
    // Under the address sanitizer a free of `outside` would be reported at
    // its use below.
    TBitmap outside(4, 4);
    outside.Fill(clRed);
    TBmpScan scan;
    AttachGraphic(scan, &outside);
    EXPECT_TRUE(EnsureScanSize(scan, 2, 2, 24));
    EXPECT_NE(scan.Bmp, &outside);

    // The scan owns its 2 x 2 bitmap by now, so this goes from an owned bitmap back to a borrowed
    // one, and FreeScan must then forget the pointer without freeing it.
    AttachGraphic(scan, &outside);
    FreeScan(scan);
    EXPECT_EQ(scan.Bmp, nullptr);
    EXPECT_TRUE(scan.Lines.empty());
    EXPECT_EQ(outside.Pixel(3, 3), clRed);
}

TEST(BmpScanTest, DetachKeepsTheBitmapFreeDropsIt) {
    TBmpScan scan;
    ASSERT_TRUE(NewScanBitmap(scan, 6, 4, 24));
    TBitmap* bmp = scan.Bmp;
    ASSERT_TRUE(SetScanArea(scan, 1, 1, 2, 2));

    // Detaching empties the row table and sets the width and height to 0, but X, Y and the bitmap
    // stay. That is why RefreshScan can rebuild the rows below; it also resets the origin from 1,
    // 1 to 0, 0.
    DetachScan(scan);
    EXPECT_EQ(scan.Bmp, bmp);
    EXPECT_TRUE(scan.Lines.empty());
    ExpectArea(scan, 1, 1, 0, 0);

    RefreshScan(scan);
    ExpectLinesMatch(scan);
    ExpectArea(scan, 0, 0, 6, 4);

    FreeScan(scan);
    EXPECT_EQ(scan.Bmp, nullptr);
    EXPECT_EQ(scan.Owned, nullptr);

    // A refused size frees the scan.
    ASSERT_TRUE(NewScanBitmap(scan, 6, 4, 24));
    EXPECT_FALSE(NewScanBitmap(scan, -1, 4, 24));
    EXPECT_EQ(scan.Bmp, nullptr);
    ExpectArea(scan, 0, 0, 0, 0);
}

TEST(BmpScanTest, CopyScanSharesTheBitmapCopyScanAreaOnlyTheArea) {
    TBmpScan source;
    ASSERT_TRUE(NewScanBitmap(source, 6, 4, 24));
    ASSERT_TRUE(SetScanArea(source, 1, 2, 3, 1));

    TBmpScan dest;
    // The copy borrows: its bitmap and row pointers are good only as long as the source keeps that
    // bitmap.
    CopyScan(source, dest);
    EXPECT_EQ(dest.Bmp, source.Bmp);
    EXPECT_EQ(dest.Owned, nullptr); // the source keeps it
    EXPECT_EQ(dest.Lines, source.Lines);
    ExpectArea(dest, 1, 2, 3, 1);

    TBmpScan areaOnly;
    CopyScanArea(source, areaOnly);
    EXPECT_EQ(areaOnly.Bmp, nullptr);
    EXPECT_TRUE(areaOnly.Lines.empty());
    ExpectArea(areaOnly, 1, 2, 3, 1);
}

TEST(BmpScanTest, CopyGraphicToScanMakesA24BitCopy) {
    TBitmap palette(3, 2, pf8bit);
    // Only entry 1 has the colour and all others are black, so the right bytes below can come only
    // from a lookup through the palette.
    palette.Palette().assign(256, 0);
    palette.Palette()[1] = RGBColor(10, 20, 30);
    palette.Fill(RGBColor(10, 20, 30));
    TBmpScan scan;
    CopyGraphicToScan(&palette, scan);
    ASSERT_NE(scan.Bmp, nullptr);
    EXPECT_NE(scan.Bmp, &palette);
    EXPECT_EQ(scan.Bmp->PixelFormat(), pf24bit);
    ExpectLinesMatch(scan);
    ExpectArea(scan, 0, 0, 3, 2);
    // Blue, green, red in the row.
    EXPECT_EQ(scan.Lines[1][6], 30);
    // A pixel takes 3 bytes, so bytes 6 to 8 are the pixel at x = 2, the last one of row 1.
    EXPECT_EQ(scan.Lines[1][7], 20);
    EXPECT_EQ(scan.Lines[1][8], 10);

    // The scan still holds the copy made above, so a null Bmp here shows that an empty source
    // clears the scan instead of leaving the old picture.
    TBitmap empty;
    CopyGraphicToScan(&empty, scan);
    EXPECT_EQ(scan.Bmp, nullptr);
    CopyGraphicToScan(static_cast<const TBitmap*>(nullptr), scan);
    EXPECT_EQ(scan.Bmp, nullptr);
    EXPECT_EQ(CopyToBitmap24(static_cast<const TBitmap*>(nullptr)), nullptr);
}

// ---- Fitting rules -----------------------------------------------------

enum TRule { rFitSize, rShrinkCentered, rFitInBox, rFitInArea, rFitAlways };

// The first three rules get only the size of the box and answer relative to 0, 0, so their rows
// use boxes that start there. The last two get the whole area and add its corner: 640 x 480 in an
// area at 10, 20 lands at 10 + 192 = 202 and 20 + 144 = 164.
TRect Apply(TRule Rule, int W, int H, const TRect& Box) {
    switch (Rule) {
    case rFitSize:
        return FitSize(W, H, Box.Width(), Box.Height());
    case rShrinkCentered:
        return ShrinkCentered(W, H, Box.Width(), Box.Height());
    case rFitInBox:
        return FitInBox(W, H, Box.Width(), Box.Height());
    case rFitInArea:
        return FitInArea(W, H, Box);
    case rFitAlways:
        return FitAlways(W, H, Box);
    }
    return {};
}

// The rules differ in whether they enlarge and how they round the centring offset. FitInBox keeps
// a smaller picture as it is, while FitAlways scales 100 x 50 up to 400 x 200. With a side of 1
// left in 100, FitInBox rounds 49.5 to 50 but FitAlways truncates it to 49. A side that would
// round to 0 becomes 1, as the INT_MAX rows show.
TEST(FittingRulesTest, Table) {
    const TRect box = Rect(0, 0, 1024, 768);
    const struct {
        TRule Rule;
        int W, H;
        TRect Box; // the box's size, or the area
        TRect Expected;
    } cases[] = {
        // A picture smaller in both dimensions keeps its size, centred.
        {rFitInBox, 640, 480, box, Rect(192, 144, 832, 624)},
        {rFitInBox, 2048, 1536, box, Rect(0, 0, 1024, 768)},
        // Equal in one dimension: scale 1, centred by rounding (268 / 2).
        {rFitInBox, 1024, 500, box, Rect(0, 134, 1024, 634)},
        // s = 1024 / 3000: 1024 x 341.33 -> 341; (768 - 341) / 2 = 213.5 -> 214.
        {rFitInBox, 3000, 1000, box, Rect(0, 214, 1024, 555)},
        // Truncated halves when the size is kept: (10 - 3) div 2 = 3.
        {rFitInBox, 3, 3, Rect(0, 0, 10, 10), Rect(3, 3, 6, 6)},
        {rFitInBox, 10, 5, Rect(0, 0, 10, 20), Rect(0, 8, 10, 13)}, // 7.5 -> 8
        {rFitAlways, 100, 50, Rect(0, 0, 400, 400), Rect(0, 100, 400, 300)},
        // 401 x 401: h = 200.5 -> 200, dy = 201 div 2 = 100.
        {rFitAlways, 100, 50, Rect(5, 5, 406, 406), Rect(5, 105, 406, 305)},
        {rFitInArea, 640, 480, Rect(10, 20, 1034, 788), Rect(202, 164, 842, 644)},
        {rFitInArea, 2048, 1536, Rect(-10, -20, 1014, 748), Rect(-10, -20, 1014, 748)},
        // Exact halves of the size go to the even neighbour.
        {rFitSize, 1, 4, Rect(0, 0, 100, 10), Rect(0, 0, 2, 10)},  // 2.5 -> 2
        {rFitSize, 3, 4, Rect(0, 0, 100, 10), Rect(0, 0, 8, 10)},  // 7.5 -> 8
        {rFitSize, 5, 20, Rect(0, 0, 100, 10), Rect(0, 0, 2, 10)}, // 2.5 -> 2
        {rFitSize, 7, 20, Rect(0, 0, 100, 10), Rect(0, 0, 4, 10)}, // 3.5 -> 4
        // Exact halves of the offset too: 97 / 2 = 48.5 -> 48, 99 / 2 -> 50.
        {rShrinkCentered, 7, 20, Rect(0, 0, 101, 10), Rect(48, 0, 52, 10)},
        {rShrinkCentered, 7, 20, Rect(0, 0, 103, 10), Rect(50, 0, 54, 10)},
        // Zero sizes count as 1; an empty box still gives 1 x 1.
        {rFitSize, 0, 0, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)},
        {rFitSize, 640, 480, Rect(0, 0, 0, 0), Rect(0, 0, 1, 1)},
        {rFitSize, 10000, 1, Rect(0, 0, 100, 100), Rect(0, 0, 100, 1)},
        {rFitInBox, INT_MAX, 1, Rect(0, 0, 100, 100), Rect(0, 50, 100, 51)}, // 49.5 -> 50
        {rFitAlways, 1, INT_MAX, Rect(0, 0, 100, 100), Rect(49, 0, 50, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.Rule << ": " << c.W << "x" << c.H << " in "
                                        << c.Box.Width() << "x" << c.Box.Height());
        const TRect r = Apply(c.Rule, c.W, c.H, c.Box);
        EXPECT_EQ(r, c.Expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

// ---- Bytes and JPEG from memory ----------------------------------------

TEST(CopyBytesTest, CopiesOrGivesNull) {
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    const auto copy = CopyBytes(data, 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), data);
    EXPECT_EQ(std::memcmp(copy.get(), data, 5), 0);
    // A count of 0 gives null, not an empty buffer, so null does not by itself mean bad input.
    EXPECT_EQ(CopyBytes(data, 0), nullptr);
    EXPECT_EQ(CopyBytes(data, -1), nullptr);
    EXPECT_EQ(CopyBytes(nullptr, 5), nullptr);
}

TEST(JpegFromMemoryTest, ARealJpegLoadsWithoutDecoding) {
    // The encoder's colour has red in the high byte, the reverse of the bitmap colours, where red
    // is the low byte.
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(16, 8, 0xFF0000, false);
    ASSERT_FALSE(jpeg.empty());
    const auto image = JpegFromMemory(jpeg.data(), static_cast<int>(jpeg.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 16);
    EXPECT_EQ(image->Height(), 8);
    // The size must be settled first: std::equal below takes no end for the second range and would
    // read past a shorter copy.
    ASSERT_EQ(image->Data().size(), jpeg.size());
    EXPECT_NE(image->Data().data(), jpeg.data()); // a copy of the bytes
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), image->Data().begin()));

    // Decoded when drawn: the 24-bit copy is red (blue, green, red bytes).
    TBmpScan scan;
    CopyGraphicToScan(image.get(), scan);
    ASSERT_NE(scan.Bmp, nullptr);
    ExpectArea(scan, 0, 0, 16, 8);
    // Row 4, pixel 8 lies in the middle of the 16 x 8 picture. JPEG is lossy, so the channels are
    // held to limits and not to exact values.
    const std::uint8_t* px = scan.Lines[4] + 3 * 8;
    EXPECT_LT(px[0], 16);
    EXPECT_LT(px[1], 16);
    EXPECT_GT(px[2], 240);
}

TEST(JpegFromMemoryTest, BytesThatAreNoJpegGiveNull) {
    // The cut cases use the start of a JPEG that loads when whole, so the count alone is what
    // makes them fail.
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(16, 8, 0xFF0000, false);
    const std::uint8_t text[] = "not a JPEG at all, only text";
    const struct {
        const char* Name;
        const std::uint8_t* Buf;
        int Count;
    } cases[] = {
        {"count 0", jpeg.data(), 0},  {"negative count", jpeg.data(), -5},
        {"nullptr", nullptr, 100},    {"text", text, static_cast<int>(sizeof text)},
        {"SOI only", jpeg.data(), 2}, {"cut in the header", jpeg.data(), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both entry points must refuse the same input, one with null and the other with false.
        EXPECT_EQ(JpegFromMemory(c.Buf, c.Count), nullptr);
        TJPEGImage image;
        EXPECT_FALSE(LoadJpegFromMemory(c.Buf, c.Count, &image));
    }
    // Here the bytes are good and only the target is missing.
    EXPECT_FALSE(LoadJpegFromMemory(jpeg.data(), static_cast<int>(jpeg.size()), nullptr));
}

} // namespace
