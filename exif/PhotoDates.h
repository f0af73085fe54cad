// Photo dates: the per-file steps of the folder scan (reading a file, the
// record of its date offsets, the shown dates, the summary text) and of the
// date rewrite (the date text, writing it into one file, reading it back).
// The main window runs its own loops around these calls, one file at a time
// with messages in between; datrelle-cli runs the same calls in a plain loop.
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

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TFileHandle;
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

// 19 bytes at Offset of the open file, read through Info's work buffer and
// returned byte for byte (zero bytes included). False, Text empty, when
// Offset is absent, Info has no buffer or the read falls short.
bool ReadDateField(TFileHandle& File, std::int32_t Offset, ExifInfo& Info, std::string& Text);

// The text a list cell shows for a field read by ReadDateField.
std::string DateCellText(const std::string& Field);

// Opens Rec's file for reading and reads its three dates into Texts. A
// field that is absent, or whose read fails, keeps the text it had. False,
// every text kept, when the file cannot be opened. The re-read of a row
// after a write.
bool ReloadDates(const TDatenOffset& Rec, ExifInfo& Info, TDateTexts& Texts);

// The three dates of the file just read into Info, taken from the bytes of
// its segment that the reader holds in the work buffer (the bytes at the
// recorded file offsets, read moments ago): a scan needs no second open
// per file. A field the reader did not record gives an empty text.
void SegmentDates(const ExifInfo& Info, TDateTexts& Texts);

// One file of a scan: LoadExifThumbnail on Info; when a thumbnail came
// back, Rec := its record and Texts := SegmentDates. False, Rec and Texts
// untouched, for a file the scan does not list. When Thumb is given it
// receives the thumbnail (still compressed; the caller decides whether to
// draw it).
bool ReadPhotoFile(const std::string& FileName, ExifInfo& Info, TDatenOffset& Rec,
                   TDateTexts& Texts, std::unique_ptr<TJPEGImage>* Thumb = nullptr);

// The first line of the scan summary: "EXIF JPEG数/ファイル数 = %d/%d"
// with the number of listed rows and the number of ".jpg" files found.
std::string ScanSummaryLine(int Listed, int Found);
// The whole summary text of the scan, lines broken by CR CR (and CR LF in
// the text for an empty list). When Unreadable files or folders were left
// out (they could not be opened or read), one more line says how many:
// CR "読み込めなかったファイル: N".
std::string ScanSummaryText(int Listed, int Found, int Unreadable = 0);

// ---- The date text ----------------------------------------------------

// "YYYY:MM:DD HH:MM:SS" from Year, Month, Day, Hour, Minute, Second. The
// year is written with four digits, so years 1 to 9999 always give the 19
// characters of the stored form.
std::string NewDateText(const ExifDateTime& D);

// Parses Text when it is exactly "YYYY:MM:DD HH:MM:SS" with digits and
// names a real calendar date (years 0001-9999, leap years counted) and time
// (00:00:00-23:59:59). False, D untouched, otherwise.
bool ParseNewDateText(const std::string& Text, ExifDateTime& D);

// True for the 19 bytes of a date field that may be overwritten: a date
// text (digits with the separators of "YYYY:MM:DD HH:MM:SS"), or one of the
// blank forms that cameras write for an unknown date, 19 spaces or
// "    :  :     :  :  ".
bool IsDateFieldText(std::span<const std::uint8_t> Text);
// The check before a write: the 20 bytes at the offset are a date text as
// above followed by a zero byte.
bool IsDateField(std::span<const std::uint8_t> Field);

// ---- Writing ----------------------------------------------------------

enum class TWriteStatus {
    Written,       // every recorded field holds the new text
    PartlyWritten, // written, but a field the file has was refused by the
                   // reader and keeps its old date (Refused says which)
    HardLinked,    // the file has other names (hard links): left alone
    NotExifJpeg,   // the file is not an EXIF JPEG with a thumbnail (not listed)
    NoDateField,   // the file records none of the three date positions
    CannotOpen,    // cannot be opened for writing (missing, no permission, ...)
    Locked,        // another program holds a lock on it
    ReadOnly,      // no write permission bit, or a read-only file system
    FieldCheck,    // a date field is no longer a date text at its offset
    BadDate,       // the text to write is not "YYYY:MM:DD HH:MM:SS"
    IoError,       // a read, write or sync failed
};

