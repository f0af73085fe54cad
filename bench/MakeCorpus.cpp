// Writes the benchmark corpus: COUNT EXIF JPEGs spread over a folder tree
// whose photos lie up to three folders below its top, so "--depth 4"
// reaches them all:
//
//   TOP/              TOP/aN/ (N 0-4)   TOP/aN/bM/ (M 0-3)   TOP/aN/bM/cK/ (K 0-1)
//
// Files are dealt round-robin over the 66 folders. Every other file is a
// copy of a real camera sample from SAMPLES (its *.jpg, read, never
// changed; taken in turn), so the corpus carries real maker notes and
// segment sizes; the rest are built by the test fixture builder: a
// 160 x 120 thumbnail, a 2048 x 1536 main image, both byte orders, some with
// a JFIF APP0 first, dates that differ from file to file.
//
// Usage: bench_make_corpus TOP COUNT [SAMPLES]
#include "tests/support/ExifJpegBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_corpus TOP COUNT [SAMPLES]\n");
        return 2;
    }
    const fs::path Top = argv[1];
    const int Count = std::atoi(argv[2]);
    std::vector<fs::path> Folders{Top};
    for (int A = 0; A < 5; ++A) {
        const fs::path PA = Top / ("a" + std::to_string(A));
        Folders.push_back(PA);
        for (int B = 0; B < 4; ++B) {
            const fs::path PB = PA / ("b" + std::to_string(B));
            Folders.push_back(PB);
            for (int C = 0; C < 2; ++C)
                Folders.push_back(PB / ("c" + std::to_string(C)));
        }
    }
    for (const fs::path& F : Folders)
        fs::create_directories(F);

    std::vector<fs::path> Samples;
    std::error_code Ec;
    if (argc > 3 && fs::is_directory(argv[3], Ec))
        for (const auto& E : fs::directory_iterator(argv[3], Ec))
            if (E.is_regular_file() && E.path().extension() == ".jpg")
                Samples.push_back(E.path());
    std::sort(Samples.begin(), Samples.end());

    // Two built variants per byte order are enough: the files differ in
    // their dates, which are rewritten into a copy of the bytes.
    int Written = 0, FromSamples = 0;
    std::vector<std::uint8_t> Bytes[4];
    ExifJpegLayout Layout[4];
    for (int V = 0; V < 4; ++V) {
        ExifJpegBuilder B;
        B.BigEndian = V % 2 == 0;
        B.WithApp0 = V >= 2;
        B.MainWidth = 2048;
        B.MainHeight = 1536;
        B.Make = V % 2 ? "NIKON CORPORATION" : "Canon";
        B.Model = V % 2 ? "NIKON D70" : "Canon EOS 40D";
        Bytes[V] = B.Build(&Layout[V]);
    }
    for (int I = 0; I < Count; ++I) {
        const fs::path Dir = Folders[std::size_t(I) % Folders.size()];
        char Name[32];
        std::snprintf(Name, sizeof Name, "IMG_%04d.jpg", I);
        std::vector<std::uint8_t> File;
        if (!Samples.empty() && I % 2 == 0) {
            File = ReadBytes(Samples[std::size_t(I / 2) % Samples.size()].string());
            ++FromSamples;
        } else {
            const int V = I % 4;
            File = Bytes[V];
            char Date[32];
            std::snprintf(Date, sizeof Date, "20%02d:%02d:%02d %02d:%02d:%02d", 10 + I % 15,
                          1 + I % 12, 1 + I % 28, I % 24, I % 60, (I * 7) % 60);
            for (const std::int64_t Ofs : {Layout[V].DateTimeOfs, Layout[V].DateTimeOriginalOfs,
                                           Layout[V].DateTimeDigitizedOfs})
                if (Ofs >= 0)
                    std::copy_n(Date, 19, File.begin() + Ofs);
        }
        if (!WriteBytes((Dir / Name).string(), File)) {
            std::fprintf(stderr, "bench_make_corpus: cannot write %s\n", (Dir / Name).c_str());
            return 1;
        }
        ++Written;
    }
    std::printf("%d files in %zu folders (%d copies of %zu camera samples)\n", Written,
                Folders.size(), FromSamples, Samples.size());
    return 0;
}
