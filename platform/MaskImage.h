// Bitmap basics shared by the whole program: bitmap creation, the row table
// TBmpScan, the box-fitting rules, and JPEG images from a block of memory.
//
// Everything the program composes row by row is a 24-bit bitmap, three
// bytes a pixel in blue, green, red order. Nothing here throws: failures are
// nullptr or false.
#pragma once

#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

// ---- Bitmap creation ---------------------------------------------------

// A new bitmap of Width x Height. Bits 1, 4, 8, 16, 24, 32 choose the pixel
// format; any other value keeps the default pf24bit. nullptr when the size
// is refused (negative, or beyond MaxBitmapBytes) or memory runs out.
// CreateBitmap(0, 0, 24) is an empty bitmap, not nullptr.
std::unique_ptr<TBitmap> CreateBitmap(int Width, int Height, int Bits);
std::unique_ptr<TBitmap> CreateBitmapForRect(const TRect& Rect, int Bits);
// A 24-bit copy of a graphic; nullptr for a nullptr graphic, or when the
// copy cannot be made (a JPEG that does not decode, a refused size).
std::unique_ptr<TBitmap> CopyToBitmap24(const TBitmap* Graphic);
std::unique_ptr<TBitmap> CopyToBitmap24(const TJPEGImage* Graphic);

// ---- Row table ---------------------------------------------------------

// A bitmap, the addresses of its rows and a working area inside it.
// Invariant: while Lines is filled it matches Bmp's current size and pixel
// format (any change needs RefreshScan), and the working area lies inside
// BmpRect.
struct TBmpScan {
    TBitmap* Bmp = nullptr; // not owned, unless it is Owned.get()
    int X = 0;              // working area, in bitmap pixels
    int Y = 0;
    int Width = 0;
    int Height = 0;
    TRect BmpRect;                    // (0, 0, bitmap width, height) as of the last attach
    std::vector<std::uint8_t*> Lines; // Lines[i] = row i of Bmp, 0 = top row
    // The bitmap this record made itself (NewScanBitmap, EnsureScanSize,
    // CopyGraphicToScan, AdoptScanBitmap). FreeScan frees it; a bitmap
    // attached from outside stays its holder's and is only forgotten.
    std::unique_ptr<TBitmap> Owned;
};

// Bmp := Bmp. nullptr empties Lines and changes nothing else; otherwise
// Lines, BmpRect and Width/Height follow the bitmap and X, Y are kept.
void AttachScan(TBmpScan& Scan, TBitmap* Bmp);
// AttachScan, then for a bitmap the working area = the whole bitmap.
void AttachGraphic(TBmpScan& Scan, TBitmap* Bmp);
// AttachGraphic(Scan, Scan.Bmp): after the bitmap changed size or format.
void RefreshScan(TBmpScan& Scan);
// The working area := (X, Y, X + Width, Y + Height) clipped to the bitmap;
// false, and a zero area, when that is empty or there is no bitmap.
bool SetScanArea(TBmpScan& Scan, int X, int Y, int Width, int Height);
// A new owned bitmap attached whole; on failure the scan is freed (false).
bool NewScanBitmap(TBmpScan& Scan, int Width, int Height, int Bits);
// False, nothing changed, when a bitmap exists and the working area is
// already Width x Height. Otherwise the old bitmap goes, a new one is made
// when both sizes are positive, and the result tells whether one exists.
bool EnsureScanSize(TBmpScan& Scan, int Width, int Height, int Bits);
// FreeScan, then a 24-bit copy of the graphic (when its size is positive)
// owned by the scan and attached whole.
void CopyGraphicToScan(const TBitmap* Graphic, TBmpScan& Scan);
void CopyGraphicToScan(const TJPEGImage* Graphic, TBmpScan& Scan);
// The scan takes the bitmap and attaches it whole.
void AdoptScanBitmap(TBmpScan& Scan, std::unique_ptr<TBitmap> Bmp);
// Lines emptied, Width = Height = 0; the bitmap is kept.
void DetachScan(TBmpScan& Scan);
// Lines emptied, the owned bitmap freed, Bmp = nullptr, Width = Height = 0.
void FreeScan(TBmpScan& Scan);
// Dest attached to Source's bitmap (not taking ownership), with Source's
// working area.
void CopyScan(const TBmpScan& Source, TBmpScan& Dest);
// Only the working area is copied.
void CopyScanArea(const TBmpScan& Source, TBmpScan& Dest);

// ---- Fitting rules -----------------------------------------------------
// All keep the aspect ratio; quotients in double, "round" is to nearest
// with halves to even.

// (0, 0, w, h): W x H scaled by s = min(BoxW / W', BoxH / H') with
// W' = max(1, W), H' = max(1, H); w, h rounded and at least 1.
TRect FitSize(int W, int H, int BoxW, int BoxH);
// The FitSize rectangle centred in the box (offsets rounded).
TRect ShrinkCentered(int W, int H, int BoxW, int BoxH);
// Never enlarges: a picture smaller than the box in both dimensions keeps
// its size and is centred (offsets truncated); otherwise ShrinkCentered.
TRect FitInBox(int W, int H, int BoxW, int BoxH);
// FitInBox in Area's size, moved to Area's top-left corner.
TRect FitInArea(int W, int H, const TRect& Area);
// Enlarges as well: FitSize for Area's size, centred (offsets truncated)
// and moved to Area's top-left corner.
TRect FitAlways(int W, int H, const TRect& Area);

// ---- Bytes and JPEG from memory ----------------------------------------

// A copy of Count bytes; nullptr for Count <= 0, a nullptr Src or no memory.
std::unique_ptr<std::uint8_t[]> CopyBytes(const void* Src, int Count);
// Loads a copy of the bytes into Image (header checked, not decoded).
// False for a nullptr Buf or Image, Count < 1, or bytes that are no JPEG.
bool LoadJpegFromMemory(const std::uint8_t* Buf, int Count, TJPEGImage* Image);
// A new image holding a copy of the bytes, not yet decoded; nullptr when
// Buf is nullptr, Count <= 0 or the bytes are no JPEG.
std::unique_ptr<TJPEGImage> JpegFromMemory(const std::uint8_t* Buf, int Count);
