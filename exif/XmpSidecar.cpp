#include "exif/XmpSidecar.h"

#include "exif/DateField.h"
#include "exif/WriteBatch.h"
#include "platform/TFileHandle.h"
#include "util/MyCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

bool Blank(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// Text from At on, past white space.
std::size_t SkipBlanks(std::string_view Text, std::size_t At) {
    while (At < Text.size() && Blank(Text[At]))
        ++At;
    return At;
}

bool StartsAt(std::string_view Text, std::size_t At, std::string_view What) {
    return At <= Text.size() && Text.substr(At, What.size()) == What;
}

// Where the packet proper starts: past a byte order mark, white space and
// an XML declaration; npos when the text does not start as a sidecar.
std::size_t PacketStart(std::string_view Text) {
    std::size_t At = StartsAt(Text, 0, "\xEF\xBB\xBF") ? 3 : 0;
    At = SkipBlanks(Text, At);
    if (StartsAt(Text, At, "<?xml")) {
        const std::size_t End = Text.find("?>", At);
        if (End == std::string_view::npos)
            return std::string_view::npos;
        At = SkipBlanks(Text, End + 2);
    }
    for (const std::string_view Open : {"<?xpacket", "<x:xmpmeta", "<x:xapmeta"})
        if (StartsAt(Text, At, Open))
            return At;
    return std::string_view::npos;
}

// The date text a cell shows of an ISO 8601 value: its wall time, at a
// precision of minutes or finer; empty otherwise.
std::string CellText(std::string_view Value) {
    TIsoDate D;
    if (!ParseIsoDate(Value, D) || D.Precision < TIsoDate::TPrecision::Minute)
        return {};
    char B[32];
    std::snprintf(B, sizeof B, "%04d:%02d:%02d %02d:%02d:%02d", D.Year, D.Month, D.Day, D.Hour,
                  D.Minute, D.Second);
    return B;
}

// The cell a property's date stands for and its rank there (lower first);
// the cell -1 for none. xmp:CreateDate stands for two cells.
struct TCellRank {
    int Cell;
    int Rank;
};
int CellsOf(TFieldKind Kind, TCellRank (&Out)[2]) {
    switch (Kind) {
    case TFieldKind::XmpDateTimeOriginal:
        Out[0] = {0, 0};
        return 1;
    case TFieldKind::XmpDateCreated:
        Out[0] = {0, 1};
        return 1;
    case TFieldKind::XmpCreateDate:
        Out[0] = {0, 2};
        Out[1] = {2, 1};
        return 2;
    case TFieldKind::XmpModifyDate:
        Out[0] = {1, 0};
        return 1;
    case TFieldKind::XmpTiffDateTime:
        Out[0] = {1, 1};
        return 1;
    case TFieldKind::XmpDateTimeDigitized:
        Out[0] = {2, 0};
        return 1;
    default:
        return 0;
    }
}

std::string& CellOf(TDateTexts& T, int Cell) {
    return Cell == 0 ? T.Original : Cell == 1 ? T.DateTime : T.Digitized;
}

// Puts each value into the cells it stands for where it ranks better than
// what the cell holds (Best: the rank of each cell's text so far).
void Place(TDateTexts& T, int (&Best)[3], TFieldKind Kind, std::string_view Value) {
    TCellRank Cells[2];
    const int N = CellsOf(Kind, Cells);
    for (int I = 0; I < N; ++I) {
        const auto [Cell, Rank] = Cells[I];
        if (Rank >= Best[Cell])
            continue;
        std::string Text = CellText(Value);
        if (Text.empty())
            continue;
        Best[Cell] = Rank;
        CellOf(T, Cell) = std::move(Text);
    }
}

} // namespace

bool IsXmpPath(std::string_view Path) {
    return LowerExtension(Path) == ".xmp";
}

