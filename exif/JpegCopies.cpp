// The date copies of a JPEG beyond its main EXIF fields. The marker chain
// is walked from SOI to the image data; each segment's payload is read
// whole (at most 65,533 bytes) and taken apart through the one
// bounds-checked reader:
//
//   APP1  "http://ns.adobe.com/xap/1.0/" 00  <?xpacket ...?> <x:xmpmeta> ...
//         the XMP packet: date properties as attributes (xmp:CreateDate="...")
//         or elements (<xmp:CreateDate>...</xmp:CreateDate>), their prefixes
//         taken from the packet's own xmlns declarations
//   APP13 "Photoshop 3.0" 00, then image resources:
//         "8BIM" id(2) name(pascal, even) size(4) data(size, even)
//         0x0404 the IPTC IIM block: 1C rec ds len(2) data ...
//         0x0425 the MD5 of that block
//   APP2  "MPF" 00, then a TIFF header and the MP index IFD: 0xB002 MPEntry,
//         16 bytes per image: attribute(4) size(4) offset(4) deps(2+2), the
//         offset counted from the TIFF header (0 for the first image)
//   APP1  "Exif" 00 00: the main block; only its GPS stamps are listed here
//
// Every further image of the MP index is a JPEG of its own at its offset;
// its APP1 "Exif" block is walked for its dates and zones as the main
// block's are (ASCII values wholly inside the block, 20 bytes a date, 7 a
// zone).
#include "exif/DateCopies.h"

#include "exif/QuickTimeDates.h"
#include "exif/TiffCopies.h"
#include "platform/ByteReader.h"
#include "platform/TFileHandle.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

// The most segments a header is walked through, and the most directory
// entries read: far beyond what any camera writes, a bound for a crafted
// file.
constexpr int MaxSegments = 512;
constexpr int MaxEntries = MaxTiffEntries;
constexpr int MaxMpfImages = 16;

constexpr std::string_view XmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view PhotoshopSignature("Photoshop 3.0\0", 14);
constexpr std::string_view MpfSignature("MPF\0", 4);
constexpr std::string_view ExifSignature("Exif\0\0", 6);

struct TSegment {
    std::uint8_t Marker = 0;
    std::uint64_t Payload = 0; // file offset of the payload (after the length)
    std::uint32_t Length = 0;  // of the whole payload
    // The payload, or for an EXIF block only its head (the directories lie
    // there, the thumbnail after them): read whole when a walk needs more.
    std::vector<std::uint8_t> Bytes;
};

// What is read of an EXIF block at first, and of any segment to tell its
// kind by its signature.
constexpr std::size_t ExifHead = 8192;
constexpr std::size_t Probe = 32;

