// The readers of HEIF, PNG and WebP dates; the layouts are drawn in
// ImageDates.h.
#include "exif/ImageDates.h"

#include "exif/CameraClock.h"
#include "exif/IsoBox.h"
#include "exif/TiffCopies.h"
#include "exif/WriteBatch.h"
#include "platform/ByteReader.h"
#include "platform/TFileHandle.h"
#include "util/MyCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Bounds for a crafted file, far beyond what a camera writes.
constexpr std::uint64_t MaxBlock = 16u << 20; // an item or chunk read whole
constexpr std::uint64_t MaxMeta = 8u << 20;   // iinf and iloc read whole
// Bounds the items kept, the boxes walked in one iinf and the entries read from one iloc.
constexpr std::uint32_t MaxItems = 65536;
constexpr std::uint32_t MaxExtents = 4096;
// Ends the PNG and WebP walks after 1048576 chunks, however many the file holds.
constexpr int MaxChunks = 1 << 20;

// The length is given because the text holds two zero bytes: built from the pointer alone, the
// view would end after "Exif" and cover four bytes instead of six.
constexpr std::string_view ExifPrefix("Exif\0\0", 6);
constexpr std::string_view PngSignature("\x89PNG\r\n\x1A\n", 8);

// Zero bytes inside B are kept, since the length comes from the span; MakeAndModel trims them from
// the end of its texts.
std::string AsText(std::span<const std::uint8_t> B) {
    return std::string(reinterpret_cast<const char*>(B.data()), B.size());
}

// Reads Count bytes at At into Out, or returns false when they exceed Max or the source. At is
// compared with the length first, so the subtraction cannot wrap: with a length of 100, At 90 and
// Count 20, 20 > 10 fails. False covers both a refused size and a failed read; callers that must
// tell them apart ask Source.Failed() afterwards. A count of zero succeeds without a read.
bool ReadBytes(TExifSource& S, std::uint64_t At, std::uint64_t Count, std::uint64_t Max,
               std::vector<std::uint8_t>& Out) {
    if (Count > Max || At > S.Length() || Count > S.Length() - At)
        return false;
    Out.resize(std::size_t(Count));
    return Count == 0 || S.ReadAt(At, Out.data(), Out.size());
}

bool HeifBrand(std::uint32_t B) {
    for (const std::uint32_t T : {FourCC("heic"), FourCC("heix"), FourCC("heim"), FourCC("heis"),
                                  FourCC("hevc"), FourCC("hevx"), FourCC("mif1"), FourCC("mif2"),
                                  FourCC("msf1"), FourCC("avif"), FourCC("avis")})
        if (B == T)
            return true;
    return false;
}

// The ftyp box has to be the first box of the file. Its payload is looked at up to 4096 bytes,
// which leaves room for 1022 compatible brands after the first eight bytes.
bool LooksLikeHeif(TExifSource& S) {
    TIsoBox B;
    if (!ReadIsoBox(S, 0, S.Length(), B) || B.Type != FourCC("ftyp"))
        return false;
    std::vector<std::uint8_t> P;
    if (!ReadBytes(S, B.Payload, std::min<std::uint64_t>(B.End - B.Payload, 4096), 4096, P))
        return false;
    const ByteReader R(P, true);
    if (HeifBrand(R.U32(0)))
        return true;
    // Bytes 0-3 are the major brand, tested above, and bytes 4-7 the minor version, which is no
    // brand; the compatible brands start at 8, four bytes apart.
    for (std::uint64_t At = 8; R.Has(At, 4); At += 4)
        if (HeifBrand(R.U32(At)))
            return true;
    return false;
}

// A number of Size bytes (0, 4 or 8) at At; false for another size or one
// that does not fit.
bool SizedNumber(const ByteReader& R, std::uint64_t& At, int Size, std::uint64_t& V) {
    if (Size == 0) {
        V = 0;
        return true;
    }
    if ((Size != 4 && Size != 8) || !R.Has(At, std::uint64_t(Size)))
        return false;
    // The eight-byte form is two big-endian halves, the high one first: 00000001 00000000 gives
    // 4294967296. At moves on only after the bytes were found to be there.
    V = Size == 4 ? R.U32(At) : (std::uint64_t(R.U32(At)) << 32) | R.U32(At + 4);
    At += std::uint64_t(Size);
    return true;
}

// A zero-ended text at At inside R (the rest when it has no zero byte).
std::string CText(const ByteReader& R, std::uint64_t& At) {
    std::string Out;
    while (R.Has(At, 1)) {
        const std::uint8_t C = R.U8(At++);
        if (C == 0)
            break;
        Out += char(C);
    }
    return Out;
}

// Steps over a zero-ended text at At (an item's name, which nothing uses).
void SkipCText(const ByteReader& R, std::uint64_t& At) {
    while (R.Has(At, 1))
        if (R.U8(At++) == 0)
            break;
}

