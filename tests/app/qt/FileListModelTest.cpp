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

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// Differs from the 2019 and 2020 texts the rows are built with, so a cell that shows it can only
// have taken it from a write's read-back or from SetNewOriginals.
const std::string T = "2024:02:29 23:58:07";

// Text and offset are kept in step for DateTimeOriginal: an empty Original also gets offset -1,
// the mark of a field the file lacks. The write test leans on this, since its row 1 must refuse a
// read-back text for a field that has no place in the file.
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
    // Only a written file carries texts. A refused one keeps the defaults, so the model has
    // nothing to put in the row's cells and must leave them alone.
    if (Status == TWriteStatus::Written) {
        F.Texts = TDateTexts{T, T, T};
        F.ReadBack = true;
    }
    return F;
}

// Reads the display role, which data() takes by default. A cell that gives no value and one that
// gives an empty text both come back equal to QString(), so the checks for empty cells accept
// either.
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
    // The cell above shows the path decoded from UTF-8, while the record must still hold the very
    // bytes it was given, because those name the file on disk.
    EXPECT_EQ(M.Row(1).Rec.FileName, "/photos/\xE5\x86\x99\xE7\x9C\x9F.jpg");

    // A flat, read-only list: rows select, nothing edits, nothing nests.
    const Qt::ItemFlags Flags = M.flags(M.index(0, 1));
    EXPECT_TRUE(Flags & Qt::ItemIsSelectable);
    EXPECT_TRUE(Flags & Qt::ItemIsEnabled);
    EXPECT_FALSE(Flags & Qt::ItemIsEditable);
    // The view is a QTreeView, which asks a row for its children too; zero here and the invalid
    // parent below keep the list flat.
    EXPECT_EQ(M.rowCount(M.index(0, 0)), 0);
    EXPECT_FALSE(M.parent(M.index(1, 2)).isValid());
    // Just past the edges on both sides: with 2 rows and 5 columns, row 2 and column 5 are the
    // first that do not exist, and -1 is the last before the start.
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

