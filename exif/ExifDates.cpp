// Date records of the EXIF reader and their conversions to the platform's
// date-time value (days since 1899-12-30, time of day as the fraction) and
// to the packed DOS date-time:
//
//   bits 31-25 year - 1980   24-21 month   20-16 day
//   bits 15-11 hour          10-5 minute   4-0 second / 2
#include "exif/MyExif.h"

#include "util/MyFileUty.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int Y) {
    return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
}

int DaysInMonth(int Y, int M) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeapYear(Y) ? 29 : Days[M - 1];
}

bool IsValidDate(int Y, int M, int D) {
    return Y >= 1 && Y <= 9999 && M >= 1 && M <= 12 && D >= 1 && D <= DaysInMonth(Y, M);
}

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil), and back.
std::int64_t DaysFromCivil(std::int64_t Y, unsigned M, unsigned D) {
    Y -= M <= 2;
    const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
    const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + static_cast<std::int64_t>(Doe) - 719468;
}

void CivilFromDays(std::int64_t Z, int& Y, int& M, int& D) {
    Z += 719468;
    const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
    const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const unsigned Mp = (5 * Doy + 2) / 153;
    D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    Y = static_cast<int>(static_cast<std::int64_t>(Yoe) + Era * 400 + (M <= 2));
}

// Day 0 of the date-time value, 1899-12-30, counted from 1970-01-01.
const std::int64_t DayZero = DaysFromCivil(1899, 12, 30);

double EncodeDateTime(int Y, int M, int D, int H, int Mi, int S, int Ms) {
    const double Days = static_cast<double>(
        DaysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D)) - DayZero);
    return Days + (((H * 60.0 + Mi) * 60.0 + S) * 1000.0 + Ms) / MSecsPerDay;
}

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
        int Value = 0;
        for (std::size_t I = Pos; I < Pos + Width && I < Text.size(); ++I) {
            const char C = Text[I];
            if (C < '0' || C > '9')
                break;
            Value = Value * 10 + (C - '0');
        }
        return Value;
    };
    D.Year = static_cast<std::uint16_t>(Field(0, 4));
    D.Month = static_cast<std::uint8_t>(Field(5, 2));
    D.Day = static_cast<std::uint8_t>(Field(8, 2));
    D.Hour = static_cast<std::uint8_t>(Field(11, 2));
    D.Minute = static_cast<std::uint8_t>(Field(14, 2));
    D.Second = static_cast<std::uint8_t>(Field(17, 2));
}

double ExifDateToDateTime(const ExifDateTime& D) {
    if (!IsValidDate(D.Year, D.Month, D.Day) || D.Hour > 23 || D.Minute > 59 || D.Second > 59)
        return EncodeDateTime(2300, 1, 1, 0, 0, 0, 0);
    return EncodeDateTime(D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second,
                          std::min(999, D.MSec4 * 4));
}

void DateTimeToExifDate(ExifDateTime& D, double DateTime) {
    // Whole milliseconds, rounded, then split; values outside years 1-9999
    // (or not numbers) give the empty record, which counts as bad.
    constexpr double Lowest = -693593.0;  // 0001-01-01
    constexpr double Highest = 2958466.0; // 10000-01-01
    if (!std::isfinite(DateTime) || DateTime < Lowest || DateTime >= Highest) {
        D = ExifDateTime{};
        return;
    }
    const auto Total = static_cast<std::int64_t>(std::llround(DateTime * MSecsPerDay));
    const std::int64_t PerDay = 86400000;
    std::int64_t Days = Total / PerDay;
    std::int64_t Ms = Total % PerDay;
    if (Ms < 0) {
        Ms += PerDay;
        --Days;
    }
    int Y = 0, M = 0, Dd = 0;
    CivilFromDays(Days + DayZero, Y, M, Dd);
    if (Y < 1 || Y > 9999) {
        D = ExifDateTime{};
        return;
    }
    D.Year = static_cast<std::uint16_t>(Y);
    D.Month = static_cast<std::uint8_t>(M);
    D.Day = static_cast<std::uint8_t>(Dd);
    D.Hour = static_cast<std::uint8_t>(Ms / 3600000);
    D.Minute = static_cast<std::uint8_t>(Ms / 60000 % 60);
    D.Second = static_cast<std::uint8_t>(Ms / 1000 % 60);
    D.MSec4 = static_cast<std::uint8_t>(Ms % 1000 / 4);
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
