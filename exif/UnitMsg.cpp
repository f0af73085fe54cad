// The message table (three parallel tables of 227 texts: Japanese, English
// and a user table), the language setting, and the label and value lists of
// the information text built from them.
#include "exif/UnitMsg.h"

#include "exif/PictInfo.h"
#include "exif/QuickTimeDates.h"
#include "util/MyFileUty.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using TMsgTable = std::array<std::string_view, MsgCount>;

// Only the entries this program uses have texts; every other number reads
// as empty (and so falls back as MsgText says). Items are separated by CR.
constexpr TMsgTable MakeTable(std::initializer_list<std::pair<int, std::string_view>> Entries) {
    // The tables are constexpr, so a message number outside the array stops the build instead of
    // writing past it.
    TMsgTable T{};
    for (const auto& [No, Text] : Entries)
        T[static_cast<std::size_t>(No)] = Text;
    return T;
}

// The order of the items is a contract. Labels must stand in the order in which the Build
// functions fill their values, and programs and metering modes are picked by their EXIF number:
// program 3 takes the third item, "Aperture Priority" in English. All languages must therefore
// keep the same order and count.
constexpr TMsgTable JapaneseMsgs = MakeTable({
    {MsgInfoLabels,
     "撮影日付\r更新日付\rファイルサイズ\r大きさ\r回転\rシャッター速度\rF値\r"
     "露出補正\r露光モード\r測光モード\r焦点距離\rISO値\rフラッシュ\rメーカ\rモデル"},
    {MsgExpPrograms, "マニュアル\rプログラムAE\r絞り優先\rシャッター速度優先\r低速プログラム\r"
                     "高速プログラム\rポートレート\r風景モード"},
    {MsgMeteringModes, "平均測光\r中央重点\rスポット\r多点スポット\r分割測光\r部分測光"},
    {MsgVideoLabels, "撮影日付\r更新日付\rファイルサイズ\r大きさ\r再生時間\rメーカ\rモデル"},
    {MsgRotations, "無\r水平\r水平+垂直\r垂直\r垂直+(-90度)\r-90度\r(-90度)+垂直\r90度"},
});

constexpr TMsgTable EnglishMsgs = MakeTable({
    {MsgInfoLabels,
     "Date\rUpdated\rFile Size\rSize\rRotation\rShutter Speed\rAperture\r"
     "Exposure Bias\rExposure Program\rMetering\rFocal Length\rISO\rFlash\rMaker\rModel"},
    {MsgExpPrograms, "Manual\rProgram AE\rAperture Priority\rShutter Speed Priority\r"
                     "Slow Program\rFast Program\rPortrait\rScenery"},
    {MsgMeteringModes, "Evaluated\rCenter-weighted\rSpot\rMulti-Spots\rDivided\rPartial"},
    {MsgVideoLabels, "Date\rUpdated\rFile Size\rSize\rDuration\rMaker\rModel"},
    {MsgRotations, "None\rHorizontal\rH+V\rVertical\rVertical+(-90deg)\r-90deg(counterclock.)\r"
                   "(-90deg)+Vertical\r90deg(clockwise)."},
});

// The user table: empty in this program.
constexpr TMsgTable UserMsgs{};

// Flash value bit: the flash fired.
constexpr std::uint8_t FlashFired = 0x01;

// Anything but 0, 1 and 2 means "automatic".
constexpr int LangAuto = 255;

int GLanguage = LangAuto;

// These lists and label texts are filled together by BuildInfoLists and hold the language in force
// at that moment.
std::vector<std::string> GExpPrograms;
std::vector<std::string> GMeteringModes;
std::vector<std::string> GRotations;
TInfoValues GLabels;
std::string GLabelText;
TVideoInfoValues GVideoLabels;
std::string GVideoLabelText;

// Empty items are kept, so later ones do not move up: "A\r\rB" gives "A", "" and "B". An empty
// string gives no items at all, not one empty item.
std::vector<std::string> SplitItems(const std::string& S) {
    std::vector<std::string> Items;
    if (S.empty())
        return Items;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = S.find('\r', Start);
        if (End == std::string::npos) {
            Items.push_back(S.substr(Start));
            return Items;
        }
        Items.push_back(S.substr(Start, End - Start));
        Start = End + 1;
    }
}

} // namespace

