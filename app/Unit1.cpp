// The main window: controls, layout, main menu, creation and destruction,
// closing, dropped folders and the menu commands. The scan is in
// Unit1Scan.cpp, the date write in Unit1Dates.cpp, the settings in
// Unit1Settings.cpp.
#include "app/Unit1.h"
#include "app/WindowLanguage.h"

#include "app/DateStep.h"
#include "controls/qt/MacArtwork.h"
#include "controls/qt/MacBasis.h"
#include "controls/qt/MacCustom.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/WinSpinEdit.h"
#include "exif/CameraClock.h"
#include "exif/DateWords.h"
#include "exif/PhotoScan.h"
#include "exif/UnitMsg.h"
#include "platform/TJPEGImage.h"
#include "platform/qt/ErrorGuard.h"
#include "platform/qt/ShellOpen.h"
#include "util/FrameClock.h"
#include "util/MyFileUty.h"
#include "util/qt/DroppedFiles.h"
#include "util/qt/SelectFolder.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Draws its cells cut at their end, whatever the view's own elide mode.
class TElideRightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->textElideMode = Qt::ElideRight;
    }
};

} // namespace

namespace {

// Column limits of FileLS: {minimum, maximum}; 0 = no maximum.
constexpr int ColumnMin[TFileListModel::ColCount] = {60, 60, 0, 0, 0};
constexpr int ColumnMax[TFileListModel::ColCount] = {600, 300, 0, 0, 0};
constexpr int ColumnWidth[TFileListModel::ColCount] = {300, 120, 120, 120, 160};
// The window's designed size, and the margin of its controls left and right.
constexpr int DesignWidth = 680;
constexpr int DesignHeight = 730;
constexpr int MainMargin = 10;
constexpr int RowSpacing = 6;
// How long a status text stays under the card.
constexpr int StatusMillis = 8000;

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int PixelSize, bool Bold) {
    auto* L = new QLabel(Text, Parent);
    QFont F = L->font();
    if (PixelSize > 0)
        F.setPixelSize(PixelSize);
    F.setBold(Bold);
    L->setFont(F);
    return L;
}

// Rows whose file could not be written keep their warning look while they
// are selected (which they are right after "日付を変更"): a red highlight
// instead of the usual one.
class TFileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (Index.siblingAtColumn(0).data(WriteFailedRole).toBool()) {
            Option->palette.setColor(QPalette::Highlight, QColor(0xB0, 0x2A, 0x10));
            Option->palette.setColor(QPalette::HighlightedText, Qt::white);
        }
    }
};

void DefaultProcessMessages() {
    QCoreApplication::processEvents();
}

} // namespace

QString DisplayText(const std::string& Text) {
    return DisplayLines(QString::fromUtf8(Text));
}

QString DisplayLines(QString S) {
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return S;
}

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent) {
    ProcessMessages = DefaultProcessMessages;
    ShowMessage = [this](const QString& Text) {
        QMessageBox::information(this, QApplication::applicationName(), Text);
    };
    OpenDocument = [this](const std::string& Target) { return ShellOpen(Target, this); };
    AskYesNo = [this](const QString& Text) {
        QMessageBox Box(QMessageBox::Question, QApplication::applicationName(), Text,
                        QMessageBox::NoButton, this);
        QPushButton* Yes = Box.addButton(tr("はい"), QMessageBox::YesRole);
        Box.addButton(tr("いいえ"), QMessageBox::NoRole);
        Box.exec();
        return Box.clickedButton() == Yes;
    };
    ProgramFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();

    setWindowTitle(QStringLiteral("Datrelle"));
    CreateControls();
    CreateMainMenu();
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // The depth box says its editing finished when the focus leaves it as
    // the controls go, after this window's own part is gone: no setting is
    // saved from then on.
    disconnect(SearchLevel, nullptr, this, nullptr);
    Guarded([this] { FormDestroy(); });
}

