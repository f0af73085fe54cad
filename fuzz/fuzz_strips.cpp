// Arbitrary bytes through the restart-marker splitter: the map, the plan of
// strips, every strip's own stream (which must map again as a split
// stream of its rows), and a small picture decoded in strips.
#include "platform/JpegStrips.h"
#include "platform/TJPEGImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> bytes(Data, Size);
    TJpegRestartMap map;
    if (MapRestarts(bytes, map) != TRestartSplit::Split)
        return 0;
    std::vector<std::uint8_t> stream;
    for (const TJpegStrip& strip : PlanStrips(map, 4)) {
        if (!BuildStripStream(bytes, map, strip, stream))
            std::abort(); // a planned strip always has its stream
        TJpegRestartMap own;
        if (MapRestarts(stream, own) != TRestartSplit::Split)
            std::abort();
    }
    TJPEGImage image;
    if (image.LoadFromMemory(Data, Size) &&
        std::int64_t(image.Width()) * image.Height() <= 4 << 20) {
        TBitmap out;
        (void)image.DecodeInStrips(out, {1, 2}, 3);
    }
    return 0;
}
