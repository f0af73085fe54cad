/*
 * Checks conversion helpers with tables of inputs and expected results: rounding, ASCII case,
 * number scanning and two ways of storing a date and time. One is a double that counts days from
 * 1899-12-30, the other an integer that counts seconds from the start of year 1. Both are tested
 * by encoding known fields and decoding them again, then at the edges of the calendar. A refused
 * encoding must leave the caller's value as it was.
 */
#include "util/MyCommon.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values outside the int range
// clamp to its ends, and NaN gives 0.
TEST(RoundIntTest, HalvesGoToTheEvenNeighbourAndLargeValuesClamp) {
    const struct {
        double Value;
        int Expected;
    } cases[] = {
        {0.5, 0},         {1.5, 2},
        {2.5, 2},         {3.5, 4},
        {-0.5, 0},        {-1.5, -2},
        {-2.5, -2},       {2.4999, 2},
        {2.5001, 3},      {1e20, INT_MAX},
        {-1e20, INT_MIN}, {std::nan(""), 0},
        {-7.0, -7},       {2147483647.4, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(RoundInt(c.Value), c.Expected);
    }
}

TEST(AsciiCaseTest, OnlyAsciiLettersChangeCase) {
    // '@' and '[' stand directly before 'A' and after 'Z', so a range that is one too wide would
    // change them. The bytes of non-ASCII characters must pass through unchanged.
    EXPECT_EQ(LowerCaseAscii("PictFolder ÄÖ 設定 Z@["), "pictfolder ÄÖ 設定 z@[");
    EXPECT_TRUE(SameTextAscii("SearchLevel", "searchLEVEL"));
    EXPECT_FALSE(SameTextAscii("Ä", "ä")); // no Unicode folding
    // The lengths must agree; a common beginning is not enough.
    EXPECT_FALSE(SameTextAscii("ab", "abc"));
}

// A digit that would pass the limit is left unread; the value is not clamped. With limit 999,
// "1000" gives 100 and stops at position 3; with limit 4, "5" gives 0 and consumes nothing. The
// 20-digit rows sit at the top of 64 bits, where the limit test itself must not overflow.
TEST(NumberTextTest, DigitsStopAtTheFirstOtherCharacterOrTheDigitThatWouldPassTheLimit) {
    const struct {
        const char* Text;
        bool Hex;
        std::uint64_t Limit;
        std::uint64_t Value;
        // The position after the scan, which is the index of the first character not taken.
        std::size_t End;
    } cases[] = {
        {"123x", false, 999, 123, 3},
        {"", false, 999, 0, 0},
        {"x1", false, 999, 0, 0},
        {"1000", false, 999, 100, 3},
        {"999", false, 999, 999, 3},
        {"4294967295", false, UINT32_MAX, UINT32_MAX, 10},
        {"4294967296", false, UINT32_MAX, 429496729, 9},
        {"18446744073709551615", false, UINT64_MAX, UINT64_MAX, 20},
        {"18446744073709551616", false, UINT64_MAX, 1844674407370955161u, 19},
        {"5", false, 4, 0, 0},
        {"fF9g", true, UINT32_MAX, 0xFF9, 3},
        {"FFFFFFFF", true, UINT32_MAX, 0xFFFFFFFFu, 8},
        {"123456789", true, UINT32_MAX, 0x12345678u, 8},
        {"FFFFFFFFFFFFFFFF0", true, UINT64_MAX, UINT64_MAX, 16},
        {"G", true, UINT32_MAX, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        std::size_t pos = 0;
        EXPECT_EQ(c.Hex ? ReadHexDigits(c.Text, pos, c.Limit)
                        : ReadDecimalDigits(c.Text, pos, c.Limit),
                  c.Value);
        EXPECT_EQ(pos, c.End);
    }
    // The position is both input and output: the scan starts at 2, reads "12" and ends at 4, not
    // at a count of digits.
    std::size_t pos = 2;
    EXPECT_EQ(ReadDecimalDigits("ab12", pos, 99), 12u);
    EXPECT_EQ(pos, 4u);
}

// The same texts are read in both bases. Hex takes no sign, so "-1500" is 0 there, and "1e0" is 1
// in decimal but 0x1E0 in hex. Decimal returns 64 bits so that a magnitude of 32 bits fits with
// either sign. In hex, eight digits fill the 32 bits and a ninth is left out.
TEST(NumberTextTest, LeadingNumbersSkipBlanksTakeASignAndKeep32BitsOfMagnitude) {
    const struct {
        const char* Text;
        std::int64_t Decimal;
        std::uint32_t Hex;
    } cases[] = {
        {"  05", 5, 5},
        {"-1500", -1500, 0},
        {"+7x", 7, 0},
        {"1234", 1234, 0x1234},
        {"\t5", 0, 0}, // only the blank is skipped
        {"4294967295", 4294967295, 0x42949672u},
        {"-4294967295", -4294967295, 0},
        {"4294967296", 429496729, 0x42949672u},
        {"1e0", 1, 0x1E0},
        {" FFFFFFFF1", 0, 0xFFFFFFFFu},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(LeadingDecimal(c.Text), c.Decimal);
        EXPECT_EQ(LeadingHex(c.Text), c.Hex);
    }
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
}

double Encoded(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int MS = 0) {
    // Lies before the earliest day, -693593, so a refused encoding cannot pass for one of the
    // expected values.
    double result = -999999;
    EXPECT_TRUE(TryEncodeDateTime({Y, M, D, H, N, S, MS}, result));
    return result;
}

// Whole days are the integer part and the time is the fraction, so noon on day 36526 is 36526.5.
TEST(DateTimeTest, DayCountStartsOn30December1899) {
    EXPECT_EQ(Encoded(1899, 12, 30), 0.0);
    EXPECT_EQ(Encoded(1900, 1, 1), 2.0);
    EXPECT_EQ(Encoded(2000, 1, 1, 12), 36526.5);
    // Before day 0 the time still counts forward from that day's midnight.
    EXPECT_EQ(Encoded(1899, 12, 29, 6), -1.25);
    EXPECT_EQ(Encoded(1, 1, 1), -693593.0);
}

// Each row breaks one field. 1900 is no leap year, being divisible by 100 but not by 400; 2000 is
// one, which the last check confirms.
TEST(DateTimeTest, InvalidFieldsAreRefused) {
    const TDateTimeFields bad[] = {
        {1900, 2, 29, 0, 0, 0, 0}, {2001, 2, 29, 0, 0, 0, 0},   {2000, 13, 1, 0, 0, 0, 0},
        {2000, 0, 1, 0, 0, 0, 0},  {2000, 4, 31, 0, 0, 0, 0},   {0, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0}, {2000, 1, 1, 24, 0, 0, 0},   {2000, 1, 1, 0, 60, 0, 0},
        {2000, 1, 1, 0, 0, 60, 0}, {2000, 1, 1, 0, 0, 0, 1000},
    };
    for (const auto& f : bad) {
        SCOPED_TRACE(testing::Message() << f.Year << "-" << f.Month << "-" << f.Day << " " << f.Hour
                                        << ":" << f.Minute << ":" << f.Second << "." << f.MSec);
        // A marker that must survive, as a refused encoding does not touch its output.
        double value = 123;
        EXPECT_FALSE(TryEncodeDateTime(f, value));
        EXPECT_EQ(value, 123);
    }
    double value = 0;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, value));
}