void TForm1::CreateControls() {
    // The controls lie on Central inside a scroll box that fills the window.
    // On a screen at least as large as the design the box shows them whole
    // and never scrolls; on a smaller one they scroll (FitToScreen).
    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    // Tab goes from control to control; the box scrolls to the focused one.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(ScrollBox);
    auto* Central = new QWidget;
    ScrollBox->setWidget(Central);

    Label6 = MakeLabel(Central, tr("デジカメ写真の日付情報を変更します(TIFF,RAWは処理できません)"),
                       13, false);
    Label6->setObjectName(QStringLiteral("Label6"));
    // The steps in reading order, which is also the order Tab follows.
    QLayout* Top = CreateStep1(Central);
    QLayout* List = CreateStep2(Central);
    CreateStep3(Central);
    QLayout* Bottom = CreateStep4(Central);

    MacImage1 = new TMacImage(Central);
    MacImage1->hide();
    LoadResourcePicture(*MacImage1->Picture(), MacImage1Resource);

    SelFolder1 = std::make_unique<TSelectFolder>(this);
    SelFolder1->Title = tr("デジカメ写真の格納フォルダを指定してください。").toStdString();
    SelFolder1->Options = {sfoUseNewStyle, sfoUseInitialFolder};

    // Top: step 1 on the left, the thumbnail card on the right; under them
    // the progress bar across the window, then the list, which takes what
    // the window grows by, then step 3 and the step 4 row.
    auto* Main = new QVBoxLayout(Central);
    Main->setContentsMargins(MainMargin, 8, MainMargin, 10);
    Main->setSpacing(RowSpacing);
    Main->addWidget(Label6);
    Main->addLayout(Top);
    Main->addWidget(MacProgress1);
    Main->addLayout(List, 1);
    Main->addWidget(DateStep, 0);
    Main->addLayout(Bottom);

    resize(DesignWidth, DesignHeight);
    ConnectControls();
}

// Step 1: the folder, the search depth and the scan's counts on the left,
// the thumbnail card and the name of its photo (or a short status) on the
// right; the progress bar, which goes under both, is made here too.
QLayout* TForm1::CreateStep1(QWidget* Central) {
    Label1 = MakeLabel(Central, tr("Step1 写真が入ったフォルダを選択してください"), 16, true);
    Label1->setObjectName(QStringLiteral("Label1"));
    BtFolder = new QPushButton(tr("デジカメ写真の格納フォルダを指定"), Central);
    BtFolder->setObjectName(QStringLiteral("BtFolder"));
    Label7 = MakeLabel(Central, tr("検索するフォルダの深さ"), 13, false);
    Label7->setObjectName(QStringLiteral("Label7"));

    SearchLevel = new TWinSpinEdit(Central);
    SearchLevel->setObjectName(QStringLiteral("SearchLevel"));
    SearchLevel->MinValue = MinSearchDepth;
    SearchLevel->MaxValue = MaxSearchDepth;
    SearchLevel->Increment = 1;
    SearchLevel->SetValue(1);
    SearchLevel->SetHint(tr("普通は、このままで構いません").toStdString());
    SearchLevel->setFixedSize(50, std::max(21, SearchLevel->MinHeight()));

    ChShow = new QCheckBox(tr("画像表示"), Central);
    ChShow->setObjectName(QStringLiteral("ChShow"));
    ChShow->setChecked(true);

    LbNum = new QLabel(Central);
    LbNum->setObjectName(QStringLiteral("LbNum"));
    LbNum->setFixedSize(247, 85);
    LbNum->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LbNum->setWordWrap(true);

    BtStop = new QPushButton(tr("中断"), Central);
    BtStop->setObjectName(QStringLiteral("BtStop"));
    BtStop->setAutoDefault(true);
    BtStop->hide();
    QSizePolicy KeepStop = BtStop->sizePolicy();
    KeepStop.setRetainSizeWhenHidden(true);
    BtStop->setSizePolicy(KeepStop);

    MacProgress1 = new TMacProgress(Central);
    MacProgress1->setObjectName(QStringLiteral("MacProgress1"));
    MacProgress1->setFixedHeight(12);
    // The number of the file being read stands at the bar's left end.
    MacProgress1->ShowPosition = true;
    MacProgress1->hide();
    // The bar only shows while a scan or a long write runs; its row stays,
    // so the window does not jump when it appears.
    QSizePolicy KeepRow = MacProgress1->sizePolicy();
    KeepRow.setRetainSizeWhenHidden(true);
    MacProgress1->setSizePolicy(KeepRow);

    MacFrame1 = new TMacFrame(Central);
    MacFrame1->setObjectName(QStringLiteral("MacFrame1"));
    MacFrame1->setFixedSize(255, 155);
    MacFrame1->SetShowColor(false);
    MacFrame1->SetColor(clWhite);
    MacFrame1->SetYohakuH(10);
    MacFrame1->SetYohakuV(10);
    MacFrame1->SetFrameSize(255 + 8, 155 + 8); // MaxWidth, MaxHeight
    MacFrame1->SetTabStop(false);
    MacFrame1->KeyEnabled = false;
    MacFrame1->CancelEnabled = false;
    MacFrame1->OnClick = [this] { MacFrame1Click(); };

    LbFileName = new QLabel(Central);
    LbFileName->setObjectName(QStringLiteral("LbFileName"));
    LbFileName->setAlignment(Qt::AlignCenter);
    LbFileName->setFixedWidth(255);
    LbFileName->setTextFormat(Qt::PlainText);
    LbFileName->installEventFilter(this);
    LbStatus = new QLabel(Central);
    LbStatus->setObjectName(QStringLiteral("LbStatus"));
    LbStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LbStatus->setTextFormat(Qt::PlainText);
    LbStatus->setWordWrap(true);
    LbStatus->hide();
    FStatusTimer = new QTimer(this);
    FStatusTimer->setSingleShot(true);
    FStatusTimer->setInterval(StatusMillis);

    auto* Top = new QHBoxLayout;
    auto* Left = new QVBoxLayout;
    Left->setSpacing(6);
    Left->addWidget(Label1);
    auto* FolderRow = new QHBoxLayout;
    FolderRow->addWidget(BtFolder);
    FolderRow->addStretch(1);
    Left->addLayout(FolderRow);
    auto* DepthRow = new QHBoxLayout;
    DepthRow->addWidget(Label7);
    DepthRow->addWidget(SearchLevel);
    DepthRow->addSpacing(16);
    DepthRow->addWidget(ChShow);
    DepthRow->addStretch(1);
    Left->addLayout(DepthRow);
    auto* NumRow = new QHBoxLayout;
    NumRow->addWidget(LbNum, 0, Qt::AlignTop);
    NumRow->addWidget(BtStop, 0, Qt::AlignBottom);
    NumRow->addStretch(1);
    Left->addLayout(NumRow);
    Left->addStretch(1);
    Top->addLayout(Left, 1);

    auto* Right = new QVBoxLayout;
    Right->setSpacing(2);
    Right->addWidget(MacFrame1);
    Right->addWidget(LbFileName);
    Right->addStretch(1);
    Top->addLayout(Right, 0);
    return Top;
}