bool IsXmpPacketText(std::string_view Text) {
    const std::size_t Start = PacketStart(Text);
    if (Start == std::string_view::npos)
        return false;
    // Nothing but white space and zero bytes after the packet's end.
    std::size_t End = Text.size();
    while (End > Start && (Blank(Text[End - 1]) || Text[End - 1] == '\0'))
        --End;
    const std::string_view Body = Text.substr(Start, End - Start);
    if (Body.starts_with("<?xpacket")) {
        const std::size_t Last = Body.rfind("<?xpacket");
        return Last != 0 && Body.substr(Last).starts_with("<?xpacket end=") && Body.ends_with("?>");
    }
    return Body.ends_with(Body.starts_with("<x:xmpmeta") ? "</x:xmpmeta>" : "</x:xapmeta>");
}

bool LooksLikeXmpSidecar(TExifSource& Source) {
    // Enough for a byte order mark, some white space, an XML declaration
    // and the opening of the packet.
    std::uint8_t Head[256];
    const std::size_t N = std::size_t(std::min<std::uint64_t>(Source.Length(), sizeof Head));
    if (N < 10 || !Source.ReadAt(0, Head, N))
        return false;
    const std::string_view Text(reinterpret_cast<const char*>(Head), N);
    return PacketStart(Text) != std::string_view::npos;
}

TSidecarRead ReadSidecarCopies(TExifSource& Source, TDateCopies& Out) {
    Out = TDateCopies{};
    const std::uint64_t Length = Source.Length();
    if (Length > MaxSidecarBytes)
        return TSidecarRead::NotSidecar;
    std::string Text(std::size_t(Length), '\0');
    if (Length > 0 && !Source.ReadAt(0, reinterpret_cast<std::uint8_t*>(Text.data()), Text.size()))
        return Source.Failed() ? TSidecarRead::IoError : TSidecarRead::NotSidecar;
    if (!IsXmpPacketText(Text))
        return TSidecarRead::NotSidecar;
    FindXmpPacketCopies(Text, 0, Out);
    for (const TDateCopy& C : Out.Copies)
        if (C.Kept == TCopyKept::No)
            return TSidecarRead::Ok;
    return TSidecarRead::NoDates;
}

bool ReadSidecarFile(const std::string& FileName, TDatenOffset& Rec, TDateTexts& Texts,
                     TSkipReason& Why, int& Error, std::string& ErrorText, TDateCopies* Found) {
    Why = TSkipReason::None;
    Error = 0;
    ErrorText.clear();
    TFileHandle File;
    TFileStamp Stamp;
    const auto Failed = [&] { return CannotOpen(File, Why, Error, ErrorText); };
    if (!File.Open(FileName, TFileMode::Read) || !File.Stamp(Stamp))
        return Failed();
    TFileSource Source(File, std::uint64_t(Stamp.Size));
    TDateCopies Copies;
    switch (ReadSidecarCopies(Source, Copies)) {
    case TSidecarRead::Ok:
        break;
    case TSidecarRead::IoError:
        return Failed();
    case TSidecarRead::NotSidecar:
        Why = TSkipReason::NotSidecar;
        return false;
    case TSidecarRead::NoDates:
        Why = TSkipReason::NoSidecarDates;
        return false;
    }
    Rec = TDatenOffset{};
    Rec.FileName = FileName;
    Rec.Device = Stamp.Device;
    Rec.Inode = Stamp.Inode;
    Rec.Length = Stamp.Size;
    Rec.Sidecar = true;
    Texts = TDateTexts{};
    int Best[3] = {99, 99, 99};
    for (const TDateCopy& C : Copies.Copies)
        if (C.Kept == TCopyKept::No)
            Place(Texts, Best, C.Kind, C.Value);
    if (Found != nullptr)
        *Found = std::move(Copies);
    return true;
}

TDateTexts SidecarTextsAfter(const TDateTexts& Before, const std::vector<TFieldWrite>& Fields) {
    TDateTexts T = Before;
    int Best[3] = {99, 99, 99};
    for (const TFieldWrite& F : Fields)
        Place(T, Best, F.Field, F.New);
    return T;
}
