// "日付を変更": exactly the date bytes of exactly the selected files change.
// Every test compares every byte of every file of the folder before and
// after, so a stray write anywhere shows.
#include "tests/app/qt/MainWindowFixture.h"

#include "exif/PhotoDates.h"
#include "platform/TFileHandle.h"
#include "tests/support/LockHolder.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <map>

namespace {

using TBytes = std::vector<std::uint8_t>;

// The file as it must be after T was written into its recorded fields:
// 19 bytes at each date value, the zero byte after them untouched.
TBytes WithDate(TBytes Bytes, const ExifJpegLayout& L, const std::string& T) {
    for (std::int64_t Ofs : {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs}) {
        if (Ofs < 0)
            continue;
        EXPECT_LE(std::size_t(Ofs) + 20, Bytes.size());
        std::copy(T.begin(), T.begin() + 19, Bytes.begin() + Ofs);
    }
    return Bytes;
}

// "" when equal, else where they first differ.
std::string Difference(const TBytes& Got, const TBytes& Want) {
    if (Got.size() != Want.size())
        return "length " + std::to_string(Got.size()) + " instead of " +
               std::to_string(Want.size());
    for (std::size_t I = 0; I < Got.size(); ++I)
        if (Got[I] != Want[I])
            return "byte " + std::to_string(I);
    return "";
}

} // namespace

class DateWriteTest : public MainWindowTest {
protected:
    void Snapshot() {
        Before.clear();
        for (const TPhoto& P : Files)
            Before[P.Path] = ReadBytes(P.Path);
    }
    // Checks that the files in Written hold T and every other file is as it
    // was at the last Snapshot.
    void ExpectOnly(const std::vector<int>& Written, const std::string& T) {
        for (int I = 0; I < int(Files.size()); ++I) {
            const TPhoto& P = Files[std::size_t(I)];
            SCOPED_TRACE(P.Path);
            const bool W = std::find(Written.begin(), Written.end(), I) != Written.end();
            const TBytes Want = W ? WithDate(Before[P.Path], P.Layout, T) : Before[P.Path];
            EXPECT_EQ(Difference(ReadBytes(P.Path), Want), "");
        }
    }
    void SetCalendar(QDate Day, int H, int M, int S) {
        TStepControls(*Form).PickDate(Day, H, M, S);
    }
    std::string Pending() const { return TStepControls(*Form).Shown(); }
    void Select(const std::vector<int>& Rows) {
        Form->FileLS->clearSelection();
        for (int R : Rows)
            SelectRow(*Form, R);
    }
    void PressOk() { QTest::mouseClick(Form->BtOk, Qt::LeftButton); }
    bool Failed(int Row) const { return RowIndex(*Form, Row).data(WriteFailedRole).toBool(); }
    QString Cell(int Row, int C) const { return CellText(*Form, Row, C); }

    std::vector<TPhoto> Files;
    std::map<std::string, TBytes> Before;
};

TEST_F(DateWriteTest, ExactlyTheDateBytesOfTheSelectedFilesChange) {
    for (int I = 0; I < 5; ++I) {
        ExifJpegBuilder B;
        B.BigEndian = I % 2 == 0;
        if (I == 3)
            B.DateTimeDigitized.reset(); // two fields only
        Files.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I, B));
    }
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 5);
    Snapshot();

    SetCalendar(QDate(2001, 2, 3), 7, 8, 9);
    const std::string T = "2001:02:03 07:08:09";
    EXPECT_EQ(Pending(), T);

    Select({1, 3});
    PressOk();
    ExpectOnly({1, 3}, T);
    for (int Row = 0; Row < 5; ++Row) {
        SCOPED_TRACE(Row);
        const bool W = Row == 1 || Row == 3;
        const TPhoto& P = Files[std::size_t(Row)];
        EXPECT_EQ(Cell(Row, 1).toStdString(), W ? T : P.Original);
        EXPECT_EQ(Cell(Row, 2).toStdString(), W ? T : P.DateTime);
        EXPECT_FALSE(Failed(Row));
    }

    // The same change again is no press away: the button waits for another
    // date or selection, and a click on it meanwhile writes nothing.
    EXPECT_FALSE(F.BtOk->isEnabled());
    EXPECT_EQ(StatusShown(F), QStringLiteral("2枚の日付を変更しました"));
    Snapshot();
    PressOk();
    ExpectOnly({}, T);
    EXPECT_TRUE(Messages.empty());
    // Chosen again, the photos already hold the date: nothing to write, and
    // the window says so. The status gave way to the photo chosen.
    Select({1});
    EXPECT_EQ(StatusShown(F), QString());
    EXPECT_EQ(F.LbFileName->text(), QStringLiteral("p1.jpg"));
    ASSERT_TRUE(F.BtOk->isEnabled());
    PressOk();
    ExpectOnly({}, T);
    EXPECT_TRUE(Questions.empty()) << "a set made again moves nothing";
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
              QStringLiteral("変更する日付がありません（選んだ写真はすでにこの日付です）"));
}

