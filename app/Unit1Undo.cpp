// The main window's "元に戻す" and the question at start after a crash: a
// batch of the undo journal is undone by a restore batch of the core (each
// field put back only where it still holds what the batch wrote), which is
// journaled in turn; the rows of the files it touched are then read again.
#include "app/Unit1.h"

#include "exif/DateWords.h"
#include "exif/Journal.h"
#include "exif/PhotoDates.h"
#include "exif/UnitMsg.h"
#include "exif/WriteBatch.h"

#include <QAction>

#include <map>
#include <vector>

namespace {

// At most this many photos are named in the message about photos outside
// the list; the rest are counted.
constexpr std::size_t NamedFailures = 10;

std::string UndoFailureText(const TWriteResult& R) {
    return UndoFailureWords(R, LangJapanese);
}

} // namespace

void TForm1::UpdateUndoAction() {
    TJournalBatch Batch;
    MnUndo->setEnabled(JournalEnabled() && NewestUndoable(JournalFolder(), Batch));
}

void TForm1::UndoLast() {
    // Not in the middle of a write that lets messages run: its batch is
    // still being written.
    if (FWriting)
        return;
    TJournalBatch Batch;
    if (JournalEnabled() && NewestUndoable(JournalFolder(), Batch))
        UndoBatch(Batch);
    UpdateUndoAction();
}

void TForm1::CheckUnfinished() {
    if (!JournalEnabled())
        return;
    const std::string Folder = JournalFolder();
    PruneJournal(Folder, JournalNow());
    const std::vector<TJournalBatch> Left = UnfinishedBatches(Folder);
    if (!Left.empty() &&
        AskYesNo(QStringLiteral("前回の日付変更が途中で終わっています。元に戻しますか?"))) {
        for (const TJournalBatch& B : Left) {
            TJournalBatch Whole;
            if (FindBatch(Folder, B.Id, Whole))
                UndoBatch(Whole);
        }
    }
    UpdateUndoAction();
}

void TForm1::UndoBatch(const TJournalBatch& Batch) {
    TJournal Journal(JournalFolder(), "undo " + Batch.Id, Batch.Id);
    TBatchOptions Options;
    Options.Journal = &Journal;
    // The batch wrote these files: they are put back under every name.
    Options.HardLinks = true;
    TWriteBatch Undo(RestoreDates(), FExifInfo, Options);
    for (const TJournalPhoto& Photo : Batch.Photos)
        Undo.Write(Photo);
    Undo.Finish();

    // The rows of the list by path (the scan's paths are whole, as the
    // journal's are).
    std::map<std::string, int> RowOf;
    for (int I = 0; I < FFileList->Count(); ++I)
        RowOf.emplace(FFileList->Row(I).Rec.FileName, I);

    std::vector<TBatchFile> Files; // each listed row's outcome, its texts read again
    std::vector<int> Rows;
    std::string Outside;
    std::size_t OutsideCount = 0;
    for (std::size_t I = 0; I < Batch.Photos.size(); ++I) {
        const TJournalPhoto& Photo = Batch.Photos[I];
        const TBatchFile& Done = Undo.File(I);
        const auto Row = RowOf.find(Photo.Path);
        if (Row == RowOf.end()) {
            if (!Done.Result.Ok() && ++OutsideCount <= NamedFailures)
                Outside += "\r" + Photo.Path + ": " + UndoFailureText(Done.Result);
            continue;
        }
        TBatchFile File = Done;
        TDatenOffset Rec;
        TDateTexts Texts;
        File.ReadBack = ReadPhotoFile(Photo.Path, FExifInfo, Rec, Texts);
        File.Texts = Texts;
        Files.push_back(std::move(File));
        Rows.push_back(Row->second);
    }
    std::vector<TRowWrite> Writes;
    for (std::size_t K = 0; K < Files.size(); ++K) {
        TRowWrite W;
        W.Row = Rows[K];
        W.File = &Files[K];
        if (!Files[K].Result.Ok())
            W.Failure = QStringLiteral("元に戻せませんでした: ") +
                        DisplayText(UndoFailureText(Files[K].Result));
        Writes.push_back(std::move(W));
    }
    FFileList->ApplyWrites(Writes);
    UpdateNewDates();
    if (OutsideCount > 0) {
        if (OutsideCount > NamedFailures)
            Outside += "\r(ほか" + std::to_string(OutsideCount - NamedFailures) + "枚)";
        ShowMessage(DisplayText(std::to_string(OutsideCount) +
                                "枚の写真を元に戻せませんでした:" + Outside));
    }
}
