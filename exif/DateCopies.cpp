// The codecs of the date copies and the MD5 of the IPTC digest; the text
// forms are drawn in DateCopies.h.
#include "exif/DateCopies.h"

#include "exif/DateShift.h"
#include "exif/PhotoDates.h"
#include "exif/QuickTimeDates.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Reads exactly N decimal digits at At, with no sign or blank allowed. The length is tested first,
// so a text that is too short gives false without being indexed. On a non-digit Value already
// holds the digits before it, so callers must go by the result and not by Value.
bool Digits(std::string_view S, std::size_t At, std::size_t N, int& Value) {
    if (At + N > S.size())
        return false;
    Value = 0;
    for (std::size_t I = At; I < At + N; ++I) {
        if (S[I] < '0' || S[I] > '9')
            return false;
        Value = Value * 10 + (S[I] - '0');
    }
    return true;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not, because a century year must also
// divide by 400.
bool IsLeap(int Y) {
    return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
}

// M must already be 1 to 12, since it indexes the table unchecked. The parsers below test the
// month earlier in the same condition or in an earlier step.
int DaysIn(int Y, int M) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeap(Y) ? 29 : Days[M - 1];
}

// A zone text at the end of a time: "Z", "+hh:mm" or "+hhmm".
bool ParseZone(std::string_view Z) {
    int H = 0, M = 0;
    if (Z == "Z")
        return true;
    // Six characters can only be the "+hh:mm" form. Both five-character forms are told apart by a
    // colon at index 2, so "+1:00" must be tried before "+hhmm", whose branch would read "1:" as
    // hours and refuse it.
    if (Z.size() == 6 && (Z[0] == '+' || Z[0] == '-') && Z[3] == ':')
        return Digits(Z, 1, 2, H) && Digits(Z, 4, 2, M) && H <= 23 && M <= 59;
    if (Z.size() == 5 && (Z[0] == '+' || Z[0] == '-') && Z[2] == ':')
        return Digits(Z, 1, 1, H) && Digits(Z, 3, 2, M) && M <= 59; // "+1:00", as some write
    if (Z.size() == 5 && (Z[0] == '+' || Z[0] == '-'))
        return Digits(Z, 1, 2, H) && Digits(Z, 3, 2, M) && H <= 23 && M <= 59;
    return false;
}

// "YYYY:MM:DD HH:MM:SS" of D's fields.
std::string ExifText(const TIsoDate& D) {
    char B[32];
    // Writes all six fields whatever D's precision is, since the shift and rezone functions take a
    // complete 19-character date text. Marks, fraction and zone are left out.
    std::snprintf(B, sizeof B, "%04d:%02d:%02d %02d:%02d:%02d", D.Year, D.Month, D.Day, D.Hour,
                  D.Minute, D.Second);
    return B;
}

// D's fields from an EXIF date text (checked by the caller).
void FromExifText(std::string_view T, TIsoDate& D) {
    // Reads by fixed position and sets only the six calendar and clock fields. Precision, marks,
    // Fraction and Zone of D stay, which the callers rely on to keep a copy's own form.
    Digits(T, 0, 4, D.Year);
    Digits(T, 5, 2, D.Month);
    Digits(T, 8, 2, D.Day);
    Digits(T, 11, 2, D.Hour);
    Digits(T, 14, 2, D.Minute);
    Digits(T, 17, 2, D.Second);
}

// Seconds east of UTC of a zone text ("Z" 0); false when it has none.
bool ZoneSeconds(std::string_view Z, std::int64_t& Seconds) {
    int H = 0, M = 0;
    if (Z == "Z") {
        Seconds = 0;
        return true;
    }
    // Length chooses the form first, then the colon at index 2 separates "+h:mm" from "+hhmm".
    // Other lengths, the empty text included, have no offset.
    const bool Ok = Z.size() == 6   ? Digits(Z, 1, 2, H) && Digits(Z, 4, 2, M)
                    : Z.size() != 5 ? false
                    : Z[2] == ':'   ? Digits(Z, 1, 1, H) && Digits(Z, 3, 2, M)
                                    : Digits(Z, 1, 2, H) && Digits(Z, 3, 2, M);
    if (!Ok)
        return false;
    // The sign covers hours and minutes together: "+05:30" gives 19800, "-0330" gives -12600.
    Seconds = (std::int64_t(H) * 3600 + M * 60) * (Z[0] == '-' ? -1 : 1);
    return true;
}

