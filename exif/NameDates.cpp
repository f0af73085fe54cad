#include "exif/NameDates.h"

#include "exif/MyExif.h"
#include "exif/PhotoDates.h"

#include <cctype>
#include <cstdio>

namespace {

struct TForm {
    const char* Pattern;
    bool DateOnly;
};

// The forms of NameDates.h, in its order. %Y four digits of the year; %m,
// %d, %H, %M, %S two digits each; %I two digits of a 12-hour clock and %p
// its AM or PM; %# one digit that is not read. Any other character stands
// for itself (letters in either case; a space for any of the blanks).
constexpr TForm Forms[] = {
    {"IMG_%Y%m%d_%H%M%S", false},
    {"VID_%Y%m%d_%H%M%S", false},
    {"PXL_%Y%m%d_%H%M%S%#%#%#", false},
    {"PANO_%Y%m%d_%H%M%S", false},
    {"MVIMG_%Y%m%d_%H%M%S", false},
    {"DJI_%Y%m%d%H%M%S", false},
    {"%Y%m%d_%H%M%S", false},
    {"%Y%m%d%H%M%S", false},
    {"%Y-%m-%d %H.%M.%S", false},
    {"%Y-%m-%d_%H-%M-%S", false},
    {"Screenshot_%Y%m%d-%H%M%S", false},
    {"Screenshot_%Y-%m-%d-%H-%M-%S", false},
    {"Screenshot %Y-%m-%d at %I.%M.%S %p", false},
    {"Screenshot %Y-%m-%d at %H.%M.%S", false},
    {"Screen Shot %Y-%m-%d at %I.%M.%S %p", false},
    {"Screen Shot %Y-%m-%d at %H.%M.%S", false},
    {"Screenshot from %Y-%m-%d %H-%M-%S", false},
    {"Screenshot %Y-%m-%d %H%M%S", false},
    {"signal-%Y-%m-%d-%H%M%S", false},
    {"signal-%Y-%m-%d-%H-%M-%S", false},
    {"WhatsApp Image %Y-%m-%d at %H.%M.%S", false},
    {"PHOTO-%Y-%m-%d-%H-%M-%S", false},
    {"IMG-%Y%m%d-WA%#%#%#%#", true},
    {"VID-%Y%m%d-WA%#%#%#%#", true},
};

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

char Lower(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

// N digits at Pos into Value; Pos moves past them.
bool Digits(std::string_view Name, std::size_t& Pos, int N, int& Value) {
    if (Pos + std::size_t(N) > Name.size())
        return false;
    Value = 0;
    for (int I = 0; I < N; ++I) {
        const char C = Name[Pos + std::size_t(I)];
        if (!IsDigit(C))
            return false;
        Value = Value * 10 + (C - '0');
    }
    Pos += std::size_t(N);
    return true;
}

// A blank at Pos: a space, or U+00A0 or U+202F in UTF-8.
bool Blank(std::string_view Name, std::size_t& Pos) {
    if (Pos < Name.size() && Name[Pos] == ' ') {
        ++Pos;
        return true;
    }
    for (const std::string_view B :
         {std::string_view("\xC2\xA0"), std::string_view("\xE2\x80\xAF")})
        if (Name.substr(Pos, B.size()) == B) {
            Pos += B.size();
            return true;
        }
    return false;
}

bool Match(std::string_view Pattern, std::string_view Name, ExifDateTime& D) {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Hour12 = -1;
    int Pm = -1;
    std::size_t Pos = 0;
    for (std::size_t P = 0; P < Pattern.size(); ++P) {
        const char C = Pattern[P];
        if (C == ' ') {
            if (!Blank(Name, Pos))
                return false;
            continue;
        }
        if (C != '%') {
            if (Pos >= Name.size() || Lower(Name[Pos]) != Lower(C))
                return false;
            ++Pos;
            continue;
        }
        int Ignored = 0;
        bool Ok = false;
        switch (Pattern[++P]) {
        case 'Y':
            Ok = Digits(Name, Pos, 4, Year);
            break;
        case 'm':
            Ok = Digits(Name, Pos, 2, Month);
            break;
        case 'd':
            Ok = Digits(Name, Pos, 2, Day);
            break;
        case 'H':
            Ok = Digits(Name, Pos, 2, Hour);
            break;
        case 'I':
            Ok = Digits(Name, Pos, 2, Hour12) && Hour12 >= 1 && Hour12 <= 12;
            break;
        case 'M':
            Ok = Digits(Name, Pos, 2, Minute);
            break;
        case 'S':
            Ok = Digits(Name, Pos, 2, Second);
            break;
        case '#':
            Ok = Digits(Name, Pos, 1, Ignored);
            break;
        case 'p':
            if (Pos + 2 <= Name.size() && Lower(Name[Pos + 1]) == 'm' &&
                (Lower(Name[Pos]) == 'a' || Lower(Name[Pos]) == 'p')) {
                Pm = Lower(Name[Pos]) == 'p' ? 1 : 0;
                Pos += 2;
                Ok = true;
            }
            break;
        default:
            break;
        }
        if (!Ok)
            return false;
    }
    // The name goes on with anything but a digit: a longer number is
    // another form (or none).
    if (Pos < Name.size() && IsDigit(Name[Pos]))
        return false;
    // Nor with AM or PM after a 24-hour form: "13.20.30 PM" is no time.
    if (Hour12 < 0) {
        std::size_t After = Pos;
        if (Blank(Name, After) && After + 2 <= Name.size() && Lower(Name[After + 1]) == 'm' &&
            (Lower(Name[After]) == 'a' || Lower(Name[After]) == 'p') &&
            (After + 2 == Name.size() ||
             !std::isalpha(static_cast<unsigned char>(Name[After + 2]))))
            return false;
    }
    if (Hour12 >= 0)
        Hour = Hour12 % 12 + (Pm == 1 ? 12 : 0);
    char Text[32];
    std::snprintf(Text, sizeof Text, "%04d:%02d:%02d %02d:%02d:%02d", Year, Month, Day, Hour,
                  Minute, Second);
    return ParseNewDateText(Text, D);
}

} // namespace

bool DateFromFileName(std::string_view Path, TNameDate& Date) {
    const std::size_t Slash = Path.rfind('/');
    const std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
    for (std::size_t I = 0; I < std::size(Forms); ++I) {
        ExifDateTime D;
        if (!Match(Forms[I].Pattern, Name, D))
            continue;
        if (Forms[I].DateOnly)
            D.Hour = D.Minute = D.Second = 0;
        Date.Text = NewDateText(D);
        Date.DateOnly = Forms[I].DateOnly;
        Date.Form = int(I);
        return true;
    }
    return false;
}
