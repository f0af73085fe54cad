// The walk of an EXIF TIFF block for its dates; the layout is drawn in
// TiffCopies.h.
#include "exif/TiffCopies.h"

#include <algorithm>
#include <cstdio>
#include <set>

// Finds the dates, time zones and GPS stamps in an EXIF TIFF block held in memory and reports each
// with its text and its place in the file. TiffReader settles the byte order, WalkTiffDates
// follows the directory offsets through ReadTiffIfd and gathers raw entries, and MainTiffCopies
// gives each a kind and hands it to TiffDateCopy or TiffGpsCopies. Those two ask TBlockMap where
// the value lies. Entry offsets count from the TIFF header, so the map passed in must start at the
// same byte as the reader.
TBlockMap TBlockMap::Whole(std::uint64_t FileOffset, std::uint64_t Length) {
    TBlockMap M;
    M.Add(FileOffset, Length);
    return M;
}

// FSize before the addition is the new piece's position, so the order of calls is the order of the
// block. Pieces of 100 and 50 bytes get positions 0 and 100.
void TBlockMap::Add(std::uint64_t FileOffset, std::uint64_t Length) {
    FPieces.push_back(TPiece{FSize, FileOffset, Length});
    FSize += Length;
}

// Positions in the new map start again at 0. With 100 bytes at file offset 1000 and 50 at 5000,
// Tail(120) drops the first piece and keeps 30 bytes at 5020.
TBlockMap TBlockMap::Tail(std::uint64_t From) const {
    TBlockMap M;
    for (const TPiece& P : FPieces) {
        if (P.Pos + P.Length <= From)
            continue;
        const std::uint64_t Skip = From > P.Pos ? From - P.Pos : 0;
        M.Add(P.File + Skip, P.Length - Skip);
    }
    return M;
}

// With those same pieces At(110, 20) is 5010, while At(90, 20) is -1: only 10 bytes are left in
// the first piece. The comparisons subtract instead of adding, so a huge Pos or Count cannot wrap
// round.
std::int64_t TBlockMap::At(std::uint64_t Pos, std::uint64_t Count) const {
    for (const TPiece& P : FPieces) {
        if (Pos < P.Pos || Pos - P.Pos >= P.Length)
            continue;
        // Inside this piece: all Count bytes must be too.
        if (Count > P.Length - (Pos - P.Pos))
            return -1;
        const std::uint64_t File = P.File + (Pos - P.Pos);
        return File > std::uint64_t(INT64_MAX) ? -1 : std::int64_t(File);
    }
    return -1;
}

std::vector<TTiffEntry> ReadTiffIfd(const ByteReader& R, std::uint64_t Offset) {
    std::uint64_t Needed = 0;
    return ReadTiffIfd(R, Offset, Needed);
}

std::vector<TTiffEntry> ReadTiffIfd(const ByteReader& R, std::uint64_t Offset,
                                    std::uint64_t& Needed) {
    std::vector<TTiffEntry> Out;
    // Needed is raised before each bounds check, so it tells how far to read even when the
    // directory is cut off and no entries come back.
    Needed = std::max(Needed, Offset + 2);
    if (!R.Has(Offset, 2))
        return Out;
    const std::uint16_t N = R.U16(Offset);
    Needed = std::max(Needed, Offset + 2 + std::uint64_t(N) * 12 + 4);
    if (N > MaxTiffEntries || !R.Has(Offset + 2, std::uint64_t(N) * 12))
        return Out;
    static constexpr std::uint8_t TypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (std::uint16_t I = 0; I < N; ++I) {
        const std::uint64_t E = Offset + 2 + std::uint64_t(I) * 12;
        TTiffEntry T;
        T.Tag = R.U16(E);
        T.Type = R.U16(E + 2);
        T.Count = R.U32(E + 4);
        const std::uint64_t Size =
            std::uint64_t(T.Type < 13 ? TypeSize[T.Type] : 0) * std::uint64_t(T.Count);
        // A value of up to 4 bytes sits in the entry itself; a longer one is pointed to. A LONG of
        // count 1 gives E + 8, a 20-byte date the offset stored there. Whether the value lies
        // inside the block is not checked here.
        T.Value = Size <= 4 ? E + 8 : R.U32(E + 8);
        Out.push_back(T);
    }
    return Out;
}

