// Writes small EXIF JPEG files with exactly the structure a test needs.
//
// The file it builds:
//
//   FF D8                       SOI
//   [FF E0 ... JFIF APP0]       when WithApp0 (App0Length bytes of segment)
//   [BeforeApp1 bytes]          any raw segments, to move APP1 further back
//   FF E1 LL LL "Exif" 00 00    APP1; LL = 8 + size of the TIFF data
//   TIFF data:                  (TiffPos = file offset of its first byte)
//     "MM" 00 2A 00 00 00 08    or "II" 2A 00 08 00 00 00
//     IFD0 entries, next = IFD1 | IFD0 values
//     Exif IFD entries, next = 0 | Exif values
//     IFD1 entries, next = 0 | IFD1 values | thumbnail JPEG bytes
//   [AfterApp1 bytes]           any raw segments between APP1 and the image
//   the main image              a real JPEG encoded by libjpeg-turbo, from
//                               its first marker after SOI (its JFIF APP0
//                               dropped), so the whole file decodes
//
// Default tags (each can be dropped with Omit or replaced by a tag of the
// same directory and number in Tags):
//   IFD0:     Make, Model, Software, Orientation (when set), DateTime,
//             ExifIFDPointer
//   Exif IFD: DateTimeOriginal, DateTimeDigitized, SubSecTime, UserComment,
//             MakerNote (when set)
//   IFD1:     Compression (SHORT, ThumbCompression), JPEGInterchangeFormat,
//             JPEGInterchangeFormatLength (when there is a thumbnail)
// ExifIFDPointer and JPEGInterchangeFormat are filled in with the real
// offsets when they are LONG tags of value 0; use ExifTag::Raw to write a
// literal value (0, a loop back to IFD0, an offset past the segment).
// Dates are ASCII, count 20: "YYYY:MM:DD HH:MM:SS" and a zero byte, stored
// at an offset in the directory's value area.
//
// Example: a DateTime of type SHORT, count 10, and no thumbnail:
//
//   ExifJpegBuilder B;
//   B.Tags.push_back(ExifTag::Short(ExifDir::Ifd0, 0x0132, {1, 2}).WithCount(10));
//   B.WithThumbnail = false;
//   ExifJpegLayout L;
//   std::vector<std::uint8_t> Bytes = B.Build(&L);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Gps: the GPS directory, written (after the Exif IFD, pointed to by a
// GPSInfo tag in IFD0) only when a test adds a tag to it.
enum class ExifDir { Ifd0, Exif, Ifd1, Gps };

// One directory entry to write. Numbers are kept as values and encoded in
// the builder's byte order at build time, so one tag list serves MM and II.
struct ExifTag {
    ExifDir Dir = ExifDir::Ifd0;
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;                // TIFF type 1-12, or any other number to test bad types
    std::uint32_t Count = 0;               // the declared count
    std::vector<std::uint8_t> Bytes;       // BYTE, ASCII, SBYTE, UNDEFINED values
    std::vector<std::uint64_t> Numbers;    // other types; RATIONAL as num, den, num, den ...
    std::optional<std::uint32_t> RawField; // written as the 4-byte value field verbatim

    // Text plus a zero byte; Count = text length + 1 unless given.
    static ExifTag Ascii(ExifDir Dir, std::uint16_t Tag, const std::string& Text,
                         std::optional<std::uint32_t> Count = std::nullopt);
    static ExifTag Undefined(ExifDir Dir, std::uint16_t Tag, const std::string& Bytes);
    static ExifTag Short(ExifDir Dir, std::uint16_t Tag, std::vector<std::uint64_t> Values);
    static ExifTag Long(ExifDir Dir, std::uint16_t Tag, std::vector<std::uint64_t> Values);
    static ExifTag Rational(ExifDir Dir, std::uint16_t Tag, std::uint32_t Num, std::uint32_t Den);
    static ExifTag SRational(ExifDir Dir, std::uint16_t Tag, std::int32_t Num, std::int32_t Den);
    // An entry whose 4-byte value field is Field, whatever Type and Count say
    // (an offset pointing anywhere, a SHORT stored in a LONG, ...).
    static ExifTag Raw(ExifDir Dir, std::uint16_t Tag, std::uint16_t Type, std::uint32_t Count,
                       std::uint32_t Field);

    // A different declared count; the value bytes stay as they are.
    ExifTag WithCount(std::uint32_t NewCount) const {
        ExifTag T = *this;
        T.Count = NewCount;
        return T;
    }
};

