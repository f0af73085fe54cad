// "元に戻す" (Ctrl+Z) after "日付を変更", and the question at start after a
// run that was killed in the middle of its batch.
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/MacCustom.h"
#include "exif/Journal.h"
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TBytes = std::vector<std::uint8_t>;

class UndoWindowTest : public MainWindowTest {
protected:
    void AddPhotos(int N) {
        for (int I = 0; I < N; ++I) {
            Files.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I));
            Original.push_back(ReadBytes(Files.back().Path));
        }
    }
    void WriteDate(const std::vector<int>& Rows) {
        TStepControls(*Form).PickDate(QDate(2001, 2, 3), 7, 8, 9);
        Form->FileLS->clearSelection();
        for (int R : Rows)
            SelectRow(*Form, R);
        QTest::mouseClick(Form->BtOk, Qt::LeftButton);
    }
    void PressCtrlZ() {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QTest::keyClick(Form->FileLS, Qt::Key_Z, Qt::ControlModifier);
    }
    void Close() {
        Form->hide();
        Form.reset();
    }
    bool Failed(int Row) const { return RowIndex(*Form, Row).data(WriteFailedRole).toBool(); }
    // Text names the batch written at about When with Command, its count
    // of photos and their folder: "... 日付を変更 ...（3枚、/the/folder）".
    void ExpectNames(const QString& Text, const QDateTime& When, const char* Command,
                     int Count) const {
        EXPECT_TRUE(Text.contains(QString::fromUtf8(Command) +
                                  QStringLiteral("（%1枚、").arg(Count) +
                                  QString::fromStdString(Photos)))
            << Text.toStdString();
        const QString Minute = When.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const QString Next = When.addSecs(60).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        EXPECT_TRUE(Text.contains(Minute) || Text.contains(Next)) << Text.toStdString();
    }

    std::vector<TPhoto> Files;
    std::vector<TBytes> Original;
};

TEST_F(UndoWindowTest, CtrlZRestoresTheFilesAndTheRowsAndNamesWhatItCouldNotRestore) {
    AddPhotos(3);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    EXPECT_FALSE(F.MnUndo->isEnabled()); // nothing to undo yet
    EXPECT_EQ(F.MnUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(F.MnUndo->text(), QStringLiteral("元に戻す(&U)"));

    const QDateTime Before = QDateTime::currentDateTime();
    WriteDate({0, 1, 2});
    for (std::size_t I = 0; I < Files.size(); ++I)
        ASSERT_NE(ReadBytes(Files[I].Path), Original[I]);
    EXPECT_EQ(CellText(F, 0, 1), QStringLiteral("2001:02:03 07:08:09"));
    EXPECT_EQ(StatusShown(F), QStringLiteral("3枚の日付を変更しました"));
    // The menu item names the batch it will undo: its command and time,
    // and in its status tip the folder and the number of photos.
    EXPECT_TRUE(F.MnUndo->isEnabled());
    EXPECT_TRUE(F.MnUndo->text().startsWith(QStringLiteral("元に戻す(&U): ")))
        << F.MnUndo->text().toStdString();
    ExpectNames(F.MnUndo->text(), Before, "日付を変更 2001:02:03 07:08:09", 3);
    ExpectNames(F.MnUndo->statusTip(), Before, "日付を変更 2001:02:03 07:08:09", 3);

    // Another program changes p2's DateTime after the write.
    TBytes Other = ReadBytes(Files[2].Path);
    const std::string Date = "2030:01:01 00:00:00";
    std::copy(Date.begin(), Date.end(), Other.begin() + Files[2].Layout.DateTimeOfs);
    ASSERT_TRUE(WriteBytes(Files[2].Path, Other));

    PressCtrlZ();
    EXPECT_EQ(ReadBytes(Files[0].Path), Original[0]);
    EXPECT_EQ(ReadBytes(Files[1].Path), Original[1]);
    EXPECT_EQ(ReadBytes(Files[2].Path), Other);
    for (int Row = 0; Row < 2; ++Row) {
        EXPECT_EQ(CellText(F, Row, 1).toStdString(), Files[std::size_t(Row)].Original);
        EXPECT_EQ(CellText(F, Row, 2).toStdString(), Files[std::size_t(Row)].DateTime);
        EXPECT_FALSE(Failed(Row));
    }
    // The row that could not be restored shows what its file holds, in
    // the warning colour, with the reason.
    EXPECT_EQ(CellText(F, 2, 2).toStdString(), Date);
    EXPECT_TRUE(Failed(2));
    EXPECT_TRUE(
        RowIndex(F, 2)
            .data(Qt::ToolTipRole)
            .toString()
            .startsWith(QStringLiteral("元に戻せませんでした: 日付を変更した後にDateTime")));
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Questions.empty()) << "every photo of the batch is in the list";
    EXPECT_EQ(StatusShown(F), QStringLiteral("2枚を元に戻しました、1枚は元に戻せませんでした"));
    EXPECT_FALSE(F.MnUndo->isEnabled()); // the one batch is undone
    EXPECT_EQ(F.MnUndo->text(), QStringLiteral("元に戻す(&U)"));
}

