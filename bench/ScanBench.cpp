// The shared scan alone, with the read-ahead of one's choice, for the rows
// that set reading ahead against reading one file after another (the
// listing of datrelle-cli without its output).
//
// Usage: bench_scan FOLDER DEPTH AHEAD [READERS]
//   AHEAD 0: one file after another; READERS: files read at once (1, the
//   default: in the scan's own thread; 0: as many as the disk answers best)
// Prints the number of rows listed.
#include "exif/PhotoScan.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_scan FOLDER DEPTH AHEAD [READERS]\n");
        return 2;
    }
    ExifInfo Info;
    InitExifInfo(Info);
    TScanHooks Hooks;
    Hooks.ReadAhead = std::size_t(std::atoi(argv[3]));
    if (argc > 4)
        Hooks.Readers = std::size_t(std::atoi(argv[4]));
    const TScanResult R = ScanPhotoFolder(argv[1], std::atoi(argv[2]), Info, Hooks);
    DoneExifInfo(Info);
    std::printf("%zu\n", R.Listed);
    return 0;
}
