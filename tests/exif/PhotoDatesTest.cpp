// The scan's per-file read, the date texts and the check of a date field.
#include "exif/PhotoDates.h"
#include "platform/TJPEGImage.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how one photo's dates are read, shown, parsed and recognised. The fixture tests build a
// small JPEG, write it to disk and pass it to ReadPhotoFile, which fills the shared Rec and Texts;
// the offsets are then held against the layout noted while the file was written. The tests after
// them need no files and call the summary, date text and date field functions directly. GoogleTest
// makes a new fixture for each test, so Rec and Texts start afresh there, but not between the
// rounds of a loop.
class PhotoDatesTest : public ExifFilesTest {
protected:
    // Builds, writes and reads a file as the scan does.
    std::string Scan(const std::string& Name, const ExifJpegBuilder& B, ExifJpegLayout& L) {
        // L receives the places where the builder put the dates, so the expected offsets do not
        // come from the reader under test.
        const std::string Path = Write(Name, B, &L);
        // EXPECT, because the ASSERT macros need a function that returns void. After a failure the
        // calling test still runs on.
        EXPECT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        return Path;
    }

    // Holds the path and the file offset of each date, with -1 for a date the file lacks.
    TDatenOffset Rec;
    TDateTexts Texts;
};

TEST_F(PhotoDatesTest, ScanRecordsTheFileOffsetsOfTheThreeDatesInBothByteOrders) {
    for (const bool Big : {true, false}) {
        SCOPED_TRACE(Big ? "MM" : "II");
        ExifJpegBuilder B;
        B.BigEndian = Big;
        B.WithApp0 = true; // APP1 behind APP0: TiffPos is not 12
        // Three different dates, so that a mix-up between the tags shows in the texts.
        B.DateTime = "2001:02:03 04:05:06";
        B.DateTimeOriginal = "2002:03:04 05:06:07";
        B.DateTimeDigitized = "2003:04:05 06:07:08";
        ExifJpegLayout L;
        const std::string Path = Write("a.jpg", B, &L);
        // Declared inside the loop, so the second byte order cannot pass on the thumbnail of the
        // first.
        std::unique_ptr<TJPEGImage> Thumb;
        ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts, &Thumb));
        EXPECT_NE(Thumb, nullptr);
        EXPECT_EQ(Rec.FileName, Path);
        EXPECT_EQ(Rec.OfsDateTime, L.DateTimeOfs);
        EXPECT_EQ(Rec.OfsOriginal, L.DateTimeOriginalOfs);
        EXPECT_EQ(Rec.OfsDigitized, L.DateTimeDigitizedOfs);
        EXPECT_EQ(Texts.DateTime, "2001:02:03 04:05:06");
        EXPECT_EQ(Texts.Original, "2002:03:04 05:06:07");
        EXPECT_EQ(Texts.Digitized, "2003:04:05 06:07:08");
    }
}

TEST_F(PhotoDatesTest, AnAbsentDateIsRecordedAsMinusOneAndShownEmpty) {
    ExifJpegBuilder B;
    // Drops only this tag. The DateTime expected below is the builder's own default.
    B.DateTimeOriginal.reset();
    ExifJpegLayout L;
    Scan("a.jpg", B, L);
    EXPECT_EQ(Rec.OfsOriginal, -1);
    EXPECT_EQ(Texts.Original, "");
    EXPECT_EQ(Rec.OfsDateTime, L.DateTimeOfs);
    EXPECT_EQ(Texts.DateTime, "2019:06:15 10:20:30");
}

TEST_F(PhotoDatesTest, AShownDateEndsAtItsFirstZeroByte) {
    ExifJpegBuilder B;
    // The explicit length 8 keeps the zero byte after the seven characters of "2019:06"; a plain
    // literal would end before it. Tag 0x0132 is DateTime.
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0132, std::string("2019:06\0", 8), 20));
    ExifJpegLayout L;
    Scan("a.jpg", B, L);
    // The offset must be recorded even though the text is cut short.
    ASSERT_GE(Rec.OfsDateTime, 0);
    EXPECT_EQ(Texts.DateTime, "2019:06");
}