TEST_F(UndoWindowTest, CtrlZOnAFreshStartAsksBeforeTouchingPhotosThatAreNotListed) {
    AddPhotos(3);
    MakeForm().ScanFolder(Photos);
    const QDateTime Written = QDateTime::currentDateTime();
    WriteDate({0, 2});
    Close();
    const TBytes Written0 = ReadBytes(Files[0].Path);
    ASSERT_NE(Written0, Original[0]);

    // A new start, no folder open: Ctrl+Z names the batch and asks.
    AnswerYes = false;
    TForm1& F = MakeForm();
    ASSERT_TRUE(Questions.empty());
    ASSERT_TRUE(F.MnUndo->isEnabled());
    PressCtrlZ();
    ASSERT_EQ(Questions.size(), 1u);
    const QString Q = Questions[0];
    ExpectNames(Q, Written, "日付を変更 2001:02:03 07:08:09", 2);
    EXPECT_TRUE(
        Q.endsWith(QStringLiteral("\n元に戻す写真のうち2枚は一覧にありません。元に戻しますか?")))
        << Q.toStdString();
    // いいえ: not a byte changes, and the batch stays undoable.
    EXPECT_EQ(ReadBytes(Files[0].Path), Written0);
    EXPECT_NE(ReadBytes(Files[2].Path), Original[2]);
    EXPECT_TRUE(F.MnUndo->isEnabled());

    // The folder listed without one of the batch's photos: the question
    // counts the photo the list does not show.
    F.ScanFolder(Photos);
    std::filesystem::rename(Files[2].Path, Root.filePath("away.jpg").toStdString());
    F.ScanFolder(Photos);
    std::filesystem::rename(Root.filePath("away.jpg").toStdString(), Files[2].Path);
    ASSERT_EQ(RowCount(F), 2);
    AnswerYes = true;
    PressCtrlZ();
    ASSERT_EQ(Questions.size(), 2u);
    EXPECT_TRUE(Questions[1].contains(QStringLiteral("元に戻す写真のうち1枚は一覧にありません")))
        << Questions[1].toStdString();
    // はい: both photos get every byte back.
    for (std::size_t I = 0; I < Files.size(); ++I)
        EXPECT_EQ(ReadBytes(Files[I].Path), Original[I]) << I;
    EXPECT_EQ(StatusShown(F), QStringLiteral("2枚を元に戻しました"));
    EXPECT_FALSE(F.MnUndo->isEnabled());
}

TEST_F(UndoWindowTest, TheWindowAsksOnStartAfterAKilledRunAndRollsItBackOnYes) {
    AddPhotos(3);
    // A run killed after the fourth field it wrote: p0 whole, p1 with one
    // field new, p2 journaled but untouched.
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::setenv("DATRELLE_TEST_KILL_AFTER_FIELDS", "4", 1);
        ExifInfo Info;
        InitExifInfo(Info);
        TJournal Journal(JournalFolder(), "日付を変更 2001:02:03 07:00:00（3枚）");
        TBatchOptions Options;
        Options.Journal = &Journal;
        TWriteBatch Batch(SetDates("2001:02:03 07:00:00"), Info, Options);
        for (const TPhoto& P : Files) {
            TDatenOffset Rec;
            TDateTexts Texts;
            if (!ReadPhotoFile(P.Path, Info, Rec, Texts))
                ::_exit(3);
            Batch.Write(Rec, Texts);
        }
        Batch.Finish();
        ::_exit(4); // not reached: killed
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status));
    ASSERT_EQ(WTERMSIG(Status), SIGKILL);
    ASSERT_NE(ReadBytes(Files[1].Path), Original[1]);

    // いいえ keeps the batch for later. The question names the batch: its
    // command, its folder and how many photos it holds.
    AnswerYes = false;
    MakeForm();
    ASSERT_EQ(Questions.size(), 1u);
    const QString Q = Questions[0];
    EXPECT_TRUE(Q.startsWith(QStringLiteral("前回の日付変更（"))) << Q.toStdString();
    EXPECT_TRUE(Q.contains(QStringLiteral("、日付を変更 2001:02:03 07:00:00、3枚、") +
                           QString::fromStdString(Photos) + QStringLiteral("）")))
        << Q.toStdString();
    EXPECT_TRUE(Q.endsWith(QStringLiteral("）が途中で終わっています。元に戻しますか?")))
        << Q.toStdString();
    EXPECT_NE(ReadBytes(Files[0].Path), Original[0]);
    EXPECT_TRUE(Form->MnUndo->isEnabled());
    Close();

    // はい rolls it back, every photo exactly, on the progress bar (without
    // "中断": a rollback is never stopped halfway), and says so under the
    // card.
    Questions.clear();
    AnswerYes = true;
    std::vector<bool> BarAtFrames;
    OnMessages = [&](int) {
        if (Form != nullptr && !Questions.empty())
            BarAtFrames.push_back(Form->MacProgress1->isVisible() && !Form->BtStop->isVisible());
    };
    MakeForm();
    OnMessages = nullptr;
    ASSERT_EQ(Questions.size(), 1u);
    for (std::size_t I = 0; I < Files.size(); ++I)
        EXPECT_EQ(ReadBytes(Files[I].Path), Original[I]) << I;
    ASSERT_FALSE(BarAtFrames.empty());
    EXPECT_TRUE(std::all_of(BarAtFrames.begin(), BarAtFrames.end(), [](bool B) { return B; }));
    EXPECT_FALSE(Form->MacProgress1->isVisible());
    EXPECT_EQ(StatusShown(*Form), QStringLiteral("途中で終わった日付変更の3枚を元に戻しました"));
    EXPECT_FALSE(Form->MnUndo->isEnabled());
    Close();

    // Asked no more.
    Questions.clear();
    MakeForm();
    EXPECT_TRUE(Questions.empty());
}

} // namespace
