// The date job: one batch of writes from start to end, as "日付を変更" and
// "元に戻す" in the window and datrelle-cli set, shift and undo run it. The
// window and the CLI differ only in how they show progress, ask to stop and
// word the outcome (exif/DateWords.h); each hands the job its rows and
// hooks and reads the outcome per row.
//
// Order of one job, with the hooks that run at each step:
//
//   plan every row (exif/DatePlan.h); none changes anything: NothingToChange,
//       no lock taken, no journal made
//   take the journal folder's lock (one writer at a time); held elsewhere:
//       Waiting(holder) once, then a few seconds' wait; still held: Busy
//   Started(Files)
//   for each distinct file k = 0 .. Files-1 (two paths of one device and
//   inode are one file, written once, taken at its first row):
//       Pump(k)           false: stop before file k; the rest untouched
//       write it (exif/WriteBatch.h: check, journal, write, read back)
//   Finish: the sync, then the journal's commit mark; the lock is released
//
// An undo is the same job over the records of one journaled batch
// (UndoJob), and the start-up check lists the batches a crash left behind
// (BatchesCutShort) so that the caller can ask before it rolls them back.
//
// No call throws; every outcome is a status with its facts.
#pragma once

#include "exif/DatePlan.h"
#include "exif/Journal.h"
#include "exif/WriteBatch.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct TJobHooks {
    // Another writer holds the journal's lock; Holder names it ("datrelle-cli
    // set, process 4242", "Datrelle, process 17"). Once, before the wait.
    std::function<void(const std::string& Holder)> Waiting;
    // After the plan and the lock, before the first file: the number of
    // distinct files to write.
    std::function<void(std::size_t Files)> Started;
    // "Let pending work run; go on?" before each file, with the number of
    // files done. False ends the job before that file: what was written
    // stays journaled and undoable.
    std::function<bool(std::size_t Done)> Pump;
};

enum class TJobStatus {
    Done,            // the batch ran (each row's outcome says what came of it)
    NothingToChange, // no row would change: nothing written, nothing journaled
    Busy,            // another writer holds the journal's lock: nothing written
    NoJournal,       // the journal folder cannot be made or locked: nothing written
};

// One row of a job: the scan's record and the dates it read.
struct TJobRow {
    const TDatenOffset* Rec = nullptr;
    const TDateTexts* Seen = nullptr;
    // A per-row set (SetEachDate): the row's own date; null for every
    // other change (and for a row of a per-row set that has none: it is
    // then left out, as the caller names it).
    const TRowDate* Own = nullptr;
    // A member of the shot of an earlier row (exif/Shots.h): that row's
    // index. It gets that row's date in a set with a step, and takes no
    // place of its own in the run of steps. None: a file of its own.
    std::size_t Shot = std::size_t(-1);
    // The file as the scan opened it for this job (TScanRow::Kept), or
    // null: the job takes it and writes through it (TWriteBatch::Write).
    // Two rows of one file: the first of them writes it, with whichever
    // row's handle the scan kept.
    TFileHandle* Kept = nullptr;
};

struct TJobResult {
    TJobStatus Status = TJobStatus::Done;
    std::string Holder;        // Busy: who holds the lock
    int Error = 0;             // NoJournal: errno
    std::string BatchId;       // the journal's batch; empty when none was made
    std::size_t Files = 0;     // distinct files handed to the batch
    std::size_t Written = 0;   // files written whole or partly, on disk
    std::size_t Failed = 0;    // files not written (each row says why)
    std::size_t Unchanged = 0; // files that held the new dates already
    bool Stopped = false;      // Pump ended the job early
};

class TDateJob {
public:
    // A job that makes Change with Options (its Journal is the job's own:
    // leave it null). Command: the batch in words for the journal ("ずらす
    // +01:00:00（12枚）", "set --date ..."). Journal: whether to journal
    // (JournalEnabled() unless a dry run).
    TDateJob(TDateChange Change, TBatchOptions Options, std::string Command, ExifInfo& Info);
    ~TDateJob();
    TDateJob(const TDateJob&) = delete;
    TDateJob& operator=(const TDateJob&) = delete;

    // Runs the whole job over Rows in their order (see the header's
    // drawing). Called once.
    TJobResult Run(std::span<const TJobRow> Rows, const TJobHooks& Hooks = {});

    // The outcome of row I (valid after Run): the batch's file for it, or
    // null for a row that was not handed to the batch (the job stopped
    // first, or nothing was to change). Rows that name one file share it.
    const TBatchFile* FileOf(std::size_t Row) const;
    // Row I names a file that an earlier row named (its outcome is that
    // row's): a caller prints it once.
    bool SameAsEarlier(std::size_t Row) const;
    // The plan of row I (valid after Run).
    const TRowPlan& PlanOf(std::size_t Row) const;
    // The job checks and writes nothing.
    bool DryRun() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// The dates a row shows after the job (File: its outcome, null for a file
// not handed to the batch): a JPEG's as read back through the writer's
// handle; a video's, a RAW or TIFF file's, a HEIF, PNG or WebP picture's
// and an XMP sidecar's from the copies written (in a dry run, that would
// be); Before, the texts the scan read, for a file not written. Zone: a
// set's fixed zone ("+hh:mm"), in which a UTC video's times are shown; ""
// shows them in the computer's zone.
TDateTexts RowTextsAfter(const TDatenOffset& Rec, const TDateTexts& Before, const TBatchFile* File,
                         bool DryRun, const std::string& Zone = {});

// One photo of an undo, as the caller reports it.
struct TUndoPhoto {
    const TJournalPhoto* Photo = nullptr; // the record (in the batch passed)
    const TBatchFile* File = nullptr;     // its restore; null: not tried
    // The record cannot be trusted (damaged, or its old bytes are no text
    // of its field's encoding, or it points where the file has no such
    // field): not restored.
    bool Damaged = false;
    std::size_t Kept = std::size_t(-1); // File's place in TUndoResult::Kept
};

struct TUndoResult {
    TJobStatus Status = TJobStatus::Done;
    std::string Holder;
    int Error = 0;
    std::string BatchId;            // the undo's own batch
    std::size_t Restored = 0;       // photos with every field back
    std::size_t Failed = 0;         // photos not restored (including damaged records)
    std::vector<TUndoPhoto> Photos; // in the batch's order
    // The journal of the batch is damaged after its last photo read:
    // photos it may have written cannot be restored (the caller says so and
    // fails).
    bool JournalDamaged = false;
    std::vector<TBatchFile> Kept; // the restores the photos point to
};

// Undoes Batch (read with its photos: FindBatch or NewestUndoable): each
// photo's fields get their old bytes back where they hold what the batch
// wrote, and the file its last-write time from before the batch. The undo is journaled in turn and
// marks Batch undone when it ends, also when no byte needed writing, so the next undo reaches the
// batch before it. Command: the undo in words for the journal. A batch of damaged records is
// reported photo by photo (Damaged), never as restored.
TUndoResult UndoJob(const TJournalBatch& Batch, ExifInfo& Info, const std::string& Command,
                    const TJobHooks& Hooks = {});

// The batches a crash left unfinished in the journal that no process is
// writing now, newest first, each with its photos: what the start-up
// question names. The journal is pruned first (only undone and old
// batches); Pruned, when given, gets how many batches that removed.
std::vector<TJournalBatch> BatchesCutShort(std::size_t* Pruned = nullptr);
