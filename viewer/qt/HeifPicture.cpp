#include "viewer/qt/HeifPicture.h"

#include "platform/MaskImage.h"
#include "platform/TBitmap.h"
#include "viewer/qt/DecoderLibraries.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// libheif refuses pictures wider or taller than this (its own limit is on
// the pixel count, this side squared); ours, MaxBitmapBytes, comes first.
constexpr int MaxHeifSide = 1 << 15;
// A file lists a few thumbnails at most; more are not looked at.
constexpr int MaxThumbnails = 16;

struct TContextFree {
    void operator()(heif_context* C) const { Libheif().heif_context_free(C); }
};
struct THandleFree {
    void operator()(heif_image_handle* H) const { Libheif().heif_image_handle_release(H); }
};
struct TImageFree {
    void operator()(heif_image* I) const { Libheif().heif_image_release(I); }
};
struct TOptionsFree {
    void operator()(heif_decoding_options* O) const { Libheif().heif_decoding_options_free(O); }
};
using TContext = std::unique_ptr<heif_context, TContextFree>;
using THandle = std::unique_ptr<heif_image_handle, THandleFree>;
using THeifImage = std::unique_ptr<heif_image, TImageFree>;

bool Fits24(std::int64_t W, std::int64_t H) {
    if (W <= 0 || H <= 0 || W > MaxHeifSide || H > MaxHeifSide)
        return false;
    return TBitmap::StrideFor(int(W), pf24bit) * std::uint64_t(H) <= MaxBitmapBytes;
}

// What the picture is drawn at: W x H fitted into the box, never enlarged;
// the picture's own size without a box.
QSize FitOf(int W, int H, int BoxW, int BoxH) {
    if (BoxW <= 0 || BoxH <= 0)
        return {W, H};
    const TRect fit = FitInBox(W, H, BoxW, BoxH);
    return {fit.Width(), fit.Height()};
}

// The smallest thumbnail of Primary that covers Need, in both sides.
THandle CoveringThumbnail(heif_image_handle* Primary, QSize Need) {
    const int count = Libheif().heif_image_handle_get_number_of_thumbnails(Primary);
    if (count <= 0)
        return nullptr;
    std::vector<heif_item_id> ids(std::size_t(std::min(count, MaxThumbnails)));
    const int listed =
        Libheif().heif_image_handle_get_list_of_thumbnail_IDs(Primary, ids.data(), int(ids.size()));
    THandle best;
    std::int64_t bestArea = 0;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (Libheif().heif_image_handle_get_thumbnail(Primary, ids[std::size_t(i)], &raw).code !=
            heif_error_Ok)
            continue;
        THandle thumb(raw);
        const int w = Libheif().heif_image_handle_get_width(thumb.get());
        const int h = Libheif().heif_image_handle_get_height(thumb.get());
        const std::int64_t area = std::int64_t(w) * h;
        if (w < Need.width() || h < Need.height() || !Fits24(w, h))
            continue;
        if (!best || area < bestArea) {
            best = std::move(thumb);
            bestArea = area;
        }
    }
    return best;
}

// The handle's picture decoded upright to interleaved RGB (RGBA with
// alpha), as a QImage holding its own copy of the pixels.
QImage DecodeHandle(heif_image_handle* Handle) {
    const int w = Libheif().heif_image_handle_get_width(Handle);
    const int h = Libheif().heif_image_handle_get_height(Handle);
    if (!Fits24(w, h))
        return {};
    const bool alpha = Libheif().heif_image_handle_has_alpha_channel(Handle) != 0;
    const std::unique_ptr<heif_decoding_options, TOptionsFree> options(
        Libheif().heif_decoding_options_alloc());
    if (!options)
        return {};
    // The file's turns and mirrors are applied (libheif's default).
    options->ignore_transformations = 0;
    heif_image* raw = nullptr;
    if (Libheif()
            .heif_decode_image(Handle, &raw, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               options.get())
            .code != heif_error_Ok)
        return {};
    const THeifImage image(raw);
    int stride = 0;
    const std::uint8_t* plane =
        Libheif().heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    // The decoded size may differ from the handle's (a clean aperture).
    const int dw = Libheif().heif_image_get_width(raw, heif_channel_interleaved);
    const int dh = Libheif().heif_image_get_height(raw, heif_channel_interleaved);
    if (!plane || !Fits24(dw, dh) || stride < dw * (alpha ? 4 : 3) ||
        Libheif().heif_image_get_bits_per_pixel_range(raw, heif_channel_interleaved) != 8)
        return {};
    const QImage view(plane, dw, dh, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The copy owns its pixels; the libheif image goes with this scope.
    return view.copy();
}

} // namespace

QImage ReadHeifPicture(const std::string& FileName, int BoxW, int BoxH, QSize* Own) {
    if (Own)
        *Own = {0, 0};
    // Without libheif no such picture decodes (DecoderLibraries.h).
    if (!Libheif().Loaded)
        return {};
    try {
        TContext context(Libheif().heif_context_alloc());
        if (!context)
            return {};
        Libheif().heif_context_set_maximum_image_size_limit(context.get(), MaxHeifSide);
        if (Libheif().heif_context_read_from_file(context.get(), FileName.c_str(), nullptr).code !=
            heif_error_Ok)
            return {};
        heif_image_handle* raw = nullptr;
        if (Libheif().heif_context_get_primary_image_handle(context.get(), &raw).code !=
            heif_error_Ok)
            return {};
        const THandle primary(raw);
        const int w = Libheif().heif_image_handle_get_width(primary.get());
        const int h = Libheif().heif_image_handle_get_height(primary.get());
        if (!Fits24(w, h))
            return {};
        const QSize need = FitOf(w, h, BoxW, BoxH);
        QImage picture;
        if (need != QSize(w, h))
            if (const THandle thumb = CoveringThumbnail(primary.get(), need))
                picture = DecodeHandle(thumb.get());
        if (picture.isNull())
            picture = DecodeHandle(primary.get());
        if (picture.isNull())
            return {};
        if (Own)
            *Own = {w, h};
        const QSize fit = FitOf(w, h, BoxW, BoxH);
        if (picture.width() > fit.width() || picture.height() > fit.height())
            picture = picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return picture;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
