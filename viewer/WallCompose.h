// The pixel work of the picture viewer's wall, without Qt.
//
// The wall is a screen-sized 24-bit bitmap shared by the viewer and the
// controls above it. The viewer owns one rectangle of it (ControlRect, its
// own place in the parent) and composes there, in this order:
//
//   ControlRect  filled with the base colour
//   PictRect     the picture, scaled to the fitted size
//                (the owner's OnBmpDrawn runs here)
//   shadows      the picture's drop shadow, clipped to InnerRect, and the
//                frame shadow darkening the edges of InnerRect
//
//   +-- ControlRect = InnerRect (no frame space) ---------------+
//   |   margin (PictMargin)                                      |
//   |   +-- fitting area -----------------------------------+    |
//   |   |          +-- PictRect --+                          |    |
//   |   |          |   picture    |#  <- drop shadow         |    |
//   |   |          +--------------+#                         |    |
//   |   |           ################                         |    |
//   |   +----------------------------------------------------+    |
//   +------------------------------------------------------------+
//
// Nothing here draws outside the rectangle it is given, so two viewers
// side by side never draw into each other's parts of the wall.
#pragma once

#include "controls/MacShadow.h"
#include "platform/MaskImage.h"
#include "platform/TBitmap.h"
#include "platform/Types.h"

#include <cstdint>

// Space around the fitting area (the viewer's PictMargin), in pixels.
struct TFlameSpace {
    int LeftTopX = 0;
    int LeftTopY = 0;
    int RightBottomX = 0;
    int RightBottomY = 0;
};

// Space kept free inside the control for a decorative frame.
struct TFrameSpace {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// R with each edge moved inward by its amount (the result may be empty or
// inverted when the amounts exceed the size).
TRect ShrinkRect(const TRect& R, int Left, int Top, int Right, int Bottom);
// R ∩ S; an empty intersection is (0, 0, 0, 0).
TRect IntersectRects(const TRect& R, const TRect& S);

// Where a W x H picture lands: FitInArea(W, H, InnerRect shrunk by Margin).
// Never enlarged; a picture smaller than the area keeps its size and is
// centred. An area narrower or lower than nothing still gives a 1 x 1
// rectangle (it may lie outside InnerRect; drawing clips it).
TRect FitPictRect(int W, int H, const TRect& InnerRect, const TFlameSpace& Margin);

// The part of R inside both the bitmap and Clip filled with Color
// ($00BBGGRR, no system colours). Nothing without a 24-bit bitmap.
void FillWallRect(TBmpScan& Wall, const TRect& R, const TRect& Clip, TColor Color);

// Pict (24-bit) copied 1:1 with its top-left at (X, Y), only where it lies
// inside both the wall bitmap and Clip. False when nothing could be drawn
// (no 24-bit wall or picture).
bool CopyToWall(TBmpScan& Wall, const TBitmap& Pict, int X, int Y, const TRect& Clip);

// The two shadows of a composed picture into Wall: Painter's drop shadow
// of PictRect clipped to InnerRect (darkness 0), then the frame shadow of
// InnerRect in black without lightening. Painter may be nullptr (no drop
// shadow).
void DrawWallShadows(TBmpScan& Wall, TMacRectShadow* Painter, TMacFrameShadow& Frame,
                     const TRect& PictRect, const TRect& InnerRect);

// The wall's shadows laid over a copy of the picture drawn at device
// pixels (Sharp, PictRect scaled to its size), as DrawWallShadows lays them
// over the picture in the wall.
//
// On a dense screen the viewer paints the photo once more, sharper, over
// its place: the wall holds it at logical pixels only. ComposeWall has
// darkened the photo's pixels near the edges of InnerRect with the frame
// shadow; a copy without that darkening shows brighter than the wall's
// copy, the white margin beside it (painted from the wall) keeps its
// shadow, and the two meet in a seam. So each pixel of Sharp is shaded with
// the value the shadows gave the logical pixel it lies in: a picture of one
// colour comes out with the wall's values at every logical position.
// WallRect is the wall's bounds, which clip the shadows in the wall. Drop
// may be nullptr (no drop shadow), as in DrawWallShadows.
void ShadeLikeWall(TBitmap& Sharp, const TRect& PictRect, const TRect& InnerRect,
                   const TRect& WallRect, const TMacRectShadow* Drop, const TMacFrameShadow& Frame);

// The picture scaled for the wall, kept so that repaints and compositions
// at an unchanged size never scale again.
//
// A camera photo is many times larger than any place it is shown in: every
// scaling of the full picture reads all its pixels. So for a picture at
// least twice as large as the largest size it can be shown at (the wall's
// size, SetLimit), the scaler first makes a reduced copy by averaging k x k
// blocks (k the largest whole factor that keeps the copy at least that
// large), once per picture; every display size is then area-averaged from
// that copy. A window resize re-fits from the reduced copy only.
//
// The source must stay unchanged (pixels and size) while it is in use;
// whoever changes or replaces it calls Clear().
class TDisplayScaler {
public:
    // The largest size the picture is ever shown at; 0 x 0 (the default)
    // disables the reduced copy. A new limit drops the reduced copy.
    void SetLimit(int Width, int Height);