// The APPn and COM segments of the JPEG at Start, up to SOS or EOI.
bool ReadSegments(TExifSource& Source, std::uint64_t Start, std::vector<TSegment>& Out) {
    std::uint8_t Soi[2];
    if (!Source.ReadAt(Start, Soi, 2) || Soi[0] != 0xFF || Soi[1] != 0xD8)
        return !Source.Failed();
    std::uint64_t Pos = Start + 2;
    for (int N = 0; N < MaxSegments; ++N) {
        std::uint8_t Head[4];
        if (!Source.ReadAt(Pos, Head, 2))
            break;
        if (Head[0] != 0xFF)
            break;
        if (Head[1] == 0xFF) { // a fill byte
            Pos += 1;
            continue;
        }
        const std::uint8_t Marker = Head[1];
        if (Marker == 0xDA || Marker == 0xD9)
            break;
        if ((Marker >= 0xD0 && Marker <= 0xD7) || Marker == 0x01) {
            Pos += 2;
            continue;
        }
        if (!Source.ReadAt(Pos + 2, Head + 2, 2))
            break;
        const std::uint16_t Len = std::uint16_t((Head[2] << 8) | Head[3]);
        if (Len < 2 || Pos + 2 + Len > Source.Length())
            break;
        // Only the segments that may hold dates are read: APP1 (EXIF, XMP),
        // APP2 (MPF; an ICC profile is left unread) and APP13 (IPTC).
        if (Marker == 0xE1 || Marker == 0xE2 || Marker == 0xED) {
            TSegment S;
            S.Marker = Marker;
            S.Payload = Pos + 4;
            S.Length = std::uint32_t(Len - 2);
            std::uint8_t Sig[Probe] = {};
            const std::size_t Seen = std::min<std::size_t>(Probe, S.Length);
            if (!Source.ReadAt(S.Payload, Sig, Seen))
                break;
            const std::string_view Kind(reinterpret_cast<const char*>(Sig), Seen);
            const bool Exif =
                Marker == 0xE1 && Kind.substr(0, ExifSignature.size()) == ExifSignature;
            const bool Wanted =
                Exif || (Marker == 0xE1 && Kind.substr(0, XmpSignature.size()) == XmpSignature) ||
                (Marker == 0xE2 && Kind.substr(0, MpfSignature.size()) == MpfSignature) ||
                (Marker == 0xED && Kind.substr(0, PhotoshopSignature.size()) == PhotoshopSignature);
            if (Wanted) {
                S.Bytes.resize(Exif ? std::min<std::size_t>(ExifHead, S.Length) : S.Length);
                if (!Source.ReadAt(S.Payload, S.Bytes.data(), S.Bytes.size()))
                    break;
                Out.push_back(std::move(S));
            }
        }
        Pos += 2 + std::uint64_t(Len);
    }
    return !Source.Failed();
}

bool StartsWith(const std::vector<std::uint8_t>& B, std::string_view Sig) {
    return ByteReader(B).Equals(0, Sig);
}

// ---- XMP -------------------------------------------------------------------

struct TXmpName {
    TFieldKind Kind;
    const char* Namespace;
    const char* Local;
};
constexpr TXmpName XmpNames[] = {
    {TFieldKind::XmpCreateDate, "http://ns.adobe.com/xap/1.0/", "CreateDate"},
    {TFieldKind::XmpModifyDate, "http://ns.adobe.com/xap/1.0/", "ModifyDate"},
    {TFieldKind::XmpMetadataDate, "http://ns.adobe.com/xap/1.0/", "MetadataDate"},
    {TFieldKind::XmpDateTimeOriginal, "http://ns.adobe.com/exif/1.0/", "DateTimeOriginal"},
    {TFieldKind::XmpDateTimeDigitized, "http://ns.adobe.com/exif/1.0/", "DateTimeDigitized"},
    {TFieldKind::XmpTiffDateTime, "http://ns.adobe.com/tiff/1.0/", "DateTime"},
    {TFieldKind::XmpDateCreated, "http://ns.adobe.com/photoshop/1.0/", "DateCreated"},
};

bool NameChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' ||
           C == '-' || C == '.' || C == ':';
}

// The prefixes the packet binds to Namespace: xmlns:PFX="Namespace".
std::vector<std::string> PrefixesOf(std::string_view X, std::string_view Namespace) {
    std::vector<std::string> Out;
    for (std::size_t At = X.find("xmlns:"); At != std::string_view::npos;
         At = X.find("xmlns:", At + 6)) {
        std::size_t E = At + 6;
        while (E < X.size() && NameChar(X[E]) && X[E] != ':')
            ++E;
        const std::string_view Prefix = X.substr(At + 6, E - At - 6);
        std::size_t V = E;
        while (V < X.size() && (X[V] == ' ' || X[V] == '\t' || X[V] == '\r' || X[V] == '\n'))
            ++V;
        if (V >= X.size() || X[V] != '=')
            continue;
        ++V;
        while (V < X.size() && (X[V] == ' ' || X[V] == '\t' || X[V] == '\r' || X[V] == '\n'))
            ++V;
        if (V >= X.size() || (X[V] != '"' && X[V] != '\''))
            continue;
        const char Quote = X[V];
        const std::size_t Close = X.find(Quote, V + 1);
        if (Close == std::string_view::npos)
            break;
        if (!Prefix.empty() && X.substr(V + 1, Close - V - 1) == Namespace &&
            std::find(Out.begin(), Out.end(), Prefix) == Out.end())
            Out.emplace_back(Prefix);
    }
    return Out;
}

