// The copies of a photo's dates beyond the EXIF fields the scan records:
// XMP properties, IPTC records, the EXIF fields of further images (and, as
// readers are added, the dates of other containers). A reader per
// container finds where each copy lies (TDateCopies); the codecs here make
// each copy's new text in its own form and at its own length, or say why
// it cannot take the change; the write batch writes them with the EXIF
// fields, under the same lock, journal and undo.
//
// The text forms:
//
//   IsoDate   Y Y Y Y - M M - D D T h h : m m : s s . f f f + h h : m m
//             at any precision from the year down (a date alone, minutes,
//             seconds, a fraction), with or without a zone ("Z", "+hh:mm",
//             "+hhmm"); a space in place of the T, and colons in place of
//             the hyphens (EXIF's form, as some programs write it), are
//             kept as they are.
//   IptcDate  C C Y Y M M D D
//   IptcTime  h h m m s s ± h h m m   (or h h m m s s)
//
// A shift keeps the precision, the fraction and the zone text; it needs the
// copy to hold the offset at its precision (a copy of minutes cannot move
// by seconds, a date alone only by whole days). A set writes the new date
// at the copy's precision and keeps its zone text, or writes the --tz text
// where the copy has a zone of that length. A copy in UTC ("Z") is set only
// when the zone of the new local time is known.
#pragma once

#include "exif/DateField.h"
#include "exif/MyExif.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TDateChange;

// Why a copy the reader finds is listed but never written.
enum class TCopyKept : std::uint8_t {
    No,            // written by set and shift
    GpsUtc,        // the GPS date and time stamps: UTC, not the camera's clock
    MakerNote,     // a maker's own note: its layout is the maker's
    NotAText,      // a value of the copy's kind that is no text of its form
    AcrossExtents, // a HEIF item's field whose bytes lie across two of its extents
    NotInPlace,    // an item or chunk whose bytes are not the plain text in the file:
                   // a HEIF item built from other items, stored in another file, or
                   // encoded or protected; a compressed PNG text
    FreeText,      // a PNG text of no fixed form ("Creation Time")
    PngTimeUtc,    // the PNG tIME chunk: the time of the last change, in UTC
};

// One copy of a date: its kind (FieldTable gives its role and encoding),
// where its text lies and, for an IPTC date, the time record written with
// it.
struct TDateCopy {
    TFieldKind Kind = TFieldKind::None; // None for a kept copy of no kind
    TFieldContainer Container = TFieldContainer::XmpPacket;
    std::int64_t Offset = -1;
    std::uint32_t Length = 0;
    std::int64_t TimeOffset = -1; // IPTC: the time record beside the date
    std::uint32_t TimeLength = 0;
    TFieldKind TimeKind = TFieldKind::None;
    // As `datrelle-cli dates` names it: "XMP exif:DateTimeOriginal",
    // "IPTC 2:55 DateCreated", "MPF image 2 EXIF DateTimeOriginal".
    std::string Place;
    TCopyKept Kept = TCopyKept::No;
    // The text as read (a kept copy's shown value).
    std::string Value;
    // A QuickTime box time: read as UTC (else as local time).
    bool Utc = false;
    // One of the EXIF fields of a TIFF-based file (its IFD0 and Exif IFD,
    // a CR3's CMT1 and CMT2, the EXIF block of a RW2's or RAF's JPEG): the
    // file's own EXIF dates, written with --exif-only too.
    bool Exif = false;
};

// A digest over bytes that hold copies (the IPTC digest, 8BIM 0x0425; a PNG
// chunk's CRC): when it matched its block before the write, it is renewed
// with it. A required one (the CRC: a reader drops a chunk whose CRC does
// not match) that did not match, or cannot be renewed, keeps the copies it
// covers from being written.
struct TCopyDigest {
    TFieldKind Kind = TFieldKind::IptcDigest; // its encoding says MD5 or CRC-32
    std::int64_t Offset = -1;                 // its bytes (16, or 4)
    std::int64_t CoverOffset = -1;            // the block it covers
    std::uint32_t CoverLength = 0;
    bool Required = false;
};

struct TDateCopies {
    std::vector<TDateCopy> Copies;
    std::vector<TCopyDigest> Digests;
};

// The copies a JPEG holds, by its marker chain up to the image data: the
// XMP packet (APP1 "http://ns.adobe.com/xap/1.0/"), the IPTC record (APP13
// "Photoshop 3.0", 8BIM 0x0404, with its digest 0x0425), the further images
// of an MPF index (APP2 "MPF") with their EXIF fields, and the GPS stamps
// of the main EXIF block (kept). The main EXIF fields are the scan's, not
// listed here. Every read goes through Source and is bounded; a malformed
// part is left out, never guessed at. False when the source cannot be read.
bool FindJpegDateCopies(TExifSource& Source, TDateCopies& Out);

// The date properties of the XMP packet X, whose first byte lies at Base in
// the file (a JPEG's APP1 packet, a video's XMP 'uuid' box).
void FindXmpPacketCopies(std::string_view X, std::uint64_t Base, TDateCopies& Out);

