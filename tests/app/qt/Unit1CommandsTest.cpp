// What lies around the main window's workflow: settings, dropped folders,
// the menu commands, closing, and stepping through the list (which the
// preview window drives).
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/WinSpinEdit.h"
#include "util/MyFileUty.h"

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <fstream>
#include <unistd.h>

namespace {

// Building the string from both iterators keeps zero bytes and line ends as they came from
// ReadBytes, so the settings tests can compare whole files byte for byte, CR LF included.
std::string ReadText(const std::string& Path) {
    const std::vector<std::uint8_t> B = ReadBytes(Path);
    return std::string(B.begin(), B.end());
}

// Missing parent folders are made first, because an ofstream does not create them. An existing
// file is replaced. The unnamed stream is destroyed at the end of its statement, which flushes and
// closes the file, so the window or ReadText can read the text right after the call.
void WriteText(const std::string& Path, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// Delivers a drop of Urls to the window as the desktop would.
void Drop(TForm1& F, const QList<QUrl>& Urls) {
    // Both events keep just a pointer to this data, so it has to outlive the two sendEvent calls.
    // They deliver synchronously, which makes a local enough.
    QMimeData Data;
    Data.setUrls(Urls);
    const QPointF At(F.width() / 2, F.height() / 2);
    QDragEnterEvent Enter(At.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&F, &Enter);
    // As on a desktop, a target that refuses the enter event never receives the drop. A test that
    // expects nothing to happen therefore passes whether the window refuses the drag or ignores
    // the drop.
    if (!Enter.isAccepted())
        return;
    QDropEvent Event(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&F, &Event);
}

QUrl Local(const std::string& Path) {
    return QUrl::fromLocalFile(QString::fromStdString(Path));
}

// A preview that records what the main window asks of it.
struct TFakePreview : TPreviewWindow {
    // Set by ShowPicture and cleared by HidePreview. A test also clears it directly to play the
    // user closing the preview, which the main window is not told about.
    bool Visible = false;
    // Borrowed from the test, not owned. The factory has to set it before the first ShowPicture,
    // which dereferences it without a check.
    std::vector<std::string>* Shown = nullptr;
    bool PreviewVisible() const override { return Visible; }
    // Every request is appended, repeated files included, so the length of the list counts the
    // calls and its last entry is the picture shown now.
    void ShowPicture(const std::string& FileName) override {
        Visible = true;
        Shown->push_back(FileName);
    }
    void HidePreview() override { Visible = false; }
};

} // namespace

// ---- Settings ------------------------------------------------------------

TEST_F(MainWindowTest, SettingsLiveInTheUsersConfigurationFolder) {
    TForm1& F = MakeForm();
    // SetUp puts Config into XDG_CONFIG_HOME before any window exists, so this path shows that the
    // variable decides where the settings go.
    EXPECT_EQ(F.IniFileName(), Config + "/datrelle/datrelle.ini");
}

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndCloseWritesExactlyTheSettingLines) {
    TForm1& F = MakeForm();
    EXPECT_EQ(F.FPictFolder, GetSpecialFolderDir("My Pictures"));
    EXPECT_EQ(F.SearchLevel->Value(), 1);
    EXPECT_EQ(F.FWebPage, "");
    EXPECT_FALSE(std::filesystem::exists(F.IniFileName())) << "nothing written before closing";

    AddPhoto("a.jpg", 1);
    F.ScanFolder(Photos);
    F.SearchLevel->SetValue(3);
    EXPECT_TRUE(F.close());
    // The whole text is compared: CR LF line ends, the keys in this order, and no WebPage line
    // while the window's web page is empty.
    EXPECT_EQ(ReadText(Config + "/datrelle/datrelle.ini"),
              "[setting]\r\nPictFolder=" + Photos + "\r\nSearchLevel=3\r\nShowAll=0\r\n");
    EXPECT_TRUE(Messages.empty());
    // No temporary file is left beside it.
    int Entries = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Config + "/datrelle"))
        ++Entries;
    EXPECT_EQ(Entries, 1);

    // The next start reads them back.
    TForm1& G = MakeForm();
    EXPECT_EQ(G.FPictFolder, Photos);
    EXPECT_EQ(G.SearchLevel->Value(), 3);
}

