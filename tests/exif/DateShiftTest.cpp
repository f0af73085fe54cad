// Shifting date texts on the calendar, and the option texts of a shift: the
// offset, the step of a set and the time-zone offset.
#include "exif/DateShift.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Declared as a 64-bit value so that products such as 36525 * Day, which is 3155760000, are worked
// out in 64 bits. With a 32-bit int they would overflow.
constexpr std::int64_t Day = 86400;

// Each row is one shift over a different edge of the calendar. The 36525-day rows show why the two
// directions differ: 100 years forward from 2019 hold 36500 + 24 days, so the shift lands one day
// later, on 16 June. The 100 years back include the leap day of 2000, make exactly 36525 days and
// land on 15 June again.
TEST(ShiftDateTextTest, MovesAcrossLeapDaysMonthAndYearEnds) {
    const struct {
        const char* From;
        std::int64_t Seconds;
        const char* To;
    } cases[] = {
        {"2019:06:15 10:20:30", 9 * 3600, "2019:06:15 19:20:30"},
        {"2019:06:15 10:20:30", 0, "2019:06:15 10:20:30"},
        {"2019:06:15 10:20:30", -30, "2019:06:15 10:20:00"},
        {"2024:02:28 23:30:00", 3600, "2024:02:29 00:30:00"}, // into a leap day
        {"2023:02:28 23:30:00", 3600, "2023:03:01 00:30:00"}, // no leap day
        {"2100:02:28 12:00:00", Day, "2100:03:01 12:00:00"},  // a century without one
        {"2000:02:28 12:00:00", Day, "2000:02:29 12:00:00"},  // every 400 years with one
        {"2024:03:01 00:00:00", -1, "2024:02:29 23:59:59"},   // back into the leap day
        {"2019:04:30 23:59:59", 1, "2019:05:01 00:00:00"},    // a 30-day month's end
        {"2019:12:31 23:59:59", 1, "2020:01:01 00:00:00"},    // the year's end
        {"2020:01:01 00:00:00", -1, "2019:12:31 23:59:59"},   // and back
        {"2019:01:01 08:00:00", -(2 * Day + 3 * 3600 + 15 * 60), "2018:12:30 04:45:00"},
        {"2019:06:15 10:20:30", 36525 * Day, "2119:06:16 10:20:30"},  // 24 leap days on
        {"2019:06:15 10:20:30", -36525 * Day, "1919:06:15 10:20:30"}, // 25 back
        {"1899:12:29 23:00:00", 2 * 3600, "1899:12:30 01:00:00"},     // across day 0, forward
        {"1899:12:30 01:00:00", -2 * 3600, "1899:12:29 23:00:00"},    // and back
        {"0001:01:01 00:00:01", -1, "0001:01:01 00:00:00"},           // the first second
        {"9999:12:31 23:59:58", 1, "9999:12:31 23:59:59"},            // the last
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " + " << c.Seconds);
        // The sentinel shows that the result is really stored, even in the row that shifts by 0
        // and expects its own input back.
        std::string result = "untouched";
        EXPECT_EQ(ShiftDateText(c.From, c.Seconds, result), TShiftOutcome::Shifted);
        EXPECT_EQ(result, c.To);
    }
}

// Covers two kinds of refusal: texts that are no date in the fixed form or on the calendar, such
// as 29 February 2019, and real dates whose shifted value leaves the years 1 to 9999. The rows
// with the 64-bit limits need the range to be checked without first overflowing a sum.
TEST(ShiftDateTextTest, RefusesWhatIsNotADateAndResultsOutsideTheCalendar) {
    const struct {
        const char* From;
        std::int64_t Seconds;
        TShiftOutcome Outcome;
    } cases[] = {
        {"                   ", 60, TShiftOutcome::NotADate},
        {"    :  :     :  :  ", 60, TShiftOutcome::NotADate},
        {"0000:00:00 00:00:00", 60, TShiftOutcome::NotADate},
        {"2019:02:29 10:00:00", 60, TShiftOutcome::NotADate},
        {"2019:06:15 24:00:00", 60, TShiftOutcome::NotADate},
        {"2019/06/15 10:20:30", 60, TShiftOutcome::NotADate},
        {"2019:06:15 10:20:3", 60, TShiftOutcome::NotADate},
        {"", 60, TShiftOutcome::NotADate},
        {"0001:01:01 00:00:00", -1, TShiftOutcome::OutOfRange},
        {"9999:12:31 23:59:59", 1, TShiftOutcome::OutOfRange},
        {"9950:01:01 00:00:00", 36525 * Day, TShiftOutcome::OutOfRange},
        {"2019:06:15 10:20:30", std::numeric_limits<std::int64_t>::max(),
         TShiftOutcome::OutOfRange},
        {"2019:06:15 10:20:30", std::numeric_limits<std::int64_t>::min(),
         TShiftOutcome::OutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.From << "\" + " << c.Seconds);
        std::string result = "untouched";
        EXPECT_EQ(ShiftDateText(c.From, c.Seconds, result), c.Outcome);
        // A refused shift must leave the caller's text alone, so a caller may pass the string it
        // still wants to keep.
        EXPECT_EQ(result, "untouched");
    }
}

