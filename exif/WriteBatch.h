// The write batch: the one place where dates are written into photos, for
// "日付を変更" in the window and for datrelle-cli set and shift.
//
// A batch changes the recorded date fields of each file handed to it, one
// file after another: it either sets them to one text (file k of the batch
// may get that text moved by k steps) or moves each field from its own
// value by an offset (a shift). With either it may write a time-zone text
// into the OffsetTime fields the file has, and set the file's times after
// the write. Each file goes through the checks that keep a photo intact:
//
//   per file (Write):
//     0. the new texts are made first: a shift needs a real date in every
//        field it moves and a result inside the calendar, else nothing of
//        the file is touched;
//     1. open read/write with an exclusive flock and fcntl lock (never
//        created; a file with no write permission bit is refused, also for
//        root; a file with other names is refused unless the batch may
//        write hard-linked files); when the file's times are to be set, a
//        set of them to what they are shows first that it may be done.
//        The open's one fstat, made under the locks, tells who the file is.
//        A handle the scan kept (datrelle-cli, platform/KeptFiles.h) is
//        that open made earlier: it serves while an lstat of the path finds
//        the same device and inode, and that lstat tells the size and the
//        names now;
//     2. read the bytes of every field to be written: each date must still
//        be a date text and its zero byte (IsDateField), and for a shift
//        exactly the 19 bytes its new value was computed from (a compare-
//        and-swap under the lock: two runs, or a stale list, never move a
//        photo twice); each time-zone text must be one (IsZoneField); else
//        nothing is written;
//     3. register the file's file system for the closing sync;
//     4. write the new bytes of every field (19 for a date, 6 for a zone);
//        when a write fails, the fields already written get their old
//        bytes back;
//     5. read the dates back through the same handle: what the rows show;
//     6. set the file's times as asked (keep, or the photo's new date);
//        when that fails, the fields get their old bytes back.
//   A date tag the file has but whose position the reader refused is never
//   written; the file's other fields are, and the result says which was
//   left alone.
//   at the end (Finish):
//     7. one syncfs per file system touched; a written file counts as
//        written only once its file system's sync has succeeded.
//
// With an undo journal (TBatchOptions::Journal) steps 0-2 of each file run
// at Write and the file stays open and locked; once a group of files is
// checked (as many as the descriptors allow, up to 1024) or at Finish,
// their records (identity, each field's offset, old and new bytes) go to
// the journal with one fdatasync, and only then are steps 3-6 run for
// each. After step 7 has succeeded for every file, the journal gets its
// commit mark. A journal that cannot be written leaves the group's files
// untouched (JournalFailed). A restore batch (an undo) takes journal
// records instead of scanned files and puts each field's old bytes back.
//
// A dry run makes the same checks through a handle opened for reading
// (with what the open for writing would say asked of the file system), and
// writes nothing: no byte and no time of any file changes. Its checks may
// run for many files at once (DryRunRows, TBatchOptions::Checkers), their
// outcomes handed on in file order; a write's never do.
//
// What a batch writes into each file is kept per file (TFieldWrite: the
// field, its offset, its old and its new bytes), enough to undo it.
//
// Every result is a status code and the facts behind it; the words a user
// reads are the caller's.
#pragma once

#include "exif/DateField.h"
#include "exif/PhotoDates.h"
#include "exif/ZoneChoice.h"
#include "util/MyFileUty.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TFileHandle;
struct TFileStatus;
class TJournal;
struct TJournalPhoto;
struct TPendingFile;
struct TField;
struct TCopiesChange;

enum class TWriteStatus {
    Written,        // every recorded field holds the new text
    PartlyWritten,  // written, but a field the file has was refused by the
                    // reader and keeps its old date (Refused says which)
    HardLinked,     // the file has other names (hard links): left alone
    NotExifJpeg,    // the file is not an EXIF JPEG with a thumbnail (not listed)
    NoDateField,    // the file records none of the three date positions
    CannotOpen,     // cannot be opened for writing (missing, no permission, ...)
    Locked,         // another program holds a lock on it
    ReadOnly,       // no write permission bit, or a read-only file system
    FieldCheck,     // a date field is no longer a date text at its offset
    BadDate,        // the text to write is not "YYYY:MM:DD HH:MM:SS", or the
                    // time-zone text not "+HH:MM"
    IoError,        // a read, write or sync failed
    NotADate,       // shift: a date field holds no date to move (a blank form,
                    // zeros, garbage); Field says which
    OutOfRange,     // the new date would lie outside 0001-01-01 00:00:00 ..
                    // 9999-12-31 23:59:59; Field says which (a shift)
    Changed,        // shift: a date field no longer holds the text its new
                    // value was computed from (changed since it was read)
    CannotSetTimes, // the file's times cannot be set as asked (keep, photo):
                    // Error says why; the file keeps its bytes
    NotSameFile,    // the file at the path is not the one the scan read (a
                    // set or shift) or the batch wrote (a restore): another
                    // device, inode or size, or a symbolic link in its place
    JournalFailed,  // the undo journal could not be written (Error says
                    // why): the file was not written
    Unchanged,      // the file holds the new dates already: nothing written
};

