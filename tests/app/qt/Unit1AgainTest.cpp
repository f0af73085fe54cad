// "日付を変更" pressed again: right after a write the button waits for
// another date, offset or selection, so Enter never shifts the same photos
// twice; a press that would make the last batch's change again on photos it
// wrote asks first; in "ずらす" the button is off while the offset is zero;
// "中断" ends a long write before its next photo; another writer holding
// the journal keeps every photo as it is.
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/MacCustom.h"
#include "exif/DateShift.h"
#include "exif/Journal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using TBytes = std::vector<std::uint8_t>;

std::string Shifted(const std::string& Text, std::int64_t By) {
    std::string Out;
    EXPECT_EQ(ShiftDateText(Text, By, Out), TShiftOutcome::Shifted) << Text;
    return Out;
}

class AgainTest : public MainWindowTest {
protected:
    void AddPhotos(int N) {
        for (int I = 0; I < N; ++I)
            Files.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I));
    }
    void ClickRow(int Row, Qt::KeyboardModifiers Modifiers = {}) {
        const QModelIndex Item = RowIndex(*Form, Row);
        Form->FileLS->scrollTo(Item);
        QTest::mouseClick(Form->FileLS->viewport(), Qt::LeftButton, Modifiers,
                          Form->FileLS->visualRect(Item).center());
    }
    void PressEnterOnFocus() {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    std::string OriginalOf(int Row) const { return CellText(*Form, Row, 1).toStdString(); }

    std::vector<TPhoto> Files;
};

} // namespace

TEST_F(AgainTest, EnterRightAfterAShiftMovesNothingAndTheSameShiftAgainIsAsked) {
    AddPhotos(3);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    TStepControls S(F);
    S.TypeOffset(false, 0, 1, 0, 0);
    const std::int64_t Hour = 3600;
    ClickRow(0);
    ClickRow(1, Qt::ControlModifier);

    // Enter on the focused button writes once.
    F.BtOk->setFocus();
    PressEnterOnFocus();
    const TBytes Once0 = ReadBytes(Files[0].Path);
    EXPECT_EQ(OriginalOf(0), Shifted(Files[0].Original, Hour));
    EXPECT_EQ(OriginalOf(1), Shifted(Files[1].Original, Hour));
    EXPECT_EQ(StatusShown(F), QStringLiteral("2枚の日付を変更しました"));
    EXPECT_FALSE(F.BtOk->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), F.FileLS) << "the next thing to do is choosing photos";

    // Enter again, wherever the focus went: nothing moves.
    PressEnterOnFocus();
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(ReadBytes(Files[0].Path), Once0);
    EXPECT_TRUE(Questions.empty());

    // Another photo joins the selection: the button is back, and the same
    // shift over photos it has just moved is asked first. いいえ moves nothing.
    ClickRow(2, Qt::ControlModifier);
    ASSERT_EQ(SelectedRowCount(F), 3);
    ASSERT_TRUE(F.BtOk->isEnabled());
    AnswerYes = false;
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0], QStringLiteral("2枚の写真は、いま「ずらす +01:00:00（2枚）」で変更し"
                                           "たばかりです。\n同じ変更をもう一度しますか?"));
    EXPECT_EQ(ReadBytes(Files[0].Path), Once0);
    EXPECT_EQ(OriginalOf(2), Files[2].Original);

    // はい: the shift is made again, on all three.
    AnswerYes = true;
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_EQ(OriginalOf(0), Shifted(Files[0].Original, 2 * Hour));
    EXPECT_EQ(OriginalOf(1), Shifted(Files[1].Original, 2 * Hour));
    EXPECT_EQ(OriginalOf(2), Shifted(Files[2].Original, Hour));

    // Another offset over the same photos is a change of its own: no question.
    S.TypeOffset(false, 0, 0, 30, 0);
    ASSERT_TRUE(F.BtOk->isEnabled());
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_EQ(OriginalOf(2), Shifted(Files[2].Original, Hour + 1800));
    EXPECT_TRUE(Messages.empty());

    // Once the batch is undone, the same offset again is no repeat.
    F.MnUndo->trigger();
    EXPECT_EQ(OriginalOf(2), Shifted(Files[2].Original, Hour));
    ASSERT_TRUE(F.BtOk->isEnabled());
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_EQ(OriginalOf(2), Shifted(Files[2].Original, Hour + 1800));
}

TEST_F(AgainTest, InAShiftTheButtonIsOffWhileTheOffsetIsZero) {
    AddPhotos(1);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    SelectRow(F, 0);
    TStepControls S(F);
    const TBytes Before = ReadBytes(Files[0].Path);
    ASSERT_TRUE(F.BtOk->isEnabled());
    struct Step {
        const char* Name;
        std::function<void()> Do;
        bool On;
    };
    const Step Steps[] = {
        {"ずらす chosen", [&] { S.ChooseShift(); }, false},
        {"one minute on", [&] { TypeNumber(S.SpinShiftMin, 1); }, true},
        {"back to zero", [&] { TypeNumber(S.SpinShiftMin, 0); }, false},
        {"minus zero", [&] { S.TypeOffset(true, 0, 0, 0, 0); }, false},
        {"one day back", [&] { TypeNumber(S.SpinShiftDay, 1); }, true},
        {"zero again", [&] { TypeNumber(S.SpinShiftDay, 0); }, false},
        {"日時を指定 chosen", [&] { S.ChooseSetDate(); }, true},
        {"ずらす again", [&] { S.ChooseShift(); }, false},
    };
    for (const Step& St : Steps) {
        SCOPED_TRACE(St.Name);
        St.Do();
        EXPECT_EQ(F.BtOk->isEnabled(), St.On);
        if (!St.On) {
            F.BtOk->setFocus();
            QTest::keyClick(F.BtOk, Qt::Key_Return);
            EXPECT_EQ(ReadBytes(Files[0].Path), Before);
        }
    }
    EXPECT_EQ(S.Shown(), "+00:00:00");
    EXPECT_EQ(CellText(F, 0, TFileListModel::ColNewOriginal).toStdString(), Files[0].Original);
}

