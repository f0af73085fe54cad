// The date model: every copy of a date that a set or a shift may change is
// a value of one field kind, with one row of FieldTable saying which date
// it stands for and how its bytes are encoded. A reader of a container
// finds where the copies lie (TFieldPlace); the plan rule, the write batch,
// the journal and undo take fields by kind, never by a name compared as a
// string. A new encoding is a new row here and a codec beside it.
//
// The EXIF kinds keep the numbers the undo journal has always stored for
// them (0-5), so a journal written before the model still reads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Which date a field stands for.
enum class TDateRole : std::uint8_t {
    Original,  // when the photo was taken ("作成日")
    Modified,  // when the file was last changed ("更新日")
    Digitized, // when the picture was stored
};

// How a field's bytes are encoded; each has one codec (FieldTextValid).
enum class TFieldEncoding : std::uint8_t {
    ExifDate = 0,  // "YYYY:MM:DD HH:MM:SS" and a zero byte (19 written)
    ExifZone = 1,  // "+HH:MM" and a zero byte (6 written)
    IsoDate = 2,   // ISO 8601 at its own precision and zone form, as XMP and
                   // QuickTime texts hold it: "2019-06-15T10:20:30+09:00"
    IptcDate = 3,  // IPTC CCYYMMDD (8)
    IptcTime = 4,  // IPTC HHMMSS±HHMM (11), or HHMMSS (6)
    Md5Digest = 5, // 16 bytes of an MD5 over a block it covers (derived)
    Crc32 = 6,     // a PNG chunk's CRC-32, 4 bytes big-endian, over its type and
                   // data (derived)
    // A QuickTime box time: seconds since 1904-01-01 00:00:00, unsigned
    // big-endian, 4 bytes in a box of version 0 and 8 in one of version 1
    // (the length tells which); 0 is a time never set.
    QtCount = 16,
};

// Every field kind the program may write; the values are stored in the
// undo journal and never renumbered.
enum class TFieldKind : std::uint8_t {
    DateTimeOriginal = 0,    // EXIF 0x9003
    DateTime = 1,            // EXIF 0x0132 (IFD0)
    DateTimeDigitized = 2,   // EXIF 0x9004
    OffsetTimeOriginal = 3,  // EXIF 0x9011, the zone of DateTimeOriginal
    OffsetTime = 4,          // EXIF 0x9010, the zone of DateTime
    OffsetTimeDigitized = 5, // EXIF 0x9012, the zone of DateTimeDigitized
    // XMP properties (a JPEG's APP1 packet and the like).
    XmpCreateDate = 6,
    XmpModifyDate = 7,
    XmpMetadataDate = 8,
    XmpDateTimeOriginal = 9,   // exif:DateTimeOriginal
    XmpDateTimeDigitized = 10, // exif:DateTimeDigitized
    XmpTiffDateTime = 11,      // tiff:DateTime
    XmpDateCreated = 12,       // photoshop:DateCreated
    // IPTC IIM records of APP13 (8BIM 0x0404).
    IptcDateCreated = 13,         // 2:55
    IptcTimeCreated = 14,         // 2:60
    IptcDigitalCreationDate = 15, // 2:62
    IptcDigitalCreationTime = 16, // 2:63
    IptcDigest = 17,              // 8BIM 0x0425, the MD5 of the IPTC block
    // The EXIF fields of the further images of a multi-picture file (MPF).
    MpfDateTimeOriginal = 18,
    MpfDateTime = 19,
    MpfDateTimeDigitized = 20,
    MpfOffsetTimeOriginal = 21,
    MpfOffsetTime = 22,
    MpfOffsetTimeDigitized = 23,
    // DateTime of IFD1, the thumbnail's directory (some cameras write it).
    Ifd1DateTime = 24,
    // The CRC-32 of a PNG chunk that holds dates (eXIf, the XMP iTXt),
    // renewed with them.
    PngChunkCrc = 30,
    // The dates of a QuickTime / ISO base media file (MP4, MOV, M4V, 3GP),
    // by the names exiftool gives them: the movie header, each track's
    // header and each track's media header, then the metadata texts.
    QtCreateDate = 40,        // mvhd creation time
    QtModifyDate = 41,        // mvhd modification time
    QtTrackCreateDate = 42,   // tkhd creation time
    QtTrackModifyDate = 43,   // tkhd modification time
    QtMediaCreateDate = 44,   // mdhd creation time
    QtMediaModifyDate = 45,   // mdhd modification time
    QtCreationDate = 46,      // meta/keys com.apple.quicktime.creationdate (ISO 8601)
    QtContentCreateDate = 47, // udta or ilst ©day (ISO 8601)
    // DNG's PreviewDateTime (IFD0 tag 0xC71B): when the preview was
    // rendered, an ISO 8601 text.
    DngPreviewDateTime = 56,
    // DateTimeOriginal and DateTimeDigitized where a maker writes them in
    // IFD0 of a TIFF-based file (besides, or instead of, the Exif IFD's).
    Ifd0DateTimeOriginal = 57,
    Ifd0DateTimeDigitized = 58,
    None = 0xFF, // no field (a result that concerns none)
};
// The rows of FieldTable (the kinds are not all consecutive numbers).
constexpr int FieldKindCount = 37;

