// Small helpers that several units share: rounding, ASCII case, numbers in
// text, and the calendar arithmetic of local date-time values.
//
// A local date-time is a day count since 1899-12-30 00:00 as a double; the
// fraction is the time of day. Before that day the value is negative and
// the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2,
// 2.5 -> 2), clamped to the int range; NaN gives 0.
int RoundInt(double Value);

// A-Z to a-z; every other byte (UTF-8 sequences included) is kept.
char LowerAscii(char C);
std::string LowerCaseAscii(std::string_view Text);
// Equal when equal after LowerCaseAscii.
bool SameTextAscii(std::string_view A, std::string_view B);
// The extension of the last name of Path, from its dot, in lower case
// (".jpg"); empty when that name has no dot.
std::string LowerExtension(std::string_view Path);

// ---- Numbers in text ----------------------------------------------------
// One rule for every number read from a file or a settings text: digits
// are taken up to the first character that is not one, and a digit that
// would take the value above the reader's limit ends the number like any
// other character. The value read so far is kept; no digit gives 0.

// 0-15 for a hexadecimal digit (0-9, A-F, a-f), -1 for any other character.
int HexDigitValue(char C);
// Decimal digits from Text[Pos]; Pos moves past the digits taken.
std::uint64_t ReadDecimalDigits(std::string_view Text, std::size_t& Pos, std::uint64_t Limit);
// Hexadecimal digits (0-9, A-F, a-f) from Text[Pos]; Pos moves past them.
std::uint64_t ReadHexDigits(std::string_view Text, std::size_t& Pos, std::uint64_t Limit);

// The number at the start of a camera or viewer text: leading blanks
// skipped, an optional "+" or "-", then decimal digits up to 32 bits of
// magnitude; the sign applied.
std::int64_t LeadingDecimal(std::string_view Text);
// Leading blanks skipped, then hexadecimal digits up to 32 bits.
std::uint32_t LeadingHex(std::string_view Text);

// The fields of a local date-time.
struct TDateTimeFields {
    int Year = 0;   // 1..9999
    int Month = 0;  // 1..12
    int Day = 0;    // 1..31
    int Hour = 0;   // 0..23
    int Minute = 0; // 0..59
    int Second = 0; // 0..59
    int MSec = 0;   // 0..999
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil), valid far beyond the years 1..9999, and
// back.
std::int64_t DaysFromCivil(std::int64_t Y, int M, int D);
void CivilFromDays(std::int64_t Z, std::int64_t& Y, int& M, int& D);

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month); // 0 for a month outside 1..12
// False (and DateTime untouched) when a field is out of its calendar range.
bool TryEncodeDate(int Year, int Month, int Day, double& Date);
bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, double& Time);
bool TryEncodeDateTime(const TDateTimeFields& Fields, double& DateTime);
// Splits a date-time, the time rounded to the nearest millisecond. False
// (Fields zeroed) for a value outside the years 1..9999 or not finite.
bool DecodeDateTime(double DateTime, TDateTimeFields& Fields);

// ---- Date-times as a count of seconds ---------------------------------
// Seconds since 0001-01-01 00:00:00 on the same calendar: a count that runs
// straight through day 0, for arithmetic on date-times (the day-count value
// above turns its time of day round before day 0, so adding to it there
// goes the wrong way).
constexpr std::int64_t FirstSecondCount = 0;           // 0001-01-01 00:00:00
constexpr std::int64_t LastSecondCount = 315537897599; // 9999-12-31 23:59:59
// False (Seconds untouched) when a field is out of its calendar range; MSec
// is not counted.
bool TryEncodeSecondCount(const TDateTimeFields& Fields, std::int64_t& Seconds);
// False (Fields zeroed) outside FirstSecondCount .. LastSecondCount.
bool DecodeSecondCount(std::int64_t Seconds, TDateTimeFields& Fields);

// The current local date-time of the system clock.
// Seconds since the Unix epoch (plus milliseconds) as a local date-time.
double LocalDateTimeOf(std::int64_t Seconds, int MSec);
double Now();