// Step 2: the heading and the list of photos.
QLayout* TForm1::CreateStep2(QWidget* Central) {
    Label4 = MakeLabel(Central, tr("Step2 変更するファイルを選択してください"), 16, true);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label8 = new QLabel(tr("(Shift/Ctrlクリックで複数選択）"), Central);
    Label8->setObjectName(QStringLiteral("Label8"));

    FFileList = new TFileListModel(this);
    FileLS = new QTreeView(Central);
    FileLS->setObjectName(QStringLiteral("FileLS"));
    FileLS->setModel(FFileList);
    {
        // The date columns are at least as wide as a date in this font, so
        // no date is ever cut (the designed 120 pixels were measured for a
        // narrower font).
        const int DateWidth =
            FileLS->fontMetrics().horizontalAdvance(QStringLiteral("0000:00:00 00:00:00")) + 16;
        // The new date may carry the mark of another field's date ("※").
        const int NewWidth =
            DateWidth + FileLS->fontMetrics().horizontalAdvance(QStringLiteral("※"));
        int Dates = 0;
        for (int C = 1; C <= TFileListModel::ColNewOriginal; ++C) {
            FileLS->setColumnWidth(C, std::max(ColumnWidth[C], C == TFileListModel::ColNewOriginal
                                                                   ? NewWidth
                                                                   : DateWidth));
            Dates += FileLS->columnWidth(C);
        }
        FileLS->setColumnWidth(TFileListModel::ColCamera, ColumnWidth[TFileListModel::ColCamera]);
        // The four columns fit the list of the window at its designed size,
        // beside a vertical scroll bar: the path column (whose start gives
        // way first) yields what the dates need beyond its designed width.
        const int List = DesignWidth - 2 * MainMargin - 2 * FileLS->frameWidth() -
                         FileLS->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FileLS);
        FileLS->setColumnWidth(0, std::clamp(List - Dates, ColumnMin[0], ColumnWidth[0]));
        FDesignFileWidth = FileLS->columnWidth(0);
        FDesignNewWidth = FileLS->columnWidth(TFileListModel::ColNewOriginal);
        FMinFileWidth = ColumnMin[0];
    }
    FileLS->header()->setMinimumSectionSize(ColumnMin[0]);
    FileLS->header()->setStretchLastSection(false);
    // A click on a heading sorts the rows by that column (again: the other
    // way); until then they stand in the scan's order.
    FileLS->header()->setSortIndicator(-1, Qt::AscendingOrder);
    FileLS->setSortingEnabled(true);
    FileLS->header()->setSortIndicatorShown(true);
    FileLS->header()->setSectionsClickable(true);
    // The camera column shows from the heading's context menu.
    FileLS->setColumnHidden(TFileListModel::ColCamera, true);
    FileLS->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    FileLS->setRootIsDecorated(false);
    FileLS->setUniformRowHeights(true);
    FileLS->setItemsExpandable(false);
    FileLS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileLS->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileLS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileLS->setTextElideMode(Qt::ElideLeft); // the file name is the end of the path
    // As high as designed (its own size hint would ask for a little more,
    // and scroll the window at its designed size); a larger window gives
    // its room to the list.
    FileLS->setMinimumHeight(180);
    FileLS->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // A new date that goes on with a mark ("（日付が変わります）") keeps the
    // date in sight: that column gives up its end instead (the tooltip
    // holds the whole text).
    FileLS->setItemDelegateForColumn(TFileListModel::ColNewOriginal,
                                     new TElideRightDelegate(FileLS));
    FileLS->setItemDelegate(new TFileListDelegate(FileLS));
    {
        // Keep the selection as visible without the focus as with it.
        QPalette P = FileLS->palette();
        P.setColor(QPalette::Inactive, QPalette::Highlight,
                   P.color(QPalette::Active, QPalette::Highlight));
        P.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   P.color(QPalette::Active, QPalette::HighlightedText));
        FileLS->setPalette(P);
    }
    FileLS->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* Head = new QHBoxLayout;
    Head->addWidget(Label4);
    Head->addSpacing(12);
    Head->addWidget(Label8, 0, Qt::AlignBottom);
    Head->addStretch(1);
    auto* Step = new QVBoxLayout;
    Step->setSpacing(RowSpacing);
    Step->addLayout(Head);
    Step->addWidget(FileLS, 1);
    return Step;
}

