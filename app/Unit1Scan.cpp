// The main window's folder scan, the current row and its thumbnail, and
// stepping through the list.
#include "app/Unit1.h"
#include "app/WindowLanguage.h"

#include "controls/qt/MacCustom.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/WinSpinEdit.h"
#include "exif/ImageDates.h"
#include "exif/PhotoScan.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/Shots.h"
#include "platform/TJPEGImage.h"
#include "util/FrameClock.h"
#include "util/MyFileUty.h"
#include "viewer/qt/PictLoad.h"
#include "viewer/qt/PictureMark.h"
#include "viewer/qt/VideoFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <QTimer>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace {

// Text that names a file on disk, for labels.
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

void TForm1::SetWriting(bool On) {
    FWriting = On;
    BtFolder->setEnabled(!On);
    N1->setEnabled(!On);
    setAcceptDrops(!On);
    if (On)
        MnUndo->setEnabled(false);
    else
        UpdateUndoAction();
    UpdateOkButton();
}

void TForm1::ScanFolder(const std::string& Folder) {
    std::error_code Ec;
    if (FScanning || FWriting || Folder.empty() || !std::filesystem::is_directory(Folder, Ec))
        return;

    SetScanning(true);
    FPictFolder = Folder;
    FScannedFolder = Folder;
    FCurItem = QPersistentModelIndex();
    // The folder and the depth are kept from now on.
    SettingsChanged();

    std::size_t Found = 0;
    // The closing steps run however the loop ends; an error then goes on
    // to the default error report.
    std::exception_ptr Error;
    try {
        ScanLoop(Folder, Found);
    } catch (...) {
        Error = std::current_exception();
    }
    // The rows read since the last frame.
    ShowScannedRows();
    // A list sorted by a column stays so: the rows of the scan take their
    // places.
    if (const int Column = FileLS->header()->sortIndicatorSection(); Column >= 0)
        FFileList->sort(Column, FileLS->header()->sortIndicatorOrder());

    BtStop->hide();
    MacProgress1->hide();
    LbFileName->show();
    LbNum->setText(DisplayText(ScanSummaryText(FFileList->Count(), int(Found), FUnreadable,
                                               FScanMode == TExifMode::AllExif ? FNotExif : -1,
                                               FUnlisted, WindowLanguage())));
    if (FFileList->Count() > 0) {
        SelectListItem(0, true);
        // The next thing to do is choosing rows; the depth box keeps no
        // focus in which a typed digit would change the depth.
        FileLS->setFocus();
    }
    // An open preview follows the new list: its current row, or nothing.
    if (FPreview != nullptr && FPreview->PreviewVisible()) {
        if (CurrentRow() >= 0)
            FPreview->ShowPicture(RowFileName(CurrentRow()));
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

void TForm1::ScanLoop(const std::string& Folder, std::size_t& Found) {
    ProcessMessages();
    // The rows of the last scan go. A row made current while messages ran
    // above goes with them: the model's reset invalidates FCurItem.
    FFileList->Clear();
    FShotOf.clear();

    // Folders that cannot be read and names that are no regular files are
    // left out by the search; files that cannot be opened or read, by the
    // scan. The summary counts them, so nothing is left out in silence.
    FUnreadable = 0;
    FNotExif = 0;
    FUnlisted = 0;
    // The menu item counts from the scan it was set before; the rows of a
    // scan are read again (LoadThumbnail) as the scan read them.
    FScanMode = MnShowAll->isChecked() ? TExifMode::AllExif : TExifMode::Thumbnail;
    FScanMedia = MnMedia->isChecked();
    // The window shows the scan once a frame, not once a file: the rows
    // read since the last frame reach the list together, and the card and
    // the name show the most recent photo. The start is a frame of its own.
    TFrameClock Clock(FrameClockNow);
    Clock.Restart(true);
    TScanHooks Hooks;
    // The hooks only add rows, so many files may be read at once. A write
    // pressed while the scan lets messages run writes rows already handed
    // over; the files in flight come after them.
    Hooks.Readers = AdaptiveScanReaders;
    Hooks.Media = FScanMedia;
    Hooks.VideoClock = VideoClock();
    Hooks.Unsearched = [&](const TSearchSkip&) { ++FUnreadable; };
    Hooks.Started = [&](std::size_t N) {
        Found = N;
        FFileList->Reserve(N);
        LbFileName->hide();
        LbStatus->hide();
        BtStop->show();
        MacProgress1->show();
        MacProgress1->StartProgress(0, int(N) - 1);
    };
    Hooks.Pump = [&](std::size_t Done) {
        if (!Clock.Due())
            return true;
        ShowScannedRows();
        ProcessMessages();
        if (MacProgress1->StopRequested)
            return false;
        MacProgress1->SetPosition(int(Done) + 1);
        return true;
    };
    Hooks.Skipped = [&](const TScanSkip& Skip) {
        if (Skip.Outcome == TScanOutcome::Unreadable)
            ++FUnreadable;
    };
    Hooks.Row = [&](TScanRow& Row) {
        // Only the most recent thumbnail is kept, for the next frame. A
        // photo without a thumbnail is not drawn while scanning: decoding
        // each whole photo would make the scan many times slower. The card
        // shows it once its row becomes current.
        if (ChShow->isChecked() && Row.Thumb)
            FScannedThumb = std::move(Row.Thumb);
        Row.Thumb.reset();
        TFileRow R;
        R.Rec = std::move(Row.Rec);
        R.Original = Row.Texts.Original;
        R.DateTime = Row.Texts.DateTime;
        R.Digitized = Row.Texts.Digitized;
        R.Camera = std::move(Row.Camera);
        FScannedRows.push_back(std::move(R));
    };
    const TScanResult Result = ScanPhotoFolder(Folder, SearchDepth(), FExifInfo, Hooks, FScanMode);
    FNotExif = int(Result.NotExif);
    FUnlisted = int(Result.Unlisted);
}

void TForm1::ShowScannedRows() {
    if (FScannedRows.empty())
        return;
    ShowFileName(FScannedRows.back().Rec.FileName);
    if (FScannedThumb) {
        MacFrame1->ShowJpeg(FScannedThumb.get());
        FScannedThumb.reset();
    }
    FFileList->Append(FScannedRows);
}

void TForm1::ShowFileName(const std::string& FileName) {
    FStatusTimer->stop();
    LbStatus->hide();
    // A name longer than the card is cut in the middle, never past the
    // label; the tooltip holds it whole.
    const QString Name = FileName.empty() ? QString() : FromFileName(LastPathName(FileName));
    LbFileName->setText(
        LbFileName->fontMetrics().elidedText(Name, Qt::ElideMiddle, LbFileName->width()));
    LbFileName->setToolTip(LbFileName->text() == Name ? QString() : Name);
}

void TForm1::ShowStatus(const QString& Text) {
    LbFileName->setText(QString());
    LbStatus->setText(Text);
    PlaceStatus();
    LbStatus->setVisible(LbFileName->isVisible());
    LbStatus->raise();
    FStatusTimer->start();
}

void TForm1::PlaceStatus() {
    const QRect Name = LbFileName->geometry();
    LbStatus->setGeometry(Name.x(), Name.y(), Name.width(),
                          std::max(Name.height(), LbStatus->heightForWidth(Name.width())));
}

void TForm1::BtStopClick() {
    MacProgress1->StopRequested = true;
    ProcessMessages();
}

int TForm1::CurrentRow() const {
    return FCurItem.isValid() ? FCurItem.row() : -1;
}

std::string TForm1::RowFileName(int Row) const {
    return FFileList->FileName(Row);
}

bool TForm1::LoadVideoCard(const std::string& FileName, bool Force) {
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    if (!ReadVideoFile(FileName, VideoClock(), Rec, Texts, Camera, Why, Error, ErrorText))
        return false;
    ShowFileName(FileName);
    if (!Force && !ChShow->isChecked())
        return true;
    // Drawn at the size the card shows it, never larger than the picture.
    const TRect Box = MacFrame1->PictureBox;
    std::unique_ptr<TBitmap> Picture = LoadVideoPicture(FileName, Box.Width(), Box.Height(), true);
    if (!Picture) {
        const int Side = std::min(Box.Width(), Box.Height());
        Picture = VideoMarkBitmap(Side * 4 / 3, Side);
    }
    if (Picture)
        MacFrame1->ShowGraphic(Picture.get(), true);
    return true;
}

bool TForm1::LoadRawCard(const std::string& FileName, bool Force) {
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    if (!ReadRawFile(FileName, Rec, Texts, Camera, Why, Error, ErrorText))
        return false;
    ShowFileName(FileName);
    if (!Force && !ChShow->isChecked())
        return true;
    // Its largest JPEG preview, upright, decoded only as large as the card
    // needs; the RAW mark without one (a TIFF: its picture).
    int W = MacFrame1->PictureBox.Width(), H = MacFrame1->PictureBox.Height();
    if (std::unique_ptr<TBitmap> Picture = LoadPictureFile(FileName, W, H))
        MacFrame1->ShowGraphic(Picture.get(), true);
    return true;
}

bool TForm1::LoadImageCard(const std::string& FileName, bool Force) {
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    if (!ReadImageFile(FileName, Rec, Texts, Camera, Why, Error, ErrorText))
        return false;
    ShowFileName(FileName);
    if (!Force && !ChShow->isChecked())
        return true;
    // Decoded upright and only as large as the card shows it; a picture that
    // does not decode is still the current row, shown as the picture mark.
    const TRect Box = MacFrame1->PictureBox;
    int W = Box.Width(), H = Box.Height();
    std::unique_ptr<TBitmap> Picture = W > 0 && H > 0 ? LoadPictureFile(FileName, W, H) : nullptr;
    if (!Picture) {
        const int Side = std::min(Box.Width(), Box.Height());
        Picture = PictureMarkBitmap(Side * 4 / 3, Side);
    }
    if (Picture)
        MacFrame1->ShowGraphic(Picture.get(), true);
    return true;
}

bool TForm1::LoadThumbnail(const std::string& FileName, bool Force) {
    if (FScanMedia && IsVideoPath(FileName))
        return LoadVideoCard(FileName, Force);
    if (FScanMedia && IsRawPath(FileName))
        return LoadRawCard(FileName, Force);
    if (FScanMedia && IsImagePath(FileName))
        return LoadImageCard(FileName, Force);
    // A THM is listed with or without a thumbnail, as the scan read it.
    const TExifMode Mode = FScanMedia && IsThmPath(FileName) ? TExifMode::AllExif : FScanMode;
    std::unique_ptr<TJPEGImage> Image = LoadExifThumbnail(FileName, FExifInfo, Mode);
    // In the thumbnail mode a file counts only with its thumbnail; reading
    // every EXIF JPEG, the reader says whether it counts.
    if (!Image && (Mode == TExifMode::Thumbnail || FExifInfo.Skip != TSkipReason::None))
        return false;
    ShowFileName(FileName);
    if (!Force && !ChShow->isChecked())
        return true;
    if (!Image) {
        // ShowJpeg decodes it at the smallest scale that covers the card.
        Image = std::make_unique<TJPEGImage>();
        if (!Image->LoadFromFile(FileName.c_str()))
            return true; // the card keeps its picture
    }
    MacFrame1->ShowJpeg(Image.get());
    return true;
}

void TForm1::SelectListItem(int Row, bool Force) {
    if (Row < 0 || Row >= FFileList->Count()) {
        FCurItem = QPersistentModelIndex();
        return;
    }
    FCurItem = LoadThumbnail(RowFileName(Row), Force)
                   ? QPersistentModelIndex(FFileList->index(Row, 0))
                   : QPersistentModelIndex();
}

void TForm1::ShowItem(int Row) {
    SelectListItem(Row, true);
    if (CurrentRow() >= 0 && FPreview != nullptr && FPreview->PreviewVisible()) {
        FPreview->ShowPicture(RowFileName(CurrentRow()));
        // While the user looks at this photo, the next one's bytes are read.
        if (const int Next = RowAfterStep(); Next >= 0 && FPreview->PreviewVisible())
            FPreview->ReadAhead(RowFileName(Next));
    }
}

int TForm1::RowAfterStep() const {
    const int Count = FFileList->Count();
    const int Cur = CurrentRow();
    if (Count < 2 || Cur < 0)
        return -1;
    return (Cur + FStepDirection + Count) % Count;
}

void TForm1::SelectShots(const QItemSelection& Selected, const QItemSelection& Deselected) {
    if (!FScanMedia || FSelectHandlerOff || FScanning)
        return;
    const int Count = FFileList->Count();
    if (FShotOf.size() != std::size_t(Count)) {
        std::vector<std::string> Paths;
        Paths.reserve(std::size_t(Count));
        for (int I = 0; I < Count; ++I)
            Paths.push_back(FFileList->FileName(I));
        FShotOf = ShotsOf(Paths);
    }
    // The rows of the shots touched, each shot once: the files of a shot
    // stand together in the list, from its first row on.
    QItemSelection Add, Drop;
    const auto Take = [&](const QItemSelection& From, QItemSelection& To) {
        std::vector<std::size_t> Done;
        for (const QModelIndex& I : From.indexes()) {
            if (I.column() != 0 || I.row() >= Count)
                continue;
            const std::size_t First = FShotOf[std::size_t(I.row())];
            if (std::find(Done.begin(), Done.end(), First) != Done.end())
                continue;
            Done.push_back(First);
            for (int R = int(First); R < Count && FShotOf[std::size_t(R)] == First; ++R)
                To.select(FFileList->index(R, 0), FFileList->index(R, 0));
        }
    };
    Take(Selected, Add);
    Take(Deselected, Drop);
    if (Add.isEmpty() && Drop.isEmpty())
        return;
    FSelectHandlerOff = true;
    QItemSelectionModel* Model = FileLS->selectionModel();
    if (!Drop.isEmpty())
        Model->select(Drop, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (!Add.isEmpty())
        Model->select(Add, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelectHandlerOff = false;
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
    const int Before = CurrentRow();
    if (Before >= 0 && Row != Before)
        FStepDirection = Row < Before ? -1 : 1;
    ShowItem(Row);
}

void TForm1::StepItem(int Direction) {
    const int Cur = CurrentRow();
    if (Cur < 0)
        return;
    const int Count = FFileList->Count();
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
    const QModelIndex Item = FFileList->index(I, 0);
    // Selecting the row would show it through the selection handler, and
    // ShowItem below shows it again; one load is enough.
    FSelectHandlerOff = true;
    FileLS->selectionModel()->select(Item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelectHandlerOff = false;
    FileLS->scrollTo(Item);
    ShowItem(I);
}

void TForm1::StepToEnd(bool Last) {
    const int Count = FFileList->Count();
    if (Count == 0)
        return;
    const int I = Last ? Count - 1 : 0;
    FStepDirection = Last ? -1 : 1;
    const QModelIndex Item = FFileList->index(I, 0);
    FSelectHandlerOff = true;
    FileLS->selectionModel()->select(Item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelectHandlerOff = false;
    FileLS->scrollTo(Item);
    ShowItem(I);
}

void TForm1::MnShowAllClick() {
    SettingsChanged();
    std::error_code Ec;
    if (FScanning || FWriting || FScannedFolder.empty() ||
        !std::filesystem::is_directory(FScannedFolder, Ec)) {
        ShowStatus(
            MnShowAll->isChecked()
                ? tr("次にフォルダを読み込むときから、サムネイルのない写真も表示します")
                : tr("次にフォルダを読み込むときから、サムネイルのある写真だけを表示します"));
        return;
    }
    // The open folder, read again in the new way.
    ScanFolder(FScannedFolder);
}

void TForm1::MacFrame1Click() {
    if (CurrentRow() < 0)
        return;
    if (FPreview == nullptr) {
        if (!PreviewFactory)
            return;
        FPreview = PreviewFactory(*this);
        if (FPreview == nullptr)
            return;
    }
    FPreview->ShowPicture(RowFileName(CurrentRow()));
}
