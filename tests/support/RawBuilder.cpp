#include "tests/support/RawBuilder.h"

#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/QuickTimeBuilder.h"

#include <cstring>

namespace {

constexpr std::uint32_t TypeSize[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};

class TOut {
public:
    explicit TOut(bool BigEndian) : FBigEndian(BigEndian) {}
    std::vector<std::uint8_t> Bytes;
    void Put(std::uint64_t Value, int N) {
        for (int I = 0; I < N; ++I) {
            const int Shift = FBigEndian ? 8 * (N - 1 - I) : 8 * I;
            Bytes.push_back(std::uint8_t(Value >> Shift));
        }
    }
    void At(std::size_t Pos, std::uint64_t Value, int N) {
        for (int I = 0; I < N; ++I) {
            const int Shift = FBigEndian ? 8 * (N - 1 - I) : 8 * I;
            Bytes[Pos + std::size_t(I)] = std::uint8_t(Value >> Shift);
        }
    }

private:
    bool FBigEndian;
};

std::uint64_t ValueSize(const RawEntry& E) {
    return E.Count * TypeSize[E.Type < 19 ? E.Type : 0];
}

} // namespace

RawEntry RawEntry::Ascii(std::uint16_t Tag, const std::string& Text, std::uint64_t Count) {
    RawEntry E;
    E.Tag = Tag;
    E.Type = 2;
    E.Count = Count != 0 ? Count : Text.size() + 1;
    E.Bytes.assign(Text.begin(), Text.end());
    E.Bytes.resize(std::size_t(E.Count), 0);
    return E;
}

RawEntry RawEntry::Short(std::uint16_t Tag, std::uint64_t Value) {
    RawEntry E;
    E.Tag = Tag;
    E.Type = 3;
    E.Count = 1;
    E.Numbers = {Value};
    return E;
}

RawEntry RawEntry::Long(std::uint16_t Tag, std::uint64_t Value) {
    RawEntry E;
    E.Tag = Tag;
    E.Type = 4;
    E.Count = 1;
    E.Numbers = {Value};
    return E;
}

RawEntry RawEntry::Undefined(std::uint16_t Tag, std::vector<std::uint8_t> Bytes,
                             std::uint16_t Type) {
    RawEntry E;
    E.Tag = Tag;
    E.Type = Type;
    E.Count = Bytes.size();
    E.Bytes = std::move(Bytes);
    return E;
}

RawEntry RawEntry::Pointer(std::uint16_t Tag, int Ifd) {
    RawEntry E = Long(Tag, 0);
    E.Ifd = Ifd;
    return E;
}

RawEntry RawEntry::BlobAt(std::uint16_t Tag, int Blob) {
    RawEntry E = Long(Tag, 0);
    E.Blob = Blob;
    return E;
}

RawEntry RawEntry::BlobLength(std::uint16_t Tag, int Blob) {
    RawEntry E = Long(Tag, 0);
    E.LengthOf = Blob;
    return E;
}

RawEntry RawEntry::BlobValue(std::uint16_t Tag, int Blob, std::uint16_t Type) {
    RawEntry E;
    E.Tag = Tag;
    E.Type = Type;
    E.Blob = Blob;
    E.Count = 0; // the blob's length, at build time
    return E;
}

