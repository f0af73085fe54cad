// Arbitrary bytes as a RAW or TIFF file: the reader of TIFF-based
// directories (both byte orders, ORF's and RW2's magics, BigTIFF), of CR3's
// boxes and CMT blocks, of RAF's header and the JPEG it points to; then the
// codec of each copy it finds with a shift and a set, as the write batch
// plans them. Every copy and the preview must lie inside the bytes, and
// every new text must keep the old one's length.
#include "exif/DateCopies.h"
#include "exif/DateShift.h"
#include "exif/RawDates.h"
#include "exif/WriteBatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Bytes(Data, Size);
    TMemorySource Source(Bytes);
    TRawDates R;
    (void)ReadRawDates(Source, TVideoClock::Auto, R);
    if (R.PreviewOffset >= 0 && std::uint64_t(R.PreviewOffset) + R.PreviewLength > Size)
        std::abort();
    for (const TDateCopy& C : R.Copies.Copies) {
        if (C.Offset < 0)
            continue;
        if (std::uint64_t(C.Offset) + C.Length > Size)
            std::abort();
        if (C.TimeOffset >= 0 && std::uint64_t(C.TimeOffset) + C.TimeLength > Size)
            std::abort();
        if (C.Kept != TCopyKept::No || EncodingOf(C.Kind) == TFieldEncoding::QtCount)
            continue;
        const std::string_view Old(reinterpret_cast<const char*>(Data) + C.Offset, C.Length);
        const std::string_view Time =
            C.TimeOffset >= 0
                ? std::string_view(reinterpret_cast<const char*>(Data) + C.TimeOffset, C.TimeLength)
                : std::string_view();
        for (const TDateChange& Change :
             {ShiftDates(3723), ShiftDates(-86400 * 400), SetDates("2039:12:31 23:59:59")}) {
            std::string NewDate, NewTime;
            if (PlanCopy(C, Old, Time, Change, "+09:00", NewDate, NewTime) ==
                    TCopyOutcome::Changed &&
                (NewDate.size() != C.Length || (!Time.empty() && NewTime.size() != Time.size())))
                std::abort();
        }
    }
    for (const TCopyDigest& D : R.Copies.Digests)
        if (D.Offset < 0 || std::uint64_t(D.Offset) + 16 > Size || D.CoverOffset < 0 ||
            std::uint64_t(D.CoverOffset) + D.CoverLength > Size)
            std::abort();
    return 0;
}
