// The whole workflow as a user goes through it, on the real windows:
// choose the folder in the folder dialog at depth 3, select rows with the
// mouse (plain, Shift and Ctrl clicks), pick a day on the calendar and a
// time, press "日付を変更", open the preview from the thumbnail, step through
// the photos with mouse clicks, close everything, start again and find the
// folder and the depth restored. Afterwards every photo is compared byte
// for byte with what the fixture wrote.
#include "tests/e2e/E2eFixture.h"

#include "controls/qt/MacFrame.h"
#include "controls/qt/MacPanel.h"
#include "controls/qt/WinSpinEdit.h"
#include "viewer/qt/MacEffect.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Clicks a row of the list where the user sees it.
void ClickRow(QTreeView* List, int Row, Qt::KeyboardModifiers Modifiers = {}) {
    const QModelIndex Item = List->model()->index(Row, 0);
    ASSERT_TRUE(Item.isValid());
    List->scrollTo(Item);
    QCoreApplication::processEvents();
    QRect Box;
    for (int C = 0; C < List->model()->columnCount(); ++C)
        Box |= List->visualRect(Item.siblingAtColumn(C));
    ASSERT_FALSE(Box.isEmpty());
    QTest::mouseClick(List->viewport(), Qt::LeftButton, Modifiers, Box.center());
}

// The calendar cell of Day in the month the calendar shows.
QPoint DayCell(QCalendarWidget* Calendar, int Day, QTableView*& View) {
    View = Calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (View == nullptr)
        return QPoint(-1, -1);
    QAbstractItemModel* Model = View->model();
    // Row 0 holds the names of the days. A day from 1 to 20 appears once:
    // the neighbouring months show at most 6 days before and 14 after.
    for (int R = 1; R < Model->rowCount(); ++R)
        for (int C = 0; C < Model->columnCount(); ++C) {
            const QModelIndex I = Model->index(R, C);
            if (Model->data(I).toInt() == Day)
                return View->visualRect(I).center();
        }
    return QPoint(-1, -1);
}

std::vector<std::uint8_t> FileBytes(const std::string& Path) {
    return ReadBytes(Path);
}

} // namespace