int MsgLanguage() {
    return GLanguage;
}
// Lists already built keep their old language; BuildInfoLists must run again for labels and values
// to follow the change. MsgText follows at once.
void SetMsgLanguage(int Language) {
    GLanguage = Language;
}

// "ja_JP.UTF-8" is cut to "ja" and gives Japanese. Every other name gives English, including "C",
// which has nothing to cut.
int PrimaryLanguageOfLocale(const std::string& LocaleName) {
    // "ll_CC.codeset@modifier": the language is the part before '_', '.'
    // or '@'.
    const std::string Lang = LocaleName.substr(0, LocaleName.find_first_of("_.@"));
    return Lang == "ja" ? PrimaryLangJapanese : PrimaryLangEnglish;
}

// The first variable that is set and not empty decides, in the order POSIX gives them; a later one
// is not consulted even if the first names an unknown language. With none set the answer is
// Japanese.
int UserDefaultLanguage() {
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value)
            return PrimaryLanguageOfLocale(Value);
    }
    return PrimaryLangJapanese;
}

int UserLanguage() {
    return UserDefaultLanguage() == PrimaryLangJapanese ? LangJapanese : LangEnglish;
}

// An empty text falls back to English and then to Japanese, so LangUser, whose table is empty,
// reads as English. A number outside the table gives "%s".
std::string MsgText(int MsgNo) {
    if (MsgNo < 0 || MsgNo >= MsgCount)
        return "%s";
    const auto No = static_cast<std::size_t>(MsgNo);
    std::string_view Text;
    switch (GLanguage) {
    case LangUser:
        Text = UserMsgs[No];
        break;
    case LangEnglish:
        Text = EnglishMsgs[No];
        break;
    case LangJapanese:
        Text = JapaneseMsgs[No];
        break;
    default:
        // The automatic setting asks the environment on each call; nothing is remembered between
        // calls.
        Text = UserDefaultLanguage() == PrimaryLangJapanese ? JapaneseMsgs[No] : EnglishMsgs[No];
        break;
    }
    if (Text.empty())
        Text = EnglishMsgs[No];
    if (Text.empty())
        Text = JapaneseMsgs[No];
    return std::string(Text);
}

// Can be called again at any time: the lists are replaced and both label texts are cleared before
// they are refilled.
void BuildInfoLists() {
    GExpPrograms = SplitItems(MsgText(MsgExpPrograms));
    GMeteringModes = SplitItems(MsgText(MsgMeteringModes));
    GRotations = SplitItems(MsgText(MsgRotations));
    const std::vector<std::string> Labels = SplitItems(MsgText(MsgInfoLabels));
    GLabelText.clear();
    for (std::size_t I = 0; I < GLabels.size(); ++I) {
        GLabels[I] = I < Labels.size() ? Labels[I] : std::string();
        GLabelText += GLabels[I] + "\r\n";
    }
    const std::vector<std::string> Video = SplitItems(MsgText(MsgVideoLabels));
    GVideoLabelText.clear();
    for (std::size_t I = 0; I < GVideoLabels.size(); ++I) {
        GVideoLabels[I] = I < Video.size() ? Video[I] : std::string();
        GVideoLabelText += GVideoLabels[I] + "\r\n";
    }
}

const TVideoInfoValues& VideoInfoLabels() {
    return GVideoLabels;
}
const std::string& VideoInfoLabelText() {
    return GVideoLabelText;
}

const std::string& InfoLabelText() {
    return GLabelText;
}
const TInfoValues& InfoLabels() {
    return GLabels;
}

namespace {

// Item n (counted from 1) of a list; empty when the list has no such item.
const std::string* ListItem(const std::vector<std::string>& List, int N) {
    return N >= 1 && static_cast<std::size_t>(N) <= List.size()
               ? &List[static_cast<std::size_t>(N - 1)]
               : nullptr;
}

std::string NaNumber(int Value) {
    return "NA (" + std::to_string(Value) + ")";
}

} // namespace

