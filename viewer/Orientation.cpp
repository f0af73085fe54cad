#include "viewer/Orientation.h"

#include "exif/PictInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct TOrientEntry {
    const char* Name;
    TOrientMatrix Matrix;
};

// Index = code - 1.
constexpr TOrientEntry OrientTable[8] = {
    {"e", {1, 0, 0, 1}},  {"h", {-1, 0, 0, 1}}, {"hv", {-1, 0, 0, -1}}, {"v", {1, 0, 0, -1}},
    {"vl", {0, 1, 1, 0}}, {"l", {0, 1, -1, 0}}, {"lv", {0, -1, -1, 0}}, {"r", {0, -1, 1, 0}},
};

// The elementary steps, each (a, b; c, d) in TOrientMatrix's field order.
constexpr TOrientMatrix StepS2{-1, 0, 0, 1};
constexpr TOrientMatrix StepS3{-1, 0, 0, -1};
constexpr TOrientMatrix StepS4{1, 0, 0, -1};
constexpr TOrientMatrix StepS6{0, -1, 1, 0};
constexpr TOrientMatrix StepS8{0, 1, -1, 0};

bool ValidCode(int Code) {
    return Code >= 1 && Code <= 8;
}

// Where result pixel (X, Y) comes from, for a W x H source:
//   1 (x, y)            2 (W-1-x, y)        3 (W-1-x, H-1-y)    4 (x, H-1-y)
//   5 (W-1-y, H-1-x)    6 (W-1-y, x)        7 (y, x)            8 (y, H-1-x)
// For codes 5 to 8 the source column depends only on the result row and
// the source row only on the result column.
int SourceX(int Code, int X, int Y, int W) {
    switch (Code) {
    case 2:
    case 3:
        return W - 1 - X;
    case 5:
    case 6:
        return W - 1 - Y;
    case 7:
    case 8:
        return Y;
    default:
        return X;
    }
}

int SourceY(int Code, int X, int Y, int H) {
    switch (Code) {
    case 3:
    case 4:
        return H - 1 - Y;
    case 5:
    case 8:
        return H - 1 - X;
    case 6:
    case 7:
        return X;
    default:
        return Y;
    }
}

std::vector<const std::uint8_t*> RowTable(const TBitmap& Bmp) {
    std::vector<const std::uint8_t*> rows(std::size_t(Bmp.Height()));
    for (int y = 0; y < Bmp.Height(); ++y)
        rows[std::size_t(y)] = Bmp.ScanLine(y);
    return rows;
}

// Moves whole pixels of N bytes through the two row tables. Codes 5 to 8
// walk the result in square tiles so that the source rows a tile reads
// stay in the cache: a plain column walk over a 6000-pixel-wide photo
// touches a new cache line for every pixel.
template <int N> void MovePixels(const TBitmap& Src, TBitmap& Dst, int Code) {
    const auto src = RowTable(Src);
    const int w = Src.Width(), h = Src.Height();
    const int dw = Dst.Width(), dh = Dst.Height();
    if (Code <= 4) {
        for (int y = 0; y < dh; ++y) {
            const std::uint8_t* s = src[std::size_t(SourceY(Code, 0, y, h))];
            std::uint8_t* d = Dst.ScanLine(y);
            if (Code == 4) {
                std::memcpy(d, s, std::size_t(dw) * N);
                continue;
            }
            for (int x = 0; x < dw; ++x)
                std::memcpy(d + std::size_t(x) * N, s + std::size_t(w - 1 - x) * N, N);
        }
        return;
    }
    constexpr int Tile = 64;
    for (int ty = 0; ty < dh; ty += Tile) {
        const int yEnd = std::min(dh, ty + Tile);
        for (int tx = 0; tx < dw; tx += Tile) {
            const int xEnd = std::min(dw, tx + Tile);
            for (int y = ty; y < yEnd; ++y) {
                const std::size_t sx = std::size_t(SourceX(Code, 0, y, w)) * N;
                std::uint8_t* d = Dst.ScanLine(y) + std::size_t(tx) * N;
                if (Code == 6 || Code == 7) {
                    for (int x = tx; x < xEnd; ++x, d += N)
                        std::memcpy(d, src[std::size_t(x)] + sx, N);
                } else {
                    for (int x = tx; x < xEnd; ++x, d += N)
                        std::memcpy(d, src[std::size_t(h - 1 - x)] + sx, N);
                }
            }
        }
    }
}

// 1- and 4-bit pixels are palette indexes packed into bytes, leftmost pixel
// in the high bits; they are moved one index at a time.
int GetIndex(const std::uint8_t* Row, int X, int Bits) {
    const std::size_t bitPos = std::size_t(X) * std::size_t(Bits);
    const int shift = 8 - Bits - int(bitPos % 8);
    return (Row[bitPos / 8] >> shift) & ((1 << Bits) - 1);
}

void SetIndex(std::uint8_t* Row, int X, int Bits, int Index) {
    const std::size_t bitPos = std::size_t(X) * std::size_t(Bits);
    const int shift = 8 - Bits - int(bitPos % 8);
    const int mask = ((1 << Bits) - 1) << shift;
    Row[bitPos / 8] = std::uint8_t((Row[bitPos / 8] & ~mask) | ((Index << shift) & mask));
}

