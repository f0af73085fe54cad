// Message lookup and language, the value formats, and the fifteen values of
// the information text for a full EXIF photo and for a file without EXIF.
#include "exif/UnitMsg.h"

#include "exif/MyExif.h"
#include "tests/exif/PictInfoTestFiles.h"
#include "tests/support/ImageBuilder.h"
#include "util/MyFileUty.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Packs the date with ExifDateToFileDate, so the DateTimeText cases need no numbers worked out by
// hand. A DOS time counts seconds in twos, hence the even seconds in the calls below: 57 would
// come back as 56.
std::uint32_t DosDate(std::uint16_t Y, std::uint8_t Mo, std::uint8_t D, std::uint8_t H,
                      std::uint8_t Mi, std::uint8_t S) {
    return ExifDateToFileDate(ExifDateTime{Y, Mo, D, H, Mi, S, 0});
}

// Puts the language setting back after a test and pins the date formats to
// the program's own (the C locale).
class MsgTest : public PictFilesTest {
protected:
    // The language setting is shared by the whole process, so it is read here, before the test
    // body can change it. The base SetUp runs first and the base TearDown last, which keeps this
    // class's work inside the life of the base fixture.
    void SetUp() override {
        PictFilesTest::SetUp();
        FOldLanguage = MsgLanguage();
    }
    // Setting the old number back is not enough: the lists behind the labels and values are built
    // for the language in force at that moment, so they are built again. LC_ALL is still "C" here,
    // because members are destroyed after TearDown.
    void TearDown() override {
        SetMsgLanguage(FOldLanguage);
        BuildInfoLists();
        PictFilesTest::TearDown();
    }
    // The order matters: BuildInfoLists works from the setting, so calling it first would leave
    // the lists in the previous language. MsgText follows SetMsgLanguage at once, and a test that
    // reads nothing else can do without the lists.
    void UseLanguage(int Language) {
        SetMsgLanguage(Language);
        BuildInfoLists();
    }

    // In force from the construction of the fixture to its destruction, so it covers SetUp and
    // TearDown too. A test may put its own ScopedEnv on LC_ALL in a narrower scope; that one ends
    // first and "C" is back.
    ScopedEnv FLcAll{"LC_ALL", "C"};

private:
    // Filled by SetUp. The 0 is no mark for "not saved", since 0 is also a setting that a test
    // uses.
    int FOldLanguage = 0;
};

// Splits at CR LF and keeps empty pieces, so n separators give n + 1 lines: an empty text gives
// one empty line, and a text that ends in CR LF gets an empty last line. A count of 15 therefore
// means 14 separators.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Text.find("\r\n", Start);
        if (End == std::string::npos) {
            Out.push_back(Text.substr(Start));
            return Out;
        }
        Out.push_back(Text.substr(Start, End - Start));
        // Steps over both characters of the separator. Start may now equal the length of Text,
        // which find and substr accept: the next round finds nothing, adds the empty rest and
        // returns.
        Start = End + 2;
    }
}

} // namespace

// ---- Formats ------------------------------------------------------------

TEST(InfoFormats, ShutterTextFollowsTheCameraRules) {
    struct Case {
        std::int32_t A, B;
        const char* Expected;
    };
    // The test a >= b is made on signed numbers, so -1 over INT_MIN takes the decimal form (1 /
    // 2147483648 shows as 0.0) and INT_MIN over -1 the fraction form, where 2147483648 x 10 =
    // 21474836480 needs 64 bits. Divisibility is judged on the terms as given: 20/120 ends at 1/6,
    // while 20000/130000 becomes 1/6 only by rounding and goes on to thousandths, 1000 / 6 = 166.
    const Case Cases[] = {
        {1, 0, "N/A"},
        {0, 1, "0"},
        {2, 1, "2.0"}, // a >= b: one decimal
        {15, 10, "1.5"},
        {4, 1, "4.0"},
        {25, 20, "1.2"},     // 1.25: half to even
        {10, 1250, "1/125"}, // b divisible by a
        {1, 60, "1/60"},
        {1, 250, "1/250"},
        {10, 300, "1/30"},
        {10, 13, "76/100"}, // thousandths, two zeros dropped
        {3, 8, "375/1000"},
        {7, 120, "7/120"},               // a multiple of 60 stays as reduced
        {3, 1024, "3/1000"},             // q above 1000: p kept, q becomes 1000
        {6, 16, "375/1000"},             // reduced to 3/8 first
        {20, 120, "1/6"},                // b divisible by a
        {40, 300, "2/15"},               // 300 is a multiple of 60
        {626, 939, "626/1000"},          // the common factor 313 lies above 311
        {20000, 130000, "166/1000"},     // big terms: 6.5 rounds to 6, then 1/6
        {10000, 1234567, "8/1000"},      // 123.4567 rounds to 123
        {-1, INT_MIN, "0.0"},            // a >= b; no 32-bit overflow below
        {INT_MIN, -1, "21474836480/10"}, // INT_MIN % -1 and INT_MIN / -1 avoided
    };
    for (const Case& C : Cases) {
        // The trace gives the input pair because the expected text may not identify the row: 3/8
        // and 6/16 both expect 375/1000.
        SCOPED_TRACE(testing::Message() << C.A << "/" << C.B);
        EXPECT_EQ(ShutterText(C.A, C.B), C.Expected);
    }
}

