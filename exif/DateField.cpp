// The table of field kinds and the codecs of their encodings.
#include "exif/DateField.h"

#include "exif/DateCopies.h"
#include "exif/DateShift.h"
#include "exif/PhotoDates.h"
#include "exif/QuickTimeDates.h"

// Maps each field kind to its role, encoding and write flags, and checks whether raw bytes are a
// valid text of an encoding. The kind queries go through FieldInfoOf, which reads the constant
// table, so the row order matters: kinds 0 to 24 sit at the index equal to their number and are
// found directly, while later ones need a scan. Validation runs in two stages, first the length
// through EncodedLengthFits, then the content through the parser or check for that encoding.
// Nothing here keeps mutable state, so calls can come in any order.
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
    // XMP, by the roles the Metadata Working Group gives them: xmp:CreateDate
    // is the digitizing, xmp:ModifyDate and the metadata's own date the
    // change, exif:DateTimeOriginal and photoshop:DateCreated the shot.
    {TFieldKind::XmpCreateDate, "xmp:CreateDate", TDateRole::Digitized, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::XmpModifyDate, "xmp:ModifyDate", TDateRole::Modified, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::XmpMetadataDate, "xmp:MetadataDate", TDateRole::Modified, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::XmpDateTimeOriginal, "exif:DateTimeOriginal", TDateRole::Original, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::XmpDateTimeDigitized, "exif:DateTimeDigitized", TDateRole::Digitized, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::XmpTiffDateTime, "tiff:DateTime", TDateRole::Modified, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::XmpDateCreated, "photoshop:DateCreated", TDateRole::Original, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::IptcDateCreated, "2:55 DateCreated", TDateRole::Original, false,
     TFieldEncoding::IptcDate, true, true},
    {TFieldKind::IptcTimeCreated, "2:60 TimeCreated", TDateRole::Original, false,
     TFieldEncoding::IptcTime, true, true},
    {TFieldKind::IptcDigitalCreationDate, "2:62 DigitalCreationDate", TDateRole::Digitized, false,
     TFieldEncoding::IptcDate, true, true},
    {TFieldKind::IptcDigitalCreationTime, "2:63 DigitalCreationTime", TDateRole::Digitized, false,
     TFieldEncoding::IptcTime, true, true},
    // Renewed with the IPTC bytes it covers, never set or shifted itself.
    {TFieldKind::IptcDigest, "IPTCDigest", TDateRole::Modified, false, TFieldEncoding::Md5Digest,
     false, false},
    {TFieldKind::MpfDateTimeOriginal, "DateTimeOriginal", TDateRole::Original, false,
     TFieldEncoding::ExifDate, true, true},
    {TFieldKind::MpfDateTime, "DateTime", TDateRole::Modified, false, TFieldEncoding::ExifDate,
     true, true},
    {TFieldKind::MpfDateTimeDigitized, "DateTimeDigitized", TDateRole::Digitized, false,
     TFieldEncoding::ExifDate, true, true},
    {TFieldKind::MpfOffsetTimeOriginal, "OffsetTimeOriginal", TDateRole::Original, true,
     TFieldEncoding::ExifZone, true, true},
    {TFieldKind::MpfOffsetTime, "OffsetTime", TDateRole::Modified, true, TFieldEncoding::ExifZone,
     true, true},
    {TFieldKind::MpfOffsetTimeDigitized, "OffsetTimeDigitized", TDateRole::Digitized, true,
     TFieldEncoding::ExifZone, true, true},
    {TFieldKind::Ifd1DateTime, "IFD1 DateTime", TDateRole::Modified, false,
     TFieldEncoding::ExifDate, true, true},
    {TFieldKind::PngChunkCrc, "PNG chunk CRC", TDateRole::Modified, false, TFieldEncoding::Crc32,
     true, true},
    {TFieldKind::QtCreateDate, "CreateDate", TDateRole::Original, false, TFieldEncoding::QtCount,
     true, true},
    {TFieldKind::QtModifyDate, "ModifyDate", TDateRole::Modified, false, TFieldEncoding::QtCount,
     true, true},
    {TFieldKind::QtTrackCreateDate, "TrackCreateDate", TDateRole::Original, false,
     TFieldEncoding::QtCount, true, true},
    {TFieldKind::QtTrackModifyDate, "TrackModifyDate", TDateRole::Modified, false,
     TFieldEncoding::QtCount, true, true},
    {TFieldKind::QtMediaCreateDate, "MediaCreateDate", TDateRole::Original, false,
     TFieldEncoding::QtCount, true, true},
    {TFieldKind::QtMediaModifyDate, "MediaModifyDate", TDateRole::Modified, false,
     TFieldEncoding::QtCount, true, true},
    {TFieldKind::QtCreationDate, "CreationDate", TDateRole::Original, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::QtContentCreateDate, "ContentCreateDate", TDateRole::Original, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::DngPreviewDateTime, "PreviewDateTime", TDateRole::Modified, false,
     TFieldEncoding::IsoDate, true, true},
    {TFieldKind::Ifd0DateTimeOriginal, "IFD0 DateTimeOriginal", TDateRole::Original, false,
     TFieldEncoding::ExifDate, true, true},
    {TFieldKind::Ifd0DateTimeDigitized, "IFD0 DateTimeDigitized", TDateRole::Digitized, false,
     TFieldEncoding::ExifDate, true, true},
};

