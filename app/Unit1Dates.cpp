// The main window's pending date and "日付を変更": the date text is written
// into every selected file by the core's write batch, which checks each
// field before it writes, puts the files on disk and reads the fields back;
// the rows then show what was read back. The words for a file that could
// not be written come from the table of date words (exif/DateWords.h), in
// the window's Japanese.
#include "app/Unit1.h"

#include "controls/qt/MacCustom.h"
#include "exif/CameraClock.h"
#include "exif/DateShift.h"
#include "exif/DateWords.h"
#include "exif/Journal.h"
#include "exif/UnitMsg.h"
#include "exif/WriteBatch.h"
#include "util/FrameClock.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

std::string SystemErrorText(int Error) {
    return ErrnoWords(Error, LangJapanese);
}

std::string SyncFailureText(int Error) {
    return SyncFailureWords(Error, LangJapanese);
}

std::string DateRefusalText(const TDateTagRefusal& Refusal) {
    return RefusalWords(Refusal, LangJapanese);
}

std::string WriteFailureText(const TWriteResult& R) {
    return WriteFailureWords(R, LangJapanese);
}

std::string NewOriginalText(const TFileRow& Row, const std::string* SetText, std::int64_t ShiftBy) {
    const TDatenOffset& Rec = Row.Rec;
    // A DateTimeOriginal the reader refused keeps its date.
    const bool Refused = Rec.RefOriginal.Why != TDateRefusal::None;
    if (SetText != nullptr)
        return Rec.OfsOriginal >= 0 ? *SetText : Refused ? "（書き換えません）" : "";
    // A shift writes the file only when every field it has can move.
    std::string Moved, Original;
    const std::pair<std::int32_t, const TDateCell*> Fields[3] = {
        {Rec.OfsOriginal, &Row.Original},
        {Rec.OfsDateTime, &Row.DateTime},
        {Rec.OfsDigitized, &Row.Digitized}};
    for (const auto& [Offset, Text] : Fields) {
        if (Offset < 0)
            continue;
        switch (ShiftDateText(Text->View(), ShiftBy, Moved)) {
        case TShiftOutcome::Shifted:
            break;
        case TShiftOutcome::NotADate:
            return "（ずらせません）";
        case TShiftOutcome::OutOfRange:
            return "（範囲外）";
        }
        if (Text == &Row.Original)
            Original = Moved;
    }
    return Rec.OfsOriginal >= 0 ? Original : Refused ? "（書き換えません）" : "";
}

std::string ShiftLabelText(std::int64_t Seconds) {
    const char Sign = Seconds < 0 ? '-' : '+';
    const std::int64_t S = Seconds < 0 ? -Seconds : Seconds;
    char Time[32];
    std::snprintf(Time, sizeof Time, "%02d:%02d:%02d", int(S % 86400 / 3600), int(S % 3600 / 60),
                  int(S % 60));
    std::string Text(1, Sign);
    if (S >= 86400)
        Text += std::to_string(S / 86400) + "日 ";
    return Text + Time;
}

void TForm1::MonthCal1Click() {
    const QDate D = MonthCal1->selectedDate();
    NewDate.Year = std::uint16_t(D.year());
    NewDate.Month = std::uint8_t(D.month());
    NewDate.Day = std::uint8_t(D.day());
    NewDate.Hour = std::uint8_t(SpinHour->value());
    NewDate.Minute = std::uint8_t(SpinMin->value());
    NewDate.Second = std::uint8_t(SpinSec->value());
    ShowNewDate();
    UpdateNewDates();
}

std::string TForm1::NewDateText() const {
    return ::NewDateText(NewDate);
}

void TForm1::ShowNewDate() {
    Label3->setText(
        QString::fromUtf8(ShiftMode() ? ShiftLabelText(ShiftSeconds()) : NewDateText()));
}

bool TForm1::ShiftMode() const {
    return RbShift != nullptr && RbShift->isChecked();
}

std::int64_t TForm1::ShiftSeconds() const {
    const std::int64_t S =
        ((std::int64_t(SpinShiftDay->value()) * 24 + SpinShiftHour->value()) * 60 +
         SpinShiftMin->value()) *
            60 +
        SpinShiftSec->value();
    return CbShiftSign->currentIndex() == 1 ? -S : S;
}

