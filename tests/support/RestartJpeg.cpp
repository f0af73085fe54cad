/*
 * Turns generated pixels, or the coefficients of an existing JPEG, into a JPEG with restart
 * markers through libjpeg's compression calls. Both ways write to a buffer that libjpeg allocates,
 * copy it into a vector once compression has finished, and free it. Recoding a given file may meet
 * broken input, so that path swaps in an error manager that jumps back and yields an empty vector.
 * Encoding the generated picture keeps the default manager, where an error ends the process.
 */
#include "tests/support/RestartJpeg.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>

namespace {

// libjpeg's default error exit ends the process; this one jumps back.
struct TJumpError {
    // Must stay the first member: libjpeg hands back only a pointer to the jpeg_error_mgr, and
    // JumpBack casts that address to the whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Back;
};

void JumpBack(j_common_ptr Info) {
    std::longjmp(reinterpret_cast<TJumpError*>(Info->err)->Back, 1);
}

// Warnings of broken camera files are not shown: the test judges them.
void Quiet(j_common_ptr) {}

} // namespace

std::vector<std::uint8_t> AddRestartMarkers(const std::vector<std::uint8_t>& Jpeg,
                                            int RestartRows) {
    // Zeroed so that the error path may destroy either struct even when its create call was not
    // reached.
    jpeg_decompress_struct d{};
    jpeg_compress_struct c{};
    TJumpError err{};
    d.err = jpeg_std_error(&err.Manager);
    c.err = &err.Manager;
    err.Manager.error_exit = JumpBack;
    err.Manager.output_message = Quiet;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Nothing with a destructor lives between here and the jump.
    if (setjmp(err.Back) != 0) {
        jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
        std::free(out);
        return {};
    }
    jpeg_create_decompress(&d);
    jpeg_create_compress(&c);
    jpeg_mem_src(&d, Jpeg.data(), static_cast<unsigned long>(Jpeg.size()));
    jpeg_read_header(&d, TRUE);
    // These arrays live in the decompressor's memory, and the coding itself runs in
    // jpeg_finish_compress, so d must stay alive until that call returns.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
    jpeg_mem_dest(&c, &out, &size);
    jpeg_copy_critical_parameters(&d, &c);
    // Set after the parameter copy, which puts the restart settings back to their defaults.
    c.restart_in_rows = RestartRows;
    jpeg_write_coefficients(&c, coefficients);
    jpeg_finish_compress(&c);
    jpeg_finish_decompress(&d);
    jpeg_destroy_compress(&c);
    jpeg_destroy_decompress(&d);
    std::vector<std::uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

std::vector<std::uint8_t> EncodeRestartJpeg(const TRestartJpegOptions& O) {
    const bool grey = O.Sampling == TJpegSampling::Grey;
    const int channels = grey ? 1 : 3;
    std::vector<std::uint8_t> pixels(std::size_t(O.Width) * std::size_t(O.Height) * channels);
    std::uint32_t seed = O.Seed;
    for (int y = 0; y < O.Height; ++y)
        for (int x = 0; x < O.Width; ++x) {
            // Wraps modulo 2^32, so a seed gives the same texture on every run. The top five bits
            // become noise of -16 to 15: seed 1 steps to 1015568748, whose top bits are 7, so the
            // first noise is -9.
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            const int stripe = ((x / 13 + y / 7) & 1) ? 40 : 0;
            std::uint8_t* p = &pixels[(std::size_t(y) * O.Width + x) * channels];
            p[0] = std::uint8_t(std::clamp(x * 200 / O.Width + stripe + noise, 0, 255));
            if (!grey) {
                p[1] = std::uint8_t(std::clamp(y * 220 / O.Height + noise, 0, 255));
                p[2] = std::uint8_t(std::clamp(((x + y) % 256) + noise - stripe, 0, 255));
            }
        }

    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(O.Width);
    c.image_height = JDIMENSION(O.Height);
    c.input_components = channels;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, O.Quality, TRUE);
    if (!grey) {
        const int h =
            O.Sampling == TJpegSampling::S422 || O.Sampling == TJpegSampling::S420 ? 2 : 1;
        const int v =
            O.Sampling == TJpegSampling::S420 || O.Sampling == TJpegSampling::S440 ? 2 : 1;
        c.comp_info[0].h_samp_factor = h;
        c.comp_info[0].v_samp_factor = v;
        for (int i = 1; i < 3; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    c.restart_in_rows = O.RestartRows;
    // A nonzero restart_in_rows makes libjpeg derive the interval itself: 67 pixels at 4:2:0 are 5
    // MCUs across, so one row gives an interval of 5.
    c.restart_interval = O.RestartRows == 0 ? unsigned(O.RestartMcus) : 0;
    jpeg_start_compress(&c, TRUE);
    const int stride = O.Width * channels;
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &pixels[std::size_t(c.next_scanline) * std::size_t(stride)];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}
