// The main window's "日付を変更": step 3's change is made by the core's
// date job (exif/DateJob.h) over the selected rows, and the column
// "新しい作成日" shows beforehand what the job's plan (exif/DatePlan.h)
// will give each row; the rows then show what the writer read back. The
// words for a file that could not be written come from the table of date
// words (exif/DateWords.h), in the window's language.
#include "app/Unit1.h"
#include "app/WindowLanguage.h"

#include "app/DateStep.h"
#include "controls/qt/MacCustom.h"
#include "exif/CameraClock.h"
#include "exif/DateJob.h"
#include "exif/DatePlan.h"
#include "exif/DateWords.h"
#include "exif/RowDates.h"
#include "exif/UnitMsg.h"
#include "util/FrameClock.h"
#include "util/TimeZones.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

std::string SystemErrorText(int Error) {
    return ErrnoWords(Error, WindowLanguage());
}

std::string SyncFailureText(int Error) {
    return SyncFailureWords(Error, WindowLanguage());
}

std::string DateRefusalText(const TDateTagRefusal& Refusal) {
    return RefusalWords(Refusal, WindowLanguage());
}

std::string WriteFailureText(const TWriteResult& R) {
    return WriteFailureWords(R, WindowLanguage());
}

std::string NewOriginalCell(const TRowPlan& Plan) {
    return PlanCellWords(Plan, WindowLanguage());
}

namespace {

// The command of a batch in the journal's words, in the window's language:
// "ずらす +01:00:00（12枚）", "ずらす Asia/Tokyo → Europe/Berlin（12枚）",
// "日付を変更 2024:05:06 07:08:09（3枚）", "ファイル名から（3枚）",
// "JSONから（3枚）"; in English
// "shift +01:00:00 (12 photos)" and so on. The journal keeps it as
// written; the undo menu names it without its count (BatchWords).
std::string CommandText(const TDateChange& Change, TRowDateSource Source, std::size_t Photos) {
    using TKind = TDateChange::TKind;
    const auto Q = [](const std::string& S) { return QString::fromStdString(S); };
    const QString What =
        Change.Kind == TKind::Shift ? QCoreApplication::translate("TForm1", "ずらす %1")
                                          .arg(Q(ShiftLabelText(Change.Offset)))
        : Change.Kind == TKind::Rezone ? QCoreApplication::translate("TForm1", "ずらす %1 → %2")
                                             .arg(Q(Change.FromZone.Text), Q(Change.ToZone.Text))
        : Change.Kind == TKind::SetEach
            ? (Source == TRowDateSource::Sidecar
                   ? QCoreApplication::translate("TForm1", "JSONから")
                   : QCoreApplication::translate("TForm1", "ファイル名から"))
            : QCoreApplication::translate("TForm1", "日付を変更 %1").arg(Q(Change.Text));
    return QCoreApplication::translate("TForm1", "%1（%n枚）", nullptr, int(Photos))
        .arg(What)
        .toStdString();
}

// The status line after "日付を変更": how many photos changed and how many
// could not be written; "中断しました。" first for a write the user stopped.
QString WriteSummary(std::size_t Changed, std::size_t Refused, bool Stopped) {
    return (Stopped ? TForm1::tr("中断しました。") : QString()) +
           DisplayText(WriteSummaryWords(Changed, Refused, WindowLanguage()));
}

// The journal folder cannot be made or locked: what a file that could not
// be journaled is told.
TWriteResult JournalFailure(int Error) {
    TWriteResult R;
    R.Status = TWriteStatus::JournalFailed;
    R.Error = Error;
    return R;
}

} // namespace

void TForm1::BtRefPhotoClick() {
    const int Row = CurrentRow();
    std::int64_t Seconds = 0;
    if (Row < 0) {
        // The calendar and the time boxes are taken all the same.
        DateStep->TakeCalendar();
        ShowMessage(tr("基準にする写真を一覧でクリックしてください。"));
        return;
    }
    const TDateTexts Texts = FFileList->Texts(Row);
    switch (DateStep->MatchReference(ReferenceDate(Texts), Seconds)) {
    case TDateStep::TMatch::Set:
        break;
    case TDateStep::TMatch::NoDate:
        ShowMessage(tr("この写真には作成日も更新日もないので、基準にできません。"));
        break;
    case TDateStep::TMatch::TooFar:
        ShowMessage(tr("ずらす時間が %1 になり、100年を超えるので設定できません。")
                        .arg(QString::fromStdString(ShiftLabelText(Seconds))));
        break;
    }
}

