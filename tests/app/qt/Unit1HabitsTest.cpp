// The main window's everyday habits: settings kept the moment they change,
// the list sorted by a click on a heading and its camera column, a larger
// window's room for the list, a long name under the card, the file time a
// write leaves, the menus' keys and where the folder dialog opens.
#include "controls/qt/WinSpinEdit.h"
#include "tests/app/qt/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>

namespace {

// Keeps the bytes as they are, with no newline conversion, so a caller can look for "\r\n" line
// ends.
std::string ReadText(const std::string& Path) {
    const std::vector<std::uint8_t> B = ReadBytes(Path);
    return std::string(B.begin(), B.end());
}

// Clicks the heading of Column where the user sees it.
void ClickHeading(TForm1& F, int Column) {
    QHeaderView* H = F.FileLS->header();
    // sectionViewportPosition already takes sideways scrolling into account. The middle of the
    // section is used because a press near a section's edge grabs the resize handle instead of
    // sorting.
    const int X = H->sectionViewportPosition(Column) + H->sectionSize(Column) / 2;
    QTest::mouseClick(H->viewport(), Qt::LeftButton, {}, QPoint(X, H->height() / 2));
}

// Runs Act, which opens a popup menu or a modal dialog; Handle gets it
// when it shows. True when it did.
bool WithPopup(const std::function<void()>& Act, const std::function<void(QWidget*)>& Handle) {
    // Act blocks in the event loop of the menu or dialog it opens, so the code after it cannot
    // reach that window. The timer fires inside that nested loop and hands the window to Handle.
    // Handle has to close it, or Act does not return. An Act that opens nothing and runs no event
    // loop gives false.
    bool Seen = false;
    QTimer Poll;
    Poll.setInterval(10);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        // A popup is looked for first, since it can be open on top of a modal dialog.
        QWidget* W = QApplication::activePopupWidget();
        if (W == nullptr)
            W = QApplication::activeModalWidget();
        if (W == nullptr || Seen)
            return;
        // Set before Handle runs: Handle may process events itself, and a timer tick there would
        // otherwise call it a second time for the same window.
        Seen = true;
        Handle(W);
    });
    Poll.start();
    Act();
    Poll.stop();
    return Seen;
}

// Whole seconds only, the fraction is dropped. A failed stat is recorded as a test failure and
// gives 0, since St starts zeroed.
std::int64_t MtimeSeconds(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(::stat(Path.c_str(), &St), 0);
    return St.st_mtim.tv_sec;
}

} // namespace