// The samples reach from the first millisecond of the calendar to the last. Near day 2958465
// neighbouring doubles are 2^-31 day apart, about 0.04 ms, so a millisecond still survives the
// round trip.
TEST(DateTimeTest, DecodeIsTheInverseOfEncodeToTheMillisecond) {
    const TDateTimeFields samples[] = {
        {1899, 12, 30, 0, 0, 0, 0},      {1899, 12, 29, 6, 0, 0, 0},    {1980, 1, 1, 0, 0, 0, 0},
        {2004, 2, 29, 23, 59, 59, 999},  {2107, 12, 31, 23, 59, 58, 0}, {1, 1, 1, 0, 0, 0, 1},
        {9999, 12, 31, 23, 59, 59, 999}, {1850, 7, 4, 12, 30, 15, 250},
    };
    for (const auto& f : samples) {
        SCOPED_TRACE(testing::Message() << f.Year << "-" << f.Month << "-" << f.Day);
        double value = 0;
        ASSERT_TRUE(TryEncodeDateTime(f, value));
        TDateTimeFields back;
        ASSERT_TRUE(DecodeDateTime(value, back));
        EXPECT_EQ(back.Year, f.Year);
        EXPECT_EQ(back.Month, f.Month);
        EXPECT_EQ(back.Day, f.Day);
        EXPECT_EQ(back.Hour, f.Hour);
        EXPECT_EQ(back.Minute, f.Minute);
        EXPECT_EQ(back.Second, f.Second);
        EXPECT_EQ(back.MSec, f.MSec);
    }
}

