#include "platform/TJPEGImage.h"

#include "platform/TFileHandle.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// One decompressor per thread, made on first use: creating one per
// thumbnail would cost an allocation round trip for every file of a scan.
class TDecompressor {
public:
    TDecompressor() : FHandle(tjInitDecompress()) {}
    ~TDecompressor() {
        if (FHandle)
            tjDestroy(FHandle);
    }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;
    tjhandle Get() const { return FHandle; }
    // TurboJPEG 2.1 leaves a handle half reset after a failed call: the next
    // header read then reports success with a 0 x 0 picture, so one corrupt
    // file would spoil the file after it. A failed handle is replaced.
    void Renew() {
        if (FHandle)
            tjDestroy(FHandle);
        FHandle = tjInitDecompress();
    }

private:
    tjhandle FHandle;
};

TDecompressor& DecompressorInstance() {
    thread_local TDecompressor instance;
    return instance;
}

tjhandle Decompressor() {
    return DecompressorInstance().Get();
}

struct THeader {
    int Width = 0;
    int Height = 0;
    int Colorspace = 0;
};

bool ReadHeader(const std::uint8_t* Data, std::size_t Size, THeader& Header) {
    tjhandle handle = Decompressor();
    if (!handle || !Data || Size < 4 || Size > 0xFFFFFFFFu)
        return false;
    int subsamp = 0;
    if (tjDecompressHeader3(handle, Data, static_cast<unsigned long>(Size), &Header.Width,
                            &Header.Height, &subsamp, &Header.Colorspace) != 0) {
        DecompressorInstance().Renew();
        return false;
    }
    if (Header.Width <= 0 || Header.Height <= 0)
        return false;
    // The picture must fit one 24-bit bitmap; check in 64 bits before
    // anything is allocated.
    const std::uint64_t bytes =
        TBitmap::StrideFor(Header.Width, pf24bit) * std::uint64_t(Header.Height);
    return bytes <= MaxBitmapBytes;
}

// libjpeg reports a stream that ends early only as a warning and fills the
// rest of the picture with grey; a truncated photo must fail instead. Other
// warnings (stray bytes between markers, common in camera files) still give
// the picture.
bool IsFatal(tjhandle Handle) {
    if (tjGetErrorCode(Handle) == TJERR_FATAL)
        return true;
    const char* text = tjGetErrorStr2(Handle);
    return text && std::strstr(text, "Premature end") != nullptr;
}

// Adobe CMYK JPEGs store inverted inks: a byte of 255 means no ink.
void CmykToBgr(const std::uint8_t* Cmyk, int Width, std::uint8_t* Bgr) {
    for (int x = 0; x < Width; ++x, Cmyk += 4, Bgr += 3) {
        const unsigned k = Cmyk[3];
        Bgr[2] = std::uint8_t(Cmyk[0] * k / 255);
        Bgr[1] = std::uint8_t(Cmyk[1] * k / 255);
        Bgr[0] = std::uint8_t(Cmyk[2] * k / 255);
    }
}

// A scale the decoder offers (any of its factors up to 1/1).
bool Offered(const TJpegScale& Scale) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i)
        if (factors[i].num == Scale.Num && factors[i].denom == Scale.Denom)
            return Scale.Num <= Scale.Denom;
    return false;
}

std::vector<TJpegScale> MakeDecodeScales() {
    std::vector<TJpegScale> scales;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const int d = factors[i].denom;
        if (factors[i].num == 1 && (d == 1 || d == 2 || d == 4 || d == 8))
            scales.push_back({1, d});
    }
    if (std::find(scales.begin(), scales.end(), TJpegScale{}) == scales.end())
        scales.push_back({});
    std::sort(scales.begin(), scales.end(),
              [](const TJpegScale& A, const TJpegScale& B) { return B.Above(A); });
    return scales;
}

} // namespace

int TJpegScale::Apply(int Size) const {
    if (Size <= 0 || Num <= 0 || Denom <= 0)
        return 0;
    return int((std::int64_t(Size) * Num + Denom - 1) / Denom);
}

