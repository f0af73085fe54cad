// The main window's folder scan: what it lists, in which order, with which
// cells and summary; the stop button; the search depth; the thumbnail card
// during and after the scan; the current row and the selection.
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/MacCustom.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/WinSpinEdit.h"
#include "exif/PhotoScan.h"
#include "tests/support/LockHolder.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The card's centre pixel, where a fitted thumbnail always lands.
QColor CardCentre(TMacFrame& Frame) {
    const QImage Image = Frame.grab().toImage();
    return Image.pixelColor(Image.width() / 2, Image.height() / 2);
}

bool Near(const QColor& A, std::uint32_t Rgb) {
    const int R = (Rgb >> 16) & 0xFF, G = (Rgb >> 8) & 0xFF, B = Rgb & 0xFF;
    return std::abs(A.red() - R) < 24 && std::abs(A.green() - G) < 24 &&
           std::abs(A.blue() - B) < 24;
}

const char* const ListedSummary = "\n\nサムネイルクリックで写真を表示.";
const char* const EmptySummary =
    "\n\nEXIF JPEGがないので処理できません。\n別のフォルダを指定してください。";

} // namespace

TEST_F(MainWindowTest, ScanListsExifJpegsInSearchOrderWithTheirDates) {
    const TPhoto B = AddPhoto("b.jpg", 2);
    const TPhoto A = AddPhoto("A.JPG", 1);
    ExifJpegBuilder NoOriginal;
    NoOriginal.DateTimeOriginal.reset();
    const TPhoto C = AddPhoto("c.jpg", 3, NoOriginal);
    ExifJpegBuilder NoThumb;
    NoThumb.WithThumbnail = false;
    AddPhoto("d.jpg", 4, NoThumb);                  // EXIF without a thumbnail: counted, not listed
    WriteBytes(Photos + "/e.jpg", MakePlainJpeg()); // no EXIF at all
    AddPhoto("f.jpeg", 5);                          // not searched
    AddPhoto("g.jpe", 6);                           // not searched

    TForm1& F = MakeForm();
    F.ScanFolder(Photos);

    EXPECT_EQ(ColumnTexts(F, 0),
              QStringList({QString::fromStdString(A.Path), QString::fromStdString(B.Path),
                           QString::fromStdString(C.Path)}));
    EXPECT_EQ(ColumnTexts(F, 1), QStringList({QString::fromStdString(A.Original),
                                              QString::fromStdString(B.Original), QString()}))
        << "an absent DateTimeOriginal leaves its cell empty";
    EXPECT_EQ(ColumnTexts(F, 2),
              QStringList({QString::fromStdString(A.DateTime), QString::fromStdString(B.DateTime),
                           QString::fromStdString(C.DateTime)}));
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 3/5") + ListedSummary);

    // Each row holds the record of its file.
    ASSERT_EQ(F.FFileList->Count(), 3);
    const TDatenOffset& R = F.FFileList->Row(0).Rec;
    EXPECT_EQ(R.FileName, A.Path);
    EXPECT_EQ(R.OfsOriginal, A.Layout.DateTimeOriginalOfs);
    EXPECT_EQ(R.OfsDateTime, A.Layout.DateTimeOfs);
    EXPECT_EQ(R.OfsDigitized, A.Layout.DateTimeDigitizedOfs);
    EXPECT_EQ(F.FFileList->Row(2).Rec.OfsOriginal, -1);

    // The first row is current, not selected; the label shows its name only.
    EXPECT_EQ(F.CurrentRow(), 0);
    EXPECT_EQ(SelectedRowCount(F), 0);
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("A.JPG"));
    EXPECT_TRUE(F.LbFileName->isVisible());
    EXPECT_FALSE(F.BtStop->isVisible());
    EXPECT_FALSE(F.MacProgress1->isVisible());
    EXPECT_EQ(F.FPictFolder, Photos);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainWindowTest, SummaryOfAScanThatListsNothing) {
    struct Case {
        const char* Name;
        int PlainFiles;
        const char* FirstLine;
    } Cases[] = {
        {"no .jpg file at all", 0, "EXIF JPEG数/ファイル数 = 0/0"},
        {"three .jpg files without EXIF", 3, "EXIF JPEG数/ファイル数 = 0/3"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Folder = Photos + "/" + C.Name;
        std::filesystem::create_directories(Folder);
        for (int I = 0; I < C.PlainFiles; ++I)
            WriteBytes(Folder + "/p" + std::to_string(I) + ".jpg", MakePlainJpeg());
        TForm1& F = MakeForm();
        const QImage Before = F.MacFrame1->grab().toImage();
        F.ScanFolder(Folder);
        EXPECT_EQ(RowCount(F), 0);
        EXPECT_EQ(F.LbNum->text(), QString::fromUtf8(C.FirstLine) + EmptySummary);
        EXPECT_EQ(F.CurrentRow(), -1);
        EXPECT_EQ(F.MacFrame1->grab().toImage(), Before) << "the card keeps its picture";
    }
}

TEST_F(MainWindowTest, ARowSelectedAsTheScanStartsIsNotLeftCurrentOnceTheRowsAreGone) {
    AddPhoto("a.jpg", 1);
    AddPhoto("b.jpg", 2);
    std::filesystem::create_directories(Photos + "/empty");
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    // A click still queued when the next scan starts selects an old row in
    // the moment before the rows are removed.
    OnMessages = [&](int Point) {
        if (Point == 1)
            SelectRow(F, 1);
    };
    MessagePoints = 0;
    F.ScanFolder(Photos + "/empty");
    EXPECT_EQ(RowCount(F), 0);
    EXPECT_EQ(F.CurrentRow(), -1);
    F.StepItem(1);
    F.MacFrame1Click();
}

TEST_F(MainWindowTest, AScanThatListsRowsLeavesTheFocusInTheList) {
    AddPhoto("a.jpg", 1);
    std::filesystem::create_directories(Photos + "/empty");
    TForm1& F = MakeForm();
    F.activateWindow();
    F.SearchLevel->setFocus();
    F.ScanFolder(Photos + "/empty");
    EXPECT_TRUE(F.SearchLevel->hasFocus()) << "nothing listed: the focus stays";

    F.ScanFolder(Photos);
    EXPECT_TRUE(F.FileLS->hasFocus());
    EXPECT_EQ(SelectedRowCount(F), 0);
    // A digit typed now goes to the list, not into the depth box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    EXPECT_EQ(F.SearchLevel->Value(), 1);
}

TEST_F(MainWindowTest, AFolderThatDoesNotExistChangesNothing) {
    AddPhoto("a.jpg", 1);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    const QString Summary = F.LbNum->text();
    F.ScanFolder(Photos + "/missing");
    F.ScanFolder(Photos + "/a.jpg");
    EXPECT_EQ(RowCount(F), 1);
    EXPECT_EQ(F.LbNum->text(), Summary);
    EXPECT_EQ(F.FPictFolder, Photos);
}

TEST_F(MainWindowTest, StopEndsTheScanBeforeTheNextFile) {
    for (int I = 0; I < 4; ++I)
        AddPhoto("p" + std::to_string(I) + ".jpg", I);
    TForm1& F = MakeForm();
    // Point 1 is the scan's start, point 2 comes before file 0 and point 3
    // before file 1: the user presses "中断" there.
    bool CommandsOffDuringScan = false;
    bool NumberOnTheBar = false;
    OnMessages = [&](int Point) {
        if (Point == 3) {
            CommandsOffDuringScan = !F.BtFolder->isEnabled() && !F.N1->isEnabled() &&
                                    !F.acceptDrops() && F.BtStop->isVisible() &&
                                    F.MacProgress1->isVisible() && !F.LbFileName->isVisible();
            // The bar shows the position it has reached (1) at its left end:
            // without the number it looks different.
            const QImage Shown = F.MacProgress1->grab().toImage();
            const bool Was = F.MacProgress1->ShowPosition;
            F.MacProgress1->ShowPosition = false;
            NumberOnTheBar = Was && F.MacProgress1->grab().toImage() != Shown;
            F.MacProgress1->ShowPosition = Was;
            QTest::mouseClick(F.BtStop, Qt::LeftButton);
        }
    };
    F.ScanFolder(Photos);
    EXPECT_TRUE(CommandsOffDuringScan);
    EXPECT_TRUE(NumberOnTheBar);
    EXPECT_EQ(RowCount(F), 1);
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 1/4") + ListedSummary);
    EXPECT_TRUE(F.BtFolder->isEnabled());
    EXPECT_TRUE(F.N1->isEnabled());
    EXPECT_TRUE(F.acceptDrops());

    // The next scan starts afresh.
    OnMessages = nullptr;
    F.ScanFolder(Photos);
    EXPECT_EQ(RowCount(F), 4);
}

// Nothing is left out in silence: files and folders the scan could not
// read get one more line in the summary.
TEST_F(MainWindowTest, FilesAndFoldersThatCannotBeReadAreCountedInTheSummary) {
    AddPhoto("a.jpg", 1);
    const TPhoto Locked = AddPhoto("b_locked.jpg", 2);
    ASSERT_EQ(::mkfifo((Photos + "/c_fifo.jpg").c_str(), 0644), 0);
    AddPhoto("sub/d.jpg", 4);
    TLockHolder Lock(Locked.Path, O_RDWR, TLockHolder::Lockf());
    ASSERT_TRUE(Lock.Held());
    TForm1& F = MakeForm();
    F.SearchLevel->SetValue(2);
    F.ScanFolder(Photos);
    EXPECT_EQ(RowCount(F), 2);
    // The FIFO is no file to read; the locked file is found but not read.
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 2/3") + ListedSummary +
                                   QStringLiteral("\n読み込めなかったファイル: 2"));
    SaveScreenshot("main_window_unreadable.png");

    // A folder that cannot be opened, where permissions bind (not as root).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod((Photos + "/sub").c_str(), 0), 0);
        F.ScanFolder(Photos);
        EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 1/2") + ListedSummary +
                                       QStringLiteral("\n読み込めなかったファイル: 3"));
        ASSERT_EQ(::chmod((Photos + "/sub").c_str(), 0755), 0);
    }
}

