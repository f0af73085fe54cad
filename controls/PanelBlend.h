// Pixel routines of the see-through panels: the nine-patch frame, the
// copy of the background under the panel, and the alpha blend of the
// composed face over that background.
//
// Everything works on 24-bit bitmaps through their row tables (TBmpScan),
// three bytes a pixel in blue, green, red order; a scan whose bitmap is
// missing, not 24-bit, or whose row table does not match the bitmap is left
// alone. Rectangles are clipped to the bitmaps they address.
//
// The nine-patch grid, for a frame picture of Pw x Ph and the margins:
//
//        0     MarginX0        Pw-MarginX1    Pw
//      0 +--------+------------------+--------+
//        |   0    |        1         |   2    |   corners 0 2 6 8 keep their size
//  MarginY0-------+------------------+--------+
//        |   3    |        4         |   5    |   edges 1 3 5 7 and centre 4
//  Ph-MarginY1----+------------------+--------+   are stretched
//        |   6    |        7         |   8    |
//     Ph +--------+------------------+--------+
#pragma once

#include "platform/MaskImage.h"
#include "platform/Types.h"

struct TNineMargins {
    int X0 = 0; // left
    int Y0 = 0; // top
    int X1 = 0; // right
    int Y1 = 0; // bottom
};

// True when the scan's bitmap is 24-bit and its row table matches it.
bool ScanUsable(const TBmpScan& Scan);

// Copies the rectangle R of Src to Dst with its top-left at At; both sides
// are clipped, pixels outside either bitmap are not copied.
void CopyScanRect(const TBmpScan& Src, TRect R, TBmpScan& Dst, TPoint At);

// Nearest-neighbour stretch of Src's rectangle S onto Dst's rectangle D,
// both first clipped to their bitmaps. Destination row i reads source row
// round(sh / dh * i) + S.Top, column j reads round(sw / dw * j) + S.Left
// (double, halves to even); source pixels outside the bitmap are skipped.
// False when either rectangle is empty after clipping.
bool StretchCell(const TBmpScan& Src, TRect S, TBmpScan& Dst, TRect D);

// The frame picture drawn as a nine-patch onto D of Face. Corner cells need
// a corner buffer (at least the largest corner's size): with a background
// Back, the background under the cell (the cell moved by PanelLeft,
// PanelTop) goes into the buffer first and only picture pixels that are not
// TransColor are laid over it; without one the picture's corner is copied as
// it is. Edges and centre are stretched with StretchCell unless CornersOnly.
// Empty cells are skipped.
void DrawNinePatch(const TBmpScan& Picture, TBmpScan* Corner, TBmpScan& Face, bool CornersOnly,
                   int PanelTop, int PanelLeft, const TBmpScan* Back, TColor TransColor,
                   const TNineMargins& Margins, TRect D);

// All nine cells stretched, corners included, with no transparency: the
// face of a sliding panel, whose TransColor pixels the blend then drops.
void StretchNinePatch(const TBmpScan& Picture, TBmpScan& Face, const TNineMargins& Margins,
                      TRect D);

// Blends Source's rectangle S over Back's rectangle G into Target at
// (DX, DY). The target rectangle (DX, DY, S's size) is clipped to Target;
// Source's and Back's working areas are set to (S.Left, S.Top) and
// (G.Left, G.Top) with that size, and the size shrinks to both. A source
// pixel equal to TransColor (blue, green, red compared byte by byte) leaves
// the target pixel as it is; any other becomes, channel by channel,
//   (a * P + (256 - a) * Q) div 256    with a = Alpha mod 256, when a < 255
//   P                                   when a >= 255
// with Q the background pixel. A negative Alpha counts as 0.
void BlendOver(TBmpScan& Source, TBmpScan& Back, TBmpScan& Target, int Alpha, TColor TransColor,
               int DX, int DY, TRect G, TRect S);

// What one panel composes from. Bounds is the panel's rectangle in its
// parent, which is also where the panel lies in the background bitmap
// (the panel and the background share their origin).
struct TPanelLayers {
    const TBmpScan* Picture = nullptr;    // frame picture; nullptr: the plain look
    TBmpScan* BackScan = nullptr;         // the background bitmap, when one is set
    const TBmpScan* BackCanvas = nullptr; // else a parent panel's face, or nullptr
    TBmpScan* Face = nullptr;             // what is shown, Bounds' size
    TBmpScan* Blend = nullptr;            // the composed face before blending
    TBmpScan* Corner = nullptr;           // corner buffer, may hold no bitmap
    TRect Bounds;
    TNineMargins Margins;
    TColor TransColor = clWhite;
    int SlideX = 0;
    int SlideY = 0;

    bool Sliding() const { return SlideX != 0 || SlideY != 0; }
    bool HasBackBitmap() const { return BackScan && ScanUsable(*BackScan); }
    // The background the corners are laid over: the bitmap, else the canvas.
    const TBmpScan* Background() const;
};

// The face from the frame picture: a nine-patch with transparent corners,
// or, on a background bitmap while sliding, every cell stretched. False,
// and nothing drawn, without a frame picture or a face (the plain look is
// drawn on a canvas by the control).
bool ComposeOpaque(const TPanelLayers& L);

// The composed face (children already painted into it) blended over the
// background: the face goes to the blend bitmap, the background under the
// panel into the face, then the blend bitmap, displaced by the slide
// offset, is blended over it. A face slid out by its full width shows only
// the background. Nothing without a background bitmap, a face or a blend
// bitmap.
void BlendFace(const TPanelLayers& L, int Alpha);

// Corners only, so that an opaque still face follows a background that
// changed since it was composed. Nothing without a background, a frame
// picture or a face, while sliding, or when the face is Blended.
void RedrawCorners(const TPanelLayers& L, bool Blended);

// Makes Scan hold an owned 24-bit bitmap of W x H (kept when it already has
// that size) attached whole. False when it cannot be made; the scan is then
// empty.
bool EnsureScan24(TBmpScan& Scan, int W, int H);