// What came of writing one file: a status and the facts behind it, from
// which each caller makes the words its user reads.
struct TWriteResult {
    TWriteStatus Status = TWriteStatus::Written;
    // errno of the call that failed: the open (CannotOpen; Locked; ReadOnly:
    // EROFS for a read-only file system, EACCES for a file without write
    // permission), a write or the sync (IoError). 0 when none did, or when
    // a transfer ended early without one.
    int Error = 0;
    // FieldCheck: the field that is no longer a date text (or time-zone
    // text); Changed: the field that changed; NotADate, OutOfRange: the
    // field that cannot be moved; IoError from a write: the field whose
    // write failed. Its kind and file offset; None for an OutOfRange of a
    // set with a step, which concerns the text itself. An IoError with
    // neither a field nor an errno: there was no work buffer.
    TFieldKind Field = TFieldKind::None;
    std::int64_t Offset = -1;
    // IoError: every field was written, but the sync to disk failed.
    bool Unconfirmed = false;
    // A write failed and putting the fields already written back failed
    // too: the file is neither old nor new. TBatchFile::Texts then holds
    // what its dates read now (when they could be read).
    bool RollbackFailed = false;
    // HardLinked: the number of the file's names besides this one.
    std::uint64_t OtherNames = 0;
    // PartlyWritten, and NoDateField for a file whose every date tag was
    // refused: the fields left as they were, and why. Kept when a sync
    // failure turns a partly written file into an Unconfirmed IoError.
    struct TRefused {
        TFieldKind Field; // a date kind
        TDateTagRefusal Refusal;
    };
    std::vector<TRefused> Refused;
    // Copies of the dates beyond the EXIF fields (XMP, IPTC, further
    // images) that the change leaves as they are, and why: a copy whose
    // precision or length cannot hold the new value. Not a failure: the
    // file's other fields and copies are written.
    struct TCopyLeft {
        TFieldKind Kind;
        std::uint8_t Outcome; // a TCopyOutcome (exif/DateCopies.h)
        std::string Place;    // as `datrelle-cli dates` names it
    };
    std::vector<TCopyLeft> LeftCopies;
    bool Ok() const { return Status == TWriteStatus::Written; }
    // The file's bytes were written (wholly or but for refused fields): it
    // waits for its sync and its fields can be read back.
    bool Wrote() const {
        return Status == TWriteStatus::Written || Status == TWriteStatus::PartlyWritten;
    }
};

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
    // syncfs on every registered file system; false when any fails. Failed
    // and Error tell the outcome per slot until the next Commit.
    bool Commit();
    bool Failed(int Slot) const;
    // errno of the slot's last syncfs; 0 when it succeeded or for a slot
    // that is not registered.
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

// The date one row of a per-row set gets (from the file's name, from a
// sidecar): a "YYYY:MM:DD HH:MM:SS" text. DateOnly: only its date part
// counts, and each date field keeps its own time of day (it must then
// hold a real date, as a shift needs).
struct TRowDate {
    std::string Text;
    bool DateOnly = false;
};

// What a batch does to the date fields of each file.
struct TDateChange {
    // Restore: an undo; each file's fields get back the old bytes its
    // journal record holds (Write(TJournalPhoto)). SetEach: a set in which
    // each row brings its own date (TRowDate, handed with the row). Rezone:
    // each date field read as a local time of FromZone and moved to the
    // local time of the same moment in ToZone, whose offsets go into the
    // OffsetTime fields the file has.
    enum class TKind { Set, Shift, Restore, SetEach, Rezone };
    TKind Kind = TKind::Set;
    // Set: the text written into every date field. File k of the batch (k =
    // 0, 1, ... in the order handed to Write) gets it moved by k x Step
    // seconds, so a run of scanned prints keeps its order.
    std::string Text;
    std::int64_t Step = 0;
    // Shift: the seconds each date field is moved by, from its own value.
    std::int64_t Offset = 0;
    // Rezone: the two zones (either fixed or named).
    TZoneChoice FromZone, ToZone;
};
TDateChange SetDates(std::string Text, std::int64_t Step = 0);
TDateChange SetEachDate();
TDateChange ShiftDates(std::int64_t Seconds);
TDateChange RezoneDates(TZoneChoice From, TZoneChoice To);
TDateChange RestoreDates();

