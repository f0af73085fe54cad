// Arbitrary bytes as a video: the box tree reader (every clock), then the
// codec of each box time it finds with a shift and a set, as the write
// batch plans them. Every copy must lie inside the bytes.
#include "exif/DateShift.h"
#include "exif/QuickTimeDates.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::span<const std::uint8_t> Bytes(Data, Size);
    for (const TVideoClock Clock : {TVideoClock::Auto, TVideoClock::Utc, TVideoClock::Local}) {
        TMemorySource Source(Bytes);
        TVideoDates V;
        (void)ReadQuickTimeDates(Source, Clock, V);
        for (const TDateCopy& C : V.Copies.Copies) {
            if (C.Offset < 0 || std::uint64_t(C.Offset) + C.Length > Size)
                std::abort();
            if (EncodingOf(C.Kind) != TFieldEncoding::QtCount)
                continue;
            const std::string_view Old(reinterpret_cast<const char*>(Data) + C.Offset, C.Length);
            std::string New;
            (void)PlanCountCopy(C, Old, ShiftDates(3723), "", New);
            if (New.size() != C.Length)
                std::abort();
            (void)PlanCountCopy(C, Old, SetDates("2039:12:31 23:59:59"), "+09:00", New);
            if (New.size() != C.Length)
                std::abort();
            // A move between zones (a UTC count stays) and a per-row date
            // alone at the count's own time of day.
            TDateChange Day = SetEachDate();
            Day.Text = "2039:12:31 00:00:00";
            for (const TDateChange& Change :
                 {RezoneDates(TZoneChoice::Named("America/New_York"), TZoneChoice("+05:45")),
                  Day}) {
                const TCopyOutcome Outcome = PlanCountCopy(C, Old, Change, "", New);
                if (New.size() != C.Length || (C.Utc && Change.Kind == TDateChange::TKind::Rezone &&
                                               Outcome == TCopyOutcome::Changed))
                    std::abort();
            }
        }
    }
    return 0;
}
