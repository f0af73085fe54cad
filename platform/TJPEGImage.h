// A JPEG image object: holds the compressed bytes and decodes them into a
// 24-bit bitmap, at full scale on first use (Bitmap), or at a reduced scale
// on request (DecodeTo with a TJpegScale).
//
// Loading only checks the header (size and colour space); decoding happens
// when the pixels are first asked for. A decode may be split across
// threads where the stream has restart markers (JpegStrips.h); the picture
// is the same to the byte as the one-piece decode. A corrupt or truncated stream is a
// failed result (false, nullptr), never an exit, an abort or a crash, and a
// picture whose 24-bit bitmap would exceed MaxBitmapBytes is refused.
#pragma once

#include "platform/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A decoding scale: each dimension decoded at Num / Denom of its size,
// rounded up (the decoder's own rounding). The decoder does the reduction
// inside its inverse transform, so a reduced picture never exists at full
// size.
struct TJpegScale {
    int Num = 1;
    int Denom = 1;
    // ceil(Size * Num / Denom).
    int Apply(int Size) const;
    bool Full() const { return Num == Denom; }
    // True when this scale gives a larger picture than Other.
    bool Above(const TJpegScale& Other) const {
        return std::int64_t(Num) * Other.Denom > std::int64_t(Other.Num) * Denom;
    }
    friend bool operator==(const TJpegScale&, const TJpegScale&) = default;
};

// The reduced scales offered for display, smallest first, ending with the
// full scale: 1/8, 1/4, 1/2, 1/1 as the decoder lists them. The decoder
// offers other eighths too, but their inverse transforms have no fast path:
// 3/4 and 7/8 cost more than a full decode and 5/8 about as much, so they
// never pay.
std::span<const TJpegScale> JpegDecodeScales();

// The smallest of JpegDecodeScales() at which a W x H picture covers
// NeedW x NeedH (both reduced dimensions at least as large); the full scale
// when no smaller one does. A card showing a photo decodes it at the scale
// covering the size the photo is fitted to, instead of at full size.
TJpegScale CoveringJpegScale(int W, int H, int NeedW, int NeedH);

class TJPEGImage {
public:
    TJPEGImage() = default;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Takes a copy of the bytes and reads the header. False (and the image
    // left empty) when the bytes are not a JPEG stream with a readable
    // header or the picture would be too large.
    bool LoadFromMemory(const std::uint8_t* Data, std::size_t Size);
    // The same, taking the bytes over instead of copying them.
    bool LoadFromBytes(std::vector<std::uint8_t>&& Bytes);
    bool LoadFromFile(const char* FileName);

    bool Empty() const { return FData.empty(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    std::span<const std::uint8_t> Data() const { return FData; }

    // The decoded picture, or nullptr when decoding fails. Decoded once;
    // later calls give the same bitmap.
    const TBitmap* Bitmap();
    // Decodes into Dest, made 24-bit at the picture's size reduced by Scale
    // (Scale.Apply of each dimension). Safe to call from several threads at
    // once: every thread decodes with a decompressor of its own. With
    // Threads above 1 a large picture with restart markers is decoded in
    // strips on up to that many threads (the calling one among them);
    // others in one piece.
    bool DecodeTo(TBitmap& Dest, TJpegScale Scale = {}, int Threads = 1) const;
    // The strip decode alone: the number of strips Dest was decoded in, or
    // 0 when the picture is not split (too small, no restart markers, a
    // stream the splitter does not take, or a strip that failed), and then
    // Dest is left alone.
    int DecodeInStrips(TBitmap& Dest, TJpegScale Scale, int Threads) const;

private:
    std::vector<std::uint8_t> FData;
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TBitmap> FBitmap;
    bool FDecodeFailed = false;
};
