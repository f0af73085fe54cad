// The date job and the undo job; the order of one job is drawn in DateJob.h.
#include "exif/DateJob.h"

#include "exif/DateCopies.h"
#include "exif/DateField.h"
#include "exif/ImageDates.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/XmpSidecar.h"
#include "platform/TFileHandle.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <utility>

namespace {

// How long a job waits for another writer to finish before it gives up:
// long enough for a small batch of the other writer to end, short enough
// that the user is not left looking at a window that does nothing.
constexpr int LockWaitMs = 3000;

constexpr std::size_t None = std::size_t(-1);

// Takes the journal folder's lock for Command; false with the outcome in
// Status, Holder and Error when it cannot be had.
bool TakeLock(TJournalLock& Lock, const std::string& Folder, const std::string& Command,
              const TJobHooks& Hooks, TJobStatus& Status, std::string& Holder, int& Error) {
    if (Folder.empty()) {
        Status = TJobStatus::NoJournal;
        Error = ENOENT;
        return false;
    }
    if (Lock.Acquire(Folder, Command, LockWaitMs, Hooks.Waiting))
        return true;
    if (Lock.Error() != 0) {
        Status = TJobStatus::NoJournal;
        Error = Lock.Error();
    } else {
        Status = TJobStatus::Busy;
        Holder = Lock.Holder();
    }
    return false;
}

} // namespace

struct TDateJob::TState {
    TDateChange Change;
    TBatchOptions Options;
    std::string Command;
    ExifInfo& Info;
    std::vector<TRowPlan> Plans;
    std::vector<std::size_t> Files; // per row: its file in the batch, None when not handed to it
    std::vector<bool> Earlier;      // per row: its file was an earlier row's
    std::unique_ptr<TJournal> Journal;
    std::unique_ptr<TWriteBatch> Batch;
    bool Ran = false;
};

TDateJob::TDateJob(TDateChange Change, TBatchOptions Options, std::string Command, ExifInfo& Info)
    : F(new TState{std::move(Change),
                   std::move(Options),
                   std::move(Command),
                   Info,
                   {},
                   {},
                   {},
                   {},
                   {},
                   false}) {
    F->Options.Journal = nullptr;
}

TDateJob::~TDateJob() = default;

