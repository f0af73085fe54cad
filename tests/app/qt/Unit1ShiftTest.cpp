// Step 3's two ways in the main window: "日時を指定" as designed (chosen at
// start) and "ずらす"; the column "新しい作成日" that shows each selected
// row's coming DateTimeOriginal, and the count on "日付を変更".
#include "exif/DateShift.h"
#include "tests/app/qt/MainWindowFixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

QString NewCell(const TForm1& F, int Row) {
    return CellText(F, Row, TFileListModel::ColNewOriginal);
}

// The offset of "ずらす", as the user sets it.
void SetShift(TForm1& F, bool Back, int Days, int Hours, int Minutes, int Seconds) {
    F.RbShift->click();
    F.CbShiftSign->setCurrentIndex(Back ? 1 : 0);
    F.SpinShiftDay->setValue(Days);
    F.SpinShiftHour->setValue(Hours);
    F.SpinShiftMin->setValue(Minutes);
    F.SpinShiftSec->setValue(Seconds);
}

std::string Shifted(const std::string& Text, std::int64_t By) {
    std::string Out;
    EXPECT_EQ(ShiftDateText(Text, By, Out), TShiftOutcome::Shifted) << Text;
    return Out;
}

} // namespace

TEST_F(MainWindowTest, TheWindowStartsInTheDesignedWayWithItsCalendarAndTime) {
    AddPhoto("a.jpg", 0);
    TForm1& F = MakeForm();
    EXPECT_TRUE(F.RbSetDate->isChecked());
    EXPECT_FALSE(F.RbShift->isChecked());
    EXPECT_FALSE(F.ShiftMode());
    EXPECT_TRUE(F.SpinHour->isVisible());
    EXPECT_FALSE(F.ShiftBox->isVisible());
    EXPECT_TRUE(F.Panel1->isEnabled());
    EXPECT_EQ(F.Label3->text().toStdString(), F.NewDateText());
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更"));
    EXPECT_EQ(F.FileLS->model()->headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("新しい作成日"));

    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    // As designed: a changed spin box alone changes neither the text nor
    // what would be written; a calendar click takes the time in.
    SelectRow(F, 0);
    const QString Before = NewCell(F, 0);
    EXPECT_EQ(Before.toStdString(), F.NewDateText());
    F.SpinHour->setValue((F.SpinHour->value() + 1) % 24);
    EXPECT_EQ(NewCell(F, 0), Before);
    EXPECT_EQ(F.Label3->text(), Before);
    F.MonthCal1->setSelectedDate(QDate(2003, 4, 5));
    F.MonthCal1Click();
    EXPECT_TRUE(NewCell(F, 0).startsWith(QStringLiteral("2003:04:05 ")))
        << NewCell(F, 0).toStdString();
    EXPECT_EQ(NewCell(F, 0), F.Label3->text());
    SaveScreenshot("main_window_set_date.png");
}

TEST_F(MainWindowTest, TheNewDatesColumnAndTheButtonFollowTheSelection) {
    std::vector<TPhoto> P;
    for (int I = 0; I < 4; ++I)
        P.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I));
    ExifJpegBuilder NoOriginal;
    NoOriginal.DateTimeOriginal.reset();
    P.push_back(AddPhoto("q.jpg", 9, NoOriginal));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 5);
    F.MonthCal1->setSelectedDate(QDate(2021, 3, 4));
    F.SpinHour->setValue(5);
    F.SpinMin->setValue(6);
    F.SpinSec->setValue(7);
    F.MonthCal1Click();
    const QString T = QStringLiteral("2021:03:04 05:06:07");

    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", "", "", "", ""}));
    SelectRow(F, 1);
    SelectRow(F, 3);
    SelectRow(F, 4);
    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", T, "", T, ""}))
        << "q.jpg has no DateTimeOriginal";
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (3)"));
    SelectRow(F, 3, false);
    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", T, "", "", ""}));
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (2)"));

    // Stepping through the photos adds each to the selection: the count
    // shows it before anything is written.
    F.SelectListItem(1, true);
    F.StepItem(1);
    F.StepItem(1);
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (4)"));

    // A new scan drops rows and selection together.
    F.ScanFolder(Photos);
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更"));
    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", "", "", "", ""}));
}