std::span<const TJpegScale> JpegDecodeScales() {
    static const std::vector<TJpegScale> scales = MakeDecodeScales();
    return scales;
}

TJpegScale CoveringJpegScale(int W, int H, int NeedW, int NeedH) {
    for (const TJpegScale& scale : JpegDecodeScales())
        if (scale.Apply(W) >= NeedW && scale.Apply(H) >= NeedH)
            return scale;
    return {};
}

bool TJPEGImage::LoadFromBytes(std::vector<std::uint8_t>&& Bytes) {
    FData.clear();
    FBitmap.reset();
    FDecodeFailed = false;
    FWidth = FHeight = 0;
    THeader header;
    if (!ReadHeader(Bytes.data(), Bytes.size(), header))
        return false;
    FData = std::move(Bytes);
    FWidth = header.Width;
    FHeight = header.Height;
    return true;
}

bool TJPEGImage::LoadFromMemory(const std::uint8_t* Data, std::size_t Size) {
    FData.clear();
    FBitmap.reset();
    FDecodeFailed = false;
    FWidth = FHeight = 0;
    THeader header;
    if (!ReadHeader(Data, Size, header))
        return false;
    try {
        FData.assign(Data, Data + Size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    FWidth = header.Width;
    FHeight = header.Height;
    return true;
}

bool TJPEGImage::LoadFromFile(const char* FileName) {
    TFileHandle file;
    if (!file.Open(FileName, TFileMode::Read))
        return false;
    const std::int64_t size = file.Size();
    if (size <= 0 || std::uint64_t(size) > MaxBitmapBytes)
        return false;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!file.ReadAt(0, bytes.data(), bytes.size()))
        return false;
    return LoadFromBytes(std::move(bytes));
}

bool TJPEGImage::DecodeTo(TBitmap& Dest, TJpegScale Scale) const {
    if (FData.empty() || !Offered(Scale))
        return false;
    THeader header;
    if (!ReadHeader(FData.data(), FData.size(), header))
        return false;
    tjhandle handle = Decompressor();
    if (!handle)
        return false;
    // The decoder picks its scale from the output size: the largest factor
    // whose picture fits it, which for this size is Scale.
    const int w = Scale.Apply(header.Width);
    const int h = Scale.Apply(header.Height);
    TBitmap out;
    if (!out.SetSize(w, h))
        return false;
    // TJFLAG_LIMITSCANS refuses progressive streams with absurd scan
    // counts, which otherwise take minutes to fail.
    const int flags = TJFLAG_LIMITSCANS;
    const auto size = static_cast<unsigned long>(FData.size());
    if (header.Colorspace == TJCS_CMYK || header.Colorspace == TJCS_YCCK) {
        std::vector<std::uint8_t> cmyk;
        try {
            cmyk.resize(std::size_t(w) * 4 * std::size_t(h));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (tjDecompress2(handle, FData.data(), size, cmyk.data(), w, w * 4, h, TJPF_CMYK, flags) !=
                0 &&
            IsFatal(handle)) {
            DecompressorInstance().Renew();
            return false;
        }
        for (int y = 0; y < h; ++y)
            CmykToBgr(cmyk.data() + std::size_t(y) * std::size_t(w) * 4, w, out.ScanLine(y));
    } else if (tjDecompress2(handle, FData.data(), size, out.Bits(), w, out.BytesPerLine(), h,
                             TJPF_BGR, flags) != 0 &&
               IsFatal(handle)) {
        DecompressorInstance().Renew();
        return false;
    }
    Dest = std::move(out);
    return true;
}

const TBitmap* TJPEGImage::Bitmap() {
    if (FBitmap)
        return FBitmap.get();
    if (FDecodeFailed || FData.empty())
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    if (!DecodeTo(*bitmap)) {
        FDecodeFailed = true;
        return nullptr;
    }
    FBitmap = std::move(bitmap);
    return FBitmap.get();
}
