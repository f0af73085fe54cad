// The scan's per-file steps and the date texts. The loop around them is in
// PhotoScan.cpp, writing in WriteBatch.cpp.
#include "exif/PhotoDates.h"

#include "platform/KeptFiles.h"

#include "platform/TJPEGImage.h"
#include "util/MyCommon.h"

#include <algorithm>
#include <cstdio>

namespace {

// File offset of a TIFF-relative position, or -1 for an absent one. The
// reader records a position only inside the segment, and takes a segment
// only when TiffPos + its length fits in 31 bits, so the sum always fits.
std::int32_t FileOffset(const ExifInfo& Info, std::int32_t Pos) {
    // With TiffPos 12, position 200 becomes file offset 212. The sign is tested before adding, so
    // an absent field cannot turn into a plausible offset.
    return Pos < 0 ? -1 : std::int32_t(Info.TiffPos) + Pos;
}

// Field positions in "YYYY:MM:DD HH:MM:SS".
bool IsColonPos(int I) {
    // ParseNewDateText and IsDateFieldText both take the layout from here and from SpacePos, so
    // what one accepts as a separator the other does too.
    return I == 4 || I == 7 || I == 13 || I == 16;
}
constexpr int SpacePos = 10;

} // namespace

// The record starts from its defaults, so Video, Tiff, Image and Sidecar stay false, which marks
// the file as a JPEG with EXIF fields at the offsets below.
TDatenOffset MakeDatenOffset(const std::string& FileName, const ExifInfo& Info) {
    TDatenOffset Rec;
    Rec.FileName = FileName;
    Rec.OfsDateTime = FileOffset(Info, Info.ModDatePos);
    Rec.OfsOriginal = FileOffset(Info, Info.OrgDatePos);
    Rec.OfsDigitized = FileOffset(Info, Info.DigDatePos);
    Rec.RefDateTime = Info.ModDateRefusal;
    Rec.RefOriginal = Info.OrgDateRefusal;
    Rec.RefDigitized = Info.DigDateRefusal;
    Rec.OfsZoneDateTime = FileOffset(Info, Info.ModZonePos);
    Rec.OfsZoneOriginal = FileOffset(Info, Info.OrgZonePos);
    Rec.OfsZoneDigitized = FileOffset(Info, Info.DigZonePos);
    Rec.Device = Info.Device;
    Rec.Inode = Info.Inode;
    Rec.Length = Info.Length;
    return Rec;
}

std::string DateCellText(const std::string& Field) {
    // Without a zero byte find gives npos and the minimum is 19; with one at index 7 the cell gets
    // 7 characters. A Field shorter than 19 is taken whole, since substr stops at its end.
    return Field.substr(0, std::min(Field.find('\0'), std::size_t(DateTextLen)));
}

void SegmentDates(const ExifInfo& Info, TDateTexts& Texts) {
    // Positions index this buffer as they are, without the TiffPos that FileOffset adds.
    const std::span<std::uint8_t> Buf = Info.Buffer();
    std::string Field;
    const auto Take = [&](std::int32_t Pos, std::string& Cell) {
        BytesToStr(Buf, Pos, DateTextLen, Field);
        // The cell is assigned even for an absent field, so a Texts reused from the file before
        // keeps no old date.
        Cell = Pos < 0 ? std::string() : DateCellText(Field);
    };
    Take(Info.OrgDatePos, Texts.Original);
    Take(Info.ModDatePos, Texts.DateTime);
    Take(Info.DigDatePos, Texts.Digitized);
}

bool ReadPhotoFile(const std::string& FileName, ExifInfo& Info, TDatenOffset& Rec,
                   TDateTexts& Texts, std::unique_ptr<TJPEGImage>* Thumb, TExifMode Mode,
                   TKeptFiles* Keep, TFileHandle* Kept) {
    std::unique_ptr<TJPEGImage> Image = LoadExifThumbnail(FileName, Info, Mode, Keep, Kept);
    // A missing thumbnail rules a file out only in Thumbnail mode, while a skip reason does so in
    // every mode, even if an image came back.
    if (Info.Skip != TSkipReason::None || (!Image && Mode == TExifMode::Thumbnail)) {
        // Not listed: a file kept for its write is let go.
        if (Keep != nullptr && Kept != nullptr)
            Keep->Drop(*Kept);
        return false;
    }
    Rec = MakeDatenOffset(FileName, Info);
    SegmentDates(Info, Texts);
    if (Thumb)
        *Thumb = std::move(Image);
    return true;
}

std::string ScanSummaryLine(int Listed, int Found, int Language) {
    char Line[96];
    // In UTF-8 the Japanese words take 31 bytes; two 32-bit numbers of up to 11 characters and the
    // slash make 54, so the line fits.
    std::snprintf(Line, sizeof Line,
                  Language == LangJapanese ? "EXIF JPEG数/ファイル数 = %d/%d"
                                           : "EXIF JPEGs/files = %d/%d",
                  Listed, Found);
    return Line;
}