// The seconds a text of this precision can move by.
bool HoldsOffset(TIsoDate::TPrecision P, std::int64_t Seconds) {
    // A move must be a whole number of the smallest unit the text shows, or the rest would be lost
    // on writing. A day-only text takes 86400 but not 3600; a year or month text refuses even 0,
    // as months and years have no fixed length in seconds.
    switch (P) {
    case TIsoDate::TPrecision::Year:
    case TIsoDate::TPrecision::Month:
        return false;
    case TIsoDate::TPrecision::Day:
        return Seconds % 86400 == 0;
    case TIsoDate::TPrecision::Minute:
        return Seconds % 60 == 0;
    case TIsoDate::TPrecision::Second:
    case TIsoDate::TPrecision::Fraction:
        return true;
    }
    return false;
}

// A zone text of the same length as Old made from Zone ("+hh:mm"); empty
// when Old has no zone of a length that can take it.
std::string ZoneLike(const std::string& Old, const std::string& Zone) {
    // "Z" is never replaced here: a UTC copy stays in UTC and its time is converted instead. For
    // Old "+0100" and Zone "+09:00" the colon is cut out, giving "+0900".
    if (Zone.size() != 6 || Old.empty() || Old == "Z")
        return {};
    if (Old.size() == 6)
        return Zone;
    if (Old.size() == 5 && Old[2] != ':')
        return Zone.substr(0, 3) + Zone.substr(4, 2);
    return {};
}

// Moves D by Seconds on the calendar; false outside years 1-9999.
bool Move(TIsoDate& D, std::int64_t Seconds) {
    // Goes through the EXIF text so that carries over days, months and years are left to
    // ShiftDateText. D is written only after success, and its precision, fraction and zone survive
    // the move.
    std::string Moved;
    if (ShiftDateText(ExifText(D), Seconds, Moved) != TShiftOutcome::Shifted)
        return false;
    FromExifText(Moved, D);
    return true;
}

// A zone text of Old's form made from Zone ("+hh:mm"): as ZoneLike, and
// "+h:mm" (a form some programs write) while the hours have one digit.
// Empty when Old's form cannot hold it.
std::string ZoneOfForm(const std::string& Old, const std::string& Zone) {
    // The leading zero of the hours is dropped: "+02:00" becomes "+2:00". With "+10:00" the test
    // on Zone[1] fails and ZoneLike returns empty, because two hour digits do not fit the five
    // characters.
    if (Old.size() == 5 && Old[2] == ':' && Zone.size() == 6 && Zone[1] == '0')
        return Zone.substr(0, 1) + Zone.substr(2);
    return ZoneLike(Old, Zone);
}

// A move from one zone's clock to another's, for a copy on the camera's
// clock whose local time is Local: the seconds it moves by (To's offset
// less From's, at the photo's own moment) and To's offset text then.
// False when Local is no date or the result lies outside the calendar.
bool RezoneMove(const std::string& Local, const TDateChange& Change, std::int64_t& Seconds,
                std::string& ToZone) {
    // The move is measured between the old and new local texts, so it follows the offsets in force
    // at that date instead of one fixed difference for the two zones.
    std::string New;
    TZoneAt FromAt, ToAt;
    if (RezoneDateText(Local, Change.FromZone, Change.ToZone, New, FromAt, ToAt) !=
        TRezoneOutcome::Moved)
        return false;
    ToZone = ToAt.Text;
    return OffsetBetween(Local, New, Seconds);
}

// D's day made the one of the date text Text; the time of day stays.
void TakeDay(TIsoDate& D, std::string_view Text) {
    // Day is a scratch value: FromExifText may fill its time fields too, but only year, month and
    // day are carried over to D.
    TIsoDate Day;
    FromExifText(Text, Day);
    D.Year = Day.Year;
    D.Month = Day.Month;
    D.Day = Day.Day;
}

} // namespace

