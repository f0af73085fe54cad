// The main window's folder scan, the current row and its thumbnail, and
// stepping through the list.
#include "app/Unit1.h"

#include "controls/qt/MacCustom.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/WinSpinEdit.h"
#include "platform/TJPEGImage.h"
#include "util/MyFileUty.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <QTimer>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace {

QString FromBytes(const std::string& Text) {
    return QString::fromUtf8(Text);
}

// Text that names a file on disk, for labels and list cells.
QString FromFileName(const std::string& Name) {
    return QFile::decodeName(QByteArray::fromStdString(Name));
}

} // namespace

void TForm1::SetScanning(bool On) {
    FScanning = On;
    // A second scan must not start inside this one: the folder commands and
    // drops are refused until it ends.
    BtFolder->setEnabled(!On);
    N1->setEnabled(!On);
    setAcceptDrops(!On);
}

void TForm1::ScanFolder(const std::string& Folder) {
    std::error_code Ec;
    if (FScanning || Folder.empty() || !std::filesystem::is_directory(Folder, Ec))
        return;

    SetScanning(true);
    FPictFolder = Folder;
    FCurItem = nullptr;

    std::vector<std::string> Paths;
    // The closing steps run however the loop ends; an error then goes on
    // to the default error report.
    std::exception_ptr Error;
    try {
        ScanLoop(Folder, Paths);
    } catch (...) {
        Error = std::current_exception();
    }

    BtStop->hide();
    MacProgress1->hide();
    LbFileName->show();
    LbNum->setText(
        DisplayText(ScanSummaryText(FileLS->topLevelItemCount(), int(Paths.size()), FUnreadable)));
    Paths.clear();
    if (FileLS->topLevelItemCount() > 0) {
        SelectListItem(FileLS->topLevelItem(0), true);
        // The next thing to do is choosing rows; the depth box keeps no
        // focus in which a typed digit would change the depth.
        FileLS->setFocus();
    }
    // An open preview follows the new list: its current row, or nothing.
    if (FPreview != nullptr && FPreview->PreviewVisible()) {
        if (FCurItem != nullptr)
            FPreview->ShowPicture(RowFileName(FCurItem));
        else
            FPreview->HidePreview();
    }
    SetScanning(false);
    if (FCloseRequested) {
        FCloseRequested = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    if (Error)
        std::rethrow_exception(Error);
}

void TForm1::ScanLoop(const std::string& Folder, std::vector<std::string>& Paths) {
    ProcessMessages();
    FreeDatenList();
    FDatenList = std::make_unique<std::vector<TDatenOffset>>();

    // Folders that cannot be read and names that are no regular files are
    // left out by the search; files that cannot be opened or read, by the
    // loop. The summary counts them, so nothing is left out in silence.
    std::vector<TSearchSkip> Skipped;
    SearchFiles(Paths, Folder, {".jpg"}, SearchDepth(), &Skipped);
    FUnreadable = int(Skipped.size());
    const int N = int(Paths.size());

    FileLS->clear();
    // A row selected while messages ran above became current; it is gone.
    FCurItem = nullptr;
    LbFileName->hide();
    BtStop->show();
    MacProgress1->show();
    MacProgress1->StartProgress(0, N - 1);

    for (int K = 0; K < N; ++K) {
        ProcessMessages();
        if (MacProgress1->StopRequested)
            break;
        MacProgress1->SetPosition(K + 1);

        const std::string& Path = Paths[std::size_t(K)];
        TDatenOffset Rec;
        TDateTexts Texts;
        std::unique_ptr<TJPEGImage> Thumb;
        if (!ReadPhotoFile(Path, FExifInfo, Rec, Texts, &Thumb)) {
            if (FExifInfo.ReadError != 0)
                ++FUnreadable;
            continue;
        }
        LbFileName->setText(FromFileName(LastPathName(Path)));
        if (ChShow->isChecked())
            MacFrame1->ShowJpeg(Thumb.get());
        Thumb.reset();

        // Row and record are appended together, with no message in between.
        auto* Item = new QTreeWidgetItem;
        Item->setText(0, FromFileName(Path));
        SetRowDates(Item, Texts.Original, Texts.DateTime);
        FileLS->addTopLevelItem(Item);
        FDatenList->push_back(std::move(Rec));
    }
}

void TForm1::SetRowDates(QTreeWidgetItem* Item, const std::string& Original,
                         const std::string& DateTime) {
    Item->setText(1, FromBytes(Original));
    Item->setText(2, FromBytes(DateTime));
}

void TForm1::BtStopClick() {
    MacProgress1->StopRequested = true;
    ProcessMessages();
}

void TForm1::FreeDatenList() {
    FDatenList.reset();
}

std::string TForm1::RowFileName(QTreeWidgetItem* Item) const {
    const int I = FileLS->indexOfTopLevelItem(Item);
    // Record i belongs to row i; its path keeps the file system's bytes.
    if (FDatenList != nullptr && I >= 0 && I < int(FDatenList->size()))
        return (*FDatenList)[std::size_t(I)].FileName;
    return QFile::encodeName(Item->text(0)).toStdString();
}

bool TForm1::LoadThumbnail(const std::string& FileName, bool Force) {
    std::unique_ptr<TJPEGImage> Image = LoadExifThumbnail(FileName, FExifInfo);
    if (!Image)
        return false;
    LbFileName->setText(FromFileName(LastPathName(FileName)));
    if (Force || ChShow->isChecked())
        MacFrame1->ShowJpeg(Image.get());
    return true;
}

void TForm1::SelectListItem(QTreeWidgetItem* Item, bool Force) {
    if (Item == nullptr) {
        FCurItem = nullptr;
        return;
    }
    FCurItem = LoadThumbnail(RowFileName(Item), Force) ? Item : nullptr;
}

void TForm1::ShowItem(QTreeWidgetItem* Item) {
    SelectListItem(Item, true);
    if (FCurItem != nullptr && FPreview != nullptr && FPreview->PreviewVisible()) {
        FPreview->ShowPicture(RowFileName(FCurItem));
        // While the user looks at this photo, the next one's bytes are read.
        if (QTreeWidgetItem* Next = RowAfterStep(); Next != nullptr && FPreview->PreviewVisible())
            FPreview->ReadAhead(RowFileName(Next));
    }
}

QTreeWidgetItem* TForm1::RowAfterStep() const {
    const int Count = FileLS->topLevelItemCount();
    const int Cur = FCurItem != nullptr ? FileLS->indexOfTopLevelItem(FCurItem) : -1;
    if (Count < 2 || Cur < 0)
        return nullptr;
    return FileLS->topLevelItem((Cur + FStepDirection + Count) % Count);
}

void TForm1::FileLSSelectionChanged(const QList<int>& NewlySelected) {
    if (FSelectHandlerOff || NewlySelected.isEmpty())
        return;
    // Each newly selected row would be shown in turn, each replacing the one
    // before without a message in between; showing the last one alone looks
    // the same and spares loading every thumbnail of a large selection. The
    // row the user clicked (the current index) counts as the last one.
    const int Current = FileLS->currentIndex().isValid() ? FileLS->currentIndex().row() : -1;
    int Row = Current;
    if (!NewlySelected.contains(Current))
        Row = *std::max_element(NewlySelected.begin(), NewlySelected.end());
    // Moving up the list (an arrow key, a click above) reads ahead upward.
    const int Before = FCurItem != nullptr ? FileLS->indexOfTopLevelItem(FCurItem) : -1;
    if (Before >= 0 && Row != Before)
        FStepDirection = Row < Before ? -1 : 1;
    ShowItem(FileLS->topLevelItem(Row));
}

void TForm1::StepItem(int Direction) {
    if (FCurItem == nullptr)
        return;
    const int Count = FileLS->topLevelItemCount();
    const int Cur = FileLS->indexOfTopLevelItem(FCurItem);
    if (Cur < 0)
        return;
    int I = Cur;
    if (Direction == -1) {
        I = I - 1;
        if (I < 0)
            I = Count - 1;
    } else if (Direction == 1) {
        I = I + 1;
        if (I >= Count)
            I = 0;
    }
    if (I == Cur)
        return;
    FStepDirection = Direction == -1 ? -1 : 1;
    QTreeWidgetItem* Item = FileLS->topLevelItem(I);
    // Selecting the row would show it through the selection handler, and
    // ShowItem below shows it again; one load is enough.
    FSelectHandlerOff = true;
    Item->setSelected(true);
    FSelectHandlerOff = false;
    FileLS->scrollToItem(Item);
    ShowItem(Item);
}

void TForm1::MacFrame1Click() {
    if (FCurItem == nullptr)
        return;
    if (FPreview == nullptr) {
        if (!PreviewFactory)
            return;
        FPreview = PreviewFactory(*this);
        if (FPreview == nullptr)
            return;
    }
    FPreview->ShowPicture(RowFileName(FCurItem));
}
