/*
 * Picks the JPEG decode scale for a preview and produces the reduced pictures. The edits taken
 * from an information record are replayed on sizes alone, once per candidate scale, until the
 * resulting view covers the fitted size in device pixels times the margin. Decoding then happens
 * at that scale, and a cropped EXIF thumbnail can fill in beforehand. Nothing is kept between
 * calls.
 */
#include "viewer/ReducedDecode.h"

#include "exif/MyExif.h"
#include "exif/PictInfo.h"
#include "viewer/Orientation.h"

#include <algorithm>
#include <cmath>

TViewEdits ViewEditsOf(const TPictInfo& Info) {
    TViewEdits edits;
    edits.Orientation = PictOrientation(Info);
    edits.Angle = FreeAngleOf(Info);
    edits.Crop = StoredCropOf(Info);
    return edits;
}

TViewSize ViewSizeOf(int W, int H, const TViewEdits& Edits) {
    TViewSize size{W, H};
    // The order matters: the angle's bounds are taken from the turned size, and the crop is mapped
    // onto the rotated one.
    if (Edits.Orientation >= 5 && Edits.Orientation <= 8)
        std::swap(size.Width, size.Height);
    if (Edits.Angle != 0) {
        const TRect r = RotatedBounds(size.Width, size.Height, Edits.Angle);
        size = {r.Width(), r.Height()};
    }
    if (CropApplies(Edits.Crop)) {
        const TRect s = CropSourceRect(Edits.Crop, size.Width, size.Height);
        size = {s.Width(), s.Height()};
    }
    return size;
}

TViewSize DeviceSize(int W, int H, double Ratio) {
    const double r = std::max(1.0, Ratio);
    return {std::max(1, int(std::lround(W * r))), std::max(1, int(std::lround(H * r)))};
}

TJpegScale CoveringScale(int PhotoW, int PhotoH, const TViewEdits& Edits, int NeedW, int NeedH) {
    // The first match wins, so the list must run from the smallest scale up. For a 6000 x 4000
    // photo without edits and a need of 1800 x 1200, 1/8 gives 750 x 500 and 1/4 gives 1500 x
    // 1000, both too small; 1/2 gives 3000 x 2000 and is returned.
    for (const TJpegScale& scale : JpegDecodeScales()) {
        const TViewSize view = ViewSizeOf(scale.Apply(PhotoW), scale.Apply(PhotoH), Edits);
        if (Covers(view.Width, view.Height, NeedW, NeedH))
            return scale;
    }
    // Also reached when the crop leaves a 0 x 0 view, which covers no positive need.
    return {};
}

TViewSize DecodeTarget(int FitW, int FitH, double Ratio) {
    const TViewSize device = DeviceSize(FitW, FitH, Ratio);
    return {device.Width * SharpnessMargin, device.Height * SharpnessMargin};
}

TJpegScale DecodeScaleFor(int PhotoW, int PhotoH, int FitW, int FitH, double Ratio,
                          const TViewEdits& Edits) {
    const TViewSize need = DecodeTarget(FitW, FitH, Ratio);
    return CoveringScale(PhotoW, PhotoH, Edits, need.Width, need.Height);
}

std::unique_ptr<TBitmap> DecodeUpright(const TJPEGImage& Jpeg, TJpegScale Scale, int Orientation,
                                       int Threads) {
    auto picture = std::make_unique<TBitmap>();
    if (!Jpeg.DecodeTo(*picture, Scale, Threads) || picture->Empty())
        return nullptr;
    OrientInPlace(picture, Orientation);
    return picture;
}

namespace {

// An EXIF context of its own (the shared one belongs to the UI thread's
// information path), released with the scope.
struct TOwnExifInfo {
    ExifInfo Info;
    TOwnExifInfo() { InitExifInfo(Info); }
    ~TOwnExifInfo() { DoneExifInfo(Info); }
    TOwnExifInfo(const TOwnExifInfo&) = delete;
    TOwnExifInfo& operator=(const TOwnExifInfo&) = delete;
};

} // namespace

std::unique_ptr<TBitmap> ThumbnailPlaceholder(std::span<const std::uint8_t> Photo, int PhotoW,
                                              int PhotoH, int Orientation) {
    // Both sizes are divisors below.
    if (PhotoW <= 0 || PhotoH <= 0)
        return nullptr;
    TOwnExifInfo exif;
    if (!ParseExifBuffer(Photo, exif.Info, TExifMode::AllExif) || !HasJpegThumbnail(exif.Info))
        return nullptr;
    std::unique_ptr<std::uint8_t[]> block;
    int length = 0;
    GetExifThumbnail(exif.Info, block, length);
    TJPEGImage thumb;
    if (!block || length <= 0 || !thumb.LoadFromMemory(block.get(), std::size_t(length)))
        return nullptr;
    auto picture = std::make_unique<TBitmap>();
    if (!thumb.DecodeTo(*picture) || picture->Empty())
        return nullptr;
    // The part of the thumbnail with the photo's shape, centred.
    const std::int64_t tw = picture->Width(), th = picture->Height();
    std::int64_t w = tw, h = th;
    // Cross-multiplying compares the two shapes without fractions, in 64 bits. A 160 x 120
    // thumbnail of a 6000 x 4000 photo gives 640000 against 720000, so the width stays and the
    // height becomes (640000 + 3000) / 6000 = 107, cut from row 6.
    if (tw * PhotoH > th * PhotoW)
        w = std::max<std::int64_t>(1, (th * PhotoW + PhotoH / 2) / PhotoH);
    else
        h = std::max<std::int64_t>(1, (tw * PhotoH + PhotoW / 2) / PhotoW);
    if (w < tw || h < th) {
        const int left = int((tw - w) / 2), top = int((th - h) / 2);
        std::unique_ptr<TBitmap> cut =
            CropBitmap(*picture, TRect{left, top, left + int(w), top + int(h)});
        if (!cut)
            return nullptr;
        picture = std::move(cut);
    }
    // Turned only after the cut, because PhotoW and PhotoH describe the photo as stored.
    OrientInPlace(picture, Orientation);
    return picture;
}
