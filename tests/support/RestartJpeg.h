// JPEGs with restart markers, written by libjpeg-turbo's own encoder (its
// compression API: TurboJPEG 2.1 cannot ask for restart markers).
#pragma once

#include <cstdint>
#include <vector>

enum class TJpegSampling { S444, S422, S420, S440, Grey };

struct TRestartJpegOptions {
    int Width = 64;
    int Height = 48;
    TJpegSampling Sampling = TJpegSampling::S420;
    // A restart marker every RestartRows MCU rows, or, when it is 0, every
    // RestartMcus MCUs (0 and 0: none).
    int RestartRows = 1;
    int RestartMcus = 0;
    int Quality = 90;
    std::uint32_t Seed = 1; // the texture: photos of one size differ by it
};

// A textured picture (gradients, edges and noise, as a photo has) coded
// as a baseline JPEG with a JFIF APP0.
std::vector<std::uint8_t> EncodeRestartJpeg(const TRestartJpegOptions& Options);

// The same picture with a restart marker every RestartRows MCU rows: the
// coefficients of Jpeg coded once more, untouched (as jpegtran -restart
// does). Empty when Jpeg does not read.
std::vector<std::uint8_t> AddRestartMarkers(const std::vector<std::uint8_t>& Jpeg, int RestartRows);