TJobResult TDateJob::Run(std::span<const TJobRow> Rows, const TJobHooks& Hooks) {
    TJobResult Out;
    if (F->Ran)
        return Out;
    F->Ran = true;
    F->Files.assign(Rows.size(), None);
    F->Earlier.assign(Rows.size(), false);
    F->Plans.clear();
    F->Plans.reserve(Rows.size());

    // The plan first: a job that would change nothing takes no lock and
    // leaves no journal. A row the plan refuses still goes to the batch,
    // which reports it.
    bool Anything = false;
    // Each row's place in a set's run of steps: a file of its own takes the
    // next one, a member of a shot its file's (the plan counts rows; the
    // batch counts the distinct files, which the same file named twice
    // makes fewer).
    std::vector<std::size_t> Places(Rows.size(), 0);
    for (std::size_t K = 0, Next = 0; K < Rows.size(); ++K) {
        Places[K] = Rows[K].Shot < K ? Places[Rows[K].Shot] : Next++;
        const TDatenOffset& Rec = *Rows[K].Rec;
        F->Plans.push_back(
            PlanRow(Rec, Rows[K].Seen, F->Change, F->Options.Zone, Places[K], Rows[K].Own));
        // A date the reader refused is a field left alone that the batch
        // must name, not a photo with nothing to do.
        const bool Refused = Rec.RefOriginal.Why != TDateRefusal::None ||
                             Rec.RefDateTime.Why != TDateRefusal::None ||
                             Rec.RefDigitized.Why != TDateRefusal::None;
        // A video's dates are all copies, looked at under the lock, and so
        // are a sidecar's; a RAW, TIFF, HEIF, PNG or WebP photo's EXIF
        // fields are copies too.
        const bool Video =
            ((Rec.Video || Rec.Sidecar) && !F->Options.ExifOnly) || Rec.Tiff || Rec.Image;
        Anything =
            Anything || !F->Plans.back().Ok() || F->Plans.back().Changes() || Refused || Video;
    }
    if (Rows.empty())
        return Out;
    // Without the copies the plan knows it all; with them a file whose EXIF
    // dates hold the change may still hold other copies, seen under the lock.
    if (!ChangeMovesDates(F->Change) || (!Anything && F->Options.ExifOnly)) {
        Out.Status = TJobStatus::NothingToChange;
        return Out;
    }

    const bool Journaled = !F->Options.DryRun && JournalEnabled();
    const std::string Folder = JournalFolder();
    TJournalLock Lock;
    if (Journaled) {
        if (!TakeLock(Lock, Folder, F->Command, Hooks, Out.Status, Out.Holder, Out.Error))
            return Out;
        F->Journal = std::make_unique<TJournal>(Folder, F->Command);
        F->Options.Journal = F->Journal.get();
    }
    F->Batch = std::make_unique<TWriteBatch>(F->Change, F->Info, F->Options);
    if (Hooks.Started)
        Hooks.Started(Rows.size());
    // A file that rows name twice is written at its first row, whichever
    // of its names the scan kept open (readers of a pool may reach a later
    // name first): the handle goes to that row.
    std::vector<TFileHandle*> Kept(Rows.size(), nullptr);
    {
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> First;
        for (std::size_t K = 0; K < Rows.size(); ++K) {
            Kept[K] = Rows[K].Kept != nullptr && Rows[K].Kept->IsOpen() ? Rows[K].Kept : nullptr;
            const TDatenOffset& Rec = *Rows[K].Rec;
            if (Rec.Length < 0)
                continue;
            const auto [It, New] = First.try_emplace({Rec.Device, Rec.Inode}, K);
            if (!New && Kept[It->second] == nullptr)
                std::swap(Kept[It->second], Kept[K]);
        }
    }
    std::set<std::size_t> Taken;
    std::size_t Next = 0;
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        if (Hooks.Pump && !Hooks.Pump(K)) {
            Out.Stopped = true;
            break;
        }
        const bool Member = Rows[K].Shot < K;
        const std::size_t Place = Member ? Places[Rows[K].Shot] : Next;
        const std::size_t Before = F->Batch->Count();
        const std::size_t Index =
            Rows[K].Seen == nullptr ? F->Batch->Write(*Rows[K].Rec, Place)
            : Rows[K].Own != nullptr
                ? F->Batch->Write(*Rows[K].Rec, *Rows[K].Seen, *Rows[K].Own, Place, Kept[K])
                : F->Batch->Write(*Rows[K].Rec, *Rows[K].Seen, Place, Kept[K]);
        if (!Member && Index >= Before)
            ++Next;
        Places[K] = Place;
        F->Files[K] = Index;
        F->Earlier[K] = !Taken.insert(Index).second;
    }
    // The sync, then the commit mark; only then is the lock given up.
    F->Batch->Finish();
    if (F->Journal) {
        Out.BatchId = F->Journal->Created() ? F->Journal->Id() : std::string();
        F->Journal->Close();
    }
    Lock.Release();

    Out.Files = Taken.size();
    for (const std::size_t Index : Taken) {
        const TWriteResult& R = F->Batch->File(Index).Result;
        if (R.Wrote())
            ++Out.Written;
        else if (R.Status == TWriteStatus::Unchanged ||
                 (R.Status == TWriteStatus::NoDateField && R.Refused.empty()))
            ++Out.Unchanged;
        else
            ++Out.Failed;
    }
    // Every file held the change already (a dry run says what it would do).
    if (Out.Written == 0 && Out.Failed == 0 && !Out.Stopped && !F->Options.DryRun)
        Out.Status = TJobStatus::NothingToChange;
    return Out;
}

const TBatchFile* TDateJob::FileOf(std::size_t Row) const {
    if (!F->Batch || Row >= F->Files.size() || F->Files[Row] == None)
        return nullptr;
    return &F->Batch->File(F->Files[Row]);
}

bool TDateJob::SameAsEarlier(std::size_t Row) const {
    return Row < F->Earlier.size() && F->Earlier[Row];
}

const TRowPlan& TDateJob::PlanOf(std::size_t Row) const {
    return F->Plans[Row];
}

bool TDateJob::DryRun() const {
    return F->Options.DryRun;
}

TDateTexts RowTextsAfter(const TDatenOffset& Rec, const TDateTexts& Before, const TBatchFile* File,
                         bool DryRun, const std::string& Zone) {
    const bool Changes = File != nullptr && (File->ReadBack || (DryRun && !File->Fields.empty()));
    if (!Changes)
        return Before;
    // A video's dates are its box times, as its clock shows them.
    if (Rec.Video)
        return VideoTextsAfter(Rec, Before, File->Fields, Zone);
    if (Rec.Tiff)
        return RawTextsAfter(Before, File->Fields);
    if (Rec.Image)
        return ImageTextsAfter(Before, File->Fields);
    if (Rec.Sidecar)
        return SidecarTextsAfter(Before, File->Fields);
    return File->Texts;
}

