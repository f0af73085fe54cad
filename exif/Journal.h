// The undo journal: what every batch of writes changed, kept before the
// change, so that a batch can be undone exactly and one cut short by a
// crash can be rolled back. One file per batch (a set, a shift, an undo, a
// press of "日付を変更") in JournalFolder(); its byte format is drawn at the
// top of Journal.cpp.
//
// Write-ahead: the records of the photos a batch is about to write are on
// disk (fdatasync) before the first byte of any of them is written; a
// commit mark follows once the batch's own sync has succeeded. A batch
// whose file lacks the mark was cut short. While a batch is being written
// its file holds an exclusive flock, so another process can tell a batch
// in progress from one whose writer died.
//
// No call throws; failures are results with errno kept.
#pragma once

#include "exif/WriteBatch.h"
#include "platform/TFileHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The largest payload of one record (a photo's path, up to PATH_MAX, and
// its few fields take a few KiB; a header's command in words is cut to
// fit). A stated length beyond it is damage, never an allocation.
constexpr std::size_t JournalMaxRecord = std::size_t(64) << 10;

// One photo of a batch: who it was when it was written, and each field's
// old and new bytes (TFieldWrite: its kind, offset, EncodedLength bytes of
// its encoding).
struct TJournalPhoto {
    std::string Path;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0; // ns since the epoch, before the write
    // Empty when the record is not Trusted: nothing of it can be put back.
    std::vector<TFieldWrite> Fields;
    // False for a record that is whole (its checksum holds) but that no
    // writer of this program makes: a field of a kind unknown here, of
    // another encoding or length than its kind's, old or new bytes that are
    // no text of the encoding (FieldTextValid), fields that overlap or
    // repeat a kind, an empty path or one with a zero byte. Such a record
    // is kept (its path, its identity) so that an undo can name it, but
    // its fields are dropped: a crafted journal cannot make an undo write
    // bytes that are no date.
    bool Trusted = true;
    friend bool operator==(const TJournalPhoto&, const TJournalPhoto&) = default;
};

enum class TBatchState { Committed, Unfinished, Undone };
const char* BatchStateName(TBatchState State); // "committed", "unfinished", "undone"

// A batch as read back from its file.
struct TJournalBatch {
    std::string Id;        // as in "20261215-160319-123456" (UTC, microseconds)
    std::string FileName;  // the journal file
    std::int64_t Time = 0; // ns since the epoch, when the batch began
    std::string Command;   // the command in words
    std::string Undoes;    // the batch this one undoes; empty for a set or shift
    std::vector<TJournalPhoto> Photos;
    std::size_t PhotoCount = 0; // kept also when the photos were not loaded
    bool Committed = false;     // a commit mark follows the last photo
    // The undo batch that undid this one: committed and not undone itself
    // (ListBatches; an undo of the undo makes this batch committed again).
    std::string UndoneBy;
    // The file ends in a record cut short or failing its checksum (or in
    // zero bytes) with no whole record after it: what a crash in the
    // middle of an append leaves. The records before it are the batch
    // (the photos past them had not been written).
    bool Torn = false;
    // A bad record with more of the file after it (a whole record starts
    // somewhere behind it), a whole record that cannot be decoded, or one
    // of a type no writer makes: not a crash's trace but damage. Reading
    // stops there: Photos holds the DamagedAfter photo records read before
    // it, and the photos of the batch after them cannot be known, so they
    // cannot be restored. Also set when a read fails after the header, or
    // when the damage cannot be told from a torn tail within the reader's
    // bounds. A damaged batch is never Committed (its end is unknown): it
    // reads as unfinished unless undone.
    bool Damaged = false;
    std::size_t DamagedAfter = 0;
    std::size_t Distrusted = 0; // photo records read that are not Trusted
    std::uint8_t Version = 0;   // of the file's format (1 or 2)
    bool InProgress = false;    // another process is writing it now (its lock is held)
    std::int64_t Bytes = 0;     // the file's size
    TBatchState State() const {
        return !UndoneBy.empty() ? TBatchState::Undone
               : Committed       ? TBatchState::Committed
                                 : TBatchState::Unfinished;
    }
};

// $XDG_STATE_HOME/datrelle/journal (when XDG_STATE_HOME is an absolute
// path), else $HOME/.local/state/datrelle/journal; empty without either.
std::string JournalFolder();

// Whether batches are journaled: always, unless DATRELLE_JOURNAL=off (a
// switch for measuring what the journal costs, not for users).
bool JournalEnabled();