// Step 3: the change to make, a widget of its own (app/DateStep.h).
void TForm1::CreateStep3(QWidget* Central) {
    DateStep = new TDateStep(Central);
}

// Step 4: the heading and the two buttons.
QLayout* TForm1::CreateStep4(QWidget* Central) {
    Label5 = MakeLabel(Central, tr("Step4 \"日付を変更\"を押してください"), 16, true);
    Label5->setObjectName(QStringLiteral("Label5"));
    BtCancel = new QPushButton(tr("閉じる"), Central);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    BtOk = new QPushButton(tr("日付を変更"), Central);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    // Tab follows the reading order: "日付を変更" stands left of "閉じる".
    setTabOrder(BtOk, BtCancel);
    // Enter presses the focused button, as everywhere on the desktop (Qt
    // does that by itself only inside dialogs).
    for (QPushButton* B : {BtFolder, BtOk, BtCancel})
        B->setAutoDefault(true);

    auto* Bottom = new QHBoxLayout;
    Bottom->addWidget(Label5, 0, Qt::AlignLeft | Qt::AlignVCenter);
    Bottom->addStretch(1);
    Bottom->addWidget(BtOk);
    Bottom->addWidget(BtCancel);
    return Bottom;
}

void TForm1::ConnectControls() {
    connect(BtFolder, &QPushButton::clicked, this,
            [this] { Guarded([this] { BtFolderClick(); }); });
    connect(BtStop, &QPushButton::clicked, this, [this] { Guarded([this] { BtStopClick(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { Guarded([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this,
            [this] { Guarded([this] { BtCancelClick(); }); });
    connect(FileLS->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                QList<int> Rows;
                for (const QModelIndex& I : Selected.indexes())
                    if (I.column() == 0)
                        Rows.push_back(I.row());
                Guarded([&] {
                    SelectShots(Selected, Deselected);
                    FileLSSelectionChanged(Rows);
                    ChoiceChanged();
                });
            });
    // A new scan drops the rows and their selection without a selection
    // signal.
    connect(FFileList, &QAbstractItemModel::modelReset, this,
            [this] { Guarded([this] { ChoiceChanged(); }); });
    connect(DateStep, &TDateStep::Changed, this, [this] { Guarded([this] { ChoiceChanged(); }); });
    connect(DateStep, &TDateStep::ReferenceAsked, this,
            [this] { Guarded([this] { BtRefPhotoClick(); }); });
    connect(FileLS, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { Guarded([&] { FileLSContextMenu(Pos); }); });
    connect(FileLS->header(), &QHeaderView::sectionResized, this,
            [this](int Column, int, int NewSize) { FileLSSectionResized(Column, NewSize); });
    connect(FileLS->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { Guarded([&] { HeaderContextMenu(Pos); }); });
    // The settings are saved as they change, not only when the window
    // closes: a crash loses none of them.
    connect(SearchLevel, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { SettingsChanged(); }); });
    connect(DateStep, &TDateStep::MtimeChanged, this,
            [this] { Guarded([this] { SettingsChanged(); }); });
    // The status text gives way to the current photo's name.
    connect(FStatusTimer, &QTimer::timeout, this, [this] {
        const int Row = CurrentRow();
        ShowFileName(Row >= 0 ? RowFileName(Row) : std::string());
    });
}

void TForm1::CreateMainMenu() {
    MnExif = menuBar()->addMenu(tr("ファイル(&F)"));
    N1 = MnExif->addAction(tr("画像フォルダを開く(&O)"));
    N1->setShortcut(QKeySequence::Open);
    MnShowAll = MnExif->addAction(tr("サムネイルのない写真も表示(&A)"));
    MnShowAll->setCheckable(true);
    connect(MnShowAll, &QAction::triggered, this,
            [this] { Guarded([this] { MnShowAllClick(); }); });
    // Off: 日付を変更 writes every copy of the dates (XMP, IPTC, further
    // images) with the EXIF fields; on: the EXIF fields alone.
    MnExifOnly = MnExif->addAction(tr("EXIFの日付だけを書き換える(&E)"));
    MnExifOnly->setCheckable(true);
    // Off: a scan lists the EXIF JPEGs alone; on: the videos, RAW and TIFF
    // files too (--media), from the next scan on.
    MnMedia = MnExif->addAction(tr("動画とほかの形式の写真も表示(&V)"));
    MnMedia->setCheckable(true);
    // Which clock a video's box times are read in (the standard says UTC;
    // many cameras write local time): automatic by the file, or either one.
    MnVideoTime = MnExif->addMenu(tr("動画の時刻(&T)"));
    auto* Clocks = new QActionGroup(MnVideoTime);
    const std::pair<const char*, TVideoClock> ClockItems[3] = {
        {QT_TR_NOOP("自動（ファイルの記録から判断）"), TVideoClock::Auto},
        {"UTC", TVideoClock::Utc},
        {QT_TR_NOOP("現地時刻"), TVideoClock::Local}};
    for (const auto& [Text, Clock] : ClockItems) {
        QAction* A = MnVideoTime->addAction(tr(Text));
        A->setCheckable(true);
        A->setData(int(Clock));
        A->setChecked(Clock == TVideoClock::Auto);
        Clocks->addAction(A);
    }
    MnSelectCamera = MnExif->addAction(tr("同じカメラの写真を選択"));
    MnSelectCamera->setEnabled(false);
    // Enabled while there is a current row, as the menu opens.
    connect(MnExif, &QMenu::aboutToShow, this,
            [this] { MnSelectCamera->setEnabled(CurrentRow() >= 0); });
    connect(MnSelectCamera, &QAction::triggered, this,
            [this] { Guarded([this] { MnSelectCameraClick(); }); });
    MnUndo = MnExif->addAction(tr("元に戻す(&U)"));
    MnUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    MnUndo->setEnabled(false);
    MnExif->addSeparator(); // N2
    MnQuit = MnExif->addAction(tr("終了(&Q)"));
    MnQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    MnHelp = menuBar()->addMenu(tr("ヘルプ(&H)"));
    MnShowHelp = MnHelp->addAction(tr("ヘルプを表示"));
    MnShowHelp->setShortcut(QKeySequence(Qt::Key_F1));
    MnGotoQuillfern = MnHelp->addAction(tr("Quillfern Softwareのページ"));
    MnGotoQuillfern->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    MnHelp->addSeparator(); // N3
    AboutDatrelle1 = MnHelp->addAction(tr("バージョン情報"));
    AboutDatrelle1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));

    connect(N1, &QAction::triggered, this, [this] { Guarded([this] { BtFolderClick(); }); });
    connect(MnUndo, &QAction::triggered, this, [this] { Guarded([this] { UndoLast(); }); });
    // Another process may have written or undone a batch meanwhile.
    connect(MnExif, &QMenu::aboutToShow, this, [this] { Guarded([this] { UpdateUndoAction(); }); });
    connect(MnQuit, &QAction::triggered, this, [this] { close(); });
    connect(MnShowHelp, &QAction::triggered, this,
            [this] { Guarded([this] { MnShowHelpClick(); }); });
    connect(MnGotoQuillfern, &QAction::triggered, this,
            [this] { Guarded([this] { MnGotoQuillfernClick(); }); });
    connect(AboutDatrelle1, &QAction::triggered, this,
            [this] { Guarded([this] { AboutDatrelle1Click(); }); });
}

void TForm1::FormCreate() {
    setAcceptDrops(true);
    BtFolder->setFocus();
    LoadSettings();
    FPreview.reset();
    FCurItem = QPersistentModelIndex();

    InitExifInfo(FExifInfo);
    MacFrame1->ShowJpeg(MacImage1->Picture() != nullptr ? MacImage1->Picture()->Jpeg() : nullptr);
    SetProgressImages();
}

void TForm1::FormDestroy() {
    FFileList->Clear();
    DoneExifInfo(FExifInfo);
    FPreview.reset();
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == LbFileName && LbStatus != nullptr) {
        if (Event->type() == QEvent::Move || Event->type() == QEvent::Resize)
            PlaceStatus();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// ---- Fitting the screen ------------------------------------------------------

void TForm1::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Event->spontaneous())
        return;
    if (!FScreenWatched && windowHandle() != nullptr) {
        FScreenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToScreen(); });
    }
    FitToScreen();
    // Once the window manager has framed the window its frame is known
    // (moveEvent fits it again whenever the frame changes).
    QTimer::singleShot(0, this, [this] { FitToScreen(); });
    if (!FUnfinishedAsked) {
        FUnfinishedAsked = true;
        QTimer::singleShot(0, this, [this] { Guarded([this] { CheckUnfinished(); }); });
    }
}