TEST_F(AgainTest, StopEndsALongWriteBeforeItsNextPhotoAndWhatWasWrittenIsUndoable) {
    AddPhotos(6);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 6);
    std::vector<TBytes> Before;
    for (const TPhoto& P : Files)
        Before.push_back(ReadBytes(P.Path));
    TStepControls S(F);
    S.PickDate(QDate(2002, 2, 2), 2, 2, 2);
    F.FileLS->selectAll();

    // A frame before every photo; the user presses 中断 in the third.
    ClockStep = TFrameClock::FrameMicros;
    bool StopShown = false;
    int Frames = 0;
    OnMessages = [&](int) {
        if (++Frames == 3) {
            StopShown = F.BtStop->isVisible();
            QTest::mouseClick(F.BtStop, Qt::LeftButton);
        }
    };
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    OnMessages = nullptr;
    EXPECT_TRUE(StopShown);
    EXPECT_FALSE(F.BtStop->isVisible());
    EXPECT_FALSE(F.MacProgress1->isVisible());
    for (int R = 0; R < 6; ++R) {
        SCOPED_TRACE(R);
        if (R < 2)
            EXPECT_EQ(CellText(F, R, 1), QStringLiteral("2002:02:02 02:02:02"));
        else
            EXPECT_EQ(ReadBytes(Files[std::size_t(R)].Path), Before[std::size_t(R)]);
    }
    EXPECT_EQ(StatusShown(F), QStringLiteral("中断しました。2枚の日付を変更しました"));

    // The two photos written are one batch, undone as any other.
    ASSERT_TRUE(F.MnUndo->isEnabled());
    EXPECT_TRUE(F.MnUndo->text().contains(QStringLiteral("日付を変更 2002:02:02 02:02:02（2枚、")))
        << F.MnUndo->text().toStdString();
    ClockStep = 0;
    F.MnUndo->trigger();
    for (std::size_t I = 0; I < Files.size(); ++I)
        EXPECT_EQ(ReadBytes(Files[I].Path), Before[I]) << I;
    EXPECT_EQ(StatusShown(F), QStringLiteral("2枚を元に戻しました"));
}

// Another writer (datrelle-cli, another window) holds the journal's lock
// for longer than a job waits: neither 日付を変更 nor 元に戻す touches a
// photo, and each says who is writing.
TEST_F(AgainTest, WhileAnotherWriterHoldsTheJournalNothingIsWrittenAndTheHolderIsNamed) {
    AddPhotos(2);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    TStepControls S(F);
    S.PickDate(QDate(2003, 3, 3), 3, 3, 3);
    F.FileLS->selectAll();
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    ASSERT_EQ(OriginalOf(0), "2003:03:03 03:03:03");
    std::vector<TBytes> Before;
    for (const TPhoto& P : Files)
        Before.push_back(ReadBytes(P.Path));

    int Ready[2], Done[2];
    ASSERT_EQ(::pipe(Ready), 0);
    ASSERT_EQ(::pipe(Done), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
        TJournalLock Lock;
        const bool Held = Lock.Acquire(JournalFolder(), "datrelle-cli set", 0);
        const char Byte = Held ? 'y' : 'n';
        (void)!::write(Ready[1], &Byte, 1);
        char End = 0;
        (void)!::read(Done[0], &End, 1);
        ::_exit(0);
    }
    char Held = 0;
    ASSERT_EQ(::read(Ready[0], &Held, 1), 1);
    ASSERT_EQ(Held, 'y');

    struct Case {
        const char* Name;
        std::function<void()> Press;
    };
    const Case Cases[] = {
        {"日付を変更",
         [&] {
             S.PickDay(QDate(2004, 4, 4));
             QTest::mouseClick(F.BtOk, Qt::LeftButton);
         }},
        {"元に戻す", [&] { F.MnUndo->trigger(); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Messages.clear();
        C.Press();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_TRUE(Messages[0].contains(QStringLiteral("datrelle-cli set")))
            << Messages[0].toStdString();
        EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("ほかのプログラム（")))
            << Messages[0].toStdString();
        for (std::size_t I = 0; I < Files.size(); ++I)
            EXPECT_EQ(ReadBytes(Files[I].Path), Before[I]) << I;
        EXPECT_EQ(OriginalOf(0), "2003:03:03 03:03:03");
    }
    const char End = 'x';
    ASSERT_EQ(::write(Done[1], &End, 1), 1);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    for (int Fd : {Ready[0], Ready[1], Done[0], Done[1]})
        ::close(Fd);

    // The writer gone, the same press writes.
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(OriginalOf(0), "2004:04:04 03:03:03");
}
