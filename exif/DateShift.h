// Shifting date texts by a signed offset, and the texts of the options that
// go with a shift or a set: the offset itself ("+1d 2:00", "-0:00:30"), the
// per-file step of a set, and the time-zone offset ("+09:00") of the
// OffsetTime fields.
//
// A time-zone value as stored in the file, 7 bytes at its offset:
//
//   ± H H : M M 00
//   0 1   3     6
//
// Only the first 6 bytes are ever written; the zero byte is checked, never
// touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The largest offset either way: 100 years of 365.25 days.
constexpr std::int64_t MaxShiftSeconds = 36525LL * 86400;

// Length of the time-zone text without its zero byte, and with it.
constexpr int ZoneTextLen = 6;
constexpr int ZoneFieldLen = 7;

// What came of shifting one date text.
enum class TShiftOutcome {
    Shifted,
    NotADate,   // not a real "YYYY:MM:DD HH:MM:SS" (a blank form, zeros, garbage)
    OutOfRange, // the result would lie outside 0001-01-01 00:00:00 .. 9999-12-31 23:59:59
};

// Text moved by Seconds on the calendar (leap days, month and year ends
// counted), written as "YYYY:MM:DD HH:MM:SS" into Result. Text must be what
// ParseNewDateText accepts; Result is set only when the outcome is Shifted.
// Any Seconds is taken: one beyond the calendar's span is OutOfRange.
TShiftOutcome ShiftDateText(std::string_view Text, std::int64_t Seconds, std::string& Result);

// OFFSET: an optional sign, then an optional "Nd" and an optional "H",
// "H:M" or "H:M:S", separated by one space when both are given, at least
// one of the two: "+9:00", "-0:00:30", "+1d", "-2d 3:15:00", and exiftool's
// forms "+3" (hours), "+1:30", "-0:0:30". N and H are any number of
// digits, M and S one or two digits of 0-59; the sign applies to the
// whole. False for anything else, or for more than MaxShiftSeconds.
bool ParseShiftOffset(std::string_view Text, std::int64_t& Seconds);
// An offset in the form ParseShiftOffset reads, sign always given, days
// only when there are any, seconds only when not zero: "+1d 2:03:04",
// "-0:00:30", "+0:00".
std::string ShiftOffsetText(std::int64_t Seconds);

// The per-file step of a set: an optional sign and decimal digits, at most
// MaxShiftSeconds either way. False for anything else.
bool ParseStepSeconds(std::string_view Text, std::int64_t& Seconds);
// The offset of file K in a set with Step: K x Step, saturated far beyond
// the calendar (ShiftDateText then says OutOfRange).
std::int64_t StepOffset(std::size_t K, std::int64_t Step);

// The time-zone option: exactly "+HH:MM" or "-HH:MM" with hours 00-23 and
// minutes 00-59. False for anything else.
bool ParseZoneOffset(std::string_view Text);
// True for the 7 bytes of an OffsetTime field that may be overwritten: a
// time-zone text, or one of the blank forms written for an unknown zone (6
// spaces, or "   :  "), followed by the zero byte.
bool IsZoneField(std::span<const std::uint8_t> Field);

// ---- Offsets from a reference ----------------------------------------

// The offset that takes the date text From to the date text To, in seconds
// (negative when To lies before From), over the whole calendar: any span
// the two can lie apart, decades and centuries included. Both must be what
// ParseNewDateText accepts; false, Seconds untouched, otherwise.
bool OffsetBetween(std::string_view From, std::string_view To, std::int64_t& Seconds);
// A computed offset as it is stated to the user: the sign always, then the
// days always, then HH:MM:SS with two digits each: "+0d 02:13:05",
// "-1d 02:13:05" (one day, two hours, ... back). ParseShiftOffset reads it
// back for offsets up to MaxShiftSeconds, so a stated offset can be given
// to --by as it is.
std::string OffsetStatementText(std::int64_t Seconds);