// Where a block of Photoshop image resources ("8BIM" id(2) name(pascal,
// even) size(4) data(size, even) ...) holds the IPTC block (0x0404) and
// its digest (0x0425), as offsets into the resources; -1 for none.
struct TPhotoshopIptc {
    std::int64_t IptcAt = -1;
    std::uint32_t IptcLength = 0;
    std::int64_t DigestAt = -1;
};
TPhotoshopIptc FindPhotoshopIptc(std::span<const std::uint8_t> Resources);

// The date records (2:55 with 2:60, 2:62 with 2:63) of the IPTC IIM block
// Iim ("1C rec ds len(2) data ..."), whose first byte lies at Base in the
// file. True when it holds a date.
bool FindIptcBlockCopies(std::span<const std::uint8_t> Iim, std::uint64_t Base, TDateCopies& Out);

// The number of copies of the dates in FileName that set and shift write
// (FindJpegDateCopies, kept copies not counted); 0 when it cannot be read.
std::size_t CountDateCopies(const std::string& FileName);

// ---- Codecs ----------------------------------------------------------------

// A date at the precision its text gives.
struct TIsoDate {
    enum class TPrecision : std::uint8_t { Year, Month, Day, Minute, Second, Fraction };
    int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    TPrecision Precision = TPrecision::Year;
    std::string Fraction; // the digits after the point
    std::string Zone;     // "", "Z", "+09:00", "+0900"
    char TimeMark = 'T';  // 'T' or ' '
    char DateMark = '-';  // '-', or ':' as some programs write EXIF's form in XMP
};
// Parse a whole text of the form; false for anything else (also a date
// that is no calendar date).
bool ParseIsoDate(std::string_view Text, TIsoDate& D);
bool ParseIptcDate(std::string_view Text, TIsoDate& D);
bool ParseIptcTime(std::string_view Text, TIsoDate& D); // sets the time and zone only
// The text of D in the form and layout it was read in.
std::string IsoDateText(const TIsoDate& D);

enum class TCopyOutcome : std::uint8_t {
    Changed,    // the new texts differ from the old
    Same,       // the copy holds the new value already
    CannotHold, // the change does not fit the copy's precision or length
    NotADate,   // the copy holds no date to move
    UtcUnknown, // a set of a copy in UTC while the zone of the new time is unknown
    BeyondBox,  // a box time of version 0 (4 bytes) cannot hold the new time: the
                // file is refused whole
    StaleCrc,   // the CRC of the PNG chunk that holds it did not match before the
                // write (or the chunk is too large to check): the chunk stays as it is
};

// The new texts of Copy, whose date part holds OldDate and time part OldTime
// (empty when it has none), for Change (a set text already moved by its
// step) with the zone text Zone ("" leaves zones alone). NewDate and NewTime
// keep the lengths of the old texts.
//
// SetEach here is a per-row set of a date alone, the row's date in
// Change.Text: each copy takes that day and keeps its own time of day (a
// copy in UTC through Zone, as a set turns it). Rezone (Change.FromZone to
// Change.ToZone) is the move of a camera whose clock ran on zone A's time
// while the photo was taken, at the true moment T, where zone B's holds:
//
//   the camera's clock     T + off_A(T)   ->  T + off_B(T)   (each copy by
//                                              its own date's offsets)
//   a text with an offset  T + off_A(T) +hh:mm  ->  T + off_B(T) B's offset
//   a copy in UTC ("Z", a  T                     stays: the camera made it
//   box time in UTC)                             from its clock and zone A,
//                                                and it is right
//   a zone copy            Zone (B's offset at the photo's moment)
//
// so only the copies on the camera's clock move (a box time of the local
// clock with them), and never by a fixed difference: off_B - off_A is
// taken at each copy's own date, across a change of either zone.
TCopyOutcome PlanCopy(const TDateCopy& Copy, std::string_view OldDate, std::string_view OldTime,
                      const TDateChange& Change, const std::string& Zone, std::string& NewDate,
                      std::string& NewTime);

// The local time on the camera's clock that Copy holds, as an EXIF text
// ("YYYY:MM:DD HH:MM:SS"): an EXIF date, an XMP or QuickTime text to the
// second that is not in UTC (its own offset left aside), an IPTC date with
// its time, a box time of the local clock. False for a copy in UTC, one of
// less precision, a zone, or no date.
bool CopyClockText(const TDateCopy& Copy, std::string_view OldDate, std::string_view OldTime,
                   std::string& Local);

// The words of an outcome that leaves a copy alone, for `dates`, a dry run
// and the reasons a batch gives: "its precision cannot hold the change".
const char* CopyOutcomeWords(TCopyOutcome Outcome);
// The words of a kept copy: "kept (GPS time is UTC)".
const char* CopyKeptWords(TCopyKept Kept);

// MD5 (RFC 1321) of Data: the IPTC digest.
std::string Md5Of(std::string_view Data);
// The CRC-32 of PNG (ISO 3309, polynomial 0xEDB88320 reflected) of Data, as
// the 4 big-endian bytes a chunk stores.
std::string PngCrcOf(std::string_view Data);
// The digest of Data that Kind's encoding names (Md5Of or PngCrcOf).
std::string DigestOf(TFieldKind Kind, std::string_view Data);