// The update is one dataChanged whose range runs from the first touched row to the last. Writes to
// rows 1 and 3 of 4 therefore also cover row 2, whose contents must nonetheless stay as they were.
TEST(FileListModel, AWriteRefreshesTheRowsItTouchedInOneUpdate) {
    TFileListModel M;
    for (int I = 0; I < 4; ++I)
        M.Append(MakeRow("/p" + std::to_string(I) + ".jpg", I == 1 ? "" : "2019:06:15 10:20:30",
                         "2020:01:01 08:00:00"));
    // Set up after the rows are appended, so the count below holds nothing but what ApplyWrites
    // sends.
    QSignalSpy Changed(&M, &QAbstractItemModel::dataChanged);

    // The writes below refer to these two by pointer, so they are named locals that outlast the
    // later reads of LastWrite.
    const TBatchFile Written = BatchFile(TWriteStatus::Written);
    const TBatchFile Locked = BatchFile(TWriteStatus::Locked);
    const std::vector<TRowWrite> Writes = {{1, &Written, QString()},
                                           {3, &Locked, QStringLiteral("書き込めませんでした")}};
    M.ApplyWrites(Writes);

    // Stops the test here if there was no notice, since the next lines index into the first one.
    ASSERT_EQ(Changed.size(), 1);
    EXPECT_EQ(Changed[0][0].toModelIndex(), M.index(1, 0));
    // The bottom right corner is inclusive, hence ColCount - 1.
    EXPECT_EQ(Changed[0][1].toModelIndex(), M.index(3, TFileListModel::ColCount - 1));

    // Row 1: the read-back, except the field it lacks, which keeps its cell.
    EXPECT_EQ(Cell(M, 1, 1), QString());
    // This row has an offset for DateTime (140) but -1 for DateTimeOriginal, so of the two
    // read-back texts only this one reaches a cell.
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
        // A role that gave no value would convert to a default brush, which is black, and so fail
        // both colour checks.
        EXPECT_EQ(I.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xDD, 0xD2));
        EXPECT_EQ(I.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0x9C, 0x1C, 0x00));
    }
    // Rows outside the write are as they were.
    EXPECT_EQ(M.Row(0).LastWrite, nullptr);
    EXPECT_EQ(M.Row(2).LastWrite, nullptr);
    EXPECT_EQ(Cell(M, 2, 2), QStringLiteral("2020:01:01 08:00:00"));

    // Written next time, the row loses its warning.
    const std::vector<TRowWrite> Again = {{3, &Written, QString()}};
    // The new result takes the place of Locked in the row, and the warning look, the reason in the
    // tooltip and the old cell texts go with it.
    M.ApplyWrites(Again);
    EXPECT_FALSE(M.index(3, 0).data(WriteFailedRole).toBool());
    EXPECT_FALSE(M.index(3, 1).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(M.index(3, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("カメラ: （記録なし）"));
    // Row 3 was built with an original date, so its offset is 100 and the read-back replaces the
    // cell, unlike row 1 above.
    EXPECT_EQ(Cell(M, 3, 1), QString::fromStdString(T));
}

// Texts are matched to rows by position, and the notice covers column 3 alone, from the first row
// whose text differs to the last.
TEST(FileListModel, TheNewDatesColumnChangesOnlyWhereItsTextDoes) {
    TFileListModel M;
    for (int I = 0; I < 4; ++I)
        M.Append(MakeRow("/p" + std::to_string(I) + ".jpg", "2019:06:15 10:20:30", ""));
    QSignalSpy Changed(&M, &QAbstractItemModel::dataChanged);
    // Rows 1 and 3 go from empty to a date while rows 0 and 2 stay empty, so the range is 1 to 3.
    M.SetNewOriginals(std::vector<std::string>{"", T, "", T});
    ASSERT_EQ(Changed.size(), 1);
    EXPECT_EQ(Changed[0][0].toModelIndex(), M.index(1, 3));
    EXPECT_EQ(Changed[0][1].toModelIndex(), M.index(3, 3));
    EXPECT_EQ(Cell(M, 1, 3), QString::fromStdString(T));
    EXPECT_EQ(Cell(M, 0, 3), QString());

    // The same texts again: no notice; fewer texts than rows: the rest empty.
    M.SetNewOriginals(std::vector<std::string>{"", T, "", T});
    EXPECT_EQ(Changed.size(), 1);
    // Two texts for four rows: row 1 keeps its date, row 2 was empty already, and row 3 loses its
    // date for want of a text. Only row 3 changes, so the range starts and ends there.
    M.SetNewOriginals(std::vector<std::string>{"", T});
    ASSERT_EQ(Changed.size(), 2);
    EXPECT_EQ(Changed[1][0].toModelIndex(), M.index(3, 3));
    EXPECT_EQ(Cell(M, 3, 3), QString());
}

TEST(FileListModel, ARowComesBackWholeAsItWasAppended) {
    // Rows that share their folder and camera with others and rows that do
    // not: every field of the record survives the tables the model keeps.
    struct TCase {
        const char* Path;
        const char* Camera;
        std::uint64_t Device;
    };
    // Two rows share both folder and camera, and two share the name a.jpg in different folders.
    // One path has no folder at all and one sits directly in the root. The bytes FF FE are not
    // valid UTF-8, so that path survives only if it is kept as bytes and not passed through a
    // QString.
    const TCase Cases[] = {
        {"/photos/2024/a.jpg", "Canon EOS R5", 2049},
        {"/photos/2024/b.jpg", "Canon EOS R5", 2049},
        {"/photos/2023/a.jpg", "", 2049},
        {"/photos/2024/c.jpg", "Apple iPhone 15", 66},
        {"relative.jpg", "Canon EOS R5", 2049},
        {"/root.jpg", "", 0},
        {"/photos/\xFF\xFE/\xE5\x86\x99.jpg", "Apple iPhone 15", 66},
    };
    // The name after the last slash is 255 + 4 = 259 bytes, more than a length held in one byte
    // could count.
    const std::string LongName = "/photos/" + std::string(255, 'n') + ".jpg";
    std::vector<TFileRow> In;
    // Runs one step past the table: K from 0 to 6 takes a case, and K = 7 takes LongName, which
    // makes eight rows.
    for (std::size_t K = 0; K <= std::size(Cases); ++K) {
        TFileRow R = MakeRow(K < std::size(Cases) ? Cases[K].Path : LongName,
                             K % 2 ? "" : "2019:06:15 10:20:30", "2020:01:01 08:00:00");
        R.Camera = K < std::size(Cases) ? Cases[K].Camera : "";
        R.Rec.Device = K < std::size(Cases) ? Cases[K].Device : 7;
        R.Rec.Inode = 1000 + K;
        // Row 3 gets 5 * 2^32 = 21474836480, which does not fit in 32 bits; a length cut down on
        // the way would come back as 0.
        R.Rec.Length = K == 3 ? (std::int64_t(5) << 32) : std::int64_t(K) * 4096;
        R.Rec.OfsZoneOriginal = K == 2 ? 300 : -1;
        // The flags are set in different rows, apart from Video and VideoUtc, which share row 3. A
        // Tiff, Image or Sidecar flag that came back as another would show.
        R.Rec.Video = K == 3;
        R.Rec.VideoUtc = K == 3;
        R.Rec.Tiff = K == 4;
        R.Rec.Image = K == 5;
        R.Rec.Sidecar = K == 6;
        if (K == 1)
            R.Rec.RefDigitized = TDateTagRefusal{TDateRefusal::Short, 2, 11, 0};
        // Eighteen characters, one short of a full date, so a text that is not a well-formed date
        // must also come back unchanged.
        R.Digitized = K == 0 ? std::string("2019:06:15 10:20:3") : std::string();
        In.push_back(std::move(R));
    }
    TFileListModel M;
    // Twice: a scan after a Clear starts its tables afresh.
    for (int Pass = 0; Pass < 2; ++Pass) {
        M.Clear();
        std::vector<TFileRow> Copy;
        // The model is given a copy made field by field, so In stays whole as the reference for
        // both passes, whatever Append does with its argument.
        for (const TFileRow& R : In) {
            TFileRow C;
            C.Rec = R.Rec;
            C.Original = R.Original;
            C.DateTime = R.DateTime;
            C.Digitized = R.Digitized;
            C.Camera = R.Camera;
            Copy.push_back(std::move(C));
        }
        M.Append(Copy);
        // The loop below uses the model's row number as an index into In, so the counts must agree
        // before it starts.
        ASSERT_EQ(M.Count(), int(In.size()));
        for (int I = 0; I < M.Count(); ++I) {
            SCOPED_TRACE(I);
            const TFileRow& W = In[std::size_t(I)];
            const TFileRow R = M.Row(I);
            EXPECT_EQ(R.Rec.FileName, W.Rec.FileName);
            // The single-field calls (FileName, Camera, Rec, Texts) are a second way to the same
            // data as Row and must agree with it.
            EXPECT_EQ(M.FileName(I), W.Rec.FileName);
            EXPECT_EQ(R.Camera, W.Camera);
            EXPECT_EQ(M.Camera(I), W.Camera);
            // Without a sort the scan index equals the row number. The second pass expects the
            // same, so Clear must also start this count again from 0.
            EXPECT_EQ(R.ScanIndex, std::size_t(I));
            const TDatenOffset A = M.Rec(I), &B = W.Rec;
            EXPECT_EQ(A.Device, B.Device);
            EXPECT_EQ(A.Inode, B.Inode);
            EXPECT_EQ(A.Length, B.Length);
            EXPECT_EQ(A.OfsDateTime, B.OfsDateTime);
            EXPECT_EQ(A.OfsOriginal, B.OfsOriginal);
            EXPECT_EQ(A.OfsDigitized, B.OfsDigitized);
            EXPECT_EQ(A.OfsZoneDateTime, B.OfsZoneDateTime);
            EXPECT_EQ(A.OfsZoneOriginal, B.OfsZoneOriginal);
            EXPECT_EQ(A.OfsZoneDigitized, B.OfsZoneDigitized);
            EXPECT_TRUE(A.RefDateTime == B.RefDateTime && A.RefOriginal == B.RefOriginal &&
                        A.RefDigitized == B.RefDigitized);
            EXPECT_EQ(std::tuple(A.Video, A.VideoUtc, A.Tiff, A.Image, A.Sidecar),
                      std::tuple(B.Video, B.VideoUtc, B.Tiff, B.Image, B.Sidecar));
            EXPECT_EQ(M.Texts(I).Original, W.Original.Str());
            EXPECT_EQ(M.Texts(I).DateTime, W.DateTime.Str());
            EXPECT_EQ(M.Texts(I).Digitized, W.Digitized.Str());
            EXPECT_EQ(R.LastWrite, nullptr);
            EXPECT_TRUE(R.NewOriginal.empty());
        }
    }
}

TEST(FileListModel, SortingByThePathOrdersWholePathsAcrossFolders) {
    // A name in a folder against the names of its sub-folders, bytes above
    // 0x7F, a folder that is a prefix of another's name, and one path twice
    // (the two keep their scan order).
    const std::vector<std::string> Paths = {
        "/a/z.jpg",     "/a/b/c.jpg", "/a/b.jpg",  "/ab/a.jpg", "/a/\xC3\xA9.jpg",
        "/a/b/c.jpg",   "/a.jpg",     "rel.jpg",   "/a/b/",     "/a/B/c.jpg",
        "/a/b/c/d.jpg", "/",          "/a/b/c.jp", "/a/bc.jpg",
    };
    TFileListModel M;
    for (const std::string& P : Paths)
        M.Append(MakeRow(P, "", ""));
    for (const Qt::SortOrder Order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(Order);
        std::vector<std::size_t> Want(Paths.size());
        std::iota(Want.begin(), Want.end(), std::size_t(0));
        // The expected order comes from comparing whole paths as bytes: "/a.jpg" comes before
        // "/a/b.jpg", since '.' is 0x2E and '/' is 0x2F. Descending uses its own comparison
        // instead of reversing the ascending list, so the two "/a/b/c.jpg", scanned as 1 and 5,
        // stay in that order both ways.
        std::stable_sort(Want.begin(), Want.end(), [&](std::size_t A, std::size_t B) {
            return Order == Qt::AscendingOrder ? Paths[A] < Paths[B] : Paths[A] > Paths[B];
        });
        // Has to be persistent: a plain QModelIndex is not updated when the model moves its rows.
        const QPersistentModelIndex Second(M.index(1, 0)); // the first "/a/b/c.jpg"
        const std::string Followed = M.FileName(1);
        M.sort(TFileListModel::ColFile, Order);
        for (std::size_t K = 0; K < Paths.size(); ++K) {
            EXPECT_EQ(M.FileName(int(K)), Paths[Want[K]]) << K;
            // The names alone cannot tell the two equal paths apart; the scan index can.
            EXPECT_EQ(M.Row(int(K)).ScanIndex, Want[K]) << K;
        }
        // The index follows its row to its new place.
        ASSERT_TRUE(Second.isValid());
        EXPECT_EQ(M.FileName(Second.row()), Followed);
        // The scan's order again.
        M.sort(-1);
        // Sorting by column -1 undoes the sort. The next turn of the loop relies on it, because it
        // takes row 1 as the first "/a/b/c.jpg" again.
        for (std::size_t K = 0; K < Paths.size(); ++K)
            EXPECT_EQ(M.FileName(int(K)), Paths[K]) << K;
    }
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
    // The view holds the row model itself with no proxy between them, so a row number means the
    // same in both.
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
    // The scroll bar's width is taken from its size hint, so its room is set aside even when three
    // rows are too few to show it.
    EXPECT_LE(Header->length(), F.FileLS->width() - 2 * F.FileLS->frameWidth() -
                                    F.FileLS->verticalScrollBar()->sizeHint().width());
    // Column limits: "ファイル" 60..600, "作成日" 60..300, "更新日" from 60.
    const struct {
        // Asked is the width requested and Kept the width after the limits: 700 in column 0 is cut
        // to 600, 10 is raised to 60, and 420 lies between and stays. Column 2 keeps 500, which
        // column 1 would cut to 300.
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
    // Qt can draw the selection in another colour once the window is inactive; equal colours in
    // both groups prevent that.
    EXPECT_EQ(P.color(QPalette::Inactive, QPalette::Highlight),
              P.color(QPalette::Active, QPalette::Highlight))
        << "the selection stays visible without the focus";

    // A click selects the whole row; a double click edits nothing.
    QTest::mouseClick(F.FileLS->viewport(), Qt::LeftButton, {}, RowRect(F, 1).center());
    // The click lands in a single cell, at the centre of the row's joined rectangle. selectedRows
    // counts a row only when all its columns are selected, so 1 already means the whole row.
    EXPECT_EQ(SelectedRowCount(F), 1);
    for (int C = 0; C < 3; ++C)
        EXPECT_TRUE(F.FileLS->selectionModel()->isSelected(RowIndex(F, 1, C))) << C;
    const QString Before = CellText(F, 1, 1);
    QTest::mouseDClick(F.FileLS->viewport(), Qt::LeftButton, {},
                       F.FileLS->visualRect(RowIndex(F, 1, 1)).center());
    // A view that allowed editing could open an editor on the double click or on a typed key, and
    // the 9 would end up in the cell.
    QTest::keyClicks(F.FileLS, QStringLiteral("9"));
    EXPECT_EQ(CellText(F, 1, 1), Before);
}
