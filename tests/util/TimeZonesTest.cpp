// Zones by name from the system's database: the offsets around the changes
// of daylight saving (before, in and after the hour that is skipped or
// comes twice), zones of half and three-quarter hours, the years after the
// database's listing, and what an unknown name or the system's zone gives.
#include "util/TimeZones.h"
#include "util/MyCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The fields carry no zone, so the same helper serves for local times and for moments of UTC. A
// date that cannot be encoded fails the running test here instead of passing a wrong count on
// quietly.
std::int64_t Count(int Y, int Mo, int D, int H, int Mi, int S = 0) {
    std::int64_t C = 0;
    EXPECT_TRUE(TryEncodeSecondCount(TDateTimeFields{Y, Mo, D, H, Mi, S, 0}, C));
    return C;
}

// Seconds in an hour. Offsets are seconds, positive east of Greenwich, so +05:45 is 5 * H + 2700 =
// 20700.
constexpr std::int32_t H = 3600;

struct TLocalCase {
    const char* Zone;
    int Y, Mo, D, Hh, Mi, S;
    // The offset in force before the change when the local time is skipped or comes twice: at
    // Berlin's 02:30 that is 1 * H in March and 2 * H in October.
    std::int32_t Offset;
    TLocalTime Kind;
    // The offset after the change, 2 * H in March and 1 * H in October; for a unique time it
    // equals Offset.
    std::int32_t Other;
};

TEST(TimeZonesTest, OffsetsAtLocalTimesAroundTheChanges) {
    // The rows at the edges pin half-open ranges: 02:00:00 already belongs to the skipped or
    // repeated hour, 03:00:00 no longer does. The Lord Howe rows keep the gap to half an hour, so
    // 02:15 is skipped but 02:30 is not. The mean-time row expects 3208 seconds, which an offset
    // rounded to minutes would miss.
    const TLocalCase Cases[] = {
        // Berlin, 31 March 2019: 02:00 CET became 03:00 CEST.
        {"Europe/Berlin", 2019, 3, 31, 1, 59, 59, 1 * H, TLocalTime::Unique, 1 * H},
        {"Europe/Berlin", 2019, 3, 31, 2, 0, 0, 1 * H, TLocalTime::Skipped, 2 * H},
        {"Europe/Berlin", 2019, 3, 31, 2, 30, 0, 1 * H, TLocalTime::Skipped, 2 * H},
        {"Europe/Berlin", 2019, 3, 31, 2, 59, 59, 1 * H, TLocalTime::Skipped, 2 * H},
        {"Europe/Berlin", 2019, 3, 31, 3, 0, 0, 2 * H, TLocalTime::Unique, 2 * H},
        // Berlin, 27 October 2019: 03:00 CEST became 02:00 CET.
        {"Europe/Berlin", 2019, 10, 27, 1, 59, 59, 2 * H, TLocalTime::Unique, 2 * H},
        {"Europe/Berlin", 2019, 10, 27, 2, 0, 0, 2 * H, TLocalTime::Ambiguous, 1 * H},
        {"Europe/Berlin", 2019, 10, 27, 2, 30, 0, 2 * H, TLocalTime::Ambiguous, 1 * H},
        {"Europe/Berlin", 2019, 10, 27, 2, 59, 59, 2 * H, TLocalTime::Ambiguous, 1 * H},
        {"Europe/Berlin", 2019, 10, 27, 3, 0, 0, 1 * H, TLocalTime::Unique, 1 * H},
        {"Europe/Berlin", 2019, 6, 15, 10, 20, 30, 2 * H, TLocalTime::Unique, 2 * H},
        {"Europe/Berlin", 2019, 1, 15, 10, 20, 30, 1 * H, TLocalTime::Unique, 1 * H},
        // Lord Howe Island: +10:30, half an hour more in summer. 7 April
        // 2019, 02:00 became 01:30; 6 October 2019, 02:00 became 02:30.
        {"Australia/Lord_Howe", 2019, 1, 15, 12, 0, 0, 11 * H, TLocalTime::Unique, 11 * H},
        {"Australia/Lord_Howe", 2019, 7, 1, 12, 0, 0, 10 * H + 1800, TLocalTime::Unique,
         10 * H + 1800},
        {"Australia/Lord_Howe", 2019, 4, 7, 1, 45, 0, 11 * H, TLocalTime::Ambiguous, 10 * H + 1800},
        {"Australia/Lord_Howe", 2019, 10, 6, 2, 15, 0, 10 * H + 1800, TLocalTime::Skipped, 11 * H},
        {"Australia/Lord_Howe", 2019, 10, 6, 2, 30, 0, 11 * H, TLocalTime::Unique, 11 * H},
        // Kathmandu: +05:45 all year.
        {"Asia/Kathmandu", 2019, 6, 15, 10, 20, 30, 5 * H + 2700, TLocalTime::Unique, 5 * H + 2700},
        {"Asia/Tokyo", 2019, 6, 15, 10, 20, 30, 9 * H, TLocalTime::Unique, 9 * H},
        {"America/New_York", 2019, 11, 3, 1, 30, 0, -4 * H, TLocalTime::Ambiguous, -5 * H},
        // After the listing: Berlin keeps its rule (last Sunday of March and
        // of October), Mexico City keeps the standard time it has had since
        // 2022.
        {"Europe/Berlin", 2040, 7, 1, 12, 0, 0, 2 * H, TLocalTime::Unique, 2 * H},
        {"Europe/Berlin", 2040, 3, 25, 2, 30, 0, 1 * H, TLocalTime::Skipped, 2 * H},
        {"Europe/Berlin", 2040, 3, 24, 2, 30, 0, 1 * H, TLocalTime::Unique, 1 * H},
        {"Europe/Berlin", 2100, 10, 31, 2, 30, 0, 2 * H, TLocalTime::Ambiguous, 1 * H},
        {"Europe/Berlin", 9999, 12, 31, 23, 59, 59, 1 * H, TLocalTime::Unique, 1 * H},
        {"America/Mexico_City", 2040, 7, 1, 12, 0, 0, -6 * H, TLocalTime::Unique, -6 * H},
        // Before standard time: local mean time, with seconds.
        {"Europe/Berlin", 1880, 1, 1, 12, 0, 0, 53 * 60 + 28, TLocalTime::Unique, 53 * 60 + 28},
    };
    for (const TLocalCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Zone) + " " + std::to_string(C.Y) + "-" + std::to_string(C.Mo) +
                     "-" + std::to_string(C.D) + " " + std::to_string(C.Hh) + ":" +
                     std::to_string(C.Mi));
        TZoneOffset O;
        // Without an offset there is nothing to compare, so a failed lookup ends the whole test
        // and the rows after it do not run.
        ASSERT_TRUE(ZoneOffsetAtLocal(C.Zone, Count(C.Y, C.Mo, C.D, C.Hh, C.Mi, C.S), O));
        EXPECT_EQ(O.Seconds, C.Offset);
        EXPECT_EQ(O.Kind, C.Kind);
        EXPECT_EQ(O.Other, C.Other);
    }
}

