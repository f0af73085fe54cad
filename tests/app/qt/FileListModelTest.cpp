// The main window's row model on its own (rows, cells, the refresh after a
// write), and the list view that shows it in the window (columns,
// selection, the look of a row that was not written).
#include "app/FileListModel.h"
#include "tests/app/qt/MainWindowFixture.h"

#include <QBrush>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

const std::string T = "2024:02:29 23:58:07";

TFileRow MakeRow(const std::string& Path, const std::string& Original,
                 const std::string& DateTime) {
    TFileRow R;
    R.Rec.FileName = Path;
    R.Rec.OfsOriginal = Original.empty() ? -1 : 100;
    R.Rec.OfsDateTime = 140;
    R.Rec.OfsDigitized = 180;
    R.Original = Original;
    R.DateTime = DateTime;
    return R;
}

// A batch's file: written (texts read back) or refused with Status.
TBatchFile BatchFile(TWriteStatus Status) {
    TBatchFile F;
    F.Result.Status = Status;
    if (Status == TWriteStatus::Written) {
        F.Texts = TDateTexts{T, T, T};
        F.ReadBack = true;
    }
    return F;
}

QString Cell(const TFileListModel& M, int Row, int Column) {
    return M.index(Row, Column).data().toString();
}

} // namespace

TEST(FileListModel, ShowsEachRowsPathDatesAndCameraUnderTheFiveHeadings) {
    TFileListModel M;
    M.Append(MakeRow("/photos/a.jpg", "2019:06:15 10:20:30", "2020:01:01 08:00:00"));
    M.Append(MakeRow("/photos/\xE5\x86\x99\xE7\x9C\x9F.jpg", "", "2021:02:03 04:05:06"));

    EXPECT_EQ(M.rowCount(), 2);
    EXPECT_EQ(M.columnCount(), 5);
    EXPECT_EQ(M.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ファイル"));
    EXPECT_EQ(M.headerData(1, Qt::Horizontal).toString(), QStringLiteral("作成日"));
    EXPECT_EQ(M.headerData(2, Qt::Horizontal).toString(), QStringLiteral("更新日"));
    EXPECT_EQ(M.headerData(3, Qt::Horizontal).toString(), QStringLiteral("新しい作成日"));
    EXPECT_EQ(M.headerData(4, Qt::Horizontal).toString(), QStringLiteral("カメラ"));
    EXPECT_FALSE(M.headerData(0, Qt::Vertical).isValid());

    EXPECT_EQ(Cell(M, 0, 0), QStringLiteral("/photos/a.jpg"));
    EXPECT_EQ(Cell(M, 0, 1), QStringLiteral("2019:06:15 10:20:30"));
    EXPECT_EQ(Cell(M, 0, 2), QStringLiteral("2020:01:01 08:00:00"));
    EXPECT_EQ(Cell(M, 1, 0), QStringLiteral("/photos/写真.jpg"));
    EXPECT_EQ(Cell(M, 1, 1), QString());
    EXPECT_EQ(M.Row(1).Rec.FileName, "/photos/\xE5\x86\x99\xE7\x9C\x9F.jpg");

    // A flat, read-only list: rows select, nothing edits, nothing nests.
    const Qt::ItemFlags Flags = M.flags(M.index(0, 1));
    EXPECT_TRUE(Flags & Qt::ItemIsSelectable);
    EXPECT_TRUE(Flags & Qt::ItemIsEnabled);
    EXPECT_FALSE(Flags & Qt::ItemIsEditable);
    EXPECT_EQ(M.rowCount(M.index(0, 0)), 0);
    EXPECT_FALSE(M.parent(M.index(1, 2)).isValid());
    for (const auto& [Row, Column] : {std::pair{2, 0}, {-1, 0}, {0, 5}, {0, -1}})
        EXPECT_FALSE(M.index(Row, Column).isValid()) << Row << "," << Column;
    // A row that was never written has no warning look; the file name's
    // tooltip names the camera alone.
    for (int Role : {int(Qt::BackgroundRole), int(Qt::ForegroundRole)})
        EXPECT_FALSE(M.index(0, 0).data(Role).isValid()) << Role;
    EXPECT_FALSE(M.index(0, 1).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(M.index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("カメラ: （記録なし）"));
    EXPECT_FALSE(M.index(0, 0).data(WriteFailedRole).toBool());
}

TEST(FileListModel, AWriteRefreshesTheRowsItTouchedInOneUpdate) {
    TFileListModel M;
    for (int I = 0; I < 4; ++I)
        M.Append(MakeRow("/p" + std::to_string(I) + ".jpg", I == 1 ? "" : "2019:06:15 10:20:30",
                         "2020:01:01 08:00:00"));
    QSignalSpy Changed(&M, &QAbstractItemModel::dataChanged);

    const TBatchFile Written = BatchFile(TWriteStatus::Written);
    const TBatchFile Locked = BatchFile(TWriteStatus::Locked);
    const std::vector<TRowWrite> Writes = {{1, &Written, QString()},
                                           {3, &Locked, QStringLiteral("書き込めませんでした")}};
    M.ApplyWrites(Writes);

    ASSERT_EQ(Changed.size(), 1);
    EXPECT_EQ(Changed[0][0].toModelIndex(), M.index(1, 0));
    EXPECT_EQ(Changed[0][1].toModelIndex(), M.index(3, TFileListModel::ColCount - 1));

    // Row 1: the read-back, except the field it lacks, which keeps its cell.
    EXPECT_EQ(Cell(M, 1, 1), QString());
    EXPECT_EQ(Cell(M, 1, 2), QString::fromStdString(T));
    ASSERT_NE(M.Row(1).LastWrite, nullptr);
    EXPECT_TRUE(M.Row(1).LastWrite->Ok());
    // Row 3: not written, so its cells stay; it shows the warning look on
    // every column.
    EXPECT_EQ(Cell(M, 3, 1), QStringLiteral("2019:06:15 10:20:30"));
    EXPECT_EQ(M.Row(3).LastWrite->Status, TWriteStatus::Locked);
    for (int C = 0; C < 4; ++C) {
        SCOPED_TRACE(C);
        const QModelIndex I = M.index(3, C);
        EXPECT_TRUE(I.data(WriteFailedRole).toBool());
        // The file name's tooltip adds its camera under the reason.
        EXPECT_EQ(I.data(Qt::ToolTipRole).toString(),
                  C == 0 ? QStringLiteral("書き込めませんでした\nカメラ: （記録なし）")
                         : QStringLiteral("書き込めませんでした"));
        EXPECT_EQ(I.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xDD, 0xD2));
        EXPECT_EQ(I.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0x9C, 0x1C, 0x00));
    }
    // Rows outside the write are as they were.
    EXPECT_EQ(M.Row(0).LastWrite, nullptr);
    EXPECT_EQ(M.Row(2).LastWrite, nullptr);
    EXPECT_EQ(Cell(M, 2, 2), QStringLiteral("2020:01:01 08:00:00"));

    // Written next time, the row loses its warning.
    const std::vector<TRowWrite> Again = {{3, &Written, QString()}};
    M.ApplyWrites(Again);
    EXPECT_FALSE(M.index(3, 0).data(WriteFailedRole).toBool());
    EXPECT_FALSE(M.index(3, 1).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(M.index(3, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("カメラ: （記録なし）"));
    EXPECT_EQ(Cell(M, 3, 1), QString::fromStdString(T));
}

TEST(FileListModel, TheNewDatesColumnChangesOnlyWhereItsTextDoes) {
    TFileListModel M;
    for (int I = 0; I < 4; ++I)
        M.Append(MakeRow("/p" + std::to_string(I) + ".jpg", "2019:06:15 10:20:30", ""));
    QSignalSpy Changed(&M, &QAbstractItemModel::dataChanged);
    M.SetNewOriginals(std::vector<std::string>{"", T, "", T});
    ASSERT_EQ(Changed.size(), 1);
    EXPECT_EQ(Changed[0][0].toModelIndex(), M.index(1, 3));
    EXPECT_EQ(Changed[0][1].toModelIndex(), M.index(3, 3));
    EXPECT_EQ(Cell(M, 1, 3), QString::fromStdString(T));
    EXPECT_EQ(Cell(M, 0, 3), QString());

    // The same texts again: no notice; fewer texts than rows: the rest empty.
    M.SetNewOriginals(std::vector<std::string>{"", T, "", T});
    EXPECT_EQ(Changed.size(), 1);
    M.SetNewOriginals(std::vector<std::string>{"", T});
    ASSERT_EQ(Changed.size(), 2);
    EXPECT_EQ(Changed[1][0].toModelIndex(), M.index(3, 3));
    EXPECT_EQ(Cell(M, 3, 3), QString());
}

TEST(FileListModel, ClearDropsEveryRowAndEveryIndexIntoThem) {
    TFileListModel M;
    M.Append(MakeRow("/a.jpg", "2019:06:15 10:20:30", ""));
    M.Append(MakeRow("/b.jpg", "2019:06:15 10:20:30", ""));
    const QPersistentModelIndex Current(M.index(1, 0));
    ASSERT_TRUE(Current.isValid());
    M.Clear();
    EXPECT_EQ(M.rowCount(), 0);
    EXPECT_FALSE(Current.isValid()) << "a current row must not outlive its scan";
}

TEST_F(MainWindowTest, TheListViewShowsTheRowModelWithTheDesignedColumnsAndSelection) {
    for (int I = 0; I < 3; ++I)
        AddPhoto("p" + std::to_string(I) + ".jpg", I);
    TForm1& F = MakeForm();
    F.ScanFolder(Photos);
    ASSERT_EQ(F.FileLS->model(), F.FFileList);
    ASSERT_EQ(RowCount(F), 3);

    QHeaderView* Header = F.FileLS->header();
    EXPECT_GE(Header->sectionSize(1), 120);
    EXPECT_GE(Header->sectionSize(2), 120);
    EXPECT_GE(Header->sectionSize(3), 120);
    // The path column has its designed 300 pixels, less what the four
    // columns need to fit the list beside its scroll bar.
    EXPECT_LE(Header->sectionSize(0), 300);
    EXPECT_GE(Header->sectionSize(0), 200);
    EXPECT_LE(Header->length(), F.FileLS->width() - 2 * F.FileLS->frameWidth() -
                                    F.FileLS->verticalScrollBar()->sizeHint().width());
    // Column limits: "ファイル" 60..600, "作成日" 60..300, "更新日" from 60.
    const struct {
        int Column, Asked, Kept;
    } Sizes[] = {{0, 700, 600}, {0, 10, 60},   {0, 420, 420}, {1, 400, 300},
                 {1, 20, 60},   {2, 500, 500}, {2, 10, 60}};
    for (const auto& S : Sizes) {
        SCOPED_TRACE(std::to_string(S.Column) + ": " + std::to_string(S.Asked));
        Header->resizeSection(S.Column, S.Asked);
        EXPECT_EQ(Header->sectionSize(S.Column), S.Kept);
    }

    EXPECT_EQ(F.FileLS->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(F.FileLS->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(F.FileLS->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(F.FileLS->rootIsDecorated());
    const QPalette P = F.FileLS->palette();
    EXPECT_EQ(P.color(QPalette::Inactive, QPalette::Highlight),
              P.color(QPalette::Active, QPalette::Highlight))
        << "the selection stays visible without the focus";

    // A click selects the whole row; a double click edits nothing.
    QTest::mouseClick(F.FileLS->viewport(), Qt::LeftButton, {}, RowRect(F, 1).center());
    EXPECT_EQ(SelectedRowCount(F), 1);
    for (int C = 0; C < 3; ++C)
        EXPECT_TRUE(F.FileLS->selectionModel()->isSelected(RowIndex(F, 1, C))) << C;
    const QString Before = CellText(F, 1, 1);
    QTest::mouseDClick(F.FileLS->viewport(), Qt::LeftButton, {},
                       F.FileLS->visualRect(RowIndex(F, 1, 1)).center());
    QTest::keyClicks(F.FileLS, QStringLiteral("9"));
    EXPECT_EQ(CellText(F, 1, 1), Before);
}
