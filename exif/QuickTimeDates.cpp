// The box tree reader, the box time codec and the scan's view of a video;
// the layouts are drawn in QuickTimeDates.h.
#include "exif/QuickTimeDates.h"

#include "exif/RawDates.h"
#include "exif/XmpSidecar.h"

#include "exif/CameraClock.h"
#include "exif/DateShift.h"
#include "exif/ImageDates.h"
#include "exif/IsoBox.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"
#include "platform/ByteReader.h"
#include "platform/TFileHandle.h"
#include "util/MyCommon.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

// The types are compared as FourCC numbers. The \xA9 stands in a literal of its own because a hex
// escape takes in as many hex digits as follow it, and in day the letters d and a are hex digits.
constexpr std::uint32_t BoxFtyp = FourCC("ftyp"), BoxMoov = FourCC("moov"),
                        BoxMdat = FourCC("mdat"), BoxFree = FourCC("free"),
                        BoxSkip = FourCC("skip"), BoxWide = FourCC("wide"),
                        BoxPnot = FourCC("pnot"), BoxMvhd = FourCC("mvhd"),
                        BoxTrak = FourCC("trak"), BoxTkhd = FourCC("tkhd"),
                        BoxMdia = FourCC("mdia"), BoxMdhd = FourCC("mdhd"),
                        BoxHdlr = FourCC("hdlr"), BoxUdta = FourCC("udta"),
                        BoxMeta = FourCC("meta"), BoxKeys = FourCC("keys"),
                        BoxIlst = FourCC("ilst"), BoxData = FourCC("data"),
                        BoxCovr = FourCC("covr"), BoxXmp = FourCC("XMP_"),
                        BoxDay = FourCC("\xA9"
                                        "day"),
                        BoxMak = FourCC("\xA9"
                                        "mak"),
                        BoxMod = FourCC("\xA9"
                                        "mod");

// The XMP box's user type.
constexpr std::uint8_t XmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                      0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

// Bounds for a crafted file, far beyond what a camera writes.
constexpr int MaxDepth = 12;
constexpr int MaxBoxes = 20000;
constexpr std::uint64_t MaxXmp = 4u << 20;   // an XMP packet read whole
constexpr std::uint64_t MaxSmall = 1u << 20; // keys, an ilst item, a udta text
constexpr std::uint32_t MaxKeys = 4096;

using TBox = TIsoBox;

bool ReadBox(TExifSource& S, std::uint64_t Pos, std::uint64_t Limit, TBox& B) {
    return ReadIsoBox(S, Pos, Limit, B);
}

// Reads the whole payload of B into Out. The size is held against Max before the resize, so a box
// that claims a huge length costs no memory. An empty payload succeeds without a read.
bool ReadPayload(TExifSource& S, const TBox& B, std::uint64_t Max, std::vector<std::uint8_t>& Out) {
    const std::uint64_t N = B.End - B.Payload;
    if (N > Max)
        return false;
    Out.resize(std::size_t(N));
    return N == 0 || S.ReadAt(B.Payload, Out.data(), Out.size());
}

// The largest count of years up to 9999: 9999-12-31 23:59:59.
const std::uint64_t MaxCount =
    std::uint64_t(DaysFromCivil(9999, 12, 31) * 86400 + 86399 + QtEpochOffset);

// "YYYY:MM:DD HH:MM:SS" of seconds since 1970 read as a wall clock.
std::string WallText(std::int64_t Unix) {
    // The division has to round down, not towards zero, for times before 1970. For Unix -1 the sum
    // is -86400, so Days is -1 and Sec is 86399, which gives 1969:12:31 23:59:59.
    const std::int64_t Days = (Unix >= 0 ? Unix : Unix - 86399) / 86400;
    const std::int64_t Sec = Unix - Days * 86400;
    std::int64_t Y = 0;
    int M = 0, D = 0;
    CivilFromDays(Days, Y, M, D);
    // The year must fit four digits to keep the text at 19 characters. A zone offset added by the
    // caller can push a count near the upper bound over it.
    if (Y < 1 || Y > 9999)
        return {};
    char B[32];
    std::snprintf(B, sizeof B, "%04d:%02d:%02d %02d:%02d:%02d", int(Y), M, D, int(Sec / 3600),
                  int(Sec / 60 % 60), int(Sec % 60));
    return B;
}

// Sets East only for a zone of the form "+hh:mm". An empty Zone gives false, which the callers
// take as the sign to use the computer's zone.
bool ZoneOffsetSeconds(const std::string& Zone, std::int64_t& East) {
    if (Zone.size() != 6 || !ParseZoneOffset(Zone))
        return false;
    const int H = (Zone[1] - '0') * 10 + (Zone[2] - '0');
    const int M = (Zone[4] - '0') * 10 + (Zone[5] - '0');
    // The sign covers the minutes as well as the hours: "-05:30" is -(18000 + 1800) = -19800
    // seconds.
    East = (std::int64_t(H) * 3600 + M * 60) * (Zone[0] == '-' ? -1 : 1);
    return true;
}