// Where things landed in the built file. File offsets; -1 when absent or
// when the value is not stored at an offset (inline or raw field).
struct ExifJpegLayout {
    std::int64_t App1Pos = -1; // the FF of FF E1
    std::int64_t TiffPos = -1; // App1Pos + 10
    std::uint16_t App1Len = 0; // the length field as written
    std::int64_t DateTimeOfs = -1;
    std::int64_t DateTimeOriginalOfs = -1;
    std::int64_t DateTimeDigitizedOfs = -1;
    std::int64_t ThumbOfs = -1; // thumbnail bytes
    std::int64_t ThumbLen = 0;
    std::int64_t OrientationFieldOfs = -1; // the Orientation entry's value field
    std::int64_t MainImageOfs = -1;        // first byte after the APP1 segment and AfterApp1

    // Value position of every tag written, in directory order: file offset
    // of its value bytes (the value field itself when inline or raw).
    struct Placed {
        ExifDir Dir;
        std::uint16_t Tag;
        std::int64_t ValueOfs;
        bool AtOffset;
    };
    std::vector<Placed> Tags;
};

struct ExifJpegBuilder {
    bool BigEndian = true;                // "MM"; false writes "II"
    bool WithApp0 = false;                // a JFIF APP0 segment right after SOI
    std::uint16_t App0Length = 16;        // its length field (16 = the plain JFIF segment)
    std::vector<std::uint8_t> BeforeApp1; // raw bytes between SOI (and APP0) and APP1
    std::vector<std::uint8_t> AfterApp1;  // raw bytes between APP1 and the main image

    // The three dates; nullopt leaves the tag out.
    std::optional<std::string> DateTime = "2019:06:15 10:20:30";
    std::optional<std::string> DateTimeOriginal = "2019:06:15 10:20:30";
    std::optional<std::string> DateTimeDigitized = "2019:06:15 10:20:30";

    // Other default tags; empty (nullopt) leaves them out.
    std::string Make = "DATRELLE";
    std::string Model = "Test Camera";
    std::string Software;
    std::optional<std::uint16_t> Orientation;
    std::optional<std::string> SubSecTime;
    std::optional<std::string> UserComment; // written as "ASCII\0\0\0" + text
    std::optional<std::string> MakerNote;   // raw bytes, UNDEFINED

    // IFD1 and its thumbnail.
    bool WithIfd1 = true;
    bool WithThumbnail = true;
    int ThumbWidth = 160;
    int ThumbHeight = 120;
    std::optional<std::vector<std::uint8_t>> ThumbnailBytes; // instead of an encoded one
    std::uint16_t ThumbCompression = 6;

    // The main image after the segment: a coloured pattern, or one solid
    // colour 0xRRGGBB when MainSolid is set.
    int MainWidth = 64;
    int MainHeight = 48;
    std::optional<std::uint32_t> MainSolid;

    // More tags, or replacements: a tag with the directory and number of a
    // default tag takes its place (once); any other is appended.
    std::vector<ExifTag> Tags;
    // Default tags to leave out.
    std::vector<std::pair<ExifDir, std::uint16_t>> Omit;

    // Knobs for broken files.
    std::optional<std::uint16_t> App1LengthOverride;
    std::optional<std::uint32_t> Ifd0OffsetOverride; // the TIFF header's IFD0 offset
    std::optional<std::uint32_t> Ifd1LinkOverride;   // IFD0's next-directory offset

    std::vector<std::uint8_t> Build(ExifJpegLayout* Layout = nullptr) const;
    // Build and write; false when the file cannot be written.
    bool WriteFile(const std::string& Path, ExifJpegLayout* Layout = nullptr) const;
};

// A baseline JPEG of the given size from libjpeg-turbo (4:2:0, quality 85):
// a solid colour 0xRRGGBB, or a coloured gradient pattern when Pattern.
std::vector<std::uint8_t> EncodeJpeg(int Width, int Height, std::uint32_t Rgb = 0x3080C0,
                                     bool Pattern = true);
// A plain JPEG without EXIF (JFIF APP0 only).
std::vector<std::uint8_t> MakePlainJpeg(int Width = 64, int Height = 48);
// Writes bytes to a file; false on failure.
bool WriteBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes);
// Reads a whole file (empty when it cannot be read).
std::vector<std::uint8_t> ReadBytes(const std::string& Path);
// A raw JPEG segment: FF Marker, length (2 + Payload bytes), the payload
// filled with Fill.
std::vector<std::uint8_t> JpegSegment(std::uint8_t Marker, std::size_t PayloadBytes,
                                      std::uint8_t Fill = 0);
