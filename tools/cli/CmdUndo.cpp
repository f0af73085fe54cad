// datrelle-cli undo: puts back what a batch of writes changed, from the
// undo journal; undo --list shows the batches kept.
//
// Each photo of the batch gets the old bytes of each field back, only in
// the very file the batch wrote (same device, inode and size) and only
// where the field still holds what the batch wrote (compare-and-swap under
// the lock); a field that holds its old bytes already is left as it is, so
// a photo a crash left with some fields new and some old is rolled back
// whole. The undo is a batch of its own, journaled as any: undoing it
// writes the undone batch again.
//
// Standard output has one line per photo restored, PATH<TAB>DATETIMEORIGINAL
// (the date it holds again; DateTime when it has none), and every photo
// not restored its "PATH: reason" line on standard error.
#include "exif/CameraClock.h"
#include "exif/DateJob.h"
#include "exif/DateWords.h"
#include "exif/ImageDates.h"
#include "exif/Journal.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/UnitMsg.h"
#include "exif/WriteBatch.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <csignal>
#include <cstdio>

namespace {

// The date a restored photo shows: its old DateTimeOriginal, else DateTime,
// else DateTimeDigitized; empty when the batch wrote only time zones. A
// video's is its movie header's creation time (else its modification time)
// as its list line shows it, read back from the file: the journal keeps
// the box times as counts, and only the file says which clock they are in.
std::string RestoredDate(const TJournalPhoto& Photo) {
    if (IsVideoPath(Photo.Path)) {
        TDatenOffset Rec;
        TDateTexts Texts;
        std::string Camera, ErrorText;
        TSkipReason Why = TSkipReason::None;
        int Error = 0;
        if (!ReadVideoFile(Photo.Path, TVideoClock::Auto, Rec, Texts, Camera, Why, Error,
                           ErrorText))
            return {};
        return !Texts.Original.empty() ? Texts.Original : Texts.DateTime;
    }
    for (const TFieldKind Kind :
         {TFieldKind::DateTimeOriginal, TFieldKind::DateTime, TFieldKind::DateTimeDigitized})
        for (const TFieldWrite& F : Photo.Fields)
            if (F.Field == Kind)
                return DateCellText(F.Old);
    return {};
}

// How many photos of Batch a camera took, by the camera key each file has
// now (the journal keeps no camera): a file that cannot be read any more
// counts for none.
std::size_t PhotosOfCamera(const TJournalBatch& Listed, const std::string& Camera) {
    TJournalBatch Batch;
    if (!ReadJournal(Listed.FileName, Batch))
        return 0;
    ExifInfo Info;
    InitExifInfo(Info);
    std::size_t Count = 0;
    for (const TJournalPhoto& Photo : Batch.Photos)
        if (ReadExifHeader(Photo.Path, Info, TExifMode::AllExif) &&
            SameCamera(CameraKeyOf(Info), Camera))
            ++Count;
        else if (TDatenOffset Rec; IsRawPath(Photo.Path)) {
            TDateTexts Texts;
            std::string Key, Text;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            if (ReadRawFile(Photo.Path, Rec, Texts, Key, Why, Error, Text) &&
                SameCamera(Key, Camera))
                ++Count;
        } else if (IsVideoPath(Photo.Path)) {
            // A video's camera is its make and model keys.
            TDateTexts Texts;
            std::string Key, Text;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            if (ReadVideoFile(Photo.Path, TVideoClock::Auto, Rec, Texts, Key, Why, Error, Text) &&
                SameCamera(Key, Camera))
                ++Count;
        } else if (IsImagePath(Photo.Path)) {
            // A HEIF, PNG or WebP photo's camera is its EXIF block's.
            TDateTexts Texts;
            std::string Key, Text;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            if (ReadImageFile(Photo.Path, Rec, Texts, Key, Why, Error, Text) &&
                SameCamera(Key, Camera))
                ++Count;
        }
    DoneExifInfo(Info);
    return Count;
}

// BATCH<TAB>TIME<TAB>PHOTOS<TAB>STATE<TAB>COMMAND, newest first. With a
// camera, only the batches that wrote photos of it, PHOTOS counting those.
int ListBatchesOut(const TCliArgs& Args) {
    std::string Text;
    for (const TJournalBatch& B : ListBatches(JournalFolder())) {
        std::size_t Photos = B.PhotoCount;
        if (Args.HasCamera && (Photos = PhotosOfCamera(B, Args.Camera)) == 0)
            continue;
        Text += B.Id + "\t" + JournalTimeText(B.Time) + "\t" + std::to_string(Photos) + "\t" +
                BatchStateName(B.State()) + "\t" + B.Command + "\n";
    }
    if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size() ||
        std::fflush(stdout) != 0) {
        std::perror("datrelle-cli: cannot write standard output");
        return 1;
    }
    return 0;
}

} // namespace