TInfoValues BuildInfoValues(const std::string& FileName, TExifMode Mode) {
    // The label text serves as the "already built" mark for all lists. Once built it is never
    // empty, since even a missing label adds a line end.
    if (GLabelText.empty())
        BuildInfoLists();
    PPictInfo Raw = nullptr;
    NewPictInfoWithData(Raw);
    const TPictInfoPtr P(Raw);
    UpdatePictInfo(FileName, P.get(), true, Mode);
    if (P->ShotFileDate == 0 || P->UpdFileDate == 0)
        GetFileDates(FileName, P->ShotFileDate, P->UpdFileDate);
    // Dates that came from the file system: its times to the second, where
    // they are what the DOS forms stand for.
    if (P->ShotTime.Year == 0 || P->UpdTime.Year == 0) {
        TFileTimes Times;
        if (GetFileTimes(FileName, Times)) {
            // Works on one date at a time. A time already known from elsewhere (Year not 0) is
            // left alone, as is one whose file system time cannot be decoded.
            const auto Exact = [](std::uint32_t Dos, double When, ExifDateTime& Out) {
                TDateTimeFields F;
                if (Out.Year != 0 || !DecodeDateTime(When, F))
                    return;
                const ExifDateTime D{std::uint16_t(F.Year),
                                     std::uint8_t(F.Month),
                                     std::uint8_t(F.Day),
                                     std::uint8_t(F.Hour),
                                     std::uint8_t(F.Minute),
                                     std::uint8_t(F.Second),
                                     0};
                // The finer time is taken only if it packs to the very DOS value in the record. If
                // the DOS value came from another source, the two differ and the record's date
                // stands.
                if (ExifDateToFileDate(D) == Dos)
                    Out = D;
            };
            Exact(P->ShotFileDate, Times.Created, P->ShotTime);
            Exact(P->UpdFileDate, Times.Written, P->UpdTime);
        }
    }
    // A record made with data keeps it through every read; a file without
    // EXIF leaves it all zero.
    if (!P->Rec.Data)
        P->Rec.Data = std::make_unique<ExifData>();
    // D and R refer into the record P owns, so they are good only while P lives; the values built
    // below are strings of their own.
    const ExifData& D = *P->Rec.Data;
    const ExifRec& R = P->Rec;

    TInfoValues V;
    // The full time is preferred because a DOS time counts seconds in steps of two: 12:00:07
    // cannot be told from it.
    V[0] = P->ShotTime.Year != 0 ? DateTimeText(P->ShotTime, R.SubSec)
                                 : DateTimeText(P->ShotFileDate, R.SubSec);
    V[1] = P->UpdTime.Year != 0 ? DateTimeText(P->UpdTime) : DateTimeText(P->UpdFileDate);
    V[2] = FileSizeText(P->FileSize);
    V[3] = std::to_string(R.Width) + " x " + std::to_string(R.Height);
    {
        // An orientation without an item in the list shows as item 1, "None" in English. The
        // second test covers an empty list.
        const std::string* Item = ListItem(GRotations, RotationItem(R.Orientation));
        if (!Item)
            Item = ListItem(GRotations, 1);
        V[4] = Item ? *Item : std::string();
    }
    V[5] = D.ExpTimeNum == 0 ? "NA" : ShutterText(D.ExpTimeNum, D.ExpTimeDen) + " sec.";
    V[6] = std::string("F").append(RationalText(D.FNumberNum, D.FNumberDen));
    V[7] = (D.Flags & EF_ExposureBias) ? RationalText(D.BiasNum, D.BiasDen) : "NA";
    {
        // Program 2 reads "Program AE" in English. A value of 0, one beyond the list or one
        // without its flag shows its number instead: 9 gives "NA (9)", as there are eight items.
        const std::string* Item = (D.Flags & EF_ExposureProgram) && D.ExpProgram != 0
                                      ? ListItem(GExpPrograms, D.ExpProgram)
                                      : nullptr;
        V[8] = Item ? *Item : NaNumber(D.ExpProgram);
    }
    {
        // Same rule as for the program, with six items: metering 5 reads "Divided" in English, 255
        // reads "NA (255)".
        const std::string* Item = (D.Flags & EF_MeteringMode) && D.Metering != 0
                                      ? ListItem(GMeteringModes, D.Metering)
                                      : nullptr;
        V[9] = Item ? *Item : NaNumber(D.Metering);
    }
    V[10] = RationalText(D.FocalNum, D.FocalDen);
    V[11] = (D.Flags & EF_Iso) ? std::to_string(D.Iso) : "NA";
    // Bit 0 of Flash is "the flash fired"; the bits above it tell the
    // return light and the mode (Exif 2.3, 4.6.5), so 0x18 "auto, did not
    // fire" is OFF.
    V[12] = (D.Flags & EF_Flash) ? ((D.Flash & FlashFired) ? "ON" : "OFF") : "NA";
    V[13] = R.Maker.empty() ? "NA" : R.Maker;
    V[14] = R.Model.empty() ? "NA" : R.Model;
    return V;
}