TEST(InfoFormats, RationalTextHasOneDecimal) {
    struct Case {
        // Wide enough for the unsigned 32-bit terms of an EXIF RATIONAL as well as the signed ones
        // of an SRATIONAL.
        std::int64_t A, B;
        const char* Expected;
    };
    // Ties go to the even digit and are judged on the exact fraction: 25/100 gives 0.2 and 35/100
    // gives 0.4. The double nearest to 0.35 lies just below it, so rounding that would give 0.3.
    // The minus may sit in either term, and it is dropped when the result rounds to zero, as for
    // -1/100. A zero denominator gives N/A, with a zero numerator or without.
    const Case Cases[] = {
        {28, 10, "2.8"},       {0, 0, "N/A"},    {5, 0, "N/A"}, {-3, 10, "-0.3"},
        {3, -10, "-0.3"},      {63, 10, "6.3"},  {1, 3, "0.3"}, {2, 3, "0.7"},
        {25, 100, "0.2"},      {35, 100, "0.4"}, {0, 7, "0.0"}, {-1, 100, "0.0"},
        {65535, 1, "65535.0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.A << "/" << C.B);
        EXPECT_EQ(RationalText(C.A, C.B), C.Expected);
    }
}

TEST(InfoFormats, FileSizeAddsMegabytesOnlyAboveOne) {
    struct Case {
        std::int32_t Size;
        const char* Expected;
    };
    // Kilobytes round up, megabytes round to two decimals: 2500000 bytes are 2441.4 KB, shown as
    // 2442, and 2.384 MB, shown as 2.38. Whether the second part appears depends on the byte count
    // and not on the rounded figure, so one byte above 1 MB already shows "1.00 MB". In the last
    // row, adding 1023 in 32 bits before the division would overflow.
    const Case Cases[] = {
        {0, "0 KB"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {1048576, "1024 KB"}, // exactly 1 MB is not greater than 1
        {1048577, "1025 KB  1.00 MB"},
        {2500000, "2442 KB  2.38 MB"},
        {1572864, "1536 KB  1.50 MB"},
        {1053818, "1030 KB  1.00 MB"}, // 1.004999...: rounds down
        {0x7FFFFFFF, "2097152 KB  2048.00 MB"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Size);
        EXPECT_EQ(FileSizeText(C.Size), C.Expected);
    }
}

TEST(InfoFormats, RotationItemNamesTheCorrection) {
    // The index is the EXIF orientation, the value a one-based item of the MsgRotations list.
    // Orientation 6 gives item 8, "90度", and orientation 8 gives item 6, "-90度", so the two are
    // easily swapped by mistake. 0, 9 and 10 are not EXIF orientations and fall to item 1, no
    // rotation.
    const int Expected[] = {1, 1, 2, 3, 4, 7, 8, 5, 6, 1, 1}; // orientation 0..10
    for (int O = 0; O <= 10; ++O) {
        SCOPED_TRACE(O);
        EXPECT_EQ(RotationItem(O), Expected[O]);
    }
    EXPECT_EQ(RotationItem(255), 1);
}

TEST(InfoFormats, DateTimeTextLeavesOutMidnight) {
    // This test has no MsgTest fixture around it, so it pins LC_ALL itself; otherwise the result
    // would depend on the locale of the machine.
    const ScopedEnv LcAll("LC_ALL", "C");
    struct Case {
        std::uint32_t Date;
        const char* Expected;
    };
    // The time is left out for exactly 00:00:00; two seconds later it is shown in full. 0 is not a
    // date, as its month and day would both be 0, and gives an empty text. 1980/01/01 is the first
    // day a DOS date can hold.
    const Case Cases[] = {
        {DosDate(2021, 3, 4, 12, 34, 56), "2021/03/04 12:34:56"},
        {DosDate(2021, 3, 5, 0, 0, 0), "2021/03/05"},
        {DosDate(2021, 3, 5, 0, 0, 2), "2021/03/05 00:00:02"},
        {DosDate(1980, 1, 1, 23, 59, 58), "1980/01/01 23:59:58"},
        {0, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Expected);
        EXPECT_EQ(DateTimeText(C.Date), C.Expected);
    }
}

TEST(InfoFormats, DateTimeTextUsesTheProgramsFormatsWithoutAUserLocale) {
    const std::uint32_t Date = DosDate(2021, 3, 4, 12, 34, 56);
    // LC_ALL wins over LC_TIME and LANG; the C locales and a locale that
    // is not installed fall back to year/month/day and 24-hour time.
    const char* Names[] = {"C", "POSIX", "C.UTF-8", "xx_YY.UTF-8"};
    for (const char* Name : Names) {
        SCOPED_TRACE(Name);
        const ScopedEnv LcAll("LC_ALL", Name);
        // Were LC_TIME asked before LC_ALL, the US form would show up here wherever that locale is
        // installed.
        const ScopedEnv LcTime("LC_TIME", "en_US.UTF-8");
        EXPECT_EQ(DateTimeText(Date), "2021/03/04 12:34:56");
    }
    // The guards of the loop have ended, so the machine's own variables would count again. nullptr
    // takes the three names out of the environment, and the result must be the same as for the C
    // locale.
    const ScopedEnv LcAll("LC_ALL", nullptr);
    const ScopedEnv LcTime("LC_TIME", nullptr);
    const ScopedEnv Lang("LANG", nullptr);
    EXPECT_EQ(DateTimeText(Date), "2021/03/04 12:34:56");
}

TEST(InfoFormats, DateTimeTextIsNumericForJapaneseAndTheFractionFollowsTheSeconds) {
    const std::uint32_t Date = DosDate(2019, 6, 15, 10, 20, 30);
    const ScopedEnv LcTime("LC_TIME", nullptr);
    // Installed or not, a Japanese locale gets the numeric form that fits
    // the panel (glibc's own is "2019年06月15日 10時20分30秒").
    for (const char* Name : {"ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP", "ja"}) {
        SCOPED_TRACE(Name);
        const ScopedEnv LcAll("LC_ALL", Name);
        EXPECT_EQ(DateTimeText(Date), "2019/06/15 10:20:30");
        // The fraction is printed as a plain number without padding: 123 gives ".123" and 5 gives
        // ".5". At midnight there is no time part, so the fraction in the next check follows the
        // day.
        EXPECT_EQ(DateTimeText(Date, 123), "2019/06/15 10:20:30.123");
        EXPECT_EQ(DateTimeText(DosDate(2019, 6, 15, 0, 0, 0), 5), "2019/06/15.5");
    }
    // Elsewhere the locale's own formats; the fraction still lands right
    // after the seconds (before an "AM" / "PM" where the locale has one).
    for (const char* Name : {"en_US.UTF-8", "de_DE.UTF-8", "C"}) {
        SCOPED_TRACE(Name);
        const ScopedEnv LcAll("LC_ALL", Name);
        const std::string Text = DateTimeText(Date, 7);
        // Looks for a part of the text, since the rest depends on the locale and on whether it is
        // installed. Ten in the morning reads the same on a 12-hour and a 24-hour clock, so one
        // piece fits the three locales.
        EXPECT_NE(Text.find("10:20:30.7"), std::string::npos) << Text;
    }
}

// ---- Language ---------------------------------------------------------------

TEST(MsgLanguageRules, PrimaryLanguageOfTheLocale) {
    struct Case {
        const char* Locale;
        int Expected;
    };
    // The language part ends at "_", ".", "@" or the end of the name and must be exactly "ja":
    // "jav_ID" begins with the same letters and is not Japanese. The other languages, "bg" and
    // "de" among them, and an empty name get 9.
    const Case Cases[] = {
        {"ja_JP.UTF-8", 17},
        {"ja", 17},
        {"ja_JP@cjknarrow", 17},
        {"ja.eucJP", 17},
        {"en_US.UTF-8", 9},
        {"C", 9},
        {"", 9},
        {"jav_ID", 9},
        {"bg_BG.UTF-8", 9},
        {"de_DE.UTF-8", 9},
        {"POSIX", 9},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Locale);
        EXPECT_EQ(PrimaryLanguageOfLocale(C.Locale), C.Expected);
    }
}

TEST(MsgLanguageRules, UserDefaultLanguageTakesLcAllThenLcMessagesThenLang) {
    struct Case {
        const char *LcAll, *LcMessages, *Lang;
        int Expected;
    };
    // The first variable that is set and not empty decides, and later ones are not asked: in the
    // third row LC_MESSAGES says English and the Japanese LANG is not reached. Naming the C locale
    // differs from naming none: LANG=C gives 9, three unset variables give 17.
    const Case Cases[] = {
        {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 17},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", 17}, // an empty value does not count
        {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", 9},
        {nullptr, nullptr, "ja_JP.UTF-8", 17},
        {nullptr, nullptr, nullptr, 17}, // no locale at all: the program's home language
        {"", "", "", 17},
        {nullptr, nullptr, "C", 9},
        {nullptr, nullptr, "POSIX", 9},
    };
    for (const Case& C : Cases) {
        // In the trace "-" marks an unset variable, while an empty one leaves nothing between the
        // blanks.
        SCOPED_TRACE(testing::Message()
                     << (C.LcAll ? C.LcAll : "-") << " " << (C.LcMessages ? C.LcMessages : "-")
                     << " " << (C.Lang ? C.Lang : "-"));
        // The three variables are set or removed in each round, so no value of the machine's own
        // can slip in. The guards end with the loop body and put the old values back before the
        // next row.
        const ScopedEnv A("LC_ALL", C.LcAll), M("LC_MESSAGES", C.LcMessages), L("LANG", C.Lang);
        EXPECT_EQ(UserDefaultLanguage(), C.Expected);
        // UserLanguage gives the same answer in the codes of the setting: 17 becomes LangJapanese,
        // 9 becomes LangEnglish.
        EXPECT_EQ(UserLanguage(), C.Expected == 17 ? LangJapanese : LangEnglish);
    }
}

using MsgTextTest = MsgTest;

TEST_F(MsgTextTest, TheSettingChoosesTheTable) {
    struct Case {
        int Setting;
        const char* UserLocale;
        const char* FirstLabel;
    };
    // Settings 1 and 2 are paired with a locale of the other language, so a lookup that asked the
    // user would fail there. Setting 17 stands in the table twice with different results, because
    // it does ask the user.
    const Case Cases[] = {
        {0, "ja_JP.UTF-8", "Date"}, // the user table is empty: English
        {1, "ja_JP.UTF-8", "Date"},
        {2, "en_US.UTF-8", "撮影日付"},  // the setting's own code for Japanese
        {17, "ja_JP.UTF-8", "撮影日付"}, // automatic: what the preview stores
        {9, "en_US.UTF-8", "Date"},
        {17, "en_US.UTF-8", "Date"}, // automatic follows the user, not the number
        {255, "de_DE.UTF-8", "Date"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Setting << " " << C.UserLocale);
        const ScopedEnv LcAll("LC_ALL", C.UserLocale);
        SetMsgLanguage(C.Setting);
        // The message holds the fifteen labels in one text, so only its start is compared. The
        // length counts bytes, not characters: "撮影日付" takes 12 in UTF-8.
        EXPECT_EQ(MsgText(MsgInfoLabels).substr(0, std::string(C.FirstLabel).size()), C.FirstLabel);
    }
}

TEST_F(MsgTextTest, NumbersOutsideTheTableAndUnusedEntries) {
    SetMsgLanguage(LangJapanese);
    // The table runs from 0 to 226. A number outside gives "%s", an unused entry inside gives an
    // empty text, so a caller that tests for an empty text does not notice a number out of range.
    EXPECT_EQ(MsgText(-1), "%s");
    EXPECT_EQ(MsgText(227), "%s");
    EXPECT_EQ(MsgText(0), "");
    EXPECT_EQ(MsgText(226), "");
    // Eight items divided by a single CR, in the order that RotationItem counts from 1: item 6 is
    // "-90度" and item 8 is "90度". Moving an item would change the text shown for its orientation.
    EXPECT_EQ(MsgText(MsgRotations),
              "無\r水平\r水平+垂直\r垂直\r垂直+(-90度)\r-90度\r(-90度)+垂直\r90度");
}

TEST_F(MsgTextTest, LabelTextEndsEveryLabelWithCrLf) {
    UseLanguage(LangEnglish);
    // The last label has its CR LF too, unlike the value column of BuildInfoText, which ends
    // without one.
    EXPECT_EQ(InfoLabelText(), "Date\r\nUpdated\r\nFile Size\r\nSize\r\nRotation\r\n"
                               "Shutter Speed\r\nAperture\r\nExposure Bias\r\nExposure Program\r\n"
                               "Metering\r\nFocal Length\r\nISO\r\nFlash\r\nMaker\r\nModel\r\n");
    UseLanguage(LangJapanese);
    EXPECT_EQ(InfoLabelText(), "撮影日付\r\n更新日付\r\nファイルサイズ\r\n大きさ\r\n回転\r\n"
                               "シャッター速度\r\nF値\r\n露出補正\r\n露光モード\r\n測光モード\r\n"
                               "焦点距離\r\nISO値\r\nフラッシュ\r\nメーカ\r\nモデル\r\n");
    // In the list a label stands without its line end. The index counts from 0, so 14 is the
    // fifteenth label.
    EXPECT_EQ(InfoLabels()[14], "モデル");
}

// ---- The fifteen values -----------------------------------------------------

using InfoTextTest = MsgTest;

TEST_F(InfoTextTest, FullExifPhotoInBothLanguages) {
    const std::string Path = Write("full.jpg", FullExifPhoto());
    // Taken from the bytes on disk, so the expectation still holds when the test photo grows or
    // shrinks.
    const std::string Size = FileSizeText(static_cast<std::int32_t>(ReadBytes(Path).size()));
    struct Case {
        int Language;
        TInfoValues Expected;
    };
    // The two rows differ in rotation, exposure program and metering; the other values do not
    // depend on the language. The second date falls on midnight and shows the day alone, and the
    // fraction belongs to the first date.
    const Case Cases[] = {
        {LangEnglish,
         {"2021/03/04 12:34:56.5", "2021/03/05", Size, "640 x 480", "90deg(clockwise).",
          "1/250 sec.", "F2.8", "-0.3", "Program AE", "Divided", "6.3", "200", "ON", "DATRELLE",
          "Test Camera"}},
        {LangJapanese,
         {"2021/03/04 12:34:56.5", "2021/03/05", Size, "640 x 480", "90度", "1/250 sec.", "F2.8",
          "-0.3", "プログラムAE", "分割測光", "6.3", "200", "ON", "DATRELLE", "Test Camera"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Language);
        // Must come before the values are built: the words for rotation, program and metering are
        // taken in the language set at that time.
        UseLanguage(C.Language);
        const TInfoValues V = BuildInfoValues(Path);
        for (int I = 0; I < InfoLineCount; ++I) {
            SCOPED_TRACE(InfoLabels()[static_cast<std::size_t>(I)]);
            EXPECT_EQ(V[static_cast<std::size_t>(I)], C.Expected[static_cast<std::size_t>(I)]);
        }
        // The value column: ": " before each value, CR LF between them.
        std::string Joined = ": " + C.Expected[0];
        // Starts at 1 because the first value has no CR LF before it. Fifteen values thus get
        // fourteen separators and none at the end.
        for (int I = 1; I < InfoLineCount; ++I)
            Joined += "\r\n: " + C.Expected[static_cast<std::size_t>(I)];
        EXPECT_EQ(BuildInfoText(Path), Joined);
    }
}

TEST_F(InfoTextTest, PicturesOfOtherFormatsShowTheValuesOfTheirOwnExifBlock) {
    // The full photo's EXIF block, from its TIFF header to the end of its
    // APP1 segment, carried by each container the way its writers carry it.
    ExifJpegLayout L;
    const std::vector<std::uint8_t> Jpeg = FullExifPhoto().Build(&L);
    // The length in an APP1 segment counts its own two bytes but not the two of the marker, so the
    // segment ends at App1Pos + 2 + App1Len. With the marker at 2 and a length of 100, the end is
    // 104, one past the last byte.
    const std::vector<std::uint8_t> Tiff(Jpeg.begin() + L.TiffPos,
                                         Jpeg.begin() + L.App1Pos + 2 + L.App1Len);
    // The length 6 is needed: built from the literal alone, the string would stop at the first
    // zero byte and hold four characters.
    std::vector<std::uint8_t> Prefixed = BytesOf(std::string("Exif\0\0", 6));
    Prefixed.insert(Prefixed.end(), Tiff.begin(), Tiff.end());
    THeifRecipe Heic;
    Heic.Items.push_back(THeifItemRecipe::Exif(1, Tiff));
    THeifRecipe Split = Heic; // the item in two extents, the second first
    Split.Brand = "mif1";
    // The block has to be put together in the order in which the item lists its extents. Reading
    // one straight run from the lowest offset would begin with the second piece.
    Split.Items[0].Cuts = {70};
    const std::pair<const char*, std::vector<std::uint8_t>> Files[] = {
        {"photo.heic", HeifFile(Heic)},
        {"split.heif", HeifFile(Split)},
        {"photo.png", PngFile({{"eXIf", Tiff}})},
        {"photo.webp", WebpFile({{"EXIF", Tiff}})},
        {"prefixed.webp", WebpFile({{"EXIF", Prefixed}})},
        {"photo.dng", Tiff}, // a TIFF-based RAW is a TIFF block from its first byte
        {"photo.NEF", Tiff},
    };
    UseLanguage(LangEnglish);
    for (const auto& [Name, Bytes] : Files) {
        SCOPED_TRACE(Name);
        const std::string Path = Write(Name, Bytes);
        // The size is the one value that belongs to the container. The other fourteen come from
        // the shared block, the dates included, so the file's own times must not show through.
        const TInfoValues Expected = {"2021/03/04 12:34:56.5",
                                      "2021/03/05",
                                      FileSizeText(std::int32_t(Bytes.size())),
                                      "640 x 480",
                                      "90deg(clockwise).",
                                      "1/250 sec.",
                                      "F2.8",
                                      "-0.3",
                                      "Program AE",
                                      "Divided",
                                      "6.3",
                                      "200",
                                      "ON",
                                      "DATRELLE",
                                      "Test Camera"};
        const TInfoValues V = BuildInfoValues(Path, TExifMode::AllExif);
        for (int I = 0; I < InfoLineCount; ++I) {
            SCOPED_TRACE(InfoLabels()[static_cast<std::size_t>(I)]);
            EXPECT_EQ(V[static_cast<std::size_t>(I)], Expected[static_cast<std::size_t>(I)]);
        }
    }
    // Without an EXIF block such a picture is any other file: the camera is
    // not known.
    const TInfoValues None = BuildInfoValues(Write("plain.png", PngFile({})));
    EXPECT_EQ(None[13], "NA");
    EXPECT_EQ(None[5], "NA");
}

TEST_F(InfoTextTest, FileWithoutExifShowsTheNoValueTexts) {
    const std::string Path = Write("plain.jpg", MakePlainJpeg());
    // The file's own times, to the second.
    TFileTimes Times;
    ASSERT_TRUE(GetFileTimes(Path, Times));
    TDateTimeFields Created, Written;
    // The times go through TDateTimeFields and not through the packed 32-bit date, so a file made
    // at an odd second keeps it in the expected text.
    ASSERT_TRUE(DecodeDateTime(Times.Created, Created));
    ASSERT_TRUE(DecodeDateTime(Times.Written, Written));
    const std::string Size = FileSizeText(static_cast<std::int32_t>(ReadBytes(Path).size()));
    UseLanguage(LangEnglish);
    // "NA" stands for a value that is absent, "N/A" is what the number formats give for a zero
    // denominator; the aperture shows it behind its "F". Program and metering add the number, here
    // 0. A photo with EXIF but without the focal length tag shows "0.0" in that line instead of
    // "N/A".
    const TInfoValues Expected = {DateTimeText(Created),
                                  DateTimeText(Written),
                                  Size,
                                  "0 x 0",
                                  "None",
                                  "NA",
                                  "FN/A",
                                  "NA",
                                  "NA (0)",
                                  "NA (0)",
                                  "N/A",
                                  "NA",
                                  "NA",
                                  "NA",
                                  "NA"};
    const TInfoValues V = BuildInfoValues(Path);
    for (int I = 0; I < InfoLineCount; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(V[static_cast<std::size_t>(I)], Expected[static_cast<std::size_t>(I)]);
    }
    // Both sides of the date comparison come from DateTimeText, so two empty texts would have
    // passed as equal above.
    EXPECT_FALSE(V[0].empty());
    EXPECT_EQ(Lines(BuildInfoText(Path)).size(), 15u);
}

TEST_F(InfoTextTest, MissingFileStillGivesFifteenValuesWithTodaysDate) {
    UseLanguage(LangEnglish);
    // PathOf gives a name without making a file. The date can only be tested for being there, as
    // the clock moves on between the call and the check.
    const TInfoValues V = BuildInfoValues(PathOf("missing.jpg"));
    EXPECT_FALSE(V[0].empty()); // the current time stands in
    EXPECT_EQ(V[2], "0 KB");
    EXPECT_EQ(V[3], "0 x 0");
    EXPECT_EQ(V[14], "NA");
}

// One tag changed from the full photo; the line it shows.
TEST_F(InfoTextTest, SingleValuesByTag) {
    struct Case {
        int Language;
        std::vector<ExifTag> Tags;       // replace or add
        std::vector<std::uint16_t> Omit; // Exif IFD tags to leave out
        // Put into the builder for each row in place of the full photo's own, so rows about
        // another value give 1.
        std::uint16_t Orientation;
        // Counts from 0, as in TInfoValues; the trace adds 1.
        int Line;
        const char* Expected;
    };
    // A missing tag mostly gives "NA", but a missing exposure program reads like a stored 0, "NA
    // (0)". A zero denominator gives "N/A", and the shutter still adds " sec." to it, while an
    // exposure of 0/1 counts as missing. The flash looks at bit 0 alone: 0x0F and 0x41 have it set
    // and show ON, 0x10 and 0x18 do not. A bias of 2/3 rounds to 0.7.
    const Case Cases[] = {
        // Exposure program: item n, else "NA (n)".
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x8822, {9})}, {}, 1, 8, "NA (9)"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x8822, {8})}, {}, 1, 8, "Scenery"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x8822, {0})}, {}, 1, 8, "NA (0)"},
        {LangEnglish, {}, {0x8822}, 1, 8, "NA (0)"},
        // Metering: the six modes of EXIF in both languages, item for item.
        {LangJapanese, {ExifTag::Short(ExifDir::Exif, 0x9207, {4})}, {}, 1, 9, "多点スポット"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9207, {4})}, {}, 1, 9, "Multi-Spots"},
        {LangJapanese, {ExifTag::Short(ExifDir::Exif, 0x9207, {5})}, {}, 1, 9, "分割測光"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9207, {5})}, {}, 1, 9, "Divided"},
        {LangJapanese, {ExifTag::Short(ExifDir::Exif, 0x9207, {6})}, {}, 1, 9, "部分測光"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9207, {6})}, {}, 1, 9, "Partial"},
        {LangJapanese, {ExifTag::Short(ExifDir::Exif, 0x9207, {7})}, {}, 1, 9, "NA (7)"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9207, {255})}, {}, 1, 9, "NA (255)"},
        // Rotation names the correction.
        {LangEnglish, {}, {}, 6, 4, "90deg(clockwise)."},
        {LangEnglish, {}, {}, 8, 4, "-90deg(counterclock.)"},
        {LangJapanese, {}, {}, 8, 4, "-90度"},
        {LangEnglish, {}, {}, 0, 4, "None"},
        {LangEnglish, {}, {}, 9, 4, "None"},
        {LangEnglish, {}, {}, 2, 4, "Horizontal"},
        // Shutter speed.
        {LangEnglish, {ExifTag::Rational(ExifDir::Exif, 0x829A, 10, 300)}, {}, 1, 5, "1/30 sec."},
        {LangEnglish, {ExifTag::Rational(ExifDir::Exif, 0x829A, 4, 1)}, {}, 1, 5, "4.0 sec."},
        {LangEnglish, {ExifTag::Rational(ExifDir::Exif, 0x829A, 0, 1)}, {}, 1, 5, "NA"},
        {LangEnglish, {ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 0)}, {}, 1, 5, "N/A sec."},
        // Aperture, bias, focal length.
        {LangEnglish, {ExifTag::Rational(ExifDir::Exif, 0x829D, 0, 0)}, {}, 1, 6, "FN/A"},
        {LangEnglish, {}, {0x9204}, 1, 7, "NA"},
        {LangEnglish, {ExifTag::SRational(ExifDir::Exif, 0x9204, 2, 3)}, {}, 1, 7, "0.7"},
        {LangEnglish, {ExifTag::Rational(ExifDir::Exif, 0x920A, 0, 0)}, {}, 1, 10, "N/A"},
        {LangEnglish, {}, {0x920A}, 1, 10, "0.0"}, // reset to 0/1 by the reader
        // ISO.
        {LangEnglish, {}, {0x8827}, 1, 11, "NA"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x8827, {0})}, {}, 1, 11, "0"},
        // Flash: ON only when it fired.
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9209, {0x00})}, {}, 1, 12, "OFF"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9209, {0x01})}, {}, 1, 12, "ON"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9209, {0x10})}, {}, 1, 12, "OFF"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9209, {0x18})}, {}, 1, 12, "OFF"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9209, {0x0F})}, {}, 1, 12, "ON"},
        {LangEnglish, {ExifTag::Short(ExifDir::Exif, 0x9209, {0x41})}, {}, 1, 12, "ON"},
        {LangEnglish, {}, {0x9209}, 1, 12, "NA"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "line " << C.Line + 1 << " expected " << C.Expected);
        // A fresh photo for each row, so that a tag changed or left out in one row does not reach
        // the next.
        ExifJpegBuilder B = FullExifPhoto();
        B.Orientation = C.Orientation;
        for (const ExifTag& T : C.Tags)
            SetTag(B, T);
        // Removes by tag number whatever the directory, so a number listed in Omit must not be
        // needed elsewhere in the same row.
        for (const std::uint16_t Tag : C.Omit)
            std::erase_if(B.Tags, [Tag](const ExifTag& T) { return T.Tag == Tag; });
        const std::string Path = Write("one.jpg", B);
        UseLanguage(C.Language);
        EXPECT_EQ(BuildInfoValues(Path)[static_cast<std::size_t>(C.Line)], C.Expected);
    }
}