// Changes one setting at a time through the window and reads the ini file from disk after each,
// then builds a second window to show that the saved values are also read back.
TEST_F(MainWindowTest, SettingsAreSavedTheMomentTheyChangeNotOnlyOnClose) {
    AddPhoto("a.jpg", 1);
    TForm1& F = MakeForm();
    const std::string Ini = Config + "/datrelle/datrelle.ini";
    // Reads the file anew on each call. The line end is part of the search, so "SearchLevel=4" is
    // not satisfied by "SearchLevel=40".
    const auto Saved = [&](const std::string& Line) {
        return ReadText(Ini).find(Line + "\r\n") != std::string::npos;
    };
    // Each change, and the line the file holds right after it, the window
    // still open (as after a crash).
    F.ScanFolder(Photos);
    EXPECT_TRUE(Saved("PictFolder=" + Photos));
    F.SearchLevel->setFocus();
    // Selects the number already in the box so that the typed 4 replaces it instead of being added
    // to it.
    QTest::keyClick(F.SearchLevel, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(F.SearchLevel, "4");
    // Moves the focus away, which ends the edit as a user would end it.
    QTest::keyClick(F.SearchLevel, Qt::Key_Tab);
    EXPECT_TRUE(Saved("SearchLevel=4"));
    F.MnShowAll->trigger();
    EXPECT_TRUE(Saved("ShowAll=1"));
    F.ShowCameraColumn(true);
    EXPECT_TRUE(Saved("CameraColumn=1"));
    TStepControls S(F);
    S.CbMtime->setFocus();
    // One step down from the first entry reaches index 1, the entry saved as "keep" and expected
    // again in the new window below.
    QTest::keyClick(S.CbMtime, Qt::Key_Down);
    EXPECT_TRUE(Saved("FileTime=keep"));
    EXPECT_TRUE(Messages.empty());

    // A new window starts from them.
    Form.reset();
    // F and S belong to the window just destroyed, so only G may be used from here on.
    TForm1& G = MakeForm();
    EXPECT_EQ(G.SearchDepth(), 4);
    EXPECT_TRUE(G.MnShowAll->isChecked());
    EXPECT_TRUE(G.CameraColumnShown());
    EXPECT_EQ(TStepControls(G).CbMtime->currentIndex(), 1);
}

TEST_F(MainWindowTest, AClickOnAHeadingSortsTheRowsAndTheOrderHoldsWhileStepping) {
    // Names, dates and cameras in three different orders.
    struct Shot {
        const char* Name;
        const char* Original;
        const char* Model;
    };
    // By name the order is a, b, c; by date it is c (1 June), a (2 June), b (3 June). The two
    // differ in every position, so a sort by the wrong column shows.
    const Shot Shots[] = {{"b.jpg", "2019:06:03 10:00:00", "Z"},
                          {"c.jpg", "2019:06:01 10:00:00", "X"},
                          {"a.jpg", "2019:06:02 10:00:00", "Y"}};
    for (const Shot& S : Shots) {
        ExifJpegBuilder B;
        B.DateTimeOriginal = S.Original;
        B.Model = S.Model;
        ASSERT_TRUE(B.WriteFile(Photos + "/" + S.Name));
    }
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    // Column 0 holds paths; the part after the last slash is enough to tell the rows apart.
    const auto Names = [&] {
        QStringList Out;
        for (const QString& Path : ColumnTexts(F, 0))
            Out << Path.section(QLatin1Char('/'), -1);
        return Out;
    };
    const QStringList Scanned = Names();

    // The first click on a heading sorts upwards, a second one on the same heading turns the order
    // round, and a click on another heading starts upwards again.
    ClickHeading(F, TFileListModel::ColFile);
    EXPECT_EQ(Names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    ClickHeading(F, TFileListModel::ColFile);
    EXPECT_EQ(Names(), QStringList({"c.jpg", "b.jpg", "a.jpg"}));
    ClickHeading(F, TFileListModel::ColOriginal);
    EXPECT_EQ(Names(), QStringList({"c.jpg", "a.jpg", "b.jpg"}));

    // Stepping follows the order on the screen, and the selection kept its
    // rows through the sort.
    F.FileLS->clearSelection();
    SelectRow(F, 0);
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("c.jpg"));
    // Stepping leaves the earlier row selected, so c.jpg and a.jpg are both selected from here;
    // the check after the next sort counts on it.
    F.StepItem(1);
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("a.jpg"));
    ClickHeading(F, TFileListModel::ColOriginal); // the other way
    EXPECT_EQ(Names(), QStringList({"b.jpg", "a.jpg", "c.jpg"}));
    EXPECT_TRUE(IsRowSelected(F, 1) && IsRowSelected(F, 2));
    // a.jpg is the middle row in both directions, so the current row stays 1. The next step tells
    // the orders apart: it now leads to c.jpg, where before the sort it would have led to b.jpg.
    EXPECT_EQ(F.CurrentRow(), 1);
    F.StepItem(1);
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("c.jpg"));

    // The new date: only the selected rows have one; they come together.
    ClickHeading(F, TFileListModel::ColNewOriginal);
    // b.jpg was not selected after the selection was cleared, so its cell is empty, and an empty
    // text sorts first upwards.
    EXPECT_EQ(CellText(F, 0, TFileListModel::ColNewOriginal), QString());
    // A scan keeps the order chosen (here the other way from its own).
    ClickHeading(F, TFileListModel::ColFile);
    // Another click is made only if the heading still points upwards, so the order before the scan
    // is the downward one whatever the first click gave.
    if (F.FileLS->header()->sortIndicatorOrder() == Qt::AscendingOrder)
        ClickHeading(F, TFileListModel::ColFile);
    F.ScanFolder(Photos);
    EXPECT_EQ(Scanned, QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(Names(), QStringList({"c.jpg", "b.jpg", "a.jpg"}));
}

