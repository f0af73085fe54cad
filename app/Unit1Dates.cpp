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

#include <cerrno>
#include <cstring>

namespace {

// Item data of a row whose file no longer holds dates at the recorded
// offsets (until the next scan).
constexpr int StaleOffsetsRole = WriteFailedRole + 1;

// The warning colours of a row whose file was not written (the selected
// look is in the list's delegate).
const QColor WarningBack(0xFF, 0xDD, 0xD2);
const QColor WarningText(0x9C, 0x1C, 0x00);

} // namespace

std::string SystemErrorText(int Error) {
    switch (Error) {
    case ENOENT:
        return "ファイルが見つかりません";
    case EACCES:
    case EPERM:
        return "アクセスが許可されていません";
    case EROFS:
        return "読み取り専用のファイルシステムです";
    case ENOSPC:
        return "ディスクの空きがありません";
    case EDQUOT:
        return "ディスクの使用量が上限に達しています";
    case EIO:
        return "ディスクの読み書きに失敗しました";
    case EISDIR:
        return "フォルダです";
    case ENOTDIR:
        return "パスの途中がフォルダではありません";
    case ENAMETOOLONG:
        return "パスが長すぎます";
    case ELOOP:
        return "シンボリックリンクが循環しています";
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return "使用中です";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    case ENOMEM:
        return "メモリが足りません";
    case ESTALE:
        return "ネットワーク上のファイルが無効になりました";
    case ENXIO:
    case ENODEV:
        return "装置が見つかりません";
    default:
        break;
    }
    // Anything rarer keeps its symbolic name, which can be looked up.
    const char* Name = Error > 0 ? strerrorname_np(Error) : nullptr;
    return std::string("システムエラー ") + (Name != nullptr ? Name : std::to_string(Error));
}

std::string SyncFailureText(int Error) {
    return "書き込みがディスク上で確認できませんでした（" + SystemErrorText(Error) + "）";
}

std::string DateRefusalText(const TDateTagRefusal& Refusal) {
    switch (Refusal.Why) {
    case TDateRefusal::None:
        break;
    case TDateRefusal::NotAscii: {
        const char* Name = TiffTypeName(Refusal.Typ);
        return std::string("文字列ではなく") +
               (Name != nullptr ? Name : std::to_string(Refusal.Typ)) + "型で記録されています";
    }
    case TDateRefusal::Short:
        return std::to_string(Refusal.Count) + "バイトの文字列で記録されていて、" +
               std::to_string(DateFieldLen) + "バイト必要です";
    case TDateRefusal::Inline:
        return "ディレクトリ項目の中に" + std::to_string(Refusal.Count) +
               "バイトの文字列で記録されています";
    case TDateRefusal::Outside:
        return "EXIFセグメントの外に記録されています";
    }
    return std::string();
}

namespace {

// "DateTimeOriginalは書き換えていません（...）", one line per field.
std::string RefusedText(const std::vector<TWriteResult::TRefused>& Refused) {
    std::string Text;
    for (const TWriteResult::TRefused& F : Refused) {
        if (!Text.empty())
            Text += "\r";
        Text += std::string(F.Field) + "は書き換えていません（" + DateRefusalText(F.Refusal) + "）";
    }
    return Text;
}

} // namespace

std::string WriteFailureText(const TWriteResult& R) {
    switch (R.Status) {
    case TWriteStatus::Written:
        return std::string();
    case TWriteStatus::PartlyWritten:
        return RefusedText(R.Refused);
    case TWriteStatus::HardLinked:
        return "ほかに" + std::to_string(R.OtherNames) +
               "個の名前（ハードリンク）があり、書き込むとそれらも変わります";
    case TWriteStatus::NotExifJpeg:
        return "サムネイル付きのEXIF JPEGではありません";
    case TWriteStatus::NoDateField:
        return R.Refused.empty() ? std::string("日付の項目がありません") : RefusedText(R.Refused);
    case TWriteStatus::CannotOpen:
        return "書き込み用に開けません（" + SystemErrorText(R.Error) + "）";
    case TWriteStatus::Locked:
        return "ほかのプログラムが使用中です";
    case TWriteStatus::ReadOnly:
        return R.Error == EROFS ? "読み取り専用のファイルシステムにあります"
                                : "読み取り専用のファイルです";
    case TWriteStatus::FieldCheck:
        return "フォルダを読み込んだ後にファイルが変更されました（" + R.Field + "の位置 " +
               std::to_string(R.Offset) + " に日付がありません）";
    case TWriteStatus::BadDate:
        return "書き込む日時が「YYYY:MM:DD HH:MM:SS」の形ではありません";
    case TWriteStatus::IoError:
        if (R.Unconfirmed)
            return SyncFailureText(R.Error);
        if (R.Error != 0)
            return "書き込みに失敗しました（" + SystemErrorText(R.Error) +
                   "）。ファイルは元のままです";
        return "作業用のメモリがありません";
    }
    return std::string();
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

void TForm1::MarkWriteFailed(QTreeWidgetItem* Item, const std::string& Reason, bool Partly) {
    const QString Head = Partly ? QStringLiteral("一部を書き込めませんでした: ")
                                : QStringLiteral("書き込めませんでした: ");
    for (int C = 0; C < FileLS->columnCount(); ++C) {
        Item->setBackground(C, WarningBack);
        Item->setForeground(C, WarningText);
        Item->setToolTip(C, Head + DisplayText(Reason));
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
        std::string Partly; // the fields left alone, when any
    };
    std::vector<TWritten> Written;
    for (std::size_t I = 0; I < FDatenList->size(); ++I) {
        QTreeWidgetItem* Item = FileLS->topLevelItem(int(I));
        if (!Item->isSelected())
            continue;
        int Slot = -1;
        const TWriteResult R = ::WriteDates((*FDatenList)[I], T, FExifInfo, &Sync, &Slot);
        if (R.Wrote()) {
            Written.push_back(
                {Item, Slot,
                 R.Status == TWriteStatus::PartlyWritten ? WriteFailureText(R) : std::string()});
        } else if (R.Status == TWriteStatus::NoDateField && R.Refused.empty()) {
            // Nothing was asked of this file that it could not do: it holds
            // no date field to change. The row stays as it is.
        } else {
            MarkWriteFailed(Item, WriteFailureText(R));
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
            MarkWriteFailed(W.Item, SyncFailureText(Sync.Error(W.Slot)));
        else if (!W.Partly.empty())
            MarkWriteFailed(W.Item, W.Partly, true);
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
