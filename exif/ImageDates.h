// The dates of still pictures that are not JPEGs: HEIF and AVIF (.heic
// .heif .hif .avif), PNG and WebP. Each holds an EXIF TIFF block and XMP in
// a container of its own; their readers find where the date texts lie in
// the file, and every date a set or a shift may change is a copy
// (exif/DateCopies.h) written by the batch under its lock, as a video's
// are: the scan's record of such a file has no EXIF fields (Rec.Image).
//
// HEIF (ISO/IEC 23008-12), boxes as drawn in exif/IsoBox.h:
//
//   ftyp  major(4) minor(4) compatible(4)...   a brand of the format:
//         heic heix heim heis hevc hevx mif1 mif2 msf1 avif avis
//   meta  ver+flags(4), then boxes:
//     pitm  v0: item_ID(2)   v1: item_ID(4)                 the primary image
//     iinf  v0: count(2)     v1: count(4), then 'infe' boxes:
//       infe  v2: item_ID(2) protection(2) type(4) name\0 [mime: content_type\0 [encoding\0]]
//             v3: item_ID(4) protection(2) type(4) ...
//             v0, v1: item_ID(2) protection(2) name\0 content_type\0 [encoding\0]
//     iloc  sizes(2): offset(4b) length(4b) base_offset(4b) index(4b, v1 v2)
//           v0 v1: count(2)  v2: count(4), then per item:
//             item_ID(2, v2: 4) [reserved(12b) construction_method(4b), v1 v2]
//             data_reference_index(2) base_offset(base_offset size)
//             extent_count(2), per extent:
//               [extent_index(index size), v1 v2] extent_offset(offset size)
//               extent_length(length size; 0: to the end of the file or idat)
//           each size 0, 4 or 8 bytes
//     idat  the bytes of the items of construction method 1
//
//   The Exif item:  tiff_header_offset(4) [that many bytes, "Exif\0\0"] TIFF
//   The XMP item:   a 'mime' item of content type application/rdf+xml
//
//   Construction method 0 counts extent offsets from the file's start, 1
//   from idat's payload; 2 (an item built from other items), a data
//   reference to another file, a content encoding or a protected item are
//   listed and never written. An item in several extents is joined and
//   mapped back extent by extent: a field across two extents is kept.
//
// PNG:
//
//   89 50 4E 47 0D 0A 1A 0A, then chunks:
//   length(4, BE, below 2^31) type(4) data(length) crc(4 over type and data)
//     eXIf  the TIFF block (a leading "Exif\0\0" is taken too)
//     iTXt  keyword\0 compression_flag(1) method(1) language\0 translated\0 text
//           "XML:com.adobe.xmp" with flag 0: the XMP packet, written; its CRC
//           renewed with it
//     tEXt  keyword\0 text;  zTXt  keyword\0 method(1) deflated text
//           "Creation Time" listed and kept (a free text); a compressed text
//           or a "Raw profile type exif" (hex) listed and kept
//     tIME  year(2) month day hour minute second, UTC: listed and kept
//
// WebP:
//
//   "RIFF" size(4, LE) "WEBP", then chunks: fourcc(4) size(4, LE) data [pad to even]
//     EXIF   the TIFF block (a leading "Exif\0\0" is taken too)
//     "XMP " the XMP packet
//
// Every read goes through the source and is bounded; a part that is
// malformed is left out, never guessed at.
#pragma once

#include "exif/DateCopies.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFieldWrite;

enum class TImageFormat : std::uint8_t { None, Heif, Png, Webp };

// The format by the file's first bytes; None for any other file.
TImageFormat SniffImageFormat(TExifSource& Source);

// ---- HEIF items --------------------------------------------------------------

struct THeifExtent {
    std::uint64_t Offset = 0; // in the file
    std::uint64_t Length = 0;
};

