// Zones by name in the plan rule and the write batch, checked byte for byte
// in the files: each zone text gets the offset its zone had at its own
// date's new local time, across the changes of daylight saving; a rezone
// moves each date from one zone's clock to another's; the hour of a change
// is noted; per-row sets take each row's date; GPS stamps and sub-second
// fields are never touched.
#include "exif/DatePlan.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

namespace {

// Overwrites bytes in place and never grows the buffer, so Text must have the field's length: 19
// characters for a date, 6 for an offset. No terminator is copied. The -1 that ValueOfs gives for
// a missing tag stops here, but the ASSERT leaves only this helper: the test is marked failed and
// runs on.
void Put(std::vector<std::uint8_t>& Bytes, std::int64_t Ofs, const std::string& Text) {
    ASSERT_GE(Ofs, 0);
    std::copy(Text.begin(), Text.end(), Bytes.begin() + Ofs);
}

// Matches by tag number alone, without the directory, and returns the first hit. The tags the
// tests ask for must therefore be unique across the directories of a built file.
std::int64_t ValueOfs(const ExifJpegLayout& L, std::uint16_t Tag) {
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Tag == Tag)
            return P.ValueOfs;
    return -1;
}

// For zones that must parse. A test that needs a broken or empty choice builds it with
// TZoneChoice::Named or a constructor instead, since a refusal here fails the test.
TZoneChoice Zone(const char* Name) {
    TZoneChoice S;
    EXPECT_TRUE(ParseZoneChoice(Name, S)) << Name;
    return S;
}

// A photo with the three zone fields ("+00:00") and GPS stamps beside its
// dates, and a sub-second field.
ExifJpegBuilder Zoned() {
    ExifJpegBuilder B;
    B.SubSecTime = "123";
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9010, "+00:00"));
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+00:00"));
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9012, "+00:00"));
    B.Tags.push_back(ExifTag::Rational(ExifDir::Gps, 0x0007, 8, 1)); // GPSTimeStamp (hours)
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Gps, 0x001D, "2019:06:15"));
    return B;
}

// Scan must come before Run: it fills Info, Rec and Texts, and Run plans and writes from them.
// They describe the file as it was at the last read, so a test that writes the same file twice
// reads it again in between.
class ZoneBatchTest : public ExifFilesTest {
protected:
    // Builds the file and reads it back as a real scan would. L receives the byte offsets that the
    // tests use to patch their expected copy.
    std::string Scan(const std::string& Name, const ExifJpegBuilder& B, ExifJpegLayout& L) {
        const std::string Path = Write(Name, B, &L);
        EXPECT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        return Path;
    }
    TBatchFile Run(const TDateChange& Change, const TBatchOptions& Options,
                   const TRowDate* Own = nullptr) {
        // Each call is a batch of its own with a single file, so its result is at index 0. Finish
        // comes before the result is fetched.
        TWriteBatch Batch(Change, Info, Options);
        // Null means the row has no date of its own and takes the overload without one. For
        // SetEachDate that is itself a tested case, which ends in BadDate.
        if (Own)
            Batch.Write(Rec, Texts, *Own);
        else
            Batch.Write(Rec, Texts);
        Batch.Finish();
        return Batch.File(0);
    }
    TDatenOffset Rec;
    TDateTexts Texts;
};

