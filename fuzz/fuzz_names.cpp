// Arbitrary bytes as a file name and as a Google Takeout sidecar: the
// name-date table and the bounded JSON reader take any input without a
// fault, and a date they give is a real date.
#include "exif/NameDates.h"
#include "exif/PhotoDates.h"
#include "exif/TakeoutSidecar.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    TNameDate Date;
    if (DateFromFileName(Text, Date)) {
        ExifDateTime D;
        if (!ParseNewDateText(Date.Text, D))
            __builtin_trap();
    }
    std::int64_t Seconds = 0;
    (void)TakenTimeOfJson(Text, Seconds);
    (void)SidecarCandidates(Text);
    return 0;
}
