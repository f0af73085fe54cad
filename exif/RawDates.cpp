// The reader of TIFF-based files, CR3, RW2 and RAF; the layouts are drawn
// in RawDates.h.
#include "exif/RawDates.h"

#include "exif/CameraClock.h"
#include "exif/QuickTimeDates.h"
#include "exif/WriteBatch.h"
#include "platform/ByteReader.h"
#include "platform/TFileHandle.h"
#include "util/MyCommon.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>

namespace {

// Bounds for a crafted file: far beyond what any camera writes.
constexpr std::uint32_t MaxEntries = 1024;   // entries of one directory
// The count belongs to one TTiffWalk object, and a directory that turns out unreadable counts too.
// Together with the set of seen offsets it bounds a walk whose pointers lead on and on.
constexpr int MaxDirectories = 64;           // directories of one TIFF block
// Also the limit for the Photoshop resources read for their IPTC digest. A block above 4194304
// bytes is skipped whole, not read in part.
constexpr std::uint64_t MaxPacket = 4 << 20; // an XMP packet, an IPTC block read whole
// Unlike MaxPacket this one truncates: of a longer note the first 1048576 bytes are scanned and
// the rest is ignored.
constexpr std::uint64_t MaxNote = 1 << 20;   // a maker note scanned for date texts
constexpr int MaxNoteDates = 16;
// One budget for the three nested box loops of ReadCr3 together, so deep nesting cannot multiply
// the work.
constexpr int MaxBoxes = 4096;

// Size of one value of each field type: TIFF 6.0's 1-12, 13 IFD, BigTIFF's
// 16 LONG8, 17 SLONG8, 18 IFD8.
constexpr std::uint32_t TypeSize[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};

// Joins two 32-bit reads, each already in the reader's byte order, so only the order of the halves
// is left to choose. Little-endian bytes 08 00 00 00 00 00 00 00 give A = 8 and B = 0, hence 8; in
// a big-endian file the same number has A = 0 and B = 8.
std::uint64_t U64(const ByteReader& R, std::uint64_t At) {
    const std::uint64_t A = R.U32(At), B = R.U32(At + 4);
    return R.BigEndian() ? (A << 32) | B : (B << 32) | A;
}

// Source seen from Start for Length bytes: a JPEG inside a RAW file read
// by the JPEG readers, whose offsets are then moved back by Start.
class TWindowSource final : public TExifSource {
public:
    // Start and Length are taken as given: a window reaching past the source can be built, and
    // reads there are left to the source to refuse. The source is held by reference and must
    // outlive the window.
    TWindowSource(TExifSource& Source, std::uint64_t Start, std::uint64_t Length)
        : FSource(Source), FStart(Start), FLength(Length) {}
    std::uint64_t Length() const override { return FLength; }
    bool ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) override {
        // Written with a subtraction so that a huge Offset or Count cannot wrap round: with a
        // length of 100, Offset 90 and Count 20 compare 20 with 10 and are refused. Such a refusal
        // leaves FFailed alone, since a bad offset in the file is no read error.
        if (Offset > FLength || Count > FLength - Offset)
            return false;
        const bool Ok = FSource.ReadAt(FStart + Offset, To, Count);
        // Takes over the failure state of the source below, so that a walk over the window stops
        // on a real read error just as it would on the file itself.
        FFailed = FSource.Failed();
        return Ok;
    }

private:
    TExifSource& FSource;
    std::uint64_t FStart, FLength;
};

// Count bytes at Offset of Source; empty when they do not all lie in it.
std::vector<std::uint8_t> ReadBytes(TExifSource& Source, std::uint64_t Offset,
                                    std::uint64_t Count) {
    // The range is checked before the resize, so a false count in a file cannot ask for more
    // memory than the file is long. An empty result can mean out of range, a failed read or a
    // Count of 0; callers that must tell a read error ask the source's Failed().
    std::vector<std::uint8_t> B;
    const std::uint64_t Length = Source.Length();
    if (Offset > Length || Count > Length - Offset)
        return B;
    B.resize(std::size_t(Count));
    if (!Source.ReadAt(Offset, B.data(), B.size()))
        B.clear();
    return B;
}

std::string AsText(const std::vector<std::uint8_t>& B) {
    return std::string(B.begin(), B.end());
}

// Which directory an IFD is to the walk.
enum class TIfd : std::uint8_t { Ifd0, Next, Sub, Exif, Gps };

// One decoded directory entry. ReadIfd fills it, and the later readers fetch the bytes through At
// without caring whether the value sat in the entry itself or elsewhere in the block.
struct TEntry {
    std::uint16_t Tag = 0, Type = 0;
    std::uint64_t Count = 0;
    // Counts from the start of the walk's source, which for a nested block is a window; it is 0
    // when the value does not lie inside. Test Inside before reading here.
    std::uint64_t At = 0;    // file offset of the value bytes
    std::uint64_t Size = 0;  // Count x the size of one value
    bool Inside = false;     // the value lies wholly inside the file
    // Filled from the entry's own field. For types of two bytes and more it is 0 when the values
    // did not fit there, so an array stored elsewhere has to be read through Numbers.
    std::uint64_t Value = 0; // the first value of a SHORT, LONG or LONG8
};

// The walk of one TIFF block: a file's whole TIFF structure, or a CR3's
// CMT block, or the EXIF block of an embedded JPEG.
class TTiffWalk {
public:
    // Base is where the TIFF header lies in Source, and the offsets in the directories count from
    // it. Out is shared with other walks and appended to, not cleared; Prefix goes in front of the
    // Place text of the copies.
    TTiffWalk(TExifSource& Source, std::uint64_t Base, bool BigEndian, bool Big, TRawDates& Out,
              std::string Prefix)
        : FSource(Source), FBase(Base), FBigEndian(BigEndian), FBig(Big), FOut(Out),
          FPrefix(std::move(Prefix)) {}