// Folds the letters A to Z alone, independent of the locale; other bytes must match exactly.
bool SameAscii(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        X = X >= 'A' && X <= 'Z' ? char(X + 32) : X;
        Y = Y >= 'A' && Y <= 'Z' ? char(Y + 32) : Y;
        if (X != Y)
            return false;
    }
    return true;
}

// A maker of phones whose videos hold UTC in their box times.
bool UtcMaker(std::string_view Make) {
    // Trailing spaces and NULs are padding, so "samsung" followed by a NUL still matches. The rest
    // must equal a whole name in the list, not just begin with it.
    while (!Make.empty() && (Make.back() == ' ' || Make.back() == '\0'))
        Make.remove_suffix(1);
    for (const char* M : {"Apple", "Google", "samsung", "Xiaomi", "OnePlus", "HUAWEI", "motorola"})
        if (SameAscii(Make, M))
            return true;
    return false;
}

// Drops the NULs at the end of a stored text; one in the middle stays.
std::string AsText(std::span<const std::uint8_t> B) {
    std::string S(reinterpret_cast<const char*>(B.data()), B.size());
    while (!S.empty() && S.back() == '\0')
        S.pop_back();
    return S;
}

// One walk of a file's box tree into Out.
class TWalker {
public:
    // Source and Into are held by reference and must outlive the walker.
    TWalker(TExifSource& Source, TVideoDates& Into) : S(Source), Out(Into) {}

    // Set by a moov at the top level, even one with nothing of use in it. ReadQuickTimeDates needs
    // it to tell a file without a movie.
    bool Moov = false;
    bool MovieHeader = false;

    // Steps through the sibling boxes in From..To and hands each to Box, which calls back here for
    // the containers it knows. Parent is the type of the enclosing box, 0 at the top of the file.
    // Nothing is returned: a bad box just ends this level, and what was found before it stays in
    // Out.
    void Walk(std::uint64_t From, std::uint64_t To, int Depth, std::uint32_t Parent) {
        if (Depth > MaxDepth)
            return;
        std::uint64_t Pos = From;
        // Boxes counts over the whole file, including the loops in Meta, so once the budget is
        // spent the outer levels stop too.
        while (Pos < To && ++Boxes <= MaxBoxes) {
            TBox B;
            if (!ReadBox(S, Pos, To, B))
                return;
            Box(B, Depth, Parent);
            // A read that failed deeper down reaches this loop only through the source's state.
            // Without this test the walk would go on after it.
            if (S.Failed())
                return;
            // The next box starts at the end of this one, however much of it was read. A malformed
            // child therefore costs its own contents and not its siblings.
            Pos = B.End;
        }
    }

private:
    TExifSource& S;
    TVideoDates& Out;
    int Boxes = 0;
    int Track = 0;        // the trak being read (1-based)
    bool Picture = false; // its handler is 'vide'
    int TrackWidth = 0, TrackHeight = 0;

    // Picks the reader for one box by type and parent. A known type under another parent is passed
    // over, so an mdhd directly in a trak gives no copy.
    void Box(const TBox& B, int Depth, std::uint32_t Parent) {
        // A uuid box is told by its 16 user bytes alone, and its parent is not checked.
        if (B.Uuid) {
            bool Xmp = true;
            for (int I = 0; I < 16; ++I)
                Xmp = Xmp && B.User[I] == XmpUuid[I];
            if (Xmp)
                XmpBox(B);
            return;
        }
        switch (B.Type) {
        case BoxMoov:
            if (Parent == 0) {
                Moov = true;
                Walk(B.Payload, B.End, Depth + 1, BoxMoov);
            }
            return;
        case BoxMvhd:
            if (Parent == BoxMoov)
                Times(B, 0);
            return;
        case BoxTrak:
            if (Parent == BoxMoov) {
                // The number counts the trak boxes in file order and goes into the Place of the
                // track's copies. The picture state is cleared here so that nothing carries over
                // from the track before.
                ++Track;
                Picture = false;
                TrackWidth = TrackHeight = 0;
                Walk(B.Payload, B.End, Depth + 1, BoxTrak);
                // Judged after the walk, since the size comes from tkhd and the handler from hdlr
                // inside mdia. A sound track of width 0 leaves Out.Width at 0, so a later track of
                // width 1920 can still fill it.
                if ((Picture || TrackWidth > 0) && Out.Width == 0) {
                    Out.Width = TrackWidth;
                    Out.Height = TrackHeight;
                }
            }
            return;
        case BoxTkhd:
            if (Parent == BoxTrak)
                Times(B, 1);
            return;
        case BoxMdia:
            if (Parent == BoxTrak)
                Walk(B.Payload, B.End, Depth + 1, BoxMdia);
            return;
        case BoxMdhd:
            if (Parent == BoxMdia)
                Times(B, 2);
            return;
        case BoxHdlr:
            if (Parent == BoxMdia) {
                std::uint8_t H[12];
                // The handler type lies at 8 of the payload, after version and flags (4) and one
                // more field of four bytes.
                if (B.End - B.Payload >= 12 && S.ReadAt(B.Payload, H, 12))
                    Picture = ByteReader(H, true).U32(8) == FourCC("vide");
            }
            return;
        case BoxUdta:
            if (Parent == BoxMoov || Parent == BoxTrak)
                Walk(B.Payload, B.End, Depth + 1, BoxUdta);
            return;
        case BoxMeta:
            // Meta gets the depth of the meta box itself and does its own check for the level
            // below.
            if (Parent == BoxMoov || Parent == BoxTrak || Parent == BoxUdta)
                Meta(B, Depth);
            return;
        case BoxXmp:
            if (Parent == BoxUdta)
                XmpBox(B);
            return;
        case BoxDay:
        case BoxMak:
        case BoxMod:
            if (Parent == BoxUdta)
                UdtaText(B);
            return;
        default:
            return;
        }
    }

