// The two shadow painters of the control library, on 24-bit bitmaps
// through their row tables (no Qt):
//
//   TMacRectShadow   a soft drop shadow to the right of and below a
//                    rectangle, S pixels wide (S at most 11);
//   TMacFrameShadow  borders that darken softly toward the outer edges of
//                    a rectangle, up to 32 pixels deep (the photo card).
//
// Both change a pixel channel by a mask value E: 255 leaves the pixel alone,
// smaller values darken it. Results are rounded to the nearest integer; the
// divisors are odd, so there are no exact halves.
//
// The library shares one painter of each kind (the accessors at the end);
// painters are not reentrant and are used from the user-interface thread.
#pragma once

#include "platform/MaskImage.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>

class TMacRectShadow {
public:
    static constexpr int MaxSize = 11;
    // Masks for size min(S, 11) (at least 1) with every value raised by
    // Lightening and capped at 255.
    TMacRectShadow(int S, int Lightening);

    int Size() const { return FSize; }
    void BindScan(TBmpScan* Scan) { FScan = Scan; }

    // The shadow of R (clipped to the bitmap) in the bound scan. Nothing for
    // a clipped rectangle narrower than 5 or lower than 5 pixels, or not
    // larger than S. Darkness A sets the divisor max(A div 2 + 250, 255).
    void DrawDropShadow(const TRect& R, int A);
    // The same for the part of R inside Clip; every region of the shadow is
    // clipped to Clip as well.
    void DrawDropShadowClipped(const TRect& R, const TRect& Clip, int A);
    // Frees the masks; a painter without masks draws nothing.
    void ReleaseMasks() { FHasMasks = false; }

    // The five 11 x 11 masks, [row][column] from the region's top-left:
    // right strip, bottom strip, bottom-left start, top-right start,
    // bottom-right corner. Entries beyond the size stay 255.
    enum { mkRight, mkBottom, mkBottomLeft, mkTopRight, mkCorner };
    std::uint8_t Mask(int Kind, int Row, int Column) const { return FMasks[Kind][Row][Column]; }

private:
    void Draw(const TRect& R, const TRect& Clip, int A);

    int FSize;
    bool FHasMasks = true;
    TBmpScan* FScan = nullptr;
    std::array<std::array<std::array<std::uint8_t, MaxSize>, MaxSize>, 5> FMasks{};
};

// Nothing when the scan has no bitmap; otherwise BindScan and DrawDropShadow.
void DropShadowOn(TMacRectShadow& Painter, TBmpScan& Scan, const TRect& R, int A);

class TMacFrameShadow {
public:
    static constexpr int MaxDepth = 32;
    explicit TMacFrameShadow(int Depth);

    int Depth() const { return FDepth; }
    void BindScan(TBmpScan* Scan) { FScan = Scan; }

    // The frame shadow of R, depth c = min(min(w, h) div 2, Depth): the
    // four c x c corners from their masks, the edges between them from the
    // masks' innermost column (top, bottom) or row (left, right). A pixel
    // with E = min(mask + Lightening, 255) < 255 becomes, per channel,
    // (E * P + C * (255 - E)) / 255 rounded, C the colour's channel.
    void DrawFrameShadow(const TRect& R, int Lightening, TColor Color);

    // Corner masks, indexed by the distance from the outer horizontal edge
    // (Row) and from the outer vertical edge (Column), 0 = outermost.
    enum { fcTopLeft, fcTopRight, fcBottomLeft, fcBottomRight };
    std::uint8_t Mask(int Corner, int Row, int Column) const { return FMasks[Corner][Row][Column]; }

private:
    int FDepth;
    TBmpScan* FScan = nullptr;
    std::array<std::array<std::array<std::uint8_t, MaxDepth>, MaxDepth>, 4> FMasks{};
};

// Nothing when the scan has no bitmap; otherwise BindScan and
// DrawFrameShadow on R clipped to the bitmap (nothing when they do not meet).
void FrameShadowOn(TMacFrameShadow& Painter, TBmpScan& Scan, const TRect& R, TColor Color,
                   int Lightening);

// The shared painters: the card's drop shadow (S 7, lightening 50), the
// large drop shadow (S 11, lightening 0) and the card's frame shadow
// (depth 32).
TMacRectShadow& MacRectShadow();
TMacRectShadow& MacRectShadowLarge();
TMacFrameShadow& MacFrameShadow();
