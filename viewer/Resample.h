// Scaling a picture to a new size: the three resamplers behind ResizeBitmap
// and the display copy the canvas draws when a picture is shown smaller or
// larger than it is.
//
// Each axis is resampled on its own, with integer weights that sum to a
// fixed denominator per axis, so a picture of one colour keeps that colour
// exactly and every result is rounded once, at the end, to the nearest
// value with halves to even:
//   - shrinking an axis averages areas: destination pixel i covers the
//     source span [i * S / D, (i + 1) * S / D) and every source pixel counts
//     with the length it shares with that span;
//   - enlarging an axis interpolates linearly between the two nearest
//     source pixels, with pixel centres aligned (source x =
//     (i + 0.5) * S / D - 0.5, held inside the picture at both edges) and
//     the fraction in steps of 1/2048;
//   - an axis of the same size is copied.
// The three resamplers are the combinations: both axes enlarged, both
// shrunk, and the mixed case (at least one axis enlarged or kept).
//
// Works on 24-bit rows (32-bit sources are read directly, other depths
// through a 24-bit copy) and always gives 24-bit results. Qt-free; nothing
// here throws.
#pragma once

#include "platform/TBitmap.h"

#include <cstdint>
#include <memory>

enum class TResampler { Copy, Enlarge, Mixed, Shrink };

// The resampler for a SrcW x SrcH picture shown at W x H: Copy for the
// same size; with rx = W / SrcW and ry = H / SrcH, Enlarge when both are
// above 1, Shrink when both are below 1, Mixed otherwise.
TResampler ChooseResampler(int SrcW, int SrcH, int W, int H);

// A new 24-bit bitmap of Width x Height with the picture scaled into it (a
// plain 24-bit copy at the same size). nullptr for a nullptr or empty
// picture, a size below 1, or a result beyond MaxBitmapBytes.
std::unique_ptr<TBitmap> ResizeBitmap(const TBitmap* Bitmap, int Width, int Height);

// The same into Dest, which becomes a 24-bit bitmap of Width x Height.
// False, Dest unchanged, where ResizeBitmap gives nullptr. This is the call
// the canvas's StretchDraw makes to scale a bitmap with good quality.
bool ResampleInto(const TBitmap& Src, TBitmap& Dest, int Width, int Height);

// The picture scaled for the current display size, kept so that repaints
// and re-layouts at an unchanged size never scale again.
//
// The copy is tied to the source object, its pixel memory and its size; a
// holder that changes a source's pixels in place must call Clear().
class TScaledCopy {
public:
    // Source at Width x Height: Source itself when it already has that size,
    // otherwise the kept copy, made now when the source or size changed.
    // nullptr when scaling fails (nothing is kept then).
    const TBitmap* Get(const TBitmap& Source, int Width, int Height);
    void Clear();
    // How often Get had to scale: a repaint that scales again shows here.
    int ScaleCount() const { return FScaleCount; }

private:
    const TBitmap* FSource = nullptr;
    const std::uint8_t* FSourceBits = nullptr;
    int FSourceWidth = 0;
    int FSourceHeight = 0;
    TBitmap FCopy;
    bool FValid = false;
    int FScaleCount = 0;
};
