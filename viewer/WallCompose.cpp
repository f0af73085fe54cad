#include "viewer/WallCompose.h"

#include "viewer/Resample.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

TRect ShrinkRect(const TRect& R, int Left, int Top, int Right, int Bottom) {
    return {R.Left + Left, R.Top + Top, R.Right - Right, R.Bottom - Bottom};
}

TRect IntersectRects(const TRect& R, const TRect& S) {
    const TRect r = {std::max(R.Left, S.Left), std::max(R.Top, S.Top), std::min(R.Right, S.Right),
                     std::min(R.Bottom, S.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

TRect FitPictRect(int W, int H, const TRect& InnerRect, const TFlameSpace& Margin) {
    const TRect area = ShrinkRect(InnerRect, Margin.LeftTopX, Margin.LeftTopY, Margin.RightBottomX,
                                  Margin.RightBottomY);
    return FitInArea(W, H, area);
}

namespace {

bool Is24(const TBitmap* Bmp) {
    return Bmp && !Bmp->Empty() && Bmp->BitsPerPixel() == 24;
}

// Sum / N rounded to the nearest integer, halves to even. The quotient
// comes from a multiplication (a division per channel would cost more than
// the whole summing) and is corrected to the exact value.
inline std::uint8_t RoundedMean(std::uint32_t Sum, std::uint32_t N, double InvN) {
    std::uint32_t q = std::uint32_t(double(Sum) * InvN);
    while (q * N > Sum)
        --q;
    while ((q + 1) * N <= Sum)
        ++q;
    const std::uint32_t r2 = 2 * (Sum - q * N);
    if (r2 > N || (r2 == N && (q & 1)))
        ++q;
    return std::uint8_t(q);
}

// Blocks of up to 64 x 64 pixels take their means from a table.
constexpr std::uint32_t MaxMeanTable = 64 * 64;

TRect WallRectOf(const TBmpScan& Wall) {
    return Rect(0, 0, Wall.Bmp->Width(), Wall.Bmp->Height());
}

} // namespace

void FillWallRect(TBmpScan& Wall, const TRect& R, const TRect& Clip, TColor Color) {
    if (!Is24(Wall.Bmp))
        return;
    const TRect r = IntersectRects(IntersectRects(R, Clip), WallRectOf(Wall));
    if (r.IsEmpty())
        return;
    const std::uint8_t px[3] = {std::uint8_t(GetBValue(Color)), std::uint8_t(GetGValue(Color)),
                                std::uint8_t(GetRValue(Color))};
    // The first row is filled pixel by pixel, the others copied from it.
    std::uint8_t* first = Wall.Bmp->ScanLine(r.Top) + std::size_t(r.Left) * 3;
    for (int x = 0; x < r.Width(); ++x)
        std::memcpy(first + std::size_t(x) * 3, px, 3);
    for (int y = r.Top + 1; y < r.Bottom; ++y)
        std::memcpy(Wall.Bmp->ScanLine(y) + std::size_t(r.Left) * 3, first,
                    std::size_t(r.Width()) * 3);
}

bool CopyToWall(TBmpScan& Wall, const TBitmap& Pict, int X, int Y, const TRect& Clip) {
    if (!Is24(Wall.Bmp) || !Is24(&Pict))
        return false;
    const TRect r = IntersectRects(IntersectRects(Bounds(X, Y, Pict.Width(), Pict.Height()), Clip),
                                   WallRectOf(Wall));
    for (int y = r.Top; y < r.Bottom; ++y)
        std::memcpy(Wall.Bmp->ScanLine(y) + std::size_t(r.Left) * 3,
                    Pict.ScanLine(y - Y) + std::size_t(r.Left - X) * 3, std::size_t(r.Width()) * 3);
    return true;
}

void DrawWallShadows(TBmpScan& Wall, TMacRectShadow* Painter, TMacFrameShadow& Frame,
                     const TRect& PictRect, const TRect& InnerRect) {
    if (!Is24(Wall.Bmp))
        return;
    if (Painter) {
        Painter->BindScan(&Wall);
        Painter->DrawDropShadowClipped(PictRect, InnerRect, 0);
    }
    FrameShadowOn(Frame, Wall, InnerRect, clBlack, 0);
}

// ---- The picture at device pixels ----------------------------------------

void ShadeLikeWall(TBitmap& Sharp, const TRect& PictRect, const TRect& InnerRect,
                   const TRect& WallRect, const TMacRectShadow* Drop,
                   const TMacFrameShadow& Frame) {
    if (!Is24(&Sharp) || PictRect.IsEmpty())
        return;
    // The shadows are drawn, as in the wall, over a probe of white: what
    // they leave there is each pixel's mask value E (255 untouched), since
    // both painters make a channel P into (E * P + 127) / 255. The probe
    // covers the part of InnerRect inside the wall, the area both shadows
    // are clipped to.
    const TRect box = IntersectRects(InnerRect, WallRect);
    const TRect pict = IntersectRects(PictRect, box);
    if (pict.IsEmpty())
        return;
    TBitmap probe;
    try {
        if (!probe.SetSize(box.Width(), box.Height()))
            return;
    } catch (const std::bad_alloc&) {
        return;
    }
    probe.Fill(clWhite);
    TBmpScan scan;
    AttachGraphic(scan, &probe);
    auto moved = [&](const TRect& R) {
        return TRect{R.Left - box.Left, R.Top - box.Top, R.Right - box.Left, R.Bottom - box.Top};
    };
    // Copies of the painters: a painter stays bound to the scan it drew on.
    TMacFrameShadow frame = Frame;
    std::unique_ptr<TMacRectShadow> drop;
    if (Drop)
        drop = std::make_unique<TMacRectShadow>(*Drop);
    DrawWallShadows(scan, drop.get(), frame, moved(PictRect), moved(InnerRect));

    // Device pixel (dx, dy) lies in logical pixel (PictRect.Left + dx * pw
    // / sw, ...), truncated.
    const int sw = Sharp.Width(), sh = Sharp.Height();
    const int pw = PictRect.Width(), ph = PictRect.Height();
    std::vector<int> columns(std::size_t(sw), -1);
    bool any = false;
    for (int dx = 0; dx < sw; ++dx) {
        const int lx = PictRect.Left + int(std::int64_t(dx) * pw / sw);
        if (lx >= pict.Left && lx < pict.Right) {
            columns[std::size_t(dx)] = (lx - box.Left) * 3;
            any = true;
        }
    }
    if (!any)
        return;
    for (int dy = 0; dy < sh; ++dy) {
        const int ly = PictRect.Top + int(std::int64_t(dy) * ph / sh);
        if (ly < pict.Top || ly >= pict.Bottom)
            continue;
        const std::uint8_t* e = probe.ScanLine(ly - box.Top);
        std::uint8_t* d = Sharp.ScanLine(dy);
        for (int dx = 0; dx < sw; ++dx, d += 3) {
            const int c = columns[std::size_t(dx)];
            if (c < 0)
                continue;
            for (int k = 0; k < 3; ++k) {
                const unsigned m = e[c + k];
                if (m != 255)
                    d[k] = std::uint8_t((m * d[k] + 127) / 255);
            }
        }
    }
}

const TBitmap* TSharpPicture::Get(const TBitmap& View, int W, int H, const TRect& PictRect,
                                  const TRect& InnerRect, const TRect& WallRect,
                                  const TMacRectShadow* Drop, const TMacFrameShadow& Frame) {
    const TBitmap* scaled = FScaler.Get(View, W, H);
    if (!scaled)
        return nullptr;
    if (FValid && FFrom == scaled && FFromBits == scaled->Bits() &&
        FFromCount == FScaler.ScaleCount() && FPictRect == PictRect && FInnerRect == InnerRect &&
        FWallRect == WallRect)
        return &FShaded;
    FValid = false;
    try {
        FShaded = *scaled;
    } catch (const std::bad_alloc&) {
        FShaded = TBitmap();
        return nullptr;
    }
    ShadeLikeWall(FShaded, PictRect, InnerRect, WallRect, Drop, Frame);
    FValid = true;
    FFrom = scaled;
    FFromBits = scaled->Bits();
    FFromCount = FScaler.ScaleCount();
    FPictRect = PictRect;
    FInnerRect = InnerRect;
    FWallRect = WallRect;
    return &FShaded;
}

void TSharpPicture::Clear() {
    FScaler.Clear();
    FShaded = TBitmap();
    FValid = false;
    FFrom = nullptr;
    FFromBits = nullptr;
    FFromCount = -1;
}

// ---- Reduced copy --------------------------------------------------------

int ReductionFactor(int SrcW, int SrcH, int LimitW, int LimitH) {
    if (LimitW < 1 || LimitH < 1 || SrcW < 1 || SrcH < 1)
        return 1;
    const TRect fit = FitSize(SrcW, SrcH, LimitW, LimitH);
    return std::max(1, std::min(SrcW / fit.Width(), SrcH / fit.Height()));
}

bool ReduceByBlocks(const TBitmap& Src, int K, TBitmap& Dest) {
    // 255 * K * K must fit the 32-bit sums.
    if (K < 1 || K > 4096 || !Is24(&Src))
        return false;
    const int sw = Src.Width(), sh = Src.Height();
    const int dw = (sw + K - 1) / K, dh = (sh + K - 1) / K;
    try {
        TBitmap out;
        if (!out.SetSize(dw, dh))
            return false;
        // Rows are summed column by column first (one long loop the
        // compiler vectorises), then each block's K columns are added.
        const std::size_t rowBytes = std::size_t(sw) * 3;
        std::vector<std::uint32_t> columns(rowBytes);
        // The means of whole K x K blocks from a table: sum -> rounded mean.
        const std::uint32_t whole = std::uint32_t(K) * std::uint32_t(K);
        std::vector<std::uint8_t> means;
        if (whole <= MaxMeanTable) {
            means.resize(255 * std::size_t(whole) + 1);
            const double inv = 1.0 / whole;
            for (std::uint32_t sum = 0; sum < means.size(); ++sum)
                means[sum] = RoundedMean(sum, whole, inv);
        }
        for (int dy = 0; dy < dh; ++dy) {
            std::fill(columns.begin(), columns.end(), 0);
            const int y0 = dy * K, y1 = std::min(sh, y0 + K);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = Src.ScanLine(y);
                std::uint32_t* c = columns.data();
                for (std::size_t i = 0; i < rowBytes; ++i)
                    c[i] += p[i];
            }
            std::uint8_t* d = out.ScanLine(dy);
            const std::uint32_t rows = std::uint32_t(y1 - y0);
            const std::uint32_t full = rows * std::uint32_t(K);
            const double invFull = 1.0 / full;
            for (int bx = 0; bx < dw; ++bx) {
                const int x0 = bx * K, x1 = std::min(sw, x0 + K);
                std::uint32_t sum[3] = {0, 0, 0};
                for (const std::uint32_t *c = &columns[std::size_t(x0) * 3],
                                         *e = &columns[std::size_t(x1) * 3];
                     c < e; c += 3) {
                    sum[0] += c[0];
                    sum[1] += c[1];
                    sum[2] += c[2];
                }
                const std::uint32_t n = rows * std::uint32_t(x1 - x0);
                if (n == whole && !means.empty()) {
                    for (int c = 0; c < 3; ++c)
                        d[bx * 3 + c] = means[sum[c]];
                } else {
                    const double inv = n == full ? invFull : 1.0 / n;
                    for (int c = 0; c < 3; ++c)
                        d[bx * 3 + c] = RoundedMean(sum[c], n, inv);
                }
            }
        }
        Dest = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TDisplayScaler::SetLimit(int Width, int Height) {
    if (Width == FLimitW && Height == FLimitH)
        return;
    FLimitW = Width;
    FLimitH = Height;
    Clear();
}

void TDisplayScaler::Clear() {
    FSource = nullptr;
    FSourceBits = nullptr;
    FSourceW = FSourceH = 0;
    FReduced = TBitmap();
    FReducedValid = false;
    FNoReduction = false;
    FCopy = TBitmap();
    FCopyBase = nullptr;
    FCopyValid = false;
}

bool TDisplayScaler::SameSource(const TBitmap& Source) const {
    return FSource == &Source && FSourceBits == Source.Bits() && FSourceW == Source.Width() &&
           FSourceH == Source.Height();
}

// The bitmap a Width x Height copy is scaled from: the reduced copy when
// there is one at least that large, otherwise the source itself.
const TBitmap* TDisplayScaler::Base(const TBitmap& Source, int Width, int Height) {
    if (!FReducedValid && !FNoReduction) {
        const int k = ReductionFactor(Source.Width(), Source.Height(), FLimitW, FLimitH);
        if (k >= 2 && Source.BitsPerPixel() == 24) {
            ++FScaleCount;
            FReducedValid = ReduceByBlocks(Source, k, FReduced);
        }
        // A reduction that failed for memory is not tried again for this
        // source; the display copies then come from the source itself.
        FNoReduction = !FReducedValid;
    }
    if (FReducedValid && Width <= FReduced.Width() && Height <= FReduced.Height())
        return &FReduced;
    return &Source;
}

const TBitmap* TDisplayScaler::Get(const TBitmap& Source, int Width, int Height) {
    if (Width < 1 || Height < 1 || Source.Empty())
        return nullptr;
    if (!SameSource(Source)) {
        Clear();
        FSource = &Source;
        FSourceBits = Source.Bits();
        FSourceW = Source.Width();
        FSourceH = Source.Height();
    }
    if (Source.Width() == Width && Source.Height() == Height)
        return &Source;
    const TBitmap* base = Base(Source, Width, Height);
    if (base->Width() == Width && base->Height() == Height)
        return base;
    if (FCopyValid && FCopyBase == base && FCopy.Width() == Width && FCopy.Height() == Height)
        return &FCopy;
    FCopyValid = false;
    ++FScaleCount;
    if (!ResampleInto(*base, FCopy, Width, Height))
        return nullptr;
    FCopyBase = base;
    FCopyValid = true;
    return &FCopy;
}
