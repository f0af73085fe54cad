/*
 * Checks the memory layout of TBitmap and what its size and format changes keep. Rows are padded
 * to 4 bytes, 24-bit pixels lie blue first, and a refused size leaves the bitmap as it was.
 */
#include "platform/TBitmap.h"

#include <gtest/gtest.h>

TEST(TBitmap, RowsArePaddedToFourBytesForEveryDepth) {
    struct Case {
        TPixelFormat Format;
        int Width;
        int Stride;
    };
    // The bits of a row are rounded up to whole 4-byte units: 9 pixels of 4 bits are 36 bits,
    // which need 8 bytes. pfDevice is laid out like 24 bits, 5 * 3 = 15 padded to 16.
    const Case cases[] = {
        {pf24bit, 1, 4}, {pf24bit, 3, 12}, {pf24bit, 5, 16}, {pf32bit, 3, 12},  {pf16bit, 3, 8},
        {pf8bit, 5, 8},  {pf4bit, 9, 8},   {pf1bit, 33, 8},  {pfDevice, 5, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        TBitmap bmp(c.Width, 2, c.Format);
        EXPECT_EQ(bmp.BytesPerLine(), c.Stride);
        EXPECT_EQ(bmp.SizeBytes(), std::size_t(c.Stride) * 2);
    }
}

TEST(TBitmap, StoresTwentyFourBitPixelsBlueGreenRed) {
    TBitmap bmp(2, 2);
    bmp.SetPixel(1, 1, 0x112233); // $00BBGGRR: red 0x33
    const std::uint8_t* row = bmp.ScanLine(1);
    // Pixel x = 1 starts at byte 1 * 3 = 3.
    EXPECT_EQ(row[3], 0x11);
    EXPECT_EQ(row[4], 0x22);
    EXPECT_EQ(row[5], 0x33);
    EXPECT_EQ(bmp.Pixel(1, 1), 0x112233);
    EXPECT_EQ(bmp.ScanLine(2), nullptr);
    // Outside the bitmap a pixel reads as 0, the same as black.
    EXPECT_EQ(bmp.Pixel(-1, 0), 0);
}

TEST(TBitmap, RefusesPixelMemoryBeyondOneGibibyte) {
    TBitmap bmp(4, 4);
    bmp.SetPixel(0, 0, 0xABCDEF);
    EXPECT_FALSE(bmp.SetSize(20000, 20000)); // 1.2 GB at 3 bytes a pixel
    EXPECT_EQ(bmp.Width(), 4);
    EXPECT_EQ(bmp.Pixel(0, 0), 0xABCDEF);
    EXPECT_FALSE(bmp.SetSize(-1, 4));
    EXPECT_TRUE(bmp.SetSize(0, 0));
    EXPECT_TRUE(bmp.Empty());
}

TEST(TBitmap, ResizeKeepsOverlappingPixelsAndDepthChangeKeepsColours) {
    TBitmap bmp(3, 3);
    bmp.SetPixel(2, 2, 0x0000FF);
    ASSERT_TRUE(bmp.SetSize(5, 4));
    EXPECT_EQ(bmp.Pixel(2, 2), 0x0000FF);
    // Pixels added by growing start as 0.
    EXPECT_EQ(bmp.Pixel(4, 3), 0);
    ASSERT_TRUE(bmp.SetPixelFormat(pf32bit));
    EXPECT_EQ(bmp.BitsPerPixel(), 32);
    EXPECT_EQ(bmp.Pixel(2, 2), 0x0000FF);
    ASSERT_TRUE(bmp.SetPixelFormat(pf1bit));
    EXPECT_EQ(bmp.Pixel(2, 2), 0x000000); // pure red is nearer black than white
    bmp.SetPixel(1, 0, 0xFFFFFF);
    EXPECT_EQ(bmp.Pixel(1, 0), 0xFFFFFF);
    EXPECT_EQ(bmp.Pixel(0, 0), 0x000000);
}