TEST_F(MainWindowTest, SettingsFileWithOddContentIsReadAsWrittenAndKeepsItsOtherLines) {
    struct Case {
        const char* Name;
        // The last case holds a zero byte in third place. Its explicit length of 11 keeps the
        // whole text, where a plain C string would end after 2 bytes.
        std::string Text;
        // An empty folder stands for the default pictures folder; the expectation in the loop
        // makes that substitution.
        std::string Folder;
        int Level;
        std::string Web;
    } Cases[] = {
        {"lower-case keys, LF ends, a web page",
         "[Setting]\npictfolder=/srv/photos\nsearchlevel=5\nWebPage=https://example.org/x\n",
         "/srv/photos", 5, "https://example.org/x"},
        {"a level that is not a number reads its leading digits",
         "[setting]\r\nSearchLevel=12abc\r\n", "", 12, ""},
        {"no digits read as 0, taken as 1", "[setting]\r\nSearchLevel=abc\r\n", "", 1, ""},
        {"a level above 20 is taken as 20", "[setting]\r\nSearchLevel=999\r\n", "", 20, ""},
        {"a negative level is taken as 1", "[setting]\r\nSearchLevel=-5\r\n", "", 1, ""},
        {"entries before any section are not settings", "PictFolder=/nowhere\r\nSearchLevel=7\r\n",
         "", 1, ""},
        {"binary junk", std::string("\xff\xfe\0\x01[\x80\r\n=\n", 11), "", 1, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Ini = Config + "/datrelle/datrelle.ini";
        // The file has to be in place before MakeForm, since the window reads its settings while
        // it is constructed.
        WriteText(Ini, C.Text);
        TForm1& F = MakeForm();
        EXPECT_EQ(F.FPictFolder, C.Folder.empty() ? GetSpecialFolderDir("My Pictures") : C.Folder);
        EXPECT_EQ(F.SearchLevel->Value(), C.Level);
        EXPECT_EQ(F.FWebPage, C.Web);
        // No window is closed in this loop, because closing is what saves. From the second case
        // on, MakeForm has also destroyed the previous window by now, so the check covers that as
        // well.
        EXPECT_EQ(ReadText(Ini), C.Text) << "reading never rewrites the file";
    }

    // Writing keeps the keys the program does not own.
    const std::string Ini = Config + "/datrelle/datrelle.ini";
    WriteText(Ini, "[setting]\r\nWebPage=https://example.org/y\r\nPictFolder=/a\r\n");
    TForm1& F = MakeForm();
    // Closing without any change still saves. A key already in the file keeps its place, and the
    // missing ones follow with their current values, here SearchLevel=1 and ShowAll=0.
    F.close();
    // (Keys read from the file come back in lower case.)
    EXPECT_EQ(ReadText(Ini),
              "[setting]\r\nwebpage=https://example.org/y\r\nPictFolder=/a\r\nSearchLevel=1\r\n"
              "ShowAll=0\r\n");
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeWrittenIsReportedOnceAndTheWindowClosesAnyway) {
    // A file where the settings folder should be: the folder cannot be made.
    WriteText(Config + "/datrelle", "not a folder");
    TForm1& F = MakeForm();
    // A failed save does not veto the close: close() still returns true, and the user gets a
    // message instead.
    EXPECT_TRUE(F.close());
    EXPECT_FALSE(F.isVisible());
    // An ASSERT stops the test here when the list is empty; reading Messages[0] below would
    // otherwise be out of range.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("datrelle.ini")));
}

TEST_F(MainWindowTest, TheDepthIsUsedAndSavedWithinOneToTwenty) {
    // A photo at the top and one 20 folder levels below it (depth 21).
    AddPhoto("top.jpg", 1);
    std::string Deep;
    for (int I = 0; I < 20; ++I)
        Deep += "d/";
    AddPhoto(Deep + "deep.jpg", 2);
    // Dropping the first "d/" leaves 19 folders below Photos. Counting Photos itself as level 1,
    // this photo lies at depth 20, the deepest level still searched.
    AddPhoto(Deep.substr(2) + "d19.jpg", 3); // depth 20
    // 999 is cut to 20, which reaches top.jpg and d19.jpg but not deep.jpg at depth 21, hence 2
    // rows. -5 and 0 are raised to 1, which finds top.jpg alone.
    struct {
        std::int64_t Typed;
        int Rows;
        int Saved;
    } Cases[] = {{999, 2, 20}, {-5, 1, 1}, {0, 1, 1}, {20, 2, 20}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Typed);
        TForm1& F = MakeForm();
        // Each window after the first starts with the depth its predecessor saved, so the value
        // under test has to be set before the scan.
        F.SearchLevel->SetValue(C.Typed);
        F.ScanFolder(Photos);
        EXPECT_EQ(RowCount(F), C.Rows);
        EXPECT_TRUE(F.close());
        EXPECT_EQ(ReadText(Config + "/datrelle/datrelle.ini"),
                  "[setting]\r\nPictFolder=" + Photos +
                      "\r\nSearchLevel=" + std::to_string(C.Saved) + "\r\nShowAll=0\r\n");
    }
}

