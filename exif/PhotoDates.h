// Photo dates: the per-file steps of the folder scan (reading a file, the
// record of its date offsets, the shown dates, the summary text) and the
// date text with the check of a field before it is overwritten. The loop
// around the reads is the scan (exif/PhotoScan.h); the writes are the
// write batch (exif/WriteBatch.h).
//
// An EXIF date value as stored in the file, 20 bytes at its offset:
//
//   Y Y Y Y : M M : D D ␠ H H : M M : S S 00
//   0       4     7     10    13    16    19
//
// Only the first 19 bytes are ever written; the zero byte is checked, never
// touched.
#pragma once

#include "exif/MyExif.h"
#include "exif/UnitMsg.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TJPEGImage;

// Length of the date text without its zero byte.
constexpr int DateTextLen = 19;
// The stored value: the text and its zero byte.
constexpr int DateFieldLen = 20;

// Per listed file: its full path and the file offsets of its three date
// values (TiffPos + the reader's TIFF-relative position); -1 when the file
// lacks the tag or the reader did not record its position. A real offset
// is always positive.
struct TDatenOffset {
    std::string FileName;
    std::int32_t OfsDateTime = -1;  // tag 0x0132 DateTime (IFD0), column "更新日"
    std::int32_t OfsOriginal = -1;  // tag 0x9003 DateTimeOriginal, column "作成日"
    std::int32_t OfsDigitized = -1; // tag 0x9004 DateTimeDigitized, never shown
    // A field the file has but whose position the reader refused (offset
    // -1): why. A write leaves it alone and says so.
    TDateTagRefusal RefDateTime;
    TDateTagRefusal RefOriginal;
    TDateTagRefusal RefDigitized;
    // The file offsets of the time-zone texts of the three dates ("+HH:MM"
    // and a zero byte): tags 0x9010 OffsetTime, 0x9011 OffsetTimeOriginal
    // and 0x9012 OffsetTimeDigitized; -1 when absent or not 7 ASCII bytes
    // inside the segment.
    std::int32_t OfsZoneDateTime = -1;
    std::int32_t OfsZoneOriginal = -1;
    std::int32_t OfsZoneDigitized = -1;
    // The file the scan read: device, inode and length (Length -1 when not
    // known). A write goes only into that very file.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Length = -1;
    // A video (exif/QuickTimeDates.h): no EXIF fields, every date of it a
    // copy the write batch finds under the lock; VideoUtc: its box times
    // are read as UTC.
    bool Video = false;
    bool VideoUtc = false;
    // A TIFF-based file, a CR3, RW2 or RAF (exif/RawDates.h): its EXIF
    // fields lie in directories of the file rather than in a JPEG's
    // segment, so every date of it, the EXIF fields too, is a copy the
    // write batch finds under the lock (VideoUtc: a CR3's box times are
    // read as UTC).
    bool Tiff = false;
    // A HEIF, PNG or WebP photo (exif/ImageDates.h): no JPEG EXIF fields,
    // every date of it a copy the write batch finds under the lock.
    bool Image = false;
    // An XMP sidecar (exif/XmpSidecar.h): one XMP packet, its date
    // properties all copies the write batch finds under the lock.
    bool Sidecar = false;
};

// The dates of one listed file as a list cell shows them: the bytes at the
// offset up to the first zero byte, at most 19. Empty when the field is
// absent (or could not be read).
struct TDateTexts {
    std::string Original;  // "作成日"
    std::string DateTime;  // "更新日"
    std::string Digitized; // not shown by the window; printed by datrelle-cli
};

// ---- Scan -------------------------------------------------------------

// The record of the file last read into Info (by LoadExifThumbnail or
// ReadExifHeader): offset = TiffPos + position, or -1 for an absent one.
TDatenOffset MakeDatenOffset(const std::string& FileName, const ExifInfo& Info);

// The text a list cell shows for a date field's bytes: up to the first
// zero byte, at most 19.
std::string DateCellText(const std::string& Field);

