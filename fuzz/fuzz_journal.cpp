// Arbitrary bytes as an undo journal's file, through the reader undo and
// the journal's listing use, with and without the photo records; and what
// a reading must never give, whatever the bytes: a damaged batch that
// reads as committed, a count that disagrees with the records kept, or a
// trusted record with bytes that are no text of its field's encoding (an
// undo would write them into a photo).
#include "exif/Journal.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool Ok) {
    if (!Ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Bytes(Data, Size);
    TJournalBatch Listed;
    const bool Read = ReadJournalBytes(Bytes, Listed, false);
    TJournalBatch B;
    Check(ReadJournalBytes(Bytes, B, true) == Read);
    if (!Read)
        return 0;
    Check(Listed.PhotoCount == B.PhotoCount && Listed.Distrusted == B.Distrusted &&
          Listed.Torn == B.Torn && Listed.Damaged == B.Damaged && Listed.Committed == B.Committed &&
          Listed.Photos.empty());
    Check(B.Photos.size() == B.PhotoCount);
    Check(!(B.Torn && B.Damaged));
    Check(!B.Damaged || (!B.Committed && B.DamagedAfter == B.PhotoCount));
    Check(!B.Id.empty() && B.Id.size() <= 64);
    std::size_t Distrusted = 0;
    for (const TJournalPhoto& P : B.Photos) {
        if (!P.Trusted) {
            ++Distrusted;
            Check(P.Fields.empty());
            continue;
        }
        Check(!P.Path.empty());
        for (const TFieldWrite& F : P.Fields) {
            const TFieldInfo* Info = FieldInfoOf(F.Field);
            Check(Info != nullptr && F.Offset >= 0);
            Check(FieldTextValid(Info->Encoding, F.Old) && FieldTextValid(Info->Encoding, F.New));
        }
    }
    Check(Distrusted == B.Distrusted);
    return 0;
}
