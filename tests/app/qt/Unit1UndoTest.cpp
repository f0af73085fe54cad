// "元に戻す" (Ctrl+Z) after "日付を変更", and the question at start after a
// run that was killed in the middle of its batch.
#include "tests/app/qt/MainWindowFixture.h"

#include "exif/Journal.h"
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"

#include <QAction>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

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
        Form->SpinHour->setValue(7);
        Form->SpinMin->setValue(8);
        Form->SpinSec->setValue(9);
        Form->MonthCal1->setSelectedDate(QDate(2001, 2, 3));
        emit Form->MonthCal1->clicked(QDate(2001, 2, 3));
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

    WriteDate({0, 1, 2});
    for (std::size_t I = 0; I < Files.size(); ++I)
        ASSERT_NE(ReadBytes(Files[I].Path), Original[I]);
    EXPECT_EQ(CellText(F, 0, 1), QStringLiteral("2001:02:03 07:08:09"));
    EXPECT_TRUE(F.MnUndo->isEnabled());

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
    EXPECT_FALSE(F.MnUndo->isEnabled()); // the one batch is undone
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

    // いいえ keeps the batch for later.
    AnswerYes = false;
    MakeForm();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0],
              QStringLiteral("前回の日付変更が途中で終わっています。元に戻しますか?"));
    EXPECT_NE(ReadBytes(Files[0].Path), Original[0]);
    EXPECT_TRUE(Form->MnUndo->isEnabled());
    Close();

    // はい rolls it back, every photo exactly.
    Questions.clear();
    AnswerYes = true;
    MakeForm();
    ASSERT_EQ(Questions.size(), 1u);
    for (std::size_t I = 0; I < Files.size(); ++I)
        EXPECT_EQ(ReadBytes(Files[I].Path), Original[I]) << I;
    EXPECT_FALSE(Form->MnUndo->isEnabled());
    Close();

    // Asked no more.
    Questions.clear();
    MakeForm();
    EXPECT_TRUE(Questions.empty());
}

} // namespace