    // Walks the directory at Offset (from the block's header) as Which,
    // and everything it points to.
    void Walk(std::uint64_t Offset, TIfd Which) {
        // A first-in, first-out queue instead of recursion: Act appends the directories it finds,
        // and they are read after those already waiting. Depth therefore costs no stack.
        std::vector<std::pair<std::uint64_t, TIfd>> Todo{{Offset, Which}};
        int Next = 1;
        while (!Todo.empty() && FDone < MaxDirectories) {
            // Copied out rather than bound by reference, because the erase below and the appends
            // in Act would leave a reference to the front element pointing at something else.
            const auto [Ifd, Kind] = Todo.front();
            Todo.erase(Todo.begin());
            // Offset 0 means that there is no directory. The insert fails for an offset met
            // before, which ends loops such as an IFD1 whose next offset leads back to IFD0; a
            // directory reached by two ways keeps the kind of the first.
            if (Ifd == 0 || !FSeen.insert(Ifd).second)
                continue;
            ++FDone;
            std::uint64_t After = 0;
            std::vector<TEntry> Entries;
            if (!ReadIfd(Ifd, Entries, After))
                continue;
            // Only the main chain is followed by its next offsets. An Exif, GPS or sub directory
            // has its next offset ignored, so nothing behind it is mistaken for IFD1.
            if ((Kind == TIfd::Ifd0 || Kind == TIfd::Next) && After != 0)
                Todo.emplace_back(After, TIfd::Next);
            // Numbers the chain after IFD0 as IFD1, IFD2 and so on, for the place names. A
            // directory that could not be read has left the loop before this and takes no number.
            const int Number = Kind == TIfd::Next ? Next++ : 0;
            Act(Entries, Kind, Number, Todo);
            if (FSource.Failed())
                return;
        }
    }

private:
    // Reads count, entries and next offset in one layout for both formats. It returns false when
    // no directory can be read there; single entries that make no sense are dropped while the
    // others are kept.
    bool ReadIfd(std::uint64_t Ifd, std::vector<TEntry>& Out, std::uint64_t& After) {
        const std::uint64_t Length = FSource.Length();
        // Classic TIFF has a 2-byte count, 12-byte entries and a 4-byte next offset; BigTIFF has
        // 8, 20 and 8.
        const std::uint64_t CountSize = FBig ? 8 : 2, EntrySize = FBig ? 20 : 12;
        if (Ifd > Length || FBase > Length - Ifd)
            return false;
        const std::uint64_t At = FBase + Ifd;
        const std::vector<std::uint8_t> Head = ReadBytes(FSource, At, CountSize);
        if (Head.empty())
            return false;
        const ByteReader H(Head, FBigEndian);
        const std::uint64_t N = FBig ? U64(H, 0) : H.U16(0);
        // This bound comes before N is multiplied by the entry size, so the product cannot
        // overflow: at most 1024 x 20 = 20480 bytes of entries are read.
        if (N == 0 || N > MaxEntries)
            return false;
        const std::vector<std::uint8_t> Body =
            ReadBytes(FSource, At + CountSize, N * EntrySize + (FBig ? 8 : 4));
        // A directory cut short by the file's end: its entries without the
        // next offset.
        const std::vector<std::uint8_t> Entries =
            Body.empty() ? ReadBytes(FSource, At + CountSize, N * EntrySize) : Body;
        if (Entries.empty())
            return false;
        const ByteReader R(Entries, FBigEndian);
        // The next offset follows the last entry: three classic entries take 36 bytes, so it is
        // read at 36 of a 40-byte body. With a body cut short it becomes 0, which ends the chain.
        After = Body.empty() ? 0 : FBig ? U64(R, N * EntrySize) : R.U32(N * EntrySize);
        for (std::uint64_t I = 0; I < N; ++I) {
            const std::uint64_t E = I * EntrySize;
            TEntry T;
            T.Tag = R.U16(E);
            T.Type = R.U16(E + 2);
            // The range test has to stand before the table lookup, which has 19 places. The types
            // 14 and 15 have size 0 there and are dropped like unknown ones.
            if (T.Type == 0 || T.Type > 18 || TypeSize[T.Type] == 0)
                continue;
            T.Count = FBig ? U64(R, E + 4) : R.U32(E + 4);
            // Tag and type take 4 bytes and the count 4 or 8, so the value field begins at 8 or 12
            // of the entry and is itself 4 or 8 bytes wide.
            const std::uint64_t FieldAt = E + (FBig ? 12 : 8), FieldSize = FBig ? 8 : 4;
            // Count x size without a wrap: a count beyond 2^40 is no value
            // of any file this reader takes.
            if (T.Count > (std::uint64_t(1) << 40))
                continue;
            T.Size = T.Count * TypeSize[T.Type];
            // A value that fits the field is stored in it instead of an offset. In a classic file
            // two SHORTs (4 bytes) sit in the field, while three (6 bytes) are found through an
            // offset.
            if (T.Size <= FieldSize) {
                T.At = At + CountSize + FieldAt;
                T.Inside = true;
            } else {
                const std::uint64_t Off = FBig ? U64(R, FieldAt) : R.U32(FieldAt);
                // Offset, base and size are taken off the length one after another, and each test
                // guards the subtraction of the next. Adding them up instead could wrap and let a
                // value beyond the end pass.
                T.Inside = Off <= Length && FBase <= Length - Off && T.Size <= Length - FBase - Off;
                T.At = T.Inside ? FBase + Off : 0;
            }
            // A short value is stored at the left of its field, so it must be read at its own
            // width. A big-endian SHORT 6 is stored as 00 06 00 00: two bytes give 6, four would
            // give 393216.
            switch (TypeSize[T.Type]) {
            case 2:
                T.Value = T.Size <= FieldSize ? R.U16(FieldAt) : 0;
                break;
            case 4:
                T.Value = T.Size <= FieldSize ? R.U32(FieldAt) : 0;
                break;
            case 8:
                T.Value = T.Size <= FieldSize ? U64(R, FieldAt) : 0;
                break;
            default:
                T.Value = R.U8(FieldAt);
                break;
            }
            Out.push_back(T);
        }
        return true;
    }

    // The values of an entry of SHORT, LONG, LONG8 or IFD values, at most
    // Limit of them.
    std::vector<std::uint64_t> Numbers(const TEntry& E, std::size_t Limit) {
        // Reads through At, so it serves values in the entry and values elsewhere alike. Limit
        // also bounds the read, whatever the count claims; a value outside the file or of another
        // size gives an empty list.
        std::vector<std::uint64_t> Out;
        const std::uint32_t One = TypeSize[E.Type];
        if (!E.Inside || (One != 2 && One != 4 && One != 8))
            return Out;
        const std::uint64_t N = std::min<std::uint64_t>(E.Count, Limit);
        const std::vector<std::uint8_t> B = ReadBytes(FSource, E.At, N * One);
        const ByteReader R(B, FBigEndian);
        for (std::uint64_t I = 0; I < N && !B.empty(); ++I)
            Out.push_back(One == 2 ? R.U16(I * 2) : One == 4 ? R.U32(I * 4) : U64(R, I * 8));
        return Out;
    }

