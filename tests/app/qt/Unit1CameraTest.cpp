// Camera clocks in the main window: "基準写真に合わせる" measures the offset
// of "ずらす" from the current photo, "同じカメラの写真を選択" selects one
// camera's photos, and the file name's tooltip names the camera. With the
// designed way chosen, nothing of this shows.
#include "exif/DateShift.h"
#include "tests/app/qt/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {

QString NewCell(const TForm1& F, int Row) {
    return CellText(F, Row, TFileListModel::ColNewOriginal);
}

std::string Shifted(const std::string& Text, std::int64_t By) {
    std::string Out;
    EXPECT_EQ(ShiftDateText(Text, By, Out), TShiftOutcome::Shifted) << Text;
    return Out;
}

ExifJpegBuilder Camera(const std::string& Make, const std::string& Model) {
    ExifJpegBuilder B;
    B.Make = Make;
    B.Model = Model;
    return B;
}

// The date and time the user picks for the reference: the calendar's day
// and the time boxes (not taken: the button takes them as they are).
void PickTrueTime(TStepControls& S, QDate Day, int H, int M, int Sec) {
    S.ShowDay(Day);
    S.TypeTime(H, M, Sec);
}

// The offset "ずらす" holds, as its boxes show it.
std::int64_t OffsetShown(const TStepControls& S) {
    const std::int64_t Magnitude =
        ((std::int64_t(S.SpinShiftDay->value()) * 24 + S.SpinShiftHour->value()) * 60 +
         S.SpinShiftMin->value()) *
            60 +
        S.SpinShiftSec->value();
    return S.CbShiftSign->currentText() == QStringLiteral("-") ? -Magnitude : Magnitude;
}

// The controls Tab visits from the radio buttons of step 3 to
// "日付を変更", the calendar's own stops counted as one.
std::vector<QWidget*> TabStops(TForm1& F, const TStepControls& S) {
    std::vector<QWidget*> Stops;
    for (QWidget* W = S.RbShift->nextInFocusChain(); W != F.BtOk && W != S.RbShift;
         W = W->nextInFocusChain()) {
        if (!W->isVisible() || !W->isEnabled() || !(W->focusPolicy() & Qt::TabFocus))
            continue;
        // A control's inner parts (a spin box's line edit, the calendar's
        // buttons and table) stand for the control.
        QWidget* Stop = W;
        for (QWidget* C : std::initializer_list<QWidget*>{
                 S.SpinHour, S.SpinMin, S.SpinSec, S.CbShiftSign, S.SpinShiftDay, S.SpinShiftHour,
                 S.SpinShiftMin, S.SpinShiftSec, S.MonthCal1, S.BtRefPhoto, S.CbMtime})
            if (C == W || C->isAncestorOf(W))
                Stop = C;
        if (Stops.empty() || Stops.back() != Stop)
            Stops.push_back(Stop);
    }
    return Stops;
}

QList<int> SelectedRows(const TForm1& F) {
    QList<int> Rows;
    for (int I = 0; I < RowCount(F); ++I)
        if (IsRowSelected(F, I))
            Rows << I;
    return Rows;
}

} // namespace

TEST_F(MainWindowTest, TheDesignedWayLooksAsBeforeAndTheReferenceRowHasNoHeightThere) {
    AddPhoto("a.jpg", 0);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    TStepControls S(F);
    EXPECT_TRUE(S.RbSetDate->isChecked());
    EXPECT_FALSE(S.BtRefPhoto->isVisible());
    // The time boxes beside the pending date, the calendar right under them:
    // the row that "ずらす" fills takes no room.
    const QRect Time = S.SpinHour->geometry().translated(S.TimeBox->pos());
    EXPECT_EQ(S.TimeBox->parentWidget(), S.Label3->parentWidget());
    EXPECT_LT(std::abs(S.TimeBox->geometry().center().y() - S.Label3->geometry().center().y()), 3);
    const int RowBottom = std::max(S.TimeBox->geometry().bottom(), S.Label3->geometry().bottom());
    EXPECT_EQ(S.Panel1->geometry().top(), RowBottom + 1 + 6) << "one spacing between rows";
    const QRect Calendar = S.Panel1->geometry();
    const std::vector<QWidget*> SetStops = {S.SpinHour, S.SpinMin, S.SpinSec, S.MonthCal1,
                                            S.CbMtime};
    EXPECT_EQ(TabStops(F, S), SetStops);

    // "ずらす": the time boxes stand beside the calendar, over the button,
    // and the window still needs no scroll bar.
    S.ChooseShift();
    QCoreApplication::processEvents();
    EXPECT_TRUE(S.BtRefPhoto->isVisible());
    EXPECT_TRUE(S.SpinHour->isVisible());
    EXPECT_TRUE(S.Panel1->isEnabled());
    EXPECT_GT(S.TimeBox->geometry().left(), S.Panel1->geometry().right());
    EXPECT_EQ(S.TimeBox->geometry().top(), S.Panel1->geometry().top());
    EXPECT_GT(S.BtRefPhoto->geometry().top(), S.TimeBox->geometry().bottom());
    EXPECT_EQ(S.Panel1->geometry().top(), Calendar.top());
    EXPECT_LE(F.ScrollBox->widget()->minimumSizeHint().height(), F.ScrollBox->viewport()->height());
    // Tab in the reading order: the offset, the calendar, then beside it
    // the time boxes, the button and the file time.
    EXPECT_EQ(TabStops(F, S),
              (std::vector<QWidget*>{S.CbShiftSign, S.SpinShiftDay, S.SpinShiftHour, S.SpinShiftMin,
                                     S.SpinShiftSec, S.MonthCal1, S.SpinHour, S.SpinMin, S.SpinSec,
                                     S.BtRefPhoto, S.CbMtime}));
    SaveScreenshot("main_window_shift_reference.png");

    // And back: every control where it was.
    S.ChooseSetDate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(S.BtRefPhoto->isVisible());
    EXPECT_EQ(S.SpinHour->geometry().translated(S.TimeBox->pos()), Time);
    EXPECT_EQ(S.Panel1->geometry(), Calendar);
    EXPECT_EQ(TabStops(F, S), SetStops);
}

