// EXIF header reader: finds the APP1 "Exif" segment at the head of a JPEG
// file, walks IFD0, the Exif directory and IFD1, and records where the three
// date strings and the embedded JPEG thumbnail lie, plus a summary of the
// camera values. It never reads the whole file: 256 bytes of head, then the
// one APP1 segment into the context's reusable work buffer.
//
// Two reading modes (TExifMode) differ only in how the segment is found and
// which files count as read:
//   Thumbnail  the first FF E1 within the first 64 bytes, found by a byte
//              search, must be "Exif"; the file counts only with a JPEG
//              thumbnail in IFD1. The window's reading unless asked for more.
//   AllExif    as Thumbnail for every file Thumbnail lists; any other file's
//              marker chain before the image data is walked by segment
//              lengths (at most 256 segments, never past the file's end) to
//              its first APP1 "Exif" 00 00 segment; a thumbnail is optional.
// Everything after finding the segment is the same in both modes.
//
// File layout relied on (offsets from the APP1 marker at p; p < 64 in the
// thumbnail mode):
//
//   p+0   FF E1              APP1 marker
//   p+2   LL LL              segment length L, big-endian, counts itself
//   p+4   'E' 'x' 'i' 'f' 00 00
//   p+10  'M' 'M' | 'I' 'I'  TIFF header: byte order of everything below
//   p+12  00 2A              42 (not tested)
//   p+14  OO OO OO OO        offset of IFD0, relative to p+10 (TiffPos)
//
//   directory (IFD):  NN NN | NN entries of 12 bytes | 4-byte next offset
//   entry:            tag(2) type(2) count(4) value-or-offset(4)
//
// Every offset read from the file goes through ByteReader, which never
// touches memory outside the bytes held; a bad offset or count reads as 0 or
// as empty text, and the walk goes on.
#pragma once

#include "platform/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TJPEGImage;
class TFileHandle;
class TKeptFiles;

// Size of the work buffer: the largest APP1 segment (65,535) plus room.
constexpr std::int32_t ExifBufSize = 65535 + 1024;

// File kind codes (one byte). 1 and 4-73 come from the extension; 2 and 3
// are reading results of a JPEG file.
constexpr std::uint8_t KindNone = 0;        // not read yet
constexpr std::uint8_t KindJpeg = 1;        // JPEG by extension (or could not be opened)
constexpr std::uint8_t KindJpegNoThumb = 2; // JPEG without a usable EXIF thumbnail
constexpr std::uint8_t KindExifJpeg = 3;    // EXIF JPEG with a JPEG thumbnail in IFD1
constexpr std::uint8_t KindRaw = 22;
constexpr std::uint8_t KindHtml = 23;
constexpr std::uint8_t KindUnknown = 255;

// Which JPEG files the reader counts as read (see the top of this file).
enum class TExifMode : std::uint8_t {
    Thumbnail, // EXIF segment within the first 64 bytes and a JPEG thumbnail
    AllExif,   // any APP1 "Exif" segment before the image data; thumbnail optional
};

// Why the last file read does not count as read in its mode (None when it
// does). The reader finds the reason as it goes; a thumbnail-mode reading that
// fails before the segment also walks the marker chain to tell "no EXIF"
// from "EXIF too far back", without changing anything else it records.
enum class TSkipReason : std::uint8_t {
    None,
    CannotOpen,       // the file cannot be opened or read
    NotJpeg,          // no SOI (FF D8) at its start, or not a JPEG by extension
    NoExif,           // no APP1 "Exif" segment in the marker chain before the image data
    ExifPast64,       // thumbnail mode: the EXIF segment begins at byte 64 or later
    ExifBehindApp1,   // thumbnail mode: within the first 64 bytes another FF E1 comes first
    NoThumbnail,      // thumbnail mode: IFD1 holds no JPEG thumbnail
    ThumbUndecodable, // thumbnail mode: the thumbnail does not decode (LoadExifThumbnail)
    Unreadable,       // the EXIF segment runs past the file's end (or the file is too
                      // short for the 256-byte head), its byte order is neither "MM"
                      // nor "II", or its IFD0 lies outside it
    NotQuickTime,     // a video by its extension that starts with no box of the format
    NoVideoDates,     // a video with no moov box, or none whose dates can be rewritten
    NotRaw,           // a RAW or TIFF file by its extension with none of their headers
    NoRawDates,       // a RAW or TIFF file with no date that can be rewritten in place
    NotImageFormat,   // a HEIF, PNG or WebP by its extension that is none of them by its bytes
    NoImageDates,     // such a picture with no date that can be rewritten in place
    NotSidecar,       // a ".xmp" file that is not one XMP packet
    NoSidecarDates,   // an XMP sidecar with no date property that can be rewritten
};