    // A date or zone entry as a copy; Kind says which.
    void DateCopy(const TEntry& E, TFieldKind Kind, const std::string& Name) {
        // A further image's EXIF (a RW2's JPEG beside the file's own
        // directories): the kinds of a further image, so that a record
        // never holds one EXIF kind twice.
        if (FFurther)
            Kind = Kind == TFieldKind::DateTime              ? TFieldKind::MpfDateTime
                   : Kind == TFieldKind::DateTimeOriginal    ? TFieldKind::MpfDateTimeOriginal
                   : Kind == TFieldKind::DateTimeDigitized   ? TFieldKind::MpfDateTimeDigitized
                   : Kind == TFieldKind::OffsetTime          ? TFieldKind::MpfOffsetTime
                   : Kind == TFieldKind::OffsetTimeOriginal  ? TFieldKind::MpfOffsetTimeOriginal
                   : Kind == TFieldKind::OffsetTimeDigitized ? TFieldKind::MpfOffsetTimeDigitized
                                                             : Kind;
        // Asked after the change of kind above, so that the zone test sees the kind the copy will
        // be listed under.
        const bool Zone = IsZoneKind(Kind);
        // The text with its closing zero: 19 + 1 for \"YYYY:MM:DD HH:MM:SS\", 6 + 1 for a zone
        // such as \"+09:00\".
        const std::uint64_t Need = Zone ? 7 : 20;
        TDateCopy C;
        C.Kind = Kind;
        C.Container = TFieldContainer::TiffFile;
        C.Exif = true;
        C.Place = FPrefix + Name;
        const std::vector<std::uint8_t> B =
            E.Inside ? ReadBytes(FSource, E.At, std::min<std::uint64_t>(E.Size, Need))
                     : std::vector<std::uint8_t>();
        // A zone must have exactly its 7 bytes, while a date may have more than 20 as long as the
        // twentieth is the zero. The size of B is tested before its last byte is looked at, since
        // B may be shorter or empty.
        const bool Fits = E.Type == 2 && (Zone ? E.Count == 7 : E.Count >= 20) &&
                          B.size() == Need && B[Need - 1] == 0 && E.Size > 4;
        C.Offset = std::int64_t(E.At);
        // A value cut short is listed at the length it has.
        C.Length = std::uint32_t(std::min<std::size_t>(Need - 1, B.size()));
        C.Value = AsText(B);
        // Cuts at the first zero; where there is none, find gives npos and substr keeps the whole
        // text.
        C.Value = C.Value.substr(0, C.Value.find('\0'));
        if (!Fits ||
            !FieldTextValid(Zone ? TFieldEncoding::ExifZone : TFieldEncoding::ExifDate, C.Value)) {
            // The copy stays in the list for the user to see, but it no longer counts as a date of
            // the file: ReadRawDates and ReadRawFile look for TCopyKept::No.
            C.Kept = TCopyKept::NotAText;
            // An offset of -1 stands for no position, and Rebase leaves it as it is. Without this,
            // the 0 in At would read as the start of the file.
            C.Offset = E.Inside ? C.Offset : -1;
        }
        FOut.Copies.Copies.push_back(std::move(C));
    }

    // An ASCII ISO 8601 text (DNG's PreviewDateTime): its bytes up to the
    // first zero.
    void IsoCopy(const TEntry& E, TFieldKind Kind, const std::string& Name) {
        // CellOf knows no cell for this kind, so the text is listed but does not fill a column of
        // the row.
        TDateCopy C;
        C.Kind = Kind;
        C.Container = TFieldContainer::TiffFile;
        C.Place = FPrefix + Name;
        // 64 bytes are ample for an ISO date with fraction and zone. Another type, or a value
        // outside the file, gives no bytes and ends below as NotAText.
        const std::vector<std::uint8_t> B =
            E.Inside && E.Type == 2 ? ReadBytes(FSource, E.At, std::min<std::uint64_t>(E.Size, 64))
                                    : std::vector<std::uint8_t>();
        std::string Text = AsText(B);
        Text = Text.substr(0, Text.find('\0'));
        C.Offset = std::int64_t(E.At);
        C.Length = std::uint32_t(Text.size());
        C.Value = Text;
        if (B.empty() || !FieldTextValid(TFieldEncoding::IsoDate, Text))
            C.Kept = TCopyKept::NotAText;
        FOut.Copies.Copies.push_back(std::move(C));
    }

    // The date texts of a maker note ("YYYY:MM:DD HH:MM:SS"), listed and
    // kept: the maker's layout is not ours to change.
    void NoteCopies(const TEntry& E) {
        if (!E.Inside)
            return;
        const std::vector<std::uint8_t> B =
            ReadBytes(FSource, E.At, std::min<std::uint64_t>(E.Size, MaxNote));
        int Found = 0;
        for (std::size_t I = 0; I + 19 <= B.size() && Found < MaxNoteDates; ++I) {
            // A cheap look at three places before the full check, as this runs for nearly every
            // byte of the note. In \"2024:05:01 10:20:30\" they are the digit at 0, the colon at 4
            // and the space at 10; the loop's bound of 19 bytes covers them.
            if (B[I] < '0' || B[I] > '9' || B[I + 4] != ':' || B[I + 10] != ' ')
                continue;
            const std::span<const std::uint8_t> T(B.data() + I, 19);
            if (!FieldTextValid(TFieldEncoding::ExifDate, T))
                continue;
            TDateCopy C;
            C.Kind = TFieldKind::None;
            C.Container = TFieldContainer::TiffFile;
            C.Offset = std::int64_t(E.At + I);
            C.Length = 19;
            C.Value = std::string(T.begin(), T.end());
            C.Place = FPrefix + "MakerNote date text";
            C.Kept = TCopyKept::MakerNote;
            FOut.Copies.Copies.push_back(std::move(C));
            ++Found;
            // With the loop's own step this makes 19, so the search goes on right behind the text
            // found and a date is not matched again from its middle.
            I += 18;
        }
    }

    // Takes an offset as the directory gives it, counted from the block's header, and hands it on
    // counted from the source. For a nested block that is still the window; Rebase moves the
    // result to the file afterwards.
    void Preview(std::uint64_t Offset, std::uint64_t Length) {
        const std::uint64_t Size = FSource.Length();
        if (Length < 4 || Offset > Size || FBase > Size - Offset || Length > Size - FBase - Offset)
            return;
        Candidate(FOut, FSource, FBase + Offset, Length);
    }