// An infe box is a few dozen bytes (ID, type, a short name, a content
// type); a phone's photo has one per tile, so the read of each lands in a
// buffer kept across the boxes of one iinf. Ids: the IDs taken so far, in
// the order of Out.Items.
void ReadInfe(TExifSource& S, const TIsoBox& B, THeifWanted Wanted, std::vector<std::uint8_t>& P,
              std::vector<std::uint32_t>& Ids, THeifItems& Out) {
    // An entry that is too large or cannot be read is dropped alone; ReadIinf goes on with the
    // next box.
    if (!ReadBytes(S, B.Payload, B.End - B.Payload, 65536, P))
        return;
    const ByteReader R(P, true);
    const std::uint8_t Version = R.U8(0);
    // Byte 0 is the version and bytes 1-3 are flags, so the fields begin at 4.
    std::uint64_t At = 4;
    THeifItem I;
    if (Version >= 3) {
        // Ten bytes cover the 32-bit ID, the 16-bit protection index and the 32-bit type. The
        // older layout has a 16-bit ID, so four bytes cover its ID and protection index, and
        // version 2 checks for its type separately.
        if (!R.Has(At, 10))
            return;
        I.Id = R.U32(At);
        At += 4;
    } else {
        if (!R.Has(At, 4))
            return;
        I.Id = R.U16(At);
        At += 2;
    }
    // The first entry of an ID counts.
    if (std::find(Ids.begin(), Ids.end(), I.Id) != Ids.end() || Out.Items.size() >= MaxItems)
        return;
    I.Protected = R.U16(At) != 0;
    At += 2;
    if (Version >= 2) {
        if (!R.Has(At, 4))
            return;
        I.Type = R.U32(At);
        At += 4;
        SkipCText(R, At); // item_name
        if (I.Type == FourCC("mime")) {
            I.ContentType = CText(R, At);
            I.ContentEncoding = CText(R, At);
        }
    } else {
        // No item type: a mime item by its content type.
        SkipCText(R, At);
        I.Type = FourCC("mime");
        I.ContentType = CText(R, At);
        I.ContentEncoding = CText(R, At);
    }
    // The ID is noted even when the item is then left out, so a later entry with the same ID
    // cannot take its place with another type. Entries that ended early above leave no ID behind.
    Ids.push_back(I.Id);
    if (Wanted == THeifWanted::All || I.Type == FourCC("Exif") || I.Type == FourCC("mime"))
        Out.Items.push_back(std::move(I));
}

void ReadIinf(TExifSource& S, const TIsoBox& B, THeifWanted Wanted, std::vector<std::uint32_t>& Ids,
              THeifItems& Out) {
    std::uint8_t H[8] = {};
    // Six bytes are the version, the flags and a 16-bit entry count, the shortest header there is.
    // The count itself is not used: the boxes are walked to the end of iinf instead.
    if (B.End - B.Payload < 6 || !S.ReadAt(B.Payload, H, 6))
        return;
    const ByteReader R(std::span<const std::uint8_t>(H, 8), true);
    const std::uint8_t Version = R.U8(0);
    // From version 1 on the entry count has 32 bits, so the first infe box starts at 8 and not at
    // 6.
    std::uint64_t Pos = B.Payload + (Version == 0 ? 6 : 8);
    int Boxes = 0;
    std::vector<std::uint8_t> Scratch;
    // Boxes counts infe and other boxes alike, so a long run of unknown boxes ends the walk too.
    while (Pos < B.End && ++Boxes <= int(MaxItems)) {
        TIsoBox E;
        if (!ReadIsoBox(S, Pos, B.End, E))
            break;
        if (E.Type == FourCC("infe"))
            ReadInfe(S, E, Wanted, Scratch, Ids, Out);
        Pos = E.End;
    }
}

// One iloc entry as it stands in the file. Base and the extents' offsets are not yet file
// positions; PlaceExtents adds them up and checks them. Method stays 0 for version 0, whose
// entries have no such field.
struct TLocation {
    std::uint32_t Id = 0;
    int Method = 0;
    std::uint16_t DataReference = 0;
    std::uint64_t Base = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Extents; // offset, length (0: the rest)
};

// The locations of the items whose IDs are in Wanted (sorted); the others
// are checked as they are stepped over, never kept.
bool ReadIloc(TExifSource& S, const TIsoBox& B, const std::vector<std::uint32_t>& Wanted,
              std::vector<TLocation>& Out) {
    std::vector<std::uint8_t> P;
    // False from here on means a malformed table. Entries finished before the fault are already in
    // Out, and ReadHeifItems discards them.
    if (!ReadBytes(S, B.Payload, B.End - B.Payload, MaxMeta, P))
        return false;
    const ByteReader R(P, true);
    const std::uint8_t Version = R.U8(0);
    if (Version > 2 || !R.Has(4, 2))
        return false;
    // Each size is half a byte. The bytes 0x44 0x40 mean four-byte offsets, lengths and bases and
    // no index; a size of 0 means the field is absent and counts as 0. Version 0 defines no index
    // size, so its last half byte is ignored.
    const int OffsetSize = R.U8(4) >> 4, LengthSize = R.U8(4) & 15;
    const int BaseSize = R.U8(5) >> 4, IndexSize = Version >= 1 ? R.U8(5) & 15 : 0;
    for (const int Sz : {OffsetSize, LengthSize, BaseSize, IndexSize})
        if (Sz != 0 && Sz != 4 && Sz != 8)
            return false;
    std::uint64_t At = 6;
    std::uint32_t Count = 0;
    if (Version < 2) {
        if (!R.Has(At, 2))
            return false;
        Count = R.U16(At);
        At += 2;
    } else {
        if (!R.Has(At, 4))
            return false;
        Count = R.U32(At);
        At += 4;
    }
    // Entries past MaxItems are left unread, and the table still counts as good.
    for (std::uint32_t N = 0; N < Count && N < MaxItems; ++N) {
        TLocation L;
        if (Version < 2) {
            if (!R.Has(At, 2))
                return false;
            L.Id = R.U16(At);
            At += 2;
        } else {
            if (!R.Has(At, 4))
                return false;
            L.Id = R.U32(At);
            At += 4;
        }
        if (Version >= 1) {
            if (!R.Has(At, 2))
                return false;
            // The method is the low four bits; the other twelve bits of the field are dropped.
            L.Method = R.U16(At) & 15;
            At += 2;
        }
        if (!R.Has(At, 2))
            return false;
        L.DataReference = R.U16(At);
        At += 2;
        if (!SizedNumber(R, At, BaseSize, L.Base) || !R.Has(At, 2))
            return false;
        const std::uint16_t Extents = R.U16(At);
        At += 2;
        if (Extents > MaxExtents)
            return false;
        // The search needs Wanted in ascending order. An entry that is not wanted still has to be
        // read through, because its length depends on the sizes and the extent count, and the next
        // entry starts where it ends.
        const bool Keep = std::binary_search(Wanted.begin(), Wanted.end(), L.Id);
        if (Keep)
            L.Extents.reserve(Extents);
        for (std::uint16_t E = 0; E < Extents; ++E) {
            std::uint64_t Index = 0, Offset = 0, Length = 0;
            // The order index, offset, length is that of the file. Index is read just to move At
            // past it.
            if (!SizedNumber(R, At, IndexSize, Index) || !SizedNumber(R, At, OffsetSize, Offset) ||
                !SizedNumber(R, At, LengthSize, Length))
                return false;
            if (Keep)
                L.Extents.emplace_back(Offset, Length);
        }
        if (Keep)
            Out.push_back(std::move(L));
    }
    return true;
}

