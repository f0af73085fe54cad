#include "tests/support/ImageBuilder.h"

#include <algorithm>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& B, std::uint32_t V, bool Be = true) {
    if (Be) {
        B.push_back(std::uint8_t(V >> 8));
        B.push_back(std::uint8_t(V));
    } else {
        B.push_back(std::uint8_t(V));
        B.push_back(std::uint8_t(V >> 8));
    }
}
void Put32(Bytes& B, std::uint32_t V, bool Be = true) {
    if (Be) {
        Put16(B, V >> 16);
        Put16(B, V & 0xFFFF);
    } else {
        Put16(B, V & 0xFFFF, false);
        Put16(B, V >> 16, false);
    }
}
void PutN(Bytes& B, std::uint64_t V, int Size) {
    if (Size == 8) {
        Put32(B, std::uint32_t(V >> 32));
        Put32(B, std::uint32_t(V));
    } else if (Size == 4) {
        Put32(B, std::uint32_t(V));
    }
}
void PutText(Bytes& B, const std::string& S) {
    B.insert(B.end(), S.begin(), S.end());
}
void Set32(Bytes& B, std::size_t At, std::uint32_t V, bool Be) {
    for (int I = 0; I < 4; ++I)
        B[At + std::size_t(I)] = std::uint8_t(Be ? V >> (24 - 8 * I) : V >> (8 * I));
}

Bytes Box(const std::string& Type, const Bytes& Payload) {
    Bytes B;
    Put32(B, std::uint32_t(Payload.size() + 8));
    PutText(B, Type);
    B.insert(B.end(), Payload.begin(), Payload.end());
    return B;
}
Bytes FullBox(const std::string& Type, int Version, const Bytes& Payload) {
    Bytes P{std::uint8_t(Version), 0, 0, 0};
    P.insert(P.end(), Payload.begin(), Payload.end());
    return Box(Type, P);
}

constexpr std::size_t Filler = 7;

} // namespace

Bytes BytesOf(const std::string& S) {
    return Bytes(S.begin(), S.end());
}

Bytes TiffWithDates(const std::string& Original, const std::string& Modified,
                    const std::string& Zone, TTiffLayout* Layout, bool Be) {
    // header(8) IFD0: 4 entries (2+48+4) at 8; Exif IFD: 3 entries (2+36+4)
    // at 62; values from 104.
    Bytes T;
    PutText(T, Be ? std::string("MM\0*", 4) : std::string("II*\0", 4));
    Put32(T, 8, Be);
    std::vector<std::pair<std::size_t, Bytes>> Values; // entry value slot, bytes
    const auto Entry = [&](std::uint16_t Tag, std::uint16_t Type, const Bytes& V) {
        Put16(T, Tag, Be);
        Put16(T, Type, Be);
        Put32(T, std::uint32_t(V.size()), Be);
        Values.emplace_back(T.size(), V);
        Put32(T, 0, Be);
    };
    const auto Z = [](std::string S) {
        Bytes B(S.begin(), S.end());
        B.push_back(0);
        return B;
    };
    Put16(T, 4, Be);
    Entry(0x010F, 2, Z("Maker"));
    Entry(0x0110, 2, Z("Model 9"));
    Entry(0x0132, 2, Z(Modified));
    Put16(T, 0x8769, Be);
    Put16(T, 4, Be);
    Put32(T, 1, Be);
    Put32(T, 62, Be);
    Put32(T, 0, Be); // no IFD1
    Put16(T, 3, Be);
    Entry(0x9003, 2, Z(Original));
    Entry(0x9004, 2, Z(Original));
    Entry(0x9011, 2, Z(Zone));
    Put32(T, 0, Be);
    std::uint32_t At[6] = {};
    for (std::size_t I = 0; I < Values.size(); ++I) {
        At[I] = std::uint32_t(T.size());
        Set32(T, Values[I].first, At[I], Be);
        T.insert(T.end(), Values[I].second.begin(), Values[I].second.end());
        if (T.size() % 2 != 0)
            T.push_back(0);
    }
    // Values: Make, Model, DateTime, DateTimeOriginal, DateTimeDigitized, zone.
    if (Layout != nullptr)
        *Layout = TTiffLayout{At[2], At[3], At[4], At[5]};
    return T;
}

THeifItemRecipe THeifItemRecipe::Exif(std::uint32_t Id, const Bytes& Tiff) {
    THeifItemRecipe I;
    I.Id = Id;
    I.Type = "Exif";
    Put32(I.Data, 6);
    PutText(I.Data, std::string("Exif\0\0", 6));
    I.Data.insert(I.Data.end(), Tiff.begin(), Tiff.end());
    return I;
}