std::string ScanSummaryText(int Listed, int Found, int Unreadable, int NotExif, int Unlisted,
                            int Language) {
    const bool Ja = Language == LangJapanese;
    std::string Text = ScanSummaryLine(Listed, Found, Language) + "\r\r";
    if (Listed > 0)
        Text += Ja ? "サムネイルクリックで写真を表示." : "Click the thumbnail to view a photo.";
    else
        Text += Ja ? "EXIF JPEGがないので処理できません。\r\n別のフォルダを指定してください。"
                   : "No EXIF JPEG to work on.\r\nChoose another folder.";
    // Zero is printed here, as only a negative count means "not counted"; the two lines below are
    // left out at zero.
    if (NotExif >= 0)
        Text +=
            (Ja ? "\rEXIF JPEGでないファイル: " : "\rNot EXIF JPEGs: ") + std::to_string(NotExif);
    if (NotExif >= 0 && Unlisted > 0)
        Text +=
            (Ja ? "\rEXIFを読めないファイル: " : "\rEXIF unreadable: ") + std::to_string(Unlisted);
    if (Unreadable > 0)
        Text += (Ja ? "\r読み込めなかったファイル: " : "\rCould not be read: ") +
                std::to_string(Unreadable);
    return Text;
}

std::string NewDateText(const ExifDateTime& D) {
    char Text[32];
    // The precisions pad with zeros, so year 987 gives "0987". Nothing is range-checked here.
    std::snprintf(Text, sizeof Text, "%.4d:%.2d:%.2d %.2d:%.2d:%.2d", int(D.Year), int(D.Month),
                  int(D.Day), int(D.Hour), int(D.Minute), int(D.Second));
    return Text;
}

bool ParseNewDateText(const std::string& Text, ExifDateTime& D) {
    // The exact length keeps every index below inside the text.
    if (Text.size() != std::size_t(DateTextLen))
        return false;
    for (int I = 0; I < DateTextLen; ++I) {
        const char C = Text[std::size_t(I)];
        // Signs and blanks fail here, so Num can subtract '0' from each character it reads.
        const bool Ok = IsColonPos(I) ? C == ':' : I == SpacePos ? C == ' ' : C >= '0' && C <= '9';
        if (!Ok)
            return false;
    }
    const auto Num = [&Text](int Pos, int Width) {
        int Value = 0;
        for (int I = Pos; I < Pos + Width; ++I)
            Value = Value * 10 + (Text[std::size_t(I)] - '0');
        return Value;
    };
    const int Y = Num(0, 4), M = Num(5, 2), Dd = Num(8, 2);
    const int H = Num(11, 2), Mi = Num(14, 2), S = Num(17, 2);
    // The month is tested before DaysInMonth is asked, so that gets only 1 to 12. Hour, minute and
    // second need no lower bound, as digits alone cannot give a negative number.
    if (Y < 1 || M < 1 || M > 12 || Dd < 1 || Dd > DaysInMonth(Y, M) || H > 23 || Mi > 59 || S > 59)
        return false;
    D = ExifDateTime{std::uint16_t(Y),
                     std::uint8_t(M),
                     std::uint8_t(Dd),
                     std::uint8_t(H),
                     std::uint8_t(Mi),
                     std::uint8_t(S),
                     0};
    return true;
}

bool ParseDateArgument(const std::string& Text, ExifDateTime& D) {
    // The length is tested first, so the indexing is in range. Mixed forms such as "2024-05:01
    // 08:30:00" fall through to the EXIF parser, which refuses them.
    if (Text.size() == std::size_t(DateTextLen) && Text[4] == '-' && Text[7] == '-' &&
        (Text[10] == ' ' || Text[10] == 'T')) {
        std::string Exif = Text;
        // "2024-05-01T08:30:00" becomes "2024:05:01 08:30:00".
        Exif[4] = Exif[7] = ':';
        Exif[10] = ' ';
        return ParseNewDateText(Exif, D);
    }
    return ParseNewDateText(Text, D);
}

bool IsDateFieldText(std::span<const std::uint8_t> Text) {
    if (Text.size() < std::size_t(DateTextLen))
        return false;
    // One pass tests three patterns, and a mismatching byte clears its flag for good. A mixture
    // fails them all: in "2024:  :  " the '2' ends both blank forms and the space at index 5 ends
    // Digits.
    bool Digits = true, AllSpaces = true, Blank = true;
    for (int I = 0; I < DateTextLen; ++I) {
        const std::uint8_t C = Text[std::size_t(I)];
        const bool Separator = IsColonPos(I) || I == SpacePos;
        const std::uint8_t Sep = IsColonPos(I) ? ':' : ' ';
        // Only the shape counts, so "0000:00:00 00:00:00" passes here although ParseNewDateText
        // refuses it.
        Digits = Digits && (Separator ? C == Sep : C >= '0' && C <= '9');
        AllSpaces = AllSpaces && C == ' ';
        Blank = Blank && (Separator ? C == Sep : C == ' ');
    }
    return Digits || AllSpaces || Blank;
}

bool IsDateField(std::span<const std::uint8_t> Field) {
    // The size test comes first, so the byte at index 19 exists when it is read.
    return Field.size() >= std::size_t(DateFieldLen) && IsDateFieldText(Field) &&
           Field[std::size_t(DateTextLen)] == 0;
}
