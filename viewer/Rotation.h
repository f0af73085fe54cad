// Free rotation of a picture by any angle, rectangle mapping between two
// picture sizes, and the stored crop.
//
// The free rotation and the crop are per-picture edit settings that the
// maker's picture viewer keeps in a photo's MakerNote (the picture
// information record carries them as FreeAngle, EditFlags and Setting4-9);
// for any other photo they are neutral. Nothing here writes to a file.
//
// Qt-free; nothing here throws.
#pragma once

#include "platform/MaskImage.h"
#include "platform/TBitmap.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>

struct TPictInfo;

// ---- Free rotation -----------------------------------------------------

// The size of a W x H picture turned by Angle degrees (positive turns
// clockwise on the screen): the corners of (0, 0, W, H), taken relative to
// the centre (round(W / 2), round(H / 2)), turned with phi = -Angle * pi /
// 180 (x' = round(x cos phi - y sin phi), y' = round(x sin phi + y cos phi))
// and moved back; the result is the bounding box of the four.
TRect RotatedBounds(int W, int H, double Angle);

// One colour of Src (a 24-bit scan) at the real position (SX, SY), pixel
// centres at whole numbers, interpolated between the four surrounding
// pixels; positions beyond the last column or row take the edge pixel.
// Writes blue, green, red into Out. False (nothing written) when Src has no
// 24-bit bitmap.
bool SampleBilinear(const TBmpScan& Src, double SX, double SY, std::uint8_t Out[3]);

// Fills the working area of Dst from Src turned by Angle degrees about the
// centre (Cx, Cy) of Dst's area. Pixel (j, i) of the area is sampled at
//   B = 2 (j - Dst.X - Cx) + 1,  A = 2 (i - Dst.Y - Cy) + 1,  t = -Angle * pi / 180
//   sx = (B cos t - A sin t - 1) / 2 + Cx - offX
//   sy = (B sin t + A cos t - 1) / 2 + Cy - offY
// with offX = (Dst.Width - Src.Width) / 2 and offY likewise (truncating).
// It is written only when (round(sx), round(sy)) lies in the picture
// (column 0 to Src.X + Src.Width - 1, row 0 to Src.Y + Src.Height - 1), so
// the corners a turn uncovers keep what Dst held (black in a new bitmap).
// Both scans must be 24-bit; anything else writes nothing.
void RotateFree(const TBmpScan& Src, TBmpScan& Dst, int Cx, int Cy, double Angle);

// A new 24-bit bitmap of Src turned by Angle degrees: RotatedBounds' size,
// filled by RotateFree about its centre (round(width / 2), round(height /
// 2)); uncovered corners are black. nullptr when the bitmap cannot be made.
std::unique_ptr<TBitmap> RotateBitmap(const TBitmap& Src, double Angle);

// ---- Mapping rectangles between sizes ----------------------------------

// P scaled from the rectangle From to the rectangle To:
//   x' = To.Left + round((x - From.Left) * To width / From width)
// and y' likewise; (0, 0) when From has zero width or height. The product
// is formed in 64 bits, so no size of a picture overflows it.
TPoint MapPoint(const TPoint& P, const TRect& From, const TRect& To);
// Both corners of R through MapPoint.
TRect MapRect(const TRect& R, const TRect& From, const TRect& To);

// ---- Stored crop --------------------------------------------------------

struct TStoredCrop {
    bool Enabled = false; // EditFlags bit 3 (value 8)
    TRect Rect;           // left, top, right, bottom in the reference picture
    int RefWidth = 0;     // size of the picture Rect refers to
    int RefHeight = 0;
};

// The crop settings of a picture information record (values beyond the
// int range are held at its maximum).
TStoredCrop StoredCropOf(const TPictInfo& Info);
// The stored rotation of a record in degrees (FreeAngle / 10,000).
double FreeAngleOf(const TPictInfo& Info);

// The crop applies when it is enabled and its rectangle is not empty.
bool CropApplies(const TStoredCrop& Crop);
// The part of a BaseW x BaseH picture the crop keeps: Crop.Rect mapped from
// (0, 0, RefWidth, RefHeight) to (0, 0, BaseW, BaseH), then clipped to the
// picture (a rectangle reaching outside it would copy pixels that do not
// exist). Empty for a zero reference size.
TRect CropSourceRect(const TStoredCrop& Crop, int BaseW, int BaseH);
// A new 24-bit bitmap holding the rectangle S of Base (clipped to Base; an
// empty rectangle gives an empty bitmap, the empty view). nullptr only
// when the bitmap cannot be made.
std::unique_ptr<TBitmap> CropBitmap(const TBitmap& Base, const TRect& S);