int RunUndo(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Undo, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (Args.Operands.size() > (Args.List ? 0u : 1u))
        return UsageError(Args.List ? "undo --list takes no BATCH"
                                    : "undo takes at most one BATCH");
    if (!JournalEnabled())
        return UsageError("the undo journal is turned off (DATRELLE_JOURNAL=off)");
    std::signal(SIGPIPE, SIG_IGN);
    if (Args.HasCamera && !Args.List)
        return UsageError("--camera belongs to undo --list: an undo puts back a whole batch");
    if (Args.List)
        return ListBatchesOut(Args);

    JournalAtStart();
    const std::string Folder = JournalFolder();
    TJournalBatch Batch;
    if (!Args.Operands.empty()) {
        if (!FindBatch(Folder, Args.Operands[0], Batch))
            return UsageError("no batch '" + Args.Operands[0] +
                              "' in the journal (see 'datrelle-cli undo --list')");
        if (Batch.InProgress)
            return UsageError("batch " + Batch.Id + " is being written by another process");
    } else if (!NewestUndoable(Folder, Batch)) {
        std::fputs("datrelle-cli: nothing to undo\n", stderr);
        return 2;
    }
    if (Batch.Torn)
        std::fprintf(stderr,
                     "datrelle-cli: batch %s ends in a record cut short, which is left out (its "
                     "photo was not written)\n",
                     Batch.Id.c_str());

    TLineOutput Out;
    ExifInfo Info;
    InitExifInfo(Info);
    int Failed = 0;
    {
        std::unique_ptr<TProgress> Progress;
        const TUndoResult Undo =
            UndoJob(Batch, Info, "undo " + Batch.Id, WriteJobHooks("undo", Progress));
        Progress.reset();
        if (Undo.Status != TJobStatus::Done) {
            DoneExifInfo(Info);
            std::fprintf(stderr, "datrelle-cli: %s\n",
                         Undo.Status == TJobStatus::Busy
                             ? BusyWords(EscapePath(Undo.Holder), LangEnglish).c_str()
                             : ("the undo journal folder cannot be used (" +
                                ErrnoWords(Undo.Error, LangEnglish) + "); nothing was written")
                                   .c_str());
            return 1;
        }
        TProgress Quiet("undo", 0);
        for (const TUndoPhoto& P : Undo.Photos) {
            const TJournalPhoto& Photo = *P.Photo;
            if (P.File != nullptr && P.File->Result.Ok()) {
                Out.Restored(Photo.Path, RestoredDate(Photo));
                continue;
            }
            ++Failed;
            ReportFile(Quiet, Out, Photo.Path,
                       P.Damaged ? std::string("its journal record cannot be trusted (not the "
                                               "date texts of its fields at their places); not "
                                               "restored")
                                 : UndoFailureWords(P.File->Result, LangEnglish));
        }
        if (Undo.JournalDamaged) {
            ++Failed;
            Quiet.Clear();
            Out.Flush();
            std::fprintf(stderr, "datrelle-cli: %s\n",
                         DamagedAfterWords(Batch.Id, Batch.DamagedAfter, LangEnglish).c_str());
        }
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