// Two links of a folder to itself made 2^20 rows of one photo at depth 20.
TEST_F(MainWindowTest, LinkLoopsEndWithOneRowPerPhoto) {
    AddPhoto("p.jpg", 1);
    std::filesystem::create_directory_symlink(".", Photos + "/l1");
    std::filesystem::create_directory_symlink(".", Photos + "/l2");
    TForm1& F = MakeForm();
    F.SearchLevel->SetValue(20);
    F.ScanFolder(Photos);
    EXPECT_EQ(RowCount(F), 1);
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 1/1") + ListedSummary);
}

TEST_F(MainWindowTest, SearchDepthOneSearchesTheFolderTwoAddsItsSubFolders) {
    const TPhoto Top = AddPhoto("top.jpg", 1);
    const TPhoto Sub = AddPhoto("sub/inner.jpg", 2);
    AddPhoto("sub/deeper/deep.jpg", 3);
    TForm1& F = MakeForm();
    // The box offers the depths datrelle-cli accepts.
    EXPECT_EQ(F.SearchLevel->MinValue, MinSearchDepth);
    EXPECT_EQ(F.SearchLevel->MaxValue, MaxSearchDepth);

    F.SearchLevel->SetValue(1);
    F.ScanFolder(Photos);
    EXPECT_EQ(ColumnTexts(F, 0), QStringList({QString::fromStdString(Top.Path)}));

    F.SearchLevel->SetValue(2);
    F.ScanFolder(Photos);
    // A folder's sub-folders come first, then its own files.
    EXPECT_EQ(ColumnTexts(F, 0),
              QStringList({QString::fromStdString(Sub.Path), QString::fromStdString(Top.Path)}));
    EXPECT_EQ(F.LbNum->text(), QStringLiteral("EXIF JPEG数/ファイル数 = 2/2") + ListedSummary);
}

