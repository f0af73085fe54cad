// Writes one camera-sized DNG for the RAW bench: a complete TIFF-based RAW
// file of exactly BYTES bytes, built by the test fixture builder. Where a
// real DNG is given, its camera, orientation and dates are taken from it
// (the sample in the corpus is pruned after its directories, so its own
// bytes cannot serve as a whole file).
//
//   header | IFD0 | Exif IFD | IFD1 | preview IFD | raw IFD | values
//          | thumbnail JPEG | preview JPEG | maker note | raw strip
//
//   IFD0        NewSubfileType 1 (a reduced image), Make, Model,
//               Orientation, DateTime, the thumbnail (0x0201/0x0202),
//               SubIFDs (the preview and the raw image), Exif IFD, DNGVersion
//   Exif IFD    DateTimeOriginal, DateTimeDigitized, OffsetTime*, SubSecTime-
//               Original, ExposureTime, FNumber, ISO, FocalLength, a maker
//               note holding a date text
//   IFD1        DateTime (the chain after IFD0, as Nikon writes it)
//   preview     a JPEG-compressed strip (Compression 7) of PREVIEW_W x H
//   raw         16-bit CFA data, uncompressed, one strip that fills the
//               file up to BYTES
//
// The strip is a pseudo-random pattern, written in full: a sparse or
// compressible file would flatter every tool that rewrites the whole file.
//
// Usage: bench_make_raw OUT BYTES [REAL.dng]
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"
#include "exif/RawDates.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/RawBuilder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A RATIONAL value as the builder writes it: the bytes of Num/Den in the
// file's byte order (little-endian here).
RawEntry Rational(std::uint16_t Tag, std::uint32_t Num, std::uint32_t Den) {
    std::vector<std::uint8_t> B;
    for (const std::uint32_t V : {Num, Den})
        for (int I = 0; I < 4; ++I)
            B.push_back(std::uint8_t(V >> (8 * I)));
    RawEntry E = RawEntry::Undefined(Tag, std::move(B), 5);
    E.Count = 1;
    return E;
}