// ExifData.Flags bits: set when the tag was met in the last read.
constexpr std::uint16_t EF_Make = 0x0001;
constexpr std::uint16_t EF_Model = 0x0002;
constexpr std::uint16_t EF_MakerNote = 0x0004; // MakerNote with the "@@PTVO" signature
constexpr std::uint16_t EF_DateTimeOriginal = 0x0008;
constexpr std::uint16_t EF_DateTime = 0x0010;
constexpr std::uint16_t EF_ExposureTime = 0x0020;
constexpr std::uint16_t EF_FNumber = 0x0040;
constexpr std::uint16_t EF_Iso = 0x0080;
constexpr std::uint16_t EF_ExposureProgram = 0x0100;
constexpr std::uint16_t EF_Flash = 0x0400;
constexpr std::uint16_t EF_ExposureBias = 0x0800;
constexpr std::uint16_t EF_FocalLength = 0x1000;
constexpr std::uint16_t EF_MeteringMode = 0x2000;

// A plain date record. Bad (see IsBadExifDate) when Year is 0, Month is 0
// or above 12, or Day is 0 or above 31.
struct ExifDateTime {
    std::uint16_t Year = 0; // 0 = unset
    std::uint8_t Month = 0; // 1-12
    std::uint8_t Day = 0;   // 1-31
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
    std::uint8_t MSec4 = 0; // milliseconds div 4 (0-249)
    friend bool operator==(const ExifDateTime&, const ExifDateTime&) = default;
};

// Camera values for the information text. One per context.
struct ExifData {
    std::uint16_t Flags = 0;     // EF_* bits
    std::string MakerNote;       // MakerNote text when it starts with "@@PTVO", else empty
    std::int32_t ExpTimeDen = 0; // ExposureTime
    std::int32_t ExpTimeNum = 0;
    std::uint16_t FocalDen = 0; // FocalLength (low 16 bits)
    std::uint16_t FocalNum = 0;
    std::uint16_t FNumberDen = 0; // FNumber (low 16 bits)
    std::uint16_t FNumberNum = 0;
    std::int16_t BiasDen = 0; // ExposureBiasValue (low 16 bits)
    std::int16_t BiasNum = 0;
    std::uint16_t Iso = 0;       // ISOSpeedRatings, first value
    std::uint8_t Metering = 0;   // MeteringMode, low byte
    std::uint8_t ExpProgram = 0; // ExposureProgram, low 4 bits
    std::uint8_t Flash = 0;      // Flash, low byte
    char CommentCode = 0;        // first byte of the UserComment character code
    std::string Comment;         // UserComment text; each line break is the character 0x17
};

// Why the reader recorded no position for a date tag that the file has:
// its value cannot take the 19-character rewrite safely, so it is never
// written. A tag whose type is not a TIFF type at all (0, or above 12) is
// an entry the walk ignores, as it ignores every such entry: absent.
enum class TDateRefusal : std::uint8_t {
    None,     // the position was recorded, or the file lacks the tag
    NotAscii, // stored as another type (Typ)
    Short,    // ASCII of fewer than 20 bytes (Count), zero byte included
    Inline,   // inside the directory entry's 4-byte value field
    Outside,  // the value does not lie wholly inside the EXIF segment
};

// A refused date tag as the file declares it: the facts a message needs.
struct TDateTagRefusal {
    TDateRefusal Why = TDateRefusal::None;
    std::uint16_t Typ = 0;    // the entry's type (1-12)
    std::uint32_t Count = 0;  // the entry's count
    std::uint32_t Offset = 0; // its value offset (TIFF-relative) when Outside
    friend bool operator==(const TDateTagRefusal&, const TDateTagRefusal&) = default;
};