std::vector<std::uint8_t> RawTiff::Build(RawLayout* Layout) const {
    const bool Big = Magic == TMagic::Big;
    const std::uint64_t Header = Big ? 16 : 8, CountSize = Big ? 8 : 2, EntrySize = Big ? 20 : 12,
                        LinkSize = Big ? 8 : 4, Field = Big ? 8 : 4;
    RawLayout L;
    // The blob values' counts.
    std::vector<RawIfd> D = Ifds;
    for (RawIfd& I : D)
        for (RawEntry& E : I.Entries)
            if (E.Blob >= 0 && E.Type != 4 && E.Type != 3 && E.Type != 16 && E.Count == 0)
                E.Count = Blobs[std::size_t(E.Blob)].size();
    // Positions first.
    std::uint64_t Pos = Header;
    std::vector<std::vector<std::uint64_t>> ValueAt(D.size());
    for (std::size_t I = 0; I < D.size(); ++I) {
        L.IfdAt.push_back(Pos);
        Pos += CountSize + EntrySize * D[I].Entries.size() + LinkSize;
        for (const RawEntry& E : D[I].Entries) {
            const bool BlobValue = E.Blob >= 0 && E.Type != 4 && E.Type != 3 && E.Type != 16;
            const std::uint64_t Size = ValueSize(E);
            if (Size > Field && !BlobValue) {
                ValueAt[I].push_back(Pos);
                Pos += Size + (Size & 1);
            } else {
                ValueAt[I].push_back(0);
            }
        }
    }
    for (const std::vector<std::uint8_t>& B : Blobs) {
        L.BlobAt.push_back(Pos);
        Pos += B.size() + (B.size() & 1);
    }
    TOut O(BigEndian);
    O.Bytes.reserve(std::size_t(Pos + Tail));
    const char* M = BigEndian ? "MM" : "II";
    O.Bytes.push_back(std::uint8_t(M[0]));
    O.Bytes.push_back(std::uint8_t(M[1]));
    switch (Magic) {
    case TMagic::Tiff:
        O.Put(42, 2);
        break;
    case TMagic::Orf:
        O.Bytes.push_back(BigEndian ? 'O' : 'R');
        O.Bytes.push_back(BigEndian ? 'R' : 'O');
        break;
    case TMagic::OrfS:
        O.Bytes.push_back('R');
        O.Bytes.push_back('S');
        break;
    case TMagic::Rw2:
        O.Put(0x55, 2);
        break;
    case TMagic::Big:
        O.Put(43, 2);
        O.Put(8, 2);
        O.Put(0, 2);
        break;
    }
    O.Put(L.IfdAt.empty() ? 0 : L.IfdAt[0], Big ? 8 : 4);
    for (std::size_t I = 0; I < D.size(); ++I) {
        O.Put(D[I].Entries.size(), int(CountSize));
        for (std::size_t K = 0; K < D[I].Entries.size(); ++K) {
            const RawEntry& E = D[I].Entries[K];
            const bool BlobValue = E.Blob >= 0 && E.Type != 4 && E.Type != 3 && E.Type != 16;
            O.Put(E.Tag, 2);
            O.Put(E.Type, 2);
            O.Put(E.Count, Big ? 8 : 4);
            const std::size_t FieldAt = O.Bytes.size();
            O.Put(0, int(Field));
            std::uint64_t Where = FieldAt;
            if (BlobValue) {
                Where = L.BlobAt[std::size_t(E.Blob)];
                O.At(FieldAt, Where, int(Field));
            } else if (ValueAt[I][K] != 0) {
                Where = ValueAt[I][K];
                O.At(FieldAt, Where, int(Field));
            } else {
                // Inline: numbers or bytes in the field.
                std::uint64_t N = E.Numbers.empty() ? 0 : E.Numbers[0];
                if (E.Ifd >= 0)
                    N = L.IfdAt[std::size_t(E.Ifd)];
                if (E.Blob >= 0)
                    N = L.BlobAt[std::size_t(E.Blob)];
                if (E.LengthOf >= 0)
                    N = Blobs[std::size_t(E.LengthOf)].size();
                const int One = int(TypeSize[E.Type < 19 ? E.Type : 0]);
                if (!E.Bytes.empty())
                    std::memcpy(O.Bytes.data() + FieldAt, E.Bytes.data(),
                                std::min<std::size_t>(E.Bytes.size(), std::size_t(Field)));
                else if (One == 2 || One == 4 || One == 8)
                    O.At(FieldAt, N, One);
            }
            L.Values[{int(I), E.Tag}] = Where;
        }
        O.Put(D[I].Next >= 0 ? L.IfdAt[std::size_t(D[I].Next)] : 0, int(LinkSize));
        for (std::size_t K = 0; K < D[I].Entries.size(); ++K) {
            if (ValueAt[I][K] == 0)
                continue;
            const RawEntry& E = D[I].Entries[K];
            if (!E.Bytes.empty()) {
                O.Bytes.insert(O.Bytes.end(), E.Bytes.begin(), E.Bytes.end());
            } else {
                const int One = int(TypeSize[E.Type]);
                for (std::uint64_t N : E.Numbers)
                    O.Put(N, One);
            }
            if (ValueSize(E) & 1)
                O.Bytes.push_back(0);
        }
    }
    for (const std::vector<std::uint8_t>& B : Blobs) {
        O.Bytes.insert(O.Bytes.end(), B.begin(), B.end());
        if (B.size() & 1)
            O.Bytes.push_back(0);
    }
    for (std::size_t I = 0; I < Tail; ++I)
        O.Bytes.push_back(std::uint8_t(0xA5 ^ I));
    if (Layout != nullptr)
        *Layout = L;
    return O.Bytes;
}

