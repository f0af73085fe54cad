/*
 * Picks the smallest JPEG decode scale that still leaves enough pixels for the display, then
 * decodes at it. DecodeScaleFor turns the fitted size into a pixel target, and CoveringScale tries
 * each scale by running the reduced size through ViewSizeOf. DecodeUpright applies the orientation
 * alone; rotation and crop are left to its caller.
 */
#include "viewer/ReducedDecode.h"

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
    // The order matters: the angle acts on the turned size, and the crop on the rotated bounds.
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
    // The first match wins, so the list must run from the smallest scale up. An unedited 4000 x
    // 3000 photo needing 1000 x 750 fails at 1/8 (500 x 375) and stops at 1/4.
    for (const TJpegScale& scale : JpegDecodeScales()) {
        const TViewSize view = ViewSizeOf(scale.Apply(PhotoW), scale.Apply(PhotoH), Edits);
        if (Covers(view.Width, view.Height, NeedW, NeedH))
            return scale;
    }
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

std::unique_ptr<TBitmap> DecodeUpright(const TJPEGImage& Jpeg, TJpegScale Scale, int Orientation) {
    auto picture = std::make_unique<TBitmap>();
    if (!Jpeg.DecodeTo(*picture, Scale) || picture->Empty())
        return nullptr;
    OrientInPlace(picture, Orientation);
    return picture;
}