// Where the extents of L lie in the file: from the file's start (method 0)
// or from idat's payload (method 1), each inside it; false when one does
// not.
bool PlaceExtents(const TLocation& L, std::uint64_t FileSize, std::int64_t IdatAt,
                  std::uint64_t IdatSize, THeifItem& I) {
    // From is where the offsets count from and Size the room behind it. For method 0 that is the
    // whole file; for method 1 the idat payload, and without an idat box nothing can be placed.
    std::uint64_t From = 0, Size = FileSize;
    if (L.Method == 1) {
        if (IdatAt < 0)
            return false;
        From = std::uint64_t(IdatAt);
        Size = IdatSize;
    }
    I.Extents.clear();
    for (const auto& [Offset, Length] : L.Extents) {
        // Every sum checked in 64 bits before use.
        if (L.Base > Size || Offset > Size - L.Base)
            return false;
        const std::uint64_t Start = L.Base + Offset;
        // A length of 0 takes the rest. With idat at 1000 holding 200 bytes, Base 50, Offset 10
        // and Length 0, Start is 60, Len is 140 and the extent lies at 1060.
        const std::uint64_t Len = Length == 0 ? Size - Start : Length;
        if (Len > Size - Start)
            return false;
        I.Extents.push_back(THeifExtent{From + Start, Len});
    }
    // A location without extents places nothing and fails as well. After a failure in the loop
    // I.Extents may hold the first extents, so InPlace decides whether they may be used.
    return !I.Extents.empty();
}

} // namespace

// Judges by content, not by name. PNG and WebP show in the first twelve bytes; HEIF needs further
// reads and so is tried last. A failed read also gives None, which is why ReadImageFile asks
// Source.Failed() before it reports an unknown format.
TImageFormat SniffImageFormat(TExifSource& Source) {
    std::uint8_t H[12] = {};
    if (Source.Length() < 12 || !Source.ReadAt(0, H, 12))
        return TImageFormat::None;
    const ByteReader R(H);
    if (R.Equals(0, PngSignature))
        return TImageFormat::Png;
    if (R.Equals(0, "RIFF") && R.Equals(8, "WEBP"))
        return TImageFormat::Webp;
    if (LooksLikeHeif(Source))
        return TImageFormat::Heif;
    return TImageFormat::None;
}

