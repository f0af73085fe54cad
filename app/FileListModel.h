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
// A row is small, as a library of a hundred thousand photos makes as many
// (128 bytes a row, and the bytes of its file name): the rows of a
// folder share its path, and the rows of a camera its key, each kept once
// in a table of the model; the three dates are their 19 bytes in the row;
// a field refusal, the outcome of a write and a new date are held apart,
// on the heap only for the rows that have one. Row(I) puts a row together
// again as a whole TFileRow, which is what the scan hands in. No thumbnail
// is kept; the view draws the rows from here and holds no object per row.
//
//   stored row (TListRow)           what it stands for in a TFileRow
//   Folder  -> FFolders[Folder]     Rec.FileName up to its last '/'
//   NameAt, NameLen -> FNames       Rec.FileName after it
//   Camera  -> FCameras[Camera]     Camera (0: none)
//   Device  -> FDevices[Device]     Rec.Device
//   Ofs[6], Inode, Length, Flags    the record's offsets, identity, kinds
//   Original, DateTime, Digitized   the cells, 19 bytes each
//   More (or null)                  NewOriginal (empty), and apart
//     Rare (or null)                the refusals, LastWrite, Failure (and
//                                   the new date's note, not in a TFileRow)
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
#include <unordered_map>
#include <vector>

// Item data of a row whose file could not be written by the last
// "日付を変更": true while the row shows the warning colour.
inline constexpr int WriteFailedRole = 0x0100 + 1; // Qt::UserRole + 1

// A date cell's bytes as read: at most 19 (a date text), held in place
// rather than on the heap, and no more than those 19 bytes: a text ends at
// its first zero byte, as a date field's bytes do (DateCellText), so the
// zeros after a shorter text mark its end. Longer text is cut at 19 bytes.
class TDateCell {
public:
    static constexpr std::size_t Capacity = 19;
    TDateCell() = default;
    explicit TDateCell(std::string_view Text) { *this = Text; }
    TDateCell& operator=(std::string_view Text) {
        const std::size_t N = std::min(Text.size(), Capacity);
        std::copy_n(Text.data(), N, FBytes.data());
        std::fill(FBytes.begin() + std::ptrdiff_t(N), FBytes.end(), '\0');
        return *this;
    }
    std::string_view View() const {
        return {FBytes.data(),
                std::size_t(std::find(FBytes.begin(), FBytes.end(), '\0') - FBytes.begin())};
    }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return FBytes[0] == '\0'; }
    friend bool operator==(const TDateCell& A, std::string_view B) { return A.View() == B; }

private:
    std::array<char, Capacity> FBytes{};
};
static_assert(sizeof(TDateCell) == TDateCell::Capacity);

// A row whole: as the scan hands it in, and as Row(I) gives it back.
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
    // The outcome of the last "日付を変更" that wrote this row; none before
    // (held apart: most rows are never written). Shared with the model's
    // row, so that Row(I) hands it out without a copy.
    std::shared_ptr<const TWriteResult> LastWrite;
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
    ~TFileListModel() override;

    int Count() const { return static_cast<int>(FRows.size()); }
    // Row I put together whole (its path, record and cells copied out).
    TFileRow Row(int I) const;
    // Parts of row I without putting it together: the path, the record
    // (what a plan and a write take), the camera key and the last write's
    // outcome (nullptr before one).
    std::string FileName(int I) const;
    TDatenOffset Rec(int I) const;
    std::string_view Camera(int I) const;
    const TWriteResult* LastWrite(int I) const;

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
    // what their tooltips add (Notes, by row likewise: an hour of a change
    // of the clocks, a move to another day, why a row has no date of its
    // own); a change notice covers the rows whose text or note changed.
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
    // What few rows have: a refused date field, a write's outcome.
    struct TRowRare {
        TDateTagRefusal RefDateTime;
        TDateTagRefusal RefOriginal;
        TDateTagRefusal RefDigitized;
        std::shared_ptr<const TWriteResult> LastWrite;
        QString Failure;     // the tooltip of a row in the warning colour
        std::string NewNote; // what the tooltip of "新しい作成日" adds
    };
    // What a row has beyond its fields, when it has anything: the new date
    // of a selected row, and the rare rest apart again (a selection of
    // every row costs each row its text, not room for a write's outcome).
    struct TRowMore {
        std::string NewOriginal;
        std::unique_ptr<TRowRare> Rare;
    };
    // A row as the model keeps it (the table at the top of this file).
    struct TListRow {
        std::uint64_t Inode = 0;
        std::int64_t Length = -1;
        std::unique_ptr<TRowMore> More;
        std::uint32_t Folder = 0;
        std::uint32_t NameAt = 0;
        std::uint32_t Camera = 0;
        std::uint32_t ScanIndex = 0;
        std::uint32_t Device = 0;
        // OfsDateTime, OfsOriginal, OfsDigitized, OfsZoneDateTime,
        // OfsZoneOriginal, OfsZoneDigitized.
        std::array<std::int32_t, 6> Ofs{-1, -1, -1, -1, -1, -1};
        std::uint16_t NameLen = 0;
        std::uint8_t Flags = 0; // FlagVideo ... FlagSidecar
        TDateCell Original;
        TDateCell DateTime;
        TDateCell Digitized;
    };
    // A row of a library of 100,000 photos is a line of this table: kept
    // at two cache lines.
    static_assert(sizeof(TListRow) <= 128);
    enum : std::uint8_t {
        FlagVideo = 1,
        FlagVideoUtc = 2,
        FlagTiff = 4,
        FlagImage = 8,
        FlagSidecar = 16,
    };

    TListRow Pack(TFileRow&& Row, std::size_t ScanIndex);
    // Index of Text in Table (appended when new; Last: where the previous
    // row found its own, tried first).
    static std::uint32_t Intern(std::vector<std::string>& Table,
                                std::unordered_map<std::string, std::uint32_t>& At,
                                std::string_view Text, std::uint32_t& Last);
    std::string_view Name(const TListRow& R) const { return {FNames.data() + R.NameAt, R.NameLen}; }
    static std::string_view NewText(const TListRow& R) {
        return R.More ? std::string_view(R.More->NewOriginal) : std::string_view();
    }
    static const TRowRare* Rare(const TListRow& R) { return R.More ? R.More->Rare.get() : nullptr; }
    static std::string_view NewNote(const TListRow& R) {
        return Rare(R) ? std::string_view(Rare(R)->NewNote) : std::string_view();
    }
    // R's rare part, made when it has none.
    static TRowRare& RareOf(TListRow& R);
    // The path of R compared with the path of S, as whole strings are.
    int ComparePaths(const TListRow& R, const TListRow& S) const;

    std::vector<TListRow> FRows;
    // The folders of the rows, each with its closing '/' ("" for a name
    // without a folder), and the cameras ("" first: none).
    std::vector<std::string> FFolders;
    std::vector<std::string> FCameras;
    std::unordered_map<std::string, std::uint32_t> FFolderAt, FCameraAt;
    std::vector<std::uint64_t> FDevices;
    // The file names of every row, one after another.
    std::string FNames;
    std::uint32_t FLastFolder = 0, FLastCamera = 0;
};