namespace {

// The date a row brings for "ファイル名から", from the name or the JSON file: its name's, or
// its sidecar's moment in the computer's zone (as datrelle-cli's
// --from-json without --tz).
TRowDateRead RowDateOf(const TDatenOffset& Rec, TRowDateSource Source) {
    const TZoneChoice Shown =
        Source == TRowDateSource::Sidecar ? TZoneChoice::Named(SystemZoneName()) : TZoneChoice();
    return ReadRowDate(Rec.FileName, Source, Shown);
}

// A change whose move of each photo cannot be read off step 3: the column
// marks the photos it takes to another day. (A shift by an offset shows
// its offset, and every photo moves by it: its column is the bare date.)
bool MarksNewDay(const TDateChange& Change) {
    using TKind = TDateChange::TKind;
    return Change.Kind == TKind::Rezone || Change.Kind == TKind::SetEach;
}

// The plan of one row, with its own date (Own) for a per-row set.
TRowPlan PlanOfRow(const TDatenOffset& Rec, const TDateTexts& Seen, const TDateChange& Change,
                   std::size_t K, const TRowDateRead& Own) {
    return PlanRow(Rec, &Seen, Change, {}, K, Own.Found ? &Own.Date : nullptr);
}

// The new date a row's column shows: its DateTimeOriginal's, or a file of
// copies alone's shown date; null when neither changes.
const std::string* ShownNew(const TRowPlan& Plan) {
    if (const std::string* New = Plan.NewText(TFieldKind::DateTimeOriginal))
        return New;
    return Plan.Ok() && !Plan.Shown.empty() ? &Plan.Shown : nullptr;
}

// What the column's tooltip says of a row beyond its date, as datrelle-cli
// names it on a dry run: what the zone rule decided for its local times,
// and a move to another day.
std::string PlanNotes(const TRowPlan& Plan, const TDateChange& Change, const std::string& Old) {
    std::string Notes;
    const auto Add = [&Notes](const std::string& Line) {
        Notes += (Notes.empty() ? "" : "\n") + Line;
    };
    for (const TZoneNoteOf& Note : Plan.Notes)
        Add(ZoneNoteWords(Note, WindowLanguage()));
    const std::string* New = ShownNew(Plan);
    if (MarksNewDay(Change) && New != nullptr && MovesToAnotherDay(Old, *New))
        Add(DayChangeWords(Old, *New, WindowLanguage()));
    return Notes;
}

} // namespace

void TForm1::ChoiceChanged() {
    FOkHeld = false;
    UpdateNewDates();
    UpdateOkButton();
}

void TForm1::UpdateOkButton() {
    BtOk->setEnabled(!FWriting && !FOkHeld && ChangeMovesDates(DateStep->Change()));
}

void TForm1::UpdateNewDates() {
    const int N = FFileList->Count();
    std::vector<std::string> Texts(std::size_t(N > 0 ? N : 0));
    const QModelIndexList Selected = FileLS->selectionModel()->selectedRows();
    const TDateChange Change = DateStep->Change();
    // The plan the job will make of each row: the selection in list order
    // gives each its place in the batch.
    std::vector<int> Rows;
    for (const QModelIndex& I : Selected)
        if (I.row() >= 0 && I.row() < N)
            Rows.push_back(I.row());
    std::sort(Rows.begin(), Rows.end());
    std::vector<std::string> Notes(Texts.size());
    const TRowDateSource Source = DateStep->RowSource();
    const bool Each = Change.Kind == TDateChange::TKind::SetEach;
    std::size_t Noted = 0;
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        const TDatenOffset Rec = FFileList->Rec(Rows[K]);
        const TDateTexts Seen = FFileList->Texts(Rows[K]);
        const TRowDateRead Own = Each ? RowDateOf(Rec, Source) : TRowDateRead{};
        if (Each && !Own.Found) {
            Texts[std::size_t(Rows[K])] = RowDateCellWords(Own, Source, WindowLanguage());
            Notes[std::size_t(Rows[K])] = RowDateFailureWords(Own, Source, WindowLanguage());
            continue;
        }
        const TRowPlan Plan = PlanOfRow(Rec, Seen, Change, K, Own);
        std::string Cell = NewOriginalCell(Plan);
        const std::string* New = ShownNew(Plan);
        if (MarksNewDay(Change) && New != nullptr && MovesToAnotherDay(Seen.Original, *New))
            Cell += DayChangeMarkWords(WindowLanguage());
        Texts[std::size_t(Rows[K])] = std::move(Cell);
        Notes[std::size_t(Rows[K])] = PlanNotes(Plan, Change, Seen.Original);
        Noted += Plan.Notes.empty() ? 0 : 1;
    }
    FFileList->SetNewOriginals(Texts, Notes);
    // Photos at an hour of a change of the clocks are named on the status
    // line; their tooltips say what was taken.
    if (Noted > 0)
        ShowStatus(DisplayText(ZoneNotesStatusWords(Noted, WindowLanguage())));
    // A cell longer than a date (a mark after it, a word in its place)
    // gets the room it needs from the path column, which gives way first
    // anyway; without one the columns are as designed.
    int Need = FDesignNewWidth;
    {
        const QFontMetrics M = FileLS->fontMetrics();
        std::vector<std::string> Measured;
        for (const std::string& T : Texts)
            if (T.size() > std::size_t(DateTextLen) &&
                std::find(Measured.begin(), Measured.end(), T.substr(DateTextLen)) ==
                    Measured.end()) {
                Measured.push_back(T.substr(DateTextLen));
                Need = std::max(Need, M.horizontalAdvance(QString::fromUtf8(T)) + 16);
            }
    }
    const int Extra = std::min(Need - FDesignNewWidth, FDesignFileWidth - FMinFileWidth);
    if (FileLS->columnWidth(TFileListModel::ColNewOriginal) != FDesignNewWidth + Extra) {
        FileLS->setColumnWidth(0, FDesignFileWidth - Extra);
        FileLS->setColumnWidth(TFileListModel::ColNewOriginal, FDesignNewWidth + Extra);
    }
    // The count on the button: browsing adds rows to the selection, and a
    // write must not take in more of them than the user sees.
    BtOk->setText(Selected.isEmpty() ? tr("日付を変更")
                                     : tr("日付を変更 (%1)").arg(Selected.size()));
}