THeifItemRecipe THeifItemRecipe::Xmp(std::uint32_t Id, const std::string& Packet) {
    THeifItemRecipe I;
    I.Id = Id;
    I.Type = "mime";
    I.ContentType = "application/rdf+xml";
    I.Data = BytesOf(Packet);
    return I;
}

std::int64_t THeifLayout::At(std::uint32_t Id, std::size_t Pos) const {
    for (const TPiece& P : Pieces)
        if (P.Id == Id && Pos >= P.Pos && Pos - P.Pos < P.Length)
            return std::int64_t(P.File + (Pos - P.Pos));
    return -1;
}

namespace {

struct TPlaced {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Extents; // absolute (file or idat), length
};

std::vector<Bytes> Pieces(const THeifItemRecipe& I) {
    std::vector<Bytes> Out;
    std::size_t At = 0;
    for (const std::size_t C : I.Cuts) {
        Out.emplace_back(I.Data.begin() + std::ptrdiff_t(At),
                         I.Data.begin() + std::ptrdiff_t(At + C));
        At += C;
    }
    Out.emplace_back(I.Data.begin() + std::ptrdiff_t(At), I.Data.end());
    return Out;
}

Bytes Meta(const THeifRecipe& S, std::uint64_t MdatAt, std::uint64_t IdatAt, Bytes& Mdat,
           THeifLayout& L) {
    Mdat.clear();
    Bytes Idat;
    L.Pieces.clear();
    std::vector<TPlaced> Placed;
    for (const THeifItemRecipe& I : S.Items) {
        const std::vector<Bytes> P = Pieces(I);
        TPlaced Where;
        Where.Extents.resize(P.size());
        std::vector<std::size_t> PosInData(P.size());
        std::size_t Sum = 0;
        for (std::size_t K = 0; K < P.size(); ++K) {
            PosInData[K] = Sum;
            Sum += P[K].size();
        }
        // Last piece first, each after a filler.
        for (std::size_t K = P.size(); K-- > 0;) {
            Bytes& To = I.Method == 1 ? Idat : Mdat;
            To.insert(To.end(), Filler, 0xEE);
            const std::uint64_t Rel = To.size();
            To.insert(To.end(), P[K].begin(), P[K].end());
            const std::uint64_t Abs = (I.Method == 1 ? IdatAt : MdatAt) + Rel;
            Where.Extents[K] = {I.Method == 1 ? Rel : Abs, P[K].size()};
            L.Pieces.push_back(THeifLayout::TPiece{I.Id, PosInData[K], Abs, P[K].size()});
        }
        Placed.push_back(Where);
    }
    Bytes Hdlr;
    Put32(Hdlr, 0);
    PutText(Hdlr, "pict");
    Hdlr.insert(Hdlr.end(), 13, 0);
    Bytes Pitm;
    Put16(Pitm, 1);
    Bytes Iinf;
    if (S.IinfVersion == 0)
        Put16(Iinf, std::uint32_t(S.Items.size()));
    else
        Put32(Iinf, std::uint32_t(S.Items.size()));
    for (const THeifItemRecipe& I : S.Items) {
        Bytes E;
        if (S.InfeVersion >= 3)
            Put32(E, I.Id);
        else
            Put16(E, I.Id);
        Put16(E, I.Protected ? 1 : 0);
        PutText(E, I.Type);
        PutText(E, std::string("item\0", 5));
        if (I.Type == "mime") {
            PutText(E, I.ContentType);
            E.push_back(0);
            PutText(E, I.Encoding);
            E.push_back(0);
        }
        const Bytes Infe = FullBox("infe", S.InfeVersion, E);
        Iinf.insert(Iinf.end(), Infe.begin(), Infe.end());
    }
    Bytes Iloc;
    Iloc.push_back(std::uint8_t((S.OffsetSize << 4) | S.LengthSize));
    Iloc.push_back(std::uint8_t(S.BaseSize << 4));
    if (S.IlocVersion < 2)
        Put16(Iloc, std::uint32_t(S.Items.size()));
    else
        Put32(Iloc, std::uint32_t(S.Items.size()));
    for (std::size_t N = 0; N < S.Items.size(); ++N) {
        const THeifItemRecipe& I = S.Items[N];
        if (S.IlocVersion < 2)
            Put16(Iloc, I.Id);
        else
            Put32(Iloc, I.Id);
        if (S.IlocVersion >= 1)
            Put16(Iloc, std::uint32_t(I.Method));
        Put16(Iloc, I.DataReference);
        // With a base offset, the extents count from the first one's byte
        // less 3 (or from it, when the offsets have no bytes).
        std::uint64_t Base = 0;
        if (S.BaseSize > 0) {
            Base = Placed[N].Extents[0].first;
            for (const auto& E : Placed[N].Extents)
                Base = std::min(Base, E.first);
            if (S.OffsetSize > 0)
                Base -= std::min<std::uint64_t>(Base, 3);
        }
        PutN(Iloc, Base, S.BaseSize);
        Put16(Iloc, std::uint32_t(Placed[N].Extents.size()));
        for (const auto& [Offset, Length] : Placed[N].Extents) {
            PutN(Iloc, Offset - Base, S.OffsetSize);
            PutN(Iloc, I.LengthZero ? 0 : Length, S.LengthSize);
        }
    }
    const Bytes H = FullBox("hdlr", 0, Hdlr), Pi = FullBox("pitm", 0, Pitm),
                In = FullBox("iinf", S.IinfVersion, Iinf),
                Lo = FullBox("iloc", S.IlocVersion, Iloc), Id = Box("idat", Idat);
    Bytes P{0, 0, 0, 0};
    for (const Bytes* B : {&H, &Pi, &In, &Lo, &Id})
        P.insert(P.end(), B->begin(), B->end());
    return Box("meta", P);
}

} // namespace

