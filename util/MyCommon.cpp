/*
 * Converts between calendar fields, local date-time doubles and second counts, and holds the text
 * and rounding helpers. Both date forms go through DaysFromCivil and CivilFromDays, whose days
 * count from 1970-01-01; DayZero and DayOne shift that count to each form's own origin. Encoders
 * check the fields before they touch their output, while decoders zero their output first and fill
 * it once the range is accepted. The two origins are namespace-level constants computed by a
 * function call, so date functions should not be called from another unit's static initialisers.
 */
#include "util/MyCommon.h"

#include <climits>
#include <cmath>
#include <ctime>

namespace {

constexpr std::int64_t MSecsPerDay = 24 * 60 * 60 * 1000;

// Day 0 of a local date-time, 1899-12-30, counted from 1970-01-01.
const std::int64_t DayZero = DaysFromCivil(1899, 12, 30);
// Day 0 of a second count, 0001-01-01, counted from 1970-01-01.
const std::int64_t DayOne = DaysFromCivil(1, 1, 1);

} // namespace

// Counts years from 1 March, so a leap day falls at the end of a year and needs no special case.
// For 1970-01-01, Y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 gives 0.
std::int64_t DaysFromCivil(std::int64_t Y, int M, int D) {
    Y -= M <= 2;
    const std::int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
    const std::int64_t yoe = Y - era * 400;
    const std::int64_t doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t Z, std::int64_t& Y, int& M, int& D) {
    Z += 719468;
    // Division truncates toward zero, so a negative Z is shifted first to round down. Z = -1 gives
    // era -1 and doe 146096, which keeps doe in 0..146096.
    const std::int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const std::int64_t doe = Z - era * 146097;
    // The corrections take out leap days before dividing by 365. For the last day of an era, doe
    // 146096, the sum is 146096 - 100 + 4 - 1 = 145999, giving year 399; the plain division would
    // give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    D = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    M = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    Y = yoe + era * 400 + (M <= 2);
}

int RoundInt(double Value) {
    if (std::isnan(Value))
        return 0;
    // nearbyint follows the current rounding mode; halves go to even under the default one.
    const double r = std::nearbyint(Value);
    // Clamping comes before the cast because casting a double outside the int range is undefined;
    // infinities end here too.
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(r);
}

char LowerAscii(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + ('a' - 'A')) : C;
}

std::string LowerCaseAscii(std::string_view Text) {
    std::string result(Text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

std::string LowerExtension(std::string_view Path) {
    const std::size_t Slash = Path.rfind('/');
    const std::size_t Dot = Path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension.
    if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash))
        return {};
    return LowerCaseAscii(Path.substr(Dot));
}

bool SameTextAscii(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (LowerAscii(A[i]) != LowerAscii(B[i]))
            return false;
    return true;
}

int HexDigitValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

std::uint64_t ReadDecimalDigits(std::string_view Text, std::size_t& Pos, std::uint64_t Limit) {
    std::uint64_t value = 0;
    for (; Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9'; ++Pos) {
        const auto digit = static_cast<std::uint64_t>(Text[Pos] - '0');
        // Tests the next step without computing it, so value cannot wrap. With Limit 4294967295
        // and value 429496729, digit 5 is taken, but 6 gives (Limit - 6) / 10 = 429496728 and
        // stops, with Pos left on that digit.
        if (digit > Limit || value > (Limit - digit) / 10)
            break;
        value = value * 10 + digit;
    }
    return value;
}

std::uint64_t ReadHexDigits(std::string_view Text, std::size_t& Pos, std::uint64_t Limit) {
    std::uint64_t value = 0;
    for (; Pos < Text.size(); ++Pos) {
        const int digit = HexDigitValue(Text[Pos]);
        if (digit < 0)
            break;
        const auto d = static_cast<std::uint64_t>(digit);
        if (d > Limit || value > (Limit - d) / 16)
            break;
        value = value * 16 + d;
    }
    return value;
}

std::int64_t LeadingDecimal(std::string_view Text) {
    std::size_t pos = 0;
    while (pos < Text.size() && Text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < Text.size() && (Text[pos] == '+' || Text[pos] == '-'))
        negative = Text[pos++] == '-';
    // The 32-bit limit makes both the cast and the negation below fit in 64 bits.
    const auto value = static_cast<std::int64_t>(ReadDecimalDigits(Text, pos, UINT32_MAX));
    return negative ? -value : value;
}

std::uint32_t LeadingHex(std::string_view Text) {
    std::size_t pos = 0;
    while (pos < Text.size() && Text[pos] == ' ')
        ++pos;
    // Neither a sign nor a prefix is accepted: "0x1F" gives 0, because reading stops at the "x".
    return static_cast<std::uint32_t>(ReadHexDigits(Text, pos, UINT32_MAX));
}