// ---- Undo ------------------------------------------------------------------

namespace {

// Whether a journal record may be put back: each field of a kind the model
// knows, its old and new bytes texts of the kind's encoding (a record made
// up with valid checksums must never write arbitrary bytes), and, where the
// file at its path is the file the batch wrote and can be read, lying at a
// position the reader finds for that kind in the file today.
bool Trusted(const TJournalPhoto& Photo, ExifInfo& Info) {
    for (const TFieldWrite& W : Photo.Fields) {
        const TFieldInfo* I = FieldInfoOf(W.Field);
        if (I == nullptr || !FieldTextValid(I->Encoding, W.Old) ||
            !FieldTextValid(I->Encoding, W.New) || W.Offset < 0)
            return false;
    }
    TFileHandle File;
    TFileStamp Stamp;
    if (!File.OpenNoFollow(Photo.Path, TFileMode::ReadUnlocked) || !File.Stamp(Stamp) ||
        Stamp.Device != Photo.Device || Stamp.Inode != Photo.Inode || Stamp.Size != Photo.Size)
        return true; // another file now: the restore refuses it by itself
    // A video, or a HEIF, PNG or WebP photo, has no JPEG EXIF fields: its
    // places are all copies.
    bool Video = false;
    {
        TFileSource Head(File, std::uint64_t(Photo.Size));
        // A RAW, TIFF, HEIF, PNG or WebP file's EXIF fields are copies too,
        // and so are an XMP sidecar's dates.
        Video = RawFormatOf(Head) != TRawFormat::None ||
                SniffImageFormat(Head) != TImageFormat::None || LooksLikeQuickTime(Head) ||
                LooksLikeXmpSidecar(Head);
    }
    File.Close();
    if (!Video && !ReadExifHeader(Photo.Path, Info, TExifMode::AllExif) &&
        Info.Skip != TSkipReason::NoThumbnail && Info.Skip != TSkipReason::ThumbUndecodable)
        return false;
    const TDatenOffset Rec = Video ? TDatenOffset{} : MakeDatenOffset(Photo.Path, Info);
    const std::pair<TFieldKind, std::int32_t> Places[FieldKindCount] = {
        {TFieldKind::DateTimeOriginal, Rec.OfsOriginal},
        {TFieldKind::DateTime, Rec.OfsDateTime},
        {TFieldKind::DateTimeDigitized, Rec.OfsDigitized},
        {TFieldKind::OffsetTimeOriginal, Rec.OfsZoneOriginal},
        {TFieldKind::OffsetTime, Rec.OfsZoneDateTime},
        {TFieldKind::OffsetTimeDigitized, Rec.OfsZoneDigitized}};
    std::vector<std::pair<TFieldKind, std::int64_t>> Copies;
    {
        TFileHandle Again;
        TDateCopies Found;
        if (Again.OpenNoFollow(Photo.Path, TFileMode::ReadUnlocked)) {
            TFileSource Source(Again, std::uint64_t(Photo.Size));
            if (FindDateCopies(Source, TVideoClock::Auto, Found)) {
                for (const TDateCopy& C : Found.Copies) {
                    Copies.emplace_back(C.Kind, C.Offset);
                    if (C.TimeOffset >= 0)
                        Copies.emplace_back(C.TimeKind, C.TimeOffset);
                }
                for (const TCopyDigest& D : Found.Digests)
                    Copies.emplace_back(D.Kind, D.Offset);
            }
        }
    }
    for (const TFieldWrite& W : Photo.Fields) {
        bool Found = false;
        for (const auto& [Kind, Offset] : Places)
            Found = Found || (Kind == W.Field && Offset >= 0 && Offset == W.Offset);
        for (const auto& [Kind, Offset] : Copies)
            Found = Found || (Kind == W.Field && Offset == W.Offset);
        if (!Found)
            return false;
    }
    return true;
}

} // namespace

