/*
 * Keeps the scanned files as small packed rows and serves them to a Qt view as a flat table. Pack
 * splits an incoming row: folders, cameras and devices become indexes into shared tables, names
 * run together in FNames, and seldom used parts go into a separate block made on demand. FileName,
 * Rec and Row put the full values back together from those parts. ApplyWrites and SetNewOriginals
 * change rows in place and report the span they touched. Row numbers mean the current order, which
 * sort changes, while ScanIndex stays with its row; the indexes in the rows hold good until Clear
 * drops the rows and tables together.
 */
#include "app/FileListModel.h"
#include "app/WindowLanguage.h"

#include "exif/DateCopies.h"
#include "exif/DateJob.h"
#include "exif/DateWords.h"
#include "exif/UnitMsg.h"

#include <QBrush>
#include <QColor>
#include <QFile>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// The warning colours of a row whose file was not written (the selected
// look is in the list's delegate).
const QColor WarningBack(0xFF, 0xDD, 0xD2);
const QColor WarningText(0x9C, 0x1C, 0x00);

} // namespace

TFileListModel::TFileListModel(QObject* Parent) : QAbstractItemModel(Parent) {}

TFileListModel::~TFileListModel() = default;

// Returns the index of Text in Table, adding it when it is new. Table gives index to text and At
// gives text to index, so both must grow together. Last is the caller's memory of the previous
// hit, one per table.
std::uint32_t TFileListModel::Intern(std::vector<std::string>& Table,
                                     std::unordered_map<std::string, std::uint32_t>& At,
                                     std::string_view Text, std::uint32_t& Last) {
    // A scan hands in the files of a folder one after another, and mostly
    // the photos of one camera: the previous row's entry first.
    if (Last < Table.size() && Table[Last] == Text)
        return Last;
    // The map is keyed by std::string, so a string is built only once the check against the
    // previous entry has failed.
    std::string Key(Text);
    const auto Found = At.find(Key);
    if (Found != At.end())
        return Last = Found->second;
    // The size before the push is the index the new entry gets: with 3 entries present, the new
    // one is number 3.
    Last = std::uint32_t(Table.size());
    Table.push_back(Key);
    At.emplace(std::move(Key), Last);
    return Last;
}

// For writing only: it allocates whatever is missing on the way. Code that merely reads goes
// through Rare(R) and copes with null, so that looking at a row never costs it a block.
TFileListModel::TRowRare& TFileListModel::RareOf(TListRow& R) {
    if (!R.More)
        R.More = std::make_unique<TRowMore>();
    if (!R.More->Rare)
        R.More->Rare = std::make_unique<TRowRare>();
    return *R.More->Rare;
}

