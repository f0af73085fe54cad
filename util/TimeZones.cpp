#include "util/TimeZones.h"

#include "util/MyCommon.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using TSeconds = std::chrono::seconds;

// Names in the zone folder that stand for no zone of their own: the
// system's current zone under another name, and the rules of old POSIX
// zone texts.
bool Excluded(std::string_view Name) {
    return Name == "localtime" || Name == "posixrules" || Name == "Factory";
}

const date::time_zone* Find(std::string_view Name) {
    if (Name.empty() || Name.size() > 255 || Excluded(Name))
        return nullptr;
    try {
        return date::locate_zone(Name);
    } catch (...) {
        return nullptr;
    }
}

std::int64_t YearStart(int Year) {
    std::int64_t Count = 0;
    TryEncodeSecondCount(TDateTimeFields{Year, 1, 1, 0, 0, 0, 0}, Count);
    return Count;
}

int YearOf(std::int64_t Count) {
    TDateTimeFields F;
    return DecodeSecondCount(Count, F) ? F.Year : 0;
}

// The whole days that take a time near Count (a second count) from a year
// after the zone's last listed change into the latest listed year of the
// same calendar, where the zone's rule shows its changes; 0 when Count lies
// in a listed year, or when the zone stopped changing before its listing
// ends.
std::int64_t ListedYearShift(const date::time_zone& Zone, std::int64_t Count) {
    const int Year = YearOf(Count);
    if (Year < 2038)
        return 0;
    const date::sys_info Info =
        Zone.get_info(date::sys_seconds(TSeconds(Count - UnixEpochSecondCount)));
    const std::int64_t Begin = std::int64_t(Info.begin.time_since_epoch().count());
    if (Begin < FirstSecondCount - UnixEpochSecondCount ||
        Begin > LastSecondCount - UnixEpochSecondCount)
        return 0;
    const int Last = YearOf(Begin + UnixEpochSecondCount);
    // The listing ends in 2037 for a zone whose clocks still change; one
    // that ends earlier changed for the last time then.
    if (Last < 2037 || Last >= Year)
        return 0;
    const std::int64_t Start = YearStart(Year);
    const std::int64_t Weekday = (Start / 86400) % 7;
    for (int Y = Last; Y > Last - 28; --Y) {
        const std::int64_t S = YearStart(Y);
        if (IsLeapYear(Y) == IsLeapYear(Year) && (S / 86400) % 7 == Weekday)
            return S - Start;
    }
    return 0;
}

bool InCalendar(std::int64_t Count) {
    return Count >= FirstSecondCount && Count <= LastSecondCount;
}

} // namespace

bool IsZoneName(std::string_view Name) {
    return Find(Name) != nullptr;
}

std::vector<std::string> ZoneNames() {
    std::vector<std::string> Names;
    try {
        for (const date::time_zone& Zone : date::get_tzdb().zones)
            if (!Excluded(Zone.name()))
                Names.push_back(Zone.name());
    } catch (...) {
        Names.clear();
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string SystemZoneName() {
    if (const char* Tz = std::getenv("TZ"); Tz != nullptr && *Tz != 0) {
        std::string_view Name = Tz;
        if (Name.front() == ':')
            Name.remove_prefix(1);
        constexpr std::string_view Folder = "/usr/share/zoneinfo/";
        if (Name.substr(0, Folder.size()) == Folder)
            Name.remove_prefix(Folder.size());
        if (IsZoneName(Name))
            return std::string(Name);
    }
    try {
        const date::time_zone* Zone = date::current_zone();
        if (Zone != nullptr && !Excluded(Zone->name()))
            return Zone->name();
    } catch (...) {
    }
    return "UTC";
}

bool ZoneOffsetAtLocal(std::string_view Name, std::int64_t Local, TZoneOffset& Offset) {
    const date::time_zone* Zone = Find(Name);
    if (Zone == nullptr || !InCalendar(Local))
        return false;
    try {
        const std::int64_t Shift = ListedYearShift(*Zone, Local);
        const date::local_info Info =
            Zone->get_info(date::local_seconds(TSeconds(Local + Shift - UnixEpochSecondCount)));
        // With two, first is the offset before the change: for a time that
        // comes twice the earlier moment, for one that never comes the
        // clock not yet put forward.
        Offset.Seconds = std::int32_t(Info.first.offset.count());
        Offset.Other = Offset.Seconds;
        Offset.Kind = TLocalTime::Unique;
        if (Info.result == date::local_info::ambiguous) {
            Offset.Kind = TLocalTime::Ambiguous;
            Offset.Other = std::int32_t(Info.second.offset.count());
        } else if (Info.result == date::local_info::nonexistent) {
            Offset.Kind = TLocalTime::Skipped;
            Offset.Other = std::int32_t(Info.second.offset.count());
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ZoneOffsetAtUtc(std::string_view Name, std::int64_t Utc, std::int32_t& Seconds) {
    const date::time_zone* Zone = Find(Name);
    if (Zone == nullptr || !InCalendar(Utc))
        return false;
    try {
        const std::int64_t Shift = ListedYearShift(*Zone, Utc);
        const date::sys_info Info =
            Zone->get_info(date::sys_seconds(TSeconds(Utc + Shift - UnixEpochSecondCount)));
        Seconds = std::int32_t(Info.offset.count());
        return true;
    } catch (...) {
        return false;
    }
}

bool ZoneOffsetText(std::int32_t Seconds, std::string& Text) {
    const bool Negative = Seconds < 0;
    const std::int64_t Magnitude = Negative ? -std::int64_t(Seconds) : std::int64_t(Seconds);
    const std::int64_t Minutes = (Magnitude + 30) / 60;
    if (Minutes >= 24 * 60)
        return false;
    Text.assign(1, Negative ? '-' : '+');
    const std::int64_t H = Minutes / 60, M = Minutes % 60;
    Text += char('0' + H / 10);
    Text += char('0' + H % 10);
    Text += ':';
    Text += char('0' + M / 10);
    Text += char('0' + M % 10);
    return true;
}
