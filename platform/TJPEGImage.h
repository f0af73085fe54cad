// A JPEG image object: holds the compressed bytes and decodes them, always
// at full scale, into a 24-bit bitmap on first use.
//
// Loading only checks the header (size and colour space); decoding happens
// when the pixels are first asked for. A corrupt or truncated stream is a
// failed result (false, nullptr), never an exit, an abort or a crash, and a
// picture whose 24-bit bitmap would exceed MaxBitmapBytes is refused.
#pragma once

#include "platform/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TJPEGImage {
public:
    TJPEGImage() = default;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Takes a copy of the bytes and reads the header. False (and the image
    // left empty) when the bytes are not a JPEG stream with a readable
    // header or the picture would be too large.
    bool LoadFromMemory(const std::uint8_t* Data, std::size_t Size);
    bool LoadFromFile(const char* FileName);

    bool Empty() const { return FData.empty(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    std::span<const std::uint8_t> Data() const { return FData; }

    // The decoded picture, or nullptr when decoding fails. Decoded once;
    // later calls give the same bitmap.
    const TBitmap* Bitmap();
    // Decodes into Dest (made 24-bit at the picture's size).
    bool DecodeTo(TBitmap& Dest) const;

private:
    std::vector<std::uint8_t> FData;
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TBitmap> FBitmap;
    bool FDecodeFailed = false;
};