    void XmpBox(const TBox& B) {
        std::vector<std::uint8_t> P;
        // A packet over MaxXmp is left out without making the read a failure.
        if (!ReadPayload(S, B, MaxXmp, P))
            return;
        // The packet is searched in memory, so its place in the file goes along as B.Payload.
        FindXmpPacketCopies(std::string_view(reinterpret_cast<const char*>(P.data()), P.size()),
                            B.Payload, Out.Copies);
    }

    // mvhd (0), tkhd (1), mdhd (2): the two times of version 0 or 1.
    void Times(const TBox& B, int Which) {
        // 96 bytes reach just to the end of the height in a version 1 tkhd (88 + 8), the furthest
        // field taken from these three boxes. A shorter box is read as far as it goes, and the Has
        // tests below decide what can be used.
        std::uint8_t H[96] = {};
        const std::uint64_t N = std::min<std::uint64_t>(B.End - B.Payload, sizeof H);
        if (N < 4 || !S.ReadAt(B.Payload, H, std::size_t(N)))
            return;
        const ByteReader R(std::span<const std::uint8_t>(H, std::size_t(N)), true);
        const std::uint8_t Version = R.U8(0);
        // The field widths of a later version are not known here, so such a box gives no times.
        if (Version > 1)
            return;
        const std::uint64_t Len = Version == 0 ? 4 : 8;
        // Both times must be there, 12 bytes in all for version 0 and 20 for version 1, or neither
        // is listed.
        if (!R.Has(4, 2 * Len))
            return;
        // A version 1 time is put together from its high word and then its low word.
        const auto Count = [&](std::uint64_t At) {
            return Len == 4 ? std::uint64_t(R.U32(At))
                            : (std::uint64_t(R.U32(At)) << 32) | R.U32(At + 4);
        };
        static constexpr TFieldKind Kinds[3][2] = {
            {TFieldKind::QtCreateDate, TFieldKind::QtModifyDate},
            {TFieldKind::QtTrackCreateDate, TFieldKind::QtTrackModifyDate},
            {TFieldKind::QtMediaCreateDate, TFieldKind::QtMediaModifyDate}};
        static constexpr const char* BoxNames[3] = {"mvhd", "tkhd", "mdhd"};
        for (int I = 0; I < 2; ++I) {
            // Creation is at 4 in both versions; modification is at 8 in version 0 and at 12 in
            // version 1.
            const std::uint64_t At = 4 + std::uint64_t(I) * Len;
            const std::uint64_t C = Count(At);
            TDateCopy Copy;
            Copy.Kind = Kinds[Which][I];
            Copy.Container = TFieldContainer::QuickTimeBox;
            // The place of the number itself in the file, not of its box. Length beside it tells
            // the 4-byte form from the 8-byte one.
            Copy.Offset = std::int64_t(B.Payload + At);
            Copy.Length = std::uint32_t(Len);
            Copy.Place = std::string("QuickTime ") +
                         (Which == 0 ? "" : "track " + std::to_string(Track) + " ") +
                         BoxNames[Which] + " " + FieldName(Copy.Kind);
            // Written as a local clock for now. Whether the file is in UTC depends on the make and
            // the creationdate, which may come later in the tree, so ReadQuickTimeDates turns the
            // text afterwards.
            Copy.Value = QtCountText(C, false);
            // A time never set (0) or past the year 9999 has an empty Value. It is still listed,
            // but marked as holding no date.
            if (C == 0 || C > (Len == 4 ? QtCount32Max : MaxCount))
                Copy.Kept = TCopyKept::NotAText;
            Out.Copies.Copies.push_back(std::move(Copy));
            // The raw count is kept even when it is 0, so users of Created and Modified must test
            // for a value above 0, not just for -1.
            if (Which == 0)
                (I == 0 ? Out.Created : Out.Modified) = std::int64_t(C);
        }
        if (Which == 0) {
            MovieHeader = true;
            // The timescale is at 12 and the duration at 16 in version 0, at 20 and 24 in version
            // 1. A timescale of 600 with a duration of 9000 gives 15 seconds.
            const std::uint64_t Scale = R.U32(4 + 2 * Len);
            const std::uint64_t Dur = Len == 4 ? R.U32(8 + 2 * Len) : Count(8 + 2 * Len);
            // The Has test spans timescale and duration together, and a timescale of 0 must not
            // become a divisor. In either case Duration stays 0, not known.
            if (Scale > 0 && R.Has(4 + 2 * Len, 4 + Len))
                Out.Duration = double(Dur) / double(Scale);
        } else if (Which == 1) {
            const std::uint64_t W = Version == 0 ? 76 : 88;
            if (R.Has(W, 8)) {
                // Width and height are 16.16 fixed-point numbers, so the shift keeps the whole
                // pixels: 0x07800000 becomes 1920.
                TrackWidth = int(R.U32(W) >> 16);
                TrackHeight = int(R.U32(W + 4) >> 16);
            }
        }
    }