    void Act(const std::vector<TEntry>& Entries, TIfd Kind, int Number,
             std::vector<std::pair<std::uint64_t, TIfd>>& Todo) {
        std::uint64_t JpegAt = 0, JpegLength = 0, Compression = 0, SubType = 0;
        std::vector<std::uint64_t> Strips, StripLengths;
        // These point into Entries, which stays unchanged during the call. The IPTC block has to
        // wait for the end of the loop because its digest comes from the Photoshop entry, which
        // has the higher tag and so normally follows.
        const TEntry* Iptc = nullptr;
        const TEntry* Photoshop = nullptr;
        for (const TEntry& E : Entries) {
            const bool Main = Kind == TIfd::Ifd0;
            switch (E.Tag) {
            case 0x0132: // DateTime
                if (Main)
                    DateCopy(E, TFieldKind::DateTime, "IFD0 DateTime");
                else if (Kind == TIfd::Next)
                    DateCopy(E, TFieldKind::Ifd1DateTime,
                             "IFD" + std::to_string(Number) + " DateTime");
                break;
            case 0x9003:
                // The same tag can stand in IFD0 and in the Exif IFD. The two get different kinds,
                // so that both are listed and CellOf can prefer the one from the Exif IFD.
                if (Main || Kind == TIfd::Exif)
                    DateCopy(E,
                             Main ? TFieldKind::Ifd0DateTimeOriginal : TFieldKind::DateTimeOriginal,
                             Main ? "IFD0 DateTimeOriginal" : "ExifIFD DateTimeOriginal");
                break;
            case 0x9004:
                if (Main || Kind == TIfd::Exif)
                    DateCopy(
                        E, Main ? TFieldKind::Ifd0DateTimeDigitized : TFieldKind::DateTimeDigitized,
                        Main ? "IFD0 DateTimeDigitized" : "ExifIFD DateTimeDigitized");
                break;
            case 0x9010:
            case 0x9011:
            case 0x9012:
                if (Kind == TIfd::Exif) {
                    const TFieldKind Z = E.Tag == 0x9010   ? TFieldKind::OffsetTime
                                         : E.Tag == 0x9011 ? TFieldKind::OffsetTimeOriginal
                                                           : TFieldKind::OffsetTimeDigitized;
                    DateCopy(E, Z, std::string("ExifIFD ") + FieldName(Z));
                }
                break;
            case 0xC71B: // PreviewDateTime
                if (Main)
                    IsoCopy(E, TFieldKind::DngPreviewDateTime, "IFD0 PreviewDateTime");
                break;
            case 0x927C:
                if (Kind == TIfd::Exif)
                    NoteCopies(E);
                break;
            case 0x001D:
            case 0x0007:
                if (Kind == TIfd::Gps)
                    GpsCopy(E);
                break;
            case 0x02BC: // XMP
                // Only the main directory's packet is taken. E.At goes along as the position of
                // the packet's first byte in the source.
                if (Main && E.Inside && E.Size <= MaxPacket) {
                    const std::vector<std::uint8_t> B = ReadBytes(FSource, E.At, E.Size);
                    FindXmpPacketCopies(
                        std::string_view(reinterpret_cast<const char*>(B.data()), B.size()), E.At,
                        FOut.Copies);
                }
                break;
            case 0x83BB:
                if (Main)
                    Iptc = &E;
                break;
            case 0x8649:
                if (Main)
                    Photoshop = &E;
                break;
            case 0x010F:
            case 0x0110:
                // These become the camera's key in ReadRawFile, so padding is removed: the text
                // ends at the first zero and loses its trailing spaces. When several blocks of a
                // file carry the tag, the one walked last stays.
                if (Main && E.Type == 2 && E.Inside) {
                    std::string T =
                        AsText(ReadBytes(FSource, E.At, std::min<std::uint64_t>(E.Size, 128)));
                    T = T.substr(0, T.find('\0'));
                    while (!T.empty() && T.back() == ' ')
                        T.pop_back();
                    (E.Tag == 0x010F ? FOut.Make : FOut.Model) = T;
                }
                break;
            case 0x0112:
                // The TIFF orientations run from 1 to 8; another value is ignored and what Out
                // held before remains.
                if (Main && E.Value >= 1 && E.Value <= 8)
                    FOut.Orientation = int(E.Value);
                break;
            case 0x8769:
                if (Main)
                    for (std::uint64_t V : Numbers(E, 1))
                        Todo.emplace_back(V, TIfd::Exif);
                break;
            case 0x8825:
                if (Main)
                    for (std::uint64_t V : Numbers(E, 1))
                        Todo.emplace_back(V, TIfd::Gps);
                break;
            case 0x014A:
                // A sub directory may have sub directories of its own. Up to 16 pointers are taken
                // from one entry, and the limits of Walk hold for the whole tree.
                if (Main || Kind == TIfd::Sub || Kind == TIfd::Next)
                    for (std::uint64_t V : Numbers(E, 16))
                        Todo.emplace_back(V, TIfd::Sub);
                break;
            case 0x0201:
                JpegAt = E.Value;
                break;
            case 0x0202:
                JpegLength = E.Value;
                break;
            case 0x0103:
                Compression = E.Value;
                break;
            case 0x00FE:
                SubType = E.Value;
                break;
            case 0x0111:
                // Two are asked for only to tell one strip from several: a list of size 1 then
                // means that the image lies in a single piece, which the preview test below
                // requires.
                Strips = Numbers(E, 2);
                break;
            case 0x0117:
                StripLengths = Numbers(E, 2);
                break;
            case 0x002E: // RW2's JpgFromRaw: an EXIF JPEG of its own
                // The embedded walk runs with FNested set, so a JPEG cannot open another one
                // inside itself. The last argument makes its dates those of a further image, next
                // to the file's own.
                if (Main && !FNested && FOut.Format == TRawFormat::Rw2 && E.Inside)
                    EmbeddedJpeg(FSource, E.At, E.Size, FOut, true);
                break;
            default:
                break;
            }
        }
        // Offset and length are separate tags, and one without the other locates nothing.
        // Candidate then checks whether a JPEG really starts there.
        if (JpegAt != 0 && JpegLength != 0)
            Preview(JpegAt, JpegLength);
        // One strip of JPEG data: a preview (a reduced image where the
        // compression is DNG's JPEG, which also holds the raw data).
        if ((Compression == 6 || (Compression == 7 && (SubType & 1) != 0)) && Strips.size() == 1 &&
            StripLengths.size() == 1)
            Preview(Strips[0], StripLengths[0]);
        if (Iptc != nullptr && Iptc->Inside && Iptc->Size <= MaxPacket)
            IptcCopies(*Iptc, Photoshop);
    }

    void GpsCopy(const TEntry& E) {
        TDateCopy C;
        C.Kind = TFieldKind::None;
        C.Container = TFieldContainer::TiffFile;
        C.Offset = std::int64_t(E.At);
        // GPS times are UTC, not camera time, so they are shown but do not count as dates of the
        // file. Rebase still moves their offsets like those of other copies.
        C.Kept = TCopyKept::GpsUtc;
        if (E.Tag == 0x001D) {
            std::string T = AsText(ReadBytes(FSource, E.At, std::min<std::uint64_t>(E.Size, 10)));
            C.Value = T.substr(0, T.find('\0'));
            C.Length = std::uint32_t(C.Value.size());
            C.Place = FPrefix + "GPSDateStamp";
        } else {
            char Text[48] = "";
            // The time is three RATIONALs, 3 x 8 = 24 bytes: 10/1, 20/1 and 61/2 become
            // \"10:20:30.5\". Any other type or count leaves the text empty and the length 0.
            if (E.Type == 5 && E.Count == 3 && E.Inside) {
                const std::vector<std::uint8_t> B = ReadBytes(FSource, E.At, 24);
                const ByteReader R(B, FBigEndian);
                double V[3] = {0, 0, 0};
                for (int I = 0; I < 3 && !B.empty(); ++I) {
                    const std::uint32_t Num = R.U32(8 * std::uint64_t(I));
                    const std::uint32_t Den = R.U32(8 * std::uint64_t(I) + 4);
                    // A denominator of 0 counts as 0, because the division would give infinity or
                    // NaN, and converting those to int is undefined.
                    V[I] = Den == 0 ? 0 : double(Num) / double(Den);
                }
                std::snprintf(Text, sizeof Text, "%02d:%02d:%02g", int(V[0]), int(V[1]), V[2]);
            }
            C.Value = Text;
            C.Length = Text[0] != 0 ? 24 : 0;
            C.Place = FPrefix + "GPSTimeStamp";
        }
        FOut.Copies.Copies.push_back(std::move(C));
    }

