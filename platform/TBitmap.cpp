/*
 * Holds a picture as one block of rows, top row first, each padded to a multiple of four bytes,
 * and converts between pixel formats. SetSize does the allocating: it builds the new block aside
 * and swaps it in. SetPixelFormat fills a second bitmap through Pixel and SetPixel, then moves it
 * over this one. A refused size leaves the bitmap as it was, while a change that succeeds makes
 * earlier ScanLine pointers invalid. Colours travel as integers with red in the low byte, though
 * pixels are stored blue first.
 */
#include "platform/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// A full-size photo is tens of megabytes of fresh memory, and touching it
// the first time costs a page fault every 4 KiB: more than decoding the
// JPEG into it. Transparent huge pages take one fault per 2 MiB. The
// advice is only a hint; where the kernel ignores it nothing changes.
void AdviseHugePages(void* Data, std::size_t Size) {
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    // A block of 4 MiB holds at least one whole aligned 2 MiB page wherever it starts; a smaller
    // one may hold none.
    if (Size < 2 * HugePage)
        return;
    // The start is rounded up and the end down, so memory outside the block is not advised: 5 MiB
    // starting at address 1 MiB gives the range from 2 to 6 MiB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(Data) + HugePage - 1) & ~(HugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(Data) + Size) & ~(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

int TBitmap::BitsOf(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    // Both take two bytes a pixel, and Pixel and SetPixel handle both as five bits a channel.
    case pf15bit:
    case pf16bit:
        return 16;
    case pf32bit:
        return 32;
    case pfDevice:
    case pf24bit:
        break;
    }
    return 24;
}

std::uint64_t TBitmap::StrideFor(int Width, TPixelFormat Format) {
    if (Width <= 0)
        return 0;
    const std::uint64_t bits = std::uint64_t(Width) * std::uint64_t(BitsOf(Format));
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    return ((bits + 31) / 32) * 4;
}

TBitmap::TBitmap(int Width, int Height, TPixelFormat Format) {
    // The format is set before there are pixels to convert. Both results are dropped, so a caller
    // learns of a refused size only by looking at the bitmap.
    SetPixelFormat(Format);
    SetSize(Width, Height);
}

bool TBitmap::SetSize(int Width, int Height) {
    if (Width < 0 || Height < 0)
        return false;
    if (Width == 0 || Height == 0) {
        // An empty bitmap keeps its other dimension, as a picture object does.
        FWidth = Width;
        FHeight = Height;
        FStride = int(StrideFor(Width, FFormat));
        // clear alone would keep the capacity; shrink_to_fit asks for the memory to be given back.
        FPixels.clear();
        FPixels.shrink_to_fit();
        return true;
    }
    const std::uint64_t stride = StrideFor(Width, FFormat);
    // The product cannot wrap before the limit is tested: the largest, 4 * (2^31 - 1) bytes times
    // 2^31 - 1 rows, is still below 2^64.
    const std::uint64_t total = stride * std::uint64_t(Height);
    if (total > MaxBitmapBytes)
        return false;
    std::vector<std::uint8_t> pixels;
    try {
        // Reserve first so the advice reaches the pages before the zero
        // fill touches them.
        pixels.reserve(std::size_t(total));
        AdviseHugePages(pixels.data(), pixels.capacity());
        pixels.resize(std::size_t(total));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Rows are copied as raw bytes, which works because the format does not change here. Going
    // from 5 to 4 pixels of 24 bits takes the stride from 16 to 12, so 12 bytes of each row are
    // kept. Added rows stay zero.
    const int keepRows = std::min(Height, FHeight);
    const std::size_t keepBytes = std::min<std::size_t>(std::size_t(stride), std::size_t(FStride));
    for (int y = 0; y < keepRows && !FPixels.empty(); ++y)
        std::memcpy(pixels.data() + std::size_t(y) * stride,
                    FPixels.data() + std::size_t(y) * std::size_t(FStride), keepBytes);
    // Nothing in the object has changed up to here, so the failures above leave it whole. The old
    // block is freed with the local vector.
    FPixels.swap(pixels);
    FWidth = Width;
    FHeight = Height;
    FStride = int(stride);
    return true;
}

bool TBitmap::SetPixelFormat(TPixelFormat Format) {
    if (Format == pfDevice)
        Format = pf24bit;
    if (Format == FFormat)
        return true;
    TBitmap converted;
    // Set directly, as calling SetPixelFormat here would recurse. SetSize below needs it for the
    // stride.
    converted.FFormat = Format;
    if (Format == pf1bit)
        converted.FPalette = {0x000000, 0xFFFFFF};
    else if (Format == pf4bit || Format == pf8bit) {
        // A grey ramp: conversions to an indexed depth pick the nearest grey.
        const int n = Format == pf4bit ? 16 : 256;
        for (int i = 0; i < n; ++i) {
            // Spreads the greys evenly from 0 to 255: with 16 entries the step is 17, with 256
            // each index is its own grey.
            const int v = i * 255 / (n - 1);
            converted.FPalette.push_back(v | (v << 8) | (v << 16));
        }
    }
    if (!converted.SetSize(FWidth, FHeight))
        return false;
    // Going through colours lets any two formats meet, at the price of a palette search for each
    // pixel when the target is indexed.
    for (int y = 0; y < FHeight && !FPixels.empty(); ++y)
        for (int x = 0; x < FWidth; ++x)
            converted.SetPixel(x, y, Pixel(x, y));
    *this = std::move(converted);
    return true;
}

std::uint8_t* TBitmap::ScanLine(int Row) {
    // A 0 x 5 bitmap has valid row numbers but no storage, hence the test of FPixels as well.
    if (Row < 0 || Row >= FHeight || FPixels.empty())
        return nullptr;
    return FPixels.data() + std::size_t(Row) * std::size_t(FStride);
}

const std::uint8_t* TBitmap::ScanLine(int Row) const {
    if (Row < 0 || Row >= FHeight || FPixels.empty())
        return nullptr;
    return FPixels.data() + std::size_t(Row) * std::size_t(FStride);
}

namespace {

int PaletteIndexNearest(const std::vector<std::int32_t>& Palette, std::int32_t Color) {
    int best = 0;
    long bestDist = -1;
    // -1 marks that nothing has been compared yet. On a tie the lower index stays, since only a
    // smaller distance replaces it; an empty palette gives 0.
    for (std::size_t i = 0; i < Palette.size(); ++i) {
        const int dr = (Palette[i] & 0xFF) - (Color & 0xFF);
        const int dg = ((Palette[i] >> 8) & 0xFF) - ((Color >> 8) & 0xFF);
        const int db = ((Palette[i] >> 16) & 0xFF) - ((Color >> 16) & 0xFF);
        const long d = long(dr) * dr + long(dg) * dg + long(db) * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = int(i);
        }
    }
    return best;
}

} // namespace