// How a batch writes, beyond the dates.
struct TBatchOptions {
    // Write files with more than one name (hard links) too.
    bool HardLinks = false;
    // The zone written into OffsetTime, OffsetTimeOriginal and
    // OffsetTimeDigitized where the file has them as 7 ASCII bytes inside
    // its segment; never added. A fixed "+HH:MM" or "-HH:MM" goes into
    // every file as it is; a named zone gives each zone field the offset
    // at its date's new local time (exif/ZoneChoice.h). None: they are left
    // alone (a rezone writes its ToZone instead).
    TZoneChoice Zone;
    // The file's times after the write.
    TMtimePolicy Mtime = TMtimePolicy::Now;
    // Every check, nothing written, nothing opened for writing.
    bool DryRun = false;
    // The EXIF fields alone: the copies of the dates in XMP, IPTC and the
    // further images of the file are left as they are. A RAW or TIFF
    // file's EXIF fields (the copies TDateCopy::Exif marks) are written.
    bool ExifOnly = false;
    // The clock of a video's box times for a set (exif/QuickTimeDates.h).
    TVideoClock VideoTime = TVideoClock::Auto;
    // The undo journal of the batch; none: not journaled. Journaled files
    // are checked under their locks and held open in groups; each group's
    // records go to disk (one fdatasync) before the first byte of any of
    // its files is written, and the commit mark follows Finish's sync. A
    // file's status is then settled by Finish (or by a later Write that
    // fills a group). Not used in a dry run.
    TJournal* Journal = nullptr;
    // A dry run's checks of many files at once (TWriteBatch::DryRunRows):
    // 1, one after another; AdaptiveCheckers, one after another while the
    // files answer at once, then a pool sized by how long they keep it
    // waiting (a network share); more, a pool of that many.
    std::size_t Checkers = 1;
};
// TBatchOptions::Checkers: as many as the disk answers best.
constexpr std::size_t AdaptiveCheckers = 0;

// One field as the batch wrote it, or in a dry run would write it: where it
// lies and the bytes it held under the lock before, and after.
struct TFieldWrite {
    TFieldKind Field = TFieldKind::None;
    std::int64_t Offset = -1; // file offset of the first byte
    std::string Old;          // EncodedLength of its kind's encoding
    std::string New;          // as many
    friend bool operator==(const TFieldWrite&, const TFieldWrite&) = default;
};

// One file of a batch.
struct TBatchFile {
    // The file's status; final once Finish has run.
    TWriteResult Result;
    // The file's three date texts read back through the writer's handle
    // right after the write, as a list cell shows them (empty for a field
    // the record lacks). Valid when ReadBack is true, which it is for every
    // file whose bytes were written (Written, PartlyWritten; an IoError
    // that is Unconfirmed) unless that read failed.
    TDateTexts Texts;
    bool ReadBack = false;
    // The fields written, in writing order (dates, then time zones): for
    // every file whose bytes were written, and in a dry run for every file
    // that would be (its status then says Written or PartlyWritten, and
    // Texts holds the dates it would read, starting from the texts handed
    // to Write). Empty otherwise.
    std::vector<TFieldWrite> Fields;
    // The field that stands for the file where one date is shown (a line of
    // datrelle-cli shift): DateTimeOriginal, else DateTime, else
    // DateTimeDigitized, among Fields; null when Fields holds no date.
    const TFieldWrite* ShownField() const;
};

class TWriteBatch {
public:
    // A batch that writes T; Info's work buffer serves every read and write
    // (the caller keeps Info alive for the batch's life). A T that is not a
    // real "YYYY:MM:DD HH:MM:SS" gives every file BadDate. A file with more
    // than one name (hard link) is written only when HardLinks is set: a
    // write in place changes it under every name, in a snapshot folder as
    // much as in the one the user pointed at.
    TWriteBatch(std::string T, ExifInfo& Info, bool HardLinks = false);
    // A batch that makes Change with Options. A set text that is not a real
    // date, a fixed Zone that is not "+HH:MM" or a zone name the database
    // lacks (also a rezone's), gives every file BadDate.
    TWriteBatch(TDateChange Change, ExifInfo& Info, TBatchOptions Options);
    // Finishes the files not finished yet: nothing written leaves the
    // batch without its sync.
    ~TWriteBatch();
    TWriteBatch(const TWriteBatch&) = delete;
    TWriteBatch& operator=(const TWriteBatch&) = delete;