// Walks the top level for the first meta box, then meta's children, and joins iinf (what an item
// is) with iloc (where it lies). False means the source failed; a file without a usable meta box
// returns true with Out.Meta false and no items.
bool ReadHeifItems(TExifSource& Source, THeifItems& Out, THeifWanted Wanted) {
    Out = THeifItems{};
    TIsoBox Meta;
    bool Found = false;
    std::uint64_t Pos = 0;
    // The box count limits the work on a file made of very many tiny boxes; the same bound holds
    // for the children of meta.
    for (int N = 0; N < 4096 && Pos < Source.Length(); ++N) {
        TIsoBox B;
        if (!ReadIsoBox(Source, Pos, Source.Length(), B))
            break;
        if (B.Type == FourCC("meta")) {
            Meta = B;
            Found = true;
            break;
        }
        Pos = B.End;
    }
    if (!Found || Meta.End - Meta.Payload < 4)
        return !Source.Failed();
    Out.Meta = true;
    // The item tables are read once the walk has found them, iinf first:
    // iloc then keeps only the locations of the items taken.
    std::vector<TIsoBox> Infos, Locs;
    // -1 stands for no idat box, which PlaceExtents checks before method 1. When there are
    // several, the first one counts.
    std::int64_t IdatAt = -1;
    std::uint64_t IdatSize = 0;
    Pos = Meta.Payload + 4; // version and flags
    for (int N = 0; N < 4096 && Pos < Meta.End; ++N) {
        TIsoBox B;
        if (!ReadIsoBox(Source, Pos, Meta.End, B))
            break;
        if (B.Type == FourCC("iinf")) {
            Infos.push_back(B);
        } else if (B.Type == FourCC("iloc")) {
            Locs.push_back(B);
        } else if (B.Type == FourCC("idat") && IdatAt < 0) {
            IdatAt = std::int64_t(B.Payload);
            IdatSize = B.End - B.Payload;
        } else if (B.Type == FourCC("pitm")) {
            std::uint8_t P[8] = {};
            // A version 0 pitm payload has six bytes, with a 16-bit ID at 4; later versions have
            // eight, with a 32-bit ID there. The minimum keeps the read inside the box for the
            // short form.
            const std::uint64_t N4 = std::min<std::uint64_t>(B.End - B.Payload, 8);
            if (Source.ReadAt(B.Payload, P, std::size_t(N4))) {
                const ByteReader R(std::span<const std::uint8_t>(P, std::size_t(N4)), true);
                Out.Primary = R.U8(0) == 0 ? R.U16(4) : R.U32(4);
            }
        }
        Pos = B.End;
    }
    std::vector<std::uint32_t> Ids; // every ID iinf names, taken or not
    for (const TIsoBox& B : Infos)
        ReadIinf(Source, B, Wanted, Ids, Out);
    std::vector<std::uint32_t> Taken;
    Taken.reserve(Out.Items.size());
    for (const THeifItem& I : Out.Items)
        Taken.push_back(I.Id);
    // ReadIloc looks the IDs up with a binary search, so they must be sorted before it runs.
    std::sort(Taken.begin(), Taken.end());
    std::vector<TLocation> Locations;
    // A failing box also drops what earlier iloc boxes gave, while a later one can still add its
    // own.
    for (const TIsoBox& B : Locs)
        if (!ReadIloc(Source, B, Taken, Locations))
            Locations.clear(); // a malformed table locates nothing
    for (THeifItem& I : Out.Items) {
        // The first location of an ID counts.
        const auto L = std::find_if(Locations.begin(), Locations.end(),
                                    [&](const TLocation& X) { return X.Id == I.Id; });
        // An item without a location keeps Located false, and FindHeifDateCopies passes over it
        // without a note.
        if (L == Locations.end())
            continue;
        I.Located = true;
        I.Method = L->Method;
        I.DataReference = L->DataReference;
        // The first reason that fits is the one shown. PlaceExtents comes last because its sums
        // make sense only for plain data of this file, with method 0 or 1; InPlace is set when no
        // reason applies.
        if (I.Protected)
            I.Why = "protected";
        else if (!I.ContentEncoding.empty())
            I.Why = "encoded (" + I.ContentEncoding + ")";
        else if (L->DataReference != 0)
            I.Why = "stored in another file";
        else if (L->Method == 2)
            I.Why = "built from other items (construction method 2)";
        else if (L->Method > 2)
            I.Why = "construction method " + std::to_string(L->Method);
        else if (!PlaceExtents(*L, Source.Length(), IdatAt, IdatSize, I))
            I.Why = "its extents lie outside the file";
        else
            I.InPlace = true;
    }
    return !Source.Failed();
}

// Joins the item's extents in order into Bytes and records in Map where each piece came from. With
// 100 bytes at 5000 and 50 at 9000, byte 120 of Bytes came from file position 9020. Bytes and Map
// must be used together, and after false neither is complete.
bool ReadHeifItemBytes(TExifSource& Source, const THeifItem& Item, std::vector<std::uint8_t>& Bytes,
                       TBlockMap& Map) {
    Bytes.clear();
    Map = TBlockMap{};
    if (!Item.InPlace)
        return false;
    std::uint64_t Total = 0;
    for (const THeifExtent& E : Item.Extents) {
        // Total stays at or below MaxBlock, so the subtraction cannot wrap, and the limit is
        // settled before memory is taken.
        if (E.Length > MaxBlock - Total)
            return false;
        Total += E.Length;
    }
    Bytes.resize(std::size_t(Total));
    std::uint64_t At = 0;
    for (const THeifExtent& E : Item.Extents) {
        if (E.Length > 0 && !Source.ReadAt(E.Offset, Bytes.data() + At, std::size_t(E.Length)))
            return false;
        Map.Add(E.Offset, E.Length);
        At += E.Length;
    }
    return true;
}