    // The IPTC block of tag 0x83BB, with the digest Photoshop's resources
    // (0x8649) keep of it.
    void IptcCopies(const TEntry& Iptc, const TEntry* Photoshop) {
        const std::vector<std::uint8_t> B = ReadBytes(FSource, Iptc.At, Iptc.Size);
        // The digest is of interest only where the block held copies: it describes the block's
        // bytes and no longer matches once a date in them changes.
        if (!FindIptcBlockCopies(B, Iptc.At, FOut.Copies) || Photoshop == nullptr ||
            !Photoshop->Inside || Photoshop->Size > MaxPacket)
            return;
        const std::vector<std::uint8_t> P = ReadBytes(FSource, Photoshop->At, Photoshop->Size);
        const TPhotoshopIptc Found = FindPhotoshopIptc(P);
        // DigestAt counts from the start of the resources and is negative when they hold no
        // digest. The record pairs the digest's place with the range it covers, the whole IPTC
        // value.
        if (Found.DigestAt >= 0)
            FOut.Copies.Digests.push_back(
                TCopyDigest{TFieldKind::IptcDigest, std::int64_t(Photoshop->At) + Found.DigestAt,
                            std::int64_t(Iptc.At), std::uint32_t(Iptc.Size)});
    }

public:
    // A walk inside a block of the file (a JPEG's EXIF, a CMT box): it
    // follows no further embedded JPEG.
    bool FNested = false;
    // The EXIF of a further image (a RW2's JpgFromRaw).
    bool FFurther = false;

    // What the reader had found before a walk of a block whose offsets
    // count from the block: Rebase moves what the walk adds to the file's
    // offsets.
    struct TMark {
        std::size_t Copies, Digests;
        std::int64_t Preview;
    };
    // Must be taken before the nested walk, and Rebase called once after it. A second Rebase with
    // the same mark would move the same offsets twice.
    static TMark MarkOf(const TRawDates& Out) {
        return TMark{Out.Copies.Copies.size(), Out.Copies.Digests.size(), Out.PreviewOffset};
    }
    static void Rebase(TRawDates& Out, const TMark& Mark, std::uint64_t Delta) {
        const std::int64_t D = std::int64_t(Delta);
        // Only what was appended since the mark is moved; earlier copies already count from the
        // file. With a block at 5000, a copy found at 120 becomes 5120.
        for (std::size_t I = Mark.Copies; I < Out.Copies.Copies.size(); ++I) {
            TDateCopy& C = Out.Copies.Copies[I];
            if (C.Offset >= 0)
                C.Offset += D;
            if (C.TimeOffset >= 0)
                C.TimeOffset += D;
        }
        for (std::size_t I = Mark.Digests; I < Out.Copies.Digests.size(); ++I) {
            // Both ends move: the place of the digest itself and the start of the range it covers.
            Out.Copies.Digests[I].Offset += D;
            Out.Copies.Digests[I].CoverOffset += D;
        }
        // A preview chosen before the walk already has its file offset and must stay. A changed
        // offset is the sign that the walk found a larger one, counted from its block.
        if (Out.PreviewOffset != Mark.Preview && Out.PreviewOffset >= 0)
            Out.PreviewOffset += D;
    }

    // A JPEG preview at Offset: kept when it is the largest seen whose
    // bytes start as a JPEG.
    static void Candidate(TRawDates& Out, TExifSource& Source, std::uint64_t Offset,
                          std::uint64_t Length) {
        // Of two previews of equal length the first stays. The three bytes are the JPEG's start
        // marker FF D8 and the FF that opens the next marker.
        std::uint8_t Soi[3];
        if (Length <= Out.PreviewLength || !Source.ReadAt(Offset, Soi, 3) || Soi[0] != 0xFF ||
            Soi[1] != 0xD8 || Soi[2] != 0xFF)
            return;
        // A lossless JPEG (SOF3: the raw data of a CR2 or DNG) is no
        // picture the JPEG path decodes.
        std::uint8_t Head[4096];
        const std::size_t N = std::size_t(std::min<std::uint64_t>(Length, sizeof Head));
        if (!Source.ReadAt(Offset, Head, N))
            return;
        const ByteReader R(std::span<const std::uint8_t>(Head, N), true);
        // Goes from segment to segment after the start marker until the frame header tells the
        // coding. C3, C7, CB and CF are the lossless frames and reject the picture; C0, C1, C2 or
        // the start of a scan end the search and it is kept. Running out of the 4096 bytes keeps
        // it as well.
        for (std::uint64_t P = 2; P + 4 <= N;) {
            if (R.U8(P) != 0xFF)
                break;
            const std::uint8_t M = R.U8(P + 1);
            if (M == 0xC3 || M == 0xC7 || M == 0xCB || M == 0xCF)
                return;
            if (M == 0xC0 || M == 0xC1 || M == 0xC2 || M == 0xDA)
                break;
            // The stored length counts its own two bytes but not the marker's: a segment at 2 with
            // length 16 ends at 2 + 2 + 16 = 20. Even a length of 0 moves P on by 2, so the loop
            // comes to an end.
            P += 2 + R.U16(P + 2);
        }
        Out.PreviewOffset = std::int64_t(Offset);
        Out.PreviewLength = Length;
    }

    // The EXIF JPEG at Offset (Length bytes): its EXIF block's dates (the
    // file's own), its other copies (XMP, IPTC, MPF) and it as a preview.
    static void EmbeddedJpeg(TExifSource& Source, std::uint64_t Offset, std::uint64_t Length,
                             TRawDates& Out, bool Further = false) {
        // The JPEG readers see a file that starts at 0 and ends with the JPEG. What they report is
        // therefore counted from the JPEG and gets Offset added further down.
        TWindowSource Jpeg(Source, Offset, Length);
        const TExifSegment Seg = FindExifSegment(Jpeg);
        if (Seg.Reason == TSkipReason::None) {
            // The TIFF header follows the marker (2 bytes), the segment length (2) and \"Exif\"
            // with two zeros (6), 10 in all. The segment length includes itself but not the
            // marker, so 8 of it is not TIFF data. A segment at 2 of a JPEG at 1000 has its header
            // at 1012.
            const std::uint64_t Tiff = Offset + Seg.Pos + 10;
            TWindowSource Block(Source, Tiff, std::uint64_t(Seg.Length) - 8);
            std::uint8_t H[8];
            if (Block.ReadAt(0, H, 8)) {
                const ByteReader R(std::span<const std::uint8_t>(H, 8), Seg.BigEndian);
                TTiffWalk W(Block, 0, Seg.BigEndian, false, Out, "JPEG EXIF ");
                W.FNested = true;
                W.FFurther = Further;
                // Nothing but the walk may add to Out between this mark and the Rebase, which
                // moves everything new by the header's position.
                const TMark Mark = MarkOf(Out);
                W.Walk(R.U32(4), TIfd::Ifd0);
                Rebase(Out, Mark, Tiff);
            }
        }
        // Collected apart from Out, because these offsets count from the JPEG and not from the
        // TIFF header, and so need another shift than the walk's results.
        TDateCopies More;
        if (FindJpegDateCopies(Jpeg, More)) {
            for (TDateCopy& C : More.Copies) {
                // The main block's GPS and IFD1 were walked above.
                if (C.Container == TFieldContainer::ExifSegment)
                    continue;
                C.Offset += std::int64_t(Offset);
                // A copy without a separate time has a negative TimeOffset, which must stay
                // negative to keep that meaning.
                if (C.TimeOffset >= 0)
                    C.TimeOffset += std::int64_t(Offset);
                C.Place = "JPEG " + C.Place;
                Out.Copies.Copies.push_back(std::move(C));
            }
            for (TCopyDigest& D : More.Digests) {
                D.Offset += std::int64_t(Offset);
                D.CoverOffset += std::int64_t(Offset);
                Out.Copies.Digests.push_back(D);
            }
        }
        // Offset is already counted from Source, so this has to stay outside the stretch between
        // MarkOf and Rebase. Being longer than a thumbnail inside it, the JPEG itself takes the
        // preview's place when its coding allows.
        Candidate(Out, Source, Offset, Length);
    }

private:
    TExifSource& FSource;
    std::uint64_t FBase;
    bool FBigEndian, FBig;
    TRawDates& FOut;
    std::string FPrefix;
    // Offsets as the directories give them, counted from the block's header. Like FDone it lives
    // as long as the walk object, so each block gets a fresh object and a fresh budget.
    std::set<std::uint64_t> FSeen;
    int FDone = 0;
};

