// FFmpeg (the first frame of a video) and libheif (HEIC, HEIF and AVIF
// pictures), opened when a picture first needs them rather than when the
// program starts.
//
// The two decoders pull in some eighty further libraries (codecs, network
// protocols, subtitle and font renderers) whose loading costs about 19 MiB
// of resident memory before a single photo is listed; a library of JPEG
// photos never needs any of them. So the program does not link them: the
// first video or HEIF picture shown opens them by their sonames (the major
// versions of the headers built against) and looks up the functions the
// decoders call. A library that cannot be opened, or that lacks one of the
// functions, leaves its table unloaded: the picture is then one the
// libraries cannot decode (nullptr, a null image), as for a missing codec.
//
// Both tables are filled once, by the first caller, and only read after.
#pragma once

#include <libheif/heif.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

// X(name) for each FFmpeg function the frame decoder calls.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
#define DATRELLE_FFMPEG_SIDE_DATA(X) X(av_packet_side_data_get)
#else
#define DATRELLE_FFMPEG_SIDE_DATA(X) X(av_stream_get_side_data)
#endif
#define DATRELLE_FFMPEG_FUNCTIONS(X)                                                               \
    DATRELLE_FFMPEG_SIDE_DATA(X)                                                                   \
    X(av_display_rotation_get)                                                                     \
    X(av_find_best_stream)                                                                         \
    X(av_find_input_format)                                                                        \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_guess_sample_aspect_ratio)                                                                \
    X(av_log_set_level)                                                                            \
    X(av_malloc)                                                                                   \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_unref)                                                                             \
    X(av_read_frame)                                                                               \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_free_context)                                                                        \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_receive_frame)                                                                       \
    X(avcodec_send_packet)                                                                         \
    X(avformat_alloc_context)                                                                      \
    X(avformat_close_input)                                                                        \
    X(avformat_open_input)                                                                         \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)                                                                           \
    X(sws_freeContext)                                                                             \
    X(sws_getCoefficients)                                                                         \
    X(sws_getContext)                                                                              \
    X(sws_scale)                                                                                   \
    X(sws_setColorspaceDetails)

// X(name) for each libheif function the picture reader calls.
#define DATRELLE_LIBHEIF_FUNCTIONS(X)                                                              \
    X(heif_context_alloc)                                                                          \
    X(heif_context_free)                                                                           \
    X(heif_context_get_primary_image_handle)                                                       \
    X(heif_context_read_from_file)                                                                 \
    X(heif_context_set_maximum_image_size_limit)                                                   \
    X(heif_decode_image)                                                                           \
    X(heif_decoding_options_alloc)                                                                 \
    X(heif_decoding_options_free)                                                                  \
    X(heif_image_get_bits_per_pixel_range)                                                         \
    X(heif_image_get_height)                                                                       \
    X(heif_image_get_plane_readonly)                                                               \
    X(heif_image_get_width)                                                                        \
    X(heif_image_handle_get_height)                                                                \
    X(heif_image_handle_get_list_of_thumbnail_IDs)                                                 \
    X(heif_image_handle_get_number_of_thumbnails)                                                  \
    X(heif_image_handle_get_thumbnail)                                                             \
    X(heif_image_handle_get_width)                                                                 \
    X(heif_image_handle_has_alpha_channel)                                                         \
    X(heif_image_handle_release)                                                                   \
    X(heif_image_release)

#define DATRELLE_DECODER_POINTER(name) decltype(&::name) name = nullptr;

// FFmpeg's functions; Loaded false when its libraries could not be had
// (every pointer null then).
struct TFfmpeg {
    bool Loaded = false;
    DATRELLE_FFMPEG_FUNCTIONS(DATRELLE_DECODER_POINTER)
};

// libheif's functions, as TFfmpeg.
struct TLibheif {
    bool Loaded = false;
    DATRELLE_LIBHEIF_FUNCTIONS(DATRELLE_DECODER_POINTER)
};

#undef DATRELLE_DECODER_POINTER

// The tables, their libraries opened by the first call (FFmpeg's log made
// quiet as it opens).
const TFfmpeg& Ffmpeg();
const TLibheif& Libheif();