// The TIFF name of a field type 1-12 ("ASCII", "SHORT", "UNDEFINED", ...);
// nullptr for any other number.
const char* TiffTypeName(std::uint16_t Typ);

// The per-file summary. Data is owned by whoever holds the record (the
// reading context, or a picture information record), so a record is moved
// or copied field by field, never shared.
struct ExifRec {
    std::unique_ptr<ExifData> Data;
    std::uint16_t Width = 0;  // PixelXDimension (low 16 bits), 0 if absent
    std::uint16_t Height = 0; // PixelYDimension (low 16 bits), 0 if absent
    std::uint16_t SubSec = 0; // first non-zero SubSecTime* value, at most 999
    std::uint8_t Orientation = 1;
    std::uint8_t Kind = 0;        // kind code or reading result (Kind* above)
    std::uint8_t MarkVersion = 0; // from a Software text "@@PTVO" + two hex digits
    bool Error = false;           // the file does not exist or reading it failed
    std::uint32_t ThumbPos = 0;   // file offset of the JPEG thumbnail, 0 if none
    std::uint16_t ThumbLen = 0;   // thumbnail length, 0 if none
    std::string Maker;            // Make, cleaned
    std::string Model;            // Model, cleaned
};

// The reading context; the caller owns it. InitExifInfo before use.
// Positions are relative to the TIFF header (file offset TiffPos); -1 means
// absent. A date position is recorded only when the tag is an ASCII value
// of at least 20 bytes stored wholly inside the segment, so the 19
// characters and the zero byte at TiffPos + position are safe to rewrite;
// a time-zone position likewise for exactly 7 bytes.
struct ExifInfo {
    ExifRec Rec;
    ExifDateTime OrgDate;                // DateTimeOriginal; when bad, the file's creation time
    ExifDateTime ModDate;                // DateTime of IFD0; when bad, the file's last-write time
    std::unique_ptr<std::uint8_t[]> Buf; // work buffer; holds the TIFF data of the last read
    std::int32_t BufSize = 0;            // ExifBufSize once Buf is allocated
    std::uint32_t OrgFileDate = 0;       // DOS date-time
    std::uint32_t ModFileDate = 0;       // DOS date-time
    std::int32_t FileSize = 0;
    std::uint8_t ThumbComp = 0;   // IFD1 Compression (6 = JPEG)
    bool BigEndian = false;       // "MM"
    std::uint16_t App1Len = 0;    // the APP1 segment's length field
    std::uint32_t TiffPos = 0;    // file offset of the TIFF header (at most INT32_MAX - 65535)
    std::uint16_t ThumbOfs = 0;   // JPEGInterchangeFormat
    std::int32_t OrientPos = -1;  // Orientation entry's 4-byte value field
    std::int32_t OrgDatePos = -1; // DateTimeOriginal string
    std::int32_t ModDatePos = -1; // DateTime string
    std::int32_t DigDatePos = -1; // DateTimeDigitized string
    // Why a date tag the file has got no position (None when recorded or
    // absent). A write leaves such a field as it is and must say so.
    TDateTagRefusal OrgDateRefusal;
    TDateTagRefusal ModDateRefusal;
    TDateTagRefusal DigDateRefusal;
    // Why the last file could not be read: errno of the failed open or read
    // (EWOULDBLOCK for a lock held by another program), 0 when it was read;
    // ReadErrorText says it in the platform's words ("locked by another
    // program", "not a regular file", "Permission denied").
    int ReadError = 0;
    std::string ReadErrorText;
    TSkipReason Skip = TSkipReason::None; // why the last file does not count as read
    // The time-zone texts "+HH:MM" of the three dates (OffsetTime,
    // OffsetTimeOriginal, OffsetTimeDigitized), recorded only when the tag
    // is an ASCII value of exactly 7 bytes stored wholly inside the segment.
    std::int32_t ModZonePos = -1;
    std::int32_t OrgZonePos = -1;
    std::int32_t DigZonePos = -1;
    // Who the last file read was: its device, inode and length as the open
    // handle saw them (0, 0, -1 when it could not be opened). A writer
    // compares them with the file it opens before it writes a byte.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Length = -1;

    // The bytes held in Buf (empty when Buf is null).
    std::span<std::uint8_t> Buffer() const {
        return Buf ? std::span<std::uint8_t>(Buf.get(), static_cast<std::size_t>(BufSize))
                   : std::span<std::uint8_t>();
    }
};