TTiffDates WalkTiffDates(const ByteReader& R) {
    TTiffDates Out;
    const std::uint64_t First = R.U32(4);
    std::set<std::uint64_t> Seen;
    std::vector<std::pair<std::uint64_t, int>> Todo{{First, 0}}; // 0 IFD0, 1 Exif, 2 GPS, 3 IFD1
    while (!Todo.empty()) {
        const auto [Ifd, Which] = Todo.back();
        Todo.pop_back();
        // A directory reached a second time by any route is skipped and keeps its first role,
        // which is what ends a loop of offsets.
        if (!Seen.insert(Ifd).second)
            continue;
        const std::vector<TTiffEntry> Entries = ReadTiffIfd(R, Ifd, Out.Needed);
        // IFD1 follows IFD0's entries: its offset is the word after them.
        if (Which == 0 && !Entries.empty())
            if (const std::uint64_t Next = R.U32(Ifd + 2 + 12 * std::uint64_t(Entries.size()));
                Next != 0)
                Todo.emplace_back(Next, 3);
        for (const TTiffEntry& E : Entries) {
            const bool Value = (Which == 3 && E.Tag == 0x0132) || (Which == 2) ||
                               (Which == 0 && E.Tag == 0x0132) || Which == 1;
            // Count is a number of values, not bytes: the three rationals of GPSTimeStamp have
            // Count 3 but take 24 bytes, hence the minimum. The limit of 64 keeps long values,
            // such as a maker note, from inflating Needed.
            if (Value && E.Count < 64)
                Out.Needed = std::max(Out.Needed, E.Value + std::max<std::uint64_t>(E.Count, 24));
            if (Which == 3 && E.Tag == 0x0132)
                Out.Ifd1.push_back(E);
            else if (Which == 0 && E.Tag == 0x8769)
                Todo.emplace_back(R.U32(E.Value), 1);
            else if (Which == 0 && E.Tag == 0x8825)
                Todo.emplace_back(R.U32(E.Value), 2);
            else if ((Which == 0 && E.Tag == 0x0132) ||
                     (Which == 1 && (E.Tag == 0x9003 || E.Tag == 0x9004 || E.Tag == 0x9010 ||
                                     E.Tag == 0x9011 || E.Tag == 0x9012)))
                Out.Dates.push_back(E);
            else if (Which == 2 && (E.Tag == 0x001D || E.Tag == 0x0007))
                Out.Gps.push_back(E);
        }
    }
    return Out;
}

bool TiffReader(std::span<const std::uint8_t> Tiff, ByteReader& R) {
    const ByteReader T(Tiff);
    // The length is given because the header holds a zero byte, at which a plain literal would
    // end. R is left untouched when neither header matches.
    if (T.Equals(0, std::string_view("MM\0*", 4)))
        R = ByteReader(Tiff, true);
    else if (T.Equals(0, std::string_view("II*\0", 4)))
        R = ByteReader(Tiff, false);
    else
        return false;
    return true;
}

std::optional<TDateCopy> TiffDateCopy(const ByteReader& R, const TBlockMap& Map,
                                      const TTiffEntry& E, TFieldKind Kind,
                                      TFieldContainer Container, std::string Place) {
    const bool Zone = IsZoneKind(Kind);
    const std::uint32_t Need = Zone ? 7 : 20;
    if (!R.Has(E.Value, Need))
        return std::nullopt;
    TDateCopy C;
    C.Kind = Kind;
    C.Container = Container;
    C.Place = std::move(Place);
    // A zone must have exactly 7 bytes ("+09:00" and its zero), while a date may be declared
    // longer than 20 as long as its 20th byte is zero.
    const bool Fits =
        E.Type == 2 && (Zone ? E.Count == 7 : E.Count >= 20) && R.U8(E.Value + Need - 1) == 0;
    const std::span<const std::uint8_t> B = R.Bytes(E.Value, Need - 1);
    C.Value = std::string(reinterpret_cast<const char*>(B.data()), B.size());
    // The text and its zero byte in one piece of the file.
    C.Offset = Map.At(E.Value, Need);
    C.Length = Need - 1;
    // A split value is still listed, at the place of its first byte. This is tested before the
    // text, so a split value that is also malformed counts as AcrossExtents.
    if (C.Offset < 0) {
        C.Offset = Map.At(E.Value, 1);
        C.Kept = TCopyKept::AcrossExtents;
    } else if (!Fits || !FieldTextValid(Zone ? TFieldEncoding::ExifZone : TFieldEncoding::ExifDate,
                                        C.Value)) {
        C.Kept = TCopyKept::NotAText;
    }
    return C;
}