bool IsLeapYear(int Year) {
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInMonth(int Year, int Month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12)
        return 0;
    return days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

bool TryEncodeDate(int Year, int Month, int Day, double& Date) {
    // A month outside 1..12 is refused here as well, since DaysInMonth then returns 0 and Day is
    // at least 1.
    if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    Date = static_cast<double>(DaysFromCivil(Year, Month, Day) - DayZero);
    return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, double& Time) {
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
        MSec < 0 || MSec > 999)
        return false;
    const std::int64_t ms = ((std::int64_t(Hour) * 60 + Minute) * 60 + Second) * 1000 + MSec;
    Time = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(const TDateTimeFields& F, double& DateTime) {
    double date = 0;
    double time = 0;
    if (!TryEncodeDate(F.Year, F.Month, F.Day, date) ||
        !TryEncodeTime(F.Hour, F.Minute, F.Second, F.MSec, time))
        return false;
    // Before day 0 the time still counts forward from the day's midnight,
    // which lies on the other side of the integer part.
    DateTime = date < 0 ? date - time : date + time;
    return true;
}

bool DecodeDateTime(double DateTime, TDateTimeFields& Fields) {
    Fields = TDateTimeFields{};
    // Years 1..9999 lie well inside this range; it keeps the casts defined.
    if (!std::isfinite(DateTime) || std::fabs(DateTime) > 4.0e6)
        return false;
    // Truncating toward zero mirrors TryEncodeDateTime: -1.25 splits into day -1 and 21600000 ms,
    // which is 06:00. Values between -1 and 0 land on day 0, so -0.25 reads the same as 0.25.
    std::int64_t day = static_cast<std::int64_t>(std::trunc(DateTime));
    std::int64_t ms = std::llround(std::fabs(DateTime - static_cast<double>(day)) *
                                   static_cast<double>(MSecsPerDay));
    // Rounding can fill the whole day, which would give hour 24. The carry goes to the next
    // calendar day before day 0 too: -1.9999999999 becomes day 0 at midnight.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++day;
    }
    std::int64_t year = 0;
    int month = 0;
    int dayOfMonth = 0;
    CivilFromDays(day + DayZero, year, month, dayOfMonth);
    if (year < 1 || year > 9999)
        return false;
    Fields.Year = static_cast<int>(year);
    Fields.Month = month;
    Fields.Day = dayOfMonth;
    Fields.Hour = static_cast<int>(ms / 3600000);
    Fields.Minute = static_cast<int>(ms / 60000 % 60);
    Fields.Second = static_cast<int>(ms / 1000 % 60);
    Fields.MSec = static_cast<int>(ms % 1000);
    return true;
}

bool TryEncodeSecondCount(const TDateTimeFields& F, std::int64_t& Seconds) {
    double check = 0;
    // Called for its range checks alone; the double it yields is dropped, so the count below stays
    // in whole integers.
    if (!TryEncodeDateTime(F, check))
        return false;
    const std::int64_t days = DaysFromCivil(F.Year, F.Month, F.Day) - DayOne;
    Seconds = days * 86400 + (std::int64_t(F.Hour) * 60 + F.Minute) * 60 + F.Second;
    return true;
}

bool DecodeSecondCount(std::int64_t Seconds, TDateTimeFields& Fields) {
    Fields = TDateTimeFields{};
    if (Seconds < FirstSecondCount || Seconds > LastSecondCount)
        return false;
    std::int64_t year = 0;
    // The range check above rules out negative counts, so division and remainder split day and
    // time correctly. 86401 gives 0001-01-02 00:00:01.
    CivilFromDays(Seconds / 86400 + DayOne, year, Fields.Month, Fields.Day);
    Fields.Year = static_cast<int>(year);
    const std::int64_t second = Seconds % 86400;
    Fields.Hour = static_cast<int>(second / 3600);
    Fields.Minute = static_cast<int>(second / 60 % 60);
    Fields.Second = static_cast<int>(second % 60);
    return true;
}

double LocalDateTimeOf(std::int64_t Seconds, int MSec) {
    const time_t seconds = static_cast<time_t>(Seconds);
    tm local{};
    if (!localtime_r(&seconds, &local))
        return 0;
    TDateTimeFields f;
    f.Year = local.tm_year + 1900;
    f.Month = local.tm_mon + 1;
    f.Day = local.tm_mday;
    f.Hour = local.tm_hour;
    f.Minute = local.tm_min;
    f.Second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second
    f.MSec = MSec < 0 ? 0 : (MSec > 999 ? 999 : MSec);
    double result = 0;
    // A year outside 1..9999 leaves result at 0, the same value as a failed localtime_r and as
    // 1899-12-30 00:00, so callers cannot tell these apart.
    TryEncodeDateTime(f, result);
    return result;
}

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The clock can be set, and local time can jump with the zone's rules, so the difference of
    // two calls is not a reliable elapsed time.
    return LocalDateTimeOf(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}
