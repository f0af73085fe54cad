// The write batch beyond one fixed text: a shift moves each date field from
// its own value and writes it only while the field still holds what the
// new value was computed from; a set may step from file to file; time-zone
// texts are rewritten where the file has them; the file's times are left
// as asked; a dry run changes nothing at all.
#include "exif/DateShift.h"
#include "exif/WriteBatch.h"
#include "platform/TFileHandle.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::int64_t Hour = 3600;

// Bytes with Text put at Ofs (when Ofs >= 0).
void Put(std::vector<std::uint8_t>& Bytes, std::int64_t Ofs, const std::string& Text) {
    if (Ofs >= 0)
        std::copy(Text.begin(), Text.end(), Bytes.begin() + Ofs);
}

// The file offset of a tag's value in the built file.
std::int64_t ValueOfs(const ExifJpegLayout& L, std::uint16_t Tag) {
    for (const ExifJpegLayout::Placed& P : L.Tags)
        if (P.Tag == Tag)
            return P.ValueOfs;
    return -1;
}

struct TTimes {
    timespec Accessed{}, Modified{}, Changed{};
};
TTimes TimesOf(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(::stat(Path.c_str(), &St), 0);
    return TTimes{St.st_atim, St.st_mtim, St.st_ctim};
}
bool Same(const timespec& A, const timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

// A photo whose three dates differ, as after a camera and an editor:
//   DateTimeOriginal  2024:02:28 23:30:00
//   DateTime          2024:03:01 00:10:00
//   DateTimeDigitized 2023:12:31 23:59:59
ExifJpegBuilder ThreeDates() {
    ExifJpegBuilder B;
    B.DateTimeOriginal = "2024:02:28 23:30:00";
    B.DateTime = "2024:03:01 00:10:00";
    B.DateTimeDigitized = "2023:12:31 23:59:59";
    return B;
}

class ShiftBatchTest : public ExifFilesTest {
protected:
    std::string Scan(const std::string& Name, const ExifJpegBuilder& B, ExifJpegLayout& L) {
        const std::string Path = Write(Name, B, &L);
        EXPECT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        return Path;
    }
    // One file through a batch of its own, finished.
    TBatchFile Run(const TDateChange& Change, const TBatchOptions& Options = {}) {
        TWriteBatch Batch(Change, Info, Options);
        Batch.Write(Rec, Texts);
        Batch.Finish();
        return Batch.File(0);
    }

    TDatenOffset Rec;
    TDateTexts Texts;
};

TEST_F(ShiftBatchTest, EachFieldMovesFromItsOwnValueAndNoOtherByteChanges) {
    for (const bool Big : {true, false}) {
        SCOPED_TRACE(Big ? "MM" : "II");
        ExifJpegBuilder B = ThreeDates();
        B.BigEndian = Big;
        ExifJpegLayout L;
        const std::string Path = Scan("a.jpg", B, L);
        std::vector<std::uint8_t> Expected = ReadBytes(Path);

        const TBatchFile F = Run(ShiftDates(Hour));
        ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
        Put(Expected, L.DateTimeOriginalOfs, "2024:02:29 00:30:00");
        Put(Expected, L.DateTimeOfs, "2024:03:01 01:10:00");
        Put(Expected, L.DateTimeDigitizedOfs, "2024:01:01 00:59:59");
        EXPECT_EQ(ReadBytes(Path), Expected);
        EXPECT_EQ(F.Texts.Original, "2024:02:29 00:30:00");
        EXPECT_EQ(F.Texts.Digitized, "2024:01:01 00:59:59");
        ASSERT_NE(F.ShownField(), nullptr);
        EXPECT_EQ(F.ShownField()->New, "2024:02:29 00:30:00");

        // What was written, field by field, as an undo would need it.
        ASSERT_EQ(F.Fields.size(), 3u);
        EXPECT_STREQ(FieldName(F.Fields[0].Field), "DateTimeOriginal");
        EXPECT_EQ(F.Fields[0].Offset, L.DateTimeOriginalOfs);
        EXPECT_EQ(F.Fields[0].Old, "2024:02:28 23:30:00");
        EXPECT_EQ(F.Fields[0].New, "2024:02:29 00:30:00");
        EXPECT_STREQ(FieldName(F.Fields[1].Field), "DateTime");
        EXPECT_EQ(F.Fields[2].Old, "2023:12:31 23:59:59");
    }
}

TEST_F(ShiftBatchTest, AFieldChangedSinceItWasReadIsNeverShiftedAgain) {
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", ThreeDates(), L);

    // The first run shifts; a second with the same (now stale) texts finds
    // other bytes under the lock and leaves the file as the first left it.
    ASSERT_TRUE(Run(ShiftDates(9 * Hour)).Result.Ok());
    const std::vector<std::uint8_t> Once = ReadBytes(Path);
    const TBatchFile Again = Run(ShiftDates(9 * Hour));
    EXPECT_EQ(Again.Result.Status, TWriteStatus::Changed);
    EXPECT_STREQ(FieldName(Again.Result.Field), "DateTimeOriginal");
    EXPECT_EQ(Again.Result.Offset, L.DateTimeOriginalOfs);
    EXPECT_TRUE(Again.Fields.empty());
    EXPECT_EQ(ReadBytes(Path), Once);

    // One field changed by someone else between the read and the write: the
    // whole file stays as it is, the unchanged fields included.
    ExifJpegLayout L2;
    const std::string Other = Scan("b.jpg", ThreeDates(), L2);
    std::vector<std::uint8_t> Changed = ReadBytes(Other);
    Put(Changed, L2.DateTimeDigitizedOfs, "2023:12:31 23:59:58");
    ASSERT_TRUE(WriteBytes(Other, Changed));
    const TBatchFile F = Run(ShiftDates(-30));
    EXPECT_EQ(F.Result.Status, TWriteStatus::Changed);
    EXPECT_STREQ(FieldName(F.Result.Field), "DateTimeDigitized");
    EXPECT_EQ(ReadBytes(Other), Changed);
}

TEST_F(ShiftBatchTest, ADateThatCannotMoveLeavesTheWholeFileUntouched) {
    struct Case {
        const char* Name;
        std::optional<std::string> Digitized;
        std::int64_t By;
        TWriteStatus Status;
    };
    const Case Cases[] = {
        {"blank form", "    :  :     :  :  ", Hour, TWriteStatus::NotADate},
        {"all spaces", "                   ", Hour, TWriteStatus::NotADate},
        {"zeros", "0000:00:00 00:00:00", Hour, TWriteStatus::NotADate},
        {"past the last second", "9999:12:31 23:00:00", Hour, TWriteStatus::OutOfRange},
        {"before the first", "0001:01:01 00:59:59", -Hour, TWriteStatus::OutOfRange},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExifJpegBuilder B = ThreeDates();
        B.DateTimeDigitized = C.Digitized;
        ExifJpegLayout L;
        const std::string Path = Scan("a.jpg", B, L);
        const std::vector<std::uint8_t> Before = ReadBytes(Path);
        const TBatchFile F = Run(ShiftDates(C.By));
        EXPECT_EQ(F.Result.Status, C.Status);
        EXPECT_STREQ(FieldName(F.Result.Field), "DateTimeDigitized");
        EXPECT_EQ(F.Result.Offset, L.DateTimeDigitizedOfs);
        EXPECT_EQ(ReadBytes(Path), Before);
    }
    // A shift needs the texts it moves.
    TWriteBatch Batch(ShiftDates(Hour), Info, {});
    EXPECT_EQ(Batch.File(Batch.Write(Rec)).Result.Status, TWriteStatus::BadDate);
}

TEST_F(ShiftBatchTest, ASetWithAStepKeepsTheOrderOfTheFiles) {
    ExifJpegLayout L;
    std::vector<TDatenOffset> Recs;
    std::vector<std::string> Paths;
    for (int K = 0; K < 4; ++K) {
        Paths.push_back(Scan("p" + std::to_string(K) + ".jpg", ExifJpegBuilder(), L));
        Recs.push_back(Rec);
    }
    TWriteBatch Batch(SetDates("2000:12:31 23:59:00", 30), Info, {});
    for (const TDatenOffset& R : Recs)
        Batch.Write(R, Texts);
    Batch.Finish();
    const char* Expected[] = {"2000:12:31 23:59:00", "2000:12:31 23:59:30", "2001:01:01 00:00:00",
                              "2001:01:01 00:00:30"};
    for (int K = 0; K < 4; ++K) {
        SCOPED_TRACE(K);
        ASSERT_TRUE(Batch.File(std::size_t(K)).Result.Ok());
        ASSERT_TRUE(ReadPhotoFile(Paths[std::size_t(K)], Info, Rec, Texts));
        EXPECT_EQ(Texts.Original, Expected[K]);
        EXPECT_EQ(Texts.DateTime, Expected[K]);
        EXPECT_EQ(Texts.Digitized, Expected[K]);
    }

    // A step back from the first second: the first file is written, the
    // next would fall before the calendar and is left alone.
    TWriteBatch Back(SetDates("0001:01:01 00:00:00", -1), Info, {});
    Back.Write(Recs[0]);
    Back.Write(Recs[1]);
    Back.Finish();
    EXPECT_TRUE(Back.File(0).Result.Ok());
    EXPECT_EQ(Back.File(1).Result.Status, TWriteStatus::OutOfRange);
    EXPECT_STREQ(FieldName(Back.File(1).Result.Field), "");
    ASSERT_TRUE(ReadPhotoFile(Paths[1], Info, Rec, Texts));
    EXPECT_EQ(Texts.Original, "2000:12:31 23:59:30");
}

TEST_F(ShiftBatchTest, TimeZoneTextsAreRewrittenOnlyWhereTheFileHasThem) {
    ExifJpegBuilder B = ThreeDates();
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9010, "+01:00"));
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+01:00"));
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9012, "      "));
    ExifJpegLayout L;
    const std::string Path = Scan("zones.jpg", B, L);
    std::vector<std::uint8_t> Expected = ReadBytes(Path);

    // Without the option the zones stay as they are.
    ASSERT_TRUE(Run(ShiftDates(8 * Hour)).Result.Ok());
    Put(Expected, L.DateTimeOriginalOfs, "2024:02:29 07:30:00");
    Put(Expected, L.DateTimeOfs, "2024:03:01 08:10:00");
    Put(Expected, L.DateTimeDigitizedOfs, "2024:01:01 07:59:59");
    EXPECT_EQ(ReadBytes(Path), Expected);

    // With it, each of the three gets the 6 bytes and keeps its zero byte.
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    TBatchOptions Zone;
    Zone.Zone = "+09:00";
    const TBatchFile F = Run(SetDates("2024:03:01 09:00:00"), Zone);
    ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
    for (const std::int64_t Ofs : {L.DateTimeOriginalOfs, L.DateTimeOfs, L.DateTimeDigitizedOfs})
        Put(Expected, Ofs, "2024:03:01 09:00:00");
    for (const std::uint16_t Tag : {0x9010, 0x9011, 0x9012})
        Put(Expected, ValueOfs(L, Tag), "+09:00");
    EXPECT_EQ(ReadBytes(Path), Expected);
    ASSERT_EQ(F.Fields.size(), 6u);
    EXPECT_STREQ(FieldName(F.Fields[3].Field), "OffsetTimeOriginal");
    EXPECT_EQ(F.Fields[3].Old, "+01:00");
    EXPECT_EQ(F.Fields[5].Old, "      ");

    // A file without them gets its dates and nothing added.
    ExifJpegLayout Plain;
    const std::string Bare = Scan("bare.jpg", ThreeDates(), Plain);
    std::vector<std::uint8_t> BareExpected = ReadBytes(Bare);
    ASSERT_TRUE(Run(SetDates("2024:03:01 09:00:00"), Zone).Result.Ok());
    for (const std::int64_t Ofs :
         {Plain.DateTimeOriginalOfs, Plain.DateTimeOfs, Plain.DateTimeDigitizedOfs})
        Put(BareExpected, Ofs, "2024:03:01 09:00:00");
    EXPECT_EQ(ReadBytes(Bare), BareExpected);

    // A zone field that holds something else fails the check: nothing is
    // written. A zone option that is not "+HH:MM" writes nothing anywhere.
    ExifJpegBuilder Odd = ThreeDates();
    Odd.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "JST+9 "));
    ExifJpegLayout OddL;
    const std::string OddPath = Scan("odd.jpg", Odd, OddL);
    const std::vector<std::uint8_t> OddBefore = ReadBytes(OddPath);
    const TBatchFile G = Run(SetDates("2024:03:01 09:00:00"), Zone);
    EXPECT_EQ(G.Result.Status, TWriteStatus::FieldCheck);
    EXPECT_STREQ(FieldName(G.Result.Field), "OffsetTimeOriginal");
    EXPECT_EQ(G.Result.Offset, ValueOfs(OddL, 0x9011));
    Zone.Zone = "+9:00";
    EXPECT_EQ(Run(SetDates("2024:03:01 09:00:00"), Zone).Result.Status, TWriteStatus::BadDate);
    EXPECT_EQ(ReadBytes(OddPath), OddBefore);
}

