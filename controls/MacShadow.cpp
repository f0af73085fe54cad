#include "controls/MacShadow.h"

#include <algorithm>
#include <cmath>

namespace {

// Drop-shadow profiles before lightening, from the rectangle's edge
// outward. With S 7 and lightening 50 the right strip reads 183, 187, 197,
// 206, 223, 239, 255 and the bottom strip 183, 187, 197, 207, 224, 239, 255;
// the four further steps let an 11-pixel shadow fade out to 255.
constexpr std::uint8_t RightProfile[11] = {133, 137, 147, 156, 173, 189, 205, 219, 233, 246, 255};
constexpr std::uint8_t BottomProfile[11] = {133, 137, 147, 157, 174, 189, 205, 219, 233, 246, 255};
// Darkness (255 - E) of the corner piece's inner corner: 189 after the
// card's lightening of 50.
constexpr double CornerDarkness = 116.0;

// 0 -> 1 over the S pixels of a start piece, with flat ends so the piece
// meets the strip that follows without a step.
double FadeIn(int Index, int S) {
    const double t = double(Index + 1) / double(S + 1);
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t Lighten(double Value, int Lightening) {
    const long v = std::lround(Value) + Lightening;
    return std::uint8_t(std::clamp(v, 0L, 255L));
}

TRect Intersect(const TRect& A, const TRect& B) {
    TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
    if (r.IsEmpty())
        return {};
    return r;
}

bool IsBitmap24(const TBmpScan& Scan) {
    return Scan.Bmp && Scan.Bmp->PixelFormat() == pf24bit &&
           int(Scan.Lines.size()) == Scan.Bmp->Height() && !Scan.Bmp->Empty();
}

} // namespace

// ---- TMacRectShadow --------------------------------------------------------

TMacRectShadow::TMacRectShadow(int S, int Lightening) : FSize(std::clamp(S, 1, MaxSize)) {
    for (auto& mask : FMasks)
        for (auto& row : mask)
            row.fill(255);
    const double darkR0 = 255.0 - RightProfile[0];
    const double darkB0 = 255.0 - BottomProfile[0];
    for (int r = 0; r < FSize; ++r) {
        for (int c = 0; c < FSize; ++c) {
            const double darkR = 255.0 - RightProfile[c];  // across the right edge
            const double darkB = 255.0 - BottomProfile[r]; // across the bottom edge
            FMasks[mkRight][r][c] = Lighten(RightProfile[c], Lightening);
            FMasks[mkBottom][r][c] = Lighten(BottomProfile[r], Lightening);
            // Start pieces: the strip's profile faded in along the edge.
            FMasks[mkBottomLeft][r][c] = Lighten(255.0 - darkB * FadeIn(c, FSize), Lightening);
            FMasks[mkTopRight][r][c] = Lighten(255.0 - darkR * FadeIn(r, FSize), Lightening);
            // Corner: both falloffs at once, from the inner corner outward.
            FMasks[mkCorner][r][c] =
                Lighten(255.0 - CornerDarkness * (darkR / darkR0) * (darkB / darkB0), Lightening);
        }
    }
}

void TMacRectShadow::DrawDropShadow(const TRect& R, int A) {
    if (!FScan || !IsBitmap24(*FScan))
        return;
    Draw(R, FScan->BmpRect, A);
}

void TMacRectShadow::DrawDropShadowClipped(const TRect& R, const TRect& Clip, int A) {
    if (!FScan || !IsBitmap24(*FScan))
        return;
    Draw(R, Intersect(Clip, FScan->BmpRect), A);
}

void TMacRectShadow::Draw(const TRect& R, const TRect& Clip, int A) {
    if (!FHasMasks || Clip.IsEmpty())
        return;
    const TRect box = Intersect(R, Clip);
    const int w = box.Width();
    const int h = box.Height();
    const int S = FSize;
    if (w < 5 || h < 5 || S >= w || S >= h)
        return;
    const int divisor = std::max(A / 2 + 250, 255);
    const int x0 = box.Left;
    const int y0 = box.Top;

    struct TRegion {
        TRect Area;    // bitmap pixels
        int Kind;      // mask
        bool RowFixed; // the mask's row 0 on every row (right strip)
        bool ColFixed; // the mask's column 0 on every column (bottom strip)
    };
    const TRegion regions[] = {
        {{x0 + w, y0 + S, x0 + w + S, y0 + h}, mkRight, true, false},
        {{x0 + S, y0 + h, x0 + w, y0 + h + S}, mkBottom, false, true},
        {{x0, y0 + h, x0 + MaxSize, y0 + h + S}, mkBottomLeft, false, false},
        {{x0 + w, y0, x0 + w + S, y0 + MaxSize}, mkTopRight, false, false},
        {{x0 + w, y0 + h, x0 + w + S, y0 + h + S}, mkCorner, false, false},
    };
    for (const TRegion& region : regions) {
        // Every region stays inside the clip and so inside the bitmap.
        const TRect area = Intersect(region.Area, Clip);
        for (int y = area.Top; y < area.Bottom; ++y) {
            std::uint8_t* row = FScan->Lines[std::size_t(y)];
            const int mr = region.RowFixed ? 0 : y - region.Area.Top;
            for (int x = area.Left; x < area.Right; ++x) {
                const int mc = region.ColFixed ? 0 : x - region.Area.Left;
                const int e = FMasks[region.Kind][mr][mc];
                if (e == 255)
                    continue;
                std::uint8_t* p = row + 3 * x;
                for (int k = 0; k < 3; ++k)
                    p[k] = std::uint8_t((e * p[k] + divisor / 2) / divisor);
            }
        }
    }
}

void DropShadowOn(TMacRectShadow& Painter, TBmpScan& Scan, const TRect& R, int A) {
    if (!Scan.Bmp)
        return;
    Painter.BindScan(&Scan);
    Painter.DrawDropShadow(R, A);
}

// ---- TMacFrameShadow -------------------------------------------------------

namespace {

// Frame-shadow edge profiles: the value at the outer edge, a falloff that
// is steep at the edge and flat inside, and 255 (no change) by depth 32, so
// the card's white middle meets the shadow without a seam. A corner mask is
// the product of its horizontal and vertical profile plus a small
// correction that fades out within 6 pixels of the outer corner; together
// they put 120, 103, 96 and 82 at the outer corners (top-left, top-right,
// bottom-left, bottom-right) and 178 and 166 at the start of the top and
// left edges.
constexpr double TopStart = 178.0;
constexpr double BottomStart = 147.5;
constexpr double LeftStart = 166.0;
constexpr double RightStart = 147.6;
constexpr double CornerCorrection[4] = {+4.13, 0.0, 0.0, -3.38}; // TL, TR, BL, BR

double EdgeProfile(double Start, int Depth) {
    const double t = 1.0 - double(Depth) / double(TMacFrameShadow::MaxDepth);
    return 255.0 - (255.0 - Start) * t * t * t;
}

double CornerWeight(int Depth) {
    return Depth < 6 ? 1.0 - Depth / 6.0 : 0.0;
}

} // namespace

TMacFrameShadow::TMacFrameShadow(int Depth) : FDepth(std::clamp(Depth, 1, MaxDepth)) {
    for (int a = 0; a < MaxDepth; ++a) {
        const double top = EdgeProfile(TopStart, a);
        const double bottom = EdgeProfile(BottomStart, a);
        for (int b = 0; b < MaxDepth; ++b) {
            const double left = EdgeProfile(LeftStart, b);
            const double right = EdgeProfile(RightStart, b);
            const double w = CornerWeight(a) * CornerWeight(b);
            FMasks[fcTopLeft][a][b] = Lighten(top * left / 255.0 + CornerCorrection[0] * w, 0);
            FMasks[fcTopRight][a][b] = Lighten(top * right / 255.0 + CornerCorrection[1] * w, 0);
            FMasks[fcBottomLeft][a][b] =
                Lighten(bottom * left / 255.0 + CornerCorrection[2] * w, 0);
            FMasks[fcBottomRight][a][b] =
                Lighten(bottom * right / 255.0 + CornerCorrection[3] * w, 0);
        }
    }
}

void TMacFrameShadow::DrawFrameShadow(const TRect& R, int Lightening, TColor Color) {
    if (!FScan || !IsBitmap24(*FScan))
        return;
    const TRect box = Intersect(R, FScan->BmpRect);
    if (box.IsEmpty())
        return;
    const int c = std::min(std::min(box.Width(), box.Height()) / 2, FDepth);
    if (c <= 0)
        return;
    // Channels in memory order: blue, green, red.
    const int colour[3] = {GetBValue(Color), GetGValue(Color), GetRValue(Color)};
    auto shade = [&](int X, int Y, int Mask) {
        const int e = std::min(Mask + Lightening, 255);
        if (e >= 255)
            return;
        std::uint8_t* p = FScan->Lines[std::size_t(Y)] + 3 * X;
        for (int k = 0; k < 3; ++k)
            p[k] = std::uint8_t((e * p[k] + colour[k] * (255 - e) + 127) / 255);
    };
    const int left = box.Left, top = box.Top, right = box.Right, bottom = box.Bottom;
    for (int y = top; y < bottom; ++y) {
        const bool nearTop = y < top + c;
        const bool nearBottom = y >= bottom - c;
        const int a = nearTop ? y - top : bottom - 1 - y; // depth from the horizontal edge
        for (int x = left; x < right; ++x) {
            const bool nearLeft = x < left + c;
            const bool nearRight = x >= right - c;
            const int b = nearLeft ? x - left : right - 1 - x;
            if ((nearTop || nearBottom) && (nearLeft || nearRight)) {
                const int corner = nearTop ? (nearLeft ? fcTopLeft : fcTopRight)
                                           : (nearLeft ? fcBottomLeft : fcBottomRight);
                shade(x, y, FMasks[corner][a][b]);
            } else if (nearTop) {
                shade(x, y, FMasks[fcTopRight][a][c - 1]);
            } else if (nearBottom) {
                shade(x, y, FMasks[fcBottomRight][a][c - 1]);
            } else if (nearLeft) {
                shade(x, y, FMasks[fcBottomLeft][c - 1][b]);
            } else if (nearRight) {
                shade(x, y, FMasks[fcBottomRight][c - 1][b]);
            } else {
                x = right - c - 1; // the untouched middle of the row
            }
        }
    }
}

void FrameShadowOn(TMacFrameShadow& Painter, TBmpScan& Scan, const TRect& R, TColor Color,
                   int Lightening) {
    if (!Scan.Bmp)
        return;
    const TRect box = Intersect(R, Scan.BmpRect);
    if (box.IsEmpty())
        return;
    Painter.BindScan(&Scan);
    Painter.DrawFrameShadow(box, Lightening, Color);
}

TMacRectShadow& MacRectShadow() {
    static TMacRectShadow painter(7, 50);
    return painter;
}

TMacRectShadow& MacRectShadowLarge() {
    static TMacRectShadow painter(11, 0);
    return painter;
}

TMacFrameShadow& MacFrameShadow() {
    static TMacFrameShadow painter(32);
    return painter;
}