TEST_F(E2eTest, WholeWorkflowFromFolderToPreviewAndBack) {
    TForm1& F = StartProgram();
    EXPECT_EQ(F.windowTitle(), QStringLiteral("Datrelle"));
    Screenshot("start");

    // ---- Step 1: depth 3 with the spin box's up key, folder through the
    // dialog opened by the folder button.
    F.SearchLevel->setFocus();
    QTest::keyClick(F.SearchLevel, Qt::Key_Up);
    QTest::keyClick(F.SearchLevel, Qt::Key_Up);
    ASSERT_EQ(F.SearchLevel->Value(), 3);

    const bool DialogSeen = WithModalDialog(
        [&] { QTest::mouseClick(F.BtFolder, Qt::LeftButton); },
        [&](QWidget* Dialog) {
            auto* FileDialog = qobject_cast<QFileDialog*>(Dialog);
            ASSERT_NE(FileDialog, nullptr);
            EXPECT_EQ(FileDialog->windowTitle(),
                      Words("デジカメ写真の格納フォルダを指定してください。",
                            "Choose the folder that holds the camera photos."));
            FileDialog->setDirectory(QString::fromStdString(Photos + "/.."));
            // The dialog lists folders in the background: wait for "photos".
            auto* Files = FileDialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            ASSERT_NE(Files, nullptr);
            EXPECT_TRUE(WaitFor([&] { return Files->model()->rowCount(Files->rootIndex()) > 0; }));
            Screenshot("folder_dialog");
            auto* Name = FileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(Name, nullptr);
            Name->setFocus();
            Name->setText(QString::fromStdString(Photos));
            QTest::keyClick(Name, Qt::Key_Return);
        });
    ASSERT_TRUE(DialogSeen);
    ASSERT_TRUE(WaitFor([&] { return !F.Scanning(); }));
    Screenshot("scanned");

    ASSERT_EQ(RowCount(F), ListedCount);
    EXPECT_EQ(F.LbNum->text().section('\n', 0, 0),
              Words("EXIF JPEG数/ファイル数 = %1/%1", "EXIF JPEGs/files = %1/%1").arg(ListedCount));
    std::set<std::string> Listed;
    for (int R = 0; R < RowCount(F); ++R)
        Listed.insert(RowPath(F, R));
    for (const auto& [Path, Photo] : PhotosByPath)
        EXPECT_EQ(Listed.count(Path), Photo.Depth <= 3 ? 1u : 0u) << Path;
    // After the scan the first row is current, none is selected.
    EXPECT_TRUE(F.FileLS->selectionModel()->selectedRows().isEmpty());
    ASSERT_EQ(F.CurrentRow(), 0);

    // ---- Step 2: rows 2 to 6 by a click and a Shift click, then rows 10
    // and 40 added with Ctrl clicks.
    ClickRow(F.FileLS, 2);
    ClickRow(F.FileLS, 6, Qt::ShiftModifier);
    ClickRow(F.FileLS, 10, Qt::ControlModifier);
    ClickRow(F.FileLS, 40, Qt::ControlModifier);
    std::set<int> Expected = {2, 3, 4, 5, 6, 10, 40};
    std::set<int> Selected;
    for (const QModelIndex& Item : F.FileLS->selectionModel()->selectedRows())
        Selected.insert(Item.row());
    ASSERT_EQ(Selected, Expected);
    // The row clicked last is current, its name under the thumbnail.
    ASSERT_EQ(F.CurrentRow(), 40);
    EXPECT_EQ(F.LbFileName->text().toStdString(),
              std::filesystem::path(RowPath(F, 40)).filename().string());
    Screenshot("selected");

    // ---- Step 3: the time first (the calendar click takes it), then the
    // 14th of the month before the one shown.
    TStepControls S(F);
    TypeNumber(S.SpinHour, 7);
    TypeNumber(S.SpinMin, 8);
    TypeNumber(S.SpinSec, 9);
    ASSERT_EQ(S.SpinHour->value(), 7);
    ASSERT_EQ(S.SpinMin->value(), 8);
    ASSERT_EQ(S.SpinSec->value(), 9);
    auto* PrevMonth = S.MonthCal1->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    ASSERT_NE(PrevMonth, nullptr);
    QTest::mouseClick(PrevMonth, Qt::LeftButton);
    QTableView* Days = nullptr;
    const QPoint Cell = DayCell(S.MonthCal1, 14, Days);
    ASSERT_NE(Days, nullptr);
    ASSERT_GE(Cell.x(), 0);
    QTest::mouseClick(Days->viewport(), Qt::LeftButton, {}, Cell);
    const QDate Day(S.MonthCal1->yearShown(), S.MonthCal1->monthShown(), 14);
    ASSERT_EQ(S.MonthCal1->selectedDate(), Day);
    const std::string NewText =
        Day.toString(QStringLiteral("yyyy:MM:dd")).toStdString() + " 07:08:09";
    ASSERT_EQ(NewText.size(), 19u);
    EXPECT_EQ(S.Label3->text().toStdString(), NewText);
    Screenshot("date_picked");

    // ---- Step 4: "日付を変更".
    // The button counts the rows it will write.
    ASSERT_EQ(F.BtOk->text(), Words("日付を変更 (7)", "Change Dates (7)"));
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    std::set<std::string> Written;
    for (int R : Expected) {
        Written.insert(RowPath(F, R));
        EXPECT_EQ(CellText(F, R, 1).toStdString(), NewText) << RowPath(F, R);
        EXPECT_EQ(CellText(F, R, 2).toStdString(), NewText) << RowPath(F, R);
    }
    EXPECT_TRUE(Messages.empty());
    Screenshot("written");

    // ---- The preview: a click on the thumbnail opens the current row.
    QTest::mouseClick(F.MacFrame1, Qt::LeftButton, {}, F.MacFrame1->rect().center());
    TFrmPict* P = Preview();
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 40));
    // On the screen, and beside the main window where the screen has room
    // for both.
    const QRect Screen = P->screen()->geometry();
    EXPECT_TRUE(Screen.contains(P->frameGeometry()));
    if (Screen.width() >= F.frameGeometry().width() + 4 + P->frameGeometry().width()) {
        EXPECT_FALSE(P->frameGeometry().intersects(F.frameGeometry()));
    }
    ASSERT_TRUE(
        WaitFor([&] { return P->PnlAlphaMsg->Visible() && !P->PnlAlphaMsg->Slide.Sliding(); }));
    Screenshot("preview");

    // The photo is drawn at the screen's resolution: at scale 2 a sharp
    // picture keeps its detail below the size of a logical pixel.
    if (P->devicePixelRatioF() >= 2) {
        const QRect Box = P->MacPict1->rect();
        QImage Shot = GrabScreen(P->MacPict1);
        ASSERT_FALSE(Shot.isNull());
        const double Dpr = double(Shot.width()) / Box.width();
        EXPECT_GE(Dpr, 1.99);
        // The lower middle of the photo: under the panel, away from the
        // drawn number.
        const QRect Probe(int(Box.width() * 0.30 * Dpr) & ~1, int(Box.height() * 0.78 * Dpr) & ~1,
                          int(Box.width() * 0.40 * Dpr) & ~1, int(Box.height() * 0.10 * Dpr) & ~1);
        EXPECT_LT(BlockDetailRatio(Shot.copy(Probe)), 0.6)
            << "the preview's photo is drawn at half the screen's resolution";
    }

    // ---- Stepping: left click next, right click previous; the main window
    // follows and each visited row joins the selection.
    QWidget* Photo = P->MacPict1;
    const QPoint Middle = Photo->rect().center() + QPoint(Photo->width() / 4, 0);
    QTest::mouseClick(Photo, Qt::LeftButton, {}, Middle);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 41));
    Screenshot("preview_next");
    QTest::mouseClick(Photo, Qt::LeftButton, {}, Middle);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 42));
    QTest::mouseClick(Photo, Qt::RightButton, {}, Middle);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 41));
    EXPECT_EQ(F.CurrentRow(), 41);
    EXPECT_TRUE(F.FileLS->selectionModel()->isSelected(F.FileLS->model()->index(42, 0)));
    Screenshot("preview_back");
    // From the last row a left click wraps to the first.
    ClickRow(F.FileLS, ListedCount - 1);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, ListedCount - 1));
    QTest::mouseClick(Photo, Qt::LeftButton, {}, Middle);
    EXPECT_EQ(P->windowTitle().toStdString(), RowPath(F, 0));
    Screenshot("preview_wrapped");

    // ---- Closing the preview hides it; selecting rows does not reopen it.
    P->close();
    ASSERT_TRUE(WaitFor([&] { return !P->isVisible(); }));
    ClickRow(F.FileLS, 5);
    QCoreApplication::processEvents();
    EXPECT_FALSE(P->isVisible());
    Screenshot("preview_closed");

    // ---- Quit, start again: folder and depth are back.
    QuitProgram();
    TForm1& Again = StartProgram();
    EXPECT_EQ(Again.FPictFolder, Photos);
    EXPECT_EQ(Again.SearchLevel->Value(), 3);
    Screenshot("restarted");
    QString StartDir;
    EXPECT_TRUE(WithModalDialog([&] { QTest::mouseClick(Again.BtFolder, Qt::LeftButton); },
                                [&](QWidget* Dialog) {
                                    if (auto* D = qobject_cast<QFileDialog*>(Dialog))
                                        StartDir = D->directory().absolutePath();
                                    Screenshot("restarted_folder_dialog");
                                }));
    EXPECT_EQ(StartDir.toStdString(), Photos);
    // Cancelling the dialog changed nothing.
    EXPECT_EQ(RowCount(Again), 0);
    QuitProgram();

    // ---- Byte for byte: the selected files differ from what was written
    // only in the 19 date bytes of each of their three fields; every other
    // file is untouched.
    for (const auto& [Path, Original] : PhotosByPath) {
        SCOPED_TRACE(Path);
        std::vector<std::uint8_t> Expect = Original.Bytes;
        if (Written.count(Path) != 0)
            for (std::int64_t Ofs :
                 {Original.Layout.DateTimeOfs, Original.Layout.DateTimeOriginalOfs,
                  Original.Layout.DateTimeDigitizedOfs}) {
                ASSERT_GT(Ofs, 0);
                std::copy(NewText.begin(), NewText.end(), Expect.begin() + Ofs);
            }
        EXPECT_TRUE(FileBytes(Path) == Expect);
    }
}

// The sharpness measure itself: noise drawn pixel for pixel keeps its
// detail, the same noise enlarged from half the size does not, whether it
// was enlarged by repeating pixels or smoothly.
TEST(BlockDetailRatioTest, TellsPixelForPixelFromEnlarged) {
    QImage Noise(200, 120, QImage::Format_Grayscale8);
    std::uint32_t Seed = 12345;
    for (int Y = 0; Y < Noise.height(); ++Y)
        for (int X = 0; X < Noise.width(); ++X) {
            Seed = Seed * 1664525u + 1013904223u;
            Noise.scanLine(Y)[X] = static_cast<uchar>(Seed >> 24);
        }
    const QImage Half = Noise.scaled(100, 60);
    EXPECT_LT(BlockDetailRatio(Noise), 0.4);
    EXPECT_GT(
        BlockDetailRatio(Half.scaled(200, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation)),
        0.95);
    EXPECT_GT(
        BlockDetailRatio(Half.scaled(200, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
        0.6);
}