TEST_F(MainWindowTest, TheCameraColumnShowsFromTheHeadingsMenu) {
    ExifJpegBuilder B;
    B.Make = "Canon";
    B.Model = "Canon EOS R6";
    ASSERT_TRUE(B.WriteFile(Photos + "/a.jpg"));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    EXPECT_FALSE(F.CameraColumnShown());
    EXPECT_TRUE(F.FileLS->isColumnHidden(TFileListModel::ColCamera));

    const auto Toggle = [&] {
        // Emits the header's context menu signal directly instead of sending a right click. The
        // same steps serve for showing and hiding, so the item's caption is expected to be the
        // same in both states.
        return WithPopup(
            [&] {
                QHeaderView* H = F.FileLS->header();
                emit H->customContextMenuRequested(QPoint(10, H->height() / 2));
            },
            [](QWidget* W) {
                auto* Menu = qobject_cast<QMenu*>(W);
                ASSERT_NE(Menu, nullptr);
                ASSERT_EQ(Menu->actions().size(), 1);
                EXPECT_EQ(Menu->actions()[0]->text(), QStringLiteral("カメラの列を表示"));
                // Return triggers the active action and closes the menu, which lets the blocked
                // call above return.
                Menu->setActiveAction(Menu->actions()[0]);
                QTest::keyClick(Menu, Qt::Key_Return);
            });
    };
    ASSERT_TRUE(Toggle());
    EXPECT_TRUE(F.CameraColumnShown());
    EXPECT_FALSE(F.FileLS->isColumnHidden(TFileListModel::ColCamera));
    // Make and model are joined with a space even where the model already begins with the make.
    EXPECT_EQ(CellText(F, 0, TFileListModel::ColCamera), QStringLiteral("Canon Canon EOS R6"));
    EXPECT_EQ(F.FileLS->model()->headerData(TFileListModel::ColCamera, Qt::Horizontal).toString(),
              QStringLiteral("カメラ"));
    ASSERT_TRUE(Toggle());
    EXPECT_FALSE(F.CameraColumnShown());
}

TEST_F(MainWindowTest, AMaximizedWindowGivesItsRoomToTheListAndALongNameIsCut) {
    const std::string Long(120, 'x');
    AddPhoto(Long + ".jpg", 1);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    TStepControls S(F);
    // Both heights are taken before the resize, so the checks compare differences and do not
    // depend on the font or style: the list must gain all 300 pixels and the calendar panel none.
    const int List = F.FileLS->height();
    const int Calendar = S.Panel1->height();
    F.resize(F.width(), F.height() + 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(F.FileLS->height(), List + 300);
    EXPECT_EQ(S.Panel1->height(), Calendar);

    // The name under the card ends within the card's width, cut in the
    // middle; its tooltip holds it whole.
    const QString Shown = F.LbFileName->text();
    // U+2026 is the ellipsis. With ".jpg" still at the end, the cut cannot be at the tail of the
    // name.
    EXPECT_TRUE(Shown.contains(QChar(0x2026))) << Shown.toStdString();
    EXPECT_TRUE(Shown.endsWith(QStringLiteral(".jpg")));
    EXPECT_LE(F.LbFileName->fontMetrics().horizontalAdvance(Shown), F.LbFileName->width());
    EXPECT_EQ(F.LbFileName->toolTip(), QString::fromStdString(Long + ".jpg"));
}

TEST_F(MainWindowTest, TheFileTimeChoiceDecidesWhatAWriteLeavesAndUndoPutsItBack) {
    const TPhoto P = AddPhoto("a.jpg", 1);
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to a value in
    // 2011 that neither the new date nor the present can produce.
    const timespec Old[2] = {{0, UTIME_OMIT}, {1300000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, P.Path.c_str(), Old, 0), 0);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    TStepControls S(F);
    ASSERT_EQ(S.CbMtime->count(), 3);
    EXPECT_EQ(S.CbMtime->currentText(), QStringLiteral("書き込んだ時刻"));

    struct Case {
        int Index;
        const char* Text;
        std::function<bool(std::int64_t)> Expected;
    };
    // The box starts at index 0, so the order 1, 2, 0 makes each round change the choice, the
    // default included.
    const Case Cases[] = {
        {1, "元のまま", [](std::int64_t T) { return T == 1300000000; }},
        {2, "写真の新しい日時",
         [](std::int64_t T) {
             // 2012:03:04 05:06:07 as local time, whatever the zone.
             std::tm L{};
             // tm_year counts from 1900 and tm_mon from 0, so 112 and 2 mean March 2012. The -1 in
             // tm_isdst lets mktime work out daylight saving time itself.
             L.tm_year = 112;
             L.tm_mon = 2;
             L.tm_mday = 4;
             L.tm_hour = 5;
             L.tm_min = 6;
             L.tm_sec = 7;
             L.tm_isdst = -1;
             return T == std::int64_t(std::mktime(&L));
         }},
        {0, "書き込んだ時刻", [](std::int64_t T) { return T > 1300000000 + 100000000; }},
    };
    int Minute = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        S.CbMtime->setFocus();
        while (S.CbMtime->currentIndex() < C.Index)
            QTest::keyClick(S.CbMtime, Qt::Key_Down);
        while (S.CbMtime->currentIndex() > C.Index)
            QTest::keyClick(S.CbMtime, Qt::Key_Up);
        EXPECT_EQ(S.CbMtime->currentText(), QString::fromUtf8(C.Text));
        // From the second round on, the pickers may still hold 05:06:07. Going by way of another
        // minute (05:07:07, then 05:08:07) makes the next line a real change of date. In the first
        // round both calls are the same.
        S.PickDate(QDate(2012, 3, 4), 5, 6 + Minute, 7);
        S.PickDate(QDate(2012, 3, 4), 5, 6, 7);
        SelectRow(F, 0);
        QTest::mouseClick(F.BtOk, Qt::LeftButton);
        EXPECT_EQ(CellText(F, 0, 1), QStringLiteral("2012:03:04 05:06:07"));
        EXPECT_TRUE(C.Expected(MtimeSeconds(P.Path))) << MtimeSeconds(P.Path);
        // The undo gives the photo its bytes and its time of before.
        F.MnUndo->trigger();
        EXPECT_EQ(CellText(F, 0, 1).toStdString(), P.Original);
        // Each round therefore starts from the same bytes and the same file time as the first.
        EXPECT_EQ(MtimeSeconds(P.Path), 1300000000);
        ++Minute;
    }
}