// Turns a full row into its packed form, consuming it. The interning tables, FDevices and FNames
// grow as a side effect, so the result means something only within this model.
TFileListModel::TListRow TFileListModel::Pack(TFileRow&& Row, std::size_t ScanIndex) {
    // Camera index 0 is the empty text, for photos with no camera recorded. Clear empties the
    // table, so the entry is put back with the first row packed afterwards.
    if (FCameras.empty()) {
        FCameras.emplace_back();
        FCameraAt.emplace(std::string(), 0);
    }
    TListRow R;
    const TDatenOffset& Rec = Row.Rec;
    // The path as its folder (up to and with the last '/') and its name.
    // A name that the row's fields cannot hold (never on Linux, whose names
    // have at most 255 bytes) goes into the folder table whole.
    std::string_view Path = Rec.FileName, Folder, Name = Path;
    // "/a/b.jpg" gives the folder "/a/" and the name "b.jpg". Because the slash stays with the
    // folder, joining the two gives the path back exactly; a path without a slash has an empty
    // folder.
    if (const std::size_t Slash = Path.rfind('/'); Slash != std::string_view::npos) {
        Folder = Path.substr(0, Slash + 1);
        Name = Path.substr(Slash + 1);
    }
    // NameLen has 16 bits and NameAt 32, so both the name's length and the end of FNames are
    // checked before the casts below. With the whole path as folder and an empty name, FileName
    // still returns the right path.
    if (Name.size() > std::numeric_limits<std::uint16_t>::max() ||
        FNames.size() + Name.size() > std::numeric_limits<std::uint32_t>::max()) {
        Folder = Path;
        Name = {};
    }
    R.Folder = Intern(FFolders, FFolderAt, Folder, FLastFolder);
    // The offset must be taken before the append. With 10 bytes in FNames, "b.jpg" gets NameAt 10
    // and NameLen 5, and FNames grows to 15.
    R.NameAt = std::uint32_t(FNames.size());
    R.NameLen = std::uint16_t(Name.size());
    FNames.append(Name);
    R.Camera = Intern(FCameras, FCameraAt, Row.Camera, FLastCamera);
    R.ScanIndex = std::uint32_t(ScanIndex);
    const auto Device = std::find(FDevices.begin(), FDevices.end(), Rec.Device);
    // For a device not seen before, the distance equals the table's size, which is the place
    // push_back then fills. It is computed first because push_back invalidates the iterator.
    R.Device = std::uint32_t(Device - FDevices.begin());
    if (Device == FDevices.end())
        FDevices.push_back(Rec.Device);
    R.Inode = Rec.Inode;
    R.Length = Rec.Length;
    // This order is relied on by number elsewhere: Rec reads all six back, and ApplyWrites tests 0
    // for DateTime, 1 for Original and 2 for Digitized.
    R.Ofs = {Rec.OfsDateTime,     Rec.OfsOriginal,     Rec.OfsDigitized,
             Rec.OfsZoneDateTime, Rec.OfsZoneOriginal, Rec.OfsZoneDigitized};
    R.Flags = std::uint8_t((Rec.Video ? FlagVideo : 0) | (Rec.VideoUtc ? FlagVideoUtc : 0) |
                           (Rec.Tiff ? FlagTiff : 0) | (Rec.Image ? FlagImage : 0) |
                           (Rec.Sidecar ? FlagSidecar : 0));
    R.Original = Row.Original;
    R.DateTime = Row.DateTime;
    R.Digitized = Row.Digitized;
    if (!Row.NewOriginal.empty()) {
        R.More = std::make_unique<TRowMore>();
        R.More->NewOriginal = std::move(Row.NewOriginal);
    }
    // A default refusal stands for "nothing refused". A row with only defaults gets no rare block,
    // and Rec then leaves the same defaults in what it returns.
    const TDateTagRefusal None;
    if (Rec.RefDateTime != None || Rec.RefOriginal != None || Rec.RefDigitized != None ||
        Row.LastWrite || !Row.Failure.isEmpty()) {
        TRowRare& M = RareOf(R);
        M.RefDateTime = Rec.RefDateTime;
        M.RefOriginal = Rec.RefOriginal;
        M.RefDigitized = Rec.RefDigitized;
        M.LastWrite = std::move(Row.LastWrite);
        M.Failure = std::move(Row.Failure);
    }
    return R;
}

// Builds a new string at each call, since the path is not stored in one piece.
std::string TFileListModel::FileName(int I) const {
    const TListRow& R = FRows[std::size_t(I)];
    const std::string& Folder = FFolders[R.Folder];
    const std::string_view N = Name(R);
    std::string Path;
    Path.reserve(Folder.size() + N.size());
    Path.append(Folder).append(N);
    return Path;
}

// The reverse of Pack for the file's record: offsets by position, flags by bit, the device through
// its table.
TDatenOffset TFileListModel::Rec(int I) const {
    const TListRow& R = FRows[std::size_t(I)];
    TDatenOffset Rec;
    Rec.FileName = FileName(I);
    Rec.OfsDateTime = R.Ofs[0];
    Rec.OfsOriginal = R.Ofs[1];
    Rec.OfsDigitized = R.Ofs[2];
    Rec.OfsZoneDateTime = R.Ofs[3];
    Rec.OfsZoneOriginal = R.Ofs[4];
    Rec.OfsZoneDigitized = R.Ofs[5];
    if (const TRowRare* M = Rare(R)) {
        Rec.RefDateTime = M->RefDateTime;
        Rec.RefOriginal = M->RefOriginal;
        Rec.RefDigitized = M->RefDigitized;
    }
    Rec.Device = FDevices[R.Device];
    Rec.Inode = R.Inode;
    Rec.Length = R.Length;
    Rec.Video = (R.Flags & FlagVideo) != 0;
    Rec.VideoUtc = (R.Flags & FlagVideoUtc) != 0;
    Rec.Tiff = (R.Flags & FlagTiff) != 0;
    Rec.Image = (R.Flags & FlagImage) != 0;
    Rec.Sidecar = (R.Flags & FlagSidecar) != 0;
    return Rec;
}