// Accepts a year, year and month, a full date, or a full date with a time, and records in
// Precision how far the text went. P is the index of the first character not yet read. Everything
// is gathered in a local D, so Out is untouched when the text is refused.
bool ParseIsoDate(std::string_view S, TIsoDate& Out) {
    TIsoDate D;
    if (!Digits(S, 0, 4, D.Year) || D.Year < 1)
        return false;
    D.Precision = TIsoDate::TPrecision::Year;
    std::size_t P = 4;
    if (P < S.size() && (S[P] == '-' || S[P] == ':')) {
        D.DateMark = S[P];
        if (!Digits(S, P + 1, 2, D.Month) || D.Month < 1 || D.Month > 12)
            return false;
        D.Precision = TIsoDate::TPrecision::Month;
        P += 3;
        // The second mark must equal the first. For "2024-05:01" this block is skipped with P at
        // 7, and the leftover characters make the final length test refuse the text.
        if (P < S.size() && S[P] == D.DateMark) {
            if (!Digits(S, P + 1, 2, D.Day) || D.Day < 1 || D.Day > DaysIn(D.Year, D.Month))
                return false;
            D.Precision = TIsoDate::TPrecision::Day;
            P += 3;
        }
    }
    // A time is read only after a complete day, so "2024-05T10:00" is refused.
    if (P < S.size() && (S[P] == 'T' || S[P] == ' ') && D.Precision == TIsoDate::TPrecision::Day) {
        D.TimeMark = S[P];
        // The length test stands before S[P + 3] so that the index is in range: from the mark,
        // "Thh:mm" needs six characters. Hours without minutes are refused.
        if (!Digits(S, P + 1, 2, D.Hour) || S.size() < P + 6 || S[P + 3] != ':' ||
            !Digits(S, P + 4, 2, D.Minute) || D.Hour > 23 || D.Minute > 59)
            return false;
        D.Precision = TIsoDate::TPrecision::Minute;
        P += 6;
        if (P < S.size() && S[P] == ':') {
            // A leap second written as 60 is refused here.
            if (!Digits(S, P + 1, 2, D.Second) || D.Second > 59)
                return false;
            D.Precision = TIsoDate::TPrecision::Second;
            P += 3;
            if (P < S.size() && S[P] == '.') {
                std::size_t E = P + 1;
                while (E < S.size() && S[E] >= '0' && S[E] <= '9')
                    ++E;
                if (E == P + 1)
                    return false;
                // The fraction stays text, so its number of digits and trailing zeros return
                // unchanged: ".50" is not turned into ".5". A point with no digit after it was
                // refused just above.
                D.Fraction = std::string(S.substr(P + 1, E - P - 1));
                D.Precision = TIsoDate::TPrecision::Fraction;
                P = E;
            }
        }
        // Whatever follows the time must be one whole zone text. This sits inside the time block,
        // so a zone after a bare date is refused by the length test below.
        if (P < S.size()) {
            if (!ParseZone(S.substr(P)))
                return false;
            D.Zone = std::string(S.substr(P));
            P = S.size();
        }
    }
    // Catches leftovers after the forms without a time, such as a trailing blank in "2024-05-01 x"
    // cut short at the day or a mark that did not match.
    if (P != S.size())
        return false;
    Out = D;
    return true;
}

// Takes exactly eight digits, such as "20240315". The month is checked before DaysIn uses it. On
// success the whole of D is replaced, time and zone included, so ParseIptcTime has to run after
// this and not before.
bool ParseIptcDate(std::string_view S, TIsoDate& D) {
    TIsoDate R;
    if (S.size() != 8 || !Digits(S, 0, 4, R.Year) || !Digits(S, 4, 2, R.Month) ||
        !Digits(S, 6, 2, R.Day) || R.Year < 1 || R.Month < 1 || R.Month > 12 || R.Day < 1 ||
        R.Day > DaysIn(R.Year, R.Month))
        return false;
    R.Precision = TIsoDate::TPrecision::Day;
    D = R;
    return true;
}

