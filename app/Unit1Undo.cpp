// The main window's "元に戻す" and the question at start after a crash: the
// core's undo job (exif/DateJob.h) puts back each field of a journaled
// batch only where it still holds what the batch wrote, and is journaled
// in turn; the rows of the files it touched are then read again. The menu
// item and the questions name the batch: its time, folder, photos and
// command.
#include "app/Unit1.h"

#include "exif/DateJob.h"
#include "exif/Journal.h"
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"

#include <QAction>

#include <filesystem>
#include <map>
#include <vector>

namespace {

// At most this many photos are named in the message about photos outside
// the list; the rest are counted.
constexpr std::size_t NamedFailures = 10;

std::string UndoFailureText(const TWriteResult& R) {
    if (R.Status == TWriteStatus::Changed)
        return "日付を変更した後に" + std::string(FieldName(R.Field)) + "が変更されました（位置 " +
               std::to_string(R.Offset) + "）。元に戻していません";
    if (R.Status == TWriteStatus::NotSameFile)
        return "日付を変更したときのファイルではなくなっています（別のファイルか、サイズが変わりま"
               "した）";
    return WriteFailureText(R);
}

// The folder of a batch's photos: the deepest folder that holds them all
// ("" for a batch without photos).
std::string BatchFolder(const TJournalBatch& Batch) {
    std::vector<std::filesystem::path> Common;
    bool First = true;
    for (const TJournalPhoto& P : Batch.Photos) {
        const std::filesystem::path Folder = std::filesystem::path(P.Path).parent_path();
        if (First) {
            Common.assign(Folder.begin(), Folder.end());
            First = false;
            continue;
        }
        std::size_t N = 0;
        for (auto Part = Folder.begin(); Part != Folder.end() && N < Common.size(); ++Part, ++N)
            if (*Part != Common[N])
                break;
        Common.resize(N);
    }
    std::filesystem::path Folder;
    for (const std::filesystem::path& Part : Common)
        Folder /= Part;
    return Folder.string();
}

std::size_t PhotoCount(const TJournalBatch& Batch) {
    return Batch.Photos.empty() ? Batch.PhotoCount : Batch.Photos.size();
}

// A batch in two lines: "2026-12-31 17:06:53「ずらす +01:00:00（12枚）」"
// and "フォルダ: /home/u/photos（12枚）".
std::string BatchLines(const TJournalBatch& Batch) {
    return JournalTimeText(Batch.Time) + "「" + Batch.Command +
           "」\rフォルダ: " + BatchFolder(Batch) + "（" + std::to_string(PhotoCount(Batch)) +
           "枚）";
}

// The status line after an undo or a rollback.
QString UndoSummary(const QString& What, std::size_t Restored, std::size_t Failed) {
    QString Text = What.arg(Restored);
    if (Failed > 0)
        Text += QStringLiteral("（%1枚は戻せませんでした）").arg(Failed);
    return Text;
}

} // namespace