// ---- CR3 ---------------------------------------------------------------

constexpr std::uint8_t CanonUuid[16] = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                        0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};
constexpr std::uint8_t PreviewUuid[16] = {0xEA, 0xF4, 0x2B, 0x5E, 0x1C, 0x98, 0x4B, 0x88,
                                          0xB9, 0xFB, 0xB7, 0xDC, 0x40, 0x6E, 0x4D, 0x16};

// Start is the first byte of the box header and End the byte after the box, where its neighbour
// begins. Payload lies behind the header, and for a uuid box behind the 16 bytes of its id too.
struct TBox {
    std::uint32_t Type = 0;
    std::uint64_t Start = 0, Payload = 0, End = 0; // file offsets
    std::uint8_t Uuid[16] = {};
};

// Takes a literal of four letters with its closing zero and gives the number ReadBox gets from the
// file: \"moov\" is 0x6D6F6F76. The cast to an unsigned byte first keeps a character above 0x7F
// from spreading its sign over the upper bits.
constexpr std::uint32_t Fourcc(const char (&S)[5]) {
    return (std::uint32_t(std::uint8_t(S[0])) << 24) | (std::uint32_t(std::uint8_t(S[1])) << 16) |
           (std::uint32_t(std::uint8_t(S[2])) << 8) | std::uint32_t(std::uint8_t(S[3]));
}

// The box at At inside [At, Limit); false when it does not fit.
bool ReadBox(TExifSource& Source, std::uint64_t At, std::uint64_t Limit, TBox& B) {
    std::uint8_t H[32];
    if (At > Limit || Limit - At < 8 || !Source.ReadAt(At, H, 8))
        return false;
    const ByteReader R(std::span<const std::uint8_t>(H, 8), true);
    std::uint64_t Size = R.U32(0);
    B.Type = R.U32(4);
    B.Start = At;
    std::uint64_t Head = 8;
    // A size of 1 says that the real size follows as 64 bits, which makes the header 16 bytes
    // long; a size of 0 says that the box reaches to the end of what encloses it.
    if (Size == 1) {
        if (Limit - At < 16 || !Source.ReadAt(At + 8, H + 8, 8))
            return false;
        Size = U64(ByteReader(std::span<const std::uint8_t>(H, 16), true), 8);
        Head = 16;
    } else if (Size == 0) {
        Size = Limit - At;
    }
    // A size below the header's own would leave the callers' loops standing still, since they go
    // on at End. Past this test End lies beyond At and not beyond Limit.
    if (Size < Head || Size > Limit - At)
        return false;
    // For a uuid box of size 40 at 100, the id takes 108 to 123, so Payload is 124 and End 140.
    // Uuid is written for this type only, so callers test Type before comparing it.
    if (B.Type == Fourcc("uuid")) {
        if (Size < Head + 16 || !Source.ReadAt(At + Head, B.Uuid, 16))
            return false;
        Head += 16;
    }
    B.Payload = At + Head;
    B.End = At + Size;
    return true;
}

// A CMT block: a TIFF header and the directory it starts with, taken as
// Which.
void CmtBlock(TExifSource& Source, const TBox& B, TIfd Which, TRawDates& Out) {
    std::uint8_t H[8];
    if (B.End - B.Payload < 8 || !Source.ReadAt(B.Payload, H, 8))
        return;
    // The byte order is not known yet, so the signature is compared as bytes. The views are given
    // their length because the signature contains a zero, which would end a plain literal early.
    const ByteReader Head(std::span<const std::uint8_t>(H, 8));
    bool BigEndian = false;
    if (Head.Equals(0, std::string_view("MM\0*", 4)))
        BigEndian = true;
    else if (!Head.Equals(0, std::string_view("II*\0", 4)))
        return;
    // Offsets inside the block count from its own header, hence a window that starts at the
    // payload and a base of 0.
    TWindowSource Block(Source, B.Payload, B.End - B.Payload);
    const char* Name = Which == TIfd::Ifd0 ? "CMT1 " : Which == TIfd::Exif ? "CMT2 " : "CMT4 ";
    TTiffWalk W(Block, 0, BigEndian, false, Out, Name);
    W.FNested = true;
    const TTiffWalk::TMark Mark = TTiffWalk::MarkOf(Out);
    const ByteReader R(std::span<const std::uint8_t>(H, 8), BigEndian);
    // The box type says what the directory is, as no pointer from an IFD0 leads here. For the Exif
    // and GPS kinds Walk also ignores the next offset.
    W.Walk(R.U32(4), Which);
    TTiffWalk::Rebase(Out, Mark, B.Payload);
}