void TiffGpsCopies(const ByteReader& R, const TBlockMap& Map, TFieldContainer Container,
                   const TTiffDates& D, TDateCopies& Out) {
    for (const TTiffEntry& E : D.Gps) {
        TDateCopy C;
        C.Kind = TFieldKind::None;
        C.Container = Container;
        C.Offset = Map.At(E.Value, 1);
        C.Kept = TCopyKept::GpsUtc;
        if (E.Tag == 0x001D) {
            const std::span<const std::uint8_t> B = R.Bytes(E.Value, std::min(E.Count, 10u));
            C.Value = std::string(reinterpret_cast<const char*>(B.data()), B.size());
            C.Length = std::uint32_t(B.size());
            C.Place = "EXIF GPSDateStamp";
        } else {
            // Three rationals: hours, minutes, seconds (UTC).
            char Text[48] = "";
            if (E.Type == 5 && E.Count == 3 && R.Has(E.Value, 24)) {
                double V[3];
                for (int I = 0; I < 3; ++I) {
                    // Numerator and denominator are 4 bytes each: the seconds (I = 2) are read at
                    // Value + 16 and Value + 20, and 75/2 gives 37.5.
                    const std::uint32_t Num = R.U32(E.Value + 8 * std::uint64_t(I));
                    const std::uint32_t Den = R.U32(E.Value + 8 * std::uint64_t(I) + 4);
                    V[I] = Den == 0 ? 0 : double(Num) / double(Den);
                }
                std::snprintf(Text, sizeof Text, "%02d:%02d:%02g", int(V[0]), int(V[1]), V[2]);
            }
            C.Value = Text;
            C.Length = 24;
            C.Place = "EXIF GPSTimeStamp";
        }
        Out.Copies.push_back(std::move(C));
    }
}

void MainTiffCopies(const ByteReader& R, const TBlockMap& Map, TFieldContainer Container,
                    TDateCopies& Out) {
    const TTiffDates D = WalkTiffDates(R);
    for (const TTiffEntry& E : D.Dates) {
        // The last case stands for 0x9012 only because WalkTiffDates lets no other tag into Dates.
        // A tag added there needs its own case here.
        const TFieldKind Kind = E.Tag == 0x9003   ? TFieldKind::DateTimeOriginal
                                : E.Tag == 0x0132 ? TFieldKind::DateTime
                                : E.Tag == 0x9004 ? TFieldKind::DateTimeDigitized
                                : E.Tag == 0x9011 ? TFieldKind::OffsetTimeOriginal
                                : E.Tag == 0x9010 ? TFieldKind::OffsetTime
                                                  : TFieldKind::OffsetTimeDigitized;
        if (std::optional<TDateCopy> C =
                TiffDateCopy(R, Map, E, Kind, Container, std::string("EXIF ") + FieldName(Kind))) {
            // The file's own EXIF dates: written with --exif-only too.
            C->Exif = true;
            Out.Copies.push_back(std::move(*C));
        }
    }
    for (const TTiffEntry& E : D.Ifd1)
        if (std::optional<TDateCopy> C = TiffDateCopy(R, Map, E, TFieldKind::Ifd1DateTime,
                                                      Container, "EXIF IFD1 DateTime")) {
            C->Exif = true;
            Out.Copies.push_back(std::move(*C));
        }
    TiffGpsCopies(R, Map, Container, D, Out);
}
