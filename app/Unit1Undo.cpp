// The main window's "元に戻す" and the question at start after a crash: the
// core's undo job (exif/DateJob.h) puts back each field of a journaled
// batch only where it still holds what the batch wrote, and is journaled
// in turn; the rows of the files it touched are then read again. The menu
// item and the questions name the batch: its time, folder, photos and
// command.
#include "app/Unit1.h"
#include "app/WindowLanguage.h"

#include "exif/DateJob.h"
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
    return UndoFailureWords(R, WindowLanguage());
}

} // namespace

void TForm1::UpdateUndoAction() {
    TJournalBatch Batch;
    const bool Some = JournalEnabled() && NewestUndoable(JournalFolder(), Batch);
    MnUndo->setEnabled(Some && !FWriting);
    // "元に戻す(&U): 2026-12-31 10:00:00 ずらす +01:00:00（12枚、/home/u/trip）"
    MnUndo->setText(Some ? tr("元に戻す(&U): %1")
                               .arg(QString::fromStdString(BatchWords(Batch, WindowLanguage())))
                         : tr("元に戻す(&U)"));
    MnUndo->setStatusTip(Some ? DisplayText(UndoMenuWords(Batch, WindowLanguage())) : QString());
}

void TForm1::UndoLast() {
    // Not in the middle of a write that lets messages run: its batch is
    // still being written.
    if (FWriting)
        return;
    TJournalBatch Batch;
    if (!JournalEnabled() || !NewestUndoable(JournalFolder(), Batch)) {
        UpdateUndoAction();
        return;
    }
    // Photos the user does not see in the list (another folder, a fresh
    // start) are restored only once the user has seen which batch it is.
    std::map<std::string, int> RowOf;
    for (int I = 0; I < FFileList->Count(); ++I)
        RowOf.emplace(FFileList->FileName(I), I);
    std::size_t Outside = 0;
    for (const TJournalPhoto& Photo : Batch.Photos)
        if (RowOf.find(Photo.Path) == RowOf.end())
            ++Outside;
    if (Outside > 0 &&
        !AskYesNo(DisplayText(UndoMenuWords(Batch, WindowLanguage()) + "\r" +
                              OutsideListQuestionWords(Outside, WindowLanguage())))) {
        UpdateUndoAction();
        return;
    }
    const TUndoResult R = UndoBatch(Batch);
    if (R.Status == TJobStatus::Done) {
        // The batch is undone: the same change is no repeat any more.
        FLastWritten.clear();
        ShowStatus(DisplayText(UndoSummaryWords(R.Restored, R.Failed, WindowLanguage())));
    }
    UpdateUndoAction();
    ChoiceChanged();
}

void TForm1::CheckUnfinished() {
    if (!JournalEnabled())
        return;
    const std::vector<TJournalBatch> Left = BatchesCutShort();
    if (!Left.empty()) {
        if (AskYesNo(DisplayText(CutShortQuestionWords(Left, WindowLanguage())))) {
            std::size_t Restored = 0, Failed = 0;
            bool Ran = false;
            for (const TJournalBatch& B : Left) {
                const TUndoResult R = UndoBatch(B);
                if (R.Status != TJobStatus::Done)
                    break;
                Ran = true;
                Restored += R.Restored;
                Failed += R.Failed;
            }
            if (Ran)
                ShowStatus(DisplayText(RollbackSummaryWords(Restored, Failed, WindowLanguage())));
        }
    }
    UpdateUndoAction();
}

TUndoResult TForm1::UndoBatch(const TJournalBatch& Batch) {
    TUndoResult Undo;
    {
        struct TEnd {
            TForm1* Form;
            ~TEnd() { Form->EndJobProgress(); }
        } End{this};
        Undo = UndoJob(Batch, FExifInfo, "undo " + Batch.Id, JobProgressHooks(false));
    }
    switch (Undo.Status) {
    case TJobStatus::Done:
    case TJobStatus::NothingToChange:
        break;
    case TJobStatus::Busy:
        ShowMessage(DisplayText(BusyWords(Undo.Holder, WindowLanguage())));
        return Undo;
    case TJobStatus::NoJournal:
        ShowMessage(
            DisplayLines(tr("取り消し用の記録を書き込めません（%1）。\n写真はそのままです。")
                             .arg(QString::fromStdString(SystemErrorText(Undo.Error)))));
        return Undo;
    }

    // The rows of the list by path (the scan's paths are whole, as the
    // journal's are).
    std::map<std::string, int> RowOf;
    for (int I = 0; I < FFileList->Count(); ++I)
        RowOf.emplace(FFileList->FileName(I), I);

    std::vector<TBatchFile> Files; // each listed row's outcome, its texts read again
    std::vector<int> Rows;
    std::map<int, QString> FailureOf;
    std::string Outside;
    std::size_t OutsideCount = 0;
    std::size_t Damaged = 0;
    for (const TUndoPhoto& U : Undo.Photos) {
        if (U.Photo == nullptr)
            continue;
        TWriteResult Result;
        if (U.File != nullptr)
            Result = U.File->Result;
        const bool Failed = U.Damaged || (U.File != nullptr && !Result.Ok());
        const std::string Why = U.Damaged ? tr("取り消し用の記録が壊れています").toStdString()
                                          : UndoFailureText(Result);
        const auto Row = RowOf.find(U.Photo->Path);
        if (Row == RowOf.end()) {
            if (Failed && ++OutsideCount <= NamedFailures)
                Outside += "\r" + U.Photo->Path + ": " + Why;
            continue;
        }
        if (U.File == nullptr && !U.Damaged)
            continue; // not tried (stopped)
        TBatchFile File;
        if (U.File != nullptr)
            File = *U.File;
        TDatenOffset Rec;
        TDateTexts Texts;
        File.ReadBack = ReadPhotoFile(U.Photo->Path, FExifInfo, Rec, Texts);
        File.Texts = Texts;
        Files.push_back(std::move(File));
        Rows.push_back(Row->second);
        if (Failed)
            FailureOf.emplace(Row->second, tr("元に戻せませんでした: ") + DisplayText(Why));
    }
    std::vector<TRowWrite> Writes;
    for (std::size_t K = 0; K < Files.size(); ++K) {
        TRowWrite W;
        W.Row = Rows[K];
        W.File = &Files[K];
        if (const auto F = FailureOf.find(Rows[K]); F != FailureOf.end())
            W.Failure = F->second;
        Writes.push_back(std::move(W));
    }
    FFileList->ApplyWrites(Writes);
    UpdateNewDates();
    if (Undo.JournalDamaged || Damaged > 0)
        ShowMessage(DisplayText(DamagedJournalWords(Batch.Id, Damaged, WindowLanguage())));
    if (OutsideCount > 0) {
        if (OutsideCount > NamedFailures) {
            Outside += '\r';
            Outside += tr("(ほか%n枚)", nullptr, int(OutsideCount - NamedFailures)).toStdString();
        }
        ShowMessage(
            DisplayLines(tr("%n枚の写真を元に戻せませんでした:", nullptr, int(OutsideCount)) +
                         QString::fromStdString(Outside)));
    }
    return Undo;
}
