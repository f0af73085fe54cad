// "ずらす" on the real windows, as a user does it: scan the folder, pick two
// photos with the mouse, choose "ずらす", set the sign and the offset with
// the keyboard, read the new dates in the list, press "日付を変更". Then
// every photo is compared byte for byte with what the fixture wrote: the
// two differ only in the shifted date bytes, each field moved from its own
// value; the others are untouched.
#include "exif/DateShift.h"
#include "tests/e2e/E2eFixture.h"

#include "controls/qt/WinSpinEdit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>

#include <set>

namespace {

void ClickRow(QTreeView* List, int Row, Qt::KeyboardModifiers Modifiers = {}) {
    const QModelIndex Item = List->model()->index(Row, 0);
    ASSERT_TRUE(Item.isValid());
    List->scrollTo(Item);
    QCoreApplication::processEvents();
    QTest::mouseClick(List->viewport(), Qt::LeftButton, Modifiers, List->visualRect(Item).center());
}

// The 19 bytes of a date field.
std::string DateAt(const std::vector<std::uint8_t>& Bytes, std::int64_t Ofs) {
    return std::string(Bytes.begin() + Ofs, Bytes.begin() + Ofs + 19);
}

} // namespace

TEST_F(E2eTest, ShiftingTwoPhotosMovesEachOfTheirDatesAndNothingElse) {
    TForm1& F = StartProgram();
    F.SearchLevel->SetValue(1);
    F.ScanFolder(Photos);
    ASSERT_GE(RowCount(F), 4);
    TStepControls S(F);
    const std::string SetText = S.Shown();
    Screenshot("shift_scanned");

    ClickRow(F.FileLS, 1);
    ClickRow(F.FileLS, 3, Qt::ControlModifier);
    ASSERT_EQ(F.FileLS->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(F.BtOk->text(), Words("日付を変更 (2)", "Change Dates (2)"));
    // The designed way first: the column shows the one date to be set.
    EXPECT_EQ(CellText(F, 1, 3).toStdString(), SetText);
    EXPECT_EQ(CellText(F, 2, 3), QString());
    Screenshot("shift_set_date_mode");

    // "ずらす": back by 1 day, 2 hours, 3 minutes and 4 seconds.
    QTest::mouseClick(S.RbShift, Qt::LeftButton);
    ASSERT_TRUE(S.RbShift->isChecked());
    ASSERT_TRUE(S.ShiftBox->isVisible());
    // Until the offset is set it would move nothing: the button is off.
    EXPECT_FALSE(F.BtOk->isEnabled());
    S.CbShiftSign->setFocus();
    QTest::keyClick(S.CbShiftSign, Qt::Key_Down);
    ASSERT_EQ(S.CbShiftSign->currentText(), QStringLiteral("-"));
    TypeNumber(S.SpinShiftDay, 1);
    TypeNumber(S.SpinShiftHour, 2);
    TypeNumber(S.SpinShiftMin, 3);
    TypeNumber(S.SpinShiftSec, 4);
    const std::int64_t By = -(((24 + 2) * 60 + 3) * 60 + 4);
    EXPECT_EQ(S.Label3->text(), Words("-1日 02:03:04", "-1d 02:03:04"));
    EXPECT_TRUE(F.BtOk->isEnabled());

    std::set<std::string> Shifted;
    for (int R : {1, 3}) {
        const TE2ePhoto& P = PhotosByPath.at(RowPath(F, R));
        Shifted.insert(P.Path);
        std::string New;
        ASSERT_EQ(ShiftDateText(DateAt(P.Bytes, P.Layout.DateTimeOriginalOfs), By, New),
                  TShiftOutcome::Shifted);
        EXPECT_EQ(CellText(F, R, 3).toStdString(), New) << P.Path;
    }
    Screenshot("shift_mode");

    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_TRUE(Messages.empty());
    for (int R : {1, 3})
        EXPECT_FALSE(F.FileLS->model()->index(R, 0).data(WriteFailedRole).toBool());
    EXPECT_EQ(StatusShown(F), Words("2枚の日付を変更しました", "2 photos changed"));
    // Enter on the button right after would shift them again: it is off,
    // and the focus went to the list.
    EXPECT_FALSE(F.BtOk->isEnabled());
    EXPECT_NE(QApplication::focusWidget(), F.BtOk);
    Screenshot("shift_written");
    QuitProgram();

    for (const auto& [Path, Original] : PhotosByPath) {
        SCOPED_TRACE(Path);
        std::vector<std::uint8_t> Expect = Original.Bytes;
        if (Shifted.count(Path) != 0) {
            for (const std::int64_t Ofs :
                 {Original.Layout.DateTimeOfs, Original.Layout.DateTimeOriginalOfs,
                  Original.Layout.DateTimeDigitizedOfs}) {
                std::string New;
                ASSERT_EQ(ShiftDateText(DateAt(Original.Bytes, Ofs), By, New),
                          TShiftOutcome::Shifted);
                std::copy(New.begin(), New.end(), Expect.begin() + Ofs);
            }
            // DateTime was another time than the other two: each moved from
            // its own value.
            ASSERT_NE(DateAt(Expect, Original.Layout.DateTimeOfs),
                      DateAt(Expect, Original.Layout.DateTimeOriginalOfs));
        }
        EXPECT_TRUE(ReadBytes(Path) == Expect);
    }
}
