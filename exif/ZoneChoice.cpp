/*
 * Turns a zone choice, a fixed "+HH:MM" text or a zone name, into the offset it has at a local
 * time or at a UTC moment, and uses that to move date texts between zones. Texts become second
 * counts, the offset is subtracted to reach UTC or added to reach local time, and the count is
 * written back as text. ZoneAtLocal and ZoneAtUtc refuse empty and invalid choices before reading
 * the text, and both conversions at the end rest on them. No state is kept between calls.
 */
#include "exif/ZoneChoice.h"

#include "exif/DateShift.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"
#include "util/MyCommon.h"
#include "util/TimeZones.h"

namespace {

// The seconds of a fixed "+HH:MM" text (checked by ParseZoneOffset).
std::int32_t FixedSeconds(std::string_view Text) {
    // Digits are read by position with no checks, so the text must have passed ParseZoneOffset.
    // The sign is applied last to cover the minutes too: "-05:30" gives 5 * 60 + 30 = 330 minutes,
    // so -19800.
    const int H = (Text[1] - '0') * 10 + (Text[2] - '0');
    const int M = (Text[4] - '0') * 10 + (Text[5] - '0');
    const std::int32_t S = (H * 60 + M) * 60;
    return Text[0] == '-' ? -S : S;
}

bool LocalCount(std::string_view Local, std::int64_t& Count) {
    ExifDateTime D;
    return ParseNewDateText(std::string(Local), D) &&
           TryEncodeSecondCount(
               TDateTimeFields{D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second, 0}, Count);
}

std::string CountText(std::int64_t Count) {
    TDateTimeFields F;
    if (!DecodeSecondCount(Count, F))
        return {};
    return NewDateText(ExifDateTime{std::uint16_t(F.Year), std::uint8_t(F.Month),
                                    std::uint8_t(F.Day), std::uint8_t(F.Hour),
                                    std::uint8_t(F.Minute), std::uint8_t(F.Second), 0});
}

// At's text and the Rounded note from its exact offset.
bool Finish(TZoneAt& At) {
    if (!ZoneOffsetText(At.Seconds, At.Text))
        return false;
    // An Ambiguous or Skipped note is kept even when the offset has odd seconds. Only the text is
    // rounded: At.Seconds stays exact, so an offset of 3208 leaves 28 seconds over and is noted as
    // Rounded.
    if (At.Note == TZoneNote::None && At.Seconds % 60 != 0)
        At.Note = TZoneNote::Rounded;
    return true;
}

} // namespace

// Kind must be declared before Text in the class, since it tests FixedText before the move empties
// it. The text is not checked here; Valid does that.
TZoneChoice::TZoneChoice(std::string FixedText)
    : Kind(FixedText.empty() ? TKind::None : TKind::Fixed), Text(std::move(FixedText)) {}

TZoneChoice TZoneChoice::Named(std::string Name) {
    TZoneChoice S;
    S.Kind = TKind::Named;
    S.Text = std::move(Name);
    return S;
}

bool TZoneChoice::Valid() const {
    switch (Kind) {
    case TKind::None:
        return true;
    case TKind::Fixed:
        return ParseZoneOffset(Text);
    case TKind::Named:
        return IsZoneName(Text);
    }
    return false;
}

bool ParseZoneChoice(std::string_view Text, TZoneChoice& Choice) {
    // Choice is left as it was when neither form matches.
    if (ParseZoneOffset(Text)) {
        Choice = TZoneChoice(std::string(Text));
        return true;
    }
    if (!IsZoneName(Text))
        return false;
    Choice = TZoneChoice::Named(std::string(Text));
    return true;
}