    // Makes the change in every recorded field of Rec's file (steps 0-6
    // above); a file that fails any check is not written at all and keeps every
    // byte. Returns the file's index in the batch. Its status is final for
    // a failure; Written and PartlyWritten mean "written, sync pending"
    // until Finish.
    // Place: the file's place in a set's run of steps (the text is moved by
    // Place x Step); NextPlace, the number of files handed to the batch
    // before it. The files of one shot share their place (exif/Shots.h).
    static constexpr std::size_t NextPlace = std::size_t(-1);
    std::size_t Write(const TDatenOffset& Rec, std::size_t Place = NextPlace);
    // The same, with Seen the file's three dates as the caller read them
    // (the scan's texts): a shift moves these and writes each field only
    // while it still holds them; a dry run's texts start from them. A shift
    // needs them: Write(Rec) alone gives it BadDate.
    // Kept: the file as the scan opened it for this write (TScanRow::Kept,
    // platform/KeptFiles.h), taken from the caller: written through while
    // its path still names that file (an lstat of the path gives its
    // device, inode, size and names now), else closed and the path opened
    // as without one. The outcome is the same either way.
    std::size_t Write(const TDatenOffset& Rec, const TDateTexts& Seen,
                      std::size_t Place = NextPlace, TFileHandle* Kept = nullptr);
    // The same for a per-row set (SetEach): Own is the row's date.
    std::size_t Write(const TDatenOffset& Rec, const TDateTexts& Seen, const TRowDate& Own,
                      std::size_t Place = NextPlace, TFileHandle* Kept = nullptr);
    // A restore batch: puts back the old bytes of each field of Photo's
    // record, only in the file the record names (same device, inode and
    // size; else NotSameFile) and only where the field holds the record's
    // new bytes (compare-and-swap; else Changed, and nothing of the file is
    // written). A field that holds its old bytes already is left alone; a
    // file with every field back is Written with no Fields. A file whose
    // bytes are put back gets back the last-write time the record kept from
    // before the batch (its access time stays), where the system lets it.
    std::size_t Write(const TJournalPhoto& Photo);
    // One row of DryRunRows: the arguments of Write, with Shot the index of
    // an earlier row whose place in the run of steps this row shares (None:
    // a place of its own). Seen null: Write(Rec, Place).
    struct TRow {
        const TDatenOffset* Rec = nullptr;
        const TDateTexts* Seen = nullptr;
        const TRowDate* Own = nullptr;
        std::size_t Shot = std::size_t(-1);
        TFileHandle* Kept = nullptr;
    };
    // A dry run's Write of every row in order, the place of each as a job
    // counts them (a new file takes the next place, a shot's member its
    // row's). Each row's file index goes into Files (None for the rows from
    // the one Pump stopped before). The outcome is the one of Write row by
    // row; with Options().Checkers other than 1 the checks of many files
    // (their stats, opens and reads) run at once, handed on in row order.
    // False when Pump stopped the rows (the checks running ahead may have
    // taken the scan's handles of rows past the stop: let go, as any
    // handle the batch takes).
    bool DryRunRows(std::span<const TRow> Rows, const std::function<bool(std::size_t)>& Pump,
                    std::vector<std::size_t>& Files);
    // Step 7: puts the files written since the last Finish on disk and
    // settles their status (an Unconfirmed IoError when their file
    // system's sync failed).
    void Finish();

    std::size_t Count() const { return FFiles.size(); }
    const TBatchFile& File(std::size_t Index) const { return FFiles[Index]; }
    const TDateChange& Change() const { return FChange; }
    const TBatchOptions& Options() const { return FOptions; }
    // The set text (empty for a shift).
    const std::string& Text() const { return FChange.Text; }
    // The number of file systems the batch has touched.
    int FileSystems() const { return FSync.Count(); }

private:
    std::size_t Add(TBatchFile File, int Slot);
    std::size_t Take(const std::string& FileName, std::vector<TField> Fields,
                     std::vector<TWriteResult::TRefused> Refused, const TJournalPhoto* Was,
                     const TDatenOffset* Scanned, const TDateTexts* Seen, TBatchFile F,
                     const TCopiesChange* Copies = nullptr, bool ExifUnchanged = false,
                     TFileHandle* Kept = nullptr, const TFileStatus* Now = nullptr);
    std::size_t WriteRow(const TDatenOffset& Rec, const TDateTexts& Seen, const TRowDate* Own,
                         std::size_t Place, TFileHandle* Kept);
    // Writes the files waiting for their journal records.
    void Flush();

    TDateChange FChange;
    TBatchOptions FOptions;
    bool FValid = false; // the change and the options can be carried out
    ExifInfo& FInfo;
    TDiskSync FSync;
    std::vector<TBatchFile> FFiles;
    std::vector<int> FSlots;  // per file: its TDiskSync slot, -1 when none
    std::size_t FSettled = 0; // files before this index have their final status
    std::vector<std::unique_ptr<TPendingFile>> FPending; // journaled, not yet written
    std::size_t FGroup = 1;
    bool FUncommitted = false; // journaled files written since the last commit mark
    bool FUnsynced = false;    // a written file of the batch is not confirmed on disk
    // The files taken by a set or shift, by device and inode: their index.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> FTaken;
    std::string FCwd; // the current folder, once a journaled relative path needs it
};