// The three dates of the file just read into Info, taken from the bytes of
// its segment that the reader holds in the work buffer (the bytes at the
// recorded file offsets, read moments ago): a scan needs no second open
// per file. A field the reader did not record gives an empty text.
void SegmentDates(const ExifInfo& Info, TDateTexts& Texts);

// One file of a scan: LoadExifThumbnail on Info in Mode; when the file
// counts as read (in Thumbnail: a thumbnail came back), Rec := its record and
// Texts := SegmentDates. False, Rec and Texts untouched, for a file the
// scan does not list; Info.Skip says why. When Thumb is given it receives
// the thumbnail (still compressed; the caller decides whether to draw it),
// which in AllExif may be null.
// With Keep, a listed file the keeper holds comes in Kept (ReadExifHeader).
bool ReadPhotoFile(const std::string& FileName, ExifInfo& Info, TDatenOffset& Rec,
                   TDateTexts& Texts, std::unique_ptr<TJPEGImage>* Thumb = nullptr,
                   TExifMode Mode = TExifMode::Thumbnail, TKeptFiles* Keep = nullptr,
                   TFileHandle* Kept = nullptr);

// The first line of the scan summary: "EXIF JPEG数/ファイル数 = %d/%d"
// ("EXIF JPEGs/files = %d/%d" in English) with the number of listed rows
// and the number of ".jpg" files found. Language: a language setting value
// of exif/UnitMsg.h; LangJapanese gives the Japanese words, every other
// value the English ones.
std::string ScanSummaryLine(int Listed, int Found, int Language = LangJapanese);
// The whole summary text of the scan, lines broken by CR CR (and CR LF in
// the text for an empty list). When Unreadable files or folders were left
// out (they could not be opened or read), one more line says how many:
// CR "読み込めなかったファイル: N". A scan that read every EXIF JPEG
// passes NotExif, the ".jpg" files left out because they are no EXIF JPEG,
// and the text says it before that: CR "EXIF JPEGでないファイル: N"; -1
// (a scan in the thumbnail mode) leaves the line out. Such a scan passes
// also Unlisted, the EXIF JPEGs it could not list all the same (their EXIF
// segment cannot be read), said when there are any: CR
// "EXIFを読めないファイル: N". Every file found is then counted once.
// In English: "Click the thumbnail to view a photo.", "No EXIF JPEG to
// work on." CR LF "Choose another folder.", "Not EXIF JPEGs: N", "EXIF
// unreadable: N", "Could not be read: N".
std::string ScanSummaryText(int Listed, int Found, int Unreadable = 0, int NotExif = -1,
                            int Unlisted = 0, int Language = LangJapanese);

// ---- The date text ----------------------------------------------------

// "YYYY:MM:DD HH:MM:SS" from Year, Month, Day, Hour, Minute, Second. The
// year is written with four digits, so years 1 to 9999 always give the 19
// characters of the stored form.
std::string NewDateText(const ExifDateTime& D);

// Parses Text when it is exactly "YYYY:MM:DD HH:MM:SS" with digits and
// names a real calendar date (years 0001-9999, leap years counted) and time
// (00:00:00-23:59:59). False, D untouched, otherwise.
bool ParseNewDateText(const std::string& Text, ExifDateTime& D);
// A date as a user types it: the EXIF form above, or the ISO form with
// dashes, "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS"; the same checks.
bool ParseDateArgument(const std::string& Text, ExifDateTime& D);

// True for the 19 bytes of a date field that may be overwritten: a date
// text (digits with the separators of "YYYY:MM:DD HH:MM:SS"), or one of the
// blank forms that cameras write for an unknown date, 19 spaces or
// "    :  :     :  :  ".
bool IsDateFieldText(std::span<const std::uint8_t> Text);
// The check before a write: the 20 bytes at the offset are a date text as
// above followed by a zero byte.
bool IsDateField(std::span<const std::uint8_t> Field);
