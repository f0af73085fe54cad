#include "platform/TJPEGImage.h"

#include "platform/JpegStrips.h"
#include "platform/TFileHandle.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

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

// A strip is worth a thread of its own from about half a megapixel on:
// below that, starting the thread and reading the header once more cost
// more than the strip's share of the work saves.
constexpr std::int64_t MinStripPixels = std::int64_t(512) * 1024;
// Narrower pictures decode in one piece: from 8 pixels on, the decoder's
// choice of scale by output size cannot take a strip at another scale
// than the whole picture (ceil(W * f) differs for every offered f).
constexpr int MinStripWidth = 8;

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

int TJPEGImage::DecodeInStrips(TBitmap& Dest, TJpegScale Scale, int Threads) const {
    if (FData.empty() || !Offered(Scale) || Threads < 2 || FWidth < MinStripWidth)
        return 0;
    const std::int64_t wanted =
        std::min<std::int64_t>(Threads, std::int64_t(FWidth) * FHeight / MinStripPixels);
    if (wanted < 2)
        return 0;
    THeader header;
    if (!ReadHeader(FData.data(), FData.size(), header) || header.Colorspace == TJCS_CMYK ||
        header.Colorspace == TJCS_YCCK)
        return 0;
    TJpegRestartMap map;
    if (MapRestarts(FData, map) != TRestartSplit::Split || map.Width != header.Width ||
        map.Height != header.Height)
        return 0;
    const std::vector<TJpegStrip> strips = PlanStrips(map, int(wanted));
    if (strips.size() < 2)
        return 0;
    const int w = Scale.Apply(header.Width);
    const int h = Scale.Apply(header.Height);
    TBitmap out;
    if (!out.SetSize(w, h))
        return 0;
    const int unit = RowsPerUnit(map);
    // The first output row of MCU row Row: exact, as an MCU is 8 or 16
    // rows high and the scales are eighths.
    const auto rowAt = [&](int Row) {
        return Row >= map.McuRows ? h : Scale.Apply(Row * map.McuHeight);
    };
    std::atomic<bool> failed{false};
    const auto decodeStrip = [&](TJpegStrip Strip) {
        try {
            // With vertical context the strip is decoded a unit beyond each
            // inner edge, and only its own rows are kept.
            TJpegStrip decoded = Strip;
            if (map.VerticalContext) {
                if (decoded.FirstRow > 0)
                    decoded.FirstRow -= unit;
                if (decoded.EndRow < map.McuRows)
                    decoded.EndRow = std::min(map.McuRows, decoded.EndRow + unit);
            }
            std::vector<std::uint8_t> stream;
            tjhandle handle = Decompressor();
            if (!handle || !BuildStripStream(FData, map, decoded, stream)) {
                failed = true;
                return;
            }
            const int top = rowAt(decoded.FirstRow);
            const int rows = rowAt(decoded.EndRow) - top;
            const int ownTop = rowAt(Strip.FirstRow);
            const int ownRows = rowAt(Strip.EndRow) - ownTop;
            const int pitch = out.BytesPerLine();
            std::vector<std::uint8_t> spare;
            std::uint8_t* target = out.ScanLine(ownTop);
            if (!(decoded == Strip)) {
                spare.resize(std::size_t(pitch) * std::size_t(rows));
                target = spare.data();
            }
            if (tjDecompress2(handle, stream.data(), static_cast<unsigned long>(stream.size()),
                              target, w, pitch, rows, TJPF_BGR, TJFLAG_LIMITSCANS) != 0 &&
                IsFatal(handle)) {
                DecompressorInstance().Renew();
                failed = true;
                return;
            }
            if (!spare.empty())
                for (int y = 0; y < ownRows; ++y)
                    std::memcpy(out.ScanLine(ownTop + y),
                                spare.data() + std::size_t(ownTop - top + y) * std::size_t(pitch),
                                std::size_t(w) * 3);
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    std::size_t next = 1;
    try {
        workers.reserve(strips.size() - 1);
        for (; next < strips.size(); ++next)
            workers.emplace_back(decodeStrip, strips[next]);
    } catch (...) {
        // No thread to be had: the strips left run here.
    }
    decodeStrip(strips[0]);
    for (; next < strips.size(); ++next)
        decodeStrip(strips[next]);
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        return 0;
    Dest = std::move(out);
    return int(strips.size());
}

bool TJPEGImage::DecodeTo(TBitmap& Dest, TJpegScale Scale, int Threads) const {
    if (FData.empty() || !Offered(Scale))
        return false;
    // A strip that fails leaves the whole to the one-piece decode, which
    // tells a warning from a failure as it always has.
    if (Threads > 1 && DecodeInStrips(Dest, Scale, Threads) > 0)
        return true;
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
