#include "tests/support/CopySegments.h"

#include "exif/DateCopies.h"

#include <algorithm>
#include <string_view>

namespace {

std::vector<std::uint8_t> Segment(std::uint8_t Marker, const std::string& Payload) {
    std::vector<std::uint8_t> S{0xFF, Marker, std::uint8_t((Payload.size() + 2) >> 8),
                                std::uint8_t(Payload.size() + 2)};
    S.insert(S.end(), Payload.begin(), Payload.end());
    return S;
}

void Put16(std::string& S, unsigned V) {
    S += char(V >> 8);
    S += char(V & 0xFF);
}

void Put32(std::string& S, std::uint32_t V) {
    for (int I = 3; I >= 0; --I)
        S += char((V >> (8 * I)) & 0xFF);
}

constexpr std::string_view MpfMark("MPF\0", 4);

} // namespace

std::vector<std::uint8_t> XmpSegment(const std::string& Body) {
    std::string P("http://ns.adobe.com/xap/1.0/\0", 29);
    P += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    P += Body;
    P += "\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return Segment(0xE1, P);
}

std::vector<std::uint8_t> IptcSegment(const std::vector<std::pair<int, std::string>>& Records,
                                      const std::string& Digest) {
    std::string Iptc;
    // A record every IPTC block starts with: 2:00 the record version.
    Iptc += "\x1C\x02";
    Iptc += char(0);
    Put16(Iptc, 2);
    Iptc += std::string("\x00\x04", 2);
    for (const auto& [Dataset, Value] : Records) {
        Iptc += "\x1C\x02";
        Iptc += char(Dataset);
        Put16(Iptc, unsigned(Value.size()));
        Iptc += Value;
    }
    std::string P("Photoshop 3.0\0", 14);
    const auto Resource = [&P](unsigned Id, const std::string& Data) {
        P += "8BIM";
        Put16(P, Id);
        P += std::string(2, '\0'); // an empty name, padded to even
        Put32(P, std::uint32_t(Data.size()));
        P += Data;
        if (Data.size() % 2 != 0)
            P += '\0';
    };
    Resource(0x0404, Iptc);
    if (Digest != "none") {
        std::string D = Md5Of(Iptc);
        if (Digest == "stale")
            D[0] = char(D[0] ^ 0x55);
        Resource(0x0425, D);
    }
    return Segment(0xED, P);
}

std::vector<std::uint8_t> MpfPlaceholder() {
    // "MPF" 00, then a big-endian TIFF block with the MP index IFD: version,
    // number of images, and the MP entries (16 bytes per image) after it.
    std::string P(MpfMark);
    const std::size_t Tiff = P.size();
    P += "MM";
    P += std::string("\x00\x2A", 2);
    Put32(P, 8);
    Put16(P, 3);
    Put16(P, 0xB000);
    Put16(P, 7);
    Put32(P, 4);
    P += "0100";
    Put16(P, 0xB001);
    Put16(P, 4);
    Put32(P, 1);
    Put32(P, 2);
    Put16(P, 0xB002);
    Put16(P, 7);
    Put32(P, 32);
    Put32(P, std::uint32_t(P.size() - Tiff + 4 + 4)); // after this and the next-IFD word
    Put32(P, 0);
    // Image 1 (this one) and image 2, whose size and offset are set later.
    Put32(P, 0x20030000);
    Put32(P, 0);
    Put32(P, 0);
    Put32(P, 0);
    Put32(P, 0x00020002);
    Put32(P, 0);
    Put32(P, 0);
    Put32(P, 0);
    return Segment(0xE2, P);
}

std::vector<std::uint8_t> WithMpfImage(std::vector<std::uint8_t> First,
                                       const std::vector<std::uint8_t>& Second) {
    const auto At = std::search(First.begin(), First.end(), MpfMark.begin(), MpfMark.end());
    if (At == First.end())
        return First;
    const std::size_t Tiff = std::size_t(At - First.begin()) + MpfMark.size();
    // Entry 2 lies after the IFD (2 + 3 x 12 + 4 bytes from offset 8) and
    // entry 1: its size at +4, its offset at +8.
    const std::size_t Entry2 = Tiff + 8 + 2 + 3 * 12 + 4 + 16;
    const std::uint32_t Offset = std::uint32_t(First.size() - Tiff);
    const std::uint32_t Size = std::uint32_t(Second.size());
    for (int I = 0; I < 4; ++I) {
        First[Entry2 + 4 + std::size_t(I)] = std::uint8_t(Size >> (24 - 8 * I));
        First[Entry2 + 8 + std::size_t(I)] = std::uint8_t(Offset >> (24 - 8 * I));
    }
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}
