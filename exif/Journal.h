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
#include <string>
#include <vector>

// One photo of a batch: who it was when it was written, and each field's
// old and new bytes (TFieldWrite: tag name, offset, 19 bytes for a date, 6
// for a time zone).
struct TJournalPhoto {
    std::string Path;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0; // ns since the epoch, before the write
    std::vector<TFieldWrite> Fields;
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
    bool Torn = false;       // a record at the end was cut short or damaged
    bool InProgress = false; // another process is writing it now (its lock is held)
    std::int64_t Bytes = 0;  // the file's size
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
// first Sync with photos to keep: a batch that writes nothing leaves no file.
class TJournal {
public:
    TJournal(std::string Folder, std::string Command, std::string Undoes = {});
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Keeps the record of a photo about to be written (in memory until Sync).
    void Add(const TJournalPhoto& Photo);
    // Puts every record added so far on disk: creates the folder (0700) and
    // the file (0600) when needed, appends, fdatasync. False, Error set,
    // when any step fails: the photos added must then not be written.
    bool Sync();
    // Appends the commit mark and puts it on disk; only after the photos'
    // own sync has succeeded. Nothing when no file was made.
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
    int FError = 0;
};

// Reads one journal file. Photos: keep the photo records (else only
// counted). False when the file cannot be read or is not a journal (no
// magic, another version, a damaged header); a damaged record after the
// header ends the reading there (Torn), as a write cut short leaves it.
bool ReadJournal(const std::string& FileName, TJournalBatch& Batch, bool Photos = true);

// Every batch in Folder, newest first (photos not loaded), with UndoneBy.
std::vector<TJournalBatch> ListBatches(const std::string& Folder);

// What is kept: batches younger than MaxAge, the newest MaxBatches, while
// their files add up to at most MaxBytes. Unfinished batches are always
// kept (and counted).
struct TPruneLimits {
    std::int64_t MaxAge = std::int64_t(90) * 86400 * 1000000000; // ns
    std::size_t MaxBatches = 1000;
    std::int64_t MaxBytes = std::int64_t(64) << 20;
};
// Removes the batches beyond the limits; Now in ns since the epoch. The
// number of files removed.
std::size_t PruneJournal(const std::string& Folder, std::int64_t Now,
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
// newest first: what a crash left behind.
std::vector<TJournalBatch> UnfinishedBatches(const std::string& Folder);
// The batch an undo without a name takes: the newest set or shift (not an
// undo) that is not undone and not being written by another process, so
// that undo after undo walks back through the batches; an undo is undone
// (its batch written again) by naming it. An undo cut short leaves the
// batch it was undoing not undone: the next undo finishes it. False when
// there is none.
bool NewestUndoable(const std::string& Folder, TJournalBatch& Batch);
// The batch Id of Folder with its photos and state. False when there is none.
bool FindBatch(const std::string& Folder, const std::string& Id, TJournalBatch& Batch);