// The view points into FCameras. Copy it if it must outlive an Append, which may move the table's
// strings, or a Clear.
std::string_view TFileListModel::Camera(int I) const {
    return FCameras[FRows[std::size_t(I)].Camera];
}

// Null when the row holds no write result. The row keeps ownership, and the next ApplyWrites on
// that row replaces the object.
const TWriteResult* TFileListModel::LastWrite(int I) const {
    const TListRow& R = FRows[std::size_t(I)];
    const TRowRare* M = Rare(R);
    return M ? M->LastWrite.get() : nullptr;
}

TFileRow TFileListModel::Row(int I) const {
    const TListRow& R = FRows[std::size_t(I)];
    TFileRow Row;
    Row.Rec = Rec(I);
    Row.Original = R.Original;
    Row.DateTime = R.DateTime;
    Row.Digitized = R.Digitized;
    Row.Camera = std::string(Camera(I));
    Row.ScanIndex = R.ScanIndex;
    Row.NewOriginal = std::string(NewText(R));
    if (const TRowRare* M = Rare(R)) {
        Row.LastWrite = M->LastWrite;
        Row.Failure = M->Failure;
    }
    return Row;
}

void TFileListModel::Clear() {
    beginResetModel();
    // The blocks go too: a smaller scan after a large one keeps no memory.
    std::vector<TListRow>().swap(FRows);
    // Rows hold indexes into these tables, so they have to go in the same reset as the rows.
    // Swapping with an empty temporary releases the storage, where clear() would keep the
    // capacity.
    std::vector<std::string>().swap(FFolders);
    std::vector<std::string>().swap(FCameras);
    std::unordered_map<std::string, std::uint32_t>().swap(FFolderAt);
    std::unordered_map<std::string, std::uint32_t>().swap(FCameraAt);
    std::vector<std::uint64_t>().swap(FDevices);
    std::string().swap(FNames);
    FLastFolder = FLastCamera = 0;
    endResetModel();
}

void TFileListModel::Append(TFileRow Row) {
    const int At = Count();
    beginInsertRows(QModelIndex(), At, At);
    // The row count before the push becomes the ScanIndex, so it is unique even when rows are
    // appended after a sort.
    FRows.push_back(Pack(std::move(Row), FRows.size()));
    endInsertRows();
}

void TFileListModel::Append(std::vector<TFileRow>& Rows) {
    if (Rows.empty())
        return;
    const int At = Count();
    // Qt wants the last row inclusive: 3 rows added to 5 are announced as 5 to 7. An empty batch
    // would give a last row before the first, hence the early return.
    beginInsertRows(QModelIndex(), At, At + int(Rows.size()) - 1);
    for (TFileRow& Row : Rows)
        FRows.push_back(Pack(std::move(Row), FRows.size()));
    endInsertRows();
    // The rows have been moved from, so the caller gets its vector back empty and can fill it
    // again.
    Rows.clear();
}

void TFileListModel::Reserve(std::size_t Rows) {
    FRows.reserve(Rows);
}

