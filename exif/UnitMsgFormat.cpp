// The value formats of the information text: rationals, the shutter speed,
// the file size and the date-time in the user's locale.
//
// Decimal texts are made from the exact quotient in integers (no binary
// floating point), rounded to the nearest with halves to even, and always
// written with "." whatever the process's numeric locale.
#include "exif/UnitMsg.h"

#include <cstdio>

#include "util/MyCommon.h"
#include "util/MyFileUty.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace {

std::int64_t Pow10(int N) {
    std::int64_t P = 1;
    while (N-- > 0)
        P *= 10;
    return P;
}

// Q = A / B rounded to the nearest integer, halves to even; A >= 0, B > 0.
std::int64_t DivRoundEven(std::int64_t A, std::int64_t B) {
    std::int64_t Q = A / B;
    const std::int64_t R2 = (A % B) * 2;
    if (R2 > B || (R2 == B && Q % 2 != 0))
        ++Q;
    return Q;
}

// A / B with Decimals digits after the point; B != 0. |A| and |B| stay
// below 2^32 here, so A x 10^Decimals fits 64 bits for Decimals <= 6.
std::string FixedText(std::int64_t A, std::int64_t B, int Decimals) {
    if (B < 0) {
        A = -A;
        B = -B;
    }
    const bool Negative = A < 0;
    const std::int64_t Scale = Pow10(Decimals);
    const std::int64_t Q = DivRoundEven((Negative ? -A : A) * Scale, B);
    std::string Text = Negative && Q != 0 ? "-" : "";
    Text += std::to_string(Q / Scale);
    if (Decimals > 0) {
        std::string Frac = std::to_string(Q % Scale);
        // Appended piece by piece: GCC 12 raises a false -Wrestrict alarm on
        // a literal added to a temporary string in Release builds.
        Text += '.';
        Text.append(static_cast<std::size_t>(Decimals) - Frac.size(), '0');
        Text += Frac;
    }
    return Text;
}

// The 64 primes from 2 to 311: the only common factors the shutter text
// cancels.
constexpr int Primes[64] = {2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,
                            43,  47,  53,  59,  61,  67,  71,  73,  79,  83,  89,  97,  101,
                            103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167,
                            173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239,
                            241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311};

// The formats of the user's locale for LC_TIME (LC_ALL, then LC_TIME, then
// LANG, as setlocale would pick them), read from the environment at each
// call so that the process's global locale is left alone. The C and POSIX
// locales express no preference, and their "%m/%d/%y" hides the century;
// for them (and when the named locale is not installed) the program's home
// formats apply: year/month/day and 24-hour time. Japanese desktops write
// this field in the same numeric form ("2019/06/15 10:20:30"), and glibc's
// Japanese "2019年06月15日 10時20分30秒" does not fit the panel's column: the
// home formats serve Japanese too.
constexpr const char* HomeDateFormat = "%Y/%m/%d";
constexpr const char* HomeTimeFormat = "%H:%M:%S";

std::string UserTimeLocaleName() {
    for (const char* Name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value)
            return Value;
    }
    return std::string();
}

bool IsPlainCLocale(std::string_view Name) {
    return Name.empty() || Name == "C" || Name == "POSIX" || Name.starts_with("C.");
}

// "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP@..." and the like.
bool IsJapaneseLocale(std::string_view Name) {
    return Name.starts_with("ja") &&
           (Name.size() == 2 || Name[2] == '_' || Name[2] == '.' || Name[2] == '@');
}

// Time Format with ".Fraction" right after its seconds, wherever the
// locale puts them ("%r" and "%T" spelt out first); at the end when the
// format shows no seconds.
std::string WithFraction(std::string Format, const std::string& AmPmFormat,
                         const std::string& Fraction) {
    auto ReplaceAll = [&Format](std::string_view What, const std::string& By) {
        for (std::size_t At = Format.find(What); At != std::string::npos;
             At = Format.find(What, At + By.size()))
            Format.replace(At, What.size(), By);
    };
    ReplaceAll("%r", AmPmFormat.empty() ? std::string("%I:%M:%S %p") : AmPmFormat);
    ReplaceAll("%T", "%H:%M:%S");
    const std::size_t Seconds = Format.find("%S");
    if (Seconds == std::string::npos)
        return Format + "." + Fraction;
    Format.insert(Seconds + 2, "." + Fraction);
    return Format;
}

std::string FormatTm(const char* Format, const std::tm& T, locale_t Loc) {
    char Buf[256];
    const std::size_t N = Loc ? strftime_l(Buf, sizeof Buf, Format, &T, Loc)
                              : std::strftime(Buf, sizeof Buf, Format, &T);
    return std::string(Buf, N);
}

} // namespace

std::string RationalText(std::int64_t A, std::int64_t B) {
    if (B == 0)
        return "N/A";
    return FixedText(A, B, 1);
}