TEST_F(MainWindowTest, AShiftMovesEachSelectedPhotosDatesFromTheirOwnValues) {
    std::vector<TPhoto> P;
    for (int I = 0; I < 3; ++I)
        P.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I * 7));
    // A blank DateTimeDigitized (AddPhoto would date it).
    ExifJpegBuilder Blank;
    Blank.DateTimeDigitized = "    :  :     :  :  ";
    const std::string BlankPath = Photos + "/r.jpg";
    ASSERT_TRUE(Blank.WriteFile(BlankPath));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 4);

    SetShift(F, true, 1, 2, 3, 4);
    const std::int64_t By = -(((24 + 2) * 60 + 3) * 60 + 4);
    EXPECT_TRUE(F.ShiftMode());
    EXPECT_EQ(F.ShiftSeconds(), By);
    EXPECT_TRUE(F.ShiftBox->isVisible());
    // The calendar and the time boxes stay, for "基準写真に合わせる".
    EXPECT_TRUE(F.SpinHour->isVisible());
    EXPECT_TRUE(F.BtRefPhoto->isVisible());
    EXPECT_TRUE(F.Panel1->isEnabled());
    EXPECT_EQ(F.Label3->text(), QStringLiteral("-1日 02:03:04"));

    for (int R : {0, 2, 3})
        SelectRow(F, R);
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (3)"));
    EXPECT_EQ(NewCell(F, 0).toStdString(), Shifted(P[0].Original, By));
    EXPECT_EQ(NewCell(F, 2).toStdString(), Shifted(P[2].Original, By));
    EXPECT_EQ(NewCell(F, 1), QString());
    // r.jpg has a field without a date: nothing of it will be written.
    EXPECT_EQ(NewCell(F, 3), QStringLiteral("（ずらせません）"));
    SaveScreenshot("main_window_shift.png");

    const std::vector<std::uint8_t> Untouched = ReadBytes(P[1].Path);
    const std::vector<std::uint8_t> Blanked = ReadBytes(BlankPath);
    F.BtOk->click();
    for (int R : {0, 2}) {
        SCOPED_TRACE(R);
        const TPhoto& Ph = P[std::size_t(R)];
        EXPECT_EQ(CellText(F, R, 1).toStdString(), Shifted(Ph.Original, By));
        EXPECT_EQ(CellText(F, R, 2).toStdString(), Shifted(Ph.DateTime, By));
        // The next shift would start from the dates the file now holds.
        EXPECT_EQ(NewCell(F, R).toStdString(), Shifted(Shifted(Ph.Original, By), By));
        EXPECT_FALSE(RowIndex(F, R).data(WriteFailedRole).toBool());
    }
    EXPECT_EQ(ReadBytes(P[1].Path), Untouched);
    EXPECT_EQ(ReadBytes(BlankPath), Blanked);
    EXPECT_TRUE(RowIndex(F, 3).data(WriteFailedRole).toBool());
    EXPECT_TRUE(RowIndex(F, 3)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("DateTimeDigitizedに、ずらせる日付がありません")))
        << RowIndex(F, 3).data(Qt::ToolTipRole).toString().toStdString();

    // Back to the designed way: its inputs return, the column shows the set
    // text again.
    F.RbSetDate->click();
    EXPECT_FALSE(F.ShiftBox->isVisible());
    EXPECT_FALSE(F.BtRefPhoto->isVisible());
    EXPECT_TRUE(F.Panel1->isEnabled());
    EXPECT_EQ(F.Label3->text().toStdString(), F.NewDateText());
    EXPECT_EQ(NewCell(F, 0).toStdString(), F.NewDateText());
}

TEST_F(MainWindowTest, AListGoneStaleNeverShiftsAPhotoTwice) {
    const TPhoto P = AddPhoto("a.jpg", 3);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    SetShift(F, false, 0, 9, 0, 0);
    SelectRow(F, 0);

    // Another program (or another run) moves the date after the scan.
    std::vector<std::uint8_t> Changed = ReadBytes(P.Path);
    const std::string Other = Shifted(P.Original, 9 * 3600);
    std::copy(Other.begin(), Other.end(), Changed.begin() + P.Layout.DateTimeOriginalOfs);
    ASSERT_TRUE(WriteBytes(P.Path, Changed));

    F.BtOk->click();
    EXPECT_EQ(ReadBytes(P.Path), Changed);
    EXPECT_TRUE(RowIndex(F, 0).data(WriteFailedRole).toBool());
    EXPECT_TRUE(RowIndex(F, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("二重にずらさないよう")))
        << RowIndex(F, 0).data(Qt::ToolTipRole).toString().toStdString();
}