RawTiff CameraRaw(bool BigEndian, RawTiff::TMagic Magic, const std::string& Date,
                  const std::string& Zone, int Orientation, int PreviewWidth, int PreviewHeight) {
    RawTiff T;
    T.BigEndian = BigEndian;
    T.Magic = Magic;
    const int Exif = T.Add(), Ifd1 = T.Add(), Sub = T.Add();
    const int Small = T.AddBlob(EncodeJpeg(32, 24, 0x204060, false));
    const int Large = T.AddBlob(EncodeJpeg(PreviewWidth, PreviewHeight));
    std::string Note = "MAKER\0\0\0 some bytes ";
    Note += Date;
    Note.push_back('\0');
    Note += " more";
    const int Maker = T.AddBlob(std::vector<std::uint8_t>(Note.begin(), Note.end()));
    T.Ifds[0].Entries = {RawEntry::Short(0x00FE, 1),
                         RawEntry::Ascii(0x010F, "DATRELLE"),
                         RawEntry::Ascii(0x0110, "Raw Camera"),
                         RawEntry::Short(0x0112, std::uint64_t(Orientation)),
                         RawEntry::Ascii(0x0132, Date),
                         RawEntry::BlobAt(0x0201, Small),
                         RawEntry::BlobLength(0x0202, Small),
                         RawEntry::Pointer(0x014A, Sub),
                         RawEntry::Pointer(0x8769, Exif)};
    T.Ifds[0].Next = Ifd1;
    T.Ifds[Exif].Entries = {RawEntry::Ascii(0x9003, Date),     RawEntry::Ascii(0x9004, Date),
                            RawEntry::Ascii(0x9010, Zone),     RawEntry::Ascii(0x9011, Zone),
                            RawEntry::Ascii(0x9012, Zone),     RawEntry::Ascii(0x9291, "42"),
                            RawEntry::BlobValue(0x927C, Maker)};
    T.Ifds[Ifd1].Entries = {RawEntry::Short(0x0103, 6), RawEntry::Ascii(0x0132, Date)};
    T.Ifds[Sub].Entries = {RawEntry::Short(0x00FE, 1), RawEntry::Short(0x0103, 6),
                           RawEntry::BlobAt(0x0111, Large), RawEntry::BlobLength(0x0117, Large)};
    return T;
}

namespace {

std::vector<std::uint8_t> Tiff(const RawTiff& T) {
    RawTiff C = T;
    C.Tail = 0;
    return C.Build();
}

QtBox Box(const std::string& Type, std::vector<std::uint8_t> Payload, std::vector<QtBox> In = {}) {
    QtBox B(Type, std::move(In));
    B.Payload = std::move(Payload);
    return B;
}

std::vector<std::uint8_t> ExifJpeg(const std::string& Date) {
    ExifJpegBuilder B;
    B.DateTime = Date;
    B.DateTimeOriginal = Date;
    B.DateTimeDigitized = Date;
    B.MainWidth = 80;
    B.MainHeight = 56;
    return B.Build();
}

} // namespace