std::string ShutterText(std::int32_t Num, std::int32_t Den) {
    // 64-bit throughout: a 32-bit INT_MIN / -1 or % -1 would overflow.
    std::int64_t A = Num;
    std::int64_t B = Den;
    if (B == 0)
        return "N/A";
    if (A == 0)
        return "0";
    if (A >= B)
        return FixedText(A, B, 1);
    if (B % A == 0)
        return "1/" + std::to_string(B / A);
    // A long exposure fraction with big terms (10000/1234567): keep only the
    // rounded reciprocal.
    if (A >= 10000 && B >= 100000) {
        B = DivRoundEven(B, A);
        A = 1;
    }
    std::int64_t P = A;
    std::int64_t Q = B;
    for (const int Prime : Primes) {
        while (P % Prime == 0 && Q % Prime == 0) {
            P /= Prime;
            Q /= Prime;
        }
    }
    if (Q == 1)
        return std::to_string(P);
    // Denominators that are not a multiple of 60 are shown in thousandths,
    // shortened by at most two zeros (10/13 -> 76/100, 3/8 -> 375/1000).
    if (B % 60 != 0) {
        if (Q < 1000)
            P *= 1000 / Q;
        Q = 1000;
        for (int I = 0; I < 2 && P % 10 == 0; ++I) {
            P /= 10;
            Q /= 10;
        }
    }
    return std::to_string(P) + "/" + std::to_string(Q);
}

std::string FileSizeText(std::int32_t FileSize) {
    const std::int64_t Size = FileSize > 0 ? FileSize : 0;
    std::string Text = std::to_string((Size + 1023) / 1024) + " KB";
    constexpr std::int64_t MB = 1048576;
    if (Size > MB) // more than exactly 1 MB
        Text += "  " + FixedText(Size, MB, 2) + " MB";
    return Text;
}

namespace {

std::string FieldsText(const TDateTimeFields& F, int SubSec) {
    std::tm T{};
    T.tm_year = F.Year - 1900;
    T.tm_mon = F.Month - 1;
    T.tm_mday = F.Day;
    T.tm_hour = F.Hour;
    T.tm_min = F.Minute;
    T.tm_sec = F.Second;
    T.tm_isdst = 0;
    // Weekday and day of the year, for formats that name them.
    std::tm Norm = T;
    if (timegm(&Norm) != static_cast<std::time_t>(-1)) {
        T.tm_wday = Norm.tm_wday;
        T.tm_yday = Norm.tm_yday;
    }

    const std::string Name = UserTimeLocaleName();
    locale_t Loc = IsPlainCLocale(Name) || IsJapaneseLocale(Name)
                       ? static_cast<locale_t>(nullptr)
                       : newlocale(LC_TIME_MASK, Name.c_str(), static_cast<locale_t>(nullptr));
    std::string DateFormat = HomeDateFormat;
    std::string TimeFormat = HomeTimeFormat;
    std::string AmPmFormat;
    if (Loc) {
        const char* D = nl_langinfo_l(D_FMT, Loc);
        const char* Tf = nl_langinfo_l(T_FMT, Loc);
        if (D && *D && Tf && *Tf) {
            DateFormat = D;
            TimeFormat = Tf;
        }
        if (const char* A = nl_langinfo_l(T_FMT_AMPM, Loc))
            AmPmFormat = A;
    }
    std::string Text = FormatTm(DateFormat.c_str(), T, Loc);
    const bool Midnight = F.Hour == 0 && F.Minute == 0 && F.Second == 0;
    if (!Midnight && SubSec > 0)
        TimeFormat = WithFraction(TimeFormat, AmPmFormat, std::to_string(SubSec));
    if (!Midnight)
        Text.append(" ").append(FormatTm(TimeFormat.c_str(), T, Loc));
    else if (SubSec > 0)
        Text.append(".").append(std::to_string(SubSec));
    if (Loc)
        freelocale(Loc);
    return Text;
}

} // namespace

std::string DateTimeText(std::uint32_t FileDate, int SubSec) {
    double When = 0;
    TDateTimeFields F;
    if (!TryFileDateToDateTime(FileDate, When) || !DecodeDateTime(When, F))
        return std::string();
    return FieldsText(F, SubSec);
}

std::string DateTimeText(const ExifDateTime& Date, int SubSec) {
    TDateTimeFields F;
    F.Year = Date.Year;
    F.Month = Date.Month;
    F.Day = Date.Day;
    F.Hour = Date.Hour;
    F.Minute = Date.Minute;
    F.Second = Date.Second;
    return DateTimeText(F, SubSec);
}

std::string DateTimeText(const TDateTimeFields& Date, int SubSec) {
    double When = 0;
    if (!TryEncodeDateTime(Date, When))
        return std::string();
    return FieldsText(Date, SubSec);
}

std::string ExifDateText(const std::string& Text) {
    TDateTimeFields F;
    if (Text.size() != 19 ||
        std::sscanf(Text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &F.Year, &F.Month, &F.Day, &F.Hour,
                    &F.Minute, &F.Second) != 6 ||
        F.Year < 1 || F.Month < 1 || F.Month > 12 || F.Day < 1 || F.Day > 31 || F.Hour > 23 ||
        F.Minute > 59 || F.Second > 59)
        return std::string();
    return FieldsText(F, 0);
}

std::string DurationText(double Seconds) {
    if (!(Seconds > 0) || Seconds >= 1e7)
        return std::string();
    const auto Total = static_cast<long long>(Seconds + 0.5);
    char Buf[32];
    if (Total >= 3600)
        std::snprintf(Buf, sizeof Buf, "%lld:%02lld:%02lld", Total / 3600, Total / 60 % 60,
                      Total % 60);
    else
        std::snprintf(Buf, sizeof Buf, "%lld:%02lld", Total / 60, Total % 60);
    return Buf;
}

int RotationItem(int Orientation) {
    switch (Orientation) {
    case 1:
    case 2:
    case 3:
    case 4:
        return Orientation;
    case 5:
        return 7;
    case 6:
        return 8;
    case 7:
        return 5;
    case 8:
        return 6;
    default:
        return 1;
    }
}
