// The time zone a set or a shift writes into the OffsetTime fields, and the
// move of a local time from one zone to another.
//
// A zone is given either as a fixed text ("+09:00", written as it is into
// every photo) or by its name in the system's time-zone database
// ("Europe/Berlin"): each photo then gets the offset that zone had at the
// photo's own new local date and time, daylight saving included
// (util/TimeZones.h, with its rule for the hour of a change: a time that
// comes twice takes the offset before the change, a time that never comes
// the offset before the gap). What the rule decided is told as a note, so
// the caller can name the photo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TZoneChoice {
    enum class TKind : std::uint8_t {
        None,  // the zones are left alone
        Fixed, // Text is written as it is ("+HH:MM", checked by the batch)
        Named, // Text names a zone of the database
    };
    TKind Kind = TKind::None;
    std::string Text;

    TZoneChoice() = default;
    // A fixed text; "" is None. (A plain string keeps meaning what it
    // always meant: "+09:00" in every photo.)
    TZoneChoice(std::string FixedText);
    TZoneChoice(const char* FixedText) : TZoneChoice(std::string(FixedText)) {}
    static TZoneChoice Named(std::string Name);

    bool Empty() const { return Kind == TKind::None; }
    // Fixed: exactly "+HH:MM" or "-HH:MM" (ParseZoneOffset); Named: a zone
    // the database has; None: true.
    bool Valid() const;
    friend bool operator==(const TZoneChoice&, const TZoneChoice&) = default;
};

// Reads a --tz value: "+HH:MM" / "-HH:MM" (hours 00-23, minutes 00-59) or
// a zone name of the database. False for anything else, "" included.
bool ParseZoneChoice(std::string_view Text, TZoneChoice& Choice);

// What the zone rule decided for one local time.
enum class TZoneNote : std::uint8_t {
    None,
    Ambiguous, // the local time comes twice: the offset before the change taken
    Skipped,   // the local time never comes: the offset before the gap taken
    Rounded,   // the zone's offset then had seconds (local mean time): rounded
};

// A zone at one local time: the offset taken, and the note.
struct TZoneAt {
    std::string Text;         // "+HH:MM"
    std::int32_t Seconds = 0; // the offset taken (exact, before rounding)
    std::int32_t Other = 0;   // Ambiguous: the later offset; Skipped: the one after the gap
    TZoneNote Note = TZoneNote::None;
};

// The zone Choice at the local date text Local ("YYYY:MM:DD HH:MM:SS"): a
// fixed text as it is, a named zone's offset at that time. False for None,
// an invalid choice, or a Local that is no date.
bool ZoneAtLocal(const TZoneChoice& Choice, std::string_view Local, TZoneAt& At);
// The zone Choice at a moment of UTC (a second count of util/MyCommon.h);
// never a note but Rounded.
bool ZoneAtUtc(const TZoneChoice& Choice, std::int64_t Utc, TZoneAt& At);

// What came of moving one local time between zones.
enum class TRezoneOutcome {
    Moved,
    NotADate,   // Local is no real "YYYY:MM:DD HH:MM:SS"
    OutOfRange, // the result would lie outside the calendar
    NoZone,     // a choice is None or invalid
};

// The local date text Local, read as a time of zone From, moved to the
// local time zone To shows at the same moment: Result, with From's offset
// as the rule took it (FromAt, with the note of an hour of a change) and
// To's at that moment (ToAt).
TRezoneOutcome RezoneDateText(std::string_view Local, const TZoneChoice& From,
                              const TZoneChoice& To, std::string& Result, TZoneAt& FromAt,
                              TZoneAt& ToAt);

// The local date text of the moment Utc (a Unix time, seconds since
// 1970-01-01 00:00:00 UTC) in zone Choice. False outside the calendar or for
// an unusable choice.
bool LocalTextOfUnixTime(std::int64_t UnixSeconds, const TZoneChoice& Choice, std::string& Result);