TEST_F(ZoneBatchTest, ANamedZoneWritesTheOffsetAtEachPhotosNewLocalTime) {
    // Berlin's clock jumps from 02:00 to 03:00 on 31 March 2019, so 02:30 does not exist and takes
    // the offset from before the jump, +01:00. On 27 October 02:30 occurs twice and takes the
    // first, summer one, +02:00. Lord Howe shifts by half an hour only, so there just 02:00 to
    // 02:29:59 is skipped. In 1880 Berlin kept local mean time, +00:53:28, which the text can only
    // hold rounded to +00:53.
    struct TCase {
        const char* Date;
        const char* Zone;
        const char* Text;
        TZoneNote Note;
    } const Cases[] = {
        {"2019:03:31 01:59:59", "Europe/Berlin", "+01:00", TZoneNote::None},
        {"2019:03:31 02:00:00", "Europe/Berlin", "+01:00", TZoneNote::Skipped},
        {"2019:03:31 02:30:00", "Europe/Berlin", "+01:00", TZoneNote::Skipped},
        {"2019:03:31 03:00:00", "Europe/Berlin", "+02:00", TZoneNote::None},
        {"2019:10:27 01:59:59", "Europe/Berlin", "+02:00", TZoneNote::None},
        {"2019:10:27 02:30:00", "Europe/Berlin", "+02:00", TZoneNote::Ambiguous},
        {"2019:10:27 03:00:00", "Europe/Berlin", "+01:00", TZoneNote::None},
        {"2019:12:24 18:00:00", "Europe/Berlin", "+01:00", TZoneNote::None},
        {"2019:01:15 12:00:00", "Australia/Lord_Howe", "+11:00", TZoneNote::None},
        {"2019:07:01 12:00:00", "Australia/Lord_Howe", "+10:30", TZoneNote::None},
        {"2019:10:06 02:15:00", "Australia/Lord_Howe", "+10:30", TZoneNote::Skipped},
        {"2019:06:15 10:20:30", "Asia/Kathmandu", "+05:45", TZoneNote::None},
        {"2019:06:15 10:20:30", "America/St_Johns", "-02:30", TZoneNote::None},
        {"1880:01:01 12:00:00", "Europe/Berlin", "+00:53", TZoneNote::Rounded},
        {"2019:06:15 10:20:30", "+09:00", "+09:00", TZoneNote::None},
        {"2019:06:15 10:20:30", "-00:00", "-00:00", TZoneNote::None},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Date) + " " + C.Zone);
        ExifJpegLayout L;
        const std::string Path = Scan("z.jpg", Zoned(), L);
        // Taken before the write and then patched only where a change is due. Comparing whole
        // files afterwards also catches a byte changed anywhere else.
        std::vector<std::uint8_t> Expected = ReadBytes(Path);
        TBatchOptions O;
        O.Zone = Zone(C.Zone);
        // The plan is made from the same scan and the same zone as the write below, so its notes
        // and the bytes in the file are checked against one expectation.
        const TRowPlan Plan = PlanRow(Rec, &Texts, SetDates(C.Date), O.Zone, 0);
        ASSERT_TRUE(Plan.Ok());
        // A fixed offset has no daylight saving changes, so a note can only come from a named
        // zone.
        if (C.Note == TZoneNote::None || O.Zone.Kind == TZoneChoice::TKind::Fixed) {
            EXPECT_TRUE(Plan.Notes.empty());
        } else {
            // One note for the three dates of one local time.
            ASSERT_EQ(Plan.Notes.size(), 1u);
            // The note carries the typed local time, the zone's name and the offset chosen, which
            // is the same text that must end up in the file.
            EXPECT_EQ(Plan.Notes[0].At.Note, C.Note);
            EXPECT_EQ(Plan.Notes[0].Local, C.Date);
            EXPECT_EQ(Plan.Notes[0].Zone, C.Zone);
            EXPECT_EQ(Plan.Notes[0].At.Text, C.Text);
        }
        const TBatchFile F = Run(SetDates(C.Date), O);
        ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
        for (const std::int64_t Ofs :
             {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
            Put(Expected, Ofs, C.Date);
        // All three dates were set to one local time, so the three zone fields share one offset.
        for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
            Put(Expected, ValueOfs(L, Tag), C.Text);
        EXPECT_EQ(ReadBytes(Path), Expected);
    }
}

