// Writes the pictures the HEIF, PNG and WebP readers take, box by box and
// chunk by chunk, for the layouts an encoder rarely makes: iloc versions
// 0-2 and their field sizes, base offsets, items in idat, an item in
// several extents out of order, a field across two extents, items the
// reader must leave alone; PNG chunks with a correct CRC (computed here,
// bit by bit, apart from the program's own); WebP RIFF chunks.
//
//   TTiffLayout L;
//   std::vector<std::uint8_t> Tiff = TiffWithDates("2019:06:15 10:20:30", "2019:06:16 08:00:00",
//                                                  "+09:00", &L);
//   THeifRecipe H;
//   H.Items.push_back(THeifItemRecipe::Exif(1, Tiff));
//   std::vector<std::uint8_t> File = HeifFile(H);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where TiffWithDates put each value, counted from the TIFF header.
struct TTiffLayout {
    std::uint32_t DateTime = 0, Original = 0, Digitized = 0, ZoneOriginal = 0;
};

// A TIFF block: IFD0 {Make, Model, DateTime, Exif IFD}, Exif IFD
// {DateTimeOriginal, DateTimeDigitized, OffsetTimeOriginal}; each value
// outside the entries.
std::vector<std::uint8_t> TiffWithDates(const std::string& Original, const std::string& Modified,
                                        const std::string& Zone = "+09:00",
                                        TTiffLayout* Layout = nullptr, bool BigEndian = false);

struct THeifItemRecipe {
    std::uint32_t Id = 1;
    std::string Type = "Exif"; // four bytes
    std::string ContentType;   // a 'mime' item's
    std::string Encoding;      // a 'mime' item's content encoding
    bool Protected = false;
    int Method = 0; // 0 in mdat, 1 in idat, 2 written as such (its bytes in mdat)
    std::uint16_t DataReference = 0;
    std::vector<std::uint8_t> Data;
    // The lengths of the first extents; the rest is the last one. The
    // extents are put in the file in the reverse order, with filler between.
    std::vector<std::size_t> Cuts;
    // The extent lengths written as 0 (the rest of the file or idat) for
    // a single extent.
    bool LengthZero = false;

    // An Exif item: tiff_header_offset 6, "Exif\0\0", Tiff.
    static THeifItemRecipe Exif(std::uint32_t Id, const std::vector<std::uint8_t>& Tiff);
    static THeifItemRecipe Xmp(std::uint32_t Id, const std::string& Packet);
};

struct THeifRecipe {
    std::string Brand = "heic";
    int IinfVersion = 0;                              // 0 or 1
    int InfeVersion = 2;                              // 2 or 3
    int IlocVersion = 1;                              // 0, 1 or 2
    int OffsetSize = 4, LengthSize = 4, BaseSize = 0; // 0, 4 or 8 (base 4/8: counted from mdat)
    std::vector<THeifItemRecipe> Items;
};

// Where HeifFile put each item's bytes.
struct THeifLayout {
    struct TPiece {
        std::uint32_t Id;
        std::size_t Pos; // in the item's Data
        std::uint64_t File, Length;
    };
    std::vector<TPiece> Pieces;
    // The file offset of byte Pos of item Id's Data; -1 none.
    std::int64_t At(std::uint32_t Id, std::size_t Pos) const;
};

// ftyp, meta {hdlr, pitm, iinf, iloc, idat}, mdat.
std::vector<std::uint8_t> HeifFile(const THeifRecipe& Recipe, THeifLayout* Layout = nullptr);

// ---- PNG ----------------------------------------------------------------------

struct TPngChunk {
    std::string Type;
    std::vector<std::uint8_t> Data;
    bool BadCrc = false; // its CRC written wrong
};

// The CRC-32 of PNG, bit by bit.
std::uint32_t TestCrc32(const std::uint8_t* Data, std::size_t Size);
// The signature, IHDR of a 2x2 grey picture, Chunks, IDAT, IEND.
std::vector<std::uint8_t> PngFile(const std::vector<TPngChunk>& Chunks);
// A PNG file (an encoder's) with Chunks put right after its IHDR, each with
// its CRC: a real picture that carries dates.
std::vector<std::uint8_t> PngWithChunks(const std::vector<std::uint8_t>& Png,
                                        const std::vector<TPngChunk>& Chunks);
// Whether every chunk of File holds its CRC (by TestCrc32).
bool PngCrcsHold(const std::vector<std::uint8_t>& File);
// An iTXt chunk's data: keyword, flag, method, "", "", Text.
std::vector<std::uint8_t> ITxt(const std::string& Keyword, const std::string& Text,
                               bool Compressed = false);

// ---- WebP ---------------------------------------------------------------------

struct TWebpChunk {
    std::string Type; // four bytes ("XMP ")
    std::vector<std::uint8_t> Data;
};
// "RIFF" size "WEBP", VP8X, Chunks (each padded to even).
std::vector<std::uint8_t> WebpFile(const std::vector<TWebpChunk>& Chunks);
// A simple WebP file (an encoder's "VP8 " or "VP8L" picture, no VP8X) made
// extended: VP8X with the EXIF and XMP flags and the W x H canvas, its
// picture, then Chunks. Empty when Simple is no simple WebP file.
std::vector<std::uint8_t> WebpWithChunks(const std::vector<std::uint8_t>& Simple, int W, int H,
                                         const std::vector<TWebpChunk>& Chunks);

std::vector<std::uint8_t> BytesOf(const std::string& S);