TEST_F(MainWindowTest, AnUnreadableSettingsFileIsReportedOnceAndNeverRewritten) {
    // 200 MB of one line (sparse on disk).
    const std::string Ini = Config + "/datrelle/datrelle.ini";
    WriteText(Ini, "[setting]\r\nSearchLevel=5\r\nPictFolder=");
    const std::int64_t Size = std::int64_t(200) << 20;
    // Growing a file with truncate fills the rest with zero bytes that take no disk space. The
    // PictFolder line therefore runs on to the end, at 200 << 20 = 209715200 bytes.
    ASSERT_EQ(::truncate(Ini.c_str(), Size), 0);
    TForm1& F = MakeForm();
    // The file does say SearchLevel=5 near its start, so the default of 1 shows that not even the
    // readable beginning of a refused file is used.
    EXPECT_EQ(F.SearchLevel->Value(), 1);
    EXPECT_EQ(F.FPictFolder, GetSpecialFolderDir("My Pictures"));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(QString::fromStdString(Ini)));
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("1 MiB")));
    AddPhoto("a.jpg", 1);
    // The scan changes the picture folder, so the window closes with a setting that differs from
    // what it started with, and the file must still stay as it is.
    F.ScanFolder(Photos);
    EXPECT_TRUE(F.close());
    EXPECT_EQ(Messages.size(), 1u) << "said once, not again on close";
    // The size is enough to tell: a file saved from this window would hold a few short lines.
    EXPECT_EQ(std::filesystem::file_size(Ini), std::uintmax_t(Size));
}

TEST_F(MainWindowTest, ASettingsFileThatIsALinkIsSavedThroughToItsTarget) {
    const std::string Target = Root.filePath("dotfiles/datrelle.ini").toStdString();
    WriteText(Target, "[setting]\r\nSearchLevel=4\r\n");
    // create_symlink does not make the folder that is to hold the link.
    std::filesystem::create_directories(Config + "/datrelle");
    std::filesystem::create_symlink(Target, Config + "/datrelle/datrelle.ini");
    TForm1& F = MakeForm();
    EXPECT_EQ(F.SearchLevel->Value(), 4);
    F.SearchLevel->SetValue(6);
    EXPECT_TRUE(F.close());
    // Renaming a new file over this path would replace the link with a regular file and leave the
    // target stale. This check and the next one together rule out both.
    EXPECT_TRUE(std::filesystem::is_symlink(Config + "/datrelle/datrelle.ini"));
    EXPECT_EQ(ReadText(Target), "[setting]\r\nSearchLevel=6\r\nPictFolder=" +
                                    GetSpecialFolderDir("My Pictures") + "\r\nShowAll=0\r\n");
    EXPECT_TRUE(Messages.empty());
}

// ---- Dropped folders -----------------------------------------------------

TEST_F(MainWindowTest, ADropScansTheFirstFolderOnly) {
    const TPhoto A = AddPhoto("one/a.jpg", 1);
    AddPhoto("two/b.jpg", 2);
    AddPhoto("two/c.jpg", 3);
    TForm1& F = MakeForm();
    Drop(F, {Local(Photos + "/one"), Local(Photos + "/two")});
    // The counts tell the outcomes apart: 1 row is the first folder, 2 would be the second, and 3
    // would be both.
    ASSERT_EQ(RowCount(F), 1);
    EXPECT_EQ(CellText(F, 0, 0).toStdString(), A.Path);
    EXPECT_EQ(F.FPictFolder, Photos + "/one");
}