TEST_F(ZoneBatchTest, EachZoneFieldGoesWithItsOwnDate) {
    // A shift by a day moves DateTimeOriginal into summer time and keeps
    // DateTime in winter time: each zone gets its own date's offset. A zone
    // field whose date the file lacks takes the first date's.
    ExifJpegBuilder B = Zoned();
    B.DateTimeOriginal = "2019:03:30 12:00:00";
    B.DateTime = "2019:03:29 12:00:00";
    // With this date gone, field 0x9012 has no date of its own to take an offset from.
    B.DateTimeDigitized.reset();
    ExifJpegLayout L;
    const std::string Path = Scan("two.jpg", B, L);
    std::vector<std::uint8_t> Expected = ReadBytes(Path);
    TBatchOptions O;
    O.Zone = Zone("Europe/Berlin");
    // The shift moves the clock reading, not the instant: 12:00 stays 12:00 on the next day,
    // although 31 March has only 23 hours in Berlin.
    const TBatchFile F = Run(ShiftDates(86400), O);
    ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
    Put(Expected, L.DateTimeOriginalOfs, "2019:03:31 12:00:00");
    Put(Expected, L.DateTimeOfs, "2019:03:30 12:00:00");
    // 0x9011 goes with DateTimeOriginal, now at noon after the change, and 0x9010 with DateTime,
    // still a day before it. 0x9012 falls back to DateTimeOriginal and so gets +02:00.
    Put(Expected, ValueOfs(L, 0x9011), "+02:00");
    Put(Expected, ValueOfs(L, 0x9010), "+01:00");
    Put(Expected, ValueOfs(L, 0x9012), "+02:00");
    EXPECT_EQ(ReadBytes(Path), Expected);
}

TEST_F(ZoneBatchTest, ARezoneMovesEachDateFromOneZonesClockToAnothers) {
    // The old time less From's offset gives UTC, and To's offset at that instant gives the new
    // time. Tokyo 09:00 on 27 October is 00:00 UTC, or 02:00 at +02:00 in Berlin; 10:00 is 01:00
    // UTC, or again 02:00 but at +01:00. Neither gets a note, because the instant settles which
    // 02:00 is meant. Only an old time that is doubtful in From is noted: 02:30 on 31 March is
    // read at +01:00 and gives 01:30 UTC.
    struct TCase {
        const char* Date; // all three dates
        const char* From;
        const char* To;
        const char* New;
        const char* Zone; // the zone texts after
        TZoneNote Note;   // of the old local time in From
    } const Cases[] = {
        {"2019:06:15 10:20:30", "Asia/Tokyo", "Europe/Berlin", "2019:06:15 03:20:30", "+02:00",
         TZoneNote::None},
        {"2019:01:15 10:20:30", "Asia/Tokyo", "Europe/Berlin", "2019:01:15 02:20:30", "+01:00",
         TZoneNote::None},
        // The photos of one trip either side of the change get different
        // offsets.
        {"2019:10:27 09:00:00", "Asia/Tokyo", "Europe/Berlin", "2019:10:27 02:00:00", "+02:00",
         TZoneNote::None},
        {"2019:10:27 10:00:00", "Asia/Tokyo", "Europe/Berlin", "2019:10:27 02:00:00", "+01:00",
         TZoneNote::None},
        {"2019:10:27 02:30:00", "Europe/Berlin", "UTC", "2019:10:27 00:30:00", "+00:00",
         TZoneNote::Ambiguous},
        {"2019:03:31 02:30:00", "Europe/Berlin", "UTC", "2019:03:31 01:30:00", "+00:00",
         TZoneNote::Skipped},
        {"2019:06:15 00:10:00", "Asia/Kathmandu", "Australia/Lord_Howe", "2019:06:15 04:55:00",
         "+10:30", TZoneNote::None},
        {"2019:12:31 23:30:00", "America/New_York", "Asia/Tokyo", "2020:01:01 13:30:00", "+09:00",
         TZoneNote::None},
        {"2019:06:15 10:20:30", "+09:00", "Europe/Berlin", "2019:06:15 03:20:30", "+02:00",
         TZoneNote::None},
        {"2019:06:15 10:20:30", "Europe/Berlin", "-05:00", "2019:06:15 03:20:30", "-05:00",
         TZoneNote::None},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Date) + " " + C.From + " -> " + C.To);
        ExifJpegBuilder B = Zoned();
        B.DateTimeOriginal = B.DateTime = B.DateTimeDigitized = C.Date;
        ExifJpegLayout L;
        const std::string Path = Scan("r.jpg", B, L);
        std::vector<std::uint8_t> Expected = ReadBytes(Path);
        const TDateChange Change = RezoneDates(Zone(C.From), Zone(C.To));
        // No separate zone is passed here or to Run: the change carries both zones, and To
        // supplies the new zone texts.
        const TRowPlan Plan = PlanRow(Rec, &Texts, Change, {}, 0);
        ASSERT_TRUE(Plan.Ok());
        if (C.Note == TZoneNote::None) {
            EXPECT_TRUE(Plan.Notes.empty());
        } else {
            ASSERT_EQ(Plan.Notes.size(), 1u);
            EXPECT_EQ(Plan.Notes[0].At.Note, C.Note);
            // The note names the time before the move, since that is the reading in doubt.
            EXPECT_EQ(Plan.Notes[0].Local, C.Date);
        }
        const TBatchFile F = Run(Change, {});
        ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
        for (const std::int64_t Ofs :
             {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
            Put(Expected, Ofs, C.New);
        for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
            Put(Expected, ValueOfs(L, Tag), C.Zone);
        // GPS stamps and SubSecTime keep every byte.
        EXPECT_EQ(ReadBytes(Path), Expected);
    }
}