void TForm1::ModeChanged() {
    const bool Shift = ShiftMode();
    // Only one way's inputs at a time. In "ずらす" the calendar and the time
    // boxes give the true time of a reference photo: the time boxes move
    // beside the calendar, over the button that uses them.
    ShiftBox->setVisible(Shift);
    BtRefPhoto->setVisible(Shift);
    QBoxLayout* Into = Shift ? static_cast<QBoxLayout*>(FRefColumn) : FTimeRow;
    if (Into->indexOf(TimeBox) < 0) {
        (Shift ? static_cast<QBoxLayout*>(FTimeRow) : FRefColumn)->removeWidget(TimeBox);
        // Beside the pending date (after Label3 and its spacing), or over
        // the button.
        Into->insertWidget(Shift ? 0 : 2, TimeBox);
    }
    // Tab follows the reading order of each way: the time boxes after the
    // radio buttons, or after the offset and the calendar (a compound
    // widget: they follow its last stop), before the button.
    setTabOrder(Shift ? static_cast<QWidget*>(MonthCal1) : RbShift, SpinHour);
    setTabOrder(SpinHour, SpinMin);
    setTabOrder(SpinMin, SpinSec);
    if (Shift)
        setTabOrder(SpinSec, BtRefPhoto);
    ShowNewDate();
    UpdateNewDates();
}

void TForm1::BtRefPhotoClick() {
    // The calendar and the time boxes, taken as a calendar click takes them.
    MonthCal1Click();
    const int Row = CurrentRow();
    if (Row < 0) {
        ShowMessage(QStringLiteral("基準にする写真を一覧でクリックしてください。"));
        return;
    }
    const TFileRow& R = FFileList->Row(Row);
    const TDateTexts Texts{R.Original.Str(), R.DateTime.Str(), R.Digitized.Str()};
    const std::string* From = ReferenceDate(Texts);
    std::int64_t Seconds = 0;
    if (From == nullptr || !OffsetBetween(*From, NewDateText(), Seconds)) {
        ShowMessage(QStringLiteral("この写真には作成日も更新日もないので、基準にできません。"));
        return;
    }
    const std::uint64_t Magnitude =
        Seconds < 0 ? 0 - std::uint64_t(Seconds) : std::uint64_t(Seconds);
    if (Magnitude / 86400 > std::uint64_t(SpinShiftDay->maximum())) {
        ShowMessage(QString::fromUtf8("ずらす時間が " + ShiftLabelText(Seconds) +
                                      " になり、100年を超えるので設定できません。"));
        return;
    }
    {
        // One update of the column for the whole offset, not one per box.
        const QSignalBlocker B0(CbShiftSign), B1(SpinShiftDay), B2(SpinShiftHour), B3(SpinShiftMin),
            B4(SpinShiftSec);
        CbShiftSign->setCurrentIndex(Seconds < 0 ? 1 : 0);
        SpinShiftDay->setValue(int(Magnitude / 86400));
        SpinShiftHour->setValue(int(Magnitude % 86400 / 3600));
        SpinShiftMin->setValue(int(Magnitude % 3600 / 60));
        SpinShiftSec->setValue(int(Magnitude % 60));
    }
    ModeChanged();
}

void TForm1::UpdateNewDates() {
    const int N = FFileList->Count();
    std::vector<std::string> Texts(std::size_t(N > 0 ? N : 0));
    const QModelIndexList Selected = FileLS->selectionModel()->selectedRows();
    const std::string T = NewDateText();
    const bool Shift = ShiftMode();
    const std::int64_t By = Shift ? ShiftSeconds() : 0;
    for (const QModelIndex& I : Selected)
        if (I.row() >= 0 && I.row() < N)
            Texts[std::size_t(I.row())] =
                NewOriginalText(FFileList->Row(I.row()), Shift ? nullptr : &T, By);
    FFileList->SetNewOriginals(Texts);
    // The count on the button: browsing adds rows to the selection, and a
    // write must not take in more of them than the user sees.
    BtOk->setText(Selected.isEmpty() ? QStringLiteral("日付を変更")
                                     : QStringLiteral("日付を変更 (%1)").arg(Selected.size()));
}

