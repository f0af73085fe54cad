/*
 * Gets a still picture for a video from one of three sources: a decoded key frame, the cover
 * picture inside the file, or a THM file beside it. LoadVideoPicture tries them in one of two
 * orders and returns the first that yields a bitmap. The frame path runs FFmpeg over callbacks
 * that read through TFileHandle, with TDecodeState owning every library object so that an early
 * return frees them. The two other paths share the JPEG decoding and fitting helpers. When no
 * source works, a caller can ask for the drawn film mark instead.
 */
#include "viewer/qt/VideoFrame.h"

#include "exif/QuickTimeDates.h"
#include "platform/MaskImage.h"
#include "platform/TFileHandle.h"
#include "platform/TJPEGImage.h"
#include "viewer/Orientation.h"
#include "viewer/Resample.h"
#include "viewer/qt/DecoderLibraries.h"
#include "viewer/qt/PictLoad.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Grows with each successful ReadPacket and is not reset here, so it adds up over several videos.
// Reads of a cover or THM are not counted.
std::uint64_t LastVideoBytesRead = 0;

namespace {

// The reads of the container go through the program's own file handle, so
// that a name is never taken for an FFmpeg protocol ("http:...") and the
// bytes read can be counted.
constexpr int IoBufferSize = 64 * 1024;
// Packets read while looking for the first key frame of the picture track
// (the others are dropped unread by the demuxer, but a damaged file must
// not keep the reader going).
constexpr int MaxPacketsBeforeKey = 64;
// A cover picture larger than this is not read.
constexpr std::uint32_t MaxCoverBytes = 32u << 20;

// The read position is kept here and not in the file descriptor. FFmpeg holds a pointer to this
// struct, so it must outlive the AVIOContext.
struct TIoState {
    TFileHandle File;
    std::int64_t Position = 0;
    std::int64_t Size = 0;
};

// FFmpeg's read callback. It may return fewer bytes than asked for, but the end must be told as
// AVERROR_EOF and not as 0. An interrupted pread is simply repeated.
int ReadPacket(void* Opaque, std::uint8_t* Buffer, int Size) {
    auto& S = *static_cast<TIoState*>(Opaque);
    if (S.Position >= S.Size)
        return AVERROR_EOF;
    for (;;) {
        const ssize_t N = ::pread(S.File.Fd(), Buffer, std::size_t(Size), S.Position);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return AVERROR(EIO);
        if (N == 0)
            return AVERROR_EOF;
        S.Position += N;
        LastVideoBytesRead += std::uint64_t(N);
        return int(N);
    }
}

// FFmpeg's seek callback. AVSEEK_SIZE asks for the file size and must leave the position alone;
// AVSEEK_FORCE is only a hint and is masked off before the switch.
std::int64_t SeekTo(void* Opaque, std::int64_t Offset, int Whence) {
    auto& S = *static_cast<TIoState*>(Opaque);
    switch (Whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return S.Size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        Offset += S.Position;
        break;
    case SEEK_END:
        Offset += S.Size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (Offset < 0)
        return AVERROR(EINVAL);
    // A position past the end is accepted here; the next ReadPacket then answers with AVERROR_EOF.
    S.Position = Offset;
    return Offset;
}

// Owners of the libraries' objects.
struct TDecodeState {
    TIoState Io;
    AVIOContext* Avio = nullptr;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    SwsContext* Scaler = nullptr;
    // Runs on every way out of DecodeFrame, exceptions included, so members may still be null. The
    // format context is closed before the AVIOContext it reads through, and Io, being a member,
    // goes only after this body has ended.
    ~TDecodeState() {
        Ffmpeg().sws_freeContext(Scaler);
        Ffmpeg().av_frame_free(&Frame);
        Ffmpeg().av_packet_free(&Packet);
        Ffmpeg().avcodec_free_context(&Codec);
        Ffmpeg().avformat_close_input(&Format);
        // The buffer is freed through the context because libavformat may have replaced the one
        // first handed over. Freeing the context does not free its buffer.
        if (Avio != nullptr)
            Ffmpeg().av_freep(&Avio->buffer);
        Ffmpeg().avio_context_free(&Avio);
    }
};

// The clockwise turn of the display matrix of a stream, in steps of 90
// degrees (0 to 3).
int QuarterTurns(const AVStream& Stream) {
    const std::uint8_t* Matrix = nullptr;
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    if (const AVPacketSideData* Side = Ffmpeg().av_packet_side_data_get(
            Stream.codecpar->coded_side_data, Stream.codecpar->nb_coded_side_data,
            AV_PKT_DATA_DISPLAYMATRIX);
        Side != nullptr && Side->size >= 9 * sizeof(std::int32_t))
        Matrix = Side->data;
#else
    std::size_t Size = 0;
    Matrix = Ffmpeg().av_stream_get_side_data(&Stream, AV_PKT_DATA_DISPLAYMATRIX, &Size);
    if (Size < 9 * sizeof(std::int32_t))
        Matrix = nullptr;
#endif
    if (Matrix == nullptr)
        return 0;
    // FFmpeg gives the angle counterclockwise, hence the minus sign below.
    const double Counter =
        Ffmpeg().av_display_rotation_get(reinterpret_cast<const std::int32_t*>(Matrix));
    if (std::isnan(Counter))
        return 0;
    const long Turn = std::lround(-Counter / 90.0);
    // The added 4 brings negative remainders into 0 to 3. An angle of -90 gives 1, 180 gives -2
    // and so 2, and 90 gives -1 and so 3.
    return int(((Turn % 4) + 4) % 4);
}

// Takes 64-bit sizes so that a stretched width can be tested before it is narrowed to int. The
// range tests come first, which makes the cast to int and the stride calculation valid.
bool FitsBitmap(std::int64_t W, std::int64_t H) {
    return W > 0 && H > 0 && W <= 65535 && H <= 65535 &&
           TBitmap::StrideFor(int(W), pf24bit) * std::uint64_t(H) <= MaxBitmapBytes;
}

// W x H fitted into the box (never enlarged); the box 0 keeps the size.
void FitInto(int& W, int& H, int BoxW, int BoxH) {
    if (BoxW <= 0 || BoxH <= 0 || (W <= BoxW && H <= BoxH))
        return;
    const TRect Fit = FitSize(W, H, BoxW, BoxH);
    W = Fit.Width();
    H = Fit.Height();
}

// Takes ownership of Bmp and hands the same bitmap back when no shrinking is needed. Null or empty
// input gives nullptr, so a loader's result can be passed in unchecked.
std::unique_ptr<TBitmap> Fitted(std::unique_ptr<TBitmap> Bmp, int BoxW, int BoxH) {
    if (!Bmp || Bmp->Empty())
        return nullptr;
    int W = Bmp->Width(), H = Bmp->Height();
    FitInto(W, H, BoxW, BoxH);
    if (W == Bmp->Width() && H == Bmp->Height())
        return Bmp;
    return ResizeBitmap(Bmp.get(), W, H);
}

// Opens the container, decodes one key frame, then scales and converts it in one pass. OutW and
// OutH, when given, get the displayed size before it is fitted into the box.
std::unique_ptr<TBitmap> DecodeFrame(const std::string& FileName, int BoxW, int BoxH, int* OutW,
                                     int* OutH) {
    // Without FFmpeg's libraries no video decodes (DecoderLibraries.h).
    if (!Ffmpeg().Loaded)
        return nullptr;
    // Created only after the Loaded test, because its destructor calls into the libraries.
    TDecodeState S;
    if (!S.Io.File.Open(FileName, TFileMode::Read))
        return nullptr;
    S.Io.Size = S.Io.File.Size();
    if (S.Io.Size <= 0)
        return nullptr;
    // Must come from av_malloc, since the library may free or reallocate it.
    auto* Buffer = static_cast<std::uint8_t*>(Ffmpeg().av_malloc(IoBufferSize));
    if (Buffer == nullptr)
        return nullptr;
    S.Avio =
        Ffmpeg().avio_alloc_context(Buffer, IoBufferSize, 0, &S.Io, ReadPacket, nullptr, SeekTo);
    // Until the context exists the destructor cannot reach the buffer, so it is freed by hand.
    if (S.Avio == nullptr) {
        Ffmpeg().av_free(Buffer);
        return nullptr;
    }
    S.Format = Ffmpeg().avformat_alloc_context();
    if (S.Format == nullptr)
        return nullptr;
    S.Format->pb = S.Avio;
    // Tells libavformat that pb belongs to the caller, so closing the format context leaves Avio
    // to the destructor.
    S.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the QuickTime / ISO demuxer is asked: the extension has said
    // what the file is, and no other reader guesses at its bytes.
    const AVInputFormat* Input = Ffmpeg().av_find_input_format("mov");
    // No file name is passed, because the bytes come through pb. On failure the call also sets
    // S.Format to null, which makes the later close harmless.
    if (Ffmpeg().avformat_open_input(&S.Format, nullptr, Input, nullptr) < 0)
        return nullptr; // the context is freed on failure
    const AVCodec* Decoder = nullptr;
    // Looks for a decoder along with the track, so a video whose codec this FFmpeg build lacks
    // ends here.
    const int Index =
        Ffmpeg().av_find_best_stream(S.Format, AVMEDIA_TYPE_VIDEO, -1, -1, &Decoder, 0);
    if (Index < 0 || Decoder == nullptr)
        return nullptr;
    for (unsigned I = 0; I < S.Format->nb_streams; ++I)
        if (int(I) != Index)
            S.Format->streams[I]->discard = AVDISCARD_ALL;
    AVStream& Stream = *S.Format->streams[Index];
    const AVCodecParameters& Par = *Stream.codecpar;
    // The header's size, when the demuxer has one, refuses a huge picture
    // before the decoder is opened; the frame's own size is checked again.
    if ((Par.width != 0 || Par.height != 0) && !FitsBitmap(Par.width, Par.height))
        return nullptr;

    S.Codec = Ffmpeg().avcodec_alloc_context3(Decoder);
    if (S.Codec == nullptr || Ffmpeg().avcodec_parameters_to_context(S.Codec, &Par) < 0)
        return nullptr;
    // One frame is wanted: slices in parallel, never frames, which would
    // hold the first one back until several more were read.
    S.Codec->thread_type = FF_THREAD_SLICE;
    // Makes the decoder itself refuse a frame larger than its header said. Like thread_type, it
    // must be set before avcodec_open2.
    S.Codec->max_pixels = MaxBitmapBytes / 4;
    if (Ffmpeg().avcodec_open2(S.Codec, Decoder, nullptr) < 0)
        return nullptr;
    S.Packet = Ffmpeg().av_packet_alloc();
    S.Frame = Ffmpeg().av_frame_alloc();
    if (S.Packet == nullptr || S.Frame == nullptr)
        return nullptr;

    // The first key packet of the track, then the decoder is drained: it
    // gives back that frame without waiting for the ones after it.
    bool Sent = false;
    for (int Read = 0; !Sent && Read < MaxPacketsBeforeKey; ++Read) {
        if (Ffmpeg().av_read_frame(S.Format, S.Packet) < 0)
            break;
        // A key packet the decoder rejects leaves Sent false, and the loop goes on to the next
        // one, within the packet limit.
        if (S.Packet->stream_index == Index && (S.Packet->flags & AV_PKT_FLAG_KEY) != 0)
            Sent = Ffmpeg().avcodec_send_packet(S.Codec, S.Packet) >= 0;
        // Each packet read must be released before the next read; the decoder keeps its own
        // reference to the data it needs.
        Ffmpeg().av_packet_unref(S.Packet);
    }
    // The null packet is what starts the draining.
    if (!Sent || Ffmpeg().avcodec_send_packet(S.Codec, nullptr) < 0)
        return nullptr;
    if (Ffmpeg().avcodec_receive_frame(S.Codec, S.Frame) < 0)
        return nullptr;
    const AVFrame& F = *S.Frame;
    if (!FitsBitmap(F.width, F.height) || F.format < 0)
        return nullptr;

    // The displayed size: the pixel aspect applied to the width, then the
    // turn of the display matrix.
    std::int64_t DispW = F.width, DispH = F.height;
    const AVRational Sar = Ffmpeg().av_guess_sample_aspect_ratio(S.Format, &Stream, S.Frame);
    // Half the denominator is added to round to nearest. A 1440 x 1080 frame with pixel aspect 4:3
    // gives (5760 + 1) / 3 = 1920.
    if (Sar.num > 0 && Sar.den > 0 && Sar.num != Sar.den)
        DispW = std::max<std::int64_t>(1, (DispW * Sar.num + Sar.den / 2) / Sar.den);
    const int Turns = QuarterTurns(Stream);
    // Tested again because the pixel aspect can stretch a frame that fitted before.
    if (!FitsBitmap(DispW, DispH))
        return nullptr;
    int W = int(DispW), H = int(DispH);
    if (Turns % 2 == 1)
        std::swap(W, H);
    if (OutW != nullptr)
        *OutW = W;
    if (OutH != nullptr)
        *OutH = H;
    // The box applies to the turned picture, but the scaler works on the unturned frame, hence a
    // swap on either side. With one quarter turn, 1920 x 1080 becomes 1080 x 1920, fits a 400 x
    // 400 box as 225 x 400, and is scaled as 400 x 225.
    FitInto(W, H, BoxW, BoxH);
    if (Turns % 2 == 1)
        std::swap(W, H);

    std::unique_ptr<TBitmap> Out;
    try {
        Out = CreateBitmap(W, H, 24);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!Out || Out->Empty())
        return nullptr;
    // Area averaging takes in all source pixels when shrinking; bicubic serves an unchanged size
    // or a width stretched by the pixel aspect.
    const bool Shrinks = W < F.width || H < F.height;
    S.Scaler =
        Ffmpeg().sws_getContext(F.width, F.height, AVPixelFormat(F.format), W, H, AV_PIX_FMT_BGR24,
                                Shrinks ? SWS_AREA : SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (S.Scaler == nullptr)
        return nullptr;
    // Frames not marked BT.709, unspecified ones included, use the default coefficients. The
    // output is full range, and the last three arguments mean neutral brightness, contrast and
    // saturation (1 << 16 is 1.0 in fixed point).
    const int Space = F.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    Ffmpeg().sws_setColorspaceDetails(
        S.Scaler, Ffmpeg().sws_getCoefficients(Space), F.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
        Ffmpeg().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // BGR24 is a packed format, so only the first plane is used. The scaler writes straight into
    // the bitmap, stepping from row 0 by BytesPerLine.
    std::uint8_t* Planes[4] = {Out->ScanLine(0), nullptr, nullptr, nullptr};
    const int Strides[4] = {Out->BytesPerLine(), 0, 0, 0};
    // The return value is the number of rows written; anything but H means an incomplete picture.
    if (Ffmpeg().sws_scale(S.Scaler, F.data, F.linesize, 0, F.height, Planes, Strides) != H)
        return nullptr;
    static constexpr int TurnCodes[4] = {1, 8, 3, 6}; // none, 90, 180, 270 clockwise
    if (Turns != 0 && !OrientInPlace(Out, TurnCodes[Turns]))
        return nullptr;
    return Out;
}

// The size is checked before decoding, so an oversized JPEG costs no pixel memory. The decoder
// shrinks as far as it can while still covering the fitted size, and Fitted does the rest.
std::unique_ptr<TBitmap> DecodeJpegFitted(TJPEGImage& Jpeg, int BoxW, int BoxH) {
    int W = Jpeg.Width(), H = Jpeg.Height();
    if (!FitsBitmap(W, H))
        return nullptr;
    FitInto(W, H, BoxW, BoxH);
    auto Decoded = std::make_unique<TBitmap>();
    if (!Jpeg.DecodeTo(*Decoded, CoveringJpegScale(Jpeg.Width(), Jpeg.Height(), W, H)))
        return nullptr;
    return Fitted(std::move(Decoded), BoxW, BoxH);
}

std::unique_ptr<TBitmap> LoadThm(const std::string& FileName, int BoxW, int BoxH) {
    const std::string Thm = ThmOfVideo(FileName);
    if (Thm.empty())
        return nullptr;
    TJPEGImage Jpeg;
    if (!Jpeg.LoadFromFile(Thm.c_str()))
        return nullptr;
    return DecodeJpegFitted(Jpeg, BoxW, BoxH);
}

// Uses the date reader only for the place of the cover in the file; its other results are dropped.
// The bytes decide the format: JPEG or PNG, anything else gives nullptr.
std::unique_ptr<TBitmap> LoadCover(const std::string& FileName, int BoxW, int BoxH) {
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    TVideoDates Dates;
    if (!ReadVideoFile(FileName, TVideoClock::Auto, Rec, Texts, Camera, Why, Error, ErrorText,
                       &Dates) ||
        Dates.CoverOffset < 0 || Dates.CoverLength < 8 || Dates.CoverLength > MaxCoverBytes)
        return nullptr;
    TFileHandle File;
    if (!File.Open(FileName, TFileMode::Read))
        return nullptr;
    std::vector<std::uint8_t> Bytes(Dates.CoverLength);
    if (!File.ReadAt(Dates.CoverOffset, Bytes.data(), Bytes.size()))
        return nullptr;
    if (Bytes[0] == 0xFF && Bytes[1] == 0xD8) {
        TJPEGImage Jpeg;
        if (!Jpeg.LoadFromBytes(std::move(Bytes)))
            return nullptr;
        return DecodeJpegFitted(Jpeg, BoxW, BoxH);
    }
    static constexpr std::uint8_t PngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(Bytes.data(), PngMagic, sizeof PngMagic) != 0)
        return nullptr;
    return Fitted(LoadPictureStream(Bytes, ".png"), BoxW, BoxH);
}

} // namespace

// Turns lack of memory into nullptr; the libraries' objects are released as the exception unwinds
// DecodeFrame.
std::unique_ptr<TBitmap> DecodeVideoFrame(const std::string& FileName, int BoxW, int BoxH,
                                          int* Width, int* Height) {
    try {
        return DecodeFrame(FileName, BoxW, BoxH, Width, Height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TBitmap> LoadVideoPicture(const std::string& FileName, int BoxW, int BoxH,
                                          bool CardFirst, TVideoPicture* Source) {
    using TLoader = std::unique_ptr<TBitmap> (*)(const std::string&, int, int);
    // Drops the two size outputs so that the frame decoder has the same signature as the other
    // loaders.
    static constexpr TLoader Frame = [](const std::string& F, int W, int H) {
        return DecodeVideoFrame(F, W, H);
    };
    const std::pair<TVideoPicture, TLoader> CardOrder[] = {{TVideoPicture::Thm, LoadThm},
                                                           {TVideoPicture::Cover, LoadCover},
                                                           {TVideoPicture::Frame, Frame}};
    const std::pair<TVideoPicture, TLoader> PreviewOrder[] = {{TVideoPicture::Frame, Frame},
                                                              {TVideoPicture::Cover, LoadCover},
                                                              {TVideoPicture::Thm, LoadThm}};
    // Both tables must keep the same length: arrays of different sizes would turn into pointers in
    // the ?: and could not be looped over.
    for (const auto& [Kind, Load] : CardFirst ? CardOrder : PreviewOrder) {
        std::unique_ptr<TBitmap> Bmp;
        try {
            Bmp = Load(FileName, BoxW, BoxH);
        } catch (const std::bad_alloc&) {
            Bmp.reset();
        }
        if (Bmp && !Bmp->Empty()) {
            if (Source != nullptr)
                *Source = Kind;
            return Bmp;
        }
    }
    if (Source != nullptr)
        *Source = TVideoPicture::None;
    return nullptr;
}

// FitsBitmap also rules out a zero side, which would make the hole step below 0 and its loop
// endless.
std::unique_ptr<TBitmap> VideoMarkBitmap(int Width, int Height) {
    if (!FitsBitmap(Width, Height))
        return nullptr;
    QImage Image(Width, Height, QImage::Format_RGB888);
    if (Image.isNull())
        return nullptr;
    Image.fill(Qt::white);
    {
        QPainter P(&Image);
        P.setRenderHint(QPainter::Antialiasing);
        const qreal Side = std::min(Width, Height);
        // A film frame: a rounded grey body with sprocket holes above and
        // below, a white play triangle in its middle.
        const QRectF Body((Width - Side * 1.3) / 2, (Height - Side * 0.9) / 2, Side * 1.3,
                          Side * 0.9);
        // The body is 1.3 times as wide as the shorter side, so a square or upright picture has to
        // cut it: at 300 x 300 it would be 390 wide and is cut to 300.
        const QRectF Frame = Body.intersected(QRectF(0, 0, Width, Height));
        const QColor Grey(112, 112, 112);
        P.setPen(Qt::NoPen);
        P.setBrush(Grey);
        P.drawRoundedRect(Frame, Side * 0.08, Side * 0.08);
        P.setBrush(Qt::white);
        const qreal Hole = Side * 0.07;
        // Holes and gaps are equally wide. At 400 x 300 the first hole starts at 5 + 21 = 26 and
        // the next at 68; the end test keeps half a hole free at the right.
        for (qreal X = Frame.left() + Hole; X + Hole <= Frame.right() - Hole / 2; X += Hole * 2) {
            P.drawRect(QRectF(X, Frame.top() + Hole * 0.6, Hole, Hole));
            P.drawRect(QRectF(X, Frame.bottom() - Hole * 1.6, Hole, Hole));
        }
        const QPointF C = Frame.center();
        const qreal R = Side * 0.2;
        QPainterPath Play;
        // The tip reaches further from the centre than the back edge does, which puts the
        // triangle's centre of gravity close to the middle of the body.
        Play.moveTo(C.x() - R * 0.6, C.y() - R);
        Play.lineTo(C.x() + R, C.y());
        Play.lineTo(C.x() - R * 0.6, C.y() + R);
        Play.closeSubpath();
        P.drawPath(Play);
    }
    auto Out = CreateBitmap(Width, Height, 24);
    if (!Out)
        return nullptr;
    // The copy needs the bitmap's blue-first byte order, while the drawing was made in RGB.
    const QImage Bgr = Image.convertToFormat(QImage::Format_BGR888);
    for (int Y = 0; Y < Height; ++Y)
        std::memcpy(Out->ScanLine(Y), Bgr.constScanLine(Y), std::size_t(Width) * 3);
    return Out;
}