// Takes "HHMMSS" or "HHMMSS" with a five-character zone, as in "143000+0200". It adds time, zone
// and precision to D and leaves the date fields, so it completes a D filled by ParseIptcDate. D is
// unchanged on failure.
bool ParseIptcTime(std::string_view S, TIsoDate& D) {
    int H = 0, M = 0, Sec = 0;
    if ((S.size() != 6 && S.size() != 11) || !Digits(S, 0, 2, H) || !Digits(S, 2, 2, M) ||
        !Digits(S, 4, 2, Sec) || H > 23 || M > 59 || Sec > 59)
        return false;
    if (S.size() == 11 && !ParseZone(S.substr(6)))
        return false;
    D.Hour = H;
    D.Minute = M;
    D.Second = Sec;
    D.Zone = S.size() == 11 ? std::string(S.substr(6)) : std::string();
    D.Precision = TIsoDate::TPrecision::Second;
    return true;
}

// The reverse of ParseIsoDate: writes as many parts as Precision says, with the marks that were
// read, so an unchanged D gives back the text it came from. The comparisons need the enumerators
// ordered from coarse to fine.
std::string IsoDateText(const TIsoDate& D) {
    char B[64];
    int N = std::snprintf(B, sizeof B, "%04d", D.Year);
    using P = TIsoDate::TPrecision;
    if (D.Precision >= P::Month)
        N += std::snprintf(B + N, sizeof B - std::size_t(N), "%c%02d", D.DateMark, D.Month);
    if (D.Precision >= P::Day)
        N += std::snprintf(B + N, sizeof B - std::size_t(N), "%c%02d", D.DateMark, D.Day);
    if (D.Precision >= P::Minute)
        N += std::snprintf(B + N, sizeof B - std::size_t(N), "%c%02d:%02d", D.TimeMark, D.Hour,
                           D.Minute);
    if (D.Precision >= P::Second)
        N += std::snprintf(B + N, sizeof B - std::size_t(N), ":%02d", D.Second);
    std::string Out(B, std::size_t(N));
    // Appended as a string instead of through B, because the parser sets no limit on the number of
    // fraction digits.
    if (D.Precision == P::Fraction)
        Out += "." + D.Fraction;
    if (D.Precision >= P::Minute)
        Out += D.Zone;
    return Out;
}