namespace {

// The camera of an EXIF block: IFD0's Make and Model, and its Orientation
// (a SHORT, its value in the entry's field).
void MakeAndModel(const ByteReader& R, TImageDates& Out) {
    // The TIFF header holds the offset of IFD0 at byte 4. With several EXIF blocks in one image,
    // the fields of a later block replace those of an earlier one, whereas ExifBlock keeps the
    // first.
    for (const TTiffEntry& E : ReadTiffIfd(R, R.U32(4))) {
        if (E.Tag == 0x0112 && E.Type == 3 && E.Count == 1) {
            const std::uint16_t V = R.U16(E.Value);
            // Values outside 1-8 have no meaning as an orientation and become 1, the upright
            // image.
            Out.Orientation = V >= 1 && V <= 8 ? V : 1;
            continue;
        }
        if ((E.Tag != 0x010F && E.Tag != 0x0110) || E.Type != 2 || E.Count > 256)
            continue;
        std::string T = AsText(R.Bytes(E.Value, E.Count));
        // ASCII values are counted with their closing zero and may be padded with blanks; "ABC \0"
        // becomes "ABC".
        while (!T.empty() && (T.back() == '\0' || T.back() == ' '))
            T.pop_back();
        (E.Tag == 0x010F ? Out.Make : Out.Model) = T;
    }
}

// The dates of the EXIF block in Bytes from Skip on (Map: where Bytes lie).
void ExifBlockCopies(std::span<const std::uint8_t> Bytes, std::uint64_t Skip, const TBlockMap& Map,
                     TFieldContainer Container, TImageDates& Out) {
    if (Skip > Bytes.size())
        return;
    std::span<const std::uint8_t> Tiff = Bytes.subspan(std::size_t(Skip));
    // From follows the start of the TIFF data within Bytes, so it has to grow with each cut from
    // the front. With Skip 4 and a six-byte signature it ends at 10.
    std::uint64_t From = Skip;
    // Some writers put the APP1 signature before the TIFF header.
    if (ByteReader(Tiff).Equals(0, ExifPrefix)) {
        Tiff = Tiff.subspan(ExifPrefix.size());
        From += ExifPrefix.size();
    }
    ByteReader R;
    // Without a valid TIFF header the block leaves no trace in Out, not even the Exif flag.
    if (!TiffReader(Tiff, R))
        return;
    // Only the first block is copied, at most MaxExifBlockCopy bytes of it. The test relies on
    // Out.Exif being set after it.
    if (!Out.Exif)
        Out.ExifBlock.assign(
            Tiff.begin(), Tiff.begin() + std::ptrdiff_t(std::min(Tiff.size(), MaxExifBlockCopy)));
    Out.Exif = true;
    // Positions found through R count from the TIFF header, those in Map from the start of Bytes;
    // Tail lines the two up so that the copies get file offsets.
    const TBlockMap Shifted = Map.Tail(From);
    MainTiffCopies(R, Shifted, Container, Out.Copies);
    MakeAndModel(R, Out);
}

// The XMP packet X, its bytes where Map says.
void XmpBlockCopies(std::string_view X, const TBlockMap& Map, TFieldContainer Container,
                    TImageDates& Out) {
    // Set for a packet without dates too: it tells that XMP is there.
    Out.Xmp = true;
    TDateCopies Found;
    FindXmpPacketCopies(X, 0, Found);
    for (TDateCopy& C : Found.Copies) {
        // The search ran with base 0, so the offset is a position in the packet until Map turns it
        // into one in the file.
        const std::uint64_t Pos = std::uint64_t(C.Offset);
        C.Container =
            Container == TFieldContainer::HeifItem ? TFieldContainer::XmpPacket : Container;
        // A negative result means the value does not lie in one piece in the file. The copy then
        // gets the position of its first byte and the mark AcrossExtents, which keeps it from
        // counting as writable.
        C.Offset = Map.At(Pos, C.Length);
        if (C.Offset < 0) {
            C.Offset = Map.At(Pos, 1);
            C.Kept = TCopyKept::AcrossExtents;
        }
        Out.Copies.Copies.push_back(std::move(C));
    }
}

// Stands for an item whose dates cannot be reached in place: Value carries the reason instead of a
// date. As Kept is not No, ReadImageFile neither counts it as writable nor takes a text from it.
TDateCopy KeptItem(const std::string& Place, const std::string& Why) {
    TDateCopy C;
    C.Kind = TFieldKind::None;
    C.Container = TFieldContainer::HeifItem;
    C.Place = Place;
    C.Value = Why;
    C.Kept = TCopyKept::NotInPlace;
    return C;
}

} // namespace

bool FindHeifDateCopies(TExifSource& Source, TImageDates& Out) {
    Out = TImageDates{};
    Out.Format = TImageFormat::Heif;
    THeifItems Items;
    if (!ReadHeifItems(Source, Items, THeifWanted::Metadata))
        return false;
    for (const THeifItem& I : Items.Items) {
        const bool Exif = I.Type == FourCC("Exif");
        const bool Xmp = I.Type == FourCC("mime") && I.ContentType == "application/rdf+xml";
        // XMP is recognised by its exact content type; other mime items are ignored.
        if ((!Exif && !Xmp) || !I.Located)
            continue;
        const std::string Place =
            std::string("HEIF item ") + std::to_string(I.Id) + (Exif ? " Exif" : " XMP");
        if (!I.InPlace) {
            Out.Copies.Copies.push_back(KeptItem(Place, I.Why));
            continue;
        }
        std::vector<std::uint8_t> Bytes;
        TBlockMap Map;
        if (!ReadHeifItemBytes(Source, I, Bytes, Map)) {
            // A failed source ends the search, while an item that is merely too large is skipped
            // and the others are still read.
            if (Source.Failed())
                return false;
            continue;
        }
        if (Exif) {
            // tiff_header_offset(4): the bytes between it and the TIFF header.
            const ByteReader R(Bytes, true);
            if (!R.Has(0, 4))
                continue;
            // The four bytes of the field itself come first. A value of 6 gives 10, past a
            // six-byte signature; a value of 0 gives 4, and ExifBlockCopies then removes a
            // signature it finds there. The 64-bit sum cannot wrap, and a Skip beyond the block is
            // refused there.
            const std::uint64_t Skip = 4 + std::uint64_t(R.U32(0));
            ExifBlockCopies(Bytes, Skip, Map, TFieldContainer::HeifItem, Out);
        } else {
            XmpBlockCopies(
                std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()), Map,
                TFieldContainer::HeifItem, Out);
        }
    }
    return !Source.Failed();
}

// ---- PNG ---------------------------------------------------------------------