    // A text of a date or of the camera, at its place in the file.
    void Text(TFieldKind Kind, std::string* Into, std::uint64_t At, std::uint64_t Len,
              const char* Place) {
        if (Len > MaxSmall)
            return;
        std::vector<std::uint8_t> T(static_cast<std::size_t>(Len));
        if (Len > 0 && !S.ReadAt(At, T.data(), T.size()))
            return;
        // With Into set the text describes the camera: the first one that is not empty wins, and
        // no date copy is listed.
        if (Into != nullptr) {
            if (Into->empty())
                *Into = AsText(T);
            return;
        }
        TDateCopy C;
        C.Kind = Kind;
        C.Container = TFieldContainer::QuickTimeBox;
        C.Offset = std::int64_t(At);
        C.Length = std::uint32_t(Len);
        // The bytes are taken as they are, trailing NULs included, so that Value matches Length
        // and the bytes at Offset.
        C.Value = std::string(reinterpret_cast<const char*>(T.data()), T.size());
        C.Place = Place;
        if (!FieldTextValid(TFieldEncoding::IsoDate, C.Value))
            C.Kept = TCopyKept::NotAText;
        // The first creationdate is the one that decides about the zone; further ones are still
        // listed as copies.
        if (Kind == TFieldKind::QtCreationDate && Out.CreationDate.empty())
            Out.CreationDate = C.Value;
        Out.Copies.Copies.push_back(std::move(C));
    }

    // The value of an item's 'data' box: where it lies and its length.
    bool DataOf(const TBox& Item, std::uint64_t& At, std::uint64_t& Len) {
        TBox D;
        // The data box must be the first one in the item and hold at least its type and locale.
        // The value after them may be empty.
        if (!ReadBox(S, Item.Payload, Item.End, D) || D.Type != BoxData || D.End - D.Payload < 8)
            return false;
        At = D.Payload + 8; // type(4) locale(4)
        Len = D.End - At;
        return true;
    }

    // Sorts one item by its key name or its four-character type. InIlst tells an item of an ilst,
    // where a type may be an index into Keys, from one in udta, where it never is.
    void Item(std::uint32_t Type, const TBox& B, bool InIlst,
              const std::vector<std::string>& Keys) {
        std::uint64_t At = 0, Len = 0;
        if (!DataOf(B, At, Len))
            return;
        std::string Key;
        // The index is 1-based: type 2 means Keys[1]. A four-character type such as BoxDay is a
        // number far above the size of the list, so it leaves Key empty and is compared by type
        // below.
        if (InIlst && Type >= 1 && Type <= Keys.size())
            Key = Keys[Type - 1];
        if (Key == "com.apple.quicktime.creationdate")
            Text(TFieldKind::QtCreationDate, nullptr, At, Len, "QuickTime Keys CreationDate");
        else if (Key == "com.apple.quicktime.make")
            Text(TFieldKind::None, &Out.Make, At, Len, "");
        else if (Key == "com.apple.quicktime.model")
            Text(TFieldKind::None, &Out.Model, At, Len, "");
        else if (Type == BoxDay)
            Text(TFieldKind::QtContentCreateDate, nullptr, At, Len,
                 InIlst ? "QuickTime ItemList ContentCreateDate"
                        : "QuickTime UserData ContentCreateDate");
        else if (Type == BoxMak)
            Text(TFieldKind::None, &Out.Make, At, Len, "");
        else if (Type == BoxMod)
            Text(TFieldKind::None, &Out.Model, At, Len, "");
        else if (Type == BoxCovr && InIlst && Out.CoverOffset < 0 && Len <= 0xFFFFFFFFu) {
            // Just the place of the picture is kept, and its bytes are not read here. The first
            // cover wins, and its length has to fit the 32-bit field.
            Out.CoverOffset = std::int64_t(At);
            Out.CoverLength = std::uint32_t(Len);
        }
    }