// The sign belongs to the day alone: -1.25 is day -1 plus a quarter day, 06:00 on the 29th. For
// -0.25 the day is 0, so it means the same moment as 0.25.
TEST(DateTimeTest, BeforeDayZeroTheDateIsTheIntegerPartAndTheTimeTheAbsoluteFraction) {
    const struct {
        double Value;
        TDateTimeFields Expected;
    } cases[] = {
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {-1.75, {1899, 12, 29, 18, 0, 0, 0}},
        {-0.25, {1899, 12, 30, 6, 0, 0, 0}},
        {-2.0, {1899, 12, 28, 0, 0, 0, 0}},
        {-1.0 - 1e-10, {1899, 12, 29, 0, 0, 0, 0}},
        {-2.0 + 1e-10, {1899, 12, 30, 0, 0, 0, 0}}, // 1899-12-29 23:59:59.99999 rounds up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TDateTimeFields f;
        ASSERT_TRUE(DecodeDateTime(c.Value, f));
        EXPECT_EQ(f.Year, c.Expected.Year);
        EXPECT_EQ(f.Month, c.Expected.Month);
        EXPECT_EQ(f.Day, c.Expected.Day);
        EXPECT_EQ(f.Hour, c.Expected.Hour);
        EXPECT_EQ(f.Minute, c.Expected.Minute);
        EXPECT_EQ(f.MSec, c.Expected.MSec);
    }
}

TEST(DateTimeTest, DecodeRoundsToTheMillisecondAcrossMidnight) {
    TDateTimeFields f;
    // 1e-10 of a day is about 9 microseconds, so the time rounds up to 24:00 and has to carry into
    // the next date, from the 30th to the 31st.
    ASSERT_TRUE(DecodeDateTime(1.0 - 1e-10, f));
    EXPECT_EQ(f.Year, 1899);
    EXPECT_EQ(f.Month, 12);
    EXPECT_EQ(f.Day, 31);
    EXPECT_EQ(f.Hour, 0);
    EXPECT_EQ(f.MSec, 0);
}

TEST(DateTimeTest, DecodeRefusesValuesOutsideTheCalendar) {
    TDateTimeFields f;
    EXPECT_FALSE(DecodeDateTime(std::numeric_limits<double>::infinity(), f));
    EXPECT_FALSE(DecodeDateTime(std::nan(""), f));
    EXPECT_FALSE(DecodeDateTime(1e300, f));
    // The last day, 9999-12-31, is 2958465, so this is the first value past the end.
    EXPECT_FALSE(DecodeDateTime(2958466.0, f)); // 10000-01-01
    EXPECT_EQ(f.Year, 0);
}

// Unlike the day count, this one has no turn at day 0: the second before it and day 0 itself are
// neighbours. Day 0 lies 693593 days after the start, and 693593 * 86400 = 59926435200.
TEST(SecondCountTest, CountsStraightThroughTheCalendarFromItsFirstSecond) {
    const struct {
        TDateTimeFields Fields;
        std::int64_t Seconds;
    } cases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, FirstSecondCount},
        {{1, 1, 1, 0, 0, 1, 0}, 1},
        {{1, 1, 2, 0, 0, 0, 0}, 86400},
        {{1899, 12, 29, 23, 59, 59, 0}, 59926435199}, // the last second before day 0
        {{1899, 12, 30, 0, 0, 0, 0}, 59926435200},
        {{1970, 1, 1, 0, 0, 0, 0}, 62135596800},
        {{9999, 12, 31, 23, 59, 59, 0}, LastSecondCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seconds);
        // No valid count is negative, so an output left unset would show.
        std::int64_t seconds = -1;
        ASSERT_TRUE(TryEncodeSecondCount(c.Fields, seconds));
        EXPECT_EQ(seconds, c.Seconds);
        TDateTimeFields back;
        ASSERT_TRUE(DecodeSecondCount(c.Seconds, back));
        EXPECT_EQ(back.Year, c.Fields.Year);
        EXPECT_EQ(back.Month, c.Fields.Month);
        EXPECT_EQ(back.Day, c.Fields.Day);
        EXPECT_EQ(back.Hour, c.Fields.Hour);
        EXPECT_EQ(back.Minute, c.Fields.Minute);
        EXPECT_EQ(back.Second, c.Fields.Second);
    }
}

TEST(SecondCountTest, RefusesFieldsAndCountsOutsideTheCalendar) {
    std::int64_t seconds = 7;
    EXPECT_FALSE(TryEncodeSecondCount({2001, 2, 29, 0, 0, 0, 0}, seconds));
    EXPECT_FALSE(TryEncodeSecondCount({0, 12, 31, 0, 0, 0, 0}, seconds));
    EXPECT_FALSE(TryEncodeSecondCount({2000, 1, 1, 24, 0, 0, 0}, seconds));
    EXPECT_EQ(seconds, 7);
    // Filled with other values first, to show that a refused decoding clears the fields instead of
    // leaving the old date.
    TDateTimeFields f{2000, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(DecodeSecondCount(-1, f));
    EXPECT_EQ(f.Year, 0);
    EXPECT_FALSE(DecodeSecondCount(LastSecondCount + 1, f));
    EXPECT_FALSE(DecodeSecondCount(std::numeric_limits<std::int64_t>::min(), f));
}

} // namespace