// Works out the new text of one copy without writing it anywhere. OldTime matters only for an IPTC
// date, whose time is a separate text. Zone is the offset text to write, empty when there is none.
// Each text encoding parses the old value, applies the change in that copy's own form, and then
// passes the common length test at the end.
TCopyOutcome PlanCopy(const TDateCopy& Copy, std::string_view OldDate, std::string_view OldTime,
                      const TDateChange& Change, const std::string& Zone, std::string& NewDate,
                      std::string& NewTime) {
    const TFieldEncoding Enc = EncodingOf(Copy.Kind);
    using TKind = TDateChange::TKind;
    const bool Shift = Change.Kind == TKind::Shift;
    const bool Rezone = Change.Kind == TKind::Rezone;
    const bool Each = Change.Kind == TKind::SetEach;
    // Starting from the old texts means a refusal inside the EXIF, ISO and IPTC cases returns them
    // unchanged. The length test at the end is different: it can refuse with the new texts already
    // in place.
    NewDate = std::string(OldDate);
    NewTime = std::string(OldTime);
    switch (Enc) {
    case TFieldEncoding::ExifDate: {
        const std::string Old(OldDate);
        std::string New;
        // Only a change that builds on the old value needs it to be a date. A plain set replaces
        // the text outright, so a blank or unreadable old value of the right length can still be
        // given a date.
        if (Shift || Rezone || Each) {
            ExifDateTime Check;
            if (!ParseNewDateText(Old, Check))
                return TCopyOutcome::NotADate;
            // For a shift this is the offset asked for; for a rezone RezoneMove overwrites it with
            // the difference at this photo's moment.
            std::int64_t By = Change.Offset;
            std::string ToZone;
            if (Rezone && !RezoneMove(Old, Change, By, ToZone))
                return TCopyOutcome::CannotHold;
            // The first 11 characters are the date and the blank after it. "2024:03:15 00:00:00"
            // over "2019:07:01 18:20:05" gives "2024:03:15 18:20:05".
            if (Each)
                New = Change.Text.substr(0, 11) + Old.substr(11);
            else if (ShiftDateText(Old, By, New) != TShiftOutcome::Shifted)
                return TCopyOutcome::CannotHold;
        } else {
            New = Change.Text;
        }
        NewDate = New;
        break;
    }
    case TFieldEncoding::ExifZone:
        // Without a zone there is nothing to write into an offset field. With one, the length test
        // at the end still refuses an old field of another length.
        if (Zone.empty())
            return TCopyOutcome::Same;
        NewDate = Zone;
        break;
    case TFieldEncoding::IsoDate: {
        TIsoDate D;
        if (!ParseIsoDate(OldDate, D))
            return TCopyOutcome::NotADate;
        if (Rezone) {
            // A copy in UTC holds the moment itself: the camera made it
            // from its clock and its zone, both right for the moment.
            if (D.Zone == "Z")
                return TCopyOutcome::Same;
            // Any other is the camera's clock: its local time moves to the
            // other zone's, an offset with it becomes the other zone's.
            std::int64_t By = 0;
            std::string ToZone;
            // A separate value, so that the noon put in for a day-only copy is used to find the
            // zones' offsets and never reaches D.
            TIsoDate Local = D;
            if (D.Precision < TIsoDate::TPrecision::Minute)
                Local.Hour = 12; // a day alone: its move at noon
            if (!RezoneMove(ExifText(Local), Change, By, ToZone))
                return TCopyOutcome::CannotHold;
            // A move of 0 skips the precision test. Otherwise the text must be able to show it: a
            // day-only copy refuses By = 3600, because 3600 is not a multiple of 86400.
            if (By != 0 && (!HoldsOffset(D.Precision, By) || !Move(D, By)))
                return TCopyOutcome::CannotHold;
            // Here a zone that cannot be rewritten refuses the whole copy, unlike in a shift. The
            // local time has already moved, and beside its old offset it would name another
            // moment.
            if (!D.Zone.empty()) {
                const std::string Z = ZoneOfForm(D.Zone, ToZone);
                if (Z.empty())
                    return TCopyOutcome::CannotHold;
                D.Zone = Z;
            }
        } else if (Shift) {
            // Tested before moving, since IsoDateText would silently drop the part of the move
            // that lies below the copy's precision.
            if (!HoldsOffset(D.Precision, Change.Offset))
                return TCopyOutcome::CannotHold;
            if (!Move(D, Change.Offset))
                return TCopyOutcome::CannotHold;
            // A shift with a zone writes it where the copy has a zone of
            // its length, as into the EXIF zone fields (a copy in UTC stays).
            if (const std::string Z = ZoneLike(D.Zone, Zone); !Z.empty())
                D.Zone = Z;
        } else if (Each) {
            // The row's day, the copy's own time of day: a copy in UTC is
            // turned to local time by the zone, its day taken, and back.
            std::int64_t East = 0;
            // The zone must be known before a UTC copy is touched, because its local day can
            // differ from its UTC day. For "2024-03-10T23:30:00Z" and "+02:00" the local time is
            // 01:30 on the 11th.
            const bool Utc = D.Zone == "Z";
            if (Utc && (Zone.empty() || !ZoneSeconds(Zone, East)))
                return TCopyOutcome::UtcUnknown;
            if (Utc && !Move(D, East))
                return TCopyOutcome::CannotHold;
            // Must come between the two moves. Continuing that example with the day 2024:05:20,
            // local 01:30 on the 20th goes back two hours and is written as
            // "2024-05-19T23:30:00Z".
            TakeDay(D, Change.Text);
            if (Utc && !Move(D, -East))
                return TCopyOutcome::CannotHold;
            if (const std::string Z = ZoneLike(D.Zone, Zone); !Z.empty())
                D.Zone = Z;
        } else {
            // FromExifText overwrites all six fields, so the old ones are kept to put back those
            // finer than the copy's precision. A fraction is not among the six: ".25" stays behind
            // the new second.
            const TIsoDate Was = D;
            FromExifText(Change.Text, D);
            std::string NewZone = ZoneLike(D.Zone, Zone);
            if (D.Zone == "Z") {
                // The copy keeps UTC: the local time given is turned to it
                // by the zone the set writes.
                std::int64_t East = 0;
                // Local time less the offset east gives UTC: a set of 12:00:00 with "+02:00" is
                // written as 10:00:00Z. Without a zone the conversion cannot be made, and the copy
                // is refused instead of getting local time marked as UTC.
                if (Zone.empty() || !ZoneSeconds(Zone, East))
                    return TCopyOutcome::UtcUnknown;
                if (!Move(D, -East))
                    return TCopyOutcome::CannotHold;
            } else if (!NewZone.empty()) {
                D.Zone = NewZone;
            }
            // The precision the copy has: what lies below it stays as it was.
            using P = TIsoDate::TPrecision;
            if (D.Precision < P::Minute) {
                D.Hour = Was.Hour;
                D.Minute = Was.Minute;
            }
            if (D.Precision < P::Second)
                D.Second = Was.Second;
        }
        NewDate = IsoDateText(D);
        break;
    }
    case TFieldEncoding::IptcDate: {
        TIsoDate D;
        // The date is parsed first because it replaces all of D; the time is then added to it. An
        // empty OldTime means the date has no time beside it, while one that is present but
        // malformed refuses the pair.
        if (!ParseIptcDate(OldDate, D))
            return TCopyOutcome::NotADate;
        const bool HasTime = !OldTime.empty();
        if (HasTime && !ParseIptcTime(OldTime, D))
            return TCopyOutcome::NotADate;
        if (Rezone) {
            // The camera's clock, as an XMP text without "Z".
            std::int64_t By = 0;
            std::string ToZone;
            TIsoDate Local = D;
            // As for a day-only ISO text, noon stands in for the missing time when the zones'
            // offsets are looked up.
            if (!HasTime)
                Local.Hour = 12;
            if (!RezoneMove(ExifText(Local), Change, By, ToZone))
                return TCopyOutcome::CannotHold;
            // Without a time only whole days can be written, so By must then be 0 or a multiple of
            // 86400.
            if (By != 0 && ((!HasTime && By % 86400 != 0) || !Move(D, By)))
                return TCopyOutcome::CannotHold;
            if (!D.Zone.empty()) {
                // An IPTC zone has five characters, so "+05:30" is written as "+0530". The form
                // "+h:mm" gets an empty result and refuses the copy.
                const std::string Z = ZoneLike(D.Zone, ToZone);
                if (Z.empty())
                    return TCopyOutcome::CannotHold;
                D.Zone = Z;
            }
        } else if (Shift) {
            // The same whole-day rule for a shift: 172800 moves a lone date by two days, 7200 is
            // refused.
            if (!HasTime && Change.Offset % 86400 != 0)
                return TCopyOutcome::CannotHold;
            if (!Move(D, Change.Offset))
                return TCopyOutcome::CannotHold;
            if (const std::string Z = ZoneLike(D.Zone, Zone); !Z.empty())
                D.Zone = Z;
        } else if (Each) {
            // No turn through UTC is needed as for an ISO text: ParseIptcTime accepts only
            // five-character zones, so D.Zone is never "Z" and the date is already the local one.
            TakeDay(D, Change.Text);
            if (const std::string Z = ZoneLike(D.Zone, Zone); !Z.empty())
                D.Zone = Z;
        } else {
            const std::string OldZone = D.Zone;
            FromExifText(Change.Text, D);
            D.Zone = OldZone;
            if (const std::string Z = ZoneLike(OldZone, Zone); !Z.empty())
                D.Zone = Z;
        }
        char B[16];
        std::snprintf(B, sizeof B, "%04d%02d%02d", D.Year, D.Month, D.Day);
        NewDate = B;
        // With no time text the clock part of the change is dropped and NewTime stays empty, which
        // keeps the lengths equal below.
        if (HasTime) {
            std::snprintf(B, sizeof B, "%02d%02d%02d", D.Hour, D.Minute, D.Second);
            NewTime = std::string(B) + D.Zone;
        }
        break;
    }
    case TFieldEncoding::IptcTime:
    case TFieldEncoding::Md5Digest:
    case TFieldEncoding::Crc32:
        // A time goes with its date; a digest with its block.
        return TCopyOutcome::Same;
    // A binary count is planned elsewhere and returns its own outcome, so the length test below
    // does not apply to it.
    case TFieldEncoding::QtCount:
        return PlanCountCopy(Copy, OldDate, Change, Zone, NewDate);
    }
    // Each new text must have exactly the old one's length. Setting a 19-character date over an
    // EXIF text that held only "2024:03:15" ends here with CannotHold.
    if (NewDate.size() != OldDate.size() || NewTime.size() != OldTime.size())
        return TCopyOutcome::CannotHold;
    return NewDate == OldDate && NewTime == OldTime ? TCopyOutcome::Same : TCopyOutcome::Changed;
}