void TFileListModel::ApplyWrites(std::span<const TRowWrite> Writes) {
    // Starting values that no row can produce: if every write is skipped, First stays above Last
    // and no signal goes out.
    int First = Count(), Last = -1;
    for (const TRowWrite& W : Writes) {
        if (W.Row < 0 || W.Row >= Count() || W.File == nullptr)
            continue;
        TListRow& R = FRows[std::size_t(W.Row)];
        // Any one of these four flags marks a file whose dates are all updated together; the
        // remaining files are updated field by field.
        const bool AllCopies = (R.Flags & (FlagVideo | FlagTiff | FlagImage | FlagSidecar)) != 0;
        if (W.File->ReadBack && AllCopies) {
            // Every date of such a file is a copy: the row shows them as
            // written.
            const TDateTexts After = RowTextsAfter(Rec(W.Row), Texts(W.Row), W.File, false);
            R.Original = After.Original;
            R.DateTime = After.DateTime;
            R.Digitized = After.Digitized;
        } else if (W.File->ReadBack) {
            // Only the recorded fields were read back; an absent one keeps
            // its cell.
            if (R.Ofs[1] >= 0)
                R.Original = W.File->Texts.Original;
            // A negative offset means the file has no such field.
            if (R.Ofs[0] >= 0)
                R.DateTime = W.File->Texts.DateTime;
            if (R.Ofs[2] >= 0)
                R.Digitized = W.File->Texts.Digitized;
        }
        // Done for successful writes too, so the result can be looked up later. An empty Failure
        // replaces the old one, which takes the warning colours off a row that has now been
        // written.
        TRowRare& M = RareOf(R);
        M.LastWrite = std::make_shared<const TWriteResult>(W.File->Result);
        M.Failure = W.Failure;
        First = std::min(First, W.Row);
        Last = std::max(Last, W.Row);
    }
    // One signal covers the whole span: writes to rows 3 and 9 report 3 to 9, including rows
    // between them that did not change.
    if (First <= Last)
        emit dataChanged(index(First, 0), index(Last, ColCount - 1));
}

// Texts and Notes go by current row number, not by ScanIndex, so they must be in the order the
// list has now. A row beyond the end of either span counts as having an empty text or note, so
// empty spans clear the column.
void TFileListModel::SetNewOriginals(std::span<const std::string> Texts,
                                     std::span<const std::string> Notes) {
    int First = Count(), Last = -1;
    for (int I = 0; I < Count(); ++I) {
        const std::string_view Text =
            std::size_t(I) < Texts.size() ? std::string_view(Texts[std::size_t(I)]) : "";
        const std::string_view Note =
            std::size_t(I) < Notes.size() ? std::string_view(Notes[std::size_t(I)]) : "";
        TListRow& R = FRows[std::size_t(I)];
        // Had is a view of the row's own note and is not to be used once NewNote has been assigned
        // below.
        const std::string_view Had = NewNote(R);
        if (NewText(R) == Text && Had == Note)
            continue;
        // The note is stored before the text is looked at: a row with a note but no text then has
        // a rare block, and the reset below leaves it alone. Clearing a note allocates nothing, as
        // a row that had one already has the block.
        if (Had != Note)
            RareOf(R).NewNote = std::string(Note);
        // With no text and nothing rare left to keep, the extra block is freed, so clearing a plan
        // gives its memory back.
        if (Text.empty() && !Rare(R)) {
            R.More.reset();
        } else if (Text.empty()) {
            std::string().swap(R.More->NewOriginal);
        } else {
            if (!R.More)
                R.More = std::make_unique<TRowMore>();
            R.More->NewOriginal.assign(Text);
        }
        First = std::min(First, I);
        Last = std::max(Last, I);
    }
    if (First <= Last)
        emit dataChanged(index(First, ColNewOriginal), index(Last, ColNewOriginal));
}

TDateTexts TFileListModel::Texts(int I) const {
    const TListRow& R = FRows[std::size_t(I)];
    return TDateTexts{R.Original.Str(), R.DateTime.Str(), R.Digitized.Str()};
}

// Negative, zero or positive, as std::string_view::compare gives it.
int TFileListModel::ComparePaths(const TListRow& R, const TListRow& S) const {
    // A shared folder is a shared prefix, so the names alone decide.
    if (R.Folder == S.Folder)
        return Name(R).compare(Name(S));
    // Folder + name against folder + name, byte by byte as whole paths
    // compare, without putting either together.
    std::string_view A = FFolders[R.Folder], ANext = Name(R);
    std::string_view B = FFolders[S.Folder], BNext = Name(S);
    for (;;) {
        // When the folder is used up, the name takes its place, once. Take "/a/" + "b.jpg" against
        // "/a/b/" + "c.jpg": three bytes match, then "b.jpg" meets "b/", and '.' is below '/', so
        // the first path comes first.
        if (A.empty() && !ANext.empty())
            A = std::exchange(ANext, {});
        if (B.empty() && !BNext.empty())
            B = std::exchange(BNext, {});
        // One side has run out with everything equal so far: the shorter path sorts first, and two
        // that end together are equal.
        if (A.empty() || B.empty())
            return A.empty() ? (B.empty() ? 0 : -1) : 1;
        // Both pieces are non-empty here, so each round uses up at least one byte and the loop
        // ends.
        const std::size_t N = std::min(A.size(), B.size());
        if (const int C = A.substr(0, N).compare(B.substr(0, N)); C != 0)
            return C;
        A.remove_prefix(N);
        B.remove_prefix(N);
    }
}