// Every value of the property Name ("xmp:CreateDate") in the packet X, as
// an attribute or as a simple element: its position in X and length.
void FindXmpValues(std::string_view X, const std::string& Name,
                   std::vector<std::pair<std::size_t, std::size_t>>& Out) {
    for (std::size_t At = X.find(Name); At != std::string_view::npos; At = X.find(Name, At + 1)) {
        // Whole names only: "xmp:CreateDate" inside "xmpX:CreateDateY" is
        // another name.
        if (At > 0 && NameChar(X[At - 1]) && X[At - 1] != '<' && X[At - 1] != '/')
            continue;
        std::size_t E = At + Name.size();
        if (E < X.size() && NameChar(X[E]))
            continue;
        if (At > 0 && X[At - 1] == '/')
            continue; // a closing tag
        if (At > 0 && X[At - 1] == '<') {
            // <Name ...>value</Name>: a simple element without attributes.
            if (E >= X.size() || X[E] != '>')
                continue;
            const std::size_t Start = E + 1;
            const std::size_t Stop = X.find('<', Start);
            if (Stop == std::string_view::npos || X.compare(Stop, 2, "</") != 0 ||
                X.compare(Stop + 2, Name.size(), Name) != 0)
                continue;
            Out.emplace_back(Start, Stop - Start);
            continue;
        }
        // Name="value" inside a start tag.
        while (E < X.size() && (X[E] == ' ' || X[E] == '\t' || X[E] == '\r' || X[E] == '\n'))
            ++E;
        if (E >= X.size() || X[E] != '=')
            continue;
        ++E;
        while (E < X.size() && (X[E] == ' ' || X[E] == '\t' || X[E] == '\r' || X[E] == '\n'))
            ++E;
        if (E >= X.size() || (X[E] != '"' && X[E] != '\''))
            continue;
        const std::size_t Close = X.find(X[E], E + 1);
        if (Close == std::string_view::npos)
            continue;
        Out.emplace_back(E + 1, Close - E - 1);
    }
}

} // namespace

void FindXmpPacketCopies(std::string_view X, std::uint64_t Base, TDateCopies& Out) {
    for (const TXmpName& N : XmpNames) {
        for (const std::string& Prefix : PrefixesOf(X, N.Namespace)) {
            const std::string Name = Prefix + ":" + N.Local;
            std::vector<std::pair<std::size_t, std::size_t>> Values;
            FindXmpValues(X, Name, Values);
            for (const auto& [At, Len] : Values) {
                TDateCopy C;
                C.Kind = N.Kind;
                C.Container = TFieldContainer::XmpPacket;
                C.Offset = std::int64_t(Base + At);
                C.Length = std::uint32_t(Len);
                C.Value = std::string(X.substr(At, Len));
                C.Place = std::string("XMP ") + FieldName(N.Kind);
                if (!FieldTextValid(TFieldEncoding::IsoDate, C.Value))
                    C.Kept = TCopyKept::NotAText;
                Out.Copies.push_back(std::move(C));
            }
        }
    }
}