TEST_F(MainWindowTest, ShowPicturesDecidesWhetherTheCardChangesDuringTheScan) {
    constexpr std::uint32_t Red = 0xE02020, Blue = 0x2040E0;
    AddPhoto("a.jpg", 1, Coloured(Red));
    AddPhoto("b.jpg", 2, Coloured(Blue));

    for (bool Show : {false, true}) {
        SCOPED_TRACE(Show ? "画像表示 checked" : "画像表示 unchecked");
        TForm1& F = MakeForm();
        F.ChShow->setChecked(Show);
        const QColor Placeholder = CardCentre(*F.MacFrame1);
        ASSERT_FALSE(Near(Placeholder, Red));
        ASSERT_FALSE(Near(Placeholder, Blue));
        QColor AfterLast;
        OnMessages = [&](int Point) {
            if (Point == 3) // before file 1: file 0 (red) has been read
                AfterLast = CardCentre(*F.MacFrame1);
        };
        MessagePoints = 0;
        F.ScanFolder(Photos);
        if (Show)
            EXPECT_TRUE(Near(AfterLast, Red)) << AfterLast.name().toStdString();
        else
            EXPECT_EQ(AfterLast, Placeholder);
        // At the end the first row's thumbnail is drawn whatever the box says.
        EXPECT_TRUE(Near(CardCentre(*F.MacFrame1), Red));
        OnMessages = nullptr;
    }
}