void TForm1::FitToScreen() {
    if (const QScreen* S = screen())
        FitToScreen(S->availableGeometry());
}

void TForm1::moveEvent(QMoveEvent* Event) {
    QMainWindow::moveEvent(Event);
    // The window manager framed the window (or framed it anew): the frame
    // must fit the screen too, title bar and all.
    if (isVisible() && frameGeometry().size() - size() != FFittedFrame)
        FitToScreen();
}

void TForm1::FitToScreen(const QRect& Available) {
    if (Available.isEmpty())
        return;
    // Room for the window's client area and, under the menu bar, for the
    // scroll box: the whole frame lies in the available area.
    const QSize Frame = frameGeometry().size() - size();
    FFittedFrame = Frame;
    const QSize Client = Available.size() - Frame;
    const QSize Room(Client.width(), Client.height() - menuBar()->sizeHint().height());

    // The scroll box asks for the controls' whole minimum, plus a scroll
    // bar beside or under them when one way must scroll, as far as the
    // screen allows.
    const QSize Need = ScrollBox->widget()->minimumSizeHint();
    const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox);
    QSize Min = Need;
    if (Need.height() > Room.height())
        Min.rwidth() += Bar;
    if (Need.width() > Room.width())
        Min.rheight() += Bar;
    ScrollBox->setMinimumSize(Min.boundedTo(Room));
    // The window's own minimum follows now, not at the next layout pass,
    // so that the resize below is not held to the old one.
    layout()->activate();

    // The window no larger than the screen, and wholly on it.
    const QSize Size = size().boundedTo(Client);
    if (Size != size())
        resize(Size);
    QRect Outer(frameGeometry().topLeft(), Size + Frame);
    if (Outer.right() > Available.right())
        Outer.moveRight(Available.right());
    if (Outer.bottom() > Available.bottom())
        Outer.moveBottom(Available.bottom());
    if (Outer.left() < Available.left())
        Outer.moveLeft(Available.left());
    if (Outer.top() < Available.top())
        Outer.moveTop(Available.top());
    if (Outer.topLeft() != frameGeometry().topLeft())
        move(Outer.topLeft());
}