namespace {

// The text chunk's copies: the XMP of an iTXt, the kept texts.
void PngTextChunk(std::uint32_t Type, const std::vector<std::uint8_t>& Data, std::uint64_t DataAt,
                  TImageDates& Out) {
    const ByteReader R(Data, true);
    std::uint64_t At = 0;
    const std::string Keyword = CText(R, At);
    // Records a text that is shown but not rewritten. Its offset is that of the chunk's data,
    // keyword included, not of the value.
    const auto Kept = [&](TCopyKept Why, std::string Value) {
        TDateCopy C;
        C.Container = TFieldContainer::PngChunk;
        C.Offset = std::int64_t(DataAt);
        C.Place = std::string("PNG ") +
                  (Type == FourCC("iTXt")   ? "iTXt "
                   : Type == FourCC("zTXt") ? "zTXt "
                                            : "tEXt ") +
                  Keyword;
        C.Kept = Why;
        C.Value = std::move(Value);
        Out.Copies.Copies.push_back(std::move(C));
    };
    const bool Creation = Keyword == "Creation Time";
    const bool RawExif = Keyword == "Raw profile type exif" || Keyword == "Raw profile type APP1";
    const bool XmpKey = Keyword == "XML:com.adobe.xmp";
    // Chunks with other keywords hold no dates this reader knows, and leave no copy.
    if (!Creation && !RawExif && !XmpKey && Keyword != "Raw profile type xmp" &&
        Keyword != "Raw profile type iptc")
        return;
    if (Type == FourCC("zTXt")) {
        Kept(TCopyKept::NotInPlace, "compressed");
        return;
    }
    if (Type == FourCC("tEXt")) {
        // "Creation Time" is free text and is passed on as written. The other keywords that reach
        // this point carry a profile written out as hex digits, so no date stands there as plain
        // bytes.
        if (Creation)
            Kept(TCopyKept::FreeText, AsText(R.Bytes(At, Data.size() - At)));
        else
            Kept(TCopyKept::NotInPlace, "hex text");
        return;
    }
    // iTXt: compression flag, method, language\0, translated keyword\0.
    if (!R.Has(At, 2))
        return;
    const bool Compressed = R.U8(At) != 0;
    At += 2;
    // The two calls step over the language and the translated keyword; their results are not
    // needed.
    CText(R, At);
    CText(R, At);
    if (At > Data.size())
        return;
    if (Compressed) {
        Kept(TCopyKept::NotInPlace, "compressed");
        return;
    }
    // A view into Data, without a copy, so that positions in the packet plus DataAt + At are file
    // positions. With data at 100, a 17-character keyword, its zero, two bytes and two empty
    // texts, the packet starts at 122.
    const std::string_view Text(reinterpret_cast<const char*>(Data.data()) + At,
                                Data.size() - std::size_t(At));
    if (Creation)
        Kept(TCopyKept::FreeText, std::string(Text));
    else if (XmpKey)
        XmpBlockCopies(Text, TBlockMap::Whole(DataAt + At, Text.size()), TFieldContainer::PngChunk,
                       Out);
    else
        Kept(TCopyKept::NotInPlace, "hex text");
}

} // namespace

bool FindPngDateCopies(TExifSource& Source, TImageDates& Out) {
    Out = TImageDates{};
    Out.Format = TImageFormat::Png;
    std::uint8_t Sig[8];
    // A wrong signature is no read error: the result is true, with Format set and no copies.
    if (!Source.ReadAt(0, Sig, 8) || !ByteReader(Sig).Equals(0, PngSignature))
        return !Source.Failed();
    std::uint64_t Pos = 8;
    for (int N = 0; N < MaxChunks; ++N) {
        std::uint8_t H[8];
        // Twelve bytes are the smallest chunk: length, type and CRC around no data. Pos is
        // compared first so that the subtraction cannot wrap.
        if (Pos > Source.Length() || Source.Length() - Pos < 12 || !Source.ReadAt(Pos, H, 8))
            break;
        const ByteReader R(H, true);
        const std::uint64_t Length = R.U32(0);
        const std::uint32_t Type = R.U32(4);
        // length, type, data, CRC: all inside the file.
        if (Length > 0x7FFFFFFFu || Length > Source.Length() - Pos - 12)
            break;
        const std::uint64_t DataAt = Pos + 8;
        const std::uint64_t CrcAt = DataAt + Length;
        const bool Text =
            Type == FourCC("iTXt") || Type == FourCC("tEXt") || Type == FourCC("zTXt");
        if (Type == FourCC("eXIf") || Text || Type == FourCC("tIME")) {
            std::vector<std::uint8_t> Data;
            if (!ReadBytes(Source, DataAt, Length, MaxBlock, Data)) {
                if (Source.Failed())
                    return false;
                // The step to the next chunk has to be made here, since continue skips the one at
                // the end of the loop.
                Pos = CrcAt + 4;
                continue;
            }
            // Marks where this chunk's copies begin, so that the check below looks at these and
            // not at those of earlier chunks.
            const std::size_t Before = Out.Copies.Copies.size();
            if (Type == FourCC("eXIf"))
                ExifBlockCopies(Data, 0, TBlockMap::Whole(DataAt, Length),
                                TFieldContainer::PngChunk, Out);
            else if (Text)
                PngTextChunk(Type, Data, DataAt, Out);
            else if (Length == 7) {
                // A two-byte year and then one byte each for month, day, hour, minute and second:
                // 07 E8 02 03 04 05 06 gives "2024:02:03 04:05:06".
                const ByteReader T(Data, true);
                char B[32];
                std::snprintf(B, sizeof B, "%04u:%02u:%02u %02u:%02u:%02u", T.U16(0), T.U8(2),
                              T.U8(3), T.U8(4), T.U8(5), T.U8(6));
                TDateCopy C;
                C.Container = TFieldContainer::PngChunk;
                C.Offset = std::int64_t(DataAt);
                C.Length = 7;
                C.Place = "PNG tIME";
                C.Value = B;
                // This mark differs from No, so a tIME chunk alone neither adds a CRC entry nor
                // makes the image writable.
                C.Kept = TCopyKept::PngTimeUtc;
                Out.Copies.Copies.push_back(std::move(C));
            }
            // A copy that may be rewritten makes the stored CRC stale, so its place is handed on
            // as well. For a chunk at 100 with 20 data bytes the CRC is at 128 and covers 24 bytes
            // from 104. Chunks with nothing writable need no entry.
            bool Writable = false;
            for (std::size_t I = Before; I < Out.Copies.Copies.size(); ++I)
                Writable = Writable || Out.Copies.Copies[I].Kept == TCopyKept::No;
            // The chunk's CRC, over its type and data, goes with its dates.
            if (Writable)
                Out.Copies.Digests.push_back(TCopyDigest{TFieldKind::PngChunkCrc,
                                                         std::int64_t(CrcAt), std::int64_t(Pos + 4),
                                                         std::uint32_t(Length + 4), true});
        }
        if (Type == FourCC("IEND"))
            break;
        Pos = CrcAt + 4;
    }
    return !Source.Failed();
}