TEST_F(PhotoDatesTest, AFileTheScanDoesNotListLeavesRecordAndTextsAlone) {
    ExifJpegBuilder NoThumb;
    NoThumb.WithThumbnail = false;
    const std::string Cases[] = {Write("nothumb.jpg", NoThumb), Write("plain.jpg", MakePlainJpeg()),
                                 PathOf("missing.jpg")};
    for (const std::string& Path : Cases) {
        SCOPED_TRACE(Path);
        // Marks set anew for each file: a refused file must not write to the outputs, not even in
        // part.
        Rec.FileName = "kept";
        Texts.Original = "kept";
        EXPECT_FALSE(ReadPhotoFile(Path, Info, Rec, Texts));
        EXPECT_EQ(Rec.FileName, "kept");
        EXPECT_EQ(Texts.Original, "kept");
    }
}

TEST(ScanSummary, FirstLineAndTheTwoEndings) {
    EXPECT_EQ(ScanSummaryLine(3, 10), "EXIF JPEG数/ファイル数 = 3/10");
    EXPECT_EQ(ScanSummaryText(2, 5),
              "EXIF JPEG数/ファイル数 = 2/5\r\rサムネイルクリックで写真を表示.");
    // With nothing listed, the hint to click a thumbnail gives way to the request for another
    // folder.
    EXPECT_EQ(ScanSummaryText(0, 0),
              "EXIF JPEG数/ファイル数 = 0/0\r\rEXIF "
              "JPEGがないので処理できません。\r\n別のフォルダを指定してください。");
    EXPECT_EQ(ScanSummaryText(0, 7).substr(0, ScanSummaryLine(0, 7).size()), ScanSummaryLine(0, 7));
    // Reading every EXIF JPEG: the files that are none are counted, zero too.
    EXPECT_EQ(ScanSummaryText(2, 5, 1, 2),
              "EXIF JPEG数/ファイル数 = 2/5\r\rサムネイルクリックで写真を表示."
              "\rEXIF JPEGでないファイル: 2\r読み込めなかったファイル: 1");
    // A zero count of unreadable files drops its line, while a zero count of files that are no
    // EXIF JPEG is still shown.
    EXPECT_EQ(ScanSummaryText(2, 2, 0, 0),
              "EXIF JPEG数/ファイル数 = 2/2\r\rサムネイルクリックで写真を表示.\rEXIF "
              "JPEGでないファイル: 0");
}

TEST(ScanSummary, TheSameLinesInEnglish) {
    EXPECT_EQ(ScanSummaryLine(3, 10, LangEnglish), "EXIF JPEGs/files = 3/10");
    // The -1 leaves out the line about files that are no EXIF JPEG, which a 0 would print.
    EXPECT_EQ(ScanSummaryText(0, 0, 0, -1, 0, LangEnglish),
              "EXIF JPEGs/files = 0/0\r\rNo EXIF JPEG to work on.\r\nChoose another folder.");
    // The lines do not follow the order of the arguments: the third, 1, is printed last as "Could
    // not be read", after the fourth, 2, as "Not EXIF JPEGs".
    EXPECT_EQ(ScanSummaryText(2, 5, 1, 2, 1, LangEnglish),
              "EXIF JPEGs/files = 2/5\r\rClick the thumbnail to view a photo.\rNot EXIF JPEGs: "
              "2\rEXIF unreadable: 1\rCould not be read: 1");
    // Every value but LangJapanese gives the English words.
    EXPECT_EQ(ScanSummaryText(2, 5, 0, -1, 0, 17), ScanSummaryText(2, 5, 0, -1, 0, LangEnglish));
}

