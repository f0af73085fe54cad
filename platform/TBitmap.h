// The device-independent bitmap every off-screen picture lives in.
//
// Memory layout (the same for every depth): rows top row first, each row
// padded to a multiple of 4 bytes. 24-bit pixels are stored blue, green,
// red; 32-bit pixels blue, green, red, unused; 16-bit pixels are 5-5-5
// little-endian words; 1-, 4- and 8-bit pixels index the palette, leftmost
// pixel in the high bits of a byte.
//
// A bitmap never throws: a size whose pixel memory would exceed the limit
// below (or that cannot be allocated) is refused with false and leaves the
// bitmap as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// The largest pixel memory one bitmap may hold: 1 GiB.
constexpr std::uint64_t MaxBitmapBytes = std::uint64_t(1) << 30;

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int Width, int Height, TPixelFormat Format = pf24bit);
    TBitmap(const TBitmap&) = default;
    TBitmap& operator=(const TBitmap&) = default;
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
    // pfDevice is stored as pf24bit; PixelFormat() then reports pf24bit.
    TPixelFormat PixelFormat() const { return FFormat; }
    int BitsPerPixel() const { return BitsOf(FFormat); }
    int BytesPerLine() const { return FStride; }

    // Changes the size; new pixels are zero (black), existing rows are
    // kept where they overlap. False when the memory would exceed
    // MaxBitmapBytes or the size is negative.
    bool SetSize(int Width, int Height);
    bool SetWidth(int Width) { return SetSize(Width, FHeight); }
    bool SetHeight(int Height) { return SetSize(FWidth, Height); }
    // Changes the depth; pixels are converted through 24-bit colour.
    bool SetPixelFormat(TPixelFormat Format);

    // Row Row (0 = top), or nullptr outside 0..Height-1.
    std::uint8_t* ScanLine(int Row);
    const std::uint8_t* ScanLine(int Row) const;
    std::uint8_t* Bits() { return FPixels.data(); }
    const std::uint8_t* Bits() const { return FPixels.data(); }
    std::size_t SizeBytes() const { return FPixels.size(); }

    // Palette of 1-, 4- and 8-bit bitmaps as $00BBGGRR colours.
    std::vector<std::int32_t>& Palette() { return FPalette; }
    const std::vector<std::int32_t>& Palette() const { return FPalette; }

    // Pixel access in $00BBGGRR, any depth; out of range reads give 0 and
    // writes are ignored. For tests and slow paths; pixel loops use rows.
    std::int32_t Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, std::int32_t Color);
    void Fill(std::int32_t Color);

    static int BitsOf(TPixelFormat Format);
    static std::uint64_t StrideFor(int Width, TPixelFormat Format);

private:
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = pf24bit;
    int FStride = 0;
    std::vector<std::uint8_t> FPixels;
    std::vector<std::int32_t> FPalette;
};
