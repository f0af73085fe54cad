// The write batch: the one place where a date text is written into photos,
// for "日付を変更" in the window and for datrelle-cli set.
//
// A batch writes one text into the recorded date fields of each file handed
// to it, one file after another, with the checks that keep a photo intact:
//
//   per file (Write):
//     1. open read/write with an exclusive flock and fcntl lock (never
//        created; a file with no write permission bit is refused, also for
//        root; a file with other names is refused unless the batch may
//        write hard-linked files);
//     2. read the 20 bytes at every recorded offset: each must still be a
//        date text and its zero byte (IsDateField), else nothing is written;
//     3. register the file's file system for the closing sync;
//     4. write the 19 bytes of every field; when a write fails, the fields
//        already written get their old bytes back;
//     5. read the fields back through the same handle: what the rows show.
//   A date tag the file has but whose position the reader refused is never
//   written; the file's other fields are, and the result says which was
//   left alone.
//   at the end (Finish):
//     6. one syncfs per file system touched; a written file counts as
//        written only once its file system's sync has succeeded.
//
// Every result is a status code and the facts behind it; the words a user
// reads are the caller's.
#pragma once

#include "exif/PhotoDates.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TFileHandle;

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

// What came of writing one file: a status and the facts behind it, from
// which each caller makes the words its user reads.
struct TWriteResult {
    TWriteStatus Status = TWriteStatus::Written;
    // errno of the call that failed: the open (CannotOpen; Locked; ReadOnly:
    // EROFS for a read-only file system, EACCES for a file without write
    // permission), a write or the sync (IoError). 0 when none did, or when
    // a transfer ended early without one.
    int Error = 0;
    // FieldCheck: the field that is no longer a date text; IoError from a
    // write: the field whose write failed. Its EXIF tag name
    // ("DateTimeOriginal", "DateTime", "DateTimeDigitized") and file offset.
    // An IoError with neither a field nor an errno: there was no work buffer.
    std::string Field;
    std::int32_t Offset = -1;
    // IoError: every field was written, but the sync to disk failed.
    bool Unconfirmed = false;
    // HardLinked: the number of the file's names besides this one.
    std::uint64_t OtherNames = 0;
    // PartlyWritten, and NoDateField for a file whose every date tag was
    // refused: the fields left as they were, and why. Kept when a sync
    // failure turns a partly written file into an Unconfirmed IoError.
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
    // Finishes the files not finished yet: nothing written leaves the
    // batch without its sync.
    ~TWriteBatch();
    TWriteBatch(const TWriteBatch&) = delete;
    TWriteBatch& operator=(const TWriteBatch&) = delete;

    // Writes T into every recorded field of Rec's file (steps 1-5 above);
    // a file that fails any check is not written at all and keeps every
    // byte. Returns the file's index in the batch. Its status is final for
    // a failure; Written and PartlyWritten mean "written, sync pending"
    // until Finish.
    std::size_t Write(const TDatenOffset& Rec);
    // Step 6: puts the files written since the last Finish on disk and
    // settles their status (an Unconfirmed IoError when their file
    // system's sync failed).
    void Finish();

    std::size_t Count() const { return FFiles.size(); }
    const TBatchFile& File(std::size_t Index) const { return FFiles[Index]; }
    const std::string& Text() const { return FText; }
    // The number of file systems the batch has touched.
    int FileSystems() const { return FSync.Count(); }

private:
    std::string FText;
    bool FTextOk = false;
    bool FHardLinks = false;
    ExifInfo& FInfo;
    TDiskSync FSync;
    std::vector<TBatchFile> FFiles;
    std::vector<int> FSlots;  // per file: its TDiskSync slot, -1 when none
    std::size_t FSettled = 0; // files before this index have their final status
};
