// The table of field kinds and the codecs of their encodings.
#include "exif/DateField.h"

#include "exif/DateShift.h"
#include "exif/PhotoDates.h"

const TFieldInfo FieldTable[FieldKindCount] = {
    {TFieldKind::DateTimeOriginal, "DateTimeOriginal", TDateRole::Original, false,
     TFieldEncoding::ExifDate, true, true},
    {TFieldKind::DateTime, "DateTime", TDateRole::Modified, false, TFieldEncoding::ExifDate, true,
     true},
    {TFieldKind::DateTimeDigitized, "DateTimeDigitized", TDateRole::Digitized, false,
     TFieldEncoding::ExifDate, true, true},
    {TFieldKind::OffsetTimeOriginal, "OffsetTimeOriginal", TDateRole::Original, true,
     TFieldEncoding::ExifZone, true, true},
    {TFieldKind::OffsetTime, "OffsetTime", TDateRole::Modified, true, TFieldEncoding::ExifZone,
     true, true},
    {TFieldKind::OffsetTimeDigitized, "OffsetTimeDigitized", TDateRole::Digitized, true,
     TFieldEncoding::ExifZone, true, true},
};

const TFieldInfo* FieldInfoOf(TFieldKind Kind) {
    const auto N = static_cast<std::uint8_t>(Kind);
    return N < FieldKindCount ? &FieldTable[N] : nullptr;
}

const char* FieldName(TFieldKind Kind) {
    const TFieldInfo* I = FieldInfoOf(Kind);
    return I != nullptr ? I->Name : "";
}

bool IsZoneKind(TFieldKind Kind) {
    const TFieldInfo* I = FieldInfoOf(Kind);
    return I != nullptr && I->Zone;
}

TFieldKind FieldKindOf(std::uint8_t Number) {
    return Number < FieldKindCount ? static_cast<TFieldKind>(Number) : TFieldKind::None;
}

int EncodedLength(TFieldEncoding Encoding) {
    switch (Encoding) {
    case TFieldEncoding::ExifDate:
        return DateTextLen;
    case TFieldEncoding::ExifZone:
        return ZoneTextLen;
    }
    return 0;
}

TFieldEncoding EncodingOf(TFieldKind Kind) {
    const TFieldInfo* I = FieldInfoOf(Kind);
    return I != nullptr ? I->Encoding : TFieldEncoding::ExifDate;
}

bool FieldTextValid(TFieldEncoding Encoding, std::span<const std::uint8_t> Text) {
    if (Text.size() != std::size_t(EncodedLength(Encoding)))
        return false;
    switch (Encoding) {
    case TFieldEncoding::ExifDate:
        return IsDateFieldText(Text);
    case TFieldEncoding::ExifZone: {
        // IsZoneField checks the zero byte after the text as well.
        std::uint8_t Field[ZoneFieldLen] = {};
        for (int I = 0; I < ZoneTextLen; ++I)
            Field[I] = Text[std::size_t(I)];
        return IsZoneField(Field);
    }
    }
    return false;
}

bool FieldTextValid(TFieldEncoding Encoding, std::string_view Text) {
    return FieldTextValid(
        Encoding, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(Text.data()),
                                                Text.size()));
}
