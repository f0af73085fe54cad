/*
 * Rotates pictures by any angle and cuts stored crops out of them, with the geometry both need.
 * RotateBitmap sizes its result with RotatedBounds, then RotateFree walks the destination pixels,
 * maps each back into the source and blends four neighbours there through Sample. For crops,
 * StoredCropOf reads the record, CropSourceRect scales its rectangle from the reference size to
 * the actual picture, and CropBitmap copies that part. Rounding sends halves to even throughout.
 */
#include "viewer/Rotation.h"

#include "exif/PictInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace {

// Nearest integer, halves to even (the default rounding mode).
double RoundEven(double V) {
    return std::nearbyint(V);
}

int RoundEvenInt(double V) {
    return int(std::nearbyint(V));
}

bool Is24(const TBmpScan& Scan) {
    // One line pointer per bitmap row is required, so rows clipped to the bitmap's height can
    // index Lines directly.
    return Scan.Bmp && Scan.Bmp->BitsPerPixel() == 24 &&
           Scan.Lines.size() == std::size_t(std::max(0, Scan.Bmp->Height()));
}

} // namespace

// Turns the four corners about the rounded centre and takes their extremes. For 100 x 50 at 90
// degrees the centre is (50, 25) and the result is {25, -25, 75, 75}, which is 50 x 100; Left and
// Top may be negative, so use the width and height as the size.
TRect RotatedBounds(int W, int H, double Angle) {
    const double phi = -Angle * std::numbers::pi / 180.0;
    const double c = std::cos(phi), s = std::sin(phi);
    const int cx = RoundEvenInt(W / 2.0), cy = RoundEvenInt(H / 2.0);
    const int xs[4] = {0, W, W, 0}, ys[4] = {0, 0, H, H};
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (int k = 0; k < 4; ++k) {
        const double x = xs[k] - cx, y = ys[k] - cy;
        const int tx = RoundEvenInt(x * c - y * s) + cx;
        const int ty = RoundEvenInt(x * s + y * c) + cy;
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    return {minX, minY, maxX, maxY};
}

namespace {

// Splits a position into the pixel at or before it and the fraction toward
// the next one, so that the two pixels mixed are the ones on either side
// of it; positions before the first or past the last pixel take that
// pixel alone.
inline void SplitPosition(double V, int Last, int& A, int& B, double& F) {
    // With Last = 9, 2.25 gives pixels 2 and 3 with fraction 0.25, while -0.4 gives pixel 0 and
    // 9.4 gives pixel 9, both with fraction 0.
    const double fl = std::floor(V);
    if (fl < 0) {
        A = 0;
        F = 0;
    } else if (fl >= Last) {
        A = Last;
        F = 0;
    } else {
        A = int(fl);
        F = V - fl;
    }
    B = std::min(A + 1, Last);
}

// The sample itself; Lines must hold rows 0..LastY of 24-bit pixels with
// columns 0..LastX.
inline void Sample(const std::vector<std::uint8_t*>& Lines, int LastX, int LastY, double SX,
                   double SY, std::uint8_t* Out) {
    int x0, x1, y0, y1;
    double fx, fy;
    SplitPosition(SX, LastX, x0, x1, fx);
    SplitPosition(SY, LastY, y0, y1, fy);
    const std::uint8_t* r0 = Lines[std::size_t(y0)];
    const std::uint8_t* r1 = Lines[std::size_t(y1)];
    for (int c = 0; c < 3; ++c) {
        const double p00 = r0[x0 * 3 + c], p10 = r0[x1 * 3 + c];
        const double p01 = r1[x0 * 3 + c], p11 = r1[x1 * 3 + c];
        // Blends along x in both rows, then along y, and rounds once at the end. Values 10 and 20
        // with fx = 0.25 give 12.5, stored as 12 if both rows agree.
        const double top = p00 + fx * (p10 - p00);
        const double bottom = p01 + fx * (p11 - p01);
        Out[c] = std::uint8_t(std::clamp(RoundEven(top + fy * (bottom - top)), 0.0, 255.0));
    }
}

} // namespace

bool SampleBilinear(const TBmpScan& Src, double SX, double SY, std::uint8_t Out[3]) {
    // Infinities and NaN are refused because SplitPosition converts the position to int.
    if (!Is24(Src) || Src.Bmp->Empty() || !std::isfinite(SX) || !std::isfinite(SY))
        return false;
    const int lastX = std::min(Src.X + Src.Width, Src.Bmp->Width()) - 1;
    const int lastY = std::min(Src.Y + Src.Height, Src.Bmp->Height()) - 1;
    if (lastX < 0 || lastY < 0)
        return false;
    Sample(Src.Lines, lastX, lastY, SX, SY, Out);
    return true;
}

// Works backwards from destination to source, so the turned picture has no holes. Turning 100 x 50
// by 90 degrees into 50 x 100 has offX = -25, offY = 25 and centre (25, 50); destination (0, 0)
// gives a = -99, b = -49 and so source (0, 49): the bottom-left corner moves to the top left.
void RotateFree(const TBmpScan& Src, TBmpScan& Dst, int Cx, int Cy, double Angle) {
    if (!Is24(Src) || !Is24(Dst) || !std::isfinite(Angle))
        return;
    const double t = -Angle * std::numbers::pi / 180.0;
    const double ct = std::cos(t), st = std::sin(t);
    const int offX = (Dst.Width - Src.Width) / 2;
    const int offY = (Dst.Height - Src.Height) / 2;
    // Positions whose nearest pixel lies outside the picture are skipped.
    const int lastX = std::min(Src.X + Src.Width, Src.Bmp->Width()) - 1;
    const int lastY = std::min(Src.Y + Src.Height, Src.Bmp->Height()) - 1;
    if (lastX < 0 || lastY < 0)
        return;
    const double limitX = lastX + 1, limitY = lastY + 1;
    const int xEnd = std::min(Dst.X + Dst.Width, Dst.Bmp->Width());
    const int yEnd = std::min(Dst.Y + Dst.Height, Dst.Bmp->Height());
    for (int i = std::max(0, Dst.Y); i < yEnd; ++i) {
        // a and b are twice the distance of the pixel's centre from the rotation centre; the - 1.0
        // and / 2.0 below turn the result back into a pixel index.
        const double a = 2.0 * (double(i) - Dst.Y - Cy) + 1.0;
        std::uint8_t* row = Dst.Lines[std::size_t(i)];
        for (int j = std::max(0, Dst.X); j < xEnd; ++j) {
            const double b = 2.0 * (double(j) - Dst.X - Cx) + 1.0;
            const double sx = (b * ct - a * st - 1.0) / 2.0 + Cx - offX;
            const double sy = (b * st + a * ct - 1.0) / 2.0 + Cy - offY;
            const double rx = RoundEven(sx), ry = RoundEven(sy);
            // Skipped pixels keep what the destination already held. With lastX = 99, 99.4 is
            // still drawn from the edge pixel and 99.6 is skipped.
            if (!(rx >= 0 && rx < limitX && ry >= 0 && ry < limitY))
                continue;
            Sample(Src.Lines, lastX, lastY, sx, sy, row + std::size_t(j) * 3);
        }
    }
}

std::unique_ptr<TBitmap> RotateBitmap(const TBitmap& Src, double Angle) {
    TBmpScan src;
    TBitmap src24;
    const TBitmap* from = &Src;
    if (Src.BitsPerPixel() != 24) {
        try {
            src24 = Src;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (!src24.SetPixelFormat(pf24bit))
            return nullptr;
        // src24 must outlive the scan attached to it below, which is why it is declared at
        // function level.
        from = &src24;
    }
    const TRect box = RotatedBounds(Src.Width(), Src.Height(), Angle);
    auto out = CreateBitmapForRect(box, 24);
    if (!out)
        return nullptr;
    if (out->Empty() || from->Empty())
        return out;
    // The const_cast only satisfies AttachGraphic; RotateFree reads the source and writes to dst
    // alone.
    AttachGraphic(src, const_cast<TBitmap*>(from));
    TBmpScan dst;
    AttachGraphic(dst, out.get());
    RotateFree(src, dst, RoundEvenInt(dst.Width / 2.0), RoundEvenInt(dst.Height / 2.0), Angle);
    return out;
}

TPoint MapPoint(const TPoint& P, const TRect& From, const TRect& To) {
    const std::int64_t fw = std::int64_t(From.Right) - From.Left;
    const std::int64_t fh = std::int64_t(From.Bottom) - From.Top;
    // An empty From has no scale to map by, and dividing by its length would fail.
    if (fw == 0 || fh == 0)
        return {0, 0};
    const std::int64_t tw = std::int64_t(To.Right) - To.Left;
    const std::int64_t th = std::int64_t(To.Bottom) - To.Top;
    auto map = [](std::int64_t V, std::int64_t From0, std::int64_t FromLen, std::int64_t To0,
                  std::int64_t ToLen) {
        // Multiplying before dividing leaves a single rounding: 500 in 0..4000 mapped to 0..500 is
        // 62.5, giving 62. The clamp comes before the conversion, as an out-of-range double has no
        // defined int value.
        const double q = RoundEven(double((V - From0) * ToLen) / double(FromLen));
        return int(std::clamp(double(To0) + q, double(INT_MIN), double(INT_MAX)));
    };
    return {map(P.X, From.Left, fw, To.Left, tw), map(P.Y, From.Top, fh, To.Top, th)};
}

TRect MapRect(const TRect& R, const TRect& From, const TRect& To) {
    // The corners are mapped separately, so rectangles that share an edge still share it
    // afterwards.
    const TPoint a = MapPoint({R.Left, R.Top}, From, To);
    const TPoint b = MapPoint({R.Right, R.Bottom}, From, To);
    return {a.X, a.Y, b.X, b.Y};
}

TStoredCrop StoredCropOf(const TPictInfo& Info) {
    // Stored values above INT_MAX are held there instead of turning negative.
    auto held = [](std::uint32_t V) { return int(std::min<std::uint32_t>(V, INT_MAX)); };
    TStoredCrop crop;
    crop.Enabled = (Info.EditFlags & EditCropOn) == EditCropOn;
    crop.Rect = {held(Info.Setting6), held(Info.Setting7), held(Info.Setting8),
                 held(Info.Setting9)};
    crop.RefWidth = Info.Setting4;
    crop.RefHeight = Info.Setting5;
    return crop;
}

double FreeAngleOf(const TPictInfo& Info) {
    // The record counts ten-thousandths of a degree: 450000 is 45 degrees.
    return Info.FreeAngle / 10000.0;
}

bool CropApplies(const TStoredCrop& Crop) {
    return Crop.Enabled && Crop.Rect.Left < Crop.Rect.Right && Crop.Rect.Top < Crop.Rect.Bottom;
}

TRect CropSourceRect(const TStoredCrop& Crop, int BaseW, int BaseH) {
    // CropApplies does not look at the reference size, so an enabled crop can still end here with
    // an empty rectangle.
    if (Crop.RefWidth == 0 || Crop.RefHeight == 0)
        return {};
    // A crop from 1000 to 3000 of a reference width of 4000 becomes 125 to 375 on a base 500 wide.
    const TRect s = MapRect(Crop.Rect, {0, 0, Crop.RefWidth, Crop.RefHeight}, {0, 0, BaseW, BaseH});
    const TRect clipped{std::max(s.Left, 0), std::max(s.Top, 0), std::min(s.Right, BaseW),
                        std::min(s.Bottom, BaseH)};
    return clipped.IsEmpty() ? TRect{} : clipped;
}

std::unique_ptr<TBitmap> CropBitmap(const TBitmap& Base, const TRect& S) {
    const TRect r{std::max(S.Left, 0), std::max(S.Top, 0), std::min(S.Right, Base.Width()),
                  std::min(S.Bottom, Base.Height())};
    // A crop outside the picture yields a 0 x 0 bitmap, which callers can tell from the nullptr of
    // a failed allocation.
    if (r.IsEmpty())
        return CreateBitmap(0, 0, 24);
    auto out = CreateBitmap(r.Width(), r.Height(), 24);
    if (!out)
        return nullptr;
    const int bytes = Base.BitsPerPixel() / 8;
    for (int y = 0; y < r.Height(); ++y) {
        std::uint8_t* d = out->ScanLine(y);
        // 24-bit rows already have the output's layout and are copied whole; other depths are
        // converted pixel by pixel.
        if (bytes == 3) {
            std::memcpy(d, Base.ScanLine(r.Top + y) + std::size_t(r.Left) * 3,
                        std::size_t(r.Width()) * 3);
            continue;
        }
        for (int x = 0; x < r.Width(); ++x)
            out->SetPixel(x, y, Base.Pixel(r.Left + x, r.Top + y));
    }
    return out;
}