// ---- WebP --------------------------------------------------------------------

bool FindWebpDateCopies(TExifSource& Source, TImageDates& Out) {
    Out = TImageDates{};
    Out.Format = TImageFormat::Webp;
    std::uint8_t H[12];
    if (!Source.ReadAt(0, H, 12))
        return !Source.Failed();
    const ByteReader Head(H);
    // Another kind of file is no error: the result is true, without copies.
    if (!Head.Equals(0, "RIFF") || !Head.Equals(8, "WEBP"))
        return true;
    // The RIFF size counts from byte 8; a file may hold less than it says.
    const std::uint64_t End =
        std::min<std::uint64_t>(Source.Length(), 8 + std::uint64_t(Head.U32LE(4)));
    std::uint64_t Pos = 12;
    // Pos < End is tested before the subtraction, because the padding step below can carry Pos one
    // past End.
    for (int N = 0; N < MaxChunks && Pos < End && End - Pos >= 8; ++N) {
        std::uint8_t C[8];
        if (!Source.ReadAt(Pos, C, 8))
            break;
        const ByteReader R(C);
        const std::uint64_t Size = R.U32LE(4);
        const std::uint64_t DataAt = Pos + 8;
        // A chunk that claims more than is left ends the walk; what was found before it stays.
        if (Size > End - DataAt)
            break;
        // Chunk names have four characters, hence the blank in "XMP ".
        const bool Exif = R.Equals(0, "EXIF"), Xmp = R.Equals(0, "XMP ");
        if (Exif || Xmp) {
            std::vector<std::uint8_t> Data;
            if (ReadBytes(Source, DataAt, Size, MaxBlock, Data)) {
                const TBlockMap Map = TBlockMap::Whole(DataAt, Size);
                if (Exif)
                    ExifBlockCopies(Data, 0, Map, TFieldContainer::WebpChunk, Out);
                else
                    XmpBlockCopies(
                        std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()),
                        Map, TFieldContainer::WebpChunk, Out);
            } else if (Source.Failed()) {
                return false;
            }
        }
        // Chunks start at even distances: a size of 5 is followed by one padding byte that Size
        // does not count, so the step is 6.
        Pos = DataAt + Size + (Size & 1);
    }
    return !Source.Failed();
}

// False stands for an unknown format as well as for a failed read; Source.Failed() tells which.
bool ReadImageDates(TExifSource& Source, TImageDates& Out) {
    Out = TImageDates{};
    switch (SniffImageFormat(Source)) {
    case TImageFormat::Heif:
        return FindHeifDateCopies(Source, Out);
    case TImageFormat::Png:
        return FindPngDateCopies(Source, Out);
    case TImageFormat::Webp:
        return FindWebpDateCopies(Source, Out);
    case TImageFormat::None:
        break;
    }
    return false;
}

// ---- Files -------------------------------------------------------------------

int ReadPngWebpOrientation(const std::string& FileName) {
    TFileHandle File;
    TFileStamp Stamp;
    // The size is checked for a negative value before the cast, which would turn it into a huge
    // length.
    if (!File.Open(FileName, TFileMode::Read) || !File.Stamp(Stamp) || Stamp.Size < 0)
        return 1;
    TFileSource Source(File, std::uint64_t(Stamp.Size));
    TImageDates D;
    switch (SniffImageFormat(Source)) {
    case TImageFormat::Png:
        return FindPngDateCopies(Source, D) ? D.Orientation : 1;
    case TImageFormat::Webp:
        return FindWebpDateCopies(Source, D) ? D.Orientation : 1;
    // HEIF files get 1 here without a look at their EXIF orientation, the same answer as for files
    // that cannot be read.
    case TImageFormat::Heif:
    case TImageFormat::None:
        break;
    }
    return 1;
}

// Compared as whole texts with the result of LowerExtension, so entries are lower case with their
// dot. The vector is built at start-up; initialisers of globals in other sources must not rely on
// it.
const std::vector<std::string> ImageExtensions = {".heic", ".heif", ".hif",
                                                  ".avif", ".png",  ".webp"};