    // A udta text: text_size(2) language(2) text, or an item with a
    // 'data' box.
    void UdtaText(const TBox& B) {
        std::uint8_t H[8];
        if (B.End - B.Payload < 8 || !S.ReadAt(B.Payload, H, 8))
            return;
        const ByteReader R(H, true);
        // Four bytes in, an item form has the type of its inner data box, where the plain form
        // already has its text.
        if (R.U32(4) == BoxData) {
            Item(B.Type, B, false, {});
            return;
        }
        const std::uint64_t Size = R.U16(0);
        // The length the text states is checked against what is left after the four bytes of size
        // and language. A date of 24 characters needs a payload of at least 28 bytes.
        if (Size > B.End - B.Payload - 4)
            return;
        if (B.Type == BoxDay)
            Text(TFieldKind::QtContentCreateDate, nullptr, B.Payload + 4, Size,
                 "QuickTime UserData ContentCreateDate");
        else
            Text(TFieldKind::None, B.Type == BoxMak ? &Out.Make : &Out.Model, B.Payload + 4, Size,
                 "");
    }

    void Meta(const TBox& M, int Depth) {
        if (Depth + 1 > MaxDepth || M.End - M.Payload < 8)
            return;
        // A full box in ISO files (version and flags 0), plain in QuickTime.
        std::uint8_t H[4];
        if (!S.ReadAt(M.Payload, H, 4))
            return;
        // In a plain meta these four bytes are the size of the first child, which is not 0 as a
        // rule. In a full box they are version and flags, and the children start after them.
        const std::uint64_t From = ByteReader(H, true).U32(0) == 0 ? M.Payload + 4 : M.Payload;
        std::vector<std::string> Keys;
        std::vector<TBox> Items;
        std::uint64_t Pos = From;
        while (Pos < M.End && ++Boxes <= MaxBoxes) {
            TBox B;
            // Leaves the loop rather than the method, so the items gathered before a malformed box
            // are still used.
            if (!ReadBox(S, Pos, M.End, B))
                break;
            if (B.Type == BoxKeys)
                ReadKeys(B, Keys);
            else if (B.Type == BoxIlst) {
                std::uint64_t Q = B.Payload;
                while (Q < B.End && ++Boxes <= MaxBoxes) {
                    TBox I;
                    if (!ReadBox(S, Q, B.End, I))
                        break;
                    // Items are put aside until the whole meta is read, because an ilst may come
                    // before the keys its indices point to.
                    Items.push_back(I);
                    Q = I.End;
                }
            }
            Pos = B.End;
        }
        for (const TBox& I : Items)
            Item(I.Type, I, true, Keys);
    }

    void ReadKeys(const TBox& B, std::vector<std::string>& Keys) {
        std::vector<std::uint8_t> P;
        if (!ReadPayload(S, B, MaxSmall, P))
            return;
        const ByteReader R(P, true);
        // The count is the file's own claim. MaxKeys and the size test in the loop bound it, so a
        // false count ends at the end of the payload.
        const std::uint32_t N = R.U32(4);
        std::uint64_t At = 8;
        for (std::uint32_t I = 0; I < N && I < MaxKeys; ++I) {
            const std::uint64_t Size = R.U32(At);
            // A size below 8 cannot cover its own size and namespace fields. Without this test
            // Size - 8 would wrap around, and a size of 0 would leave At standing still.
            if (Size < 8 || !R.Has(At, Size))
                break;
            // The name follows size (4) and namespace (4): an entry of 32 bytes holds the 24
            // characters of com.apple.quicktime.make. Names are added in file order, which keeps
            // their indices right.
            Keys.push_back(AsText(R.Bytes(At + 8, Size - 8)));
            At += Size;
        }
    }
};

} // namespace

bool LooksLikeQuickTime(TExifSource& Source) {
    TBox B;
    if (!ReadBox(Source, 0, Source.Length(), B))
        return false;
    // A file may start with moov, mdat or filler and have no ftyp, as older MOV files do, so these
    // types count as a start too.
    for (const std::uint32_t T : {BoxFtyp, BoxMoov, BoxMdat, BoxFree, BoxSkip, BoxWide, BoxPnot})
        if (B.Type == T)
            return true;
    return false;
}

// Checks the first box, walks the tree once, then settles the clock and rewrites the box times to
// suit. The clock has to come after the walk, since it needs Make and CreationDate. After an
// IoError, Out may hold part of the result.
TVideoRead ReadQuickTimeDates(TExifSource& Source, TVideoClock Clock, TVideoDates& Out) {
    Out = TVideoDates{};
    if (!LooksLikeQuickTime(Source))
        return Source.Failed() ? TVideoRead::IoError : TVideoRead::NotQuickTime;
    TWalker W(Source, Out);
    W.Walk(0, Source.Length(), 0, 0);
    if (Source.Failed())
        return TVideoRead::IoError;
    TIsoDate D;
    // A creationdate that parses but names no zone does not count: it says nothing about the clock
    // of the box times.
    Out.ZoneStated =
        !Out.CreationDate.empty() && ParseIsoDate(Out.CreationDate, D) && !D.Zone.empty();
    // An explicit Utc or Local overrules what the file suggests; the zone and the maker are asked
    // under Auto alone.
    Out.Utc = Clock == TVideoClock::Utc ||
              (Clock == TVideoClock::Auto && (Out.ZoneStated || UtcMaker(Out.Make)));
    for (TDateCopy& C : Out.Copies.Copies) {
        // Utc is set just for copies stored as counts, since the texts and the XMP dates do not
        // follow the box clock. The walker's text is read back into its count and shown again in
        // the computer's zone; an empty text does not parse and stays as it is.
        C.Utc = EncodingOf(C.Kind) == TFieldEncoding::QtCount && Out.Utc;
        // A box time shown as its clock reads it.
        if (std::uint64_t Count = 0; C.Utc && QtCountOfText(C.Value, false, {}, Count))
            C.Value = QtCountText(Count, true);
    }
    // Checked last, so Out already holds what was found, such as the camera or the size, when
    // NoMovie is returned.
    if (!W.Moov || Out.Copies.Copies.empty())
        return TVideoRead::NoMovie;
    return TVideoRead::Ok;
}

