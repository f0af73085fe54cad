// Step 3's two ways in the main window: "日時を指定" as designed (chosen at
// start) and "ずらす"; the column "新しい作成日" that shows each selected
// row's coming DateTimeOriginal, and the count on "日付を変更".
#include "exif/DateShift.h"
#include "tests/app/qt/MainWindowFixture.h"

#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

QString NewCell(const TForm1& F, int Row) {
    return CellText(F, Row, TFileListModel::ColNewOriginal);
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
    TStepControls S(F);
    EXPECT_TRUE(S.RbSetDate->isChecked());
    EXPECT_FALSE(S.RbShift->isChecked());
    EXPECT_TRUE(S.SpinHour->isVisible());
    EXPECT_FALSE(S.ShiftBox->isVisible());
    EXPECT_TRUE(S.Panel1->isEnabled());
    // The pending date is the calendar's day at the time boxes' time.
    const QDate Day = S.MonthCal1->selectedDate();
    EXPECT_EQ(S.Label3->text(), QStringLiteral("%1:%2:%3 %4:%5:%6")
                                    .arg(Day.year(), 4, 10, QLatin1Char('0'))
                                    .arg(Day.month(), 2, 10, QLatin1Char('0'))
                                    .arg(Day.day(), 2, 10, QLatin1Char('0'))
                                    .arg(S.SpinHour->value(), 2, 10, QLatin1Char('0'))
                                    .arg(S.SpinMin->value(), 2, 10, QLatin1Char('0'))
                                    .arg(S.SpinSec->value(), 2, 10, QLatin1Char('0')));
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更"));
    EXPECT_TRUE(F.BtOk->isEnabled());
    EXPECT_EQ(F.FileLS->model()->headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("新しい作成日"));

    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    // A changed time box shows at once in the label and the column, as a
    // day taken on the calendar does.
    SelectRow(F, 0);
    EXPECT_EQ(NewCell(F, 0), S.Label3->text());
    const int Hour = (S.SpinHour->value() + 1) % 24;
    TypeNumber(S.SpinHour, Hour);
    EXPECT_EQ(S.Label3->text().mid(11, 2), QStringLiteral("%1").arg(Hour, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(NewCell(F, 0), S.Label3->text());
    S.PickDay(QDate(2003, 4, 5));
    EXPECT_TRUE(NewCell(F, 0).startsWith(QStringLiteral("2003:04:05 ")))
        << NewCell(F, 0).toStdString();
    EXPECT_EQ(NewCell(F, 0), S.Label3->text());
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
    TStepControls(F).PickDate(QDate(2021, 3, 4), 5, 6, 7);
    const QString T = QStringLiteral("2021:03:04 05:06:07");

    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", "", "", "", ""}));
    SelectRow(F, 1);
    SelectRow(F, 3);
    SelectRow(F, 4);
    // q.jpg has no DateTimeOriginal: its 更新日 is what changes, named so.
    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", T, "", T, T + QStringLiteral("※")}));
    EXPECT_EQ(F.BtOk->text(), QStringLiteral("日付を変更 (3)"));
    SelectRow(F, 3, false);
    EXPECT_EQ(ColumnTexts(F, 3), QStringList({"", T, "", "", T + QStringLiteral("※")}));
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

TEST_F(MainWindowTest, TheNewDatesColumnSaysWhatHappensToPartlyWritablePhotos) {
    // A DateTimeOriginal stored one byte short (the reader refuses it), and
    // none at all: in both only 更新日 and DateTimeDigitized change.
    ExifJpegBuilder Refused;
    Refused.DateTimeOriginal.reset();
    Refused.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9003, "2019:06:15 10:20:3", 19));
    ExifJpegBuilder Absent;
    Absent.DateTimeOriginal.reset();
    ExifJpegBuilder OnlyDigitized;
    OnlyDigitized.DateTimeOriginal.reset();
    OnlyDigitized.DateTime.reset();
    const TPhoto Whole = AddPhoto("a.jpg", 1);
    const TPhoto R = AddPhoto("b.jpg", 2, Refused);
    const TPhoto A = AddPhoto("c.jpg", 3, Absent);
    const TPhoto D = AddPhoto("d.jpg", 4, OnlyDigitized);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 4);
    TStepControls S(F);
    for (int Row = 0; Row < 4; ++Row)
        SelectRow(F, Row);

    struct Case {
        const char* Name;
        std::function<void()> Choose;
        QStringList Column;
    };
    const QString Mark = QStringLiteral("※");
    const Case Cases[] = {
        {"a set",
         [&] { S.PickDate(QDate(2021, 3, 4), 5, 6, 7); },
         {"2021:03:04 05:06:07", "2021:03:04 05:06:07" + Mark, "2021:03:04 05:06:07" + Mark,
          "2021:03:04 05:06:07" + Mark}},
        {"a shift",
         [&] { S.TypeOffset(false, 0, 1, 0, 0); },
         {QString::fromStdString(Shifted(Whole.Original, 3600)),
          QString::fromStdString(Shifted(R.DateTime, 3600)) + Mark,
          QString::fromStdString(Shifted(A.DateTime, 3600)) + Mark,
          QString::fromStdString(Shifted(D.Digitized, 3600)) + QStringLiteral("※")}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Choose();
        EXPECT_EQ(ColumnTexts(F, 3), C.Column);
    }
    // What the column promised is what the files get.
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(CellText(F, 1, 2).toStdString(), Shifted(R.DateTime, 3600));
    EXPECT_EQ(CellText(F, 2, 2).toStdString(), Shifted(A.DateTime, 3600));
    TDatenOffset Rec;
    TDateTexts Texts;
    ExifInfo Info;
    InitExifInfo(Info);
    ASSERT_TRUE(ReadPhotoFile(R.Path, Info, Rec, Texts));
    EXPECT_EQ(Texts.DateTime, Shifted(R.DateTime, 3600));
    ASSERT_TRUE(ReadPhotoFile(D.Path, Info, Rec, Texts));
    EXPECT_EQ(Texts.Digitized, Shifted(D.Digitized, 3600));
    DoneExifInfo(Info);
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

    TStepControls S(F);
    const std::string SetText = S.Shown();
    S.TypeOffset(true, 1, 2, 3, 4);
    const std::int64_t By = -(((24 + 2) * 60 + 3) * 60 + 4);
    EXPECT_TRUE(S.RbShift->isChecked());
    EXPECT_TRUE(S.ShiftBox->isVisible());
    // The calendar and the time boxes stay, for "基準写真に合わせる".
    EXPECT_TRUE(S.SpinHour->isVisible());
    EXPECT_TRUE(S.BtRefPhoto->isVisible());
    EXPECT_TRUE(S.Panel1->isEnabled());
    EXPECT_EQ(S.Label3->text(), QStringLiteral("-1日 02:03:04"));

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
    S.ChooseSetDate();
    EXPECT_FALSE(S.ShiftBox->isVisible());
    EXPECT_FALSE(S.BtRefPhoto->isVisible());
    EXPECT_TRUE(S.Panel1->isEnabled());
    EXPECT_EQ(S.Shown(), SetText);
    EXPECT_EQ(NewCell(F, 0).toStdString(), SetText);
}

TEST_F(MainWindowTest, AListGoneStaleNeverShiftsAPhotoTwice) {
    const TPhoto P = AddPhoto("a.jpg", 3);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 1);
    TStepControls(F).TypeOffset(false, 0, 9, 0, 0);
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
