#include "tests/support/QuickTimeBuilder.h"

namespace {

void Put(std::vector<std::uint8_t>& B, std::uint64_t V, int Bytes) {
    for (int I = Bytes - 1; I >= 0; --I)
        B.push_back(std::uint8_t(V >> (8 * I)));
}

void PutText(std::vector<std::uint8_t>& B, const std::string& T) {
    B.insert(B.end(), T.begin(), T.end());
}

// version(1) flags(3), the two times, then Rest.
std::vector<std::uint8_t> Times(int Version, std::uint64_t Created, std::uint64_t Modified) {
    std::vector<std::uint8_t> P;
    Put(P, std::uint64_t(Version) << 24, 4);
    const int Len = Version == 1 ? 8 : 4;
    Put(P, Created, Len);
    Put(P, Modified, Len);
    return P;
}

QtBox Leaf(const std::string& Type, std::vector<std::uint8_t> Payload) {
    QtBox B(Type);
    B.Payload = std::move(Payload);
    return B;
}

} // namespace

std::vector<std::uint8_t> QtBox::Bytes() const {
    std::vector<std::uint8_t> Body = Payload;
    for (const QtBox& C : Children) {
        const std::vector<std::uint8_t> CB = C.Bytes();
        Body.insert(Body.end(), CB.begin(), CB.end());
    }
    std::vector<std::uint8_t> Out;
    const std::string T = (Type + "    ").substr(0, 4);
    if (Large) {
        Put(Out, 1, 4);
        PutText(Out, T);
        Put(Out, 16 + Body.size(), 8);
    } else {
        Put(Out, ToEnd ? 0 : 8 + Body.size(), 4);
        PutText(Out, T);
    }
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

QtBox QtBox::Ftyp(const std::string& Brand) {
    std::vector<std::uint8_t> P;
    PutText(P, Brand);
    Put(P, 0x200, 4);
    PutText(P, Brand);
    PutText(P, "mp41");
    return Leaf("ftyp", P);
}

QtBox QtBox::Mdat(std::size_t Length, std::uint8_t Fill) {
    return Leaf("mdat", std::vector<std::uint8_t>(Length, Fill));
}

QtBox QtBox::Mvhd(int Version, std::uint64_t Created, std::uint64_t Modified, std::uint32_t Scale,
                  std::uint64_t Duration) {
    std::vector<std::uint8_t> P = Times(Version, Created, Modified);
    Put(P, Scale, 4);
    Put(P, Duration, Version == 1 ? 8 : 4);
    Put(P, 0x00010000, 4); // rate
    Put(P, 0x0100, 2);     // volume
    P.resize(P.size() + 10 + 36 + 24, 0);
    Put(P, 2, 4); // next track id
    return Leaf("mvhd", P);
}

QtBox QtBox::Tkhd(int Version, std::uint64_t Created, std::uint64_t Modified, std::uint32_t Width,
                  std::uint32_t Height) {
    std::vector<std::uint8_t> P = Times(Version, Created, Modified);
    Put(P, 1, 4); // track id
    Put(P, 0, 4);
    Put(P, 2000, Version == 1 ? 8 : 4);
    P.resize(P.size() + 8 + 2 + 2 + 2 + 2 + 36, 0);
    Put(P, std::uint64_t(Width) << 16, 4);
    Put(P, std::uint64_t(Height) << 16, 4);
    return Leaf("tkhd", P);
}

QtBox QtBox::Mdhd(int Version, std::uint64_t Created, std::uint64_t Modified) {
    std::vector<std::uint8_t> P = Times(Version, Created, Modified);
    Put(P, 1000, 4);
    Put(P, 2000, Version == 1 ? 8 : 4);
    Put(P, 0x55C4, 2);
    Put(P, 0, 2);
    return Leaf("mdhd", P);
}

QtBox QtBox::Hdlr(const std::string& Handler) {
    std::vector<std::uint8_t> P;
    Put(P, 0, 4);
    Put(P, 0, 4);
    PutText(P, (Handler + "    ").substr(0, 4));
    P.resize(P.size() + 12, 0);
    P.push_back(0);
    return Leaf("hdlr", P);
}

QtBox QtBox::Trak(int Version, std::uint64_t Created, std::uint64_t Modified,
                  const std::string& Handler, std::uint32_t Width, std::uint32_t Height) {
    const bool Picture = Handler == "vide";
    return QtBox("trak",
                 {Tkhd(Version, Created, Modified, Picture ? Width : 0, Picture ? Height : 0),
                  QtBox("mdia", {Mdhd(Version, Created, Modified), Hdlr(Handler)})});
}

QtBox QtBox::Keys(const std::vector<std::pair<std::string, std::string>>& Items) {
    std::vector<std::uint8_t> K;
    Put(K, 0, 4);
    Put(K, Items.size(), 4);
    QtBox Ilst("ilst");
    std::uint32_t Index = 1;
    for (const auto& [Key, Value] : Items) {
        Put(K, 8 + Key.size(), 4);
        PutText(K, "mdta");
        PutText(K, Key);
        std::vector<std::uint8_t> D;
        Put(D, 1, 4); // UTF-8
        Put(D, 0, 4); // locale
        PutText(D, Value);
        QtBox Item;
        Item.Type =
            std::string{char(Index >> 24), char(Index >> 16), char(Index >> 8), char(Index)};
        Item.Children.push_back(Leaf("data", D));
        Ilst.Children.push_back(Item);
        ++Index;
    }
    // The QuickTime form: a plain meta (no version and flags).
    return QtBox("meta", {Hdlr("mdta"), Leaf("keys", K), Ilst});
}

QtBox QtBox::UdtaText(const std::string& Type, const std::string& Text) {
    std::vector<std::uint8_t> P;
    Put(P, Text.size(), 2);
    Put(P, 0x55C4, 2);
    PutText(P, Text);
    return Leaf(Type, P);
}

QtBox QtBox::XmpUuid(const std::string& Packet) {
    static constexpr std::uint8_t Uuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                              0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
    std::vector<std::uint8_t> P(Uuid, Uuid + 16);
    PutText(P, Packet);
    return Leaf("uuid", P);
}

std::vector<std::uint8_t> QtFile(const std::vector<QtBox>& Boxes) {
    std::vector<std::uint8_t> Out;
    for (const QtBox& B : Boxes) {
        const std::vector<std::uint8_t> BB = B.Bytes();
        Out.insert(Out.end(), BB.begin(), BB.end());
    }
    return Out;
}

std::uint64_t QtCount(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    // Days from 1904-01-01, by the civil calendar.
    const auto Days = [](std::int64_t Y, int M, int D) {
        Y -= M <= 2;
        const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
        const std::int64_t Yoe = Y - Era * 400;
        const std::int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
        return Era * 146097 + Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    };
    return std::uint64_t((Days(Year, Month, Day) - Days(1904, 1, 1)) * 86400 +
                         std::int64_t(Hour) * 3600 + Minute * 60 + Second);
}