QModelIndex TFileListModel::index(int Row, int Column, const QModelIndex& Parent) const {
    if (Parent.isValid() || Row < 0 || Row >= Count() || Column < 0 || Column >= ColCount)
        return {};
    return createIndex(Row, Column);
}

QModelIndex TFileListModel::parent(const QModelIndex&) const {
    return {};
}

// Only the invisible root has rows; any valid parent is a cell, and cells have no children.
int TFileListModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : Count();
}

int TFileListModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : int(ColCount);
}

QVariant TFileListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    const TListRow& R = FRows[std::size_t(Index.row())];
    // A lasting empty string lets Failure be a reference in both cases, without copying a QString
    // for every cell painted.
    static const QString NoFailure;
    const QString& Failure = Rare(R) ? Rare(R)->Failure : NoFailure;
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case ColFile: {
            // The path keeps the file system's bytes; the cell shows them
            // decoded as the platform names files.
            const std::string& Folder = FFolders[R.Folder];
            const std::string_view N = Name(R);
            QByteArray Path;
            Path.reserve(qsizetype(Folder.size() + N.size()));
            Path.append(Folder.data(), qsizetype(Folder.size()));
            Path.append(N.data(), qsizetype(N.size()));
            return QFile::decodeName(Path);
        }
        case ColOriginal:
            return QString::fromUtf8(R.Original.View());
        case ColDateTime:
            return QString::fromUtf8(R.DateTime.View());
        case ColNewOriginal:
            return QString::fromUtf8(NewText(R));
        case ColCamera:
            return QString::fromUtf8(FCameras[R.Camera]);
        default:
            return {};
        }
    case Qt::BackgroundRole:
        // The column is not tested, so a failed row is coloured across its full width. An empty
        // QVariant leaves the view its own colours.
        return Failure.isEmpty() ? QVariant() : QVariant(QBrush(WarningBack));
    case Qt::ForegroundRole:
        return Failure.isEmpty() ? QVariant() : QVariant(QBrush(WarningText));
    case Qt::ToolTipRole:
        if (Index.column() == ColFile) {
            const std::string& CameraKey = FCameras[R.Camera];
            QString Camera = tr("カメラ: ") + (CameraKey.empty() ? tr("（記録なし）")
                                                                 : QString::fromUtf8(CameraKey));
            // The copies of the dates beyond EXIF (XMP, IPTC, further
            // images) that a write changes with them, counted when the
            // tooltip is asked for: the scan reads none of them.
            if (const std::size_t Copies = CountDateCopies(FileName(Index.row())); Copies > 0)
                Camera = tr("EXIFのほかの日付: %1個").arg(Copies) + QLatin1Char('\n') + Camera;
            return Failure.isEmpty() ? Camera : Failure + QLatin1Char('\n') + Camera;
        }
        // In the other columns the failure comes before the plan's note: a row with both shows
        // only the failure here.
        if (!Failure.isEmpty())
            return Failure;
        // A new date with a mark after it: the whole text, however narrow
        // the column; then what the plan noted of the row.
        if (Index.column() == ColNewOriginal) {
            const std::string_view Note = NewNote(R);
            // A plain date such as "2019:06:15 10:20:30" has 19 characters, so a longer text
            // carries something after the date.
            QString Tip = NewText(R).size() > 19 || !Note.empty()
                              ? QString::fromUtf8(NewText(R).data(), qsizetype(NewText(R).size()))
                              : QString();
            if (!Note.empty())
                Tip += QLatin1Char('\n') + QString::fromUtf8(Note.data(), qsizetype(Note.size()));
            return Tip.isEmpty() ? QVariant() : QVariant(Tip);
        }
        return {};
    case WriteFailedRole:
        return !Failure.isEmpty();
    default:
        return {};
    }
}

