// Time zones by name, from the system's time-zone database (the files under
// /usr/share/zoneinfo, read through the date/tz library): the zone names,
// the offset a zone has at a local date and time with daylight saving
// included, the offset at a moment of UTC, and the system's own zone.
//
// Times are second counts of util/MyCommon.h (seconds since 0001-01-01
// 00:00:00): a local time counts the clock's reading, a UTC time the
// moment. Offsets are seconds east of UTC (+09:00 is 32400).
//
// The hour of a change has a rule of its own:
//   - a local time that comes twice (the clocks were put back, as 02:30 on
//     the last Sunday of October in Berlin) takes the earlier of its two
//     moments, so the offset in force before the change (+02:00);
//   - a local time that never comes (the clocks were put forward, as 02:30
//     on the last Sunday of March in Berlin) takes the offset in force
//     before the gap (+01:00), the reading as a clock not yet put forward
//     would show it.
// Both are told (TLocalTime), so a caller can name the photo.
//
// The system's files list the changes up to 2037; a zone whose clocks
// still change then goes on with the same rule: a later year takes the
// changes of the latest listed year whose calendar is the same (the same
// weekday on 1 January, a leap year or not).
//
// No call throws: a name the database does not have, or no database, is a
// false result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The second count of 1970-01-01 00:00:00, the Unix epoch.
constexpr std::int64_t UnixEpochSecondCount = 62135596800;

// How a local time lies in its zone.
enum class TLocalTime : std::uint8_t {
    Unique,    // the clock shows it once
    Ambiguous, // twice: the earlier moment (the offset before the change) is taken
    Skipped,   // never: the offset before the gap is taken
};

struct TZoneOffset {
    std::int32_t Seconds = 0; // the offset taken
    TLocalTime Kind = TLocalTime::Unique;
    // Ambiguous: the offset of the later moment (not taken); Skipped: the
    // offset after the gap. Unique: the same as Seconds.
    std::int32_t Other = 0;
};

// Whether the database has a zone of exactly this name ("Europe/Berlin",
// "Asia/Tokyo", "UTC"); names are compared as they are, case and all.
bool IsZoneName(std::string_view Name);

// Every zone name of the database, links ("Japan", "US/Pacific") included,
// in byte order; empty when there is no database.
std::vector<std::string> ZoneNames();

// The system's zone: TZ when it names a zone of the database (":Asia/Tokyo"
// and a path under /usr/share/zoneinfo are taken too), else the zone
// /etc/localtime stands for; "UTC" when neither names one.
std::string SystemZoneName();

// The offset of zone Name at the local time Local (a second count). False
// for an unknown zone or a count outside the calendar.
bool ZoneOffsetAtLocal(std::string_view Name, std::int64_t Local, TZoneOffset& Offset);

// The offset of zone Name at the moment Utc (a second count of UTC).
bool ZoneOffsetAtUtc(std::string_view Name, std::int64_t Utc, std::int32_t& Seconds);

// An offset as "+HH:MM" (sign always): the form of EXIF's OffsetTime
// fields. An offset with seconds (the local mean time zones kept before
// standard time, as +00:53:28) is rounded to the nearest minute; false for
// an offset of 24 hours or more either way.
bool ZoneOffsetText(std::int32_t Seconds, std::string& Text);