TEST_F(ZoneBatchTest, ARezoneOfAFileWithoutZonesAddsNoneAndRefusesWhatItCannotMove) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("bare.jpg", B, L);
    std::vector<std::uint8_t> Expected = ReadBytes(Path);
    // 10:20:30 in Tokyo is 01:20:30 UTC, which is 03:20:30 in Berlin's summer time. The file has
    // no zone fields, and an added one would break the byte comparison below.
    ASSERT_TRUE(Run(RezoneDates(Zone("Asia/Tokyo"), Zone("Europe/Berlin")), {}).Result.Ok());
    for (const std::int64_t Ofs : {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
        Put(Expected, Ofs, "2019:06:15 03:20:30");
    EXPECT_EQ(ReadBytes(Path), Expected);

    // A field without a date, a result outside the calendar, an unknown
    // zone: nothing of the file changes.
    struct TCase {
        // Only this date varies; the other two keep the builder's values. One field that cannot be
        // moved must hold back the whole file. 05:00 on the first day of year 1, less Tokyo's nine
        // hours, falls in the year before, outside the calendar.
        const char* Digitized;
        // Named and the text constructor let a bad zone through to the batch, which has to refuse
        // it itself. An empty To is refused as well.
        TZoneChoice From, To;
        TWriteStatus Status;
    } const Cases[] = {
        {"    :  :     :  :  ", Zone("Asia/Tokyo"), Zone("UTC"), TWriteStatus::NotADate},
        {"0001:01:01 05:00:00", Zone("Asia/Tokyo"), Zone("UTC"), TWriteStatus::OutOfRange},
        {"2019:06:15 10:20:30", TZoneChoice::Named("Asia/Nowhere"), Zone("UTC"),
         TWriteStatus::BadDate},
        {"2019:06:15 10:20:30", Zone("UTC"), TZoneChoice("+9:00"), TWriteStatus::BadDate},
        {"2019:06:15 10:20:30", Zone("UTC"), TZoneChoice(), TWriteStatus::BadDate},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Digitized);
        ExifJpegBuilder Odd = Zoned();
        Odd.DateTimeDigitized = C.Digitized;
        ExifJpegLayout OL;
        const std::string OddPath = Scan("odd.jpg", Odd, OL);
        const std::vector<std::uint8_t> Before = ReadBytes(OddPath);
        EXPECT_EQ(Run(RezoneDates(C.From, C.To), {}).Result.Status, C.Status);
        EXPECT_EQ(ReadBytes(OddPath), Before);
    }
}