bool FindDateCopies(TExifSource& Source, TVideoClock Clock, TDateCopies& Out) {
    // A HEIF file starts with an ftyp box too: its brand tells it first.
    if (SniffImageFormat(Source) != TImageFormat::None) {
        TImageDates D;
        const bool Read = ReadImageDates(Source, D);
        Out = std::move(D.Copies);
        return Read;
    }
    // A format test also says no when its read failed. The checks of Failed between the tests keep
    // such a file from falling through to the JPEG reader at the end.
    if (Source.Failed())
        return false;
    // A TIFF-based file, a CR3 (which is a QuickTime file too), a RAF.
    if (RawFormatOf(Source) != TRawFormat::None) {
        TRawDates R;
        const TRawRead Read = ReadRawDates(Source, Clock, R);
        Out = std::move(R.Copies);
        // Just a failed read counts as failure. A file that was read but holds no dates returns
        // true with an empty list; the other branches that test for IoError do the same.
        return Read != TRawRead::IoError;
    }
    if (LooksLikeQuickTime(Source)) {
        TVideoDates V;
        const TVideoRead R = ReadQuickTimeDates(Source, Clock, V);
        Out = std::move(V.Copies);
        return R != TVideoRead::IoError;
    }
    if (Source.Failed())
        return false;
    // An XMP sidecar: one packet, every date of it a copy.
    if (LooksLikeXmpSidecar(Source))
        return ReadSidecarCopies(Source, Out) != TSidecarRead::IoError;
    if (Source.Failed())
        return false;
    // JPEG is what remains once the other formats are ruled out, so there is no test for it here.
    return FindJpegDateCopies(Source, Out);
}

// ---- Files -----------------------------------------------------------------

const std::vector<std::string> VideoExtensions = {".mp4", ".mov", ".m4v", ".3gp"};

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a folder with a matching
// name does not.
bool IsRegular(const std::string& Path) {
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// Path without its extension, and the extension's letter cases to try.
std::string FirstWithExtension(const std::string& Path, const std::vector<std::string>& Exts) {
    const std::size_t Dot = Path.rfind('.');
    const std::size_t Slash = Path.rfind('/');
    // A dot before the last slash belongs to a folder: "/a.b/clip" has no extension and gives "".
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return {};
    const std::string Base = Path.substr(0, Dot);
    // The order of Exts decides when several files exist, and for each one upper case goes first.
    // For clip.THM the tries run clip.MP4, clip.mp4, clip.MOV and so on, and the first regular
    // file is returned.
    for (const std::string& E : Exts) {
        std::string Upper = E;
        for (char& C : Upper)
            C = C >= 'a' && C <= 'z' ? char(C - 32) : C;
        for (const std::string& Try : {Upper, E})
            if (IsRegular(Base + Try))
                return Base + Try;
    }
    return {};
}

} // namespace

bool IsVideoPath(std::string_view Path) {
    const std::string E = LowerExtension(Path);
    for (const std::string& V : VideoExtensions)
        if (E == V)
            return true;
    return false;
}

bool IsThmPath(std::string_view Path) {
    return LowerExtension(Path) == ".thm";
}

std::string VideoOfThm(const std::string& ThmPath) {
    // A path that is no .thm gives "" before the disk is touched.
    return IsThmPath(ThmPath) ? FirstWithExtension(ThmPath, VideoExtensions) : std::string();
}

std::string ThmOfVideo(const std::string& VideoPath) {
    return IsVideoPath(VideoPath) ? FirstWithExtension(VideoPath, {".thm"}) : std::string();
}

// ---- The box time codec ----------------------------------------------------

bool QtCountOf(std::string_view Bytes, std::uint64_t& Count) {
    if (Bytes.size() != 4 && Bytes.size() != 8)
        return false;
    Count = 0;
    // The cast matters where char is signed: a byte of 0xFF would otherwise extend to ones in all
    // the higher bits. The bytes 00 00 01 02 give 258.
    for (const char C : Bytes)
        Count = (Count << 8) | std::uint8_t(C);
    return true;
}

bool QtCountValid(std::span<const std::uint8_t> Text) {
    std::uint64_t C = 0;
    if (!QtCountOf(std::string_view(reinterpret_cast<const char*>(Text.data()), Text.size()), C))
        return false;
    return C <= MaxCount;
}