TEST_F(ShiftBatchTest, TheFileTimesAfterAWriteAreTheOnesAskedFor) {
    // The photo's date is local time: the zone is fixed for the test.
    const char* OldTz = std::getenv("TZ");
    const std::string SavedTz = OldTz ? OldTz : "";
    ::setenv("TZ", "JST-9", 1);
    ::tzset();

    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", ThreeDates(), L);
    const timespec Old[2] = {{1000000000, 111}, {1100000000, 222}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Old, 0), 0);

    TBatchOptions Keep;
    Keep.Mtime = TMtimePolicy::Keep;
    ASSERT_TRUE(Run(ShiftDates(Hour), Keep).Result.Ok());
    TTimes T = TimesOf(Path);
    EXPECT_TRUE(Same(T.Accessed, Old[0]));
    EXPECT_TRUE(Same(T.Modified, Old[1]));

    // photo: the new DateTimeOriginal, 2024-02-29 01:30:00 in Tokyo, which
    // is 2024-02-28 16:30:00 UTC; the access time stays.
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    TBatchOptions Photo;
    Photo.Mtime = TMtimePolicy::Photo;
    ASSERT_TRUE(Run(ShiftDates(Hour), Photo).Result.Ok());
    T = TimesOf(Path);
    EXPECT_EQ(T.Modified.tv_sec, 1709137800);
    EXPECT_EQ(T.Modified.tv_nsec, 0);
    EXPECT_TRUE(Same(T.Accessed, Old[0]));

    // now: what any write in place leaves.
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    const std::time_t Before = std::time(nullptr);
    ASSERT_TRUE(Run(ShiftDates(Hour)).Result.Ok());
    EXPECT_GE(TimesOf(Path).Modified.tv_sec, Before - 1);

    if (OldTz)
        ::setenv("TZ", SavedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(ShiftBatchTest, ADryRunChangesNoByteAndNoTimeAndSaysWhatWouldBeWritten) {
    ExifJpegBuilder B = ThreeDates();
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+01:00"));
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    // An access time older than the last write: a plain read would renew it.
    const timespec Old[2] = {{1000000000, 5}, {UTIME_OMIT, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Old, 0), 0);
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
    const TTimes Times = TimesOf(Path);

    for (const TMtimePolicy Mtime : {TMtimePolicy::Now, TMtimePolicy::Keep, TMtimePolicy::Photo}) {
        TBatchOptions Dry;
        Dry.DryRun = true;
        Dry.Zone = "-05:00";
        Dry.Mtime = Mtime;
        for (const TDateChange& Change : {ShiftDates(-Hour), SetDates("2020:01:01 00:00:00", 5)}) {
            TWriteBatch Batch(Change, Info, Dry);
            Batch.Write(Rec, Texts);
            Batch.Finish();
            const TBatchFile& F = Batch.File(0);
            ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
            EXPECT_FALSE(F.ReadBack);
            EXPECT_EQ(Batch.FileSystems(), 0);
            ASSERT_EQ(F.Fields.size(), 4u);
            EXPECT_EQ(F.Fields[3].New, "-05:00");
            if (Change.Kind == TDateChange::TKind::Shift) {
                EXPECT_EQ(F.Texts.Original, "2024:02:28 22:30:00");
                EXPECT_EQ(F.Texts.DateTime, "2024:02:29 23:10:00");
            }
        }
    }
    EXPECT_EQ(ReadBytes(Path), Bytes);
    const TTimes After = TimesOf(Path);
    EXPECT_TRUE(Same(After.Accessed, Times.Accessed));
    EXPECT_TRUE(Same(After.Modified, Times.Modified));
    EXPECT_TRUE(Same(After.Changed, Times.Changed));

    // What the open for writing would say, without it: a read-only file is
    // reported, and the stale texts of a changed file too.
    ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
    TBatchOptions Dry;
    Dry.DryRun = true;
    EXPECT_EQ(Run(ShiftDates(Hour), Dry).Result.Status, TWriteStatus::ReadOnly);
    ASSERT_EQ(::chmod(Path.c_str(), 0644), 0);
    Texts.Original = "2024:02:28 23:30:01";
    EXPECT_EQ(Run(ShiftDates(Hour), Dry).Result.Status, TWriteStatus::Changed);
    EXPECT_EQ(ReadBytes(Path), Bytes);
}

} // namespace