TEST_F(InfoTextTest, SubSecFollowsTheShootingTime) {
    struct Case {
        std::optional<std::string> SubSec;
        const char* Original;
        const char* Expected;
    };
    // The digits are read as a number and not as a decimal fraction: "05" becomes 5 and shows
    // ".5". "1234" is held at 999, and "0" shows the same as a missing tag, with no fraction.
    const Case Cases[] = {
        {"05", "2021:03:04 12:34:56", "2021/03/04 12:34:56.5"},
        {"123", "2021:03:04 12:34:56", "2021/03/04 12:34:56.123"},
        {"1234", "2021:03:04 12:34:56", "2021/03/04 12:34:56.999"},
        {"0", "2021:03:04 12:34:56", "2021/03/04 12:34:56"},
        {std::nullopt, "2021:03:04 12:34:56", "2021/03/04 12:34:56"},
        {"7", "2021:03:04 00:00:00", "2021/03/04.7"}, // midnight: no time part
    };
    UseLanguage(LangEnglish);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Expected);
        ExifJpegBuilder B = FullExifPhoto();
        B.SubSecTime = C.SubSec;
        B.DateTimeOriginal = C.Original;
        const std::string Path = Write("subsec.jpg", B);
        EXPECT_EQ(BuildInfoValues(Path)[0], C.Expected);
    }
}