TEST_F(MainWindowTest, TheReferencePhotoSetsTheOffsetAndThePreviewFollows) {
    std::vector<TPhoto> P;
    for (int I = 0; I < 3; ++I)
        P.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I * 5));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 3);
    TStepControls S(F);
    S.ChooseShift();
    for (int R : {0, 1, 2})
        SelectRow(F, R);
    F.SelectListItem(1, true);
    ASSERT_EQ(F.CurrentRow(), 1);
    ASSERT_EQ(P[1].Original, "2019:06:06 10:20:05");

    // The clock in photo 1 said 12:33:40 the next day: 1 day 2:13:35 on.
    PickTrueTime(S, QDate(2019, 6, 7), 12, 33, 40);
    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    EXPECT_EQ(S.CbShiftSign->currentIndex(), 0);
    EXPECT_EQ(S.SpinShiftDay->value(), 1);
    EXPECT_EQ(S.SpinShiftHour->value(), 2);
    EXPECT_EQ(S.SpinShiftMin->value(), 13);
    EXPECT_EQ(S.SpinShiftSec->value(), 35);
    const std::int64_t By = ((24 + 2) * 60 + 13) * 60 + 35;
    EXPECT_EQ(OffsetShown(S), By);
    EXPECT_EQ(S.Label3->text(), QStringLiteral("+1日 02:13:35"));
    EXPECT_EQ(NewCell(F, 1), QStringLiteral("2019:06:07 12:33:40"));
    EXPECT_EQ(NewCell(F, 0).toStdString(), Shifted(P[0].Original, By));
    EXPECT_EQ(NewCell(F, 2).toStdString(), Shifted(P[2].Original, By));
    EXPECT_TRUE(Messages.empty());

    // Decades back, over leap days: the reference lands on the second.
    PickTrueTime(S, QDate(1996, 2, 29), 23, 59, 59);
    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    EXPECT_EQ(S.CbShiftSign->currentIndex(), 1);
    EXPECT_EQ(NewCell(F, 1), QStringLiteral("1996:02:29 23:59:59"));
    const std::int64_t Back = OffsetShown(S);
    EXPECT_LT(Back, -20 * 365 * 86400LL);
    EXPECT_EQ(NewCell(F, 2).toStdString(), Shifted(P[2].Original, Back));

    // Further than the offset boxes reach: said, and the offset stays.
    PickTrueTime(S, QDate(1900, 1, 1), 0, 0, 0);
    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("100年を超える"))) << Messages[0].toStdString();
    EXPECT_EQ(OffsetShown(S), Back);

    // What the column showed is what is written.
    F.BtOk->click();
    EXPECT_EQ(CellText(F, 1, 1), QStringLiteral("1996:02:29 23:59:59"));
    EXPECT_EQ(CellText(F, 0, 1).toStdString(), Shifted(P[0].Original, Back));
    EXPECT_EQ(CellText(F, 2, 2).toStdString(), Shifted(P[2].DateTime, Back));
}

