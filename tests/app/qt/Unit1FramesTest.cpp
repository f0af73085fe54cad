// The main window at a library's scale: the scan and a long write let
// messages run once a frame of the window's clock, not once a file. The
// clock is the fixture's, moved by each look at it, so a test says how many
// files fall into a frame.
#include "tests/app/qt/MainWindowFixture.h"

#include "controls/qt/MacCustom.h"
#include "controls/qt/MacFrame.h"
#include "controls/qt/WinSpinEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

QColor CardCentre(TMacFrame& Frame) {
    const QImage Image = Frame.grab().toImage();
    return Image.pixelColor(Image.width() / 2, Image.height() / 2);
}

bool Near(const QColor& A, std::uint32_t Rgb) {
    const int R = (Rgb >> 16) & 0xFF, G = (Rgb >> 8) & 0xFF, B = Rgb & 0xFF;
    return std::abs(A.red() - R) < 24 && std::abs(A.green() - G) < 24 &&
           std::abs(A.blue() - B) < 24;
}

std::string Name(int I) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "p%03d.jpg", I);
    return Text;
}

// A colour per photo, far apart for neighbours.
std::uint32_t Colour(int I) {
    static const std::uint32_t Colours[] = {0xE02020, 0x20C040, 0x2040E0, 0xE0C020};
    return Colours[I % 4];
}

// What a finished scan shows: every cell, the summary, the name and the
// card's centre.
struct TShown {
    std::vector<QStringList> Columns;
    QString Summary, FileName;
    QColor Card;
    bool operator==(const TShown&) const = default;
};

TShown Shown(TForm1& F) {
    TShown S;
    for (int C = 0; C < F.FFileList->columnCount(); ++C)
        S.Columns.push_back(ColumnTexts(F, C));
    S.Summary = F.LbNum->text();
    S.FileName = F.LbFileName->text();
    S.Card = CardCentre(*F.MacFrame1);
    return S;
}

} // namespace

// A few hundred photos in three folders: the rows, their order, the summary
// and the first row's card are those of a scan that shows every file, while
// messages run once a frame and the rows arrive a frame's worth at a time.
TEST_F(MainWindowTest, AScanOnTheFrameClockShowsWhatAScanOfAFrameAFileShows) {
    constexpr int N = 300;
    for (int I = 0; I < N; ++I) {
        ExifJpegBuilder B = Coloured(Colour(I));
        if (I % 50 == 7)
            B.WithThumbnail = false; // found, not listed
        AddPhoto("f" + std::to_string(I % 3) + "/" + Name(I), I, B);
    }
    TForm1& F = MakeForm();
    F.SearchLevel->SetValue(2);
    F.ChShow->setChecked(true);

    // Every file its own frame: the window as it was.
    F.ScanFolder(Photos);
    const TShown PerFile = Shown(F);
    ASSERT_EQ(PerFile.Columns[0].size(), N - N / 50);

    // A frame every fourth file, and a frame at the start alone (a clock
    // that stands still).
    for (const int FilesPerFrame : {4, N}) {
        SCOPED_TRACE(FilesPerFrame);
        ClockStep = FilesPerFrame == N ? 0 : TFrameClock::FrameMicros / FilesPerFrame + 1;
        MessagePoints = 0;
        QSignalSpy Inserted(F.FFileList, &QAbstractItemModel::rowsInserted);
        F.ScanFolder(Photos);
        EXPECT_EQ(Shown(F), PerFile);
        // Once as the scan starts, then at the frames: before file 0 and
        // before every FilesPerFrame-th file after it.
        const int Frames = (N - 1) / FilesPerFrame + 1;
        EXPECT_EQ(MessagePoints, 1 + Frames);
        // A frame's rows in one insertion, the last ones as the scan ends.
        EXPECT_LE(Inserted.size(), Frames);
        EXPECT_GE(Inserted.size(), 1);
    }
}

