// The dates of TIFF-based files (TIFF, BigTIFF, DNG and the camera RAW
// formats built on TIFF), of Canon's CR3 and of the RAW formats that carry
// an EXIF JPEG (Panasonic RW2, Fujifilm RAF): a reader of their directories
// that finds where each copy of a date lies, and where the largest embedded
// JPEG preview lies, without reading the image data.
//
// The headers told apart (first bytes of the file):
//
//   49 49 2A 00  oo oo oo oo            TIFF, little-endian ("II*\0"): DNG,
//   4D 4D 00 2A  oo oo oo oo            CR2, NEF, NRW, ARW, SR2, SRF, PEF,
//                                       TIFF; big-endian "MM\0*"; offset of IFD0
//   49 49 52 4F | 4D 4D 4F 52 | 49 49 52 53
//                                       ORF: "IIRO", "MMOR", "IIRS" in place of 42
//   49 49 55 00  oo oo oo oo            RW2: "IIU\0", 0x55 in place of 42
//   49 49 2B 00  08 00 00 00  oo x8     BigTIFF: 43, 8-byte offsets ("MM\0+" too)
//   ss ss ss ss 'f' 't' 'y' 'p' 'c' 'r' 'x' ' '
//                                       CR3: an ISO base media file of brand "crx "
//   'F' 'U' 'J' 'I' 'F' 'I' 'L' 'M' 'C' 'C' 'D' '-' 'R' 'A' 'W' ' '
//                                       RAF; at 84 the JPEG's offset(4), at 88
//                                       its length(4), big-endian
//
// A directory (IFD), offsets counted from the TIFF header:
//
//   TIFF     NN NN | NN entries: tag(2) type(2) count(4) value-or-offset(4) | next(4)
//   BigTIFF  NN x8 | NN entries: tag(2) type(2) count(8) value-or-offset(8) | next(8)
//
// The walk: IFD0 and the chain of IFDs after it, the SubIFDs (0x014A), the
// Exif IFD (0x8769), the GPS IFD (0x8825). What is taken:
//
//   IFD0      0x0132 DateTime, 0x9003 DateTimeOriginal and 0x9004
//             DateTimeDigitized where a maker puts them there, 0xC71B DNG
//             PreviewDateTime (ISO 8601), 0x02BC the XMP packet, 0x83BB the
//             IPTC block, 0x8649 Photoshop's resources (the IPTC digest),
//             Make, Model, Orientation
//   IFDn      0x0132 DateTime (as "IFDn DateTime")
//   Exif IFD  0x9003, 0x9004, their zones 0x9010-0x9012, 0x927C MakerNote
//             (its date texts listed, kept: the maker's layout)
//   GPS       0x001D GPSDateStamp, 0x0007 GPSTimeStamp (UTC: kept)
//   previews  0x0201/0x0202 (JPEGInterchangeFormat), strips of a JPEG-
//             compressed directory (Compression 6, or 7 for a reduced
//             image), 0x002E JpgFromRaw (RW2), the RAF JPEG, CR3 PRVW
//
// A date is written in place only where it is an ASCII value of at least
// 20 bytes whose 20th is the zero byte (a zone: exactly 7); any other value
// of a date tag is listed and kept. Every number read is checked in 64
// bits against the file's length before it is used; a malformed part ends
// the walk of its directory and is never guessed at.
//
// CR3 (ISO base media):
//
//   ftyp 'crx '
//   moov
//     uuid 85C0B687-820F-11E0-8111-F4CE462B6A48
//       CMT1  a TIFF block: IFD0        CMT2  a TIFF block: the Exif IFD
//       CMT3  Canon's maker note        CMT4  a TIFF block: the GPS IFD
//     mvhd, trak ...  the movie header times (UTC, as in a video)
//   uuid EAF42B5E-1C98-4B88-B9FB-B7DC406E4D16
//     PRVW  ?(4) ?(2) width(2) height(2) ?(2) size(4) JPEG
#pragma once

#include "exif/DateCopies.h"
#include "exif/DateField.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFieldWrite;

enum class TRawFormat : std::uint8_t {
    None,
    Tiff,    // TIFF and the RAW formats on it (DNG, CR2, NEF, ARW, PEF, ...)
    BigTiff, // TIFF with 64-bit offsets
    Orf,     // Olympus: TIFF with its own magic
    Rw2,     // Panasonic: TIFF with its own magic, EXIF in its JPEG
    Cr3,     // Canon: ISO base media with TIFF blocks
    Raf,     // Fujifilm: a header, an EXIF JPEG, the raw data
};

// What the reader found of one file.
struct TRawDates {
    TRawFormat Format = TRawFormat::None;
    TDateCopies Copies;
    std::string Make, Model;
    int Orientation = 1; // IFD0's (1-8)
    // The largest JPEG preview (-1: none) and its size in pixels where the
    // file says it (0 not known).
    std::int64_t PreviewOffset = -1;
    std::uint64_t PreviewLength = 0;
};

enum class TRawRead : std::uint8_t {
    Ok,
    NotRaw,  // none of the headers above
    NoDates, // no date that set and shift write
    IoError, // a read failed
};

// The format Source starts as; None for none of them.
TRawFormat RawFormatOf(TExifSource& Source);

// Reads Source for its dates and preview; Clock decides the clock of a
// CR3's box times (Auto reads them as UTC, as Canon writes them).
TRawRead ReadRawDates(TExifSource& Source, TVideoClock Clock, TRawDates& Out);

// ---- Files -----------------------------------------------------------------

// The extensions of the RAW and TIFF files a --media scan takes, any case.
extern const std::vector<std::string> RawExtensions;
bool IsRawPath(std::string_view Path);

// Reads the RAW or TIFF file FileName for the scan: Rec (Tiff set, the
// file's identity), Texts (the first DateTimeOriginal, DateTime and
// DateTimeDigitized it holds that set and shift write), Camera (the key
// of its make and model) and, when given, what the reader found. False,
// with Why (and Error, errno of a failed open or read), for a file that is
// not listed.
bool ReadRawFile(const std::string& FileName, TDatenOffset& Rec, TDateTexts& Texts,
                 std::string& Camera, TSkipReason& Why, int& Error, std::string& ErrorText,
                 TRawDates* Dates = nullptr);

// The dates a RAW row shows after Fields were written (their New bytes),
// from the texts it showed before.
TDateTexts RawTextsAfter(const TDateTexts& Before, const std::vector<TFieldWrite>& Fields);

// The bytes of the largest embedded JPEG preview of FileName; empty when
// it has none or cannot be read. Orientation receives IFD0's.
std::vector<std::uint8_t> LoadRawPreview(const std::string& FileName, int& Orientation);
