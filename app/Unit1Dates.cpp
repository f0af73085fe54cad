// The main window's pending date and "日付を変更": the date text is written
// into every selected file by the photo date core, which checks each field
// before it writes and puts the file on disk; the rows are then read back.
#include "app/Unit1.h"

#include <QBrush>
#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// Item data of a row whose file no longer holds dates at the recorded
// offsets (until the next scan).
constexpr int StaleOffsetsRole = WriteFailedRole + 1;

// The warning colours of a row whose file was not written (the selected
// look is in the list's delegate).
const QColor WarningBack(0xFF, 0xDD, 0xD2);
const QColor WarningText(0x9C, 0x1C, 0x00);

} // namespace

void TForm1::MonthCal1Click() {
    const QDate D = MonthCal1->selectedDate();
    NewDate.Year = std::uint16_t(D.year());
    NewDate.Month = std::uint8_t(D.month());
    NewDate.Day = std::uint8_t(D.day());
    NewDate.Hour = std::uint8_t(SpinHour->value());
    NewDate.Minute = std::uint8_t(SpinMin->value());
    NewDate.Second = std::uint8_t(SpinSec->value());
    ShowNewDate();
}

std::string TForm1::NewDateText() const {
    return ::NewDateText(NewDate);
}

void TForm1::ShowNewDate() {
    Label3->setText(QString::fromUtf8(NewDateText()));
}

void TForm1::BtOkClick() {
    WriteDates();
    ReloadDates();
}

void TForm1::MarkWriteFailed(QTreeWidgetItem* Item, const std::string& Reason) {
    for (int C = 0; C < FileLS->columnCount(); ++C) {
        Item->setBackground(C, WarningBack);
        Item->setForeground(C, WarningText);
        Item->setToolTip(C, QStringLiteral("書き込めませんでした: ") + QString::fromUtf8(Reason));
    }
    Item->setData(0, WriteFailedRole, true);
}

void TForm1::ClearWriteFailed(QTreeWidgetItem* Item) {
    if (!Item->data(0, WriteFailedRole).toBool())
        return;
    for (int C = 0; C < FileLS->columnCount(); ++C) {
        Item->setData(C, Qt::BackgroundRole, QVariant());
        Item->setData(C, Qt::ForegroundRole, QVariant());
        Item->setData(C, Qt::ToolTipRole, QVariant());
    }
    Item->setData(0, WriteFailedRole, QVariant());
}

void TForm1::WriteDates() {
    if (FDatenList == nullptr || FileLS->topLevelItemCount() != int(FDatenList->size()))
        return;
    const std::string T = NewDateText();

    // Written files reach the disk through one syncfs per file system at the
    // end; a row counts as written only once that has succeeded.
    TDiskSync Sync;
    struct TWritten {
        QTreeWidgetItem* Item;
        int Slot;
    };
    std::vector<TWritten> Written;
    for (std::size_t I = 0; I < FDatenList->size(); ++I) {
        QTreeWidgetItem* Item = FileLS->topLevelItem(int(I));
        if (!Item->isSelected())
            continue;
        int Slot = -1;
        const TWriteResult R = ::WriteDates((*FDatenList)[I], T, FExifInfo, &Sync, &Slot);
        if (R.Ok()) {
            Written.push_back({Item, Slot});
        } else {
            MarkWriteFailed(Item, R.Reason);
            // The field check failed: the file changed since the scan, so its
            // recorded offsets no longer point at dates and must not be read
            // back into the cells either.
            if (R.Status == TWriteStatus::FieldCheck)
                Item->setData(0, StaleOffsetsRole, true);
        }
    }
    Sync.Commit();
    for (const TWritten& W : Written) {
        if (W.Slot >= 0 && Sync.Failed(W.Slot))
            MarkWriteFailed(W.Item, Sync.ErrorText(W.Slot));
        else
            ClearWriteFailed(W.Item);
    }
}

void TForm1::ReloadDates() {
    if (FDatenList == nullptr || FileLS->topLevelItemCount() != int(FDatenList->size()))
        return;
    for (std::size_t I = 0; I < FDatenList->size(); ++I) {
        QTreeWidgetItem* Item = FileLS->topLevelItem(int(I));
        if (!Item->isSelected() || Item->columnCount() < 3 ||
            Item->data(0, StaleOffsetsRole).toBool())
            continue;
        // An absent field, or a file that cannot be opened, keeps its cell.
        TDateTexts Texts;
        Texts.Original = Item->text(1).toStdString();
        Texts.DateTime = Item->text(2).toStdString();
        ::ReloadDates((*FDatenList)[I], FExifInfo, Texts);
        SetRowDates(Item, Texts.Original, Texts.DateTime);
    }
}