TEST_F(MainWindowTest, ADroppedFileOrAWebAddressDoesNothing) {
    const TPhoto A = AddPhoto("a.jpg", 1);
    TForm1& F = MakeForm();
    const std::string Folder = F.FPictFolder;
    // One is a local path that is not a folder, the other has no local path at all; neither gives
    // the window something to scan.
    Drop(F, {Local(A.Path)});
    Drop(F, {QUrl(QStringLiteral("https://example.com/photos/"))});
    EXPECT_EQ(RowCount(F), 0);
    EXPECT_EQ(F.FPictFolder, Folder) << "no scan ran";
    EXPECT_TRUE(F.LbNum->text().isEmpty());
}

TEST_F(MainWindowTest, DropsAndFolderCommandsAreRefusedWhileAScanRuns) {
    AddPhoto("one/a.jpg", 1);
    AddPhoto("one/b.jpg", 2);
    AddPhoto("two/c.jpg", 3);
    TForm1& F = MakeForm();
    OnMessages = [&](int Point) {
        // With the fixture's clock a frame is due at every look, so messages run before each file
        // and the second point falls inside the scan. Acting at this one number also keeps the
        // hook from repeating itself when the calls below let messages run again.
        if (Point == 2) {
            Drop(F, {Local(Photos + "/two")});
            F.N1->trigger();
            F.ScanFolder(Photos + "/two");
        }
    };
    F.ScanFolder(Photos + "/one");
    EXPECT_EQ(RowCount(F), 2);
    EXPECT_EQ(F.FFileList->Row(1).Rec.FileName, Photos + "/one/b.jpg");
    EXPECT_EQ(F.FPictFolder, Photos + "/one");
}

// ---- Menu commands and closing ---------------------------------------------

TEST_F(MainWindowTest, ShowHelpOpensThePageBesideTheProgramOrSaysItIsMissing) {
    TForm1& F = MakeForm();
    // ProgramFolder is a folder under Root that the fixture never creates, so there is no page to
    // find at first.
    F.MnShowHelp->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
              QStringLiteral("ヘルプファイルがありません。\nアプリを再インストールしてください"));
    EXPECT_TRUE(Opened.empty());

    const std::string Page = F.ProgramFolder + "/help/index.html";
    WriteText(Page, "<html></html>");
    // The same window finds the page now, so the search runs on each command and its result is not
    // kept from the start.
    F.MnShowHelp->trigger();
    EXPECT_EQ(Opened, std::vector<std::string>{Page});
    EXPECT_EQ(Messages.size(), 1u);

    // Nothing on the desktop can show the page: the user learns where it is.
    F.OpenDocument = [](const std::string&) { return false; };
    F.MnShowHelp->trigger();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1], QStringLiteral("ヘルプを表示するプログラムが見つかりません。\n"
                                          "ブラウザで次のファイルを開いてください:\n") +
                               QString::fromStdString(Page));
}