TEST_F(MainWindowTest, TheMenusTakeTheDesktopsKeysAndTheAboutItemIsInJapanese) {
    TForm1& F = MakeForm();
    struct Case {
        QAction* Action;
        QKeySequence Keys;
    };
    const Case Cases[] = {
        {F.N1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {F.MnQuit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {F.MnShowHelp, QKeySequence(Qt::Key_F1)},
        {F.MnUndo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Action->text().toStdString());
        EXPECT_EQ(C.Action->shortcut(), C.Keys);
    }
    EXPECT_EQ(F.AboutDatrelle1->text(), QStringLiteral("バージョン情報"));

    // F1 opens the help page; Ctrl+Q closes the window.
    std::filesystem::create_directories(Root.filePath("bin/help").toStdString());
    const std::string Help = Root.filePath("bin/help/index.html").toStdString();
    // The page has to exist before F1 is pressed, as the window shows a message instead of opening
    // a missing file.
    WriteBytes(Help, {'<', 'p', '>'});
    // A window's shortcuts answer only while it is active.
    F.activateWindow();
    QTest::keyClick(&F, Qt::Key_F1);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], Help);
    QTest::keyClick(&F, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(F.isVisible());
}

TEST_F(MainWindowTest, TheFolderDialogOpensInTheLastFolderElseThePicturesNeverTheWorkingFolder) {
    const std::string Pictures = Root.filePath("home/Pictures").toStdString();
    std::filesystem::create_directories(Pictures);
    // Points the home folder into the test's own directory, so that the pictures folder is the one
    // made above and not that of the user running the tests.
    setenv("HOME", Root.filePath("home").toStdString().c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    AddPhoto("a.jpg", 1);
    struct Case {
        const char* Name;
        std::function<void(TForm1&)> Before;
        std::string Opens;
    };
    const Case Cases[] = {
        {"the last folder", [&](TForm1& F) { F.ScanFolder(Photos); }, Photos},
        {"a last folder that is gone: the pictures",
         [&](TForm1& F) {
             // The folder exists while it is scanned, so it becomes the last folder, and is
             // removed only afterwards. Being empty, it can go with a plain remove.
             const std::string Gone = Root.filePath("gone").toStdString();
             std::filesystem::create_directories(Gone);
             F.ScanFolder(Gone);
             std::filesystem::remove(Gone);
         },
         Pictures},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm1& F = MakeForm();
        C.Before(F);
        QString Shown;
        // The click does not return until the dialog is closed, so Shown is filled by the time it
        // is compared.
        EXPECT_TRUE(WithPopup([&] { QTest::mouseClick(F.BtFolder, Qt::LeftButton); },
                              [&](QWidget* W) {
                                  auto* Dialog = qobject_cast<QFileDialog*>(W);
                                  ASSERT_NE(Dialog, nullptr);
                                  Shown = Dialog->directory().absolutePath();
                                  // Rejecting ends the dialog without choosing a folder.
                                  Dialog->reject();
                              }));
        // Normalised because the dialog reports a cleaned absolute path, and a difference in
        // spelling alone should not fail the test.
        EXPECT_EQ(Shown.toStdString(), std::filesystem::path(C.Opens).lexically_normal().string());
        EXPECT_NE(Shown, QDir::currentPath());
        Form.reset();
    }
}