TPhotoshopIptc FindPhotoshopIptc(std::span<const std::uint8_t> Resources) {
    const ByteReader R(Resources, true);
    TPhotoshopIptc Out;
    std::uint64_t P = 0;
    for (int N = 0; N < MaxEntries && R.Equals(P, "8BIM"); ++N) {
        const std::uint16_t Id = R.U16(P + 4);
        const std::uint64_t NameLen = R.U8(P + 6);
        const std::uint64_t NameSize = (NameLen + 2) & ~std::uint64_t(1); // length byte, even
        const std::uint64_t SizeAt = P + 6 + NameSize;
        if (!R.Has(SizeAt, 4))
            break;
        const std::uint64_t Size = R.U32(SizeAt);
        const std::uint64_t Data = SizeAt + 4;
        if (!R.Has(Data, Size))
            break;
        if (Id == 0x0404 && Out.IptcAt < 0) {
            Out.IptcAt = std::int64_t(Data);
            Out.IptcLength = std::uint32_t(Size);
        } else if (Id == 0x0425 && Size == 16 && Out.DigestAt < 0) {
            Out.DigestAt = std::int64_t(Data);
        }
        P = Data + Size + (Size & 1);
    }
    return Out;
}

bool FindIptcBlockCopies(std::span<const std::uint8_t> Iim, std::uint64_t Base, TDateCopies& Out) {
    const ByteReader R(Iim, true);
    struct TRecord {
        std::uint8_t Dataset;
        TFieldKind Kind;
    };
    const TRecord Records[] = {{55, TFieldKind::IptcDateCreated},
                               {60, TFieldKind::IptcTimeCreated},
                               {62, TFieldKind::IptcDigitalCreationDate},
                               {63, TFieldKind::IptcDigitalCreationTime}};
    std::int64_t Found[4] = {-1, -1, -1, -1};
    std::uint32_t Lengths[4] = {0, 0, 0, 0};
    std::uint64_t Q = 0;
    const std::uint64_t End = R.Size();
    for (int N = 0; N < MaxEntries && Q + 5 <= End && R.U8(Q) == 0x1C; ++N) {
        const std::uint8_t Rec = R.U8(Q + 1), Ds = R.U8(Q + 2);
        const std::uint16_t Len = R.U16(Q + 3);
        if ((Len & 0x8000) != 0 || Q + 5 + Len > End)
            break; // an extended length: no date is that long
        for (int I = 0; I < 4; ++I)
            if (Rec == 2 && Ds == Records[I].Dataset && Found[I] < 0) {
                Found[I] = std::int64_t(Q + 5);
                Lengths[I] = Len;
            }
        Q += 5 + std::uint64_t(Len);
    }
    const auto Text = [&](int I) {
        const std::span<const std::uint8_t> B = R.Bytes(std::uint64_t(Found[I]), Lengths[I]);
        return std::string(reinterpret_cast<const char*>(B.data()), B.size());
    };
    bool Any = false;
    for (int Date : {0, 2}) {
        if (Found[Date] < 0)
            continue;
        TDateCopy C;
        C.Kind = Records[Date].Kind;
        C.Container = TFieldContainer::IptcRecord;
        C.Offset = std::int64_t(Base) + Found[Date];
        C.Length = Lengths[Date];
        C.Value = Text(Date);
        C.Place = std::string("IPTC ") + FieldName(C.Kind);
        if (!FieldTextValid(TFieldEncoding::IptcDate, C.Value))
            C.Kept = TCopyKept::NotAText;
        const int Time = Date + 1;
        if (Found[Time] >= 0) {
            const std::string T = Text(Time);
            if (FieldTextValid(TFieldEncoding::IptcTime, T)) {
                C.TimeOffset = std::int64_t(Base) + Found[Time];
                C.TimeLength = Lengths[Time];
                C.TimeKind = Records[Time].Kind;
                C.Value += " " + T;
                C.Place += " + " + std::string(FieldName(C.TimeKind));
            }
        }
        Any = true;
        Out.Copies.push_back(std::move(C));
    }
    return Any;
}