// Tries the kind's number as an index first and falls back to a linear search, so a row placed out
// of step costs time but still gives the right answer.
const TFieldInfo* FieldInfoOf(TFieldKind Kind) {
    const auto N = static_cast<std::uint8_t>(Kind);
    // Both tests are needed. The bound stops a read past the table, and the comparison rejects a
    // row that belongs to another kind: PngChunkCrc is 30, but index 30 holds QtMediaCreateDate
    // (44), so the scan has to find it at index 25.
    if (N < FieldKindCount && FieldTable[N].Kind == Kind)
        return &FieldTable[N];
    // The kinds past the consecutive ones (the video boxes from 40 on).
    for (const TFieldInfo& Row : FieldTable)
        if (Row.Kind == Kind)
            return &Row;
    // None (0xFF) ends here, as do gaps in the numbering such as 25 or 39, so callers must test
    // for null.
    return nullptr;
}

const char* FieldName(TFieldKind Kind) {
    const TFieldInfo* I = FieldInfoOf(Kind);
    return I != nullptr ? I->Name : "";
}

// A kind without a row counts as no zone.
bool IsZoneKind(TFieldKind Kind) {
    const TFieldInfo* I = FieldInfoOf(Kind);
    return I != nullptr && I->Zone;
}

// Any byte may be cast, because the enum has a fixed 8-bit underlying type; the table lookup then
// decides whether the number is a real kind. A journal byte of 29 therefore becomes None instead
// of an enum value with no row.
TFieldKind FieldKindOf(std::uint8_t Number) {
    const auto Kind = static_cast<TFieldKind>(Number);
    return Kind != TFieldKind::None && FieldInfoOf(Kind) != nullptr ? Kind : TFieldKind::None;
}

// Zero means that no single length exists, not that the field is empty. Code that needs to accept
// or reject a length should ask EncodedLengthFits, which handles those encodings itself.
int EncodedLength(TFieldEncoding Encoding) {
    switch (Encoding) {
    case TFieldEncoding::ExifDate:
        return DateTextLen;
    case TFieldEncoding::ExifZone:
        return ZoneTextLen;
    case TFieldEncoding::IsoDate:
        return 0;
    case TFieldEncoding::IptcDate:
        return 8;
    case TFieldEncoding::IptcTime:
        return 0;
    case TFieldEncoding::Md5Digest:
        return 16;
    case TFieldEncoding::Crc32:
        return 4;
    case TFieldEncoding::QtCount:
        return 0;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return 0;
}

bool EncodedLengthFits(TFieldEncoding Encoding, std::size_t Length) {
    switch (Encoding) {
    case TFieldEncoding::IsoDate:
        // "YYYY" up to a date, a time with a fraction and a zone.
        return Length >= 4 && Length <= std::size_t(MaxEncodedLength);
    // The two forms are hhmmss (6) and hhmmss±hhmm (11); a length between them, such as 9, is
    // refused.
    case TFieldEncoding::IptcTime:
        return Length == 6 || Length == 11;
    case TFieldEncoding::QtCount:
        return Length == 4 || Length == 8;
    // Fixed-length encodings need an exact match, so an ExifZone text of 5 or 7 bytes fails. An
    // encoding with several lengths must have its own case above, or this comparison with 0 would
    // refuse all its real texts.
    default:
        return Length == std::size_t(EncodedLength(Encoding));
    }
}

// A kind without a row, None included, yields ExifDate, so the result alone does not show that the
// kind is known.
TFieldEncoding EncodingOf(TFieldKind Kind) {
    const TFieldInfo* I = FieldInfoOf(Kind);
    return I != nullptr ? I->Encoding : TFieldEncoding::ExifDate;
}

bool FieldTextValid(TFieldEncoding Encoding, std::span<const std::uint8_t> Text) {
    // This must come before the switch: the cases below rely on the size, above all the zone copy,
    // which reads ZoneTextLen bytes without a bound of its own.
    if (!EncodedLengthFits(Encoding, Text.size()))
        return false;
    // The view carries its length and no terminating zero, so the parsers must stay within its
    // size.
    const std::string_view View(reinterpret_cast<const char*>(Text.data()), Text.size());
    switch (Encoding) {
    case TFieldEncoding::IsoDate: {
        // The parsed date is discarded; only the parser's verdict is used, so the text must be
        // whole and well formed at whatever precision it has.
        TIsoDate D;
        return ParseIsoDate(View, D);
    }
    case TFieldEncoding::IptcDate: {
        TIsoDate D;
        return ParseIptcDate(View, D);
    }
    case TFieldEncoding::IptcTime: {
        TIsoDate D;
        return ParseIptcTime(View, D);
    }
    // A digest has no inner form to test, so the right length (16 or 4) is enough. Whether it
    // matches the block it covers is not checked here.
    case TFieldEncoding::Md5Digest:
    case TFieldEncoding::Crc32:
        return true;
    case TFieldEncoding::QtCount:
        return QtCountValid(Text);
    case TFieldEncoding::ExifDate:
        return IsDateFieldText(Text);
    case TFieldEncoding::ExifZone: {
        // IsZoneField checks the zero byte after the text as well.
        std::uint8_t Field[ZoneFieldLen] = {};
        // Text holds only the written bytes, without the terminator, so they are copied into a
        // zero-filled buffer whose remaining byte supplies it.
        for (int I = 0; I < ZoneTextLen; ++I)
            Field[I] = Text[std::size_t(I)];
        return IsZoneField(Field);
    }
    }
    return false;
}

// Reinterprets the same bytes without copying and passes the explicit size, so zero bytes inside a
// binary digest or box time count as data and do not end the text.
bool FieldTextValid(TFieldEncoding Encoding, std::string_view Text) {
    return FieldTextValid(
        Encoding, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(Text.data()),
                                                Text.size()));
}
