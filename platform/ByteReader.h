// The one bounds-checked reader through which every byte of file content is
// read. It views a span and never forms a pointer outside it: each read
// first checks Offset + Count <= Size in 64 bits (offsets and counts from a
// file are 32-bit values, so the sum cannot wrap), and a read that does not
// fit wholly gives the neutral value, 0 or an empty span. There is no
// partial read: a 4-byte number whose last byte lies past the end is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> Data, bool BigEndian = false)
        : FData(Data), FBigEndian(BigEndian) {}

    std::size_t Size() const { return FData.size(); }
    bool BigEndian() const { return FBigEndian; }

    // True when Count bytes from Offset lie inside the data.
    bool Has(std::uint64_t Offset, std::uint64_t Count) const {
        const std::uint64_t Size = FData.size();
        return Offset <= Size && Count <= Size - Offset;
    }

    std::uint8_t U8(std::uint64_t Offset) const { return Has(Offset, 1) ? FData[Offset] : 0; }

    std::uint16_t U16BE(std::uint64_t Offset) const {
        if (!Has(Offset, 2))
            return 0;
        return static_cast<std::uint16_t>((FData[Offset] << 8) | FData[Offset + 1]);
    }
    std::uint16_t U16LE(std::uint64_t Offset) const {
        if (!Has(Offset, 2))
            return 0;
        return static_cast<std::uint16_t>(FData[Offset] | (FData[Offset + 1] << 8));
    }
    std::uint32_t U32BE(std::uint64_t Offset) const {
        if (!Has(Offset, 4))
            return 0;
        return (std::uint32_t(FData[Offset]) << 24) | (std::uint32_t(FData[Offset + 1]) << 16) |
               (std::uint32_t(FData[Offset + 2]) << 8) | std::uint32_t(FData[Offset + 3]);
    }
    std::uint32_t U32LE(std::uint64_t Offset) const {
        if (!Has(Offset, 4))
            return 0;
        return std::uint32_t(FData[Offset]) | (std::uint32_t(FData[Offset + 1]) << 8) |
               (std::uint32_t(FData[Offset + 2]) << 16) | (std::uint32_t(FData[Offset + 3]) << 24);
    }

    // In the reader's byte order.
    std::uint16_t U16(std::uint64_t Offset) const {
        return FBigEndian ? U16BE(Offset) : U16LE(Offset);
    }
    std::uint32_t U32(std::uint64_t Offset) const {
        return FBigEndian ? U32BE(Offset) : U32LE(Offset);
    }

    // Count bytes from Offset, or an empty span when they do not all fit.
    std::span<const std::uint8_t> Bytes(std::uint64_t Offset, std::uint64_t Count) const {
        if (!Has(Offset, Count))
            return {};
        return FData.subspan(static_cast<std::size_t>(Offset), static_cast<std::size_t>(Count));
    }

    // True when the bytes at Offset equal Text (false when they do not fit).
    bool Equals(std::uint64_t Offset, std::string_view Text) const {
        if (!Has(Offset, Text.size()))
            return false;
        for (std::size_t I = 0; I < Text.size(); ++I)
            if (FData[Offset + I] != static_cast<std::uint8_t>(Text[I]))
                return false;
        return true;
    }

private:
    std::span<const std::uint8_t> FData;
    bool FBigEndian = false;
};
