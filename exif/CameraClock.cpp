/*
 * Builds and compares the text that names a camera, and picks the date text a reference photo is
 * measured from. CameraKeyOf goes through CameraKey, so blanks are trimmed in one place;
 * SameCamera trims nothing and expects both keys already in that form.
 */
#include "exif/CameraClock.h"

namespace {

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && Text.front() == ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ')
        Text.remove_suffix(1);
    return Text;
}

char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

} // namespace

std::string CameraKey(std::string_view Make, std::string_view Model) {
    const std::string_view A = Trimmed(Make), B = Trimmed(Model);
    std::string Key(A);
    if (!A.empty() && !B.empty())
        Key += ' ';
    Key += B;
    return Key;
}

std::string CameraKeyOf(const ExifInfo& Info) {
    return CameraKey(Info.Rec.Maker, Info.Rec.Model);
}

bool SameCamera(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (AsciiLower(A[I]) != AsciiLower(B[I]))
            return false;
    return true;
}

const std::string* ReferenceDate(const TDateTexts& Texts) {
    ExifDateTime D;
    // The list holds addresses inside Texts, so the returned pointer lives only as long as the
    // caller's object.
    for (const std::string* Text : {&Texts.Original, &Texts.DateTime})
        if (ParseNewDateText(*Text, D))
            return Text;
    return nullptr;
}