Bytes HeifFile(const THeifRecipe& S, THeifLayout* Layout) {
    Bytes Ftyp;
    PutText(Ftyp, S.Brand);
    Put32(Ftyp, 0);
    PutText(Ftyp, "mif1");
    PutText(Ftyp, S.Brand);
    const Bytes F = Box("ftyp", Ftyp);
    Bytes Mdat;
    THeifLayout L;
    // Twice: the first pass gives the sizes, the second the offsets.
    Bytes M = Meta(S, 0, 0, Mdat, L);
    // idat is meta's last box: its payload starts where meta ends less its
    // length.
    std::size_t IdatLen = 0;
    for (const THeifItemRecipe& I : S.Items)
        if (I.Method == 1)
            IdatLen += I.Data.size() + Filler * Pieces(I).size();
    const std::uint64_t IdatPayload = F.size() + M.size() - IdatLen;
    const std::uint64_t MdatPayload = F.size() + M.size() + 8;
    M = Meta(S, MdatPayload, IdatPayload, Mdat, L);
    Bytes Out = F;
    Out.insert(Out.end(), M.begin(), M.end());
    const Bytes D = Box("mdat", Mdat);
    Out.insert(Out.end(), D.begin(), D.end());
    if (Layout != nullptr)
        *Layout = L;
    return Out;
}

// ---- PNG ----------------------------------------------------------------------

std::uint32_t TestCrc32(const std::uint8_t* Data, std::size_t Size) {
    std::uint32_t C = 0xFFFFFFFFu;
    for (std::size_t I = 0; I < Size; ++I) {
        C ^= Data[I];
        for (int K = 0; K < 8; ++K)
            C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1u)));
    }
    return ~C;
}

namespace {

void PutChunk(Bytes& Out, const std::string& Type, const Bytes& Data, bool Bad = false) {
    Put32(Out, std::uint32_t(Data.size()));
    const std::size_t From = Out.size();
    PutText(Out, Type);
    Out.insert(Out.end(), Data.begin(), Data.end());
    const std::uint32_t Crc = TestCrc32(Out.data() + From, Out.size() - From);
    Put32(Out, Bad ? Crc ^ 0x5A5A5A5Au : Crc);
}

} // namespace

Bytes PngFile(const std::vector<TPngChunk>& Chunks) {
    Bytes Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes Ihdr;
    Put32(Ihdr, 2);
    Put32(Ihdr, 2);
    Ihdr.insert(Ihdr.end(), {8, 0, 0, 0, 0}); // 8-bit grey
    PutChunk(Out, "IHDR", Ihdr);
    for (const TPngChunk& C : Chunks)
        PutChunk(Out, C.Type, C.Data, C.BadCrc);
    // Two rows of filter 0 and two grey bytes, in one stored deflate block.
    const Bytes Raw = {0, 0x40, 0xC0, 0, 0xC0, 0x40};
    Bytes Z = {0x78, 0x01, 0x01, std::uint8_t(Raw.size()), 0, std::uint8_t(~Raw.size()), 0xFF};
    Z.insert(Z.end(), Raw.begin(), Raw.end());
    std::uint32_t A = 1, B = 0;
    for (const std::uint8_t V : Raw) {
        A = (A + V) % 65521;
        B = (B + A) % 65521;
    }
    Put32(Z, (B << 16) | A);
    PutChunk(Out, "IDAT", Z);
    PutChunk(Out, "IEND", {});
    return Out;
}