void TForm1::SetProgressImages() {
    FProgBase = LoadResourceBitmap(ProgBaseResource);
    FProgBlue = LoadResourceBitmap(ProgBlueResource);
    MacProgress1->SetBaseBitmap(FProgBase.get());
    MacProgress1->SetBarBitmap(FProgBlue.get());
}

void TForm1::FileLSSectionResized(int Column, int NewSize) {
    if (Column < 0 || Column >= TFileListModel::ColCount)
        return;
    int Size = NewSize;
    if (Size < ColumnMin[Column])
        Size = ColumnMin[Column];
    if (ColumnMax[Column] > 0 && Size > ColumnMax[Column])
        Size = ColumnMax[Column];
    if (Size != NewSize)
        FileLS->header()->resizeSection(Column, Size);
}

// ---- Cameras ---------------------------------------------------------------

void TForm1::SelectSameCamera(int Row) {
    if (Row < 0 || Row >= FFileList->Count())
        return;
    const std::string Camera(FFileList->Camera(Row));
    // One selection of runs of rows: one change, however many rows.
    QItemSelection Same;
    std::size_t Count = 0;
    int First = -1;
    for (int I = 0; I < FFileList->Count(); ++I) {
        if (!SameCamera(FFileList->Camera(I), Camera))
            continue;
        int Last = I;
        while (Last + 1 < FFileList->Count() && SameCamera(FFileList->Camera(Last + 1), Camera))
            ++Last;
        Same.select(FFileList->index(I, 0), FFileList->index(Last, TFileListModel::ColCount - 1));
        Count += std::size_t(Last - I + 1);
        if (First < 0)
            First = I;
        I = Last;
    }
    // The selection handler would show the last row selected: the first
    // row of the camera becomes current instead, so that the photo shown
    // (and what "基準写真に合わせる" measures) is one of the selection.
    FSelectHandlerOff = true;
    FileLS->selectionModel()->select(Same, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    FileLS->selectionModel()->setCurrentIndex(FFileList->index(First, 0),
                                              QItemSelectionModel::NoUpdate);
    FSelectHandlerOff = false;
    FileLS->scrollTo(FFileList->index(First, 0));
    ShowItem(First);
    ShowStatus(DisplayText(SameCameraWords(Camera, Count, WindowLanguage())));
}

void TForm1::MnSelectCameraClick() {
    SelectSameCamera(CurrentRow());
}

void TForm1::FileLSContextMenu(const QPoint& Pos) {
    // The row under the pointer is the one the user means; in the empty
    // part of the list, the current row.
    const QModelIndex At = FileLS->indexAt(Pos);
    const int Row = At.isValid() ? At.row() : CurrentRow();
    QMenu Menu(this);
    QAction* Select = Menu.addAction(tr("同じカメラの写真を選択"));
    Select->setEnabled(Row >= 0);
    if (Menu.exec(FileLS->viewport()->mapToGlobal(Pos)) == Select)
        SelectSameCamera(Row);
}

void TForm1::HeaderContextMenu(const QPoint& Pos) {
    QMenu Menu(this);
    QAction* Camera = Menu.addAction(tr("カメラの列を表示"));
    Camera->setObjectName(QStringLiteral("MnCameraColumn"));
    Camera->setCheckable(true);
    Camera->setChecked(CameraColumnShown());
    if (Menu.exec(FileLS->header()->viewport()->mapToGlobal(Pos)) == Camera)
        ShowCameraColumn(Camera->isChecked());
}

bool TForm1::CameraColumnShown() const {
    return !FileLS->isColumnHidden(TFileListModel::ColCamera);
}

void TForm1::ShowCameraColumn(bool On) {
    if (On == CameraColumnShown())
        return;
    FileLS->setColumnHidden(TFileListModel::ColCamera, !On);
    SettingsChanged();
}

// ---- Closing -------------------------------------------------------------

void TForm1::BtCancelClick() {
    close();
}

void TForm1::closeEvent(QCloseEvent* Event) {
    // A scan, or a write that lets messages run, runs inside a handler
    // further down the stack; the window closes once its loop has ended
    // (ScanFolder and WriteDates look at FCloseRequested).
    if (FScanning || FWriting) {
        FCloseRequested = true;
        Event->ignore();
        return;
    }
    // Saved as they changed already; once more for a depth typed and not
    // yet left. The window closes all the same, so a folder that cannot be
    // written never keeps the user from quitting.
    SettingsChanged();
    if (FPreview != nullptr) {
        if (auto* W = dynamic_cast<QWidget*>(FPreview.get()))
            W->close();
    }
    Event->accept();
}

// ---- Dropped folders -------------------------------------------------------

void TForm1::dragEnterEvent(QDragEnterEvent* Event) {
    if (!FScanning && acceptDrops() && Event->mimeData() != nullptr && Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* Event) {
    if (!FScanning && acceptDrops())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TForm1::dropEvent(QDropEvent* Event) {
    if (FScanning || !acceptDrops()) {
        Event->ignore();
        return;
    }
    QPoint Point;
    std::vector<std::string> Paths = GetDroppedFiles(*Event, Point);
    Event->acceptProposedAction();
    Guarded([&] { DropFiles(Paths); });
}

void TForm1::DropFiles(const std::vector<std::string>& Paths) {
    if (FScanning)
        return;
    raise();
    activateWindow();
    // Only the first item counts; a dropped file is not a folder, so the
    // scan does nothing for it.
    if (!Paths.empty())
        ScanFolder(Paths.front());
}

// ---- Menu commands ---------------------------------------------------------

std::string TForm1::FolderDialogStart() const {
    // Never the working folder (where the program happened to start): the
    // last folder, else the user's pictures, else the home folder.
    std::string Home;
    if (const char* H = std::getenv("HOME"); H != nullptr && H[0] == '/')
        Home = H;
    for (const std::string& Folder : {FPictFolder, GetSpecialFolderDir("My Pictures"), Home}) {
        std::error_code Ec;
        if (!Folder.empty() && std::filesystem::is_directory(Folder, Ec))
            return Folder;
    }
    return "/";
}

void TForm1::BtFolderClick() {
    if (FScanning)
        return;
    SelFolder1->InitialFolder = FolderDialogStart();
    if (SelFolder1->Execute())
        ScanFolder(SelFolder1->Folder);
}

std::string FindHelpPage(const std::string& ProgramFolder) {
    std::string Folder = ProgramFolder;
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    const std::string Candidates[] = {
        AppendSubDir(IncludeTrailingPathDelimiter(Folder), "help") + "index.html",
        (std::filesystem::path(Folder).parent_path() / "share" / "datrelle" / "help" / "index.html")
            .string(),
    };
    for (const std::string& H : Candidates) {
        std::error_code Ec;
        if (std::filesystem::is_regular_file(std::filesystem::path(H), Ec))
            return H;
    }
    return std::string();
}

std::string TForm1::HelpFileName() const {
    const std::string Found = FindHelpPage(ProgramFolder);
    // Where the page belongs beside the program, named when it is missing.
    return Found.empty()
               ? AppendSubDir(IncludeTrailingPathDelimiter(ProgramFolder), "help") + "index.html"
               : Found;
}

std::string TForm1::WebPageAddress() const {
    if (!FWebPage.empty())
        return FWebPage;
    QUrl About = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(HelpFileName())));
    About.setFragment(QString::fromLatin1(HelpAboutSection));
    return About.toString(QUrl::FullyEncoded).toStdString();
}

// Opens the help page (Address: the page itself or a place in it); false
// after telling the user when the page is missing or nothing can show it.
bool TForm1::OpenHelpPage(const std::string& Address) {
    const std::string H = HelpFileName();
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(H), Ec)) {
        ShowMessage(
            DisplayLines(tr("ヘルプファイルがありません。\nアプリを再インストールしてください")));
        return false;
    }
    if (OpenDocument(Address))
        return true;
    // No browser (or none the desktop knows of): the user can still open
    // the page by hand.
    ShowMessage(DisplayLines(tr("ヘルプを表示するプログラムが見つかりません。\n"
                                "ブラウザで次のファイルを開いてください:\n%1")
                                 .arg(QFile::decodeName(QByteArray::fromStdString(H)))));
    return false;
}

void TForm1::MnShowHelpClick() {
    // The page holds both languages: the English window opens it at its
    // English part.
    if (WindowLanguage() != LangEnglish) {
        OpenHelpPage(HelpFileName());
        return;
    }
    QUrl Page = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(HelpFileName())));
    Page.setFragment(QString::fromLatin1(HelpEnglishSection));
    OpenHelpPage(Page.toString(QUrl::FullyEncoded).toStdString());
}

void TForm1::MnGotoQuillfernClick() {
    if (FWebPage.empty())
        OpenHelpPage(WebPageAddress());
    else
        OpenDocument(FWebPage);
}

void TForm1::AboutDatrelle1Click() {
    // The Japanese window names what the program does in both languages;
    // the English one in English alone.
    QMessageBox::about(this, tr("バージョン情報"),
                       QStringLiteral("<p><b>Datrelle</b> %1</p><p>%2</p>"
                                      "<p>Copyright © Quillfern Software</p>")
                           .arg(QStringLiteral(DATRELLE_VERSION),
                                tr("デジカメ写真の日付情報を変更します<br>"
                                   "Changes the recorded date of camera photos.")));
}