constexpr int PreviewWidth = 1620;
constexpr int PreviewHeight = 1080;
constexpr int RawWidth = 4032;

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_raw OUT BYTES [REAL.dng]\n");
        return 2;
    }
    const std::string Out = argv[1];
    const std::uint64_t Bytes = std::strtoull(argv[2], nullptr, 10);

    std::string Make = "Apple", Model = "iPhone 12 Pro", Date = "2020:12:29 14:24:45";
    int Orientation = 6;
    if (argc > 3) {
        TDatenOffset Rec;
        TDateTexts Texts;
        std::string Camera, ErrorText;
        TSkipReason Why = TSkipReason::None;
        int Error = 0;
        TRawDates Dates;
        if (ReadRawFile(argv[3], Rec, Texts, Camera, Why, Error, ErrorText, &Dates)) {
            if (!Dates.Make.empty())
                Make = Dates.Make;
            if (!Dates.Model.empty())
                Model = Dates.Model;
            Orientation = Dates.Orientation;
            if (!Texts.Original.empty())
                Date = Texts.Original;
        }
    }

    RawTiff T;
    // SubIFDs: the preview's and the raw image's directories, two offsets
    // filled in once a first build has placed them (the sizes stay).
    RawEntry SubIfds = RawEntry::Long(0x014A, 0);
    SubIfds.Count = 2;
    SubIfds.Numbers = {0, 0};
    const int Exif = T.Add(), Ifd1 = T.Add(), Preview = T.Add(), Raw = T.Add();
    const int Thumb = T.AddBlob(EncodeJpeg(160, 120, 0x406080, true));
    const int Large = T.AddBlob(EncodeJpeg(PreviewWidth, PreviewHeight));
    std::string Note = "Apple iOS\0\0\1MM some bytes ";
    Note += Date;
    Note.push_back('\0');
    const int Maker = T.AddBlob(std::vector<std::uint8_t>(Note.begin(), Note.end()));
    T.Ifds[0].Entries = {RawEntry::Long(0x00FE, 1),
                         RawEntry::Ascii(0x010F, Make),
                         RawEntry::Ascii(0x0110, Model),
                         RawEntry::Short(0x0112, std::uint64_t(Orientation)),
                         RawEntry::Ascii(0x0131, "14.3"),
                         RawEntry::Ascii(0x0132, Date),
                         SubIfds,
                         RawEntry::BlobAt(0x0201, Thumb),
                         RawEntry::BlobLength(0x0202, Thumb),
                         RawEntry::Pointer(0x8769, Exif),
                         RawEntry::Undefined(0xC612, {1, 4, 0, 0}, 1),
                         RawEntry::Undefined(0xC613, {1, 3, 0, 0}, 1)};
    T.Ifds[0].Next = Ifd1;
    T.Ifds[Exif].Entries = {Rational(0x829A, 1, 120),          Rational(0x829D, 16, 10),
                            RawEntry::Short(0x8827, 32),       RawEntry::Ascii(0x9003, Date),
                            RawEntry::Ascii(0x9004, Date),     RawEntry::Ascii(0x9010, "-05:00"),
                            RawEntry::Ascii(0x9011, "-05:00"), RawEntry::Ascii(0x9012, "-05:00"),
                            Rational(0x920A, 42, 10),          RawEntry::BlobValue(0x927C, Maker),
                            RawEntry::Ascii(0x9291, "700")};
    T.Ifds[Ifd1].Entries = {RawEntry::Short(0x0103, 6), RawEntry::Ascii(0x0132, Date)};
    T.Ifds[Preview].Entries = {RawEntry::Long(0x00FE, 1),
                               RawEntry::Long(0x0100, PreviewWidth),
                               RawEntry::Long(0x0101, PreviewHeight),
                               RawEntry::Short(0x0103, 7),
                               RawEntry::Short(0x0106, 6),
                               RawEntry::BlobAt(0x0111, Large),
                               RawEntry::Short(0x0115, 3),
                               RawEntry::Long(0x0116, PreviewHeight),
                               RawEntry::BlobLength(0x0117, Large)};
    T.Tail = 0;

    // Everything but the strip, to know how long the strip must be.
    const int Strip = T.AddBlob({});
    T.Ifds[Raw].Entries = {RawEntry::Long(0x00FE, 0),       RawEntry::Long(0x0100, RawWidth),
                           RawEntry::Long(0x0101, 1),       RawEntry::Short(0x0102, 16),
                           RawEntry::Short(0x0103, 1),      RawEntry::Short(0x0106, 32803),
                           RawEntry::BlobAt(0x0111, Strip), RawEntry::Short(0x0115, 1),
                           RawEntry::Long(0x0116, 1),       RawEntry::BlobLength(0x0117, Strip)};
    RawLayout L;
    const std::uint64_t Head = T.Build(&L).size();
    T.Ifds[0].Entries[6].Numbers = {L.IfdAt[std::size_t(Preview)], L.IfdAt[std::size_t(Raw)]};
    if (Bytes < Head + 2 * RawWidth) {
        std::fprintf(stderr, "bench_make_raw: %llu bytes is too small (at least %llu)\n",
                     static_cast<unsigned long long>(Bytes),
                     static_cast<unsigned long long>(Head + 2 * RawWidth));
        return 2;
    }
    // Whole rows of 16-bit samples; what is left over below a row goes to
    // the end of the maker note, so every byte of the file is referenced.
    const std::uint64_t Rows = (Bytes - Head) / (2 * RawWidth);
    const std::uint64_t StripBytes = Rows * 2 * RawWidth;
    T.Ifds[Raw].Entries[2] = RawEntry::Long(0x0101, Rows);
    T.Ifds[Raw].Entries[8] = RawEntry::Long(0x0116, Rows);
    T.Blobs[std::size_t(Maker)].resize(T.Blobs[std::size_t(Maker)].size() +
                                       std::size_t(Bytes - Head - StripBytes));
    std::vector<std::uint8_t>& Data = T.Blobs[std::size_t(Strip)];
    Data.resize(std::size_t(StripBytes));
    std::uint32_t X = 0x9E3779B9u;
    for (std::uint8_t& B : Data) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        B = std::uint8_t(X);
    }
    const std::vector<std::uint8_t> File = T.Build();
    if (File.size() != Bytes) {
        std::fprintf(stderr, "bench_make_raw: built %zu bytes, not %llu\n", File.size(),
                     static_cast<unsigned long long>(Bytes));
        return 1;
    }
    if (!WriteBytes(Out, File)) {
        std::fprintf(stderr, "bench_make_raw: cannot write %s\n", Out.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, %s %s, %s\n", Out.c_str(), File.size(), Make.c_str(), Model.c_str(),
                Date.c_str());
    return 0;
}