std::vector<std::uint8_t> CanonCr3(bool BigEndian, const std::string& Date, const std::string& Zone,
                                   std::uint64_t Count) {
    RawTiff Cmt1;
    Cmt1.BigEndian = BigEndian;
    Cmt1.Ifds[0].Entries = {RawEntry::Ascii(0x010F, "Canon"), RawEntry::Ascii(0x0110, "EOS R9"),
                            RawEntry::Short(0x0112, 1), RawEntry::Ascii(0x0132, Date)};
    RawTiff Cmt2;
    Cmt2.BigEndian = BigEndian;
    Cmt2.Ifds[0].Entries = {RawEntry::Ascii(0x9003, Date), RawEntry::Ascii(0x9004, Date),
                            RawEntry::Ascii(0x9010, Zone), RawEntry::Ascii(0x9011, Zone),
                            RawEntry::Ascii(0x9012, Zone)};
    RawTiff Cmt4;
    Cmt4.BigEndian = BigEndian;
    Cmt4.Ifds[0].Entries = {RawEntry::Ascii(0x001D, Date.substr(0, 10))};
    const std::vector<std::uint8_t> Canon = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                             0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};
    const std::vector<std::uint8_t> Preview = {0xEA, 0xF4, 0x2B, 0x5E, 0x1C, 0x98, 0x4B, 0x88,
                                               0xB9, 0xFB, 0xB7, 0xDC, 0x40, 0x6E, 0x4D, 0x16};
    const std::vector<std::uint8_t> Jpeg = EncodeJpeg(120, 80);
    std::vector<std::uint8_t> Prvw = {0, 0, 0, 0, 0, 1, 0, 120, 0, 80, 0, 1};
    for (int I = 3; I >= 0; --I)
        Prvw.push_back(std::uint8_t(Jpeg.size() >> (8 * I)));
    Prvw.insert(Prvw.end(), Jpeg.begin(), Jpeg.end());
    std::vector<std::uint8_t> PreviewHead = Preview;
    PreviewHead.insert(PreviewHead.end(), 8, 0); // a version and a count before PRVW
    return QtFile({QtBox::Ftyp("crx "),
                   QtBox("moov", {Box("uuid", Canon,
                                      {Box("CMT1", Tiff(Cmt1)), Box("CMT2", Tiff(Cmt2)),
                                       Box("CMT4", Tiff(Cmt4))}),
                                  QtBox::Mvhd(0, Count, Count), QtBox::Trak(0, Count, Count)}),
                   Box("uuid", PreviewHead, {Box("PRVW", Prvw)}), QtBox::Mdat(128)});
}

std::vector<std::uint8_t> PanasonicRw2(const std::string& Date) {
    RawTiff T;
    T.Magic = RawTiff::TMagic::Rw2;
    const int Jpeg = T.AddBlob(ExifJpeg(Date));
    T.Ifds[0].Entries = {RawEntry::Ascii(0x010F, "Panasonic"), RawEntry::Ascii(0x0110, "DC-G9"),
                         RawEntry::BlobValue(0x002E, Jpeg)};
    return T.Build();
}

std::vector<std::uint8_t> FujifilmRaf(const std::string& Date) {
    const std::vector<std::uint8_t> Jpeg = ExifJpeg(Date);
    std::vector<std::uint8_t> F(100, 0);
    const char* Magic = "FUJIFILMCCD-RAW 0201FF383501";
    std::memcpy(F.data(), Magic, std::strlen(Magic));
    std::memcpy(F.data() + 28, "X-T9", 4);
    const auto Put = [&](std::size_t At, std::uint32_t V) {
        for (int I = 0; I < 4; ++I)
            F[At + std::size_t(I)] = std::uint8_t(V >> (24 - 8 * I));
    };
    Put(84, 100);
    Put(88, std::uint32_t(Jpeg.size()));
    F.insert(F.end(), Jpeg.begin(), Jpeg.end());
    F.insert(F.end(), 256, 0x3C);
    return F;
}
