// Decoding a photo no larger than the preview shows it.
//
// A camera photo has many times the pixels of the place it is shown in.
// The JPEG decoder can reduce a picture by 1/2, 1/4 or 1/8 inside its
// inverse transform, so the preview decodes at the smallest of those scales
// whose picture still covers twice the fitted size in device pixels, and
// the resampler takes it from there to the fitted size.
//
// Why twice: the decoder's reduction averages blocks (8 x 8 pixels at
// 1/8), and an area-averaging resampler that then shrinks by less than two
// mixes neighbouring blocks once more. Measured on the corpus's camera
// photos, a picture decoded just large enough to cover keeps 78-84 % of
// the full decode's edge contrast once both are scaled to the fitted size
// (a visibly softer preview, PSNR 35-38 dB); one decoded to cover twice
// the size keeps 91-95 % (PSNR 44-49 dB), for 5-15 % more decoding time
// (the entropy decoding, which no scale reduces, is most of it).
//
// The edits that make the
// view from the stored picture (orientation, free rotation, stored crop)
// then work on the reduced picture: the turns as they are, the crop through
// its rectangle mapped onto the reduced size.
//
//   stored W x H --decode at s--> s*W x s*H --orient, rotate, crop-->
//       view (about s times the full view) --resample--> fitted x ratio
//
// The scale is chosen on the view, not on the stored picture: a crop of a
// small region needs the full picture even in a small window.
//
// Qt-free; nothing here throws.
#pragma once

#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "viewer/Rotation.h"

#include <cstdint>
#include <memory>
#include <span>

struct TPictInfo;

// What turns a picture as stored into the picture as shown.
struct TViewEdits {
    int Orientation = 1; // an orientation code (Orientation.h)
    double Angle = 0;    // free rotation in degrees, clockwise on the screen
    TStoredCrop Crop;
};

// The edits of a picture information record: its orientation (EXIF and
// user), its free angle and its stored crop.
TViewEdits ViewEditsOf(const TPictInfo& Info);

struct TViewSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TViewSize&, const TViewSize&) = default;
};

// The size of the view made from a W x H stored picture: width and height
// swapped by codes 5 to 8, the rotated bounds for an angle, then the crop's
// source rectangle when the crop applies (0 x 0 for an empty one).
TViewSize ViewSizeOf(int W, int H, const TViewEdits& Edits);

// W x H logical pixels on a screen with Ratio device pixels to one:
// round(W * Ratio) x round(H * Ratio), at least 1 x 1; a ratio below 1
// counts as 1.
TViewSize DeviceSize(int W, int H, double Ratio);

// The smallest of JpegDecodeScales() at which the view of a PhotoW x
// PhotoH picture covers NeedW x NeedH; the full scale when none smaller
// does.
TJpegScale CoveringScale(int PhotoW, int PhotoH, const TViewEdits& Edits, int NeedW, int NeedH);

// How many times the fitted size in device pixels a reduced view covers.
constexpr int SharpnessMargin = 2;

// What a view shown at FitW x FitH logical pixels on a screen of Ratio must
// cover: DeviceSize(FitW, FitH, Ratio) times SharpnessMargin.
TViewSize DecodeTarget(int FitW, int FitH, double Ratio);

// The scale for a photo whose view is shown at FitW x FitH logical pixels
// on a screen of Ratio: CoveringScale of DecodeTarget(FitW, FitH, Ratio).
TJpegScale DecodeScaleFor(int PhotoW, int PhotoH, int FitW, int FitH, double Ratio,
                          const TViewEdits& Edits = {});

// True when a view bitmap of ViewW x ViewH covers NeedW x NeedH.
inline bool Covers(int ViewW, int ViewH, int NeedW, int NeedH) {
    return ViewW >= NeedW && ViewH >= NeedH;
}

// The photo decoded at Scale and turned upright by the orientation code,
// on up to Threads threads (TJPEGImage::DecodeTo). nullptr when it does not
// decode or there is no memory for it; a turn that cannot be made leaves
// the picture as stored.
std::unique_ptr<TBitmap> DecodeUpright(const TJPEGImage& Jpeg, TJpegScale Scale, int Orientation,
                                       int Threads = 1);

// A stand-in for a large photo while it decodes: its EXIF thumbnail, cut to
// the photo's shape (a 160 x 120 thumbnail of a 3:2 photo carries black
// bars above and below, which are cut off, centred) and turned upright by
// the orientation code. Photo is the whole file; PhotoW x PhotoH the
// photo's stored size. nullptr when it has no JPEG thumbnail that decodes.
std::unique_ptr<TBitmap> ThumbnailPlaceholder(std::span<const std::uint8_t> Photo, int PhotoW,
                                              int PhotoH, int Orientation);

// A photo from this many pixels on shows a placeholder first (where the
// viewer is asked to): its decode takes longer than a frame even in strips
// on two cores.
constexpr std::int64_t PlaceholderMinPixels = std::int64_t(3) * 1000 * 1000;

// The decoded scale a placeholder stands at: below every scale the
// decoder offers, so any decode of the photo is sharper.
constexpr TJpegScale PlaceholderScale{1, 64};