TEST_F(MainWindowTest, TheReferenceNeedsACurrentPhotoWithADate) {
    ExifJpegBuilder NoDates;
    NoDates.DateTimeOriginal.reset();
    NoDates.DateTime.reset();
    AddPhoto("a.jpg", 0, NoDates);
    ExifJpegBuilder OnlyDateTime;
    OnlyDateTime.DateTimeOriginal.reset();
    const TPhoto B = AddPhoto("b.jpg", 4, OnlyDateTime);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    TStepControls S(F);
    S.ChooseShift();
    PickTrueTime(S, QDate(2020, 1, 5), 9, 0, 0);

    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    ASSERT_EQ(Messages.size(), 1u) << "no current photo";
    EXPECT_EQ(OffsetShown(S), 0);
    F.SelectListItem(0, true);
    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    ASSERT_EQ(Messages.size(), 2u) << "a photo without dates";
    EXPECT_EQ(OffsetShown(S), 0);

    // Without 作成日 the photo's 更新日 is the reference.
    ASSERT_EQ(B.DateTime, "2020:01:05 08:04:00");
    F.SelectListItem(1, true);
    QTest::mouseClick(S.BtRefPhoto, Qt::LeftButton);
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(OffsetShown(S), 56 * 60);
}

TEST_F(MainWindowTest, SameCameraSelectsExactlyTheRowsOfTheCurrentRowsCamera) {
    AddPhoto("a.jpg", 0, Camera("Canon", "Canon EOS R6"));
    AddPhoto("b.jpg", 1, Camera("NIKON CORPORATION", "NIKON Z 6"));
    AddPhoto("c.jpg", 2, Camera("Canon", "Canon EOS R6"));
    AddPhoto("d.jpg", 3, Camera("", ""));
    AddPhoto("e.jpg", 4, Camera("CANON", "canon eos r6")); // ASCII case ignored
    AddPhoto("f.jpg", 5, Camera("Canon", "Canon EOS R5"));
    AddPhoto("g.jpg", 6, Camera("", ""));
    TForm1& F = MakeForm();
    // No current row yet: the menu item is off.
    emit F.MnExif->aboutToShow();
    EXPECT_FALSE(F.MnSelectCamera->isEnabled());
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 7);

    // Each file name's tooltip names its camera.
    const auto Tip = [&](int Row) { return RowIndex(F, Row).data(Qt::ToolTipRole).toString(); };
    EXPECT_EQ(Tip(0), QStringLiteral("カメラ: Canon Canon EOS R6"));
    EXPECT_EQ(Tip(1), QStringLiteral("カメラ: NIKON CORPORATION NIKON Z 6"));
    EXPECT_EQ(Tip(3), QStringLiteral("カメラ: （記録なし）"));

    // The ファイル menu: from the current row; what was selected before
    // goes, the first row of the camera becomes current, and the status
    // line names the camera and the count.
    SelectRow(F, 1);
    F.SelectListItem(0, true);
    emit F.MnExif->aboutToShow();
    ASSERT_TRUE(F.MnSelectCamera->isEnabled());
    F.MnSelectCamera->trigger();
    EXPECT_EQ(SelectedRows(F), QList<int>({0, 2, 4}));
    EXPECT_EQ(F.CurrentRow(), 0);
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (3)"));

    // Photos without a camera go together.
    EXPECT_EQ(StatusShown(F), QStringLiteral("Canon Canon EOS R6の写真を3枚選択しました"));
    F.SelectListItem(6, true);
    F.MnSelectCamera->trigger();
    EXPECT_EQ(SelectedRows(F), QList<int>({3, 6}));
    EXPECT_EQ(F.CurrentRow(), 3);
    EXPECT_EQ(StatusShown(F), QStringLiteral("カメラの記録がない写真を2枚選択しました"));

    // The list's context menu: the row under the pointer.
    bool Shown = false;
    QTimer::singleShot(0, [&] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (Menu == nullptr)
            return;
        Shown = Menu->actions().size() == 1 &&
                Menu->actions()[0]->text() == QStringLiteral("同じカメラの写真を選択") &&
                Menu->actions()[0]->isEnabled();
        Menu->setActiveAction(Menu->actions()[0]);
        QTest::keyClick(Menu, Qt::Key_Return);
    });
    emit F.FileLS->customContextMenuRequested(F.FileLS->visualRect(RowIndex(F, 1)).center());
    EXPECT_TRUE(Shown);
    EXPECT_EQ(SelectedRows(F), QList<int>({1}));
    // The row chosen by is one of the selection: "基準写真に合わせる"
    // measures it.
    EXPECT_EQ(F.CurrentRow(), 1);
}

TEST_F(MainWindowTest, AFailedRowsFileNameTooltipKeepsTheReasonAndAddsTheCamera) {
    const TPhoto A = AddPhoto("a.jpg", 0, Camera("Canon", "Canon EOS R6"));
    ASSERT_EQ(::chmod(A.Path.c_str(), 0444), 0);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    SelectRow(F, 0);
    F.BtOk->click();
    ::chmod(A.Path.c_str(), 0644);
    ASSERT_TRUE(RowIndex(F, 0).data(WriteFailedRole).toBool());
    EXPECT_EQ(RowIndex(F, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("書き込めませんでした: 読み取り専用のファイルです\n"
                             "カメラ: Canon Canon EOS R6"));
    EXPECT_EQ(RowIndex(F, 0, 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("書き込めませんでした: 読み取り専用のファイルです"));
}