void TForm1::BtOkClick() {
    WriteDates();
}

TJobHooks TForm1::JobProgressHooks(bool Stoppable) {
    // A job that lasts longer than a frame shows its progress on the scan's
    // bar and lets the window paint once a frame; a short one looks as it
    // always did. Inside a scan (a press of the button while the scan lets
    // messages run) the bar is the scan's: the job then runs without
    // letting messages run.
    FJobClock = std::make_unique<TFrameClock>(FrameClockNow);
    FJobClock->Restart(false);
    FJobFrames = !FScanning;
    FJobShown = false;
    FJobFiles = 0;
    TJobHooks Hooks;
    Hooks.Waiting = [this](const std::string& Holder) {
        ShowStatus(tr("ほかのプログラムの書き込みが終わるのを待っています（%1）")
                       .arg(QString::fromStdString(Holder)));
        LbStatus->repaint();
    };
    Hooks.Started = [this](std::size_t Files) { FJobFiles = Files; };
    Hooks.Pump = [this, Stoppable](std::size_t Done) {
        if (!FJobFrames || !FJobClock->Due())
            return true;
        if (!FJobShown) {
            FJobShown = true;
            SetWriting(true);
            LbFileName->hide();
            LbStatus->hide();
            BtStop->setVisible(Stoppable);
            MacProgress1->show();
            MacProgress1->StartProgress(0, int(FJobFiles) - 1);
        }
        MacProgress1->SetPosition(int(Done));
        ProcessMessages();
        // "中断": the files written so far stay journaled and undoable.
        return !Stoppable || !MacProgress1->StopRequested;
    };
    return Hooks;
}

void TForm1::EndJobProgress() {
    FJobClock.reset();
    if (!FJobShown)
        return;
    FJobShown = false;
    MacProgress1->hide();
    BtStop->hide();
    LbFileName->show();
    SetWriting(false);
}