    // Source shown at Width x Height: Source itself at its own size, else
    // the kept copy, made now when the source or the size changed.
    // nullptr when the copy cannot be made (sizes below 1, no memory).
    const TBitmap* Get(const TBitmap& Source, int Width, int Height);
    void Clear();

    // Passes over picture pixels so far (reductions and scalings): a
    // repaint that scales again shows here.
    int ScaleCount() const { return FScaleCount; }
    // The reduced copy, nullptr when there is none.
    const TBitmap* Reduced() const { return FReducedValid ? &FReduced : nullptr; }

private:
    bool SameSource(const TBitmap& Source) const;
    const TBitmap* Base(const TBitmap& Source, int Width, int Height);

    int FLimitW = 0;
    int FLimitH = 0;
    const TBitmap* FSource = nullptr;
    const std::uint8_t* FSourceBits = nullptr;
    int FSourceW = 0;
    int FSourceH = 0;
    TBitmap FReduced;
    bool FReducedValid = false;
    bool FNoReduction = false; // decided: this source is shown from itself
    TBitmap FCopy;
    const TBitmap* FCopyBase = nullptr;
    bool FCopyValid = false;
    int FScaleCount = 0;
};

// The photo drawn at device pixels for a dense screen: the view scaled to
// the device size of PictRect and shaded like the wall (ShadeLikeWall),
// kept between paints. The scaler behind it has a limit of its own (the
// wall at device pixels), so a picture much larger than that is reduced
// once and every size is scaled from the reduced copy.
//
// Whoever replaces or changes the view calls Clear().
class TSharpPicture {
public:
    void SetLimit(int Width, int Height) { FScaler.SetLimit(Width, Height); }
    // View at W x H over PictRect, shaded; nullptr when it cannot be made
    // (sizes below 1, no memory).
    const TBitmap* Get(const TBitmap& View, int W, int H, const TRect& PictRect,
                       const TRect& InnerRect, const TRect& WallRect, const TMacRectShadow* Drop,
                       const TMacFrameShadow& Frame);
    void Clear();
    const TDisplayScaler& Scaler() const { return FScaler; }

private:
    TDisplayScaler FScaler;
    TBitmap FShaded;
    bool FValid = false;
    const TBitmap* FFrom = nullptr;
    const std::uint8_t* FFromBits = nullptr;
    int FFromCount = -1;
    TRect FPictRect;
    TRect FInnerRect;
    TRect FWallRect;
};

// The whole factor k >= 1 by which a SrcW x SrcH picture can be reduced
// and still cover FitSize(SrcW, SrcH, LimitW, LimitH): the smaller of the
// two quotients, truncated. 1 when the limit is not positive.
int ReductionFactor(int SrcW, int SrcH, int LimitW, int LimitH);
// A new 24-bit bitmap of ceil(W / K) x ceil(H / K): each pixel the rounded
// mean of its K x K block of Src (24-bit), blocks at the right and bottom
// edges averaging the pixels they have. False (Dest unchanged) for K < 1,
// a source that is not 24-bit, or no memory.
bool ReduceByBlocks(const TBitmap& Src, int K, TBitmap& Dest);