TEST_F(DateWriteTest, WhatIsWrittenIsWhatTheCalendarAndTheTimeBoxesShow) {
    Files.push_back(AddPhoto("a.jpg", 1));
    const QDateTime Started = QDateTime::currentDateTime();
    TForm1& F = MakeForm();
    TStepControls S(F);
    // At start the pending date is the window's creation time: the calendar
    // shows its day and the time boxes its time of day.
    const std::string AtStart = Pending();
    const QDateTime Shown(S.MonthCal1->selectedDate(),
                          QTime(S.SpinHour->value(), S.SpinMin->value(), S.SpinSec->value()));
    EXPECT_EQ(AtStart, Shown.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString());
    EXPECT_LE(std::abs(Started.secsTo(Shown)), 5);

    F.ScanFolder(Photos);
    Select({0});
    // A time typed, with no click on the calendar: the label, the column and
    // the file all take it.
    S.PickDay(QDate(2011, 7, 20));
    TypeNumber(S.SpinHour, 4);
    TypeNumber(S.SpinMin, 5);
    TypeNumber(S.SpinSec, 7);
    EXPECT_EQ(Pending(), "2011:07:20 04:05:07");
    EXPECT_EQ(Cell(0, TFileListModel::ColNewOriginal).toStdString(), "2011:07:20 04:05:07");
    Snapshot();
    PressOk();
    ExpectOnly({0}, "2011:07:20 04:05:07");

    // A day moved to with the arrow keys and a second stepped up: what the
    // controls show is what the next press writes.
    auto* Days = S.MonthCal1->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(Days, nullptr);
    Days->setFocus();
    QTest::keyClick(Days, Qt::Key_Right);
    QTest::keyClick(S.SpinSec, Qt::Key_Up);
    EXPECT_EQ(Pending(), "2011:07:21 04:05:08");
    EXPECT_EQ(Cell(0, TFileListModel::ColNewOriginal).toStdString(), "2011:07:21 04:05:08");
    ASSERT_TRUE(F.BtOk->isEnabled());
    Snapshot();
    PressOk();
    ExpectOnly({0}, "2011:07:21 04:05:08");
}

TEST_F(DateWriteTest, TheCalendarKeepsToTheYearsADateFieldCanHold) {
    Files.push_back(AddPhoto("a.jpg", 1));
    TForm1& F = MakeForm();
    auto* Year =
        TStepControls(F).MonthCal1->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    ASSERT_NE(Year, nullptr);
    EXPECT_EQ(Year->minimum(), 1);
    EXPECT_EQ(Year->maximum(), 9999);
    F.ScanFolder(Photos);
    Snapshot();
    Select({0});
    struct Case {
        QDate Asked;
        const char* Written;
    };
    const Case Cases[] = {
        {QDate(-5, 3, 4), "0001:01:01 01:02:03"},
        {QDate(1, 1, 1), "0001:01:01 01:02:03"},
        {QDate(10000, 1, 1), "9999:12:31 01:02:03"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Written);
        SetCalendar(C.Asked, 1, 2, 3);
        EXPECT_EQ(Pending(), C.Written);
        PressOk();
        EXPECT_FALSE(Failed(0));
        EXPECT_EQ(Cell(0, 1).toStdString(), C.Written);
    }
}

