// Arbitrary bytes as a photo file: the EXIF parser, the thumbnail copy, and
// the same bytes and the thumbnail as JPEG images decoded to bitmaps.
#include "exif/MyExif.h"
#include "platform/MaskImage.h"
#include "platform/TJPEGImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Headers may claim up to 65,535 x 65,535 pixels; decoding such a picture
// says nothing new and only slows the run, so large ones are skipped.
void Decode(TJPEGImage& Image) {
    if (std::int64_t(Image.Width()) * Image.Height() <= 4096 * 4096)
        (void)Image.Bitmap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static ExifInfo Info = [] {
        ExifInfo I;
        InitExifInfo(I);
        return I;
    }();
    ClearExifInfo(Info);
    const std::span<const std::uint8_t> File(Data, Size);
    if (ParseExifBuffer(File, Info)) {
        std::unique_ptr<std::uint8_t[]> Block;
        int Length = 0;
        GetExifThumbnail(Info, Block, Length);
        if (std::unique_ptr<TJPEGImage> Thumb = JpegFromMemory(Block.get(), Length))
            Decode(*Thumb);
    }
    if (std::unique_ptr<TJPEGImage> Image = JpegFromMemory(Data, static_cast<int>(Size)))
        Decode(*Image);
    return 0;
}