// Gathers dates from three places: the movie header boxes, an XMP packet in a top-level uuid box
// and the TIFF blocks in Canon's uuid box inside moov. The preview comes from a further uuid box
// at the top level.
void ReadCr3(TExifSource& Source, TVideoClock Clock, TRawDates& Out) {
    // The movie header times, as a video's: UTC unless told otherwise.
    TVideoDates V;
    // Only time counts from QuickTime boxes are taken over. XMP and EXIF are read below on their
    // own, so other copies of this reader are left out. On a read error nothing is copied here.
    if (ReadQuickTimeDates(Source, Clock == TVideoClock::Auto ? TVideoClock::Utc : Clock, V) !=
        TVideoRead::IoError)
        for (TDateCopy& C : V.Copies.Copies)
            if (C.Container == TFieldContainer::QuickTimeBox &&
                EncodingOf(C.Kind) == TFieldEncoding::QtCount)
                Out.Copies.Copies.push_back(std::move(C));
    const std::uint64_t Length = Source.Length();
    TBox Top;
    int Boxes = 0;
    // ReadBox returns false at the end of the file and for a box that does not fit, and either
    // ends the loop; what was found up to there stays in Out.
    for (std::uint64_t At = 0; Boxes < MaxBoxes && ReadBox(Source, At, Length, Top);
         At = Top.End, ++Boxes) {
        const bool Canon = Top.Type == Fourcc("moov");
        const bool Prvw = Top.Type == Fourcc("uuid") && std::memcmp(Top.Uuid, PreviewUuid, 16) == 0;
        if (Top.Type == Fourcc("uuid") && std::memcmp(Top.Uuid, CanonUuid, 16) != 0 && !Prvw) {
            // The XMP packet's uuid box.
            static constexpr std::uint8_t Xmp[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9,
                                                     0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94,
                                                     0x91, 0xE3, 0xAF, 0xAC};
            if (std::memcmp(Top.Uuid, Xmp, 16) == 0 && Top.End - Top.Payload <= MaxPacket) {
                const std::vector<std::uint8_t> B =
                    ReadBytes(Source, Top.Payload, Top.End - Top.Payload);
                FindXmpPacketCopies(
                    std::string_view(reinterpret_cast<const char*>(B.data()), B.size()),
                    Top.Payload, Out.Copies);
            }
        }
        if (!Canon && !Prvw)
            continue;
        TBox In;
        // The boxes inside the preview's uuid box begin 8 bytes into its payload, those of moov at
        // once. Limiting ReadBox to Top.End keeps an inner box from reaching past the outer one.
        for (std::uint64_t P = Top.Payload + (Prvw ? 8 : 0);
             Boxes < MaxBoxes && ReadBox(Source, P, Top.End, In); P = In.End, ++Boxes) {
            if (Prvw && In.Type == Fourcc("PRVW")) {
                std::uint8_t H[16];
                if (In.End - In.Payload >= 16 && Source.ReadAt(In.Payload, H, 16)) {
                    // The payload has 16 bytes ahead of the JPEG, with the JPEG's length as a
                    // big-endian number at 12. The size test above makes the subtraction of 16
                    // below unable to wrap.
                    const std::uint64_t Size =
                        ByteReader(std::span<const std::uint8_t>(H, 16), true).U32(12);
                    if (Size <= In.End - In.Payload - 16)
                        TTiffWalk::Candidate(Out, Source, In.Payload + 16, Size);
                }
                continue;
            }
            if (!(In.Type == Fourcc("uuid") && std::memcmp(In.Uuid, CanonUuid, 16) == 0))
                continue;
            TBox Cmt;
            for (std::uint64_t Q = In.Payload; Boxes < MaxBoxes && ReadBox(Source, Q, In.End, Cmt);
                 Q = Cmt.End, ++Boxes) {
                // The box name decides how its directory is read: CMT1 as IFD0, CMT2 as the Exif
                // IFD, CMT4 as GPS. Other boxes in here are passed over.
                if (Cmt.Type == Fourcc("CMT1"))
                    CmtBlock(Source, Cmt, TIfd::Ifd0, Out);
                else if (Cmt.Type == Fourcc("CMT2"))
                    CmtBlock(Source, Cmt, TIfd::Exif, Out);
                else if (Cmt.Type == Fourcc("CMT4"))
                    CmtBlock(Source, Cmt, TIfd::Gps, Out);
            }
        }
    }
}

} // namespace

// Goes by the first bytes alone, not by the file's name. The read grows from 8 to 12 to 16 bytes
// as the signatures need it, so a short file can still match the short ones; under 8 bytes the
// answer is None.
TRawFormat RawFormatOf(TExifSource& Source) {
    std::uint8_t H[16];
    if (!Source.ReadAt(0, H, 8))
        return TRawFormat::None;
    const ByteReader R(std::span<const std::uint8_t>(H, 8));
    if (R.Equals(0, std::string_view("II*\0", 4)) || R.Equals(0, std::string_view("MM\0*", 4)))
        return TRawFormat::Tiff;
    if (R.Equals(0, "IIRO") || R.Equals(0, "MMOR") || R.Equals(0, "IIRS"))
        return TRawFormat::Orf;
    if (R.Equals(0, std::string_view("IIU\0", 4)))
        return TRawFormat::Rw2;
    // The version mark alone is not enough: the next field, BigTIFF's offset size, must be 8, the
    // only width ReadIfd knows for that format.
    if ((R.Equals(0, std::string_view("II+\0", 4)) && R.U16LE(4) == 8) ||
        (R.Equals(0, std::string_view("MM\0+", 4)) && R.U16BE(4) == 8))
        return TRawFormat::BigTiff;
    if (R.Equals(4, "ftyp") && Source.ReadAt(0, H, 12) &&
        ByteReader(std::span<const std::uint8_t>(H, 12)).Equals(8, "crx "))
        return TRawFormat::Cr3;
    if (Source.ReadAt(0, H, 16) &&
        ByteReader(std::span<const std::uint8_t>(H, 16)).Equals(0, "FUJIFILMCCD-RAW "))
        return TRawFormat::Raf;
    return TRawFormat::None;
}

// Out is cleared first, so nothing of an earlier file remains. With NoDates it may still hold a
// preview, the orientation and listed copies, which LoadRawPreview relies on.
TRawRead ReadRawDates(TExifSource& Source, TVideoClock Clock, TRawDates& Out) {
    Out = TRawDates{};
    Out.Format = RawFormatOf(Source);
    // Comes before the switch because a failed read also yields None, and would otherwise be
    // reported as NotRaw.
    if (Source.Failed())
        return TRawRead::IoError;
    switch (Out.Format) {
    case TRawFormat::None:
        return TRawRead::NotRaw;
    case TRawFormat::Tiff:
    case TRawFormat::Orf:
    case TRawFormat::Rw2:
    case TRawFormat::BigTiff: {
        std::uint8_t H[16];
        const bool Big = Out.Format == TRawFormat::BigTiff;
        if (!Source.ReadAt(0, H, Big ? 16 : 8))
            return Source.Failed() ? TRawRead::IoError : TRawRead::NotRaw;
        // The signatures that lead here begin with II or MM, so one letter settles the byte order.
        const bool BigEndian = H[0] == 'M';
        const ByteReader R(std::span<const std::uint8_t>(H, 16), BigEndian);
        TTiffWalk W(Source, 0, BigEndian, Big, Out, "");
        // The first directory's offset stands at 4 in a classic header and at 8 in a BigTIFF one.
        // In the classic case only the first 8 bytes of H were read, and only those are used.
        W.Walk(Big ? U64(R, 8) : R.U32(4), TIfd::Ifd0);
        break;
    }
    case TRawFormat::Cr3:
        ReadCr3(Source, Clock, Out);
        break;
    case TRawFormat::Raf: {
        std::uint8_t H[8];
        // A RAF names its embedded JPEG by a big-endian offset at 84 and a length at 88. The
        // file's dates are taken from that JPEG, so they keep the ordinary EXIF kinds and not
        // those of a further image.
        if (!Source.ReadAt(84, H, 8))
            return Source.Failed() ? TRawRead::IoError : TRawRead::NotRaw;
        const ByteReader R(std::span<const std::uint8_t>(H, 8), true);
        const std::uint64_t At = R.U32(0), Length = R.U32(4);
        if (At <= Source.Length() && Length <= Source.Length() - At && Length > 0)
            TTiffWalk::EmbeddedJpeg(Source, At, Length, Out);
        break;
    }
    }
    // The readers give up quietly on a failed read, so their results may be incomplete. This check
    // keeps such a part from passing for the whole.
    if (Source.Failed())
        return TRawRead::IoError;
    // One copy marked No is enough. A file with nothing but GPS times, maker note texts or
    // unreadable dates ends as NoDates.
    for (const TDateCopy& C : Out.Copies.Copies)
        if (C.Kept == TCopyKept::No)
            return TRawRead::Ok;
    return TRawRead::NoDates;
}