void MoveIndexes(const TBitmap& Src, TBitmap& Dst, int Code) {
    const auto src = RowTable(Src);
    const int bits = Src.BitsPerPixel();
    for (int y = 0; y < Dst.Height(); ++y) {
        std::uint8_t* d = Dst.ScanLine(y);
        for (int x = 0; x < Dst.Width(); ++x) {
            const int sx = SourceX(Code, x, y, Src.Width());
            const int sy = SourceY(Code, x, y, Src.Height());
            SetIndex(d, x, bits, GetIndex(src[std::size_t(sy)], sx, bits));
        }
    }
}

} // namespace

TOrientMatrix OrientationMatrix(int Code) {
    return OrientTable[ValidCode(Code) ? Code - 1 : 0].Matrix;
}

const char* OrientationName(int Code) {
    return OrientTable[ValidCode(Code) ? Code - 1 : 0].Name;
}

int OrientationFromName(std::string_view Name) {
    for (int i = 0; i < 8; ++i)
        if (Name == OrientTable[i].Name)
            return i + 1;
    return 1;
}

const char* MatrixName(const TOrientMatrix& M) {
    if (M.M0 == 1 || M.M0 == -1) {
        if (M.M12 == 1)
            return M.M0 == 1 ? "e" : "h";
        if (M.M12 == -1)
            return M.M0 == 1 ? "v" : "hv";
        return "e";
    }
    if (M.M8 == 1 || M.M8 == -1) {
        if (M.M4 == 1)
            return M.M8 == 1 ? "vl" : "l";
        if (M.M4 == -1)
            return M.M8 == 1 ? "r" : "lv";
    }
    return "e";
}

TOrientMatrix ApplyOrientStep(const TOrientMatrix& M, const TOrientMatrix& Step) {
    const int a = Step.M0, b = Step.M4, c = Step.M8, d = Step.M12;
    return {a * M.M0 + b * M.M4, c * M.M0 + d * M.M4, a * M.M8 + b * M.M12, c * M.M8 + d * M.M12};
}

int ComposeOrientation(int A, int B) {
    if (A < 0 || A > 8 || B < 0 || B > 8)
        return 1;
    TOrientMatrix m = OrientationMatrix(OrientationFromName(OrientationName(A)));
    switch (B) {
    case 2:
        m = ApplyOrientStep(m, StepS2);
        break;
    case 3:
        m = ApplyOrientStep(m, StepS3);
        break;
    case 4:
        m = ApplyOrientStep(m, StepS4);
        break;
    case 5:
        m = ApplyOrientStep(ApplyOrientStep(m, StepS4), StepS6);
        break;
    case 6:
        m = ApplyOrientStep(m, StepS6);
        break;
    case 7:
        m = ApplyOrientStep(ApplyOrientStep(m, StepS6), StepS4);
        break;
    case 8:
        m = ApplyOrientStep(m, StepS8);
        break;
    default:
        break;
    }
    return OrientationFromName(MatrixName(m));
}

int ExifToOrientation(int ExifValue) {
    // EXIF 5 (transpose) and 7 (transverse) are each other's code, and so
    // are 6 (shown after a clockwise turn) and 8 (counter-clockwise).
    static constexpr int Map[9] = {1, 1, 2, 3, 4, 7, 8, 5, 6};
    return ExifValue >= 1 && ExifValue <= 8 ? Map[ExifValue] : 1;
}

std::unique_ptr<TBitmap> OrientBitmap(const TBitmap& Bmp, int Code) {
    if (!ValidCode(Code))
        Code = 1;
    if (Code == 1) {
        try {
            return std::make_unique<TBitmap>(Bmp);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const bool swap = Code >= 5;
    std::unique_ptr<TBitmap> out;
    try {
        out = std::make_unique<TBitmap>();
        out->Palette() = Bmp.Palette();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!out->SetPixelFormat(Bmp.PixelFormat()) ||
        !out->SetSize(swap ? Bmp.Height() : Bmp.Width(), swap ? Bmp.Width() : Bmp.Height()))
        return nullptr;
    if (out->Empty() || Bmp.Empty())
        return out;
    switch (Bmp.BitsPerPixel()) {
    case 8:
        MovePixels<1>(Bmp, *out, Code);
        break;
    case 16:
        MovePixels<2>(Bmp, *out, Code);
        break;
    case 24:
        MovePixels<3>(Bmp, *out, Code);
        break;
    case 32:
        MovePixels<4>(Bmp, *out, Code);
        break;
    default:
        MoveIndexes(Bmp, *out, Code);
        break;
    }
    return out;
}

int PictOrientation(const TPictInfo& Info) {
    // A picture its loader stood upright has been turned by the file's
    // orientation already.
    const int FileTurn = Info.OrientedOnLoad ? 1 : ExifToOrientation(Info.Rec.Orientation);
    return ComposeOrientation(FileTurn, Info.UserOrient);
}

bool OrientInPlace(std::unique_ptr<TBitmap>& Bmp, int Code) {
    if (!Bmp || Code <= 1 || Code > 8)
        return true;
    auto turned = OrientBitmap(*Bmp, Code);
    if (!turned)
        return false;
    Bmp = std::move(turned);
    return true;
}
