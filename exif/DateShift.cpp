#include "exif/DateShift.h"

#include "exif/MyExif.h"
#include "exif/PhotoDates.h"
#include "util/MyCommon.h"

#include <cstdio>
#include <limits>

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// Exactly two digits at Pos of 00-59.
bool TwoDigitsBelowSixty(std::string_view Text, std::size_t Pos, std::int64_t& Value) {
    if (Pos + 2 > Text.size() || !IsDigit(Text[Pos]) || !IsDigit(Text[Pos + 1]))
        return false;
    Value = (Text[Pos] - '0') * 10 + (Text[Pos + 1] - '0');
    // Value is already set when the range test fails: "75" stores 75 and returns false, so use it
    // only after true.
    return Value < 60;
}

// One or two digits from Pos below 60 ("5", "05", "59"); Pos moves past
// them.
bool MinuteDigits(std::string_view Text, std::size_t& Pos, std::int64_t& Value) {
    if (Pos >= Text.size() || !IsDigit(Text[Pos]))
        return false;
    Value = Text[Pos++] - '0';
    if (Pos < Text.size() && IsDigit(Text[Pos]))
        Value = Value * 10 + (Text[Pos++] - '0');
    return Value < 60 && (Pos >= Text.size() || !IsDigit(Text[Pos]));
}

// One or more digits from Pos, the value at most Limit; Pos moves past them.
bool Digits(std::string_view Text, std::size_t& Pos, std::int64_t Limit, std::int64_t& Value) {
    const std::size_t Start = Pos;
    const std::uint64_t V = ReadDecimalDigits(Text, Pos, std::uint64_t(Limit));
    // The reader stops at a digit that would pass the limit; here that digit
    // makes the number too large, not the end of it.
    if (Pos == Start || (Pos < Text.size() && IsDigit(Text[Pos])))
        return false;
    Value = static_cast<std::int64_t>(V);
    return true;
}

} // namespace

TShiftOutcome ShiftDateText(std::string_view Text, std::int64_t Seconds, std::string& Result) {
    ExifDateTime D;
    if (!ParseNewDateText(std::string(Text), D))
        return TShiftOutcome::NotADate;
    const TDateTimeFields From{D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second, 0};
    std::int64_t Count = 0;
    if (!TryEncodeSecondCount(From, Count))
        return TShiftOutcome::NotADate;
    // Both lie within the calendar's span here, so the sum cannot overflow.
    if (Seconds > LastSecondCount || Seconds < -LastSecondCount)
        return TShiftOutcome::OutOfRange;
    // The sum may still fall outside the calendar although both parts were in range; the decoder's
    // refusal catches that.
    TDateTimeFields To;
    if (!DecodeSecondCount(Count + Seconds, To))
        return TShiftOutcome::OutOfRange;
    Result = NewDateText(ExifDateTime{std::uint16_t(To.Year), std::uint8_t(To.Month),
                                      std::uint8_t(To.Day), std::uint8_t(To.Hour),
                                      std::uint8_t(To.Minute), std::uint8_t(To.Second), 0});
    return TShiftOutcome::Shifted;
}

bool ParseShiftOffset(std::string_view Text, std::int64_t& Seconds) {
    std::size_t Pos = 0;
    bool Negative = false;
    if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
        Negative = Text[Pos++] == '-';
    std::int64_t Total = 0;
    // "Nd": digits followed by 'd'. Without the 'd' the digits are the hours
    // of the time part, read again below.
    const std::size_t DaysAt = Pos;
    std::int64_t Days = 0;
    bool TimePart = true;
    if (Digits(Text, Pos, MaxShiftSeconds / 86400, Days) && Pos < Text.size() && Text[Pos] == 'd') {
        Total = Days * 86400;
        // A time part follows only after one space.
        TimePart = ++Pos < Text.size();
        if (TimePart && Text[Pos++] != ' ')
            return false;
    } else {
        Pos = DaysAt;
    }
    if (TimePart) {
        // H (hours alone, as exiftool takes "+3"), H:M or H:M:S, minutes
        // and seconds in one digit or two.
        std::int64_t H = 0, M = 0, S = 0;
        if (!Digits(Text, Pos, MaxShiftSeconds / 3600, H))
            return false;
        if (Pos < Text.size()) {
            if (Text[Pos] != ':' || !MinuteDigits(Text, ++Pos, M))
                return false;
            if (Pos < Text.size() && (Text[Pos] != ':' || !MinuteDigits(Text, ++Pos, S)))
                return false;
        }
        Total += (H * 60 + M) * 60 + S;
    }
    if (Pos != Text.size() || Total > MaxShiftSeconds)
        return false;
    Seconds = Negative ? -Total : Total;
    return true;
}