// ---- Files -----------------------------------------------------------------

namespace {

// The cell of a row (0 作成日, 1 更新日, 2 Digitized) a kind's date stands
// for, and its rank there: the Exif IFD's first, then IFD0's, then a
// further image's; -1 for none.
std::pair<int, int> CellOf(TFieldKind Kind) {
    // A lower rank wins. An Ifd1DateTime has no cell, so a thumbnail's date does not stand for the
    // file; the second column has no rank 1, since DateTime itself is IFD0's.
    switch (Kind) {
    case TFieldKind::DateTimeOriginal:
        return {0, 0};
    case TFieldKind::Ifd0DateTimeOriginal:
        return {0, 1};
    case TFieldKind::MpfDateTimeOriginal:
        return {0, 2};
    case TFieldKind::DateTime:
        return {1, 0};
    case TFieldKind::MpfDateTime:
        return {1, 2};
    case TFieldKind::DateTimeDigitized:
        return {2, 0};
    case TFieldKind::Ifd0DateTimeDigitized:
        return {2, 1};
    case TFieldKind::MpfDateTimeDigitized:
        return {2, 2};
    default:
        return {-1, 0};
    }
}

} // namespace

const std::vector<std::string> RawExtensions = {".dng", ".cr2", ".cr3", ".nef", ".nrw",
                                                ".arw", ".sr2", ".srf", ".pef", ".orf",
                                                ".rw2", ".raf", ".tif", ".tiff"};

bool IsRawPath(std::string_view Path) {
    // The list is in lower case with the dot, so the comparison relies on the lowered extension.
    // This only picks files by name; RawFormatOf decides by content.
    const std::string E = LowerExtension(Path);
    return std::find(RawExtensions.begin(), RawExtensions.end(), E) != RawExtensions.end();
}

bool ReadRawFile(const std::string& FileName, TDatenOffset& Rec, TDateTexts& Texts,
                 std::string& Camera, TSkipReason& Why, int& Error, std::string& ErrorText,
                 TRawDates* Dates) {
    // The error values are reset at once, but Rec, Texts, Camera and Dates are written only after
    // a successful read, so a caller keeps its old ones on false.
    Why = TSkipReason::None;
    Error = 0;
    ErrorText.clear();
    TFileHandle File;
    TFileStamp Stamp;
    const auto Failed = [&] { return CannotOpen(File, Why, Error, ErrorText); };
    if (!File.Open(FileName, TFileMode::Read) || !File.Stamp(Stamp))
        return Failed();
    TFileSource Source(File, std::uint64_t(Stamp.Size));
    TRawDates D;
    const TRawRead R = ReadRawDates(Source, TVideoClock::Auto, D);
    if (R == TRawRead::IoError)
        return Failed();
    if (R != TRawRead::Ok) {
        // Tells a file of another format from a RAW file without a usable date; neither sets
        // Error, as reading itself went well.
        Why = R == TRawRead::NotRaw ? TSkipReason::NotRaw : TSkipReason::NoRawDates;
        return false;
    }
    Rec = TDatenOffset{};
    Rec.FileName = FileName;
    Rec.Device = Stamp.Device;
    Rec.Inode = Stamp.Inode;
    Rec.Length = Stamp.Size;
    Rec.Tiff = true;
    // Matches the clock used for the read: with Auto, ReadCr3 takes the movie header times as UTC.
    Rec.VideoUtc = D.Format == TRawFormat::Cr3;
    Texts = TDateTexts{};
    // Each cell from the first copy of the best kind the file has.
    int Best[3] = {99, 99, 99};
    for (const TDateCopy& C : D.Copies.Copies) {
        if (C.Kept != TCopyKept::No || !C.Exif)
            continue;
        const auto [Cell, Rank] = CellOf(C.Kind);
        if (Cell >= 0 && Rank < Best[Cell]) {
            Best[Cell] = Rank;
            (Cell == 0 ? Texts.Original : Cell == 1 ? Texts.DateTime : Texts.Digitized) = C.Value;
        }
    }
    // Make and Model must be used before D is moved into Dates below.
    Camera = CameraKey(D.Make, D.Model);
    if (Dates != nullptr)
        *Dates = std::move(D);
    return true;
}

// Works out the row after a write without reading the file again. A cell that no written field
// belongs to keeps its text from Before.
TDateTexts RawTextsAfter(const TDateTexts& Before, const std::vector<TFieldWrite>& Fields) {
    TDateTexts T = Before;
    // The copy of the best kind stands for the row, as the scan showed it.
    int Best[3] = {99, 99, 99};
    for (const TFieldWrite& F : Fields) {
        const auto [Cell, Rank] = CellOf(F.Field);
        // A new value without the length of a date text cannot stand in the row and is passed
        // over. Because of the ranks the order of Fields does not matter between kinds:
        // DateTimeOriginal wins over MpfDateTimeOriginal whether it comes first or last.
        if (Cell < 0 || Rank >= Best[Cell] || F.New.size() != std::size_t(DateTextLen))
            continue;
        Best[Cell] = Rank;
        (Cell == 0 ? T.Original : Cell == 1 ? T.DateTime : T.Digitized) = F.New;
    }
    return T;
}

std::vector<std::uint8_t> LoadRawPreview(const std::string& FileName, int& Orientation) {
    // Set before anything can fail, so the caller has a valid orientation with an empty result
    // too.
    Orientation = 1;
    TFileHandle File;
    TFileStamp Stamp;
    if (!File.Open(FileName, TFileMode::ReadUnlocked) || !File.Stamp(Stamp))
        return {};
    TFileSource Source(File, std::uint64_t(Stamp.Size));
    TRawDates D;
    // Only a read error or a missing preview ends here. A file without usable dates goes on, since
    // its picture can still be shown.
    if (ReadRawDates(Source, TVideoClock::Auto, D) == TRawRead::IoError || D.PreviewOffset < 0)
        return {};
    Orientation = D.Orientation;
    // PreviewOffset counts from the file by now, as nested walks were rebased. ReadBytes checks
    // the range again and returns an empty vector when the bytes cannot be read.
    return ReadBytes(Source, std::uint64_t(D.PreviewOffset), D.PreviewLength);
}
