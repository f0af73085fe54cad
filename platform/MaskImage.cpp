/*
 * Makes bitmaps, keeps tables of row addresses over them, computes where a picture sits in a box,
 * and loads JPEG images from memory. CreateBitmap underlies the new bitmaps: a JPEG decodes into
 * an empty one, and NewScanBitmap passes its result to AdoptScanBitmap, which owns and attaches
 * it. A scan's row pointers go stale once its bitmap changes size or format, so RefreshScan must
 * follow such a change. The scaling rules rest on FitSize and differ in whether they enlarge and
 * how they halve the space left over.
 */
#include "platform/MaskImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Clamps a 64-bit coordinate into int; rectangles of the fitting rules stay
// far inside, the clamp only keeps absurd boxes from overflowing.
int ClampInt(std::int64_t V) {
    return static_cast<int>(std::clamp<std::int64_t>(V, INT_MIN, INT_MAX));
}

// Each side is clamped by itself, so a box pushed past the int range loses width or height instead
// of wrapping round.
TRect Moved(const TRect& R, std::int64_t Dx, std::int64_t Dy) {
    return Rect(ClampInt(R.Left + Dx), ClampInt(R.Top + Dy), ClampInt(R.Right + Dx),
                ClampInt(R.Bottom + Dy));
}

// round(V / 2), halves to even: (BoxW - w) of 3 gives 2 (1.5 -> 2), of 5 gives 2.
std::int64_t HalfRounded(std::int64_t V) {
    // nearbyint follows the current rounding mode; halves go to even under the default one.
    // Negative values follow suit: -3 gives -2.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(V) / 2.0));
}

} // namespace

// ---- Bitmap creation ---------------------------------------------------

