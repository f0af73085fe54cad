// Date records of the EXIF reader and their conversions to the platform's
// date-time value (days since 1899-12-30, time of day as the fraction) and
// to the packed DOS date-time:
//
//   bits 31-25 year - 1980   24-21 month   20-16 day
//   bits 15-11 hour          10-5 minute   4-0 second / 2
#include "exif/MyExif.h"

#include "util/MyCommon.h"
#include "util/MyFileUty.h"

#include <algorithm>

namespace {

// The year-2300 fallback: 1 January 2300 00:00:00.000, which lies outside
// the DOS range and so converts to DOS date-time 0.
void SetFallbackDate(ExifDateTime& D) {
    D = ExifDateTime{2300, 1, 1, 0, 0, 0, 0};
}

} // namespace

bool IsBadExifDate(const ExifDateTime& D) {
    return D.Year == 0 || D.Month == 0 || D.Month > 12 || D.Day == 0 || D.Day > 31;
}

void ParseExifDate(const std::string& Text, ExifDateTime& D) {
    // Fixed character positions of "YYYY:MM:DD HH:MM:SS"; the separators
    // are not examined. A field reads digits up to its width and stops at
    // the first other character; no digit (or past the end) gives 0.
    auto Field = [&Text](std::size_t Pos, std::size_t Width) {
        if (Pos >= Text.size())
            return std::uint64_t(0);
        std::size_t I = 0;
        return ReadDecimalDigits(std::string_view(Text).substr(Pos, Width), I, 9999);
    };
    D.Year = static_cast<std::uint16_t>(Field(0, 4));
    D.Month = static_cast<std::uint8_t>(Field(5, 2));
    D.Day = static_cast<std::uint8_t>(Field(8, 2));
    D.Hour = static_cast<std::uint8_t>(Field(11, 2));
    D.Minute = static_cast<std::uint8_t>(Field(14, 2));
    D.Second = static_cast<std::uint8_t>(Field(17, 2));
}

double ExifDateToDateTime(const ExifDateTime& D) {
    const TDateTimeFields Fields{
        D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second, std::min(999, D.MSec4 * 4)};
    double DateTime = 0;
    if (!TryEncodeDateTime(Fields, DateTime))
        TryEncodeDateTime({2300, 1, 1, 0, 0, 0, 0}, DateTime);
    return DateTime;
}

void DateTimeToExifDate(ExifDateTime& D, double DateTime) {
    // Values outside the years 1-9999 (or not numbers) give the empty
    // record, which counts as bad.
    TDateTimeFields F;
    if (!DecodeDateTime(DateTime, F)) {
        D = ExifDateTime{};
        return;
    }
    D.Year = static_cast<std::uint16_t>(F.Year);
    D.Month = static_cast<std::uint8_t>(F.Month);
    D.Day = static_cast<std::uint8_t>(F.Day);
    D.Hour = static_cast<std::uint8_t>(F.Hour);
    D.Minute = static_cast<std::uint8_t>(F.Minute);
    D.Second = static_cast<std::uint8_t>(F.Second);
    D.MSec4 = static_cast<std::uint8_t>(F.MSec / 4);
}

std::uint32_t ExifDateToFileDate(const ExifDateTime& D) {
    return DateTimeToFileDate(ExifDateToDateTime(D));
}

void FileDateToExifDate(std::uint32_t FileDate, ExifDateTime& D) {
    double DateTime = 0;
    if (!TryFileDateToDateTime(FileDate, DateTime)) {
        SetFallbackDate(D);
        return;
    }
    DateTimeToExifDate(D, DateTime);
    D.MSec4 = 0;
}