TEST_F(DateWriteTest, FilesThatCannotBeWrittenAreUntouchedAndShownInTheWarningColour) {
    Files.push_back(AddPhoto("a_ok.jpg", 1));
    Files.push_back(AddPhoto("b_readonly.jpg", 2));
    Files.push_back(AddPhoto("c_locked.jpg", 3));
    Files.push_back(AddPhoto("d_changed.jpg", 4));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 4);

    ASSERT_EQ(::chmod(Files[1].Path.c_str(), 0444), 0);
    auto Lock = std::make_unique<TFileHandle>();
    ASSERT_TRUE(Lock->Open(Files[2].Path, TFileMode::ReadWrite));
    {
        // Rewritten since the scan by another program: a longer camera name
        // moves every value, so the recorded offsets no longer hold dates.
        ExifJpegBuilder B;
        B.Make = "DATRELLE CHANGED IT";
        ExifJpegLayout Unused;
        ASSERT_TRUE(B.WriteFile(Files[3].Path, &Unused));
        ASSERT_NE(Unused.DateTimeOriginalOfs, Files[3].Layout.DateTimeOriginalOfs);
    }
    Snapshot();

    SetCalendar(QDate(2010, 10, 10), 10, 10, 10);
    const std::string T = "2010:10:10 10:10:10";
    Select({0, 1, 2, 3});
    QCoreApplication::processEvents();
    const QRect ListBefore = F.FileLS->geometry();
    PressOk();
    // The status takes two lines under the card: no control moves for it,
    // and the window needs no scroll bar.
    QCoreApplication::processEvents();
    EXPECT_EQ(F.FileLS->geometry(), ListBefore);
    EXPECT_GT(F.LbStatus->height(), F.LbFileName->height());
    EXPECT_EQ(F.LbStatus->geometry().topLeft(), F.LbFileName->geometry().topLeft());
    EXPECT_LT(F.LbStatus->geometry().bottom(), F.Label4->geometry().top());
    EXPECT_LE(F.ScrollBox->widget()->minimumSizeHint().height(), F.ScrollBox->viewport()->height());
    ExpectOnly({0}, T);
    EXPECT_FALSE(Failed(0));
    for (int Row : {1, 2, 3}) {
        SCOPED_TRACE(Row);
        EXPECT_TRUE(Failed(Row));
        EXPECT_NE(Cell(Row, 1).toStdString(), T);
    }
    // The reasons in the window's language.
    // The reason alone, as every cell but the file name (which adds the
    // camera) shows it.
    auto Tip = [&](int Row) {
        return RowIndex(F, Row, TFileListModel::ColOriginal).data(Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(Tip(1), QStringLiteral("書き込めませんでした: 読み取り専用のファイルです"));
    EXPECT_EQ(Tip(2), QStringLiteral("書き込めませんでした: ほかのプログラムが使用中です"));
    // Its length changed: another file than the one the scan read.
    EXPECT_EQ(Tip(3),
              QStringLiteral("書き込めませんでした: フォルダを読み込んだ後にファイルが置き換"
                             "えられました（別のファイルか、シンボリックリンクか、サイズが"
                             "変わりました）。書き込んでいません"));
    // The read-only and the locked file still read back their old dates;
    // the changed file keeps the cells of the scan (its offsets are stale).
    EXPECT_EQ(Cell(1, 1).toStdString(), Files[1].Original);
    EXPECT_EQ(Cell(2, 2).toStdString(), Files[2].DateTime);
    EXPECT_EQ(Cell(3, 1).toStdString(), Files[3].Original);
    EXPECT_EQ(Cell(3, 2).toStdString(), Files[3].DateTime);
    EXPECT_TRUE(Messages.empty()) << "no message box";
    SaveScreenshot("main_window_write_failed.png");

    // The one photo written: the button waits for another choice.
    EXPECT_FALSE(F.BtOk->isEnabled());
    EXPECT_EQ(StatusShown(F), QStringLiteral("1枚の日付を変更しました、3枚は書き込めませんでした"));

    // Once the files are writable again, the refused photos chosen again
    // are written and their warning goes; the changed file stays refused.
    ASSERT_EQ(::chmod(Files[1].Path.c_str(), 0644), 0);
    Lock.reset();
    Snapshot();
    Select({1, 2, 3});
    PressOk();
    EXPECT_TRUE(Questions.empty()) << "none of them was written by the last batch";
    ExpectOnly({1, 2}, T);
    EXPECT_FALSE(Failed(1));
    EXPECT_FALSE(Failed(2));
    EXPECT_TRUE(Failed(3));
    EXPECT_EQ(Cell(1, 1).toStdString(), T);

    // A new scan starts without warnings.
    F.ScanFolder(Photos);
    for (int Row = 0; Row < 4; ++Row)
        EXPECT_FALSE(Failed(Row));
}

// What the issue of hostile and unlucky input found: a file with other
// names, a lock taken with lockf, a date field the reader refused.
TEST_F(DateWriteTest, HardLinksFcntlLocksAndRefusedFieldsAreNamedOnTheirRows) {
    Files.push_back(AddPhoto("a_linked.jpg", 1));
    Files.push_back(AddPhoto("b_lockf.jpg", 2));
    ExifJpegBuilder Kodak; // DateTimeOriginal of 19 bytes, as a Kodak camera stores it
    Kodak.DateTimeOriginal.reset();
    Kodak.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9003, "2019:06:15 10:20:3", 19));
    Files.push_back(AddPhoto("c_kodak.jpg", 3, Kodak));
    Files.back().Layout.DateTimeOriginalOfs = -1; // must not be written
    Files.push_back(AddPhoto("d_ok.jpg", 4));
    const std::string Snap = Root.filePath("snap.jpg").toStdString();
    ASSERT_EQ(::link(Files[0].Path.c_str(), Snap.c_str()), 0);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 4);
    TLockHolder Lock(Files[1].Path, O_RDWR, TLockHolder::Lockf());
    ASSERT_TRUE(Lock.Held());
    Snapshot();
    const TBytes SnapBefore = ReadBytes(Snap);

    SetCalendar(QDate(2011, 11, 11), 11, 11, 11);
    const std::string T = "2011:11:11 11:11:11";
    Select({0, 1, 2, 3});
    PressOk();
    ExpectOnly({2, 3}, T); // the Kodak file: every field but the refused one
    EXPECT_EQ(Difference(ReadBytes(Snap), SnapBefore), "");
    // The reason alone, as every cell but the file name (which adds the
    // camera) shows it.
    auto Tip = [&](int Row) {
        return RowIndex(F, Row, TFileListModel::ColOriginal).data(Qt::ToolTipRole).toString();
    };
    EXPECT_TRUE(Failed(0));
    EXPECT_EQ(Tip(0), QStringLiteral("書き込めませんでした: ほかに1個の名前（ハードリンク）"
                                     "があり、書き込むとそれらも変わります"));
    EXPECT_TRUE(Failed(1));
    EXPECT_EQ(Tip(1), QStringLiteral("書き込めませんでした: ほかのプログラムが使用中です"));
    EXPECT_TRUE(Failed(2));
    EXPECT_EQ(Tip(2), QStringLiteral("一部を書き込めませんでした: DateTimeOriginalは書き換えて"
                                     "いません（19バイトの文字列で記録されていて、20バイト必要"
                                     "です）"));
    EXPECT_EQ(Cell(2, 2).toStdString(), T) << "its DateTime is written and read back";
    EXPECT_FALSE(Failed(3));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(DateWriteTest, AFileWithoutAnyDateFieldIsLeftUnmarked) {
    ExifJpegBuilder NoDates;
    NoDates.DateTimeOriginal.reset();
    NoDates.DateTime.reset();
    NoDates.DateTimeDigitized.reset();
    Files.push_back(AddPhoto("a.jpg", 1));
    Files.push_back(AddPhoto("b_nodates.jpg", 2, NoDates));
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), 2);
    Snapshot();
    SetCalendar(QDate(2012, 12, 12), 12, 12, 12);
    Select({0, 1});
    PressOk();
    ExpectOnly({0}, "2012:12:12 12:12:12");
    EXPECT_FALSE(Failed(1));
    EXPECT_FALSE(RowIndex(F, 1, TFileListModel::ColOriginal).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(RowIndex(F, 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("カメラ: DATRELLE Test Camera"));
    EXPECT_EQ(Cell(1, 1), QString());
}

TEST_F(DateWriteTest, NothingIsWrittenWithoutSelection) {
    for (int I = 0; I < 3; ++I)
        Files.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I));
    TForm1& F = MakeForm();
    Snapshot();
    PressOk(); // before any scan
    ExpectOnly({}, "");

    F.ScanFolder(Photos);
    PressOk(); // no row selected
    ExpectOnly({}, "");
}

TEST_F(DateWriteTest, AWriteInTheMiddleOfAScanWritesTheSelectedRowsListedSoFar) {
    for (int I = 0; I < 4; ++I)
        Files.push_back(AddPhoto("p" + std::to_string(I) + ".jpg", I));
    TForm1& F = MakeForm();
    Snapshot();
    const std::string T = Pending();
    // Point 1 is the scan's start, point k + 2 comes before file k: before
    // file 2, rows 0 and 1 are listed.
    int RowsAtWrite = -1;
    OnMessages = [&](int Point) {
        if (Point == 4) {
            RowsAtWrite = RowCount(F);
            Select({0, 1});
            PressOk();
        }
    };
    F.ScanFolder(Photos);
    OnMessages = nullptr;
    EXPECT_EQ(RowsAtWrite, 2);
    ExpectOnly({0, 1}, T);
    ASSERT_EQ(RowCount(F), 4);
    EXPECT_EQ(Cell(1, 1).toStdString(), T);
    EXPECT_EQ(Cell(2, 1).toStdString(), Files[2].Original);
}