TEST_F(MainWindowTest, SelectingRowsShowsTheNewlySelectedRow) {
    constexpr std::uint32_t Red = 0xE02020, Green = 0x20C040, Blue = 0x2040E0;
    AddPhoto("a.jpg", 1, Coloured(Red));
    AddPhoto("b.jpg", 2, Coloured(Green));
    AddPhoto("c.jpg", 3, Coloured(Blue));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);

    auto ClickRow = [&](int Row, Qt::KeyboardModifiers Mods) {
        const QRect R = RowRect(F, Row);
        QTest::mouseClick(F.FileLS->viewport(), Qt::LeftButton, Mods, R.center());
    };
    ClickRow(1, Qt::NoModifier);
    EXPECT_EQ(F.CurrentRow(), 1);
    EXPECT_TRUE(Near(CardCentre(*F.MacFrame1), Green));
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("b.jpg"));

    ClickRow(2, Qt::ControlModifier);
    EXPECT_EQ(F.CurrentRow(), 2);
    EXPECT_TRUE(Near(CardCentre(*F.MacFrame1), Blue));
    EXPECT_EQ(SelectedRowCount(F), 2);

    // Deselecting a row shows nothing new.
    ClickRow(1, Qt::ControlModifier);
    EXPECT_EQ(F.CurrentRow(), 2);
    EXPECT_EQ(SelectedRowCount(F), 1);

    // A row whose file lost its thumbnail is not current; the card stays.
    ExifJpegBuilder NoThumb;
    NoThumb.WithThumbnail = false;
    NoThumb.WriteFile(Photos + "/a.jpg");
    ClickRow(0, Qt::NoModifier);
    EXPECT_EQ(F.CurrentRow(), -1);
    EXPECT_TRUE(Near(CardCentre(*F.MacFrame1), Blue));
}

TEST_F(MainWindowTest, ScreenshotAfterAScan) {
    for (int I = 0; I < 6; ++I)
        AddPhoto("IMG_" + std::to_string(1000 + I) + ".jpg", I,
                 Coloured(0x305080 + 0x201008 * std::uint32_t(I)));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    SelectRow(F, 1);
    SelectRow(F, 2);
    EXPECT_TRUE(SaveScreenshot("main_window.png"));
    // Resizing: the list and the progress bar follow the window (the list
    // takes the height it gains), the calendar the width, the bottom
    // buttons stay at the bottom right.
    QWidget* C = F.centralWidget();
    TStepControls S(F);
    const QSize List = F.FileLS->size();
    const QSize Calendar = S.Panel1->size();
    const int Progress = F.MacProgress1->width();
    const QPoint CancelMargin(C->width() - F.BtCancel->geometry().right(),
                              C->height() - F.BtCancel->geometry().bottom());
    F.resize(F.width() + 200, F.height() + 150);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot("main_window_large.png"));
    EXPECT_EQ(F.FileLS->size(), List + QSize(200, 150));
    EXPECT_EQ(S.Panel1->size(), Calendar + QSize(200, 0));
    EXPECT_EQ(F.MacProgress1->width(), Progress + 200);
    EXPECT_EQ(QPoint(C->width() - F.BtCancel->geometry().right(),
                     C->height() - F.BtCancel->geometry().bottom()),
              CancelMargin);
}