QVariant TFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal)
        return {};
    // This has to stand before the test for DisplayRole, which turns away every other role.
    if (Role == Qt::ToolTipRole && Section == ColNewOriginal)
        return QString::fromUtf8(PlanCellMarkWords(WindowLanguage()));
    if (Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case ColFile:
        return tr("ファイル");
    case ColOriginal:
        return tr("作成日");
    case ColDateTime:
        return tr("更新日");
    case ColNewOriginal:
        return tr("新しい作成日");
    case ColCamera:
        return tr("カメラ");
    default:
        return {};
    }
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// Ranks row numbers first, then moves the rows, then redirects the persistent indexes. A negative
// Column brings back the scan order. Date texts compare as bytes, which is also their order in
// time, since they run from year to second with fixed widths; empty ones come first when
// ascending.
void TFileListModel::sort(int Column, Qt::SortOrder Order) {
    // The text a row sorts by in Column (the path is compared in its two
    // parts, ComparePaths).
    const auto Key = [this, Column](const TListRow& R) -> std::string_view {
        switch (Column) {
        case ColOriginal:
            return R.Original.View();
        case ColDateTime:
            return R.DateTime.View();
        case ColNewOriginal:
            return NewText(R);
        case ColCamera:
            return FCameras[R.Camera];
        default:
            return {};
        }
    };
    std::vector<std::uint32_t> Ranked(FRows.size());
    std::iota(Ranked.begin(), Ranked.end(), std::uint32_t(0));
    // The scan order is never reversed, whatever Order says.
    const bool Down = Order == Qt::DescendingOrder && Column >= 0;
    std::stable_sort(Ranked.begin(), Ranked.end(), [&](std::uint32_t A, std::uint32_t B) {
        const TListRow& Ra = FRows[A];
        const TListRow& Rb = FRows[B];
        if (Column >= 0 && Column < ColCount) {
            const int C = Column == ColFile ? ComparePaths(Ra, Rb) : Key(Ra).compare(Key(Rb));
            if (C != 0)
                return Down ? C > 0 : C < 0;
        }
        // Equal keys fall back to the scan order in both directions. As no two rows share a
        // ScanIndex, the result does not depend on how the list was sorted before.
        return Ra.ScanIndex < Rb.ScanIndex;
    });
    // Must come before any row moves, while old row numbers still hold; views may make persistent
    // indexes in answer to it, so the list of them is fetched only later.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Ranked says which old row goes to place K; Where is its inverse, the new place of an old
    // row. Ranked {2, 0, 1} gives Where {1, 2, 0}. It is filled here because the loop below
    // overwrites Ranked.
    std::vector<int> Where(FRows.size());
    for (std::size_t K = 0; K < Ranked.size(); ++K)
        Where[Ranked[K]] = int(K);
    // The rows move into their places in the block they are in, cycle by
    // cycle: a second block of every row is never held.
    for (std::size_t Start = 0; Start < Ranked.size(); ++Start) {
        if (Ranked[Start] == Start)
            continue;
        // Lifting one row out leaves a gap, which the row that belongs there fills, leaving the
        // next gap. With Ranked {2, 0, 1}: row 0 is held, row 2 goes to place 0, row 1 to place 2,
        // and the held row to place 1.
        TListRow Held = std::move(FRows[Start]);
        std::size_t K = Start;
        while (Ranked[K] != Start) {
            const std::size_t From = Ranked[K];
            FRows[K] = std::move(FRows[From]);
            // Marks the place as settled, so the outer loop skips it when it gets there and no
            // cycle is run twice.
            Ranked[K] = std::uint32_t(K);
            K = From;
        }
        FRows[K] = std::move(Held);
        Ranked[K] = std::uint32_t(K);
    }
    const QModelIndexList From = persistentIndexList();
    QModelIndexList To;
    To.reserve(From.size());
    for (const QModelIndex& I : From)
        To.push_back(I.isValid() ? index(Where[std::size_t(I.row())], I.column()) : I);
    // Selection and current cell stay on their files only if this happens before layoutChanged.
    // Both lists must match entry by entry, so an invalid index is passed through and not dropped.
    changePersistentIndexList(From, To);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