// The journal of one batch as it is written. Nothing is created until the
// first Sync with photos to keep: a set or shift that writes nothing leaves
// no file. An undo (Undoes not empty) makes its file at Commit also when it
// had no photo to write, so that the batch it undid reads as undone.
class TJournal {
public:
    TJournal(std::string Folder, std::string Command, std::string Undoes = {});
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Keeps the record of a photo about to be written (in memory until
    // Sync). A record beyond JournalMaxRecord (a path far beyond PATH_MAX)
    // is refused: Error becomes ENAMETOOLONG and Sync fails.
    void Add(const TJournalPhoto& Photo);
    // Puts every record added so far on disk: creates the folder (0700) and
    // the file (0600) when needed, appends, fdatasync. False, Error set,
    // when any step fails: the photos added must then not be written.
    bool Sync();
    // Appends the commit mark and puts it on disk; only after the photos'
    // own sync has succeeded. For a set or shift, nothing when no file was
    // made (false); an undo makes its file first when it has none.
    bool Commit();

    // Ends the batch's hold on its file (the lock others see): after its
    // commit, before the journal is read again by the same process.
    void Close();

    bool Created() const { return FFd >= 0; }
    const std::string& Id() const { return FId; }
    const std::string& FileName() const { return FFileName; }
    std::size_t Photos() const { return FPhotos; }
    int Error() const { return FError; }

private:
    bool Create();
    bool Append(const std::string& Bytes);

    std::string FFolder;
    std::string FCommand;
    std::string FUndoes;
    std::string FId;
    std::string FFileName;
    std::string FPending;  // encoded records not yet on disk
    std::string FLastPath; // the last photo's path: the next shares its prefix
    std::size_t FPhotos = 0;
    int FFd = -1;
    bool FMade = false; // the file was made (it may be closed since)
    int FError = 0;
};

// Reads one journal file (format version 2, or 1 as written before). The
// file is read in pieces of bounded size, whatever its size says; holes of
// a sparse file are skipped, not read. Photos: keep the photo records
// (else only counted). False when the file cannot be read or is not a
// journal (no magic, another version, a header cut short or damaged, a
// batch id that is not one). A bad record after the header ends the
// reading: Torn when it is a crash's cut-short tail, else Damaged.
bool ReadJournal(const std::string& FileName, TJournalBatch& Batch, bool Photos = true);
// The same over the bytes of a journal file in memory (Bytes is their
// number; FileName and InProgress stay empty).
bool ReadJournalBytes(std::span<const std::uint8_t> Bytes, TJournalBatch& Batch,
                      bool Photos = true);

// Every batch in Folder, newest first (photos not loaded), with UndoneBy.
std::vector<TJournalBatch> ListBatches(const std::string& Folder);

// What pruning may remove. A batch that is not undone is never removed
// for the count or the size: while there are more than MaxBatches
// batches, or their files add up to more than MaxBytes, the oldest undone
// batches go, each with the undo batch that undid it. A finished batch
// (committed and whole, or undone) older than MaxAge goes as well.
// Unfinished, damaged and in-progress batches always stay (and count).
// An undo batch never goes while the batch it undid stays: that batch
// would read as not undone again.
struct TPruneLimits {
    std::int64_t MaxAge = std::int64_t(90) * 86400 * 1000000000; // ns
    std::size_t MaxBatches = 1000;
    std::int64_t MaxBytes = std::int64_t(64) << 20;
};
// What a pruning removed.
struct TPruneReport {
    std::size_t Batches = 0;      // files removed
    std::int64_t Bytes = 0;       // their sizes added up
    std::vector<std::string> Ids; // their batches, oldest first
    std::size_t Count() const { return Batches; }
    // As the number of files removed, as PruneJournal returned it before.
    operator std::size_t() const { return Batches; }
};
// Removes the batches beyond the limits; Now in ns since the epoch.
TPruneReport PruneJournal(const std::string& Folder, std::int64_t Now,
                          const TPruneLimits& Limits = {});

// The current time in ns since the epoch.
std::int64_t JournalNow();
// A batch's time as local "YYYY-MM-DD HH:MM:SS".
std::string JournalTimeText(std::int64_t Time);

// The record of a photo written by a batch (TBatchFile::Fields, with the
// file's identity as it was before the write).
TJournalPhoto JournalPhotoOf(const std::string& Path, const TFileStamp& Before,
                             const std::vector<TFieldWrite>& Fields);

// The unfinished batches of Folder that no other process is writing,
// newest first: what a crash left behind. A damaged batch is not among
// them (its end cannot be read, so whether it was cut short is unknown);
// undo still takes it, and reports what it cannot restore.
std::vector<TJournalBatch> UnfinishedBatches(const std::string& Folder);
// The batch an undo without a name takes: the newest set or shift (not an
// undo) that is not undone and not being written by another process, so
// that undo after undo walks back through the batches; an undo is undone
// (its batch written again) by naming it. An undo cut short leaves the
// batch it was undoing not undone: the next undo finishes it. False when
// there is none.
bool NewestUndoable(const std::string& Folder, TJournalBatch& Batch);
// The batch Id of Folder with its photos and state, whatever its state
// (an unfinished one too). False when there is none.
bool FindBatch(const std::string& Folder, const std::string& Id, TJournalBatch& Batch);

// One writer at a time in a journal folder: an exclusive flock on its lock
// file, which names its holder ("datrelle-cli set, process 4242") so that
// a second writer can say who it waits for. The lock goes with the object
// (or with its process). Two objects conflict also within one process.
class TJournalLock {
public:
    TJournalLock() = default;
    ~TJournalLock();
    TJournalLock(const TJournalLock&) = delete;
    TJournalLock& operator=(const TJournalLock&) = delete;

    // Takes the lock of Folder (made 0700 when missing; the lock file
    // 0600, never through a symbolic link), waiting up to WaitMs
    // milliseconds while another holds it; Waiting(holder) is called once
    // before that wait. Who: the writer in words, as the holder's
    // description begins. False when the lock stays held (Busy, Holder) or
    // cannot be taken (Error).
    bool Acquire(const std::string& Folder, const std::string& Who, int WaitMs,
                 const std::function<void(const std::string& Holder)>& Waiting = {});
    void Release();

    bool Held() const { return FFd >= 0; }
    // After a refused Acquire: another holds the lock.
    bool Busy() const { return FBusy; }
    // Who holds it, as its lock file says (control characters replaced,
    // at most 512 bytes read), or "another process" when it says nothing
    // readable.
    const std::string& Holder() const { return FHolder; }
    // errno when the folder or the lock file cannot be made, opened or
    // locked; 0 when the lock was only busy.
    int Error() const { return FError; }

private:
    int FFd = -1;
    bool FBusy = false;
    int FError = 0;
    std::string FHolder;
};