// The outcome of one file's write. Reason words it in English for the
// command line; the facts beside it let a window word it in its own
// language.
struct TWriteResult {
    TWriteStatus Status = TWriteStatus::Written;
    std::string Reason; // for the user; empty when written
    int Error = 0;      // errno of the call that failed; 0 when none did
    // FieldCheck: the field that is no longer a date text, and its offset.
    std::string Field;
    std::int32_t Offset = -1;
    // IoError: every field was written, but the sync to disk failed.
    bool Unconfirmed = false;
    // HardLinked: the number of the file's names besides this one.
    std::uint64_t OtherNames = 0;
    // PartlyWritten, and NoDateField for a file whose every date tag was
    // refused: the fields left as they were, and why.
    struct TRefused {
        const char* Field; // "DateTimeOriginal", "DateTime", "DateTimeDigitized"
        TDateTagRefusal Refusal;
    };
    std::vector<TRefused> Refused;
    bool Ok() const { return Status == TWriteStatus::Written; }
    // The file's bytes were written (wholly or but for refused fields): it
    // waits for its sync and its fields can be read back.
    bool Wrote() const {
        return Status == TWriteStatus::Written || Status == TWriteStatus::PartlyWritten;
    }
};

// How a refused date tag is stored, in English: "stored as SHORT, not as
// text", "stored as 19 bytes of text, 20 needed", "stored inside its
// directory entry", "stored outside the EXIF segment".
std::string RefusalText(const TDateTagRefusal& Refusal);

// Puts written files on disk at the end of a run of writes, with one
// syncfs per file system touched instead of one fdatasync per file. For
// each file system it keeps a descriptor opened before the first write
// into it, so a write-back error that happens later is reported by its
// syncfs. Descriptors are closed with the object.
class TDiskSync {
public:
    TDiskSync() = default;
    ~TDiskSync();
    TDiskSync(const TDiskSync&) = delete;
    TDiskSync& operator=(const TDiskSync&) = delete;

    // Registers the file system of File (open, about to be written); the
    // slot of that file system, or -1 when it cannot be registered.
    int Touch(const TFileHandle& File, const std::string& FileName);
    // syncfs on every registered file system; false when any fails. The
    // slots stay valid for Failed and ErrorText until the next Touch.
    bool Commit();
    bool Failed(int Slot) const;
    std::string ErrorText(int Slot) const;
    // errno of the slot's failed sync; 0 when it did not fail or the slot
    // is unknown.
    int Error(int Slot) const;
    int Count() const { return static_cast<int>(FSystems.size()); }

private:
    struct TSystem {
        std::uint64_t Device = 0;
        int Fd = -1;
        int Error = 0;
    };
    std::vector<TSystem> FSystems;
};

// Writes T (19 bytes) at Offset of the open file through Info's work
// buffer: T is copied to the buffer's start, then those 19 bytes written.
// False when T is not 19 characters, Offset is absent, Info has no buffer
// or the write fails.
bool WriteDateField(TFileHandle& File, std::int32_t Offset, const std::string& T, ExifInfo& Info);

// Writes T into every recorded field of Rec's file, as "日付を変更" does
// for one selected row. The file is opened for writing with an exclusive
// lock (never created); just before writing, the 20 bytes at each recorded
// offset are read again and must still be a date field (IsDateField). A
// file that fails any check is not written at all; a failure leaves its
// bytes as they were. The file is on disk when this returns (fdatasync),
// or, when Sync is given, once Sync.Commit() has succeeded; *Slot then
// receives the file system's slot. When ReadBack is given and the file was
// written, its recorded fields are read back through the same open handle
// into ReadBack (absent fields keep their texts), which saves the caller
// the second open of ReloadDates.
// A file with more than one name (hard link) is not written unless
// HardLinks is set: a write in place changes it under every name, in a
// snapshot folder as much as in the one the user pointed at. A field that
// the file has but the reader refused is left alone; the file's other
// fields are written and the result is PartlyWritten.
TWriteResult WriteDates(const TDatenOffset& Rec, const std::string& T, ExifInfo& Info,
                        TDiskSync* Sync = nullptr, int* Slot = nullptr,
                        TDateTexts* ReadBack = nullptr, bool HardLinks = false);