// Gives a copy's value as an EXIF date text on the local clock, or false when it has none: it is
// in UTC, is too coarse, does not parse, or is of an encoding without a date of its own. For the
// EXIF encoding Local is filled even when the result is false.
bool CopyClockText(const TDateCopy& Copy, std::string_view OldDate, std::string_view OldTime,
                   std::string& Local) {
    TIsoDate D;
    switch (EncodingOf(Copy.Kind)) {
    case TFieldEncoding::ExifDate: {
        ExifDateTime Check;
        Local = std::string(OldDate);
        return ParseNewDateText(Local, Check);
    }
    case TFieldEncoding::IsoDate:
        // Seconds are required because the EXIF text has a place for them and an invented value
        // would look like a real one. A fraction or an offset is dropped.
        if (!ParseIsoDate(OldDate, D) || D.Zone == "Z" ||
            D.Precision < TIsoDate::TPrecision::Second)
            return false;
        break;
    case TFieldEncoding::IptcDate:
        // Both parts are needed: an empty OldTime has the wrong length for ParseIptcTime, so a
        // lone date gives false.
        if (!ParseIptcDate(OldDate, D) || !ParseIptcTime(OldTime, D))
            return false;
        break;
    case TFieldEncoding::QtCount: {
        std::uint64_t Count = 0;
        if (Copy.Utc || !QtCountOf(OldDate, Count))
            return false;
        Local = QtCountText(Count, false);
        // An empty text from QtCountText is treated as no date.
        return !Local.empty();
    }
    default:
        return false;
    }
    Local = ExifText(D);
    return true;
}