TEST(TimeZonesTest, OffsetsAtMomentsOfUtc) {
    struct TCase {
        const char* Zone;
        // Counted like a local time but read as UTC, so no moment is ambiguous: 00:30 plus two
        // hours and 01:30 plus one hour both show 02:30 in Berlin. In "Etc/GMT+5" the sign is
        // turned round by convention: it lies five hours west, hence -5 * H.
        std::int64_t Utc;
        std::int32_t Offset;
    } const Cases[] = {
        // The two moments of Berlin's 02:30 on 27 October 2019.
        {"Europe/Berlin", Count(2019, 10, 27, 0, 30), 2 * H},
        {"Europe/Berlin", Count(2019, 10, 27, 1, 30), 1 * H},
        {"Europe/Berlin", Count(2019, 3, 31, 0, 59, 59), 1 * H},
        {"Europe/Berlin", Count(2019, 3, 31, 1, 0), 2 * H},
        {"Europe/Berlin", Count(2045, 8, 1, 0, 0), 2 * H},
        {"Asia/Kathmandu", Count(2019, 6, 15, 0, 0), 5 * H + 2700},
        {"Australia/Lord_Howe", Count(2019, 1, 1, 0, 0), 11 * H},
        {"UTC", Count(2019, 1, 1, 0, 0), 0},
        {"Etc/GMT+5", Count(2019, 1, 1, 0, 0), -5 * H},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Zone) + " " + std::to_string(C.Utc));
        // No row expects this value, so a lookup that returns true without writing the offset is
        // caught. Starting at 0 would hide that in the UTC row.
        std::int32_t Offset = 12345;
        ASSERT_TRUE(ZoneOffsetAtUtc(C.Zone, C.Utc, Offset));
        EXPECT_EQ(Offset, C.Offset);
    }
}

TEST(TimeZonesTest, UnknownNamesAndTimesOutsideTheCalendarAreFalse) {
    TZoneOffset O;
    std::int32_t S = 0;
    // Names must match exactly, including case. To the file system "Europe//Berlin" is the same
    // file as "Europe/Berlin", so finding a file is not enough to accept a name.
    for (const char* Name :
         {"", "Europe/Nowhere", "europe/berlin", "Berlin", "+01:00", "localtime", "posixrules",
          "../../etc/passwd", "Europe/Berlin/", "Europe//Berlin", "Europe/Berlin\n"}) {
        SCOPED_TRACE(Name);
        EXPECT_FALSE(IsZoneName(Name));
        EXPECT_FALSE(ZoneOffsetAtLocal(Name, Count(2019, 6, 15, 10, 0), O));
        EXPECT_FALSE(ZoneOffsetAtUtc(Name, Count(2019, 6, 15, 10, 0), S));
    }
    EXPECT_FALSE(IsZoneName(std::string(300, 'A')));
    // Both ends of the calendar's range are inclusive: the first and last counts are accepted
    // below, while one second past the last is refused.
    EXPECT_FALSE(ZoneOffsetAtLocal("Europe/Berlin", -1, O));
    EXPECT_FALSE(ZoneOffsetAtLocal("Europe/Berlin", LastSecondCount + 1, O));
    EXPECT_FALSE(ZoneOffsetAtUtc("Europe/Berlin", LastSecondCount + 1, S));
    EXPECT_TRUE(ZoneOffsetAtLocal("Europe/Berlin", FirstSecondCount, O));
    EXPECT_TRUE(ZoneOffsetAtLocal("Europe/Berlin", LastSecondCount, O));
}

