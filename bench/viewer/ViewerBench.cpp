// Times the viewer's pixel routines on a 24-megapixel picture (6000 x
// 4000, the size of a common camera photo): the display shrink into a
// window, the resamplers, the right-angle turns and the free rotation.
//
// Usage: bench_viewer [runs]   (default 5; the median of the runs is shown,
// in process CPU time)
// Prints one Markdown table row per routine, ready for bench/RESULTS.md.
#include "platform/TBitmap.h"
#include "viewer/Orientation.h"
#include "viewer/Resample.h"
#include "viewer/Rotation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

TBitmap Photo(int W, int H) {
    TBitmap bmp(W, H);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < W; ++x) {
            row[3 * x] = std::uint8_t(x * 7 + y);
            row[3 * x + 1] = std::uint8_t(y * 3);
            row[3 * x + 2] = std::uint8_t((x ^ y) & 0xFF);
        }
    }
    return bmp;
}

// Process CPU time: the machine is shared, and a busy neighbour stretches
// wall-clock times while the work itself stays the same.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double MedianMs(int Runs, const std::function<void()>& Work) {
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double start = CpuMs();
        Work();
        times.push_back(CpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Row(const char* What, double Ms) {
    std::printf("| %-52s | %9.1f |\n", What, Ms);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const TBitmap photo = Photo(6000, 4000);
    std::printf("| 6000 x 4000 picture, median of %d runs            | CPU ms    |\n", runs);
    std::printf("|------------------------------------------------------|-----------|\n");
    // The floor of every routine that makes a new full-size picture.
    Row("TBitmap copy (72 MB allocated and copied)", MedianMs(runs, [&] {
            TBitmap copy(photo);
            if (copy.Empty())
                std::abort();
        }));
    struct Size {
        const char* Name;
        int W, H;
    };
    const Size sizes[] = {
        {"ResizeBitmap shrink to 437 x 291 (preview window)", 437, 291},
        {"ResizeBitmap shrink to 1600 x 1067", 1600, 1067},
        {"ResizeBitmap shrink to 3000 x 2000 (half)", 3000, 2000},
        {"ResizeBitmap mixed to 6000 x 2000", 6000, 2000},
        {"ResizeBitmap enlarge to 7200 x 4800", 7200, 4800},
    };
    for (const Size& s : sizes)
        Row(s.Name, MedianMs(runs, [&] {
                if (!ResizeBitmap(&photo, s.W, s.H))
                    std::abort();
            }));
    TScaledCopy cache;
    cache.Get(photo, 437, 291);
    Row("TScaledCopy repaint at an unchanged size", MedianMs(runs, [&] {
            if (!cache.Get(photo, 437, 291))
                std::abort();
        }));
    for (int code : {3, 6, 8, 2}) {
        char name[64];
        std::snprintf(name, sizeof name, "OrientBitmap code %d", code);
        Row(name, MedianMs(runs, [&] {
                if (!OrientBitmap(photo, code))
                    std::abort();
            }));
    }
    Row("RotateBitmap 1.5 degrees", MedianMs(std::min(runs, 3), [&] {
            if (!RotateBitmap(photo, 1.5))
                std::abort();
        }));
    return 0;
}
