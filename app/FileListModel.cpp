#include "app/FileListModel.h"

#include "exif/DateCopies.h"
#include "exif/DateJob.h"
#include "exif/DateWords.h"
#include "exif/UnitMsg.h"

#include <QBrush>
#include <QColor>
#include <QFile>

#include <algorithm>
#include <numeric>

namespace {

// The warning colours of a row whose file was not written (the selected
// look is in the list's delegate).
const QColor WarningBack(0xFF, 0xDD, 0xD2);
const QColor WarningText(0x9C, 0x1C, 0x00);

} // namespace

TFileListModel::TFileListModel(QObject* Parent) : QAbstractItemModel(Parent) {}

void TFileListModel::Clear() {
    beginResetModel();
    // The block goes too: a smaller scan after a large one keeps no memory.
    std::vector<TFileRow>().swap(FRows);
    endResetModel();
}

void TFileListModel::Append(TFileRow Row) {
    const int At = Count();
    Row.ScanIndex = FRows.size();
    beginInsertRows(QModelIndex(), At, At);
    FRows.push_back(std::move(Row));
    endInsertRows();
}

void TFileListModel::Append(std::vector<TFileRow>& Rows) {
    if (Rows.empty())
        return;
    const int At = Count();
    for (std::size_t K = 0; K < Rows.size(); ++K)
        Rows[K].ScanIndex = FRows.size() + K;
    beginInsertRows(QModelIndex(), At, At + int(Rows.size()) - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(Rows.begin()),
                 std::make_move_iterator(Rows.end()));
    endInsertRows();
    Rows.clear();
}

void TFileListModel::Reserve(std::size_t Rows) {
    FRows.reserve(Rows);
}

void TFileListModel::ApplyWrites(std::span<const TRowWrite> Writes) {
    int First = Count(), Last = -1;
    for (const TRowWrite& W : Writes) {
        if (W.Row < 0 || W.Row >= Count() || W.File == nullptr)
            continue;
        TFileRow& R = FRows[std::size_t(W.Row)];
        if (W.File->ReadBack && (R.Rec.Video || R.Rec.Tiff || R.Rec.Image || R.Rec.Sidecar)) {
            // Every date of such a file is a copy: the row shows them as
            // written.
            const TDateTexts After = RowTextsAfter(R.Rec, Texts(W.Row), W.File, false);
            R.Original = After.Original;
            R.DateTime = After.DateTime;
            R.Digitized = After.Digitized;
        } else if (W.File->ReadBack) {
            // Only the recorded fields were read back; an absent one keeps
            // its cell.
            if (R.Rec.OfsOriginal >= 0)
                R.Original = W.File->Texts.Original;
            if (R.Rec.OfsDateTime >= 0)
                R.DateTime = W.File->Texts.DateTime;
            if (R.Rec.OfsDigitized >= 0)
                R.Digitized = W.File->Texts.Digitized;
        }
        R.LastWrite = std::make_unique<const TWriteResult>(W.File->Result);
        R.Failure = W.Failure;
        First = std::min(First, W.Row);
        Last = std::max(Last, W.Row);
    }
    if (First <= Last)
        emit dataChanged(index(First, 0), index(Last, ColCount - 1));
}

void TFileListModel::SetNewOriginals(std::span<const std::string> Texts,
                                     std::span<const std::string> Notes) {
    static const std::string None;
    int First = Count(), Last = -1;
    for (int I = 0; I < Count(); ++I) {
        const std::string& Text = std::size_t(I) < Texts.size() ? Texts[std::size_t(I)] : None;
        const std::string& Note = std::size_t(I) < Notes.size() ? Notes[std::size_t(I)] : None;
        TFileRow& R = FRows[std::size_t(I)];
        const std::string& Had = R.NewNote ? *R.NewNote : None;
        if (R.NewOriginal == Text && Had == Note)
            continue;
        R.NewOriginal = Text;
        R.NewNote = Note.empty() ? nullptr : std::make_unique<const std::string>(Note);
        First = std::min(First, I);
        Last = std::max(Last, I);
    }
    if (First <= Last)
        emit dataChanged(index(First, ColNewOriginal), index(Last, ColNewOriginal));
}

TDateTexts TFileListModel::Texts(int I) const {
    const TFileRow& R = Row(I);
    return TDateTexts{R.Original.Str(), R.DateTime.Str(), R.Digitized.Str()};
}

QModelIndex TFileListModel::index(int Row, int Column, const QModelIndex& Parent) const {
    if (Parent.isValid() || Row < 0 || Row >= Count() || Column < 0 || Column >= ColCount)
        return {};
    return createIndex(Row, Column);
}

QModelIndex TFileListModel::parent(const QModelIndex&) const {
    return {};
}

int TFileListModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : Count();
}

int TFileListModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : int(ColCount);
}

QVariant TFileListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    const TFileRow& R = Row(Index.row());
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case ColFile:
            // The path keeps the file system's bytes; the cell shows them
            // decoded as the platform names files.
            return QFile::decodeName(QByteArray::fromStdString(R.Rec.FileName));
        case ColOriginal:
            return QString::fromUtf8(R.Original.View());
        case ColDateTime:
            return QString::fromUtf8(R.DateTime.View());
        case ColNewOriginal:
            return QString::fromUtf8(R.NewOriginal);
        case ColCamera:
            return QString::fromUtf8(R.Camera);
        default:
            return {};
        }
    case Qt::BackgroundRole:
        return R.Failure.isEmpty() ? QVariant() : QVariant(QBrush(WarningBack));
    case Qt::ForegroundRole:
        return R.Failure.isEmpty() ? QVariant() : QVariant(QBrush(WarningText));
    case Qt::ToolTipRole:
        if (Index.column() == ColFile) {
            QString Camera =
                QStringLiteral("カメラ: ") +
                (R.Camera.empty() ? QStringLiteral("（記録なし）") : QString::fromUtf8(R.Camera));
            // The copies of the dates beyond EXIF (XMP, IPTC, further
            // images) that a write changes with them, counted when the
            // tooltip is asked for: the scan reads none of them.
            if (const std::size_t Copies = CountDateCopies(R.Rec.FileName); Copies > 0)
                Camera = QStringLiteral("EXIFのほかの日付: %1個").arg(Copies) + QLatin1Char('\n') +
                         Camera;
            return R.Failure.isEmpty() ? Camera : R.Failure + QLatin1Char('\n') + Camera;
        }
        if (!R.Failure.isEmpty())
            return R.Failure;
        // A new date with a mark after it: the whole text, however narrow
        // the column; then what the plan noted of the row.
        if (Index.column() == ColNewOriginal && (R.NewOriginal.size() > 19 || R.NewNote)) {
            QString Tip = QString::fromUtf8(R.NewOriginal);
            if (R.NewNote)
                Tip += QLatin1Char('\n') + QString::fromUtf8(*R.NewNote);
            return Tip;
        }
        return {};
    case WriteFailedRole:
        return !R.Failure.isEmpty();
    default:
        return {};
    }
}

QVariant TFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::ToolTipRole && Section == ColNewOriginal)
        return QString::fromUtf8(PlanCellMarkWords(LangJapanese));
    if (Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case ColFile:
        return QStringLiteral("ファイル");
    case ColOriginal:
        return QStringLiteral("作成日");
    case ColDateTime:
        return QStringLiteral("更新日");
    case ColNewOriginal:
        return QStringLiteral("新しい作成日");
    case ColCamera:
        return QStringLiteral("カメラ");
    default:
        return {};
    }
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void TFileListModel::sort(int Column, Qt::SortOrder Order) {
    // The text a row sorts by in Column.
    const auto Key = [this, Column](const TFileRow& R) -> std::string_view {
        switch (Column) {
        case ColFile:
            return R.Rec.FileName;
        case ColOriginal:
            return R.Original.View();
        case ColDateTime:
            return R.DateTime.View();
        case ColNewOriginal:
            return R.NewOriginal;
        case ColCamera:
            return R.Camera;
        default:
            return {};
        }
    };
    std::vector<std::size_t> Ranked(FRows.size());
    std::iota(Ranked.begin(), Ranked.end(), std::size_t(0));
    const bool Down = Order == Qt::DescendingOrder && Column >= 0;
    std::stable_sort(Ranked.begin(), Ranked.end(), [&](std::size_t A, std::size_t B) {
        const TFileRow& Ra = FRows[A];
        const TFileRow& Rb = FRows[B];
        if (Column >= 0 && Column < ColCount) {
            const int C = Key(Ra).compare(Key(Rb));
            if (C != 0)
                return Down ? C > 0 : C < 0;
        }
        return Ra.ScanIndex < Rb.ScanIndex;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> Where(FRows.size());
    std::vector<TFileRow> Sorted;
    Sorted.reserve(FRows.capacity());
    for (std::size_t K = 0; K < Ranked.size(); ++K) {
        Where[Ranked[K]] = int(K);
        Sorted.push_back(std::move(FRows[Ranked[K]]));
    }
    FRows.swap(Sorted);
    const QModelIndexList From = persistentIndexList();
    QModelIndexList To;
    To.reserve(From.size());
    for (const QModelIndex& I : From)
        To.push_back(I.isValid() ? index(Where[std::size_t(I.row())], I.column()) : I);
    changePersistentIndexList(From, To);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