struct THeifItem {
    std::uint32_t Id = 0;
    std::uint32_t Type = 0; // 'Exif', 'mime', 'hvc1', 'av01', 'grid' ...
    std::string ContentType, ContentEncoding;
    bool Protected = false;
    bool Located = false; // iloc names it
    int Method = 0;       // construction method
    std::uint16_t DataReference = 0;
    std::vector<THeifExtent> Extents; // in the file, in order
    // Its bytes lie in this file as they are, in Extents: a reader may
    // rewrite them.
    bool InPlace = false;
    std::string Why; // when not: why ("construction method 2", ...)
};

struct THeifItems {
    bool Meta = false; // a meta box was found
    std::uint32_t Primary = 0;
    std::vector<THeifItem> Items;
};

// Which items a read keeps: every one, or the Exif and mime items alone (a
// phone's photo has dozens of tiles, which the dates never need).
enum class THeifWanted : std::uint8_t { All, Metadata };

// The items of a HEIF file's top-level meta box.
bool ReadHeifItems(TExifSource& Source, THeifItems& Out, THeifWanted Wanted = THeifWanted::All);

// The bytes of Item (InPlace), joined from its extents, with where each
// lies (at most 16 MiB); false when they cannot be read.
class TBlockMap;
bool ReadHeifItemBytes(TExifSource& Source, const THeifItem& Item, std::vector<std::uint8_t>& Bytes,
                       TBlockMap& Map);

// ---- Dates -------------------------------------------------------------------

struct TImageDates {
    TImageFormat Format = TImageFormat::None;
    TDateCopies Copies;
    std::string Make, Model;
    int Orientation = 1; // IFD0's of the EXIF block (1-8); 1 without one
    bool Exif = false;   // an EXIF block was found
    bool Xmp = false;    // an XMP packet was found
    // The first EXIF block from its TIFF header on, as the file holds it
    // (at most MaxExifBlockCopy bytes of it): for the picture's record,
    // whose walk reads the camera's values from it.
    std::vector<std::uint8_t> ExifBlock;
};
constexpr std::size_t MaxExifBlockCopy = 65535;

// The copies of a HEIF, PNG or WebP file's dates (by its bytes). False when
// the source cannot be read or is none of them.
bool ReadImageDates(TExifSource& Source, TImageDates& Out);
// The EXIF orientation of the PNG or WebP file FileName (1-8): how its
// pixels must be turned to stand upright. 1 for a file without EXIF, one
// that cannot be read and any other format (a HEIF file's picture is
// turned by its own transform boxes, never by its EXIF).
int ReadPngWebpOrientation(const std::string& FileName);
bool FindHeifDateCopies(TExifSource& Source, TImageDates& Out);
bool FindPngDateCopies(TExifSource& Source, TImageDates& Out);
bool FindWebpDateCopies(TExifSource& Source, TImageDates& Out);

// ---- Files -------------------------------------------------------------------

// The extensions a --media scan reads as these pictures, any letter case.
extern const std::vector<std::string> ImageExtensions;
bool IsImagePath(std::string_view Path);

// Reads the picture FileName for the scan: Rec (no EXIF fields; Image set,
// the file's identity), Texts (Original the EXIF DateTimeOriginal, DateTime
// the EXIF DateTime, Digitized the EXIF DateTimeDigitized; where there is
// no EXIF date, the XMP's exif:DateTimeOriginal or xmp:CreateDate and
// xmp:ModifyDate to the second), Camera and, when given, what the reader
// found. False, with Why (and Error, errno of a failed open or read), for a
// file that is not listed: none of the formats, or no date that can be
// rewritten.
bool ReadImageFile(const std::string& FileName, TDatenOffset& Rec, TDateTexts& Texts,
                   std::string& Camera, TSkipReason& Why, int& Error, std::string& ErrorText,
                   TImageDates* Dates = nullptr);

// The dates a picture's row shows after Fields were written (their New
// bytes), from the texts it showed before.
TDateTexts ImageTextsAfter(const TDateTexts& Before, const std::vector<TFieldWrite>& Fields);