// Looks at the name alone; whether the content fits is settled by SniffImageFormat once the file
// is open.
bool IsImagePath(std::string_view Path) {
    const std::string E = LowerExtension(Path);
    return std::find(ImageExtensions.begin(), ImageExtensions.end(), E) != ImageExtensions.end();
}

namespace {

// An XMP date to the second as a cell shows it: "YYYY:MM:DD HH:MM:SS".
std::string CellOfIso(const std::string& Value) {
    // A date without a time of day cannot fill a cell and gives an empty text, which leaves the
    // cell free for a later copy. "2024-02-03T04:05:06" becomes "2024:02:03 04:05:06".
    TIsoDate D;
    if (!ParseIsoDate(Value, D) || D.Precision < TIsoDate::TPrecision::Minute)
        return {};
    char B[32];
    std::snprintf(B, sizeof B, "%04d:%02d:%02d %02d:%02d:%02d", D.Year, D.Month, D.Day, D.Hour,
                  D.Minute, D.Second);
    return B;
}

} // namespace

// True means that at least one date can be rewritten in place, and Rec, Texts and Camera are
// filled. On false they keep what the caller had in them, and Why gives the reason. Dates may be
// null.
bool ReadImageFile(const std::string& FileName, TDatenOffset& Rec, TDateTexts& Texts,
                   std::string& Camera, TSkipReason& Why, int& Error, std::string& ErrorText,
                   TImageDates* Dates) {
    Why = TSkipReason::None;
    Error = 0;
    ErrorText.clear();
    TFileHandle File;
    TFileStamp Stamp;
    if (!File.Open(FileName, TFileMode::Read) || !File.Stamp(Stamp))
        return CannotOpen(File, Why, Error, ErrorText);
    TFileSource Source(File, std::uint64_t(Stamp.Size));
    TImageDates D;
    const TImageFormat Format = SniffImageFormat(Source);
    const bool Read = Format != TImageFormat::None && ReadImageDates(Source, D);
    // This test has to come before the format test: a read error also shows up as format None and
    // would otherwise be reported as a file of another kind.
    if (Source.Failed())
        return CannotOpen(File, Why, Error, ErrorText);
    if (Format == TImageFormat::None || !Read) {
        Why = TSkipReason::NotImageFormat;
        return false;
    }
    bool Writable = false;
    for (const TDateCopy& C : D.Copies.Copies)
        Writable = Writable || C.Kept == TCopyKept::No;
    if (!Writable) {
        Why = TSkipReason::NoImageDates;
        // Dates is handed over although the result is false, so the caller can still show the
        // copies that were found and why they are kept.
        if (Dates != nullptr)
            *Dates = std::move(D);
        return false;
    }
    Rec = TDatenOffset{};
    Rec.FileName = FileName;
    Rec.Device = Stamp.Device;
    Rec.Inode = Stamp.Inode;
    Rec.Length = Stamp.Size;
    Rec.Image = true;
    Texts = TDateTexts{};
    std::string XmpOriginal, XmpCreate, XmpModify;
    for (const TDateCopy& C : D.Copies.Copies) {
        if (C.Kept != TCopyKept::No)
            continue;
        // EXIF kinds go straight to their cells. XMP kinds are held aside, because the order of
        // the copies in the file must not decide between EXIF and XMP.
        std::string* To = C.Kind == TFieldKind::DateTimeOriginal      ? &Texts.Original
                          : C.Kind == TFieldKind::DateTime            ? &Texts.DateTime
                          : C.Kind == TFieldKind::DateTimeDigitized   ? &Texts.Digitized
                          : C.Kind == TFieldKind::XmpDateTimeOriginal ? &XmpOriginal
                          : C.Kind == TFieldKind::XmpCreateDate       ? &XmpCreate
                          : C.Kind == TFieldKind::XmpModifyDate       ? &XmpModify
                                                                      : nullptr;
        // Of several copies of one kind the first that gave a text counts; kinds without a cell
        // are passed over.
        if (To == nullptr || !To->empty())
            continue;
        *To = EncodingOf(C.Kind) == TFieldEncoding::ExifDate ? DateCellText(C.Value)
                                                             : CellOfIso(C.Value);
    }
    // EXIF comes first, then the XMP original date, then the XMP create date. Texts.Digitized gets
    // no such substitute.
    if (Texts.Original.empty())
        Texts.Original = !XmpOriginal.empty() ? XmpOriginal : XmpCreate;
    if (Texts.DateTime.empty())
        Texts.DateTime = XmpModify;
    // Make and Model are read before D is moved into Dates; the other way round they could be
    // empty.
    Camera = CameraKey(D.Make, D.Model);
    if (Dates != nullptr)
        *Dates = std::move(D);
    return true;
}

// Gives the cells as they stand after the writes, without reading the file again. Before stays
// unchanged, and of several writes to one field the last counts.
TDateTexts ImageTextsAfter(const TDateTexts& Before, const std::vector<TFieldWrite>& Fields) {
    TDateTexts T = Before;
    for (const TFieldWrite& F : Fields) {
        // A text of another length is not in the cell's "YYYY:MM:DD HH:MM:SS" form, so the old
        // text is kept.
        if (F.New.size() != std::size_t(DateTextLen))
            continue;
        if (F.Field == TFieldKind::DateTimeOriginal)
            T.Original = F.New;
        else if (F.Field == TFieldKind::DateTime)
            T.DateTime = F.New;
        else if (F.Field == TFieldKind::DateTimeDigitized)
            T.Digitized = F.New;
    }
    return T;
}
