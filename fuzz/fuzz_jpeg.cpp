// Arbitrary bytes as a JPEG stream, along the two ways the program decodes
// one: a picture loaded from memory (JpegFromMemory, then the decode to a
// bitmap and its 24-bit copy), and the same bytes as the EXIF thumbnail of
// a photo, taken out of the segment and decoded as LoadExifThumbnail does.
#include "exif/MyExif.h"
#include "platform/MaskImage.h"
#include "platform/TJPEGImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Headers may claim up to 65,535 x 65,535 pixels; decoding such a picture
// says nothing new and only slows the run, so large ones are skipped.
bool Small(const TJPEGImage& Image) {
    return std::int64_t(Image.Width()) * Image.Height() <= 2048 * 2048;
}

// A photo head whose IFD1 holds the bytes as a JPEG thumbnail:
//   SOI, APP1 "Exif", TIFF "MM", IFD0 without entries linking to IFD1,
//   IFD1 with Compression 6, JPEGInterchangeFormat, ...ByteCount, then
//   the thumbnail, the start of a main image; padded to the 256-byte head
//   the reader checks.
std::vector<std::uint8_t> PhotoWithThumbnail(const std::uint8_t* Thumb, std::size_t Size) {
    constexpr std::size_t ThumbAt = 56; // from the TIFF header
    constexpr std::size_t MaxThumb = 65535 - 8 - ThumbAt;
    Size = std::min(Size, MaxThumb);
    const std::size_t App1Len = 8 + ThumbAt + Size;
    std::vector<std::uint8_t> F = {
        0xFF, 0xD8, 0xFF, 0xE1, std::uint8_t(App1Len >> 8), std::uint8_t(App1Len), 'E', 'x',
        'i',  'f',  0,    0};
    auto Put16 = [&F](std::size_t V) {
        F.push_back(std::uint8_t(V >> 8));
        F.push_back(std::uint8_t(V));
    };
    auto Put32 = [&](std::size_t V) {
        Put16(V >> 16);
        Put16(V & 0xFFFF);
    };
    auto Entry = [&](std::size_t Tag, std::size_t Type, std::size_t Value, bool Short) {
        Put16(Tag);
        Put16(Type);
        Put32(1);
        if (Short) {
            Put16(Value);
            Put16(0);
        } else {
            Put32(Value);
        }
    };
    F.insert(F.end(), {'M', 'M', 0, 42});
    Put32(8);  // IFD0
    Put16(0);  // no entries
    Put32(14); // IFD1
    Put16(3);
    Entry(0x0103, 3, 6, true);
    Entry(0x0201, 4, ThumbAt, false);
    Entry(0x0202, 4, Size, false);
    Put32(0);
    F.insert(F.end(), Thumb, Thumb + Size);
    // The reader takes App1Len bytes from the TIFF header, 8 more than the
    // segment holds there; in a photo the main image follows.
    F.insert(F.end(), {0xFF, 0xD8, 0xFF, 0xD9, 0, 0, 0, 0});
    if (F.size() < 256)
        F.resize(256, 0);
    return F;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (std::unique_ptr<TJPEGImage> Image = JpegFromMemory(Data, static_cast<int>(Size))) {
        if (Small(*Image))
            (void)CopyToBitmap24(Image.get());
    }

    static ExifInfo Info = [] {
        ExifInfo I;
        InitExifInfo(I);
        return I;
    }();
    ClearExifInfo(Info);
    const std::vector<std::uint8_t> Photo = PhotoWithThumbnail(Data, Size);
    if (ParseExifBuffer(Photo, Info) && HasJpegThumbnail(Info)) {
        std::unique_ptr<std::uint8_t[]> Block;
        int Length = 0;
        GetExifThumbnail(Info, Block, Length);
        if (std::unique_ptr<TJPEGImage> Thumb = JpegFromMemory(Block.get(), Length))
            if (Small(*Thumb))
                (void)Thumb->Bitmap();
    }
    return 0;
}