std::string ShiftOffsetText(std::int64_t Seconds) {
    const char Sign = Seconds < 0 ? '-' : '+';
    // The magnitude in unsigned arithmetic: the most negative value has none
    // of its own.
    std::uint64_t Left = Seconds < 0 ? 0 - std::uint64_t(Seconds) : std::uint64_t(Seconds);
    // -95400 leaves 1 day and 9000 seconds, written "-1d 2:30"; zero becomes "+0:00". Days and
    // seconds appear only when they are not zero, and ParseShiftOffset can read these forms back.
    const std::uint64_t Days = Left / 86400;
    Left %= 86400;
    char Text[64];
    int N = std::snprintf(Text, sizeof Text, "%c", Sign);
    if (Days > 0)
        N += std::snprintf(Text + N, sizeof Text - std::size_t(N), "%llud ",
                           static_cast<unsigned long long>(Days));
    N += std::snprintf(Text + N, sizeof Text - std::size_t(N), "%llu:%02llu",
                       static_cast<unsigned long long>(Left / 3600),
                       static_cast<unsigned long long>(Left / 60 % 60));
    if (Left % 60 != 0)
        std::snprintf(Text + N, sizeof Text - std::size_t(N), ":%02llu",
                      static_cast<unsigned long long>(Left % 60));
    return Text;
}

// Takes a plain count of seconds with an optional sign: "-90" gives -90, while "1:30" is refused
// because the colon is left over.
bool ParseStepSeconds(std::string_view Text, std::int64_t& Seconds) {
    std::size_t Pos = 0;
    bool Negative = false;
    if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
        Negative = Text[Pos++] == '-';
    std::int64_t Value = 0;
    if (!Digits(Text, Pos, MaxShiftSeconds, Value) || Pos != Text.size())
        return false;
    Seconds = Negative ? -Value : Value;
    return true;
}

std::int64_t StepOffset(std::size_t K, std::int64_t Step) {
    // Anything past the calendar's span is as good as infinite.
    constexpr std::int64_t Far = std::numeric_limits<std::int64_t>::max() / 2;
    // A zero Step has to leave here, as Magnitude is a divisor below.
    if (Step == 0 || K == 0)
        return 0;
    const std::uint64_t Magnitude = Step < 0 ? 0 - std::uint64_t(Step) : std::uint64_t(Step);
    // Dividing the limit tests the product without computing it, so the multiplication below
    // cannot overflow. The result stays within -Far to Far, which leaves the caller room to add
    // another value of that size. K = 3 with Step = -60 gives -180.
    if (K > std::uint64_t(Far) / Magnitude)
        return Step < 0 ? -Far : Far;
    return static_cast<std::int64_t>(K) * Step;
}

// Checks the form only and hands back no number. Hours run from 00 to 23 and minutes from 00 to
// 59, so "+23:59" passes and "-24:00" does not. The length test comes first because the fixed
// positions after it are read without further checks.
bool ParseZoneOffset(std::string_view Text) {
    if (Text.size() != std::size_t(ZoneTextLen) || (Text[0] != '+' && Text[0] != '-') ||
        !IsDigit(Text[1]) || !IsDigit(Text[2]) || Text[3] != ':')
        return false;
    std::int64_t Minutes = 0;
    if (!TwoDigitsBelowSixty(Text, 4, Minutes))
        return false;
    return (Text[1] - '0') * 10 + (Text[2] - '0') <= 23;
}

bool IsZoneField(std::span<const std::uint8_t> Field) {
    // The size is tested before the terminator is read. Bytes beyond the terminator are not looked
    // at, so a longer field can pass.
    if (Field.size() < std::size_t(ZoneFieldLen) || Field[std::size_t(ZoneTextLen)] != 0)
        return false;
    const std::string_view Text(reinterpret_cast<const char*>(Field.data()),
                                std::size_t(ZoneTextLen));
    // Blanks, with or without the colon, count as a zone field too, although they hold no offset.
    return ParseZoneOffset(Text) || Text == "      " || Text == "   :  ";
}

// The result is positive when To is the later date: from 10:00:00 to 09:58:30 on the same day it
// is -90. It is the amount that, added to From, gives To.
bool OffsetBetween(std::string_view From, std::string_view To, std::int64_t& Seconds) {
    std::int64_t Counts[2] = {0, 0};
    const std::string_view Texts[2] = {From, To};
    for (int I = 0; I < 2; ++I) {
        ExifDateTime D;
        if (!ParseNewDateText(std::string(Texts[I]), D) ||
            !TryEncodeSecondCount(
                TDateTimeFields{D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second, 0}, Counts[I]))
            return false;
    }
    // Both counts lie within the calendar's span: the difference cannot
    // overflow.
    Seconds = Counts[1] - Counts[0];
    return true;
}

// Unlike ShiftOffsetText, this writes every part even when it is zero: -95400 becomes "-1d
// 02:30:00" and 0 becomes "+0d 00:00:00".
std::string OffsetStatementText(std::int64_t Seconds) {
    const char Sign = Seconds < 0 ? '-' : '+';
    const std::uint64_t Left = Seconds < 0 ? 0 - std::uint64_t(Seconds) : std::uint64_t(Seconds);
    char Text[64];
    std::snprintf(Text, sizeof Text, "%c%llud %02llu:%02llu:%02llu", Sign,
                  static_cast<unsigned long long>(Left / 86400),
                  static_cast<unsigned long long>(Left % 86400 / 3600),
                  static_cast<unsigned long long>(Left % 3600 / 60),
                  static_cast<unsigned long long>(Left % 60));
    return Text;
}