Bytes PngWithChunks(const Bytes& Png, const std::vector<TPngChunk>& Chunks) {
    // The signature (8) and IHDR (4 + 4 + 13 + 4) come first in every PNG.
    constexpr std::size_t AfterIhdr = 8 + 25;
    if (Png.size() < AfterIhdr)
        return {};
    Bytes Out(Png.begin(), Png.begin() + AfterIhdr);
    for (const TPngChunk& C : Chunks) {
        const std::size_t At = Out.size();
        Put32(Out, std::uint32_t(C.Data.size()));
        PutText(Out, C.Type);
        Out.insert(Out.end(), C.Data.begin(), C.Data.end());
        const std::uint32_t Crc = TestCrc32(Out.data() + At + 4, C.Data.size() + 4);
        Put32(Out, C.BadCrc ? ~Crc : Crc);
    }
    Out.insert(Out.end(), Png.begin() + AfterIhdr, Png.end());
    return Out;
}

bool PngCrcsHold(const Bytes& F) {
    std::size_t P = 8;
    while (P + 12 <= F.size()) {
        const std::uint32_t N = (std::uint32_t(F[P]) << 24) | (std::uint32_t(F[P + 1]) << 16) |
                                (std::uint32_t(F[P + 2]) << 8) | F[P + 3];
        if (N > F.size() - P - 12)
            return false;
        const std::size_t C = P + 8 + N;
        const std::uint32_t Stored = (std::uint32_t(F[C]) << 24) | (std::uint32_t(F[C + 1]) << 16) |
                                     (std::uint32_t(F[C + 2]) << 8) | F[C + 3];
        if (TestCrc32(F.data() + P + 4, N + 4) != Stored)
            return false;
        P = C + 4;
    }
    return P == F.size();
}

Bytes ITxt(const std::string& Keyword, const std::string& Text, bool Compressed) {
    Bytes D = BytesOf(Keyword);
    D.push_back(0);
    D.push_back(Compressed ? 1 : 0);
    D.push_back(0);
    D.push_back(0); // language
    D.push_back(0); // translated keyword
    PutText(D, Text);
    return D;
}

// ---- WebP ---------------------------------------------------------------------

Bytes WebpWithChunks(const Bytes& Simple, int W, int H, const std::vector<TWebpChunk>& Chunks) {
    if (Simple.size() < 20 || !std::equal(Simple.begin(), Simple.begin() + 4, "RIFF") ||
        !std::equal(Simple.begin() + 8, Simple.begin() + 15, "WEBPVP8"))
        return {};
    Bytes Body = BytesOf("WEBP");
    Bytes Vp8x{0x0C, 0, 0, 0};
    for (const int Side : {W - 1, H - 1})
        for (int I = 0; I < 3; ++I)
            Vp8x.push_back(std::uint8_t((Side >> (8 * I)) & 0xFF));
    PutText(Body, "VP8X");
    Put32(Body, std::uint32_t(Vp8x.size()), false);
    Body.insert(Body.end(), Vp8x.begin(), Vp8x.end());
    // The picture's chunk, as the encoder wrote it (padded already).
    Body.insert(Body.end(), Simple.begin() + 12, Simple.end());
    for (const TWebpChunk& C : Chunks) {
        PutText(Body, C.Type);
        Put32(Body, std::uint32_t(C.Data.size()), false);
        Body.insert(Body.end(), C.Data.begin(), C.Data.end());
        if (C.Data.size() % 2 != 0)
            Body.push_back(0);
    }
    Bytes Out = BytesOf("RIFF");
    Put32(Out, std::uint32_t(Body.size()), false);
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

Bytes WebpFile(const std::vector<TWebpChunk>& Chunks) {
    Bytes Body = BytesOf("WEBP");
    const auto Chunk = [&](const std::string& Type, const Bytes& Data) {
        PutText(Body, Type);
        Put32(Body, std::uint32_t(Data.size()), false);
        Body.insert(Body.end(), Data.begin(), Data.end());
        if (Data.size() % 2 != 0)
            Body.push_back(0);
    };
    Chunk("VP8X", Bytes{0x0C, 0, 0, 0, 1, 0, 0, 1, 0, 0});
    for (const TWebpChunk& C : Chunks)
        Chunk(C.Type, C.Data);
    Bytes Out = BytesOf("RIFF");
    Put32(Out, std::uint32_t(Body.size()), false);
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}