std::string QtCountBytes(std::uint64_t Count, std::size_t Length) {
    std::string Out(Length, '\0');
    // Fills from the last byte backwards, so 258 in four bytes is 00 00 01 02. Bits that do not
    // fit Length are dropped without notice, which is why PlanCountCopy compares with its limit
    // first.
    for (std::size_t I = 0; I < Length; ++I)
        Out[Length - 1 - I] = char(std::uint8_t(Count >> (8 * I)));
    return Out;
}

std::string QtCountText(std::uint64_t Count, bool Utc, const std::string& Zone) {
    if (Count == 0 || Count > MaxCount)
        return {};
    // Moves the start from 1904 to 1970: the count 3786912000 becomes 1704067200, which is
    // 2024:01:01 00:00:00.
    const std::int64_t Unix = std::int64_t(Count) - QtEpochOffset;
    if (!Utc)
        return WallText(Unix);
    std::int64_t East = 0;
    if (ZoneOffsetSeconds(Zone, East))
        return WallText(Unix + East);
    const std::time_t T = std::time_t(Unix);
    std::tm L{};
    if (::localtime_r(&T, &L) == nullptr)
        return WallText(Unix);
    // tm_gmtoff is the offset east of UTC at that very moment, summer time included, so dates in
    // winter and summer can differ by an hour.
    return WallText(Unix + L.tm_gmtoff);
}

bool QtCountOfText(const std::string& Text, bool Utc, const std::string& Zone,
                   std::uint64_t& Count) {
    ExifDateTime D;
    if (!ParseNewDateText(Text, D))
        return false;
    // The fields are first counted as if the clock were UTC. For a local clock that is already the
    // answer, so no zone or summer time comes in.
    const std::int64_t Wall = DaysFromCivil(D.Year, D.Month, D.Day) * 86400 +
                              std::int64_t(D.Hour) * 3600 + D.Minute * 60 + D.Second;
    std::int64_t Unix = Wall;
    if (Utc) {
        std::int64_t East = 0;
        if (ZoneOffsetSeconds(Zone, East)) {
            // The zone is taken off again, the reverse of QtCountText: 14:00 at +02:00 is 12:00 in
            // UTC.
            Unix = Wall - East;
        } else {
            std::tm L{};
            L.tm_year = D.Year - 1900;
            L.tm_mon = D.Month - 1;
            L.tm_mday = D.Day;
            L.tm_hour = D.Hour;
            L.tm_min = D.Minute;
            L.tm_sec = D.Second;
            // A negative value leaves it to mktime to find out whether summer time holds on that
            // date.
            L.tm_isdst = -1;
            const std::time_t T = std::mktime(&L);
            if (T == std::time_t(-1) && !(D.Year == 1969 && D.Month == 12 && D.Day == 31))
                return false;
            Unix = std::int64_t(T);
        }
    }
    const std::int64_t C = Unix + QtEpochOffset;
    // 0 is refused along with the times before 1904, because a count of 0 means a time never set.
    if (C <= 0 || std::uint64_t(C) > MaxCount)
        return false;
    Count = std::uint64_t(C);
    return true;
}

TCopyOutcome PlanCountCopy(const TDateCopy& Copy, std::string_view Old, const TDateChange& Change,
                           const std::string& Zone, std::string& New) {
    // New starts as the old bytes, so each outcome that returns early leaves the field as it was.
    New = std::string(Old);
    std::uint64_t Was = 0;
    if (!QtCountOf(Old, Was) || Was == 0 || Was > MaxCount)
        return TCopyOutcome::NotADate;
    // The width of the old bytes sets the limit, as the box keeps its version and its size.
    const std::uint64_t Limit = Old.size() == 4 ? QtCount32Max : MaxCount;
    std::uint64_t Now = 0;
    using TKind = TDateChange::TKind;
    if (Change.Kind == TKind::Rezone) {
        // A count in UTC is the moment itself (the camera turned its clock
        // to UTC by its zone): it stays. A count of the local clock moves
        // as the EXIF dates do, to the other zone's clock at that moment.
        if (Copy.Utc)
            return TCopyOutcome::Same;
        // The count goes through its text so that RezoneDateText can do the move, then back into a
        // count, both times as a local clock.
        std::string Moved;
        TZoneAt FromAt, ToAt;
        if (RezoneDateText(QtCountText(Was, false), Change.FromZone, Change.ToZone, Moved, FromAt,
                           ToAt) != TRezoneOutcome::Moved ||
            !QtCountOfText(Moved, false, {}, Now))
            return TCopyOutcome::CannotHold;
    } else if (Change.Kind == TKind::SetEach) {
        // The row's day, the count's own time of day in its clock.
        const std::string Local = QtCountText(Was, Copy.Utc, Zone);
        // The first 11 characters are the day and the space after it. Text "2024:05:01 00:00:00"
        // with a local "2023:01:02 14:30:05" gives "2024:05:01 14:30:05". Equal sizes also ensure
        // that Local is not empty, for which substr(11) would throw.
        if (Local.size() != Change.Text.size() ||
            !QtCountOfText(Change.Text.substr(0, 11) + Local.substr(11), Copy.Utc, Zone, Now))
            return TCopyOutcome::CannotHold;
    } else if (Change.Kind == TKind::Shift) {
        // A shift works on the count itself, so neither the clock nor the zone matters.
        const std::int64_t Moved = std::int64_t(Was) + Change.Offset;
        if (Moved <= 0 || std::uint64_t(Moved) > MaxCount)
            return TCopyOutcome::CannotHold;
        Now = std::uint64_t(Moved);
    } else if (!QtCountOfText(Change.Text, Copy.Utc, Zone, Now)) {
        return TCopyOutcome::CannotHold;
    }
    // The new time is a valid date but too large for a 4-byte field, such as one in 2041. Without
    // this test QtCountBytes would cut off its top bits.
    if (Now > Limit)
        return TCopyOutcome::BeyondBox;
    New = QtCountBytes(Now, Old.size());
    // A result equal to the old count is reported as Same, so that it can be told from a real
    // change.
    return Now == Was ? TCopyOutcome::Same : TCopyOutcome::Changed;
}

