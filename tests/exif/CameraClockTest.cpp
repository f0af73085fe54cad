// Measuring a shift from a reference photo, stating it, and telling cameras
// apart: the offset between two dates over any span, its statement, the
// camera key (and its match) and the key each scanned row carries.
#include "exif/CameraClock.h"
#include "exif/DateShift.h"
#include "exif/PhotoScan.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t Day = 86400;

TEST(OffsetBetweenTest, TakesTheFirstDateToTheSecondOverAnySpan) {
    const struct {
        const char* From;
        const char* To;
        std::int64_t Seconds;
    } cases[] = {
        {"2019:06:15 10:20:30", "2019:06:15 12:33:35", 2 * 3600 + 13 * 60 + 5},
        {"2019:06:15 12:33:35", "2019:06:15 10:20:30", -(2 * 3600 + 13 * 60 + 5)},
        {"2019:06:15 10:20:30", "2019:06:15 10:20:30", 0},
        {"2024:02:28 23:00:00", "2024:03:01 01:00:00", Day + 2 * 3600}, // over a leap day
        {"2023:02:28 23:00:00", "2023:03:01 01:00:00", 2 * 3600},       // none that year
        {"2019:12:31 23:59:59", "2020:01:01 00:00:00", 1},              // a year's end
        {"2020:01:01 00:00:00", "2019:12:31 23:59:59", -1},
        {"2023:03:01 00:00:00", "2024:03:01 00:00:00", 366 * Day},            // a year with Feb 29
        {"2001:01:01 00:00:00", "2021:01:01 00:00:00", (20 * 365 + 5) * Day}, // two decades
        {"2021:01:01 00:00:00", "2001:01:01 00:00:00", -(20 * 365 + 5) * Day},
        {"1899:12:29 12:00:00", "1899:12:30 12:00:00", Day}, // across the count's day 0
        // The whole calendar, further than any --by may go.
        {"0001:01:01 00:00:00", "9999:12:31 23:59:59", 315537897599},
        {"9999:12:31 23:59:59", "0001:01:01 00:00:00", -315537897599},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        std::int64_t Seconds = 42;
        ASSERT_TRUE(OffsetBetween(c.From, c.To, Seconds));
        EXPECT_EQ(Seconds, c.Seconds);
        // The offset, applied as a shift, lands on the target.
        std::string Moved;
        ASSERT_EQ(ShiftDateText(c.From, Seconds, Moved), TShiftOutcome::Shifted);
        EXPECT_EQ(Moved, c.To);
    }
    for (const char* Bad :
         {"", "2019:02:29 10:00:00", "    :  :     :  :  ", "0000:00:00 00:00:00"}) {
        std::int64_t Seconds = 42;
        EXPECT_FALSE(OffsetBetween(Bad, "2019:06:15 10:20:30", Seconds)) << Bad;
        EXPECT_FALSE(OffsetBetween("2019:06:15 10:20:30", Bad, Seconds)) << Bad;
        EXPECT_EQ(Seconds, 42);
    }
}

TEST(OffsetBetweenTest, TheStatementAlwaysHasSignDaysAndTwoDigitFieldsAndReadsBack) {
    const struct {
        std::int64_t Seconds;
        const char* Text;
    } cases[] = {
        {2 * 3600 + 13 * 60 + 5, "+0d 02:13:05"},
        {-(Day + 2 * 3600 + 13 * 60 + 5), "-1d 02:13:05"},
        {0, "+0d 00:00:00"},
        {-1, "-0d 00:00:01"},
        {36525 * Day, "+36525d 00:00:00"},
        {-315537897599, "-3652058d 23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OffsetStatementText(c.Seconds), c.Text);
        std::int64_t Back = 0;
        const bool Readable = ParseShiftOffset(c.Text, Back);
        // Up to --by's limit, the statement is an offset --by takes.
        EXPECT_EQ(Readable, c.Seconds >= -MaxShiftSeconds && c.Seconds <= MaxShiftSeconds)
            << c.Text;
        if (Readable) {
            EXPECT_EQ(Back, c.Seconds) << c.Text;
        }
    }
}

TEST(CameraKeyTest, MakeAndModelWithoutTheirBlanksAndMatchedWithAsciiCaseIgnored) {
    const struct {
        const char* Make;
        const char* Model;
        const char* Key;
    } cases[] = {
        {"Canon", "Canon EOS R6", "Canon Canon EOS R6"},
        {"NIKON CORPORATION  ", " NIKON Z 6", "NIKON CORPORATION NIKON Z 6"},
        {"Apple", "", "Apple"},
        {"", "DSC-RX100", "DSC-RX100"},
        {" ", " ", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraKey(c.Make, c.Model), c.Key) << c.Make << "|" << c.Model;

    EXPECT_TRUE(SameCamera("Canon Canon EOS R6", "canon CANON eos r6"));
    EXPECT_TRUE(SameCamera("", ""));
    EXPECT_FALSE(SameCamera("Canon Canon EOS R6", "Canon Canon EOS R"));
    EXPECT_FALSE(SameCamera("Canon", ""));
    // Only ASCII letters fold: other bytes must be the same.
    EXPECT_FALSE(SameCamera("\xC3\x84", "\xC3\xA4"));
    EXPECT_FALSE(SameCamera("A-1", "A_1"));
}

TEST(ReferenceDateTest, DateTimeOriginalElseDateTimeWhenOnlyThatHoldsADate) {
    TDateTexts T{"2019:06:15 10:20:30", "2018:01:01 00:00:00", "2017:01:01 00:00:00"};
    ASSERT_NE(ReferenceDate(T), nullptr);
    EXPECT_EQ(*ReferenceDate(T), "2019:06:15 10:20:30");
    T.Original = "    :  :     :  :  ";
    ASSERT_NE(ReferenceDate(T), nullptr);
    EXPECT_EQ(*ReferenceDate(T), "2018:01:01 00:00:00");
    T.Original.clear();
    EXPECT_EQ(*ReferenceDate(T), "2018:01:01 00:00:00");
    // DateTimeDigitized alone is not taken: the listing shows the other two.
    T.DateTime = "0000:00:00 00:00:00";
    EXPECT_EQ(ReferenceDate(T), nullptr);
}

class CameraScanTest : public ExifFilesTest {};

TEST_F(CameraScanTest, EachRowCarriesTheKeyOfItsOwnFile) {
    ExifJpegBuilder Canon;
    Canon.Make = "Canon";
    Canon.Model = "Canon EOS R6";
    ExifJpegBuilder NoMake;
    NoMake.Make.clear();
    NoMake.Model.clear();
    ExifJpegBuilder Nikon;
    Nikon.Make = "NIKON CORPORATION";
    Nikon.Model = "NIKON Z 6";
    // The file without Make follows one with it: nothing carries over.
    const std::vector<std::string> Paths = {Write("a.jpg", Canon), Write("b.jpg", NoMake),
                                            Write("c.jpg", Nikon)};
    std::vector<std::string> Keys;
    TScanHooks Hooks;
    Hooks.Row = [&](TScanRow& Row) { Keys.push_back(Row.Camera); };
    ScanPhotoFiles(Paths, Info, Hooks);
    EXPECT_EQ(Keys,
              (std::vector<std::string>{"Canon Canon EOS R6", "", "NIKON CORPORATION NIKON Z 6"}));
}

} // namespace
