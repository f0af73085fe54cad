// Writes QuickTime / ISO base media files box by box, for the edge cases a
// muxer never makes: boxes of version 0 and 1, a moov before or after the
// mdat, 64-bit sizes, several tracks, keys and udta dates, an XMP uuid box,
// truncated and malformed boxes.
//
//   QtBox B("moov", {QtBox::Mvhd(0, Created, Modified), QtBox::Trak(...)});
//   std::vector<std::uint8_t> File = QtFile({QtBox::Ftyp(), QtBox::Mdat(64), B});
//
// A box is written as size(4) type(4) payload; Large writes size 1 and a
// 64-bit size after the type; ToEnd writes size 0 (the box runs to the end
// of its parent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QtBox {
    std::string Type; // four bytes ("\xA9" "day" for ©day)
    std::vector<std::uint8_t> Payload;
    std::vector<QtBox> Children; // written after Payload
    bool Large = false;
    bool ToEnd = false;

    QtBox() = default;
    QtBox(std::string T, std::vector<QtBox> C = {}) : Type(std::move(T)), Children(std::move(C)) {}

    std::vector<std::uint8_t> Bytes() const;

    // Counts are seconds since 1904-01-01 00:00:00.
    static QtBox Ftyp(const std::string& Brand = "isom");
    static QtBox Mdat(std::size_t Length, std::uint8_t Fill = 0x5A);
    static QtBox Mvhd(int Version, std::uint64_t Created, std::uint64_t Modified,
                      std::uint32_t Scale = 1000, std::uint64_t Duration = 2000);
    static QtBox Tkhd(int Version, std::uint64_t Created, std::uint64_t Modified,
                      std::uint32_t Width = 0, std::uint32_t Height = 0);
    static QtBox Mdhd(int Version, std::uint64_t Created, std::uint64_t Modified);
    static QtBox Hdlr(const std::string& Handler);
    // trak { tkhd mdia { mdhd hdlr } }
    static QtBox Trak(int Version, std::uint64_t Created, std::uint64_t Modified,
                      const std::string& Handler = "vide", std::uint32_t Width = 640,
                      std::uint32_t Height = 480);
    // meta { hdlr 'mdta', keys, ilst }: each key with its UTF-8 value.
    static QtBox Keys(const std::vector<std::pair<std::string, std::string>>& Items);
    // A classic udta text: text_size(2) language(2) text.
    static QtBox UdtaText(const std::string& Type, const std::string& Text);
    // The XMP uuid box holding Packet.
    static QtBox XmpUuid(const std::string& Packet);
};

// The boxes one after another.
std::vector<std::uint8_t> QtFile(const std::vector<QtBox>& Boxes);

// Seconds since 1904 of a UTC date.
std::uint64_t QtCount(int Year, int Month, int Day, int Hour, int Minute, int Second);