// The sign covers the days and the time together: "-2d 3:15:00" is -(172800 + 11700), or -184500
// seconds. Hours without a day part may pass 23, so "+36:00" is a day and a half, and "+876600:00"
// is the same 36525 days as "+36525d", the largest offset taken.
TEST(ShiftOffsetTest, ReadsDaysAndATimeWithAnOptionalSign) {
    const struct {
        const char* Text;
        std::int64_t Seconds;
    } cases[] = {
        {"+9:00", 9 * 3600},
        {"9:00", 9 * 3600},
        {"-0:00:30", -30},
        {"+1d", Day},
        {"-2d 3:15:00", -(2 * Day + 3 * 3600 + 15 * 60)},
        {"0d 0:00", 0},
        {"-0:00", 0},
        {"+36:00", 36 * 3600},
        {"+0:59:59", 3599},
        {"+36525d", 36525 * Day},
        {"-36524d 23:59:59", -(36525 * Day - 1)},
        {"+876600:00", 36525 * Day},
        {"+0036525d", 36525 * Day},
        // exiftool's forms: hours alone, minutes and seconds in one digit.
        {"+3", 3 * 3600},
        {"-3", -3 * 3600},
        {"1", 3600},
        {"+1:30", 90 * 60},
        {"-0:0:30", -30},
        {"9:0", 9 * 3600},
        {"9:00:0", 9 * 3600},
        {"+1:5:7", 3600 + 5 * 60 + 7},
        {"1d 2", Day + 2 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // A start value that no row expects, so a parser that returns true without storing
        // anything fails here.
        std::int64_t seconds = 12345;
        EXPECT_TRUE(ParseShiftOffset(c.Text, seconds));
        EXPECT_EQ(seconds, c.Seconds);
    }
}

// The grammar is strict: one blank between days and time, a lower-case d, minutes and seconds of
// at most two digits and below 60, and nothing after the last part. The limit is exact to the
// second, as "+36525d 0:00:01" is refused while "+36525d" alone is read. The row of twenty nines
// exceeds 64 bits and must be refused, not wrapped.
TEST(ShiftOffsetTest, RefusesEverythingElse) {
    for (const char* text : {"",
                             "+",
                             "-",
                             "d",
                             "+d",
                             "9:000",
                             "9:5:",
                             "9::5",
                             "9:5:000",
                             "9:60",
                             "9:00:60",
                             "9:00:00:00",
                             "1d2:00",
                             "1d  2:00",
                             "1d ",
                             " 1d",
                             "+ 1d",
                             "2:00 1d",
                             "+-1d",
                             "1h",
                             "1.5d",
                             "1D",
                             "+36525d 0:00:01",
                             "+36526d",
                             "+876600:00:01",
                             "99999999999999999999d",
                             "9:00 "}) {
        SCOPED_TRACE(text);
        std::int64_t seconds = 12345;
        EXPECT_FALSE(ParseShiftOffset(text, seconds));
        // A failed parse keeps the earlier value, so callers may set a default beforehand.
        EXPECT_EQ(seconds, 12345);
    }
}

// The written form carries a sign even for zero, names days only from one full day on, and adds
// seconds only when they aren't zero. Thus -184500 becomes "-2d 3:15", while a whole day still
// gets its time, "+1d 0:00". Changing the writer without the parser breaks the second half of each
// row.
TEST(ShiftOffsetTest, TextReadsBackAsTheSameOffset) {
    const struct {
        std::int64_t Seconds;
        const char* Text;
    } cases[] = {
        {0, "+0:00"},
        {-30, "-0:00:30"},
        {9 * 3600, "+9:00"},
        {Day, "+1d 0:00"},
        {-(2 * Day + 3 * 3600 + 15 * 60), "-2d 3:15"},
        {36525 * Day - 1, "+36524d 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seconds);
        EXPECT_EQ(ShiftOffsetText(c.Seconds), c.Text);
        // Starts at 1 and not 0, so that the row for zero also proves that the value was stored.
        std::int64_t back = 1;
        EXPECT_TRUE(ParseShiftOffset(ShiftOffsetText(c.Seconds), back));
        EXPECT_EQ(back, c.Seconds);
    }
}

// A step is a plain count of seconds with an optional sign and no unit. The last refused text,
// 3155760001, is one second more than 36525 days.
TEST(StepTest, ReadsASignedIntegerAndMultipliesWithoutOverflow) {
    std::int64_t step = 0;
    EXPECT_TRUE(ParseStepSeconds("60", step));
    EXPECT_EQ(step, 60);
    EXPECT_TRUE(ParseStepSeconds("-1", step));
    EXPECT_EQ(step, -1);
    EXPECT_TRUE(ParseStepSeconds("+0", step));
    EXPECT_EQ(step, 0);
    for (const char* text : {"", "-", "1.5", "1s", " 1", "0x10", "1:00", "3155760001"}) {
        SCOPED_TRACE(text);
        // Set again for each text, so that a value stored by one wrong parse can't affect the next
        // check.
        step = 7;
        EXPECT_FALSE(ParseStepSeconds(text, step));
        EXPECT_EQ(step, 7);
    }

    // The offset is the position times the step, so the first photo, at position 0, keeps the date
    // asked for.
    EXPECT_EQ(StepOffset(0, -60), 0);
    EXPECT_EQ(StepOffset(3, -60), -180);
    // The largest position there is; a step of zero must still give zero.
    EXPECT_EQ(StepOffset(std::size_t(-1), 0), 0);
    // Far beyond the calendar, but no overflow: the shift then says so.
    const std::int64_t far = StepOffset(std::size_t(-1), MaxShiftSeconds);
    // With a 64-bit size, a product that wrapped round would come out as minus the step, a
    // believable shift backwards. Checking the sign catches that.
    EXPECT_GT(far, 0);
    std::string result = "untouched";
    EXPECT_EQ(ShiftDateText("2019:06:15 10:20:30", far, result), TShiftOutcome::OutOfRange);
    EXPECT_LT(StepOffset(std::size_t(-1), -MaxShiftSeconds), 0);
}

// Copies the text by its length and not up to a zero byte, so the terminator of a zone field is
// kept in the bytes.
std::vector<std::uint8_t> Field(const std::string& Text) {
    return std::vector<std::uint8_t>(Text.begin(), Text.end());
}

// Stricter than the shift offset: the sign is required, hours and minutes have two digits each,
// and the ranges end at 23 and 59. "-00:00" is accepted beside "+00:00".
TEST(ZoneOffsetTest, TheOptionIsExactlySignHoursColonMinutes) {
    for (const char* text : {"+09:00", "-05:30", "+00:00", "-00:00", "+23:59", "+14:00"})
        EXPECT_TRUE(ParseZoneOffset(text)) << text;
    for (const char* text : {"", "09:00", "+9:00", "+09:0", "+0900", "+09:00 ", "+24:00", "+09:60",
                             "Z", "+09:00:00", "±09:00", "+0a:00"})
        EXPECT_FALSE(ParseZoneOffset(text)) << text;
}

TEST(ZoneOffsetTest, AFieldMayBeOverwrittenWhenItHoldsAZoneOrABlankAndItsZeroByte) {
    using namespace std::string_literals;
    // The s suffix matters: it keeps the zero byte written in the literal, giving seven bytes.
    // Without it the string would end before that byte and each of these fields would be refused.
    for (const std::string& f : {"+09:00\0"s, "-05:30\0"s, "      \0"s, "   :  \0"s})
        EXPECT_TRUE(IsZoneField(Field(f))) << f;
    // Six characters without the zero byte, seven without a zero at the end, a missing sign, seven
    // zero bytes and an hour of 25 are each refused. An overwrite therefore can't land on bytes
    // that merely have the right length.
    for (const std::string& f :
         {"+09:00 "s, "+09:00"s, "09:00\0\0"s, "+9:00 \0"s, "\0\0\0\0\0\0\0"s, "+25:00\0"s})
        EXPECT_FALSE(IsZoneField(Field(f))) << f;
}

} // namespace