// Gives the reason a copy was not changed, as a clause to put into a message. Changed and Same
// need no reason and give the empty text, as does a value outside the enumerators. The texts are
// literals, so the caller frees nothing.
const char* CopyOutcomeWords(TCopyOutcome Outcome) {
    switch (Outcome) {
    case TCopyOutcome::Changed:
    case TCopyOutcome::Same:
        return "";
    case TCopyOutcome::CannotHold:
        return "its precision or length cannot hold the change";
    case TCopyOutcome::NotADate:
        return "it holds no date";
    case TCopyOutcome::UtcUnknown:
        return "it is in UTC and the zone of the new time is not known (give --tz)";
    case TCopyOutcome::BeyondBox:
        return "a QuickTime box of version 0 holds no time after 2040-02-06 06:28:15 or before "
               "1904";
    case TCopyOutcome::StaleCrc:
        return "the CRC of its PNG chunk did not match the chunk";
    }
    return "";
}

// Unlike the outcome words, No has a text here, since it describes a copy that is written; the
// others say why a copy is left as it is.
const char* CopyKeptWords(TCopyKept Kept) {
    switch (Kept) {
    case TCopyKept::No:
        return "written by set and shift";
    case TCopyKept::GpsUtc:
        return "kept (GPS time is UTC)";
    case TCopyKept::MakerNote:
        return "kept (a maker note)";
    case TCopyKept::NotAText:
        return "kept (not a date text)";
    case TCopyKept::AcrossExtents:
        return "kept (it lies across two extents of its item)";
    case TCopyKept::NotInPlace:
        return "kept (not stored as plain bytes in the file)";
    case TCopyKept::FreeText:
        return "kept (a text of no fixed date form)";
    case TCopyKept::PngTimeUtc:
        return "kept (the PNG time of the last change, in UTC)";
    }
    return "";
}

// ---- MD5 (RFC 1321) --------------------------------------------------------