TEST_F(MainWindowTest, OnAScreenSmallerThanTheDesignTheControlsScrollAndTheWindowFits) {
    AddPhoto("a.jpg", 1);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    const QSize Designed = F.size();
    const QSize DesignedMinimum = F.minimumSizeHint();
    const QSize Frame = F.frameGeometry().size() - F.size();
    TStepControls S(F);

    // A large screen: exactly as designed, nothing scrolls.
    F.FitToScreen(QRect(0, 0, 1920, 1200));
    QCoreApplication::processEvents();
    EXPECT_EQ(F.size(), Designed);
    EXPECT_EQ(F.minimumSizeHint(), DesignedMinimum);
    EXPECT_FALSE(F.ScrollBox->verticalScrollBar()->isVisible());
    EXPECT_FALSE(F.ScrollBox->horizontalScrollBar()->isVisible());

    struct Case {
        const char* Name;
        QRect Screen;
    };
    const Case Cases[] = {
        {"1600 x 1000 at scale 2", QRect(0, 0, 800, 500)},
        {"1366 x 768 with a panel", QRect(0, 27, 1366, 768 - 27 - 40)},
        {"narrow and short", QRect(100, 50, 560, 420)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        F.move(C.Screen.topLeft() + QPoint(300, 200));
        F.FitToScreen(C.Screen);
        QCoreApplication::processEvents();
        EXPECT_TRUE(C.Screen.contains(F.frameGeometry()))
            << F.frameGeometry().x() << "," << F.frameGeometry().y() << " "
            << F.frameGeometry().width() << "x" << F.frameGeometry().height();
        // The window can be made as small as the screen allows, no smaller.
        EXPECT_LE(F.minimumSizeHint().width() + Frame.width(), C.Screen.width());
        EXPECT_LE(F.minimumSizeHint().height() + Frame.height(), C.Screen.height());
        // Every control can be scrolled into view, step 4's button too, and
        // it then takes a click.
        for (QWidget* W : {static_cast<QWidget*>(S.Label2), static_cast<QWidget*>(S.MonthCal1),
                           static_cast<QWidget*>(F.BtOk), static_cast<QWidget*>(F.BtFolder)}) {
            SCOPED_TRACE(W->metaObject()->className());
            F.ScrollBox->ensureWidgetVisible(W, 0, 0);
            QCoreApplication::processEvents();
            const QRect Box(W->mapTo(F.ScrollBox->viewport(), QPoint(0, 0)), W->size());
            const QRect View = F.ScrollBox->viewport()->rect();
            if (W->width() <= View.width() && W->height() <= View.height())
                EXPECT_TRUE(View.contains(Box));
            else
                EXPECT_TRUE(View.intersects(Box));
        }
        SelectRow(F, 0);
        Messages.clear();
        F.ScrollBox->ensureWidgetVisible(F.BtOk, 0, 0);
        QCoreApplication::processEvents();
        const std::string Before = CellText(F, 0, 1).toStdString();
        TypeNumber(S.SpinSec, (S.SpinSec->value() + 1) % 60);
        S.PickDay(S.MonthCal1->selectedDate());
        QTest::mouseClick(F.BtOk, Qt::LeftButton);
        EXPECT_EQ(CellText(F, 0, 1).toStdString(), S.Shown());
        EXPECT_NE(S.Shown(), Before);
    }
    F.FitToScreen(QRect(0, 0, 800, 500));
    F.ScrollBox->ensureWidgetVisible(F.BtOk, 0, 0);
    EXPECT_TRUE(SaveScreenshot("main_window_short_screen.png"));
}