TEST_F(InfoTextTest, BothDatesShowThePhotosSecondOddOrEven) {
    struct Case {
        const char* Original;
        const char* DateTime;
        const char* Shot;
        const char* Updated;
    };
    // A packed DOS date would turn 12:34:57 into 12:34:56, so the odd rows fail if either date
    // passes through one. The even row makes sure that nothing is added instead.
    const Case Cases[] = {
        {"2021:03:04 12:34:57", "2021:03:05 08:00:01", "2021/03/04 12:34:57",
         "2021/03/05 08:00:01"},
        {"2021:03:04 12:34:56", "2021:03:05 08:00:02", "2021/03/04 12:34:56",
         "2021/03/05 08:00:02"},
        {"2019:12:31 23:59:59", "2020:01:01 00:00:59", "2019/12/31 23:59:59",
         "2020/01/01 00:00:59"},
        {"1999:01:01 00:00:01", "1999:01:01 00:00:03", "1999/01/01 00:00:01",
         "1999/01/01 00:00:03"},
    };
    UseLanguage(LangJapanese);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Original);
        ExifJpegBuilder B = FullExifPhoto();
        // Without this the photo's own fraction would follow the shooting time and the expected
        // text would not match.
        B.SubSecTime.reset();
        B.DateTimeOriginal = C.Original;
        B.DateTime = C.DateTime;
        const std::string Path = Write("odd.jpg", B);
        const TInfoValues V = BuildInfoValues(Path);
        EXPECT_EQ(V[0], C.Shot);
        EXPECT_EQ(V[1], C.Updated);
    }
}

