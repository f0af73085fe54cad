// The main window's file list as a model: one vector of rows, each holding
// the scan's record of its file, the texts its cells show and the outcome
// of the last "日付を変更" that touched it. The list view (FileLS) draws
// it; there is no second structure to keep in step by index.
//
//   column 0 "ファイル"      the full path
//   column 1 "作成日"        DateTimeOriginal as read (empty when absent)
//   column 2 "更新日"        DateTime as read
//   column 3 "新しい作成日"  for a selected row, the DateTimeOriginal that
//                            "日付を変更" will give it (the window sets it)
//
// The file name's tooltip names the camera, under the reason of a failed
// write when there is one.
//
// Rows are appended by the scan, one at a time or in runs, and dropped all
// together when a new scan starts; a write changes the texts and marks of
// the rows it touched in one update.
#pragma once

#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"

#include <QAbstractItemModel>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

// Item data of a row whose file could not be written by the last
// "日付を変更": true while the row shows the warning colour.
inline constexpr int WriteFailedRole = 0x0100 + 1; // Qt::UserRole + 1

struct TFileRow {
    TDatenOffset Rec;     // Rec.FileName: the path, the file system's bytes
    std::string Original; // the cell "作成日", bytes as read
    std::string DateTime; // the cell "更新日"
    // DateTimeDigitized as read: not shown, but a shift moves it too.
    std::string Digitized;
    // The camera key (exif/CameraClock.h): the file name's tooltip shows
    // it, "同じカメラの写真を選択" compares it.
    std::string Camera;
    // The cell "新しい作成日"; empty for a row that is not selected.
    std::string NewOriginal;
    // The outcome of the last "日付を変更" that wrote this row; none before.
    std::optional<TWriteResult> LastWrite;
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
    enum TColumn { ColFile, ColOriginal, ColDateTime, ColNewOriginal, ColCount };

    explicit TFileListModel(QObject* Parent = nullptr);

    int Count() const { return static_cast<int>(FRows.size()); }
    const TFileRow& Row(int I) const { return FRows[static_cast<std::size_t>(I)]; }

    // Drops every row (a new scan).
    void Clear();
    // Appends one row.
    void Append(TFileRow Row);
    // Takes a write's outcome into its rows: the texts read back through
    // the writer's handle (a file not written keeps its cells), the status
    // and the mark. One change notice covers every row touched.
    void ApplyWrites(std::span<const TRowWrite> Writes);
    // The cells "新しい作成日", one text per row (missing ones empty); a
    // change notice covers the rows whose text changed.
    void SetNewOriginals(std::span<const std::string> Texts);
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

private:
    std::vector<TFileRow> FRows;
};
