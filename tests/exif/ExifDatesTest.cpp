// Date records: parsing, the bad-date test, and the conversions to date-time
// values and DOS date-times, with the 1980-2107 range and the year-2300
// fallback.
#include "exif/MyExif.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Packs a DOS date-time: years since 1980 from bit 25, month from 21, day from 16, hour from 11,
// minute from 5, and half the seconds in the low five bits. 1980-01-01 00:00:00 gives 1 << 21 | 1
// << 16 = 0x00210000. Nothing is range-checked, so rows can build month 13 or hour 24, but a value
// too wide for its bits would spill into the next field.
std::uint32_t Dos(int Y, int Mo, int D, int H, int Mi, int S) {
    return (std::uint32_t(Y - 1980) << 25) | (std::uint32_t(Mo) << 21) | (std::uint32_t(D) << 16) |
           (std::uint32_t(H) << 11) | (std::uint32_t(Mi) << 5) | std::uint32_t(S / 2);
}

// The date that stands in for an unusable one. It lies outside the DOS range itself, so
// ExifDateToFileDate turns it into 0.
constexpr ExifDateTime Year2300{2300, 1, 1, 0, 0, 0, 0};

} // namespace

// Fields start at offsets 0, 5, 8, 11, 14 and 17, and each ends early at a non-digit: "1x" at
// offset 11 reads as hour 1. Missing fields become 0. Values are not judged here, so month 99
// passes through; IsBadExifDate and the conversions do that.
TEST(ParseExifDate, ReadsFixedPositionsAndStopsAtNonDigits) {
    struct {
        // A std::string rather than a char pointer, so the first row can carry all 20 bytes
        // including the closing zero.
        std::string Text;
        ExifDateTime Expected;
    } Cases[] = {
        {std::string("2019:06:15 10:20:30\0", 20), {2019, 6, 15, 10, 20, 30, 0}},
        {"2019-06-15T10:20:30", {2019, 6, 15, 10, 20, 30, 0}}, // separators not examined
        {"2019:6 :1  1x:20:3", {2019, 6, 1, 1, 20, 3, 0}},
        {"    :  :     :  :  ", {0, 0, 0, 0, 0, 0, 0}},
        {"2019:06", {2019, 6, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},
        {"9999:99:99 99:99:99", {9999, 99, 99, 99, 99, 99, 0}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Starts with non-zero fields, so the rows with short or blank text show that unread
        // fields are cleared.
        ExifDateTime D{1, 2, 3, 4, 5, 6, 0};
        ParseExifDate(C.Text, D);
        EXPECT_EQ(D, C.Expected);
    }
}

// The last row, 31 February at 99:99:99, is not bad by this test, so passing it does not mean that
// the date exists. ExifDateToDateTime makes the stricter check.
TEST(IsBadExifDate, LooksAtYearMonthAndDayOnly) {
    EXPECT_TRUE(IsBadExifDate({0, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(IsBadExifDate({2000, 0, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(IsBadExifDate({2000, 13, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(IsBadExifDate({2000, 1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(IsBadExifDate({2000, 1, 32, 0, 0, 0, 0}));
    EXPECT_FALSE(IsBadExifDate({2000, 2, 31, 99, 99, 99, 0}));
}

TEST(ExifDateToDateTime, CountsDaysFrom1899December30) {
    EXPECT_DOUBLE_EQ(ExifDateToDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(ExifDateToDateTime({2000, 1, 1, 0, 0, 0, 0}), 36526.0);
    EXPECT_DOUBLE_EQ(ExifDateToDateTime({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
    // Milliseconds = MSec4 x 4, at most 999.
    EXPECT_NEAR(ExifDateToDateTime({2000, 1, 1, 0, 0, 0, 250}), 36526.0 + 0.999 / 86400, 1e-9);
}

TEST(ExifDateToDateTime, ImpossibleDatesFallBackToYear2300) {
    const double Fallback = ExifDateToDateTime(Year2300);
    for (ExifDateTime D :
         {ExifDateTime{2019, 2, 29, 0, 0, 0, 0}, ExifDateTime{2019, 4, 31, 0, 0, 0, 0},
          ExifDateTime{2019, 1, 1, 24, 0, 0, 0}, ExifDateTime{2019, 1, 1, 0, 60, 0, 0},
          ExifDateTime{2019, 1, 1, 0, 0, 60, 0}, ExifDateTime{0, 1, 1, 0, 0, 0, 0},
          ExifDateTime{2019, 13, 1, 0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::PrintToString(D.Year) + "-" + std::to_string(D.Month) + "-" +
                     std::to_string(D.Day));
        EXPECT_DOUBLE_EQ(ExifDateToDateTime(D), Fallback);
        EXPECT_EQ(ExifDateToFileDate(D), 0u);
    }
    // A real leap day must convert normally: had it fallen back to 2300, it would not be one day
    // before 1 March.
    EXPECT_DOUBLE_EQ(ExifDateToDateTime({2020, 2, 29, 0, 0, 0, 0}),
                     ExifDateToDateTime({2020, 3, 1, 0, 0, 0, 0}) - 1);
}

TEST(DateTimeToExifDate, SplitsFieldsAndMilliseconds) {
    // Before day 0 the date is the integer part toward zero and the time
    // the absolute fraction, as the platform's date-time value counts.
    struct {
        double DateTime;
        ExifDateTime Expected;
    } Cases[] = {
        {36526.0 + (((13 * 60.0 + 14) * 60 + 15) * 1000 + 999) / 86400000.0,
         {2000, 1, 1, 13, 14, 15, 249}},
        {0.0, {1899, 12, 30, 0, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {-0.75, {1899, 12, 30, 18, 0, 0, 0}},
        {-693593.5, {1, 1, 1, 12, 0, 0, 0}},
        {2958465.5, {9999, 12, 31, 12, 0, 0, 0}},
        {2958466.0, {}}, // 10000-01-01
        {-693594.0, {}}, // 0000-12-31
        {std::nan(""), {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.DateTime);
        ExifDateTime D{1, 2, 3, 4, 5, 6, 7};
        DateTimeToExifDate(D, C.DateTime);
        EXPECT_EQ(D, C.Expected);
    }
}

TEST(DateTimeToExifDate, RoundTripsThroughExifDateToDateTimeBeforeDayZero) {
    for (const ExifDateTime D :
         {ExifDateTime{1899, 12, 29, 6, 0, 0, 0}, ExifDateTime{1850, 7, 4, 23, 59, 59, 0},
          ExifDateTime{1, 1, 1, 0, 0, 1, 0}}) {
        SCOPED_TRACE(D.Year);
        ExifDateTime Back;
        DateTimeToExifDate(Back, ExifDateToDateTime(D));
        EXPECT_EQ(Back, D);
    }
    // Day -1 at 06:00 is -1 - 0.25. Adding the time instead would give -0.75, which reads back as
    // 30 December 18:00.
    EXPECT_DOUBLE_EQ(ExifDateToDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

// The year has seven bits, so 1980 + 127 = 2107 is the last that fits. Years on either side give 0
// instead of wrapping.
TEST(ExifDateToFileDate, CoversTheYears1980To2107) {
    struct {
        ExifDateTime Date;
        std::uint32_t Expected;
    } Cases[] = {
        {{1979, 12, 31, 23, 59, 58, 0}, 0},
        {{1980, 1, 1, 0, 0, 0, 0}, 0x00210000},
        {{2019, 6, 15, 10, 20, 31, 0}, Dos(2019, 6, 15, 10, 20, 30)}, // 2-second steps
        {{2107, 12, 31, 23, 59, 59, 0}, Dos(2107, 12, 31, 23, 59, 58)},
        {{2108, 1, 1, 0, 0, 0, 0}, 0},
        {Year2300, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Date.Year);
        EXPECT_EQ(ExifDateToFileDate(C.Date), C.Expected);
    }
}

TEST(FileDateToExifDate, UnpacksValidValuesAndFallsBackOtherwise) {
    struct {
        std::uint32_t FileDate;
        ExifDateTime Expected;
    } Cases[] = {
        {Dos(2019, 6, 15, 10, 20, 30), {2019, 6, 15, 10, 20, 30, 0}},
        {0x00210000, {1980, 1, 1, 0, 0, 0, 0}},
        {Dos(2107, 12, 31, 23, 59, 58), {2107, 12, 31, 23, 59, 58, 0}},
        {0, Year2300},                             // month and day 0
        {Dos(2019, 2, 30, 0, 0, 0), Year2300},     // no 30 February
        {Dos(2019, 13, 1, 0, 0, 0), Year2300},     // month 13
        {Dos(2019, 1, 1, 24, 0, 0), Year2300},     // hour 24
        {Dos(2019, 1, 1, 0, 60, 0), Year2300},     // minute 60
        {Dos(2019, 1, 1, 0, 0, 0) | 30, Year2300}, // second 60
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.FileDate);
        // The 7 in the last field must become 0 in every row, as a DOS time holds no milliseconds.
        ExifDateTime D{1, 1, 1, 1, 1, 1, 7};
        FileDateToExifDate(C.FileDate, D);
        EXPECT_EQ(D, C.Expected);
    }
}

// Odd seconds would not survive, because packing halves them: 31 comes back as 30.
TEST(FileDateToExifDate, RoundTripsEveryEvenSecondDateItAccepts) {
    for (std::uint32_t V : {Dos(1980, 2, 29, 1, 2, 4), Dos(2000, 12, 31, 23, 59, 58),
                            Dos(2038, 1, 19, 3, 14, 6), Dos(2100, 2, 28, 12, 0, 0)}) {
        ExifDateTime D;
        FileDateToExifDate(V, D);
        EXPECT_EQ(ExifDateToFileDate(D), V);
    }
}