TUndoResult UndoJob(const TJournalBatch& Batch, ExifInfo& Info, const std::string& Command,
                    const TJobHooks& Hooks) {
    TUndoResult Out;
    const std::string Folder = JournalFolder();
    TJournalLock Lock;
    if (!TakeLock(Lock, Folder, Command, Hooks, Out.Status, Out.Holder, Out.Error))
        return Out;

    Out.Photos.resize(Batch.Photos.size());
    std::vector<std::size_t> Files(Batch.Photos.size(), None);
    TJournal Journal(Folder, Command, Batch.Id);
    TBatchOptions Options;
    Options.Journal = &Journal;
    // The batch wrote these files: they are put back under every name.
    Options.HardLinks = true;
    {
        TWriteBatch Undo(RestoreDates(), Info, Options);
        if (Hooks.Started)
            Hooks.Started(Batch.Photos.size());
        // Newest record first: a photo a batch of old wrote twice gets its
        // first old bytes back last. An undo is not stopped halfway: a batch
        // half undone would be neither.
        for (std::size_t Done = 0; Done < Batch.Photos.size(); ++Done) {
            const std::size_t I = Batch.Photos.size() - 1 - Done;
            if (Hooks.Pump)
                Hooks.Pump(Done);
            Out.Photos[I].Photo = &Batch.Photos[I];
            if (!Batch.Photos[I].Trusted || !Trusted(Batch.Photos[I], Info)) {
                Out.Photos[I].Damaged = true;
                continue;
            }
            Files[I] = Undo.Write(Batch.Photos[I]);
        }
        Undo.Finish();
        bool Synced = true;
        for (std::size_t I = 0; I < Files.size(); ++I) {
            if (Files[I] == None)
                continue;
            Out.Photos[I].File = &Undo.File(Files[I]);
            Synced = Synced && !Out.Photos[I].File->Result.Unconfirmed &&
                     !Out.Photos[I].File->Result.RollbackFailed;
        }
        // An undo that had nothing to write (its photos hold their old bytes
        // already, or changed since) still marks the batch undone, so that
        // the next undo reaches the batch before it.
        if (Synced && !Journal.Created())
            Journal.Commit();
        // The outcomes live in the restore batch, which ends here: keep them.
        Out.Kept.reserve(Files.size());
        for (std::size_t I = 0; I < Files.size(); ++I)
            if (Out.Photos[I].File != nullptr) {
                Out.Kept.push_back(*Out.Photos[I].File);
                Out.Photos[I].File = nullptr;
                Out.Photos[I].Kept = Out.Kept.size() - 1;
            }
    }
    Out.BatchId = Journal.Created() ? Journal.Id() : std::string();
    Journal.Close();
    Out.JournalDamaged = Batch.Damaged;
    Lock.Release();
    for (TUndoPhoto& P : Out.Photos) {
        if (P.Kept != None)
            P.File = &Out.Kept[P.Kept];
        if (P.File != nullptr && P.File->Result.Ok())
            ++Out.Restored;
        else
            ++Out.Failed;
    }
    return Out;
}

std::vector<TJournalBatch> BatchesCutShort(std::size_t* Pruned) {
    std::vector<TJournalBatch> Out;
    if (!JournalEnabled())
        return Out;
    const std::string Folder = JournalFolder();
    // Pruned only while no other writer runs: one that does is left to it.
    TJournalLock Lock;
    std::size_t Removed = 0;
    if (Lock.Acquire(Folder, "prune", 0)) {
        Removed = PruneJournal(Folder, JournalNow()).Batches;
        Lock.Release();
    }
    if (Pruned != nullptr)
        *Pruned = Removed;
    const std::vector<TJournalBatch> All = ListBatches(Folder);
    std::set<std::string> Taken;
    for (const TJournalBatch& B : All) {
        // A damaged batch is no crash's trace: the next undo takes it and
        // says what it cannot restore, the start-up question does not.
        if (B.State() != TBatchState::Unfinished || B.InProgress || B.Damaged)
            continue;
        // An undo cut short is finished, not rolled back: the batch it was
        // undoing is undone again (what it already put back is skipped),
        // unless a later undo has done so.
        std::string Id = B.Id;
        if (!B.Undoes.empty()) {
            const auto Target = std::find_if(
                All.begin(), All.end(), [&](const TJournalBatch& T) { return T.Id == B.Undoes; });
            if (Target == All.end() || Target->State() == TBatchState::Undone)
                continue;
            Id = Target->Id;
        }
        TJournalBatch Whole;
        if (Taken.insert(Id).second && FindBatch(Folder, Id, Whole))
            Out.push_back(std::move(Whole));
    }
    return Out;
}