TEST_F(InfoTextTest, TheLabelsOfBiasAndProgramInBothLanguages) {
    struct Case {
        int Language;
        const char* Bias;
        const char* Program;
        const char* Metering;
    };
    const Case Cases[] = {
        {LangEnglish, "Exposure Bias", "Exposure Program", "Metering"},
        {LangJapanese, "露出補正", "露光モード", "測光モード"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Bias);
        UseLanguage(C.Language);
        // The index of a label is also the index of its value in TInfoValues, so 7, 8 and 9 must
        // stay bias, program and metering in both languages.
        EXPECT_EQ(InfoLabels()[7], C.Bias);
        EXPECT_EQ(InfoLabels()[8], C.Program);
        EXPECT_EQ(InfoLabels()[9], C.Metering);
    }
}

TEST_F(InfoTextTest, MakerAndModelAreNaWhenEmpty) {
    ExifJpegBuilder B = FullExifPhoto();
    B.Make.clear();
    B.Model.clear();
    const std::string Path = Write("nomake.jpg", B);
    UseLanguage(LangJapanese);
    const TInfoValues V = BuildInfoValues(Path);
    // The no-value text is "NA" with the Japanese labels too; it is not translated.
    EXPECT_EQ(V[13], "NA");
    EXPECT_EQ(V[14], "NA");
}