std::int32_t TBitmap::Pixel(int X, int Y) const {
    // ScanLine checks Y. Outside the picture the answer is 0, the same as black.
    const std::uint8_t* row = ScanLine(Y);
    if (!row || X < 0 || X >= FWidth)
        return 0;
    switch (BitsPerPixel()) {
    case 24: {
        const std::uint8_t* p = row + std::size_t(X) * 3;
        // Stored bytes 0x10, 0x20, 0x30 (blue, green, red) give 0x102030.
        return p[2] | (p[1] << 8) | (p[0] << 16);
    }
    case 32: {
        const std::uint8_t* p = row + std::size_t(X) * 4;
        return p[2] | (p[1] << 8) | (p[0] << 16);
    }
    case 16: {
        const unsigned w = row[std::size_t(X) * 2] | (row[std::size_t(X) * 2 + 1] << 8);
        const int r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
        // Repeating the top bits in the low ones stretches five bits over the full range: 31
        // becomes 255 and 16 becomes 132; a plain shift would stop at 248.
        return ((r << 3) | (r >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((b << 3) | (b >> 2)) << 16);
    }
    default: {
        const int bits = BitsPerPixel();
        const std::size_t bitPos = std::size_t(X) * std::size_t(bits);
        // The leftmost pixel sits in the highest bits: at 1 bit, X = 10 is in byte 1 with a shift
        // of 8 - 1 - 2 = 5.
        const int shift = 8 - bits - int(bitPos % 8);
        const int index = (row[bitPos / 8] >> shift) & ((1 << bits) - 1);
        return std::size_t(index) < FPalette.size() ? FPalette[std::size_t(index)] : 0;
    }
    }
}

void TBitmap::SetPixel(int X, int Y, std::int32_t Color) {
    std::uint8_t* row = ScanLine(Y);
    if (!row || X < 0 || X >= FWidth)
        return;
    const auto r = static_cast<std::uint8_t>(Color & 0xFF);
    const auto g = static_cast<std::uint8_t>((Color >> 8) & 0xFF);
    const auto b = static_cast<std::uint8_t>((Color >> 16) & 0xFF);
    switch (BitsPerPixel()) {
    case 24: {
        std::uint8_t* p = row + std::size_t(X) * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        return;
    }
    case 32: {
        std::uint8_t* p = row + std::size_t(X) * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0;
        return;
    }
    case 16: {
        // The low three bits of each channel are lost: 200 is stored as 25 and read back as 206.
        const unsigned w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[std::size_t(X) * 2] = std::uint8_t(w & 0xFF);
        row[std::size_t(X) * 2 + 1] = std::uint8_t(w >> 8);
        return;
    }
    default: {
        const int bits = BitsPerPixel();
        const int index = PaletteIndexNearest(FPalette, Color);
        const std::size_t bitPos = std::size_t(X) * std::size_t(bits);
        const int shift = 8 - bits - int(bitPos % 8);
        // The mask keeps the neighbours in the same byte: at 4 bits, X = 1 gives 0x0F, so the high
        // half survives.
        const int mask = ((1 << bits) - 1) << shift;
        std::uint8_t& cell = row[bitPos / 8];
        cell = std::uint8_t((cell & ~mask) | ((index << shift) & mask));
    }
    }
}

void TBitmap::Fill(std::int32_t Color) {
    if (FPixels.empty())
        return;
    // Only the first row goes through SetPixel, with its palette search; the others are copied
    // from it whole, padding included.
    for (int x = 0; x < FWidth; ++x)
        SetPixel(x, 0, Color);
    for (int y = 1; y < FHeight; ++y)
        std::memcpy(ScanLine(y), ScanLine(0), std::size_t(FStride));
}