std::unique_ptr<TBitmap> CreateBitmap(int Width, int Height, int Bits) {
    std::unique_ptr<TBitmap> bmp(new (std::nothrow) TBitmap());
    if (!bmp)
        return nullptr;
    TPixelFormat format = bmp->PixelFormat();
    switch (Bits) {
    case 1:
        format = pf1bit;
        break;
    case 4:
        format = pf4bit;
        break;
    case 8:
        format = pf8bit;
        break;
    case 16:
        format = pf16bit;
        break;
    case 24:
        format = pf24bit;
        break;
    case 32:
        format = pf32bit;
        break;
    default:
        break; // the default pixel format stays
    }
    // SetSize catches its own bad_alloc, but the palette SetPixelFormat builds for the indexed
    // depths can throw. The format comes first, while there are no pixels to convert.
    try {
        if (!bmp->SetPixelFormat(format) || !bmp->SetSize(Width, Height))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return bmp;
}

std::unique_ptr<TBitmap> CreateBitmapForRect(const TRect& Rect, int Bits) {
    return CreateBitmap(Rect.Width(), Rect.Height(), Bits);
}

std::unique_ptr<TBitmap> CopyToBitmap24(const TBitmap* Graphic) {
    if (!Graphic)
        return nullptr;
    try {
        // The copy starts in the source's own format and is converted afterwards, so the source
        // stays as it is. A 24-bit source needs no conversion.
        auto bmp = std::make_unique<TBitmap>(*Graphic);
        if (!bmp->SetPixelFormat(pf24bit))
            return nullptr;
        return bmp;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TBitmap> CopyToBitmap24(const TJPEGImage* Graphic) {
    if (!Graphic)
        return nullptr;
    auto bmp = CreateBitmap(0, 0, 24);
    if (!bmp || !Graphic->DecodeTo(*bmp))
        return nullptr;
    return bmp;
}

// ---- Row table ---------------------------------------------------------

void AttachScan(TBmpScan& Scan, TBitmap* Bmp) {
    // Owned is not touched: a bitmap the scan made earlier stays alive until FreeScan or the next
    // adoption.
    Scan.Bmp = Bmp;
    Scan.Lines.clear();
    if (!Bmp)
        return;
    const int w = Bmp->Width();
    const int h = Bmp->Height();
    Scan.Lines.resize(static_cast<std::size_t>(std::max(h, 0)));
    // A bitmap 0 wide and 5 high has no pixels, so ScanLine gives five nullptr rows; Width is 0
    // then, and a loop over the columns reads none of them.
    for (int row = 0; row < h; ++row)
        Scan.Lines[static_cast<std::size_t>(row)] = Bmp->ScanLine(row);
    Scan.BmpRect = Rect(0, 0, w, h);
    Scan.Width = w;
    Scan.Height = h;
}

void AttachGraphic(TBmpScan& Scan, TBitmap* Bmp) {
    // AttachScan keeps X and Y, so the area has to be set again to start at the corner. For a 0 x
    // 5 bitmap this also turns the area into 0 x 0.
    AttachScan(Scan, Bmp);
    if (Bmp)
        SetScanArea(Scan, 0, 0, Bmp->Width(), Bmp->Height());
}

void RefreshScan(TBmpScan& Scan) {
    // A narrower working area is lost here; a caller that needs it must set it again.
    AttachGraphic(Scan, Scan.Bmp);
}

bool SetScanArea(TBmpScan& Scan, int X, int Y, int Width, int Height) {
    if (Scan.Bmp) {
        // BmpRect is read afresh but Lines is not, so this call does not replace RefreshScan after
        // a resize.
        Scan.BmpRect = Rect(0, 0, Scan.Bmp->Width(), Scan.Bmp->Height());
        // In 64 bits: X + Width may lie beyond the int range.
        const std::int64_t left = std::max<std::int64_t>(X, Scan.BmpRect.Left);
        const std::int64_t top = std::max<std::int64_t>(Y, Scan.BmpRect.Top);
        // What sticks out on the left is cut off, not shifted: X = -5 and Width = 20 on a bitmap
        // 100 wide give left 0, right 15 and a width of 15.
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t(X) + Width, Scan.BmpRect.Right);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t(Y) + Height, Scan.BmpRect.Bottom);
        if (right > left && bottom > top) {
            Scan.X = static_cast<int>(left);
            Scan.Y = static_cast<int>(top);
            Scan.Width = static_cast<int>(right - left);
            Scan.Height = static_cast<int>(bottom - top);
            return true;
        }
    }
    Scan.X = Scan.Y = Scan.Width = Scan.Height = 0;
    return false;
}

bool NewScanBitmap(TBmpScan& Scan, int Width, int Height, int Bits) {
    // The old bitmap is still held while the new one is made, so both need memory for a moment.
    auto bmp = CreateBitmap(Width, Height, Bits);
    if (!bmp) {
        FreeScan(Scan);
        return false;
    }
    AdoptScanBitmap(Scan, std::move(bmp));
    return true;
}

bool EnsureScanSize(TBmpScan& Scan, int Width, int Height, int Bits) {
    // The working area is compared, not the bitmap's size or Bits: a 100 x 80 bitmap narrowed to
    // 50 x 40 passes for 50 x 40. As false also means that none could be made, look at Scan.Bmp to
    // tell the two apart.
    if (Scan.Bmp && Scan.Width == Width && Scan.Height == Height)
        return false;
    // Freed first, so an owned old bitmap and the new one never take memory together.
    FreeScan(Scan);
    if (Width > 0 && Height > 0 && NewScanBitmap(Scan, Width, Height, Bits)) {
        Scan.Width = Width;
        Scan.Height = Height;
    }
    // Without a bitmap the working area stays 0 x 0: a loop over Height rows
    // must never run over an empty Lines.
    return Scan.Bmp != nullptr;
}

void CopyGraphicToScan(const TBitmap* Graphic, TBmpScan& Scan) {
    // The scan's own bitmap is freed before the copy is made, so Graphic must not be that bitmap.
    // If the copy fails, the sizes zeroed here remain.
    FreeScan(Scan);
    if (Graphic && Graphic->Width() > 0 && Graphic->Height() > 0)
        AdoptScanBitmap(Scan, CopyToBitmap24(Graphic));
}

void CopyGraphicToScan(const TJPEGImage* Graphic, TBmpScan& Scan) {
    FreeScan(Scan);
    if (Graphic && Graphic->Width() > 0 && Graphic->Height() > 0)
        AdoptScanBitmap(Scan, CopyToBitmap24(Graphic));
}

void AdoptScanBitmap(TBmpScan& Scan, std::unique_ptr<TBitmap> Bmp) {
    // The assignment frees the bitmap owned before, and Lines may point into it until the attach
    // on the next line rebuilds the table.
    Scan.Owned = std::move(Bmp);
    AttachGraphic(Scan, Scan.Owned.get());
}

void DetachScan(TBmpScan& Scan) {
    // The sizes go to 0 with the table, so row loops do nothing. Bmp stays, and RefreshScan can
    // bring the rows back.
    Scan.Lines.clear();
    Scan.Width = Scan.Height = 0;
}

void FreeScan(TBmpScan& Scan) {
    Scan.Lines.clear();
    Scan.Owned.reset();
    Scan.Bmp = nullptr;
    Scan.Width = Scan.Height = 0;
}

void CopyScan(const TBmpScan& Source, TBmpScan& Dest) {
    // The area must be copied after this call, which sets Width and Height to the whole bitmap.
    // Source's bitmap has to outlive Dest's use of it.
    AttachScan(Dest, Source.Bmp);
    CopyScanArea(Source, Dest);
}

void CopyScanArea(const TBmpScan& Source, TBmpScan& Dest) {
    Dest.X = Source.X;
    Dest.Y = Source.Y;
    Dest.Width = Source.Width;
    Dest.Height = Source.Height;
}

// ---- Fitting rules -----------------------------------------------------

TRect FitSize(int W, int H, int BoxW, int BoxH) {
    const double w0 = std::max(1, W);
    const double h0 = std::max(1, H);
    // The tighter side decides: 4000 x 3000 in 160 x 160 gives min(0.04, 0.053) = 0.04, so 160 x
    // 120. For 10000 x 20 in 100 x 100 the height of 0.2 rounds to 0 and is raised to 1.
    const double s = std::min(BoxW / w0, BoxH / h0);
    // Each product is at most its box side, so the positive side fits int;
    // a negative box only ever gives the minimum of 1.
    const int w = static_cast<int>(std::max(1.0, std::nearbyint(w0 * s)));
    const int h = static_cast<int>(std::max(1.0, std::nearbyint(h0 * s)));
    return Rect(0, 0, w, h);
}

TRect ShrinkCentered(int W, int H, int BoxW, int BoxH) {
    const TRect r = FitSize(W, H, BoxW, BoxH);
    // r starts at (0, 0), so Right and Bottom are its width and height. With 160 x 120 in a box
    // 163 high, the top is 43 / 2 = 21.5, rounded to 22.
    return Moved(r, HalfRounded(std::int64_t(BoxW) - r.Right),
                 HalfRounded(std::int64_t(BoxH) - r.Bottom));
}

TRect FitInBox(int W, int H, int BoxW, int BoxH) {
    // A picture equal to the box in one dimension goes on to ShrinkCentered, where the scale
    // cannot exceed 1: 100 x 50 in 100 x 80 keeps its size.
    if (BoxW > W && BoxH > H) {
        // Truncating halves, unlike ShrinkCentered.
        const std::int64_t dx = (std::int64_t(BoxW) - W) / 2;
        const std::int64_t dy = (std::int64_t(BoxH) - H) / 2;
        return Moved(Rect(0, 0, W, H), dx, dy);
    }
    return ShrinkCentered(W, H, BoxW, BoxH);
}

TRect FitInArea(int W, int H, const TRect& Area) {
    return Moved(FitInBox(W, H, Area.Width(), Area.Height()), Area.Left, Area.Top);
}

TRect FitAlways(int W, int H, const TRect& Area) {
    const TRect r = FitSize(W, H, Area.Width(), Area.Height());
    // For 40 x 30 in an area of 163 x 120 the scale is 4 and the size 160 x 120; the 3 columns
    // left over give an offset of 1, where ShrinkCentered would give 2.
    const std::int64_t dx = (std::int64_t(Area.Width()) - r.Right) / 2;
    const std::int64_t dy = (std::int64_t(Area.Height()) - r.Bottom) / 2;
    return Moved(r, dx + Area.Left, dy + Area.Top);
}

// ---- Bytes and JPEG from memory ----------------------------------------

std::unique_ptr<std::uint8_t[]> CopyBytes(const void* Src, int Count) {
    // Count is tested while still signed; a negative one would turn into a huge size in the cast
    // below.
    if (!Src || Count <= 0)
        return nullptr;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[std::size_t(Count)]);
    if (!block)
        return nullptr;
    std::memcpy(block.get(), Src, std::size_t(Count));
    return block;
}

bool LoadJpegFromMemory(const std::uint8_t* Buf, int Count, TJPEGImage* Image) {
    if (!Buf || Count < 1 || !Image)
        return false;
    try {
        return Image->LoadFromMemory(Buf, std::size_t(Count));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::unique_ptr<TJPEGImage> JpegFromMemory(const std::uint8_t* Buf, int Count) {
    if (!Buf || Count <= 0)
        return nullptr;
    // If loading fails, the pointer frees the image on return. A returned image can still fail
    // when it is decoded.
    std::unique_ptr<TJPEGImage> image(new (std::nothrow) TJPEGImage());
    if (!image || !LoadJpegFromMemory(Buf, Count, image.get()))
        return nullptr;
    return image;
}
