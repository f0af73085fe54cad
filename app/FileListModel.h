// The main window's file list as a model: one vector of rows, each holding
// the scan's record of its file, the texts its cells show and the outcome
// of the last "日付を変更" that touched it. The list view (FileLS) draws
// it; there is no second structure to keep in step by index.
//
//   column 0 "ファイル"      the full path
//   column 1 "作成日"        DateTimeOriginal as read (empty when absent)
//   column 2 "更新日"        DateTime as read
//   column 3 "新しい作成日"  for a selected row, what "日付を変更" will do
//                            to its dates (the window sets it)
//   column 4 "カメラ"        the camera key (hidden unless the user shows it)
//
// The rows keep the scan's order until the list is sorted by a column
// (sort), which reorders the rows themselves: the selection and every
// persistent index follow their rows, and a row's number is its place on
// the screen.
//
// The file name's tooltip names the camera, under the reason of a failed
// write when there is one.
//
// Rows are appended by the scan, one at a time or in runs, and dropped all
// together when a new scan starts; a write changes the texts and marks of
// the rows it touched in one update.
//
// A row is small, as a library of tens of thousands of photos makes as many:
// its record (the path and the offsets), the three date texts kept in the
// row itself, and what a write left in it. No thumbnail is kept; the view
// draws the rows from here and holds no object per row.
#pragma once

#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"

#include <QAbstractItemModel>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Item data of a row whose file could not be written by the last
// "日付を変更": true while the row shows the warning colour.
inline constexpr int WriteFailedRole = 0x0100 + 1; // Qt::UserRole + 1

// A date cell's bytes as read: at most 19 (a date text), held in place
// rather than on the heap. Longer text is cut at 19 bytes.
class TDateCell {
public:
    static constexpr std::size_t Capacity = 19;
    TDateCell() = default;
    explicit TDateCell(std::string_view Text) { *this = Text; }
    TDateCell& operator=(std::string_view Text) {
        FLen = static_cast<std::uint8_t>(std::min(Text.size(), Capacity));
        std::copy_n(Text.data(), FLen, FBytes.data());
        return *this;
    }
    std::string_view View() const { return {FBytes.data(), FLen}; }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return FLen == 0; }
    friend bool operator==(const TDateCell& A, std::string_view B) { return A.View() == B; }

private:
    std::array<char, Capacity> FBytes{};
    std::uint8_t FLen = 0;
};

struct TFileRow {
    TDatenOffset Rec;   // Rec.FileName: the path, the file system's bytes
    TDateCell Original; // the cell "作成日", bytes as read
    TDateCell DateTime; // the cell "更新日"
    // DateTimeDigitized as read: not shown, but a shift moves it too.
    TDateCell Digitized;
    // The camera key (exif/CameraClock.h): the file name's tooltip and the
    // column "カメラ" show it, "同じカメラの写真を選択" compares it.
    std::string Camera;
    // The row's place in the scan (set by Append): the order of an
    // unsorted list, and of rows that sort alike.
    std::size_t ScanIndex = 0;
    // The cell "新しい作成日"; empty for a row that is not selected.
    std::string NewOriginal;
    // What its tooltip adds (an hour of a change of the clocks, a move to
    // another day, why a row has no date of its own); held apart: most
    // rows have none.
    std::unique_ptr<const std::string> NewNote;
    // The outcome of the last "日付を変更" that wrote this row; none before
    // (held apart: most rows are never written).
    std::unique_ptr<const TWriteResult> LastWrite;
    // The tooltip of a row shown in the warning colour; empty otherwise.
    QString Failure;
};

// One row's part in a write, as the window hands it to ApplyWrites.
struct TRowWrite {
    int Row = -1;
    const TBatchFile* File = nullptr;
    QString Failure; // the row's tooltip when it is to be marked, else empty
};

class TFileListModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TColumn { ColFile, ColOriginal, ColDateTime, ColNewOriginal, ColCamera, ColCount };

    explicit TFileListModel(QObject* Parent = nullptr);

    int Count() const { return static_cast<int>(FRows.size()); }
    const TFileRow& Row(int I) const { return FRows[static_cast<std::size_t>(I)]; }

    // Drops every row (a new scan).
    void Clear();
    // Appends one row.
    void Append(TFileRow Row);
    // Appends Rows in their order, in one insertion (a scan's rows of a
    // frame); Rows is left empty.
    void Append(std::vector<TFileRow>& Rows);
    // Room for Rows rows in all, taken at once (a scan knows how many
    // files it will read): the rows never move to a larger block while
    // the old one is still held.
    void Reserve(std::size_t Rows);
    // Takes a write's outcome into its rows: the texts read back through
    // the writer's handle (a file not written keeps its cells), the status
    // and the mark. One change notice covers every row touched.
    void ApplyWrites(std::span<const TRowWrite> Writes);
    // The cells "新しい作成日", one text per row (missing ones empty), and
    // the notes their tooltips add (Notes, by row likewise); a change
    // notice covers the rows whose text or note changed.
    void SetNewOriginals(std::span<const std::string> Texts,
                         std::span<const std::string> Notes = {});
    // The texts the dates of a row were read as, for a shift to move.
    TDateTexts Texts(int I) const;

    // QAbstractItemModel: a flat list, read-only.
    QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // Orders the rows by Column's text (the path, a date, the new date, the
    // camera), rows alike in scan order; a Column of -1 restores the scan's
    // order. Rows appended later join at the end until the next sort.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;

private:
    std::vector<TFileRow> FRows;
};