// The container a field lies in (for the words a user reads and for the
// journal's check that a record points where a reader finds a field).
enum class TFieldContainer : std::uint8_t {
    ExifSegment = 0,  // the APP1 "Exif" segment of a JPEG
    XmpPacket = 1,    // an XMP packet
    IptcRecord = 2,   // the IPTC IIM block of APP13
    MpfImage = 3,     // a further image of a multi-picture file
    QuickTimeBox = 4, // a box of a QuickTime / ISO base media file
    TiffFile = 5,     // a directory of a TIFF-based file (TIFF, DNG, RAW; a CR3's CMT blocks)
    HeifItem = 6,     // an item of a HEIF / AVIF file (its Exif or XMP item)
    PngChunk = 7,     // a chunk of a PNG (eXIf, iTXt)
    WebpChunk = 8,    // a chunk of a WebP's RIFF (EXIF, "XMP ")
};

// Which clock a video's box times are read in, to show them and to set
// them (a shift moves them by its offset in either): the standard's UTC,
// or the local time many cameras write. Auto decides by the file
// (exif/QuickTimeDates.h draws the rule).
enum class TVideoClock : std::uint8_t { Auto, Utc, Local };

struct TFieldInfo {
    TFieldKind Kind;
    const char* Name; // the tag's name, as users and exiftool know it
    TDateRole Role;
    bool Zone; // a time-zone text (written with --tz), not a date
    TFieldEncoding Encoding;
    bool SetWrites;   // a set writes it
    bool ShiftWrites; // a shift moves it
};

// One row per kind, in the order a batch writes them: dates, then zones.
extern const TFieldInfo FieldTable[FieldKindCount];

// The row of Kind; null for None or a number outside the table.
const TFieldInfo* FieldInfoOf(TFieldKind Kind);
// The tag's name; "" for None.
const char* FieldName(TFieldKind Kind);
// Whether Kind is a time-zone field.
bool IsZoneKind(TFieldKind Kind);
// The kind stored as Number in a journal; None when there is no such kind.
TFieldKind FieldKindOf(std::uint8_t Number);

// The number of bytes written of a field of Encoding (its zero byte is
// checked, never written): 19 a date, 6 a zone; 0 for an encoding of
// several lengths (EncodedLengthFits says which).
int EncodedLength(TFieldEncoding Encoding);
// Whether Length bytes can hold a text of Encoding.
bool EncodedLengthFits(TFieldEncoding Encoding, std::size_t Length);
// The longest text of any encoding: what a batch reads of one field.
constexpr int MaxEncodedLength = 40;
// The encoding of Kind.
TFieldEncoding EncodingOf(TFieldKind Kind);

// The codec's check of bytes that may be overwritten or put back: a length
// that fits the encoding, holding a text of it (a date text or a blank
// form cameras write for an unknown value; any 16 bytes for a digest).
bool FieldTextValid(TFieldEncoding Encoding, std::span<const std::uint8_t> Text);
bool FieldTextValid(TFieldEncoding Encoding, std::string_view Text);

// Where one copy of a date lies in a file.
struct TFieldPlace {
    TFieldKind Kind = TFieldKind::None;
    TFieldContainer Container = TFieldContainer::ExifSegment;
    std::int64_t Offset = -1; // of the first byte in the file
};
