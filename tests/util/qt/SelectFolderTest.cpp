/*
 * Drives the folder dialog of TSelectFolder without a user and checks where it opens, how it is
 * set up and what ends up in Folder. Execute blocks while the dialog is open, so a test first
 * hands its steps to WhenDialogOpens, whose timer runs them inside the dialog's event loop, where
 * they also close it. What they see is copied into locals of the test and compared once Execute
 * has returned. The placement test needs no dialog, as CenterPosition only calculates.
 */
#include "util/qt/SelectFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs Action on the folder dialog once it is open (modal), then lets the
// dialog's own loop go on.
void WhenDialogOpens(std::function<void(QFileDialog&)> Action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Action] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before Action, so an event loop started there cannot fire it again. Deletion has
        // to wait because the timer owns the lambda that is running now.
        timer->stop();
        timer->deleteLater();
        Action(*dialog);
    });
    timer->start();
}

class TSelectFolderTest : public testing::Test {
protected:
    QTemporaryDir Root;
    QString Photos, Other, Link;

    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        QDir(Root.path()).mkpath("photos/2024");
        QDir(Root.path()).mkpath("other");
        Photos = QDir(Root.path()).filePath("photos");
        Other = QDir(Root.path()).filePath("other");
        Link = QDir(Root.path()).filePath("link-to-2024");
        ASSERT_TRUE(QFile::link(QDir(Photos).filePath("2024"), Link));
    }
};

} // namespace

TEST(SelectFolderPlacement, CentresAcrossAndAThirdDown) {
    // Half the free width and a third of the free height: (1920 - 400) / 2 = 760, (1080 - 450) / 3
    // = 210. The second screen begins at x 1920 and is 1280 wide, so (1280 - 401) / 2 = 439.5 is
    // cut to 439.
    EXPECT_EQ(TSelectFolder::CenterPosition(Rect(0, 0, 1920, 1080), 400, 450), Point(760, 210));
    EXPECT_EQ(TSelectFolder::CenterPosition(Rect(1920, 0, 3200, 1024), 401, 451),
              Point(1920 + 439, 191));
}

TEST_F(TSelectFolderTest, ChosenLinkGivesItsTargetAndTheDialogIsPlaced) {
    TSelectFolder select;
    select.Title = "デジカメ写真の格納フォルダを指定してください。";
    select.InitialFolder = Photos.toStdString();
    QString title, shown;
    QPoint pos, expected;
    WhenDialogOpens([&](QFileDialog& d) {
        title = d.windowTitle();
        shown = d.directory().absolutePath();
        pos = d.pos();
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        const TPoint p = TSelectFolder::CenterPosition(Bounds(g.x(), g.y(), g.width(), g.height()),
                                                       d.width(), d.height());
        expected = QPoint(p.X, p.Y);
        d.selectFile(Link);
        // QFileDialog makes accept() protected and QDialog has it public; being virtual, the call
        // still runs the file dialog's version.
        static_cast<QDialog&>(d).accept();
    });
    ASSERT_TRUE(select.Execute());
    EXPECT_EQ(title.toStdString(), select.Title);
    EXPECT_EQ(shown, QDir(Photos).absolutePath());
    EXPECT_EQ(pos, expected);
    EXPECT_EQ(select.Folder, QDir(Photos).filePath("2024").toStdString());
}

TEST_F(TSelectFolderTest, CancelChangesNothingAndTheLastFolderIsTheStartWithoutInitialFolder) {
    TSelectFolder select;
    select.Folder = Other.toStdString();
    select.InitialFolder = Photos.toStdString();
    // sfoUseInitialFolder is absent, so Folder is the start and InitialFolder is ignored.
    select.Options = {sfoUseNewStyle};
    QString shown;
    WhenDialogOpens([&](QFileDialog& d) {
        shown = d.directory().absolutePath();
        d.reject();
    });
    EXPECT_FALSE(select.Execute());
    EXPECT_EQ(shown, QDir(Other).absolutePath());
    EXPECT_EQ(select.Folder, Other.toStdString());
}

TEST_F(TSelectFolderTest, ClassicStyleIsFixedInSizeAndMakesNoFolders) {
    TSelectFolder select;
    // Leaving out sfoUseNewStyle is what asks for the classic style.
    select.Options = {sfoUseInitialFolder};
    select.InitialFolder = Root.filePath("does-not-exist").toStdString();
    bool fixed = false, readOnly = false;
    WhenDialogOpens([&](QFileDialog& d) {
        fixed = d.minimumSize() == d.maximumSize();
        readOnly = d.testOption(QFileDialog::ReadOnly);
        d.reject();
    });
    // A starting folder that does not exist only leaves the dialog where it is.
    EXPECT_FALSE(select.Execute());
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(select.Folder.empty());
}