// At a frame the list holds every row read so far, the name and (画像表示)
// the card show the most recent photo, and "中断" ends the scan there.
TEST_F(MainWindowTest, AFrameShowsTheMostRecentPhotoAndStopEndsTheScanThere) {
    constexpr int N = 12;
    for (int I = 0; I < N; ++I)
        AddPhoto(Name(I), I, Coloured(Colour(I)));
    TForm1& F = MakeForm();
    F.ChShow->setChecked(true);
    ClockStep = TFrameClock::FrameMicros / 4 + 1;
    // Point 1 is the scan's start, point 2 the frame before file 0, point 3
    // the one before file 4: files 0-3 have been read.
    int Rows = -1;
    QString FileName;
    QColor Card;
    OnMessages = [&](int Point) {
        if (Point != 3)
            return;
        Rows = RowCount(F);
        FileName = F.LbFileName->text();
        Card = CardCentre(*F.MacFrame1);
        QTest::mouseClick(F.BtStop, Qt::LeftButton);
    };
    F.ScanFolder(Photos);
    OnMessages = nullptr;
    EXPECT_EQ(Rows, 4);
    EXPECT_EQ(FileName.toStdString(), Name(3));
    EXPECT_TRUE(Near(Card, Colour(3))) << Card.name().toStdString();
    EXPECT_EQ(RowCount(F), 4);
    EXPECT_EQ(F.LbNum->text().section('\n', 0, 0), QStringLiteral("EXIF JPEG数/ファイル数 = 4/12"));
    // As every scan ends: the first row is current and its card drawn.
    EXPECT_EQ(F.CurrentRow(), 0);
    EXPECT_TRUE(Near(CardCentre(*F.MacFrame1), Colour(0)));
}

// A write of many rows shows its progress on the scan's bar once a frame,
// keeps the folder commands off meanwhile, and refreshes the rows in one
// model update at the end; a write shorter than a frame looks as it always
// did. Closing the window meanwhile takes effect when the write ends.
TEST_F(MainWindowTest, ALongWriteShowsItsProgressOnceAFrameAndRefreshesTheRowsOnce) {
    constexpr int N = 20;
    for (int I = 0; I < N; ++I)
        AddPhoto(Name(I), I);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(RowCount(F), N);
    TStepControls S(F);
    const std::string T = S.Shown();

    // Shorter than a frame: no message runs, the bar never shows.
    ClockStep = 0;
    SelectRow(F, 0);
    MessagePoints = 0;
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    EXPECT_EQ(MessagePoints, 0);
    EXPECT_EQ(CellText(F, 0, 1).toStdString(), T);

    // A frame every fourth file: frames before files 3, 7, 11, 15 and 19.
    ClockStep = TFrameClock::FrameMicros / 4 + 1;
    F.FileLS->selectAll();
    S.PickDay(QDate(2003, 4, 5));
    QSignalSpy Changed(F.FFileList, &QAbstractItemModel::dataChanged);
    struct TAtFrame {
        bool Bar, Name, Folder, Ok, Drops, Undo;
        int Changes;
    };
    std::vector<TAtFrame> Frames;
    bool VisibleAfterClose = false;
    MessagePoints = 0;
    OnMessages = [&](int Point) {
        Frames.push_back({F.MacProgress1->isVisible(), F.LbFileName->isVisible(),
                          F.BtFolder->isEnabled(), F.BtOk->isEnabled(), F.acceptDrops(),
                          F.MnUndo->isEnabled(), int(Changed.size())});
        // A scan asked for meanwhile does not start.
        F.ScanFolder(Photos);
        if (Point == 2) {
            F.close();
            VisibleAfterClose = F.isVisible();
        }
    };
    QTest::mouseClick(F.BtOk, Qt::LeftButton);
    OnMessages = nullptr;
    ASSERT_EQ(Frames.size(), 5u);
    for (const TAtFrame& A : Frames) {
        EXPECT_TRUE(A.Bar);
        EXPECT_FALSE(A.Name);
        EXPECT_FALSE(A.Folder);
        EXPECT_FALSE(A.Ok);
        EXPECT_FALSE(A.Drops);
        EXPECT_FALSE(A.Undo) << "the batch being written is not undone";
        EXPECT_EQ(A.Changes, 0) << "no row changes before the write ends";
    }
    // One update for the rows written (a second one may renew the column
    // of the coming dates).
    ASSERT_GE(Changed.size(), 1);
    EXPECT_LE(Changed.size(), 2);
    EXPECT_EQ(Changed[0].at(0).toModelIndex().row(), 0);
    EXPECT_EQ(Changed[0].at(1).toModelIndex().row(), N - 1);
    for (int R = 0; R < N; ++R)
        EXPECT_EQ(CellText(F, R, 1).toStdString(), S.Shown()) << R;
    EXPECT_EQ(RowCount(F), N);
    EXPECT_FALSE(F.MacProgress1->isVisible());
    EXPECT_FALSE(F.BtStop->isVisible());
    // The name line under the card says what came of it.
    EXPECT_TRUE(F.LbFileName->isVisible());
    EXPECT_EQ(StatusShown(F), QStringLiteral("20枚の日付を変更しました"));
    EXPECT_TRUE(F.BtFolder->isEnabled());
    // "日付を変更" waits for another date or selection.
    EXPECT_FALSE(F.BtOk->isEnabled());
    EXPECT_TRUE(F.acceptDrops());
    EXPECT_TRUE(VisibleAfterClose);
    QCoreApplication::processEvents();
    EXPECT_FALSE(F.isVisible());
}