// ---- The scan ---------------------------------------------------------------

bool ReadVideoFile(const std::string& FileName, TVideoClock Clock, TDatenOffset& Rec,
                   TDateTexts& Texts, std::string& Camera, TSkipReason& Why, int& Error,
                   std::string& ErrorText, TVideoDates* Dates) {
    // The three error results are reset first. Rec, Texts and Camera are not touched until the
    // file is accepted, so after false they still hold what the caller had in them.
    Why = TSkipReason::None;
    Error = 0;
    ErrorText.clear();
    TFileHandle File;
    TFileStamp Stamp;
    if (!File.Open(FileName, TFileMode::Read) || !File.Stamp(Stamp))
        return CannotOpen(File, Why, Error, ErrorText);
    TFileSource Source(File, std::uint64_t(Stamp.Size));
    TVideoDates V;
    const TVideoRead R = ReadQuickTimeDates(Source, Clock, V);
    if (R == TVideoRead::IoError)
        return CannotOpen(File, Why, Error, ErrorText);
    // A video is listed when at least one copy is free to be written; copies marked NotAText do
    // not count.
    bool Writable = false;
    for (const TDateCopy& C : V.Copies.Copies)
        Writable = Writable || C.Kept == TCopyKept::No;
    if (R == TVideoRead::NotQuickTime) {
        Why = TSkipReason::NotQuickTime;
        return false;
    }
    if (R != TVideoRead::Ok || !Writable) {
        Why = TSkipReason::NoVideoDates;
        return false;
    }
    Rec = TDatenOffset{};
    Rec.FileName = FileName;
    Rec.Device = Stamp.Device;
    Rec.Inode = Stamp.Inode;
    Rec.Length = Stamp.Size;
    Rec.Video = true;
    Rec.VideoUtc = V.Utc;
    Texts = TDateTexts{};
    // Leaves out both the -1 of a missing mvhd and the 0 of a time never set.
    if (V.Created > 0)
        Texts.Original = QtCountText(std::uint64_t(V.Created), V.Utc);
    TIsoDate D;
    // The fallback when the movie header gave no creation time. It needs a text exact to the
    // second and takes the fields as written, without turning them into another zone.
    if (Texts.Original.empty() && ParseIsoDate(V.CreationDate, D) &&
        D.Precision >= TIsoDate::TPrecision::Second) {
        char B[32];
        std::snprintf(B, sizeof B, "%04d:%02d:%02d %02d:%02d:%02d", D.Year, D.Month, D.Day, D.Hour,
                      D.Minute, D.Second);
        Texts.Original = B;
    }
    if (V.Modified > 0)
        Texts.DateTime = QtCountText(std::uint64_t(V.Modified), V.Utc);
    Camera = CameraKey(V.Make, V.Model);
    // V is moved from here, so this must stay after the last use of its fields.
    if (Dates != nullptr)
        *Dates = std::move(V);
    return true;
}

TDateTexts VideoTextsAfter(const TDatenOffset& Rec, const TDateTexts& Before,
                           const std::vector<TFieldWrite>& Fields, const std::string& Zone) {
    // Starts from the texts shown before, so a time that is not among Fields stays as it was.
    TDateTexts T = Before;
    for (const TFieldWrite& F : Fields) {
        std::uint64_t C = 0;
        // The row shows the two mvhd times, so writes to track and media times are passed over,
        // and so is a New that is not 4 or 8 bytes long.
        if ((F.Field != TFieldKind::QtCreateDate && F.Field != TFieldKind::QtModifyDate) ||
            !QtCountOf(F.New, C))
            continue;
        (F.Field == TFieldKind::QtCreateDate ? T.Original : T.DateTime) =
            QtCountText(C, Rec.VideoUtc, Zone);
    }
    return T;
}