// One decoded directory entry (scratch record reused for every entry).
struct TIFF_Tag {
    std::uint16_t Tag = 0; // 0 when the type is 0 or above 12 (entry ignored)
    std::uint16_t Typ = 0;
    std::uint32_t Size = 0; // Count x size of one value (32-bit product)
    std::uint32_t Count = 0;
    std::uint32_t Value = 0;  // 4-byte value field; SHORT/SSHORT: the first 16-bit value
    std::uint32_t Offset = 0; // Value taken as an offset when Size > 4, else 0
    std::int32_t Num = 0;     // first numerator (RATIONAL, SRATIONAL)
    std::int32_t Den = 0;     // first denominator
    std::string Text;         // value bytes (ASCII; UNDEFINED longer than 4 bytes)
};

// One row of the file kind table.
struct TExtentType {
    std::uint16_t Kind;
    const char* Name;
    const char* Exts; // ";"-separated, each with its dot, lower case
};

// Context lifecycle.
void InitExifInfo(ExifInfo& Info);  // allocates Buf and Rec.Data, then clears
void DoneExifInfo(ExifInfo& Info);  // frees Buf and Rec.Data
void ClearExifInfo(ExifInfo& Info); // resets the per-file fields

// The EXIF subsystem's own context for the picture-information path:
// initialised on first use, released at exit. Not re-entrant.
ExifInfo& SharedExifInfo();

// Reads the file's kind, dates, size and, for JPEG files, its EXIF header.
// True when the file counts as read in Mode: in Thumbnail only for an EXIF
// JPEG whose IFD1 holds a JPEG thumbnail (Kind 3); in AllExif also for an
// EXIF JPEG without one (Kind 2, its dates taken from the EXIF data as for
// Kind 3). Info.Skip says why a JPEG file does not count.
// With Keep (a command that writes what it reads, platform/KeptFiles.h)
// the file is opened through it, and a file that counts as read and that
// the keeper holds is handed over in Kept, open and locked, for the write.
bool ReadExifHeader(const std::string& FileName, ExifInfo& Info,
                    TExifMode Mode = TExifMode::Thumbnail, TKeptFiles* Keep = nullptr,
                    TFileHandle* Kept = nullptr);
// ReadExifHeader, then the embedded thumbnail as a JPEG image; nullptr when
// there is none or it does not load. In AllExif a file counts as read
// without a thumbnail: nullptr with Info.Skip None.
std::unique_ptr<TJPEGImage> LoadExifThumbnail(const std::string& FileName, ExifInfo& Info,
                                              TExifMode Mode = TExifMode::Thumbnail,
                                              TKeptFiles* Keep = nullptr,
                                              TFileHandle* Kept = nullptr);
// A fresh copy of the ThumbLen bytes at ThumbOfs in Buf into Block (the
// block held before is freed); Block null and Length 0 when the bytes do not
// lie within the segment held.
void GetExifThumbnail(const ExifInfo& Info, std::unique_ptr<std::uint8_t[]>& Block, int& Length);

// The bytes of a file as the parse reads them. ReadExifHeader reads through
// an open file, the fuzz target and the tests through bytes in memory; the
// parse is the same.
class TExifSource {
public:
    virtual ~TExifSource() = default;
    // The file's length in bytes.
    virtual std::uint64_t Length() const = 0;
    // Exactly Count bytes at Offset into To. False when they do not all lie
    // in the file, or when the read fails (Failed() is then true).
    virtual bool ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) = 0;
    bool Failed() const { return FFailed; }

protected:
    bool FFailed = false;
};

// A whole file held in memory (a test's, the fuzz target's).
class TMemorySource final : public TExifSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> Data) : FData(Data) {}
    std::uint64_t Length() const override { return FData.size(); }
    bool ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) override;

private:
    std::span<const std::uint8_t> FData;
};

// An open file read through a small window, so that walking a chain of
// small segments, or a run of fill bytes, costs one read per window rather
// than one per marker. Reads larger than the window (the segment) go
// straight to the file.
class TFileHandle;
class TFileSource final : public TExifSource {
public:
    TFileSource(TFileHandle& File, std::uint64_t Length) : FFile(File), FLength(Length) {}
    std::uint64_t Length() const override { return FLength; }
    bool ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) override;

