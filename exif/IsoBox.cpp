/*
 * Decodes one box header from a single bounded read and turns its size field into absolute
 * positions, so a caller can step from box to box by End.
 */
#include "exif/IsoBox.h"

#include "platform/ByteReader.h"

#include <algorithm>
#include <span>

bool ReadIsoBox(TExifSource& S, std::uint64_t Pos, std::uint64_t Limit, TIsoBox& B) {
    if (Pos > Limit || Limit - Pos < 8)
        return false;
    std::uint8_t H[32] = {};
    // 32 bytes hold the longest header: 8, largesize 8, usertype 16. Near Limit fewer are read,
    // hence the Has checks below.
    const std::uint64_t Avail = std::min<std::uint64_t>(Limit - Pos, sizeof H);
    if (!S.ReadAt(Pos, H, std::size_t(Avail)))
        return false;
    const ByteReader R(std::span<const std::uint8_t>(H, std::size_t(Avail)), true);
    std::uint64_t Size = R.U32(0);
    B.Type = R.U32(4);
    B.At = Pos;
    std::uint64_t Head = 8;
    if (Size == 1) {
        if (!R.Has(8, 8))
            return false;
        Size = (std::uint64_t(R.U32(8)) << 32) | R.U32(12);
        Head = 16;
    } else if (Size == 0) {
        Size = Limit - Pos;
    }
    // Compared with the room left, since Pos + Size could wrap with a 64-bit largesize. Size of at
    // least Head keeps End beyond Pos, so a walk advances.
    if (Size < Head || Size > Limit - Pos)
        return false;
    B.Uuid = B.Type == FourCC("uuid");
    if (B.Uuid) {
        if (Size < Head + 16 || !R.Has(Head, 16))
            return false;
        for (int I = 0; I < 16; ++I)
            B.User[I] = R.U8(Head + std::uint64_t(I));
        Head += 16;
    }
    B.Payload = Pos + Head;
    B.End = Pos + Size;
    return true;
}