TEST_F(ZoneBatchTest, APerRowSetTakesEachRowsDateAndADateAloneKeepsEachFieldsTime) {
    ExifJpegBuilder B = Zoned();
    B.DateTimeOriginal = "2001:02:03 04:05:06";
    B.DateTime = "2001:02:03 07:08:09";
    B.DateTimeDigitized = "2001:02:03 10:11:12";
    ExifJpegLayout L;
    const std::string Path = Scan("own.jpg", B, L);
    std::vector<std::uint8_t> Expected = ReadBytes(Path);
    TBatchOptions O;
    O.Zone = Zone("Europe/Berlin");
    // True marks a date alone: its 00:00:00 is not used and each field keeps its own time.
    // Midnight on this day would still be +02:00 in Berlin, but all three kept times lie after
    // 03:00, so +01:00 below shows that the offset follows the finished local time.
    const TRowDate Day{"2019:10:27 00:00:00", true};
    ASSERT_TRUE(Run(SetEachDate(), O, &Day).Result.Ok());
    Put(Expected, L.DateTimeOriginalOfs, "2019:10:27 04:05:06");
    Put(Expected, L.DateTimeOfs, "2019:10:27 07:08:09");
    Put(Expected, L.DateTimeDigitizedOfs, "2019:10:27 10:11:12");
    for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
        Put(Expected, ValueOfs(L, Tag), "+01:00");
    EXPECT_EQ(ReadBytes(Path), Expected);

    // The write above changed the file, so the old scan no longer matches it. Expected carries on
    // from the first write.
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    const TRowDate Full{"2019:06:15 10:20:30", false};
    // Without a zone in the options the zone fields keep their +01:00, even though the new date
    // lies in June.
    ASSERT_TRUE(Run(SetEachDate(), {}, &Full).Result.Ok());
    for (const std::int64_t Ofs : {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
        Put(Expected, Ofs, "2019:06:15 10:20:30");
    EXPECT_EQ(ReadBytes(Path), Expected);

    // No date for the row, or one that is no date: BadDate; a date alone
    // over a field without a date: NotADate. Nothing written.
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    const std::vector<std::uint8_t> Before = ReadBytes(Path);
    EXPECT_EQ(Run(SetEachDate(), {}).Result.Status, TWriteStatus::BadDate);
    // Well formed, but February has no 30th day, so the calendar check has to catch it.
    const TRowDate Bad{"2019:02:30 10:20:30", false};
    EXPECT_EQ(Run(SetEachDate(), {}, &Bad).Result.Status, TWriteStatus::BadDate);
    EXPECT_EQ(ReadBytes(Path), Before);
    ExifJpegBuilder Blank;
    // Only DateTime is blank. Day needs a time to keep from each field, so this one stops the
    // file, and the result must name it.
    Blank.DateTime = "    :  :     :  :  ";
    ExifJpegLayout BL;
    const std::string BlankPath = Scan("blank.jpg", Blank, BL);
    const std::vector<std::uint8_t> BlankBefore = ReadBytes(BlankPath);
    const TBatchFile F = Run(SetEachDate(), {}, &Day);
    EXPECT_EQ(F.Result.Status, TWriteStatus::NotADate);
    EXPECT_EQ(F.Result.Field, TFieldKind::DateTime);
    EXPECT_EQ(ReadBytes(BlankPath), BlankBefore);
}

TEST_F(ZoneBatchTest, AShiftKeepsGpsStampsAndSubSeconds) {
    // Runs once without a zone and once with one. The braces fill the options by position, so a
    // change in the order of their members has to be followed here.
    for (const TBatchOptions& O :
         {TBatchOptions{}, TBatchOptions{false, Zone("Asia/Tokyo"), {}, false}}) {
        ExifJpegLayout L;
        const std::string Path = Scan("gps.jpg", Zoned(), L);
        std::vector<std::uint8_t> Expected = ReadBytes(Path);
        // Three days and one hour back: 15 June 10:20:30 becomes 12 June 09:20:30. The GPS date
        // must not follow.
        ASSERT_TRUE(Run(ShiftDates(-86400 * 3 - 3600), O).Result.Ok());
        for (const std::int64_t Ofs :
             {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
            Put(Expected, Ofs, "2019:06:12 09:20:30");
        // With no zone chosen, a shift leaves the zone texts at "+00:00".
        if (!O.Zone.Empty())
            for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
                Put(Expected, ValueOfs(L, Tag), "+09:00");
        EXPECT_EQ(ReadBytes(Path), Expected);
        // Expected has just been found equal to the file, so reading the stamp from it reads the
        // file's bytes. The check for an offset above 0 shows that the tag was really placed and
        // that the comparison covered it.
        const std::int64_t Gps = ValueOfs(L, 0x001D);
        ASSERT_GT(Gps, 0);
        EXPECT_EQ(std::string(Expected.begin() + Gps, Expected.begin() + Gps + 10), "2019:06:15");
        const std::int64_t Sub = ValueOfs(L, 0x9290);
        ASSERT_GT(Sub, 0);
    }
}

TEST(ZoneChoiceTest, TheZoneOptionTakesOffsetsAndNamesAndNothingElse) {
    // An offset needs a sign, two digits each for hours and minutes, and at most 23:59. A name
    // must match a known zone in exact case, with no white space after it. Paths, "localtime" and
    // POSIX forms such as "JST-9" are refused.
    struct TCase {
        const char* Text;
        TZoneChoice::TKind Kind; // None: refused
    } const Cases[] = {
        {"+09:00", TZoneChoice::TKind::Fixed},         {"-05:30", TZoneChoice::TKind::Fixed},
        {"+23:59", TZoneChoice::TKind::Fixed},         {"Europe/Berlin", TZoneChoice::TKind::Named},
        {"Asia/Tokyo", TZoneChoice::TKind::Named},     {"UTC", TZoneChoice::TKind::Named},
        {"Etc/GMT-14", TZoneChoice::TKind::Named},     {"", TZoneChoice::TKind::None},
        {"+9:00", TZoneChoice::TKind::None},           {"+24:00", TZoneChoice::TKind::None},
        {"09:00", TZoneChoice::TKind::None},           {"+09:00 ", TZoneChoice::TKind::None},
        {"Europe/berlin", TZoneChoice::TKind::None},   {"Mars/Olympus", TZoneChoice::TKind::None},
        {"localtime", TZoneChoice::TKind::None},       {"/etc/passwd", TZoneChoice::TKind::None},
        {"Europe/Berlin\t", TZoneChoice::TKind::None}, {"JST-9", TZoneChoice::TKind::None},
    };
    for (const TCase& C : Cases) {
        TZoneChoice S;
        EXPECT_EQ(ParseZoneChoice(C.Text, S), C.Kind != TZoneChoice::TKind::None) << C.Text;
        // After a refusal the choice must still be empty, so a caller cannot go on with a
        // half-parsed zone.
        EXPECT_EQ(S.Kind, C.Kind) << C.Text;
        if (C.Kind != TZoneChoice::TKind::None) {
            EXPECT_EQ(S.Text, C.Text);
            EXPECT_TRUE(S.Valid());
        }
    }
}

TEST(ZoneChoiceTest, UnixTimesAsLocalTextsOfAZone) {
    // The two October times lie 3600 seconds apart and give the same Berlin text, so the text
    // alone cannot be turned back into one instant. The limit of years 1 to 9999 applies to the
    // local result: the last second of 9999 in UTC is already year 10000 in Tokyo, and the first
    // of year 1 is still the year before in New York.
    struct TCase {
        std::int64_t Unix;
        const char* Zone;
        const char* Text; // null: false
    } const Cases[] = {
        {1560594030, "UTC", "2019:06:15 10:20:30"},
        {1560594030, "Asia/Tokyo", "2019:06:15 19:20:30"},
        {1560594030, "Europe/Berlin", "2019:06:15 12:20:30"},
        {1572136200, "Europe/Berlin", "2019:10:27 02:30:00"}, // 00:30 UTC, still summer time
        {1572139800, "Europe/Berlin", "2019:10:27 02:30:00"}, // 01:30 UTC, winter time
        {1560594030, "+05:45", "2019:06:15 16:05:30"},
        {0, "UTC", "1970:01:01 00:00:00"},
        {253402300799, "UTC", "9999:12:31 23:59:59"},
        {253402300799, "Asia/Tokyo", nullptr},
        {-62135596800, "UTC", "0001:01:01 00:00:00"},
        {-62135596800, "America/New_York", nullptr},
        {1560594030, "Nowhere/Zone", nullptr},
    };
    for (const TCase& C : Cases) {
        std::string Text;
        // Named is used instead of the parser so that the unknown zone reaches the function under
        // test. A text starting with '+' is an offset and replaces that choice.
        TZoneChoice S = TZoneChoice::Named(C.Zone);
        if (C.Zone[0] == '+')
            S = TZoneChoice(C.Zone);
        EXPECT_EQ(LocalTextOfUnixTime(C.Unix, S, Text), C.Text != nullptr) << C.Unix << C.Zone;
        // The text is compared only on success; after a false return nothing is asked of it.
        if (C.Text) {
            EXPECT_EQ(Text, C.Text) << C.Unix << " " << C.Zone;
        }
    }
}

} // namespace