private:
    bool Fail() {
        FFailed = true;
        return false;
    }

    TFileHandle& FFile;
    std::uint64_t FLength;
    std::uint8_t FWindow[4096];
    std::uint64_t FWindowPos = 0;
    std::size_t FWindowLen = 0;
};

// Names File's last error as a file that cannot be opened or read (EIO
// where the handle recorded none), for the readers of single files that
// report through Why, Error and ErrorText; always false, for `return`.
bool CannotOpen(const TFileHandle& File, TSkipReason& Why, int& Error, std::string& ErrorText);

// The parse: finds the EXIF segment by Mode, reads it into Buf (the
// App1Len bytes from TiffPos) and walks the directories. True when a
// segment was read and walked; the file counts as read in Mode when
// moreover Info.Skip is None. The caller clears the context first and
// repairs dates itself. Does not set Kind.
bool ParseExifSource(TExifSource& Source, ExifInfo& Info, TExifMode Mode = TExifMode::Thumbnail);
// The parse over a whole file held in memory (the fuzz target's entry).
bool ParseExifBuffer(std::span<const std::uint8_t> File, ExifInfo& Info,
                     TExifMode Mode = TExifMode::Thumbnail);

// Where the marker chain of a JPEG file puts its first APP1 "Exif" 00 00
// segment. Reason is None when it was found and its TIFF data can be read:
// a length of at least 16 (the length field, "Exif" 00 00 and the TIFF
// header), the byte order "MM" or "II", and App1Len bytes from TiffPos
// inside the file (the read the thumbnail mode makes). Otherwise NotJpeg, NoExif
// or Unreadable. Failed() of the source tells an I/O error.
struct TExifSegment {
    TSkipReason Reason = TSkipReason::NoExif;
    std::uint64_t Pos = 0;    // file offset of the FF of FF E1
    std::uint16_t Length = 0; // the segment's length field (App1Len)
    bool BigEndian = false;
};
TExifSegment FindExifSegment(TExifSource& Source);
// The header check on the first 256 bytes: SOI, APP1 within the first 64
// bytes, "Exif", byte order. Sets App1Len, TiffPos and BigEndian.
bool CheckExifHeader(std::span<const std::uint8_t> Head, ExifInfo& Info);
// Walks IFD0, the Exif directory and IFD1 over the first App1Len bytes of Buf.
void WalkExifDirectories(ExifInfo& Info);
// True when the walk found a JPEG thumbnail (ThumbLen > 0, Compression 6).
inline bool HasJpegThumbnail(const ExifInfo& Info) {
    return Info.Rec.ThumbLen > 0 && Info.ThumbComp == 6;
}

// File kinds.
std::uint8_t GetFileKind(const std::string& FileName);
std::uint8_t GetExtKind(const std::string& Ext);
std::span<const TExtentType> ExtentTypes(); // the 30 table rows

// The number reader: N = 2 or 4 bytes at Pos in the given byte order. A
// 4-byte value is a signed 32-bit integer, a 2-byte value 0..65535; a read
// outside the bytes held gives 0.
std::int32_t GetExifValue(const ByteReader& R, std::uint64_t Pos, int N, bool BigEndian);

// Byte and string copies on a caller's buffer. Out-of-range requests give
// an empty string / write nothing.
void BytesToStr(std::span<const std::uint8_t> Buf, int Pos, int Count, std::string& S);
void StrToBytes(std::span<std::uint8_t> Buf, int Pos, const std::string& S, int Count);

// Dates. A date-time value is days since 1899-12-30 as a double, the time
// of day as the fraction. A DOS date-time is the packed FAT form (years
// 1980-2107, 2-second steps, 0 = none).
bool IsBadExifDate(const ExifDateTime& D);
void ParseExifDate(const std::string& Text, ExifDateTime& D);
double ExifDateToDateTime(const ExifDateTime& D); // 2300-01-01 for impossible dates
void DateTimeToExifDate(ExifDateTime& D, double DateTime);
std::uint32_t ExifDateToFileDate(const ExifDateTime& D);
void FileDateToExifDate(std::uint32_t FileDate, ExifDateTime& D);