// Each value stands on its own line after ": ", in the order of InfoLabelText, so the two texts
// line up side by side. Unlike the label text, this one has no line end after its last line.
std::string BuildInfoText(const std::string& FileName, TExifMode Mode) {
    const TInfoValues V = BuildInfoValues(FileName, Mode);
    std::string Text = ": " + V[0];
    for (std::size_t I = 1; I < V.size(); ++I)
        Text += "\r\n: " + V[I];
    return Text;
}

// The result tells whether the video itself could be read. Values is filled either way: on failure
// the dates come from the file system, if it has them, and the other details read "NA".
bool BuildVideoInfoValues(const std::string& FileName, TVideoClock Clock,
                          TVideoInfoValues& Values) {
    // The photo labels' text is tested for the video labels too, since BuildInfoLists builds both
    // in one call.
    if (GLabelText.empty())
        BuildInfoLists();
    Values = {};
    std::uint32_t Created = 0, Written = 0;
    std::int64_t Size = 0;
    const bool OnDisk = GetFileDatesAndSize(FileName, Created, Written, Size);
    // The size is capped before it is narrowed to 32 bits. Without the cap a file of 3221225472
    // bytes would turn into -1073741824.
    Values[2] = FileSizeText(std::int32_t(std::min<std::int64_t>(Size, INT32_MAX)));

    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    TVideoDates Dates;
    const bool Read =
        ReadVideoFile(FileName, Clock, Rec, Texts, Camera, Why, Error, ErrorText, &Dates);
    // The movie header's times; the file system's where it has none.
    Values[0] = Read ? ExifDateText(Texts.Original) : std::string();
    Values[1] = Read ? ExifDateText(Texts.DateTime) : std::string();
    // Each date falls back on its own, so a movie header with only one of the two times still
    // supplies that one. If the file system gave nothing either, the slot stays empty.
    if (Values[0].empty() && OnDisk)
        Values[0] = DateTimeText(Created);
    if (Values[1].empty() && OnDisk)
        Values[1] = DateTimeText(Written);
    // Both sides must be known; one of them alone gives "NA" and not a size with a zero in it.
    Values[3] = Read && Dates.Width > 0 && Dates.Height > 0
                    ? std::to_string(Dates.Width) + " x " + std::to_string(Dates.Height)
                    : "NA";
    const std::string Duration = Read ? DurationText(Dates.Duration) : std::string();
    Values[4] = Duration.empty() ? "NA" : Duration;
    Values[5] = Read && !Dates.Make.empty() ? Dates.Make : "NA";
    Values[6] = Read && !Dates.Model.empty() ? Dates.Model : "NA";
    return Read;
}

// The result of the read is not passed on: a file that cannot be read still gives the full set of
// lines, one for each video label.
std::string BuildVideoInfoText(const std::string& FileName, TVideoClock Clock) {
    TVideoInfoValues V;
    BuildVideoInfoValues(FileName, Clock, V);
    std::string Text = ": " + V[0];
    for (std::size_t I = 1; I < V.size(); ++I)
        Text += "\r\n: " + V[I];
    return Text;
}