void TForm1::WriteDates() {
    if (FWriting)
        return;
    const TDateChange Change = DateStep->Change();
    // A shift by nothing changes nothing (the button is off for it).
    if (!ChangeMovesDates(Change))
        return;
    // The selected rows in list order, with their records and the dates
    // they show: what the job plans from, as the column did.
    std::vector<int> Rows;
    for (int I = 0; I < FFileList->Count(); ++I)
        if (FileLS->selectionModel()->isSelected(FFileList->index(I, 0)))
            Rows.push_back(I);
    if (Rows.empty())
        return;
    std::vector<TDatenOffset> Recs;
    std::vector<TDateTexts> Seen;
    Recs.reserve(Rows.size());
    Seen.reserve(Rows.size());
    for (int Row : Rows) {
        Recs.push_back(FFileList->Rec(Row));
        Seen.push_back(FFileList->Texts(Row));
    }

    const TRowDateSource Source = DateStep->RowSource();
    const bool Each = Change.Kind == TDateChange::TKind::SetEach;
    // The same change again on photos the last batch just wrote would move
    // a shift's dates twice: asked first.
    if (!FLastWritten.empty() && SameChange(Change, FLastChange) && Source == FLastSource) {
        std::size_t Again = 0;
        for (std::size_t K = 0; K < Rows.size(); ++K)
            if (std::find(FLastWritten.begin(), FLastWritten.end(), Recs[K].FileName) !=
                    FLastWritten.end() &&
                PlanOfRow(Recs[K], Seen[K], Change, K,
                          Each ? RowDateOf(Recs[K], Source) : TRowDateRead{})
                    .Changes())
                ++Again;
        if (Again > 0 &&
            !AskYesNo(DisplayLines(tr("%n枚の写真は、いま「%1」で変更したばかりです。\n"
                                      "同じ変更をもう一度しますか?",
                                      nullptr, int(Again))
                                       .arg(QString::fromStdString(FLastCommand)))))
            return;
    }

    // "ファイル名から", from the name or the JSON file: each row its own date; a row that has
    // none is named below.
    std::vector<TRowDateRead> Owns(Rows.size());
    std::vector<TJobRow> JobRows(Rows.size());
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        if (Each)
            Owns[K] = RowDateOf(Recs[K], Source);
        JobRows[K] = TJobRow{&Recs[K], &Seen[K], Owns[K].Found ? &Owns[K].Date : nullptr};
    }
    const bool OkFocused = BtOk->hasFocus();
    const std::string Command = CommandText(Change, Source, Rows.size());
    TBatchOptions Options;
    Options.Mtime = DateStep->Mtime();
    Options.ExifOnly = MnExifOnly->isChecked();
    Options.VideoTime = VideoClock();
    TDateJob Job(Change, Options, Command, FExifInfo);
    TJobResult Result;
    {
        struct TEnd {
            TForm1* Form;
            ~TEnd() { Form->EndJobProgress(); }
        } End{this};
        Result = Job.Run(JobRows, JobProgressHooks(true));
    }

    switch (Result.Status) {
    case TJobStatus::Done:
        break;
    case TJobStatus::NothingToChange:
        break; // the rows whose plan failed are marked below
    case TJobStatus::Busy:
        ShowFileName(CurrentRow() >= 0 ? RowFileName(CurrentRow()) : std::string());
        ShowMessage(DisplayText(BusyWords(Result.Holder, WindowLanguage())));
        return;
    case TJobStatus::NoJournal:
        ShowMessage(DisplayText(WriteFailureText(JournalFailure(Result.Error))));
        return;
    }

    // Each row's outcome: the batch's file, or for a row the batch never
    // took, why its plan left it alone.
    std::vector<TBatchFile> NotTaken(Rows.size());
    std::vector<TRowWrite> Writes;
    Writes.reserve(Rows.size());
    std::vector<std::string> Written;
    std::size_t Refused = 0;
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        const TBatchFile* File = Job.FileOf(K);
        if (File == nullptr) {
            const TRowPlan& Plan = Job.PlanOf(K);
            if (Plan.Ok())
                continue; // not reached (stopped), or holding its new dates already
            NotTaken[K].Result = Plan.Result;
            File = &NotTaken[K];
        }
        TRowWrite W;
        W.Row = Rows[K];
        W.File = File;
        const TWriteResult& R = File->Result;
        // A file without any date field, or holding the new dates already,
        // is left unmarked: nothing was asked of it that it could not do.
        const bool Nothing = (R.Status == TWriteStatus::NoDateField && R.Refused.empty()) ||
                             R.Status == TWriteStatus::Unchanged;
        if (R.Status == TWriteStatus::PartlyWritten) {
            W.Failure = tr("一部を書き込めませんでした: ") + DisplayText(WriteFailureText(R));
        } else if (Each && !Owns[K].Found) {
            W.Failure = tr("書き込めませんでした: ") +
                        DisplayText(RowDateFailureWords(Owns[K], Source, WindowLanguage()));
        } else if (!R.Ok() && !Nothing) {
            W.Failure = tr("書き込めませんでした: ") + DisplayText(WriteFailureText(R));
        }
        if (!Job.SameAsEarlier(K)) {
            if (R.Wrote() && !File->Fields.empty())
                Written.push_back(Recs[K].FileName);
            if (!W.Failure.isEmpty())
                ++Refused;
        }
        Writes.push_back(std::move(W));
    }
    FFileList->ApplyWrites(Writes);
    // The rows show their new dates: what a next shift would start from.
    UpdateNewDates();
    UpdateUndoAction();

    if (Result.Status == TJobStatus::NothingToChange && Refused == 0) {
        ShowMessage(DisplayText(NothingToChangeWords(false, WindowLanguage())));
    } else {
        ShowStatus(WriteSummary(Written.size(), Refused, Result.Stopped));
    }
    if (!Written.empty()) {
        // Pressed again, the button would make the same change once more:
        // it waits for another change or selection.
        FLastChange = Change;
        FLastSource = Source;
        FLastCommand = Command;
        FLastWritten = std::move(Written);
        FOkHeld = true;
        if (OkFocused || QApplication::focusWidget() == BtCancel)
            FileLS->setFocus();
    }
    UpdateOkButton();
    if (FCloseRequested && !FScanning && !FWriting) {
        FCloseRequested = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}