bool ZoneAtLocal(const TZoneChoice& Choice, std::string_view Local, TZoneAt& At) {
    std::int64_t Count = 0;
    // Empty needs its own test because Valid accepts None.
    if (!Choice.Valid() || Choice.Empty() || !LocalCount(Local, Count))
        return false;
    At = TZoneAt{};
    if (Choice.Kind == TZoneChoice::TKind::Fixed) {
        At.Text = Choice.Text;
        At.Seconds = At.Other = FixedSeconds(Choice.Text);
        return true;
    }
    TZoneOffset Offset;
    if (!ZoneOffsetAtLocal(Choice.Text, Count, Offset))
        return false;
    // In Europe/Berlin, 2024:10:27 02:30:00 comes twice and gives Seconds 7200, Other 3600;
    // 2024:03:31 02:30:00 never comes and gives 3600 and 7200.
    At.Seconds = Offset.Seconds;
    At.Other = Offset.Other;
    At.Note = Offset.Kind == TLocalTime::Ambiguous ? TZoneNote::Ambiguous
              : Offset.Kind == TLocalTime::Skipped ? TZoneNote::Skipped
                                                   : TZoneNote::None;
    return Finish(At);
}

bool ZoneAtUtc(const TZoneChoice& Choice, std::int64_t Utc, TZoneAt& At) {
    if (!Choice.Valid() || Choice.Empty())
        return false;
    At = TZoneAt{};
    if (Choice.Kind == TZoneChoice::TKind::Fixed) {
        At.Text = Choice.Text;
        At.Seconds = At.Other = FixedSeconds(Choice.Text);
        return true;
    }
    if (!ZoneOffsetAtUtc(Choice.Text, Utc, At.Seconds))
        return false;
    // A UTC moment has just one offset, so there is no second one to report.
    At.Other = At.Seconds;
    return Finish(At);
}

TRezoneOutcome RezoneDateText(std::string_view Local, const TZoneChoice& From,
                              const TZoneChoice& To, std::string& Result, TZoneAt& FromAt,
                              TZoneAt& ToAt) {
    std::int64_t Count = 0;
    if (!LocalCount(Local, Count))
        return TRezoneOutcome::NotADate;
    // FromAt is filled from here on, even if the move fails later.
    if (From.Empty() || To.Empty() || !ZoneAtLocal(From, Local, FromAt))
        return TRezoneOutcome::NoZone;
    // The moment, then the clock of To at it. A moment outside the
    // calendar still has an offset in To (the calendar's first or last
    // second's): the result is what falls outside.
    const std::int64_t Utc = Count - FromAt.Seconds;
    const std::int64_t Clamped = Utc < FirstSecondCount  ? FirstSecondCount
                                 : Utc > LastSecondCount ? LastSecondCount
                                                         : Utc;
    if (!ZoneAtUtc(To, Clamped, ToAt))
        return TRezoneOutcome::NoZone;
    // Adds to the unclamped moment. 00:30 on the calendar's first day moved from +09:00 to +10:00
    // passes through a UTC before the calendar, yet lands validly at 01:30.
    const std::int64_t New = Utc + ToAt.Seconds;
    if (New < FirstSecondCount || New > LastSecondCount)
        return TRezoneOutcome::OutOfRange;
    Result = CountText(New);
    return TRezoneOutcome::Moved;
}

bool LocalTextOfUnixTime(std::int64_t UnixSeconds, const TZoneChoice& Choice, std::string& Result) {
    constexpr std::int64_t Span = LastSecondCount + 86400;
    // A coarse bound that keeps the addition below from overflowing. The day of slack leaves room
    // for a zone offset to bring the local time back into the calendar; the exact test is the one
    // on Local.
    if (UnixSeconds < -UnixEpochSecondCount - 86400 || UnixSeconds > Span)
        return false;
    const std::int64_t Utc = UnixSeconds + UnixEpochSecondCount;
    const std::int64_t Clamped = Utc < FirstSecondCount  ? FirstSecondCount
                                 : Utc > LastSecondCount ? LastSecondCount
                                                         : Utc;
    TZoneAt At;
    if (!ZoneAtUtc(Choice, Clamped, At))
        return false;
    const std::int64_t Local = Utc + At.Seconds;
    if (Local < FirstSecondCount || Local > LastSecondCount)
        return false;
    Result = CountText(Local);
    return true;
}