namespace {

void XmpCopies(const TSegment& S, TDateCopies& Out) {
    const ByteReader R(S.Bytes);
    const std::span<const std::uint8_t> Packet =
        R.Bytes(XmpSignature.size(), S.Bytes.size() - XmpSignature.size());
    const std::string_view X(reinterpret_cast<const char*>(Packet.data()), Packet.size());
    FindXmpPacketCopies(X, S.Payload + XmpSignature.size(), Out);
}

// ---- IPTC ------------------------------------------------------------------

void IptcCopies(const TSegment& S, TDateCopies& Out) {
    const std::span<const std::uint8_t> Resources = ByteReader(S.Bytes).Bytes(
        PhotoshopSignature.size(), S.Bytes.size() - PhotoshopSignature.size());
    const TPhotoshopIptc P = FindPhotoshopIptc(Resources);
    if (P.IptcAt < 0)
        return;
    const std::int64_t Base = std::int64_t(S.Payload + PhotoshopSignature.size());
    const bool Any =
        FindIptcBlockCopies(ByteReader(Resources).Bytes(std::uint64_t(P.IptcAt), P.IptcLength),
                            std::uint64_t(Base + P.IptcAt), Out);
    if (Any && P.DigestAt >= 0)
        Out.Digests.push_back(
            TCopyDigest{TFieldKind::IptcDigest, Base + P.DigestAt, Base + P.IptcAt, P.IptcLength});
}

// The TIFF block of an APP1 "Exif" segment, as a reader in its byte order.
bool ExifBlock(const TSegment& S, ByteReader& R, std::uint64_t& Base) {
    const ByteReader Whole(S.Bytes);
    if (!Whole.Equals(0, ExifSignature))
        return false;
    const std::span<const std::uint8_t> Tiff = Whole.Bytes(6, S.Bytes.size() - 6);
    const ByteReader T(Tiff);
    if (T.Equals(0, std::string_view("MM\0*", 4)))
        R = ByteReader(Tiff, true);
    else if (T.Equals(0, std::string_view("II*\0", 4)))
        R = ByteReader(Tiff, false);
    else
        return false;
    Base = S.Payload + 6;
    return true;
}

// The walk of an EXIF segment's TIFF block, read whole when the head read
// at first does not hold every directory and value the walk looks at.
// False when the segment is no EXIF block.
bool WalkExif(TExifSource& Source, TSegment& S, ByteReader& Block, std::uint64_t& Base,
              TTiffDates& D) {
    if (!ExifBlock(S, Block, Base))
        return false;
    D = WalkTiffDates(Block);
    if (D.Needed > Block.Size() && S.Bytes.size() < S.Length) {
        S.Bytes.resize(S.Length);
        if (!Source.ReadAt(S.Payload, S.Bytes.data(), S.Bytes.size()) || !ExifBlock(S, Block, Base))
            return false;
        D = WalkTiffDates(Block);
    }
    return true;
}

// The dates and zones of a further image's EXIF block.
void MpfImageCopies(const ByteReader& R, std::uint64_t Base, int Image, const TTiffDates& D,
                    TDateCopies& Out) {
    const TBlockMap Map = TBlockMap::Whole(Base, R.Size());
    for (const TTiffEntry& E : D.Dates) {
        const TFieldKind Kind = E.Tag == 0x9003   ? TFieldKind::MpfDateTimeOriginal
                                : E.Tag == 0x0132 ? TFieldKind::MpfDateTime
                                : E.Tag == 0x9004 ? TFieldKind::MpfDateTimeDigitized
                                : E.Tag == 0x9011 ? TFieldKind::MpfOffsetTimeOriginal
                                : E.Tag == 0x9010 ? TFieldKind::MpfOffsetTime
                                                  : TFieldKind::MpfOffsetTimeDigitized;
        if (std::optional<TDateCopy> C =
                TiffDateCopy(R, Map, E, Kind, TFieldContainer::MpfImage,
                             "MPF image " + std::to_string(Image) + " EXIF " + FieldName(Kind)))
            Out.Copies.push_back(std::move(*C));
    }
}

void MpfCopies(TExifSource& Source, const TSegment& S, TDateCopies& Out) {
    const ByteReader Whole(S.Bytes);
    const std::span<const std::uint8_t> Tiff = Whole.Bytes(4, S.Bytes.size() - 4);
    ByteReader R(Tiff);
    if (ByteReader(Tiff).Equals(0, std::string_view("MM\0*", 4)))
        R = ByteReader(Tiff, true);
    else if (!ByteReader(Tiff).Equals(0, std::string_view("II*\0", 4)))
        return;
    const std::uint64_t TiffAt = S.Payload + 4; // offsets count from here
    std::uint64_t Needed = 0;
    for (const TTiffEntry& E : ReadTiffIfd(R, R.U32(4), Needed)) {
        if (E.Tag != 0xB002 || E.Type != 7 || E.Count % 16 != 0)
            continue;
        const std::uint32_t Images = std::min<std::uint32_t>(E.Count / 16, MaxMpfImages);
        for (std::uint32_t I = 1; I < Images; ++I) {
            const std::uint64_t Entry = E.Value + 16 * std::uint64_t(I);
            const std::uint64_t Offset = R.U32(Entry + 8);
            if (!R.Has(Entry, 16) || Offset == 0)
                continue;
            std::vector<TSegment> Segments;
            if (!ReadSegments(Source, TiffAt + Offset, Segments))
                return;
            for (TSegment& Seg : Segments) {
                ByteReader Block;
                std::uint64_t Base = 0;
                TTiffDates D;
                if (Seg.Marker == 0xE1 && WalkExif(Source, Seg, Block, Base, D)) {
                    MpfImageCopies(Block, Base, int(I) + 1, D, Out);
                    break;
                }
            }
        }
    }
}

} // namespace