TEST_F(MainWindowTest, ShowHelpFindsTheInstalledPageUnderShare) {
    // An installed program: <prefix>/bin/datrelle and the page in
    // <prefix>/share/datrelle/help; the page beside the program (a build
    // tree) comes first when both exist.
    const std::string Installed = Root.filePath("share/datrelle/help/index.html").toStdString();
    // Root plays the prefix: ProgramFolder is its bin folder, and this page lies in the share
    // folder beside it.
    WriteText(Installed, "<html></html>");
    TForm1& F = MakeForm();
    for (const std::string& Folder : {F.ProgramFolder, F.ProgramFolder + "/"}) {
        SCOPED_TRACE(Folder);
        // The path is compared as text, so it has to come out without "bin/.." or a doubled slash,
        // whether or not the program folder ends in a slash.
        EXPECT_EQ(FindHelpPage(Folder), Installed);
    }
    F.MnShowHelp->trigger();
    EXPECT_EQ(Opened, std::vector<std::string>{Installed});

    WriteText(F.ProgramFolder + "/help/index.html", "<html></html>");
    EXPECT_EQ(FindHelpPage(F.ProgramFolder), F.ProgramFolder + "/help/index.html");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainWindowTest, TheWebPageComesFromTheSettingsOrIsTheHelpPagesAboutSection) {
    TForm1& F = MakeForm();
    const std::string Page = F.ProgramFolder + "/help/index.html";
    WriteText(Page, "<html><section id=\"about\"></section></html>");
    F.MnGotoQuillfern->trigger();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], "file://" + Page + "#about");
    EXPECT_EQ(F.MnGotoQuillfern->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(F.AboutDatrelle1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));

    // An address in the settings is opened as it is written.
    WriteText(Config + "/datrelle/datrelle.ini", "[setting]\r\nWebPage=https://example.org/q\r\n");
    // F read its settings before the address was written, so a new window is needed to pick it up.
    // Opened belongs to the fixture and keeps the first window's entry, which is why the last one
    // is checked below.
    TForm1& G = MakeForm();
    G.MnGotoQuillfern->trigger();
    EXPECT_EQ(Opened.back(), "https://example.org/q");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainWindowTest, QuitAndCloseSaveTheSettingsAndCloseTheWindow) {
    for (int Way = 0; Way < 2; ++Way) {
        SCOPED_TRACE(Way == 0 ? "終了" : "閉じる");
        // Without this the second round would find the settings file left by the first and pass
        // even if its own close saved nothing.
        std::filesystem::remove_all(Config);
        TForm1& F = MakeForm();
        if (Way == 0)
            F.MnQuit->trigger();
        else
            QTest::mouseClick(F.BtCancel, Qt::LeftButton);
        EXPECT_FALSE(F.isVisible());
        EXPECT_TRUE(std::filesystem::exists(Config + "/datrelle/datrelle.ini"));
    }
}

TEST_F(MainWindowTest, ClosingDuringAScanTakesEffectWhenTheScanEnds) {
    for (int I = 0; I < 3; ++I)
        AddPhoto("p" + std::to_string(I) + ".jpg", I);
    TForm1& F = MakeForm();
    bool VisibleAfterClose = false;
    // The hook refers to locals of this test. TearDown swaps ProcessMessages for an empty function
    // before it hides the window, so the hook does not run once they are gone.
    OnMessages = [&](int Point) {
        if (Point == 2) {
            F.close();
            // Noted here and checked after the scan: the close request must leave the window open
            // while the scan is still working on its rows.
            VisibleAfterClose = F.isVisible();
        }
    };
    F.ScanFolder(Photos);
    EXPECT_TRUE(VisibleAfterClose);
    // All three rows are there, so the pending close did not cut the scan short.
    EXPECT_EQ(RowCount(F), 3);
    // The window gets one turn of the event loop before it must be gone; the test does not ask
    // that it has vanished the moment ScanFolder returns.
    QCoreApplication::processEvents();
    EXPECT_FALSE(F.isVisible());
    EXPECT_TRUE(std::filesystem::exists(Config + "/datrelle/datrelle.ini"));
}

// ---- Stepping and the preview --------------------------------------------

TEST_F(MainWindowTest, SteppingWrapsAndAddsEachVisitedRowToTheSelection) {
    for (int I = 0; I < 5; ++I)
        AddPhoto("p" + std::to_string(I) + ".jpg", I);
    TForm1& F = MakeForm();
    F.StepItem(1); // no current row yet: nothing happens
    EXPECT_EQ(F.CurrentRow(), -1);
    F.ScanFolder(Photos);
    SelectRow(F, 0); // shows row 0
    // Makes row 2 current without selecting it, so the start of the walk differs from the rows
    // that stepping visits.
    F.ShowItem(2);
    ASSERT_EQ(F.CurrentRow(), 2);

    std::vector<int> Visited;
    for (int I = 0; I < 3; ++I) {
        F.StepItem(1);
        Visited.push_back(F.CurrentRow());
    }
    // From row 2 of 5 the walk goes to 3, then 4, the last row, and wraps to 0.
    EXPECT_EQ(Visited, (std::vector<int>{3, 4, 0}));
    // Row 0 was selected from the start, so rows 3 and 4 are the ones that show a step adding to
    // the selection.
    for (int I : {0, 3, 4})
        EXPECT_TRUE(IsRowSelected(F, I)) << I;
    EXPECT_FALSE(IsRowSelected(F, 1));
    EXPECT_FALSE(IsRowSelected(F, 2)) << "the starting row was not selected";

    // Backwards it wraps the other way, from row 0 to the last row, 4.
    F.StepItem(-1);
    EXPECT_EQ(F.CurrentRow(), 4);
    F.StepItem(-1);
    EXPECT_EQ(F.CurrentRow(), 3);
    F.StepItem(0); // any other direction stays
    EXPECT_EQ(F.CurrentRow(), 3);
}