namespace {

constexpr std::array<std::uint32_t, 64> Md5K = [] {
    // floor(abs(sin(i + 1)) * 2^32), as the RFC tabulates it.
    return std::array<std::uint32_t, 64>{
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
}();

// One row for each round of 16 steps; within a row the same four rotation amounts repeat.
constexpr int Md5S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                          5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                          4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                          6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// C must be 1 to 31, since with 0 the right shift would be by 32, which is undefined for a 32-bit
// value. The amounts in Md5S run from 4 to 23.
std::uint32_t Rotl(std::uint32_t X, int C) {
    return (X << C) | (X >> (32 - C));
}

} // namespace

// Returns the 16 raw digest bytes, not hexadecimal text. Data is copied so that the padding can be
// appended to it.
std::string Md5Of(std::string_view Data) {
    std::uint32_t H[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string M(Data);
    const std::uint64_t Bits = std::uint64_t(Data.size()) * 8;
    // The padding is one 0x80 byte, zeros up to 56 modulo 64, then the bit length in eight bytes,
    // lowest first. Three bytes of data get 52 zeros and fill one block; 56 bytes no longer leave
    // room for the length and take a second block.
    M += char(0x80);
    while (M.size() % 64 != 56)
        M += char(0);
    for (int I = 0; I < 8; ++I)
        M += char(std::uint8_t(Bits >> (8 * I)));
    for (std::size_t Block = 0; Block < M.size(); Block += 64) {
        std::uint32_t W[16];
        for (int I = 0; I < 16; ++I) {
            // Read as unsigned bytes, because a plain char may be signed and a byte from 0x80 up
            // would then spread its sign over the higher bits of the word.
            const auto* P = reinterpret_cast<const std::uint8_t*>(M.data() + Block + 4 * I);
            W[I] = std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) |
                   (std::uint32_t(P[3]) << 24);
        }
        std::uint32_t A = H[0], B = H[1], C = H[2], D = H[3];
        for (int I = 0; I < 64; ++I) {
            std::uint32_t F;
            int G;
            // Each round has its own mixing function F and its own order G of the 16 words: the
            // second starts with words 1 and 6, the third with 5 and 8, the fourth with 0 and 7.
            if (I < 16) {
                F = (B & C) | (~B & D);
                G = I;
            } else if (I < 32) {
                F = (D & B) | (~D & C);
                G = (5 * I + 1) % 16;
            } else if (I < 48) {
                F = B ^ C ^ D;
                G = (3 * I + 5) % 16;
            } else {
                F = C ^ (B | ~D);
                G = (7 * I) % 16;
            }
            // D is saved before the words move along, and A keeps its old value until B has been
            // computed from it, so this order must stay.
            const std::uint32_t Next = D;
            D = C;
            C = B;
            B = B + Rotl(A + F + Md5K[std::size_t(I)] + W[G], Md5S[I]);
            A = Next;
        }
        H[0] += A;
        H[1] += B;
        H[2] += C;
        H[3] += D;
    }
    std::string Out;
    // Each word goes out lowest byte first, matching how the input words were read.
    for (const std::uint32_t V : H)
        for (int I = 0; I < 4; ++I)
            Out += char(std::uint8_t(V >> (8 * I)));
    return Out;
}

// ---- CRC-32 (PNG) ----------------------------------------------------------

std::string PngCrcOf(std::string_view Data) {
    // Built once, on the first call; C++ makes this initialisation safe between threads. Each
    // entry is the effect of eight single-bit steps: for N = 128, seven shifts leave 1, and the
    // eighth gives 0xEDB88320.
    static const auto Table = [] {
        std::array<std::uint32_t, 256> T{};
        for (std::uint32_t N = 0; N < 256; ++N) {
            std::uint32_t C = N;
            for (int K = 0; K < 8; ++K)
                C = (C & 1) != 0 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
            T[N] = C;
        }
        return T;
    }();
    // The register starts with all bits set and is inverted at the end, so empty data gives four
    // zero bytes.
    std::uint32_t C = 0xFFFFFFFFu;
    for (const char B : Data)
        C = Table[(C ^ std::uint8_t(B)) & 0xFF] ^ (C >> 8);
    C ^= 0xFFFFFFFFu;
    std::string Out(4, '\0');
    // Highest byte first, the order PNG stores its numbers in and the opposite of the MD5 above.
    for (int I = 0; I < 4; ++I)
        Out[std::size_t(I)] = char(std::uint8_t(C >> (24 - 8 * I)));
    return Out;
}

// Returns 4 bytes for a CRC kind and 16 for anything else, since MD5 is the fallback. A new kind
// with another checksum needs its own branch here.
std::string DigestOf(TFieldKind Kind, std::string_view Data) {
    return EncodingOf(Kind) == TFieldEncoding::Crc32 ? PngCrcOf(Data) : Md5Of(Data);
}