// Leap years follow the Gregorian rule: 29 February passes in 2000, divisible by 400, and fails in
// 1900. The row with "+024" catches a number parser that takes a sign.
TEST(NewDate, ParsesOnlyRealDatesInTheExactForm) {
    const struct {
        const char* Text;
        bool Valid;
    } Cases[] = {
        {"2024:02:29 23:59:59", true},
        {"2000:02:29 00:00:00", true},
        {"0001:01:01 00:00:00", true},
        {"9999:12:31 23:59:59", true},
        {"2023:02:29 12:00:00", false},
        {"1900:02:29 12:00:00", false},
        {"2024:04:31 12:00:00", false},
        {"2024:13:01 12:00:00", false},
        {"2024:00:10 12:00:00", false},
        {"2024:01:00 12:00:00", false},
        {"0000:01:01 00:00:00", false},
        {"2024:01:01 24:00:00", false},
        {"2024:01:01 12:60:00", false},
        {"2024:01:01 12:00:60", false},
        {"2024-01-01 12:00:00", false},
        {"2024:01:01T12:00:00", false},
        {"2024:1:01 12:00:00", false},
        {"2024:01:01 12:00:00 ", false},
        {" 2024:01:01 12:00:00", false},
        {"2024:01:01 12:00", false},
        {"", false},
        {"2024:01:01 1a:00:00", false},
        {"+024:01:01 12:00:00", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // A valid date that no row contains, so a parse that fails after storing some fields is
        // noticed.
        ExifDateTime D{1, 1, 1, 1, 1, 1, 0};
        const ExifDateTime Before = D;
        EXPECT_EQ(ParseNewDateText(C.Text, D), C.Valid);
        // An accepted text must come back unchanged from NewDateText; a refused one must leave D
        // as it was.
        if (C.Valid)
            EXPECT_EQ(NewDateText(D), C.Text);
        else
            EXPECT_EQ(D, Before);
    }
}

// Year 5 becomes "0005". The fixed width matters because a date field has room for 19 characters
// and a zero byte.
TEST(NewDate, TextIsAlwaysNineteenCharactersWithAFourDigitYear) {
    EXPECT_EQ(NewDateText(ExifDateTime{2024, 5, 6, 7, 8, 9, 0}), "2024:05:06 07:08:09");
    EXPECT_EQ(NewDateText(ExifDateTime{5, 1, 2, 0, 0, 0, 0}), "0005:01:02 00:00:00");
}

// Looks at the shape, not the calendar: all zeros pass here, while ParseNewDateText refuses year
// 0.
TEST(DateFieldCheck, AcceptsDateTextsAndTheBlankFormsFollowedByAZeroByte) {
    // Builds a 20-byte field: the text padded with spaces to 19, then Last. The 11 bytes of
    // "2019:06:15" and its zero get 8 spaces, which leaves a zero in the middle.
    const auto Field = [](const std::string& Text, std::uint8_t Last = 0) {
        std::vector<std::uint8_t> F(Text.begin(), Text.end());
        F.resize(19, ' ');
        F.push_back(Last);
        return F;
    };
    const struct {
        std::vector<std::uint8_t> Bytes;
        bool Ok;
    } Cases[] = {
        {Field("2019:06:15 10:20:30"), true},
        {Field("0000:00:00 00:00:00"), true}, // digits, though no real date: cameras write it
        {Field("                   "), true},
        {Field("    :  :     :  :  "), true},
        {Field("2019:06:15 10:20:30", ' '), false}, // no zero byte
        {Field("2019:06:15 10:20:30", '1'), false},
        {Field("2019-06-15 10:20:30"), false},
        {Field("2019:06:15T10:20:30"), false},
        {Field("2019:06:15 10:20:  "), false}, // half blank
        {Field("    :  :   10:20:30"), false},
        {Field("   :  :      :  :  "), false}, // colons moved
        {Field(std::string("2019:06:15\0", 11)), false},
        {Field("Canon EOS 40D      "), false},
        {std::vector<std::uint8_t>(20, 0), false},
        {std::vector<std::uint8_t>{'2', '0', '1', '9'}, false}, // too short
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Bytes.begin(), C.Bytes.end()));
        EXPECT_EQ(IsDateField(C.Bytes), C.Ok);
    }
}

} // namespace