void TForm1::BtOkClick() {
    WriteDates();
}

void TForm1::WriteDates() {
    if (FWriting)
        return;
    // The selected rows in list order.
    std::vector<int> Rows;
    for (int I = 0; I < FFileList->Count(); ++I)
        if (FileLS->selectionModel()->isSelected(FFileList->index(I, 0)))
            Rows.push_back(I);
    if (Rows.empty())
        return;

    // "ずらす" moves the dates each row shows, and writes a file only while
    // it still holds them: a list gone stale never shifts a photo twice.
    const bool Shift = ShiftMode();
    // Journaled, so that "元に戻す" can undo it.
    TJournal Journal(JournalFolder(), (Shift ? "ずらす " + ShiftLabelText(ShiftSeconds())
                                             : "日付を変更 " + NewDateText()) +
                                          "（" + std::to_string(Rows.size()) + "枚）");
    TBatchOptions Options;
    if (JournalEnabled())
        Options.Journal = &Journal;
    TWriteBatch Batch = Shift ? TWriteBatch(ShiftDates(ShiftSeconds()), FExifInfo, Options)
                              : TWriteBatch(SetDates(NewDateText()), FExifInfo, Options);
    std::vector<std::size_t> Files;
    Files.reserve(Rows.size());
    {
        // A write that lasts longer than a frame shows its progress on the
        // scan's bar and lets the window paint once a frame; a short one
        // looks as it always did. Inside a scan (a press of the button while
        // the scan lets messages run) the bar is the scan's: the write then
        // runs without letting messages run.
        TFrameClock Clock(FrameClockNow);
        Clock.Restart(false);
        const bool Frames = !FScanning;
        bool Shown = false;
        const bool OkWasEnabled = BtOk->isEnabled();
        struct TEnd {
            std::function<void()> Run;
            ~TEnd() { Run(); }
        } End{[&] {
            if (!Shown)
                return;
            MacProgress1->hide();
            LbFileName->show();
            BtOk->setEnabled(OkWasEnabled);
            SetWriting(false);
        }};
        for (std::size_t K = 0; K < Rows.size(); ++K) {
            if (Frames && Clock.Due()) {
                if (!Shown) {
                    Shown = true;
                    SetWriting(true);
                    BtOk->setEnabled(false);
                    LbFileName->hide();
                    MacProgress1->show();
                    MacProgress1->StartProgress(0, int(Rows.size()) - 1);
                }
                MacProgress1->SetPosition(int(K));
                ProcessMessages();
            }
            const int Row = Rows[K];
            Files.push_back(Shift ? Batch.Write(FFileList->Row(Row).Rec, FFileList->Texts(Row))
                                  : Batch.Write(FFileList->Row(Row).Rec));
        }
        // A row counts as written only once its file is on disk.
        Batch.Finish();
        Journal.Close();
    }

    std::vector<TRowWrite> Writes;
    Writes.reserve(Rows.size());
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        const TBatchFile& File = Batch.File(Files[K]);
        TRowWrite W;
        W.Row = Rows[K];
        W.File = &File;
        const TWriteResult& R = File.Result;
        // A file without any date field is left unmarked: nothing was asked
        // of it that it could not do.
        const bool Nothing = (R.Status == TWriteStatus::NoDateField && R.Refused.empty()) ||
                             R.Status == TWriteStatus::Unchanged;
        if (R.Status == TWriteStatus::PartlyWritten) {
            W.Failure =
                QStringLiteral("一部を書き込めませんでした: ") + DisplayText(WriteFailureText(R));
        } else if (!R.Ok() && !Nothing) {
            W.Failure = QStringLiteral("書き込めませんでした: ") + DisplayText(WriteFailureText(R));
        }
        Writes.push_back(std::move(W));
    }
    FFileList->ApplyWrites(Writes);
    // The rows show their new dates: what a next shift would start from.
    UpdateNewDates();
    UpdateUndoAction();
    if (FCloseRequested && !FScanning && !FWriting) {
        FCloseRequested = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}