TEST_F(MainWindowTest, SteppingInAOneRowListChangesNothing) {
    AddPhoto("a.jpg", 1);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(F.CurrentRow(), 0);
    // In a list of one, both directions wrap back to row 0 itself. The step then selects nothing
    // either, although a step in a longer list adds the row it reaches.
    F.StepItem(1);
    F.StepItem(-1);
    EXPECT_EQ(F.CurrentRow(), 0);
    EXPECT_EQ(SelectedRowCount(F), 0);
}

TEST_F(MainWindowTest, TheThumbnailClickOpensThePreviewWhichThenFollowsTheCurrentRow) {
    const TPhoto A = AddPhoto("a.jpg", 1);
    const TPhoto B = AddPhoto("b.jpg", 2);
    TForm1& F = MakeForm();
    std::vector<std::string> Shown;
    int Created = 0;
    TFakePreview* Fake = nullptr;
    F.PreviewFactory = [&](TForm1&) {
        ++Created;
        auto P = std::make_unique<TFakePreview>();
        P->Shown = &Shown;
        // The window takes ownership of the preview; Fake merely watches it and stays valid as
        // long as the window keeps that preview.
        Fake = P.get();
        return P;
    };
    F.MacFrame1Click(); // no current row: nothing opens
    EXPECT_EQ(Created, 0);

    F.ScanFolder(Photos);
    // A scan makes the first row current without selecting it, and that is enough for the click to
    // open a picture.
    F.MacFrame1Click();
    EXPECT_EQ(Created, 1);
    EXPECT_EQ(Shown, std::vector<std::string>{A.Path});

    F.StepItem(1); // the preview being visible, it shows the new current row
    EXPECT_EQ(Shown, (std::vector<std::string>{A.Path, B.Path}));

    Fake->Visible = false; // the user closed it: selecting rows leaves it closed
    SelectRow(F, 0);
    EXPECT_EQ(Shown.size(), 2u);
    F.MacFrame1Click(); // a click shows it again, without a second window
    EXPECT_EQ(Created, 1);
    // The list ended with B before, so A in last place can come only from this click.
    EXPECT_EQ(Shown.back(), A.Path);
}

TEST_F(MainWindowTest, AnOpenPreviewFollowsANewScanToItsFirstRowOrHidesWhenNothingIsListed) {
    AddPhoto("a/one.jpg", 1);
    const TPhoto Two = AddPhoto("b/two.jpg", 2);
    const TPhoto Three = AddPhoto("c/three.jpg", 3);
    std::filesystem::create_directories(Photos + "/empty");
    TForm1& F = MakeForm();
    std::vector<std::string> Shown;
    TFakePreview* Fake = nullptr;
    F.PreviewFactory = [&](TForm1&) {
        auto P = std::make_unique<TFakePreview>();
        P->Shown = &Shown;
        Fake = P.get();
        return P;
    };
    F.ScanFolder(Photos + "/a");
    F.MacFrame1Click();
    // Fake is set when the window calls the factory; the checks below would dereference null if it
    // never did.
    ASSERT_NE(Fake, nullptr);
    ASSERT_TRUE(Fake->Visible);

    F.ScanFolder(Photos + "/b"); // a dropped folder ends here as well
    EXPECT_TRUE(Fake->Visible);
    EXPECT_EQ(Shown.back(), Two.Path);

    F.ScanFolder(Photos + "/empty");
    EXPECT_FALSE(Fake->Visible);

    // A preview the user closed stays closed.
    const std::size_t Before = Shown.size();
    // In this test it was the empty scan that hid the preview. A scan that finds photos again does
    // not bring it back; the click below does.
    F.ScanFolder(Photos + "/c");
    EXPECT_FALSE(Fake->Visible);
    EXPECT_EQ(Shown.size(), Before);
    F.MacFrame1Click();
    EXPECT_EQ(Shown.back(), Three.Path);
}
