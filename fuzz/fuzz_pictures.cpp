// Arbitrary bytes as a HEIF, PNG or WebP picture: the HEIF item reader and
// the bytes of each item it places, then the date readers of all three
// formats (each is tried whatever the signature says), and the codec of
// every copy they find with a shift and a set, as the write batch plans
// them. Every copy and every CRC must lie inside the bytes, and every
// extent of an item the reader calls rewritable too.
#include "exif/DateShift.h"
#include "exif/ImageDates.h"
#include "exif/TiffCopies.h"
#include "exif/WriteBatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void Check(const TImageDates& D, const std::uint8_t* Data, std::size_t Size) {
    for (const TDateCopy& C : D.Copies.Copies) {
        if (C.Kept != TCopyKept::No)
            continue;
        if (C.Offset < 0 || std::uint64_t(C.Offset) + C.Length > Size)
            std::abort();
        const std::string_view Old(reinterpret_cast<const char*>(Data) + C.Offset, C.Length);
        std::string NewDate, NewTime;
        (void)PlanCopy(C, Old, {}, ShiftDates(3723), "", NewDate, NewTime);
        if (NewDate.size() != C.Length)
            std::abort();
        (void)PlanCopy(C, Old, {}, SetDates("2039:12:31 23:59:59"), "+09:00", NewDate, NewTime);
        if (NewDate.size() != C.Length)
            std::abort();
    }
    for (const TCopyDigest& G : D.Copies.Digests)
        if (G.Offset < 0 || std::uint64_t(G.Offset) + 4 > Size || G.CoverOffset < 0 ||
            std::uint64_t(G.CoverOffset) + G.CoverLength > Size)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Bytes(Data, Size);
    {
        TMemorySource Source(Bytes);
        THeifItems Items;
        (void)ReadHeifItems(Source, Items);
        for (const THeifItem& I : Items.Items) {
            if (!I.InPlace)
                continue;
            for (const THeifExtent& E : I.Extents)
                if (E.Offset > Size || E.Length > Size - E.Offset)
                    std::abort();
            std::vector<std::uint8_t> Item;
            TBlockMap Map;
            if (ReadHeifItemBytes(Source, I, Item, Map) && Map.Size() != Item.size())
                std::abort();
        }
    }
    for (const auto Read : {&FindHeifDateCopies, &FindPngDateCopies, &FindWebpDateCopies}) {
        TMemorySource Source(Bytes);
        TImageDates D;
        (void)Read(Source, D);
        Check(D, Data, Size);
    }
    return 0;
}