bool FindJpegDateCopies(TExifSource& Source, TDateCopies& Out) {
    Out = TDateCopies{};
    std::vector<TSegment> Segments;
    if (!ReadSegments(Source, 0, Segments))
        return false;
    bool MainExif = false;
    for (TSegment& S : Segments) {
        if (S.Marker == 0xE1 && StartsWith(S.Bytes, XmpSignature)) {
            XmpCopies(S, Out);
        } else if (S.Marker == 0xED && StartsWith(S.Bytes, PhotoshopSignature)) {
            IptcCopies(S, Out);
        } else if (S.Marker == 0xE2 && StartsWith(S.Bytes, MpfSignature)) {
            MpfCopies(Source, S, Out);
        } else if (S.Marker == 0xE1 && !MainExif) {
            ByteReader Block;
            std::uint64_t Base = 0;
            TTiffDates D;
            if (WalkExif(Source, S, Block, Base, D)) {
                MainExif = true;
                const TBlockMap Map = TBlockMap::Whole(Base, Block.Size());
                TiffGpsCopies(Block, Map, TFieldContainer::ExifSegment, D, Out);
                for (const TTiffEntry& E : D.Ifd1)
                    if (std::optional<TDateCopy> C =
                            TiffDateCopy(Block, Map, E, TFieldKind::Ifd1DateTime,
                                         TFieldContainer::ExifSegment, "EXIF IFD1 DateTime"))
                        Out.Copies.push_back(std::move(*C));
            }
        }
    }
    return !Source.Failed();
}

std::size_t CountDateCopies(const std::string& FileName) {
    TFileHandle File;
    if (!File.Open(FileName, TFileMode::ReadUnlocked))
        return 0;
    const std::int64_t Size = File.Size();
    if (Size < 0)
        return 0;
    TFileSource Source(File, std::uint64_t(Size));
    TDateCopies Found;
    if (!FindDateCopies(Source, TVideoClock::Auto, Found))
        return 0;
    return std::size_t(std::count_if(Found.Copies.begin(), Found.Copies.end(),
                                     [](const TDateCopy& C) { return C.Kept == TCopyKept::No; }));
}