TEST(TimeZonesTest, TheNamesAreSortedAndHoldTheCommonZones) {
    const std::vector<std::string> Names = ZoneNames();
    // An empty list would pass the sorting check and the last loop without testing anything, so
    // the size comes first.
    ASSERT_GT(Names.size(), 300u);
    // The binary searches below rely on this order; in an unsorted list their answers mean
    // nothing.
    EXPECT_TRUE(std::is_sorted(Names.begin(), Names.end()));
    for (const char* Z : {"Europe/Berlin", "Asia/Tokyo", "Asia/Kathmandu", "Australia/Lord_Howe",
                          "America/New_York", "UTC"})
        EXPECT_TRUE(std::binary_search(Names.begin(), Names.end(), Z)) << Z;
    EXPECT_FALSE(std::binary_search(Names.begin(), Names.end(), "localtime"));
    // Ties the list to IsZoneName: a name offered for choice must also be accepted.
    for (const std::string& N : Names)
        EXPECT_TRUE(IsZoneName(N)) << N;
}

TEST(TimeZonesTest, TheSystemZoneFollowsTz) {
    const char* Old = std::getenv("TZ");
    // Copied before the first change to the environment, because setenv and unsetenv may
    // invalidate the pointer from getenv. Afterwards Old only tells whether TZ was set at all.
    const std::string Saved = Old ? Old : "";
    struct TCase {
        const char* Tz;
        const char* Name; // null: whatever /etc/localtime names
    } const Cases[] = {
        {"Asia/Tokyo", "Asia/Tokyo"},
        {":Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Asia/Kathmandu", "Asia/Kathmandu"},
        {"JST-9", nullptr},
        {"Nowhere/Else", nullptr},
    };
    ::unsetenv("TZ");
    // Taken with TZ unset, this is the answer expected whenever TZ names no zone. "JST-9" is a
    // valid TZ rule but not a zone name, so it falls back to this too.
    const std::string System = SystemZoneName();
    EXPECT_TRUE(IsZoneName(System)) << System;
    for (const TCase& C : Cases) {
        ::setenv("TZ", C.Tz, 1);
        // TZ has to be read afresh on each call; a remembered first answer would fail the
        // following rows.
        EXPECT_EQ(SystemZoneName(), C.Name ? C.Name : System) << C.Tz;
    }
    // TZ belongs to the whole process, so later tests would see the last row's value. The checks
    // above are EXPECTs, which do not return early and skip this. A TZ that was set but empty is
    // set to empty again, not removed.
    if (Old)
        ::setenv("TZ", Saved.c_str(), 1);
    else
        ::unsetenv("TZ");
}

// Texts have whole minutes, rounded to the nearest: 3208 seconds (53:28) give +00:53, 3210 (53:30)
// give +00:54. The limit applies after rounding: 23:59:29 still gives +23:59, but 23:59:30 would
// become 24:00 and is refused.
TEST(TimeZonesTest, OffsetTexts) {
    struct TCase {
        std::int32_t Seconds;
        const char* Text; // null: false
    } const Cases[] = {
        {0, "+00:00"},
        {9 * H, "+09:00"},
        {-5 * H, "-05:00"},
        {5 * H + 2700, "+05:45"},
        {10 * H + 1800, "+10:30"},
        {-(9 * H + 1800), "-09:30"},
        {53 * 60 + 28, "+00:53"},
        {53 * 60 + 30, "+00:54"},
        {-(25 * 60 + 21), "-00:25"},
        {14 * H, "+14:00"},
        {23 * H + 59 * 60 + 29, "+23:59"},
        {23 * H + 59 * 60 + 30, nullptr},
        {-24 * H, nullptr},
    };
    for (const TCase& C : Cases) {
        // Matches no expected text, so returning true without writing one fails.
        std::string Text = "unchanged";
        EXPECT_EQ(ZoneOffsetText(C.Seconds, Text), C.Text != nullptr) << C.Seconds;
        if (C.Text) {
            EXPECT_EQ(Text, C.Text) << C.Seconds;
        }
    }
}

} // namespace