void TForm1::UpdateUndoAction() {
    TJournalBatch Batch;
    const bool Some = JournalEnabled() && NewestUndoable(JournalFolder(), Batch);
    MnUndo->setEnabled(Some && !FWriting);
    if (!Some) {
        MnUndo->setText(QStringLiteral("元に戻す(&U)"));
        MnUndo->setStatusTip(QString());
        return;
    }
    // "元に戻す(&U): ずらす +01:00:00（12枚） 12-31 17:06 photos"
    const std::string Time = JournalTimeText(Batch.Time);
    const std::string Folder = BatchFolder(Batch);
    const std::string::size_type Slash = Folder.rfind('/');
    const std::string Last = Slash == std::string::npos || Slash + 1 == Folder.size()
                                 ? Folder
                                 : Folder.substr(Slash + 1);
    MnUndo->setText(QStringLiteral("元に戻す(&U): ") +
                    QString::fromUtf8(Batch.Command + "  " + Time.substr(5, 11) + "  " + Last));
    MnUndo->setStatusTip(QString::fromUtf8(Time + " に " + Folder + " の写真" +
                                           std::to_string(PhotoCount(Batch)) + "枚に行った「" +
                                           Batch.Command + "」を元に戻します"));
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
        RowOf.emplace(FFileList->Row(I).Rec.FileName, I);
    std::size_t Outside = 0;
    for (const TJournalPhoto& Photo : Batch.Photos)
        if (RowOf.find(Photo.Path) == RowOf.end())
            ++Outside;
    if (Outside > 0 &&
        !AskYesNo(DisplayText(
            "次の日付変更を元に戻します:\r" + BatchLines(Batch) + "\r\r" +
            (Outside == Batch.Photos.size()
                 ? std::string("どの写真も一覧にありません。")
                 : "このうち" + std::to_string(Outside) + "枚の写真は一覧にありません。") +
            "元に戻しますか?"))) {
        UpdateUndoAction();
        return;
    }
    const TUndoResult R = UndoBatch(Batch);
    if (R.Status == TJobStatus::Done) {
        // The batch is undone: the same change is no repeat any more.
        FLastWritten.clear();
        ShowStatus(UndoSummary(QStringLiteral("%1枚を元に戻しました"), R.Restored, R.Failed));
    }
    UpdateUndoAction();
    ChoiceChanged();
}

void TForm1::CheckUnfinished() {
    if (!JournalEnabled())
        return;
    const std::vector<TJournalBatch> Left = BatchesCutShort();
    if (!Left.empty()) {
        std::string Named;
        for (const TJournalBatch& B : Left)
            Named += "\r" + BatchLines(B);
        if (AskYesNo(DisplayText("前回の日付変更が途中で終わっています:" + Named +
                                 "\r\r元に戻しますか?"))) {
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
                ShowStatus(UndoSummary(QStringLiteral("途中の変更から%1枚を元に戻しました"),
                                       Restored, Failed));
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
        Undo = UndoJob(Batch, FExifInfo, "undo " + Batch.Id, JobProgressHooks());
    }
    switch (Undo.Status) {
    case TJobStatus::Done:
    case TJobStatus::NothingToChange:
        break;
    case TJobStatus::Busy:
        ShowMessage(DisplayText("ほかのプログラムが日付を書き込んでいます（" + Undo.Holder +
                                "）。\r終わってから、もう一度「元に戻す」を選んでください。"
                                "写真はそのままです。"));
        return Undo;
    case TJobStatus::NoJournal:
        ShowMessage(DisplayText("取り消し用の記録を書き込めません（" + SystemErrorText(Undo.Error) +
                                "）。\r写真はそのままです。"));
        return Undo;
    }

    // The rows of the list by path (the scan's paths are whole, as the
    // journal's are).
    std::map<std::string, int> RowOf;
    for (int I = 0; I < FFileList->Count(); ++I)
        RowOf.emplace(FFileList->Row(I).Rec.FileName, I);

    std::vector<TBatchFile> Files; // each listed row's outcome, its texts read again
    std::vector<int> Rows;
    std::map<int, QString> FailureOf;
    std::string Outside;
    std::size_t OutsideCount = 0;
    for (const TUndoPhoto& U : Undo.Photos) {
        if (U.Photo == nullptr)
            continue;
        TWriteResult Result;
        if (U.File != nullptr)
            Result = U.File->Result;
        const bool Failed = U.Damaged || (U.File != nullptr && !Result.Ok());
        const std::string Why =
            U.Damaged ? std::string("取り消し用の記録が壊れています") : UndoFailureText(Result);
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
            FailureOf.emplace(Row->second,
                              QStringLiteral("元に戻せませんでした: ") + DisplayText(Why));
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
    if (OutsideCount > 0) {
        if (OutsideCount > NamedFailures)
            Outside += "\r(ほか" + std::to_string(OutsideCount - NamedFailures) + "枚)";
        ShowMessage(DisplayText(std::to_string(OutsideCount) +
                                "枚の写真を元に戻せませんでした:" + Outside));
    }
    return Undo;
}
