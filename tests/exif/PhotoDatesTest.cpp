// The scan's per-file read, the date texts, and the checked in-place write:
// after a write a file differs from its original exactly in the 19 bytes of
// each recorded date field, and a file that fails any check keeps every
// byte.
#include "exif/PhotoDates.h"
#include "platform/TFileHandle.h"
#include "platform/TJPEGImage.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/LockHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

const std::string T = "2024:02:29 23:58:07";

// The original with T put at each offset >= 0: what a write must leave.
std::vector<std::uint8_t> WithDates(std::vector<std::uint8_t> Bytes,
                                    std::initializer_list<std::int64_t> Offsets) {
    for (const std::int64_t Ofs : Offsets)
        if (Ofs >= 0)
            std::copy(T.begin(), T.end(), Bytes.begin() + Ofs);
    return Bytes;
}

// Empty when equal, else where the bytes first differ.
std::string FirstDifference(const std::vector<std::uint8_t>& A,
                            const std::vector<std::uint8_t>& B) {
    if (A.size() != B.size())
        return "length " + std::to_string(A.size()) + " vs " + std::to_string(B.size());
    const auto M = std::mismatch(A.begin(), A.end(), B.begin());
    if (M.first == A.end())
        return {};
    return "byte " + std::to_string(M.first - A.begin()) + ": " + std::to_string(*M.first) +
           " vs " + std::to_string(*M.second);
}

class PhotoDatesTest : public ExifFilesTest {
protected:
    // Builds, writes and reads a file as the scan does.
    std::string Scan(const std::string& Name, const ExifJpegBuilder& B, ExifJpegLayout& L) {
        const std::string Path = Write(Name, B, &L);
        EXPECT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        return Path;
    }

    TDatenOffset Rec;
    TDateTexts Texts;
};

TEST_F(PhotoDatesTest, ScanRecordsTheFileOffsetsOfTheThreeDatesInBothByteOrders) {
    for (const bool Big : {true, false}) {
        SCOPED_TRACE(Big ? "MM" : "II");
        ExifJpegBuilder B;
        B.BigEndian = Big;
        B.WithApp0 = true; // APP1 behind APP0: TiffPos is not 12
        B.DateTime = "2001:02:03 04:05:06";
        B.DateTimeOriginal = "2002:03:04 05:06:07";
        B.DateTimeDigitized = "2003:04:05 06:07:08";
        ExifJpegLayout L;
        const std::string Path = Write("a.jpg", B, &L);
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
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0132, std::string("2019:06\0", 8), 20));
    ExifJpegLayout L;
    Scan("a.jpg", B, L);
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
    EXPECT_EQ(ScanSummaryText(0, 0),
              "EXIF JPEG数/ファイル数 = 0/0\r\rEXIF "
              "JPEGがないので処理できません。\r\n別のフォルダを指定してください。");
    EXPECT_EQ(ScanSummaryText(0, 7).substr(0, ScanSummaryLine(0, 7).size()), ScanSummaryLine(0, 7));
}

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
        ExifDateTime D{1, 1, 1, 1, 1, 1, 0};
        const ExifDateTime Before = D;
        EXPECT_EQ(ParseNewDateText(C.Text, D), C.Valid);
        if (C.Valid)
            EXPECT_EQ(NewDateText(D), C.Text);
        else
            EXPECT_EQ(D, Before);
    }
}

TEST(NewDate, TextIsAlwaysNineteenCharactersWithAFourDigitYear) {
    EXPECT_EQ(NewDateText(ExifDateTime{2024, 5, 6, 7, 8, 9, 0}), "2024:05:06 07:08:09");
    EXPECT_EQ(NewDateText(ExifDateTime{5, 1, 2, 0, 0, 0, 0}), "0005:01:02 00:00:00");
}

TEST(DateFieldCheck, AcceptsDateTextsAndTheBlankFormsFollowedByAZeroByte) {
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

// ---- Writing -------------------------------------------------------------

TEST_F(PhotoDatesTest, AWriteChangesExactlyTheNineteenBytesOfEachRecordedField) {
    for (const bool Big : {true, false}) {
        SCOPED_TRACE(Big ? "MM" : "II");
        ExifJpegBuilder B;
        B.BigEndian = Big;
        B.WithApp0 = true;
        ExifJpegLayout L;
        const std::string Path = Scan(Big ? "mm.jpg" : "ii.jpg", B, L);
        const std::vector<std::uint8_t> Before = ReadBytes(Path);

        const TWriteResult R = WriteDates(Rec, T, Info);
        ASSERT_TRUE(R.Ok()) << R.Reason;
        const std::vector<std::uint8_t> After = ReadBytes(Path);
        EXPECT_EQ(FirstDifference(After, WithDates(Before, {L.DateTimeOfs, L.DateTimeOriginalOfs,
                                                            L.DateTimeDigitizedOfs})),
                  "");

        ASSERT_TRUE(ReloadDates(Rec, Info, Texts));
        EXPECT_EQ(Texts.Original, T);
        EXPECT_EQ(Texts.DateTime, T);
        EXPECT_EQ(Texts.Digitized, T);

        // Writing again changes nothing further.
        ASSERT_TRUE(WriteDates(Rec, T, Info).Ok());
        EXPECT_EQ(FirstDifference(ReadBytes(Path), After), "");
    }
}

TEST_F(PhotoDatesTest, FieldsTheReaderDidNotRecordAreNeverWritten) {
    // DateTimeOriginal made unusable in each way the reader refuses; the
    // other two fields are still written, no other byte changes, and the
    // result says which field was left alone and why: the file was not
    // written whole.
    struct Case {
        const char* Name;
        ExifTag Original;
        std::string Reason; // empty: the file lacks the tag, nothing to say
    };
    const Case Cases[] = {
        {"absent", ExifTag{}, ""},
        {"SHORT instead of ASCII",
         ExifTag::Short(ExifDir::Exif, 0x9003, {2019, 6, 15, 10, 20}).WithCount(10),
         "DateTimeOriginal not written (stored as SHORT, not as text)"},
        {"count 19, no room for the zero byte (as a Kodak camera stores it)",
         ExifTag::Ascii(ExifDir::Exif, 0x9003, "2019:06:15 10:20:3", 19),
         "DateTimeOriginal not written (stored as 19 bytes of text, 20 needed)"},
        {"count 4, stored inside the entry", ExifTag::Ascii(ExifDir::Exif, 0x9003, "201", 4),
         "DateTimeOriginal not written (stored as 4 bytes of text inside its directory entry)"},
        {"offset beyond the segment", ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0xFF00),
         "DateTimeOriginal not written (stored outside the EXIF segment)"},
        {"offset running over the segment's end", ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0),
         "DateTimeOriginal not written (stored outside the EXIF segment)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExifJpegBuilder B;
        if (C.Original.Tag == 0)
            B.DateTimeOriginal.reset();
        else
            B.Tags.push_back(C.Original);
        ExifJpegLayout L;
        std::vector<std::uint8_t> Bytes = B.Build(&L);
        if (C.Original.Type == 2 && C.Original.RawField && *C.Original.RawField == 0) {
            // Point the value at the last 10 bytes of the TIFF data.
            ExifJpegBuilder Again = B;
            Again.Tags.back().RawField = std::uint32_t(L.App1Len - 8 - 10);
            Bytes = Again.Build(&L);
        }
        const std::string Path = Write("a.jpg", Bytes);
        ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        EXPECT_EQ(Rec.OfsOriginal, -1);

        TDateTexts Back;
        const TWriteResult R = WriteDates(Rec, T, Info, nullptr, nullptr, &Back);
        EXPECT_TRUE(R.Wrote());
        EXPECT_EQ(R.Status, C.Reason.empty() ? TWriteStatus::Written : TWriteStatus::PartlyWritten);
        EXPECT_EQ(R.Reason, C.Reason);
        if (!C.Reason.empty()) {
            ASSERT_EQ(R.Refused.size(), 1u);
            EXPECT_STREQ(R.Refused[0].Field, "DateTimeOriginal");
        }
        EXPECT_EQ(Back.DateTime, T) << "the written fields are read back";
        EXPECT_EQ(FirstDifference(ReadBytes(Path),
                                  WithDates(Bytes, {L.DateTimeOfs, L.DateTimeDigitizedOfs})),
                  "");
    }

    // Every date tag refused: nothing can be written, and the file says why.
    ExifJpegBuilder B;
    B.Tags = {ExifTag::Ascii(ExifDir::Ifd0, 0x0132, "2019:06:15 10:20:3", 19),
              ExifTag::Short(ExifDir::Exif, 0x9003, {1}).WithCount(1)};
    B.DateTimeDigitized.reset();
    const std::vector<std::uint8_t> Bytes = B.Build();
    const std::string Path = Write("b.jpg", Bytes);
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    const TWriteResult R = WriteDates(Rec, T, Info);
    EXPECT_EQ(R.Status, TWriteStatus::NoDateField);
    EXPECT_EQ(R.Reason, "DateTimeOriginal not written (stored as SHORT, not as text); "
                        "DateTime not written (stored as 19 bytes of text, 20 needed)");
    EXPECT_EQ(ReadBytes(Path), Bytes);
}

// A file with other names changes under every name when written in place:
// it is left alone unless the caller asks for it.
TEST_F(PhotoDatesTest, AFileWithOtherNamesIsNotWrittenUnlessAskedFor) {
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", ExifJpegBuilder(), L);
    const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
    ASSERT_EQ(::link(Path.c_str(), PathOf("snapshot.jpg").c_str()), 0);
    TWriteResult R = WriteDates(Rec, T, Info);
    EXPECT_EQ(R.Status, TWriteStatus::HardLinked);
    EXPECT_EQ(R.OtherNames, 1u);
    EXPECT_EQ(R.Reason, "has 1 other names (hard links); writing would change them too");
    EXPECT_EQ(ReadBytes(PathOf("snapshot.jpg")), Bytes);

    ASSERT_EQ(::link(Path.c_str(), PathOf("snapshot2.jpg").c_str()), 0);
    EXPECT_EQ(WriteDates(Rec, T, Info).OtherNames, 2u);
    EXPECT_EQ(ReadBytes(Path), Bytes);

    R = WriteDates(Rec, T, Info, nullptr, nullptr, nullptr, true);
    EXPECT_TRUE(R.Ok()) << R.Reason;
    EXPECT_EQ(FirstDifference(
                  ReadBytes(PathOf("snapshot.jpg")),
                  WithDates(Bytes, {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs})),
              "");
}

TEST_F(PhotoDatesTest, BlankDateFieldsAreWritten) {
    for (const char* Blank : {"                   ", "    :  :     :  :  "}) {
        SCOPED_TRACE(Blank);
        ExifJpegBuilder B;
        B.DateTime = Blank;
        B.DateTimeOriginal = Blank;
        ExifJpegLayout L;
        const std::string Path = Scan("a.jpg", B, L);
        const std::vector<std::uint8_t> Before = ReadBytes(Path);
        ASSERT_TRUE(WriteDates(Rec, T, Info).Ok());
        EXPECT_EQ(FirstDifference(ReadBytes(Path),
                                  WithDates(Before, {L.DateTimeOfs, L.DateTimeOriginalOfs,
                                                     L.DateTimeDigitizedOfs})),
                  "");
    }
}

TEST_F(PhotoDatesTest, AFileThatChangedSinceTheScanIsNotWrittenAtAll) {
    // Each case changes the file after the scan; the record is the scan's.
    struct Case {
        const char* Name;
        std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>, const ExifJpegLayout&)>
            Change;
    };
    const Case Cases[] = {
        {"DateTimeDigitized overwritten with text",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout& L) {
             const std::string S = "Hello, camera world";
             std::copy(S.begin(), S.end(), F.begin() + L.DateTimeDigitizedOfs);
             return F;
         }},
        {"DateTime's zero byte replaced",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout& L) {
             F[std::size_t(L.DateTimeOfs + 19)] = '0';
             return F;
         }},
        {"everything moved back by 7 bytes",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout&) {
             const std::vector<std::uint8_t> Pad = JpegSegment(0xE2, 3);
             F.insert(F.begin() + 2, Pad.begin(), Pad.end());
             return F;
         }},
        {"file cut short before DateTimeDigitized",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout& L) {
             F.resize(std::size_t(L.DateTimeDigitizedOfs + 10));
             return F;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExifJpegBuilder B;
        ExifJpegLayout L;
        const std::string Path = Scan("a.jpg", B, L);
        const std::vector<std::uint8_t> Changed = C.Change(ReadBytes(Path), L);
        ASSERT_TRUE(WriteBytes(Path, Changed));

        const TWriteResult R = WriteDates(Rec, T, Info);
        EXPECT_EQ(R.Status, TWriteStatus::FieldCheck);
        EXPECT_NE(R.Reason.find("failed the check"), std::string::npos) << R.Reason;
        // The field named in the facts is one the record holds, at its offset.
        const std::pair<std::string, std::int32_t> Recorded[] = {
            {"DateTimeOriginal", Rec.OfsOriginal},
            {"DateTime", Rec.OfsDateTime},
            {"DateTimeDigitized", Rec.OfsDigitized}};
        EXPECT_NE(
            std::find(std::begin(Recorded), std::end(Recorded), std::make_pair(R.Field, R.Offset)),
            std::end(Recorded))
            << R.Field << " " << R.Offset;
        EXPECT_EQ(FirstDifference(ReadBytes(Path), Changed), "");
    }
}

TEST_F(PhotoDatesTest, ARecordPointingOutsideTheFileIsRefused) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    const std::vector<std::uint8_t> Before = ReadBytes(Path);
    Rec.OfsDigitized = std::int32_t(Before.size()) + 100;
    EXPECT_EQ(WriteDates(Rec, T, Info).Status, TWriteStatus::FieldCheck);
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");
    EXPECT_EQ(::access(Path.c_str(), F_OK), 0);
    EXPECT_EQ(std::filesystem::file_size(Path), Before.size());
}

// Holds a lock on a file from a child process until the returned pipe end
// is closed.
struct TChildLock {
    pid_t Pid = -1;
    int Release = -1;
    TChildLock(const std::string& Path, int Mode) {
        int Ready[2], Done[2];
        if (::pipe(Ready) != 0 || ::pipe(Done) != 0)
            return;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(Ready[0]);
            ::close(Done[1]); // else the parent's close would never reach EOF here
            const int Fd = ::open(Path.c_str(), O_RDONLY);
            const char Ok = Fd >= 0 && ::flock(Fd, Mode) == 0 ? 'y' : 'n';
            (void)!::write(Ready[1], &Ok, 1);
            char C;
            (void)!::read(Done[0], &C, 1);
            ::_exit(0);
        }
        ::close(Ready[1]);
        ::close(Done[0]);
        char Ok = 'n';
        if (::read(Ready[0], &Ok, 1) != 1 || Ok != 'y')
            Pid = -Pid; // mark as failed; still reaped below
        ::close(Ready[0]);
        Release = Done[1];
    }
    bool Held() const { return Pid > 0; }
    ~TChildLock() {
        if (Release >= 0)
            ::close(Release);
        if (Pid != 0)
            ::waitpid(Pid > 0 ? Pid : -Pid, nullptr, 0);
    }
};

TEST_F(PhotoDatesTest, LockedReadOnlyAndMissingFilesAreReportedAndUntouched) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    const std::vector<std::uint8_t> Before = ReadBytes(Path);

    {
        SCOPED_TRACE("exclusive lock in another process");
        TChildLock Lock(Path, LOCK_EX);
        ASSERT_TRUE(Lock.Held());
        const TWriteResult R = WriteDates(Rec, T, Info);
        EXPECT_EQ(R.Status, TWriteStatus::Locked);
        EXPECT_EQ(R.Reason, "locked by another program");
        EXPECT_EQ(R.Error, EWOULDBLOCK);
    }
    {
        SCOPED_TRACE("a reader's shared lock in another process");
        TChildLock Lock(Path, LOCK_SH);
        ASSERT_TRUE(Lock.Held());
        EXPECT_EQ(WriteDates(Rec, T, Info).Status, TWriteStatus::Locked);
    }
    {
        SCOPED_TRACE("a record lock (lockf, fcntl) in another process");
        TLockHolder Lock(Path, O_RDWR, TLockHolder::Lockf());
        ASSERT_TRUE(Lock.Held());
        const TWriteResult R = WriteDates(Rec, T, Info);
        EXPECT_EQ(R.Status, TWriteStatus::Locked);
        EXPECT_EQ(R.Reason, "locked by another program");
    }
    {
        SCOPED_TRACE("another writer in this process");
        TFileHandle Other;
        ASSERT_TRUE(Other.Open(Path, TFileMode::ReadWrite));
        EXPECT_EQ(WriteDates(Rec, T, Info).Status, TWriteStatus::Locked);
    }
    {
        SCOPED_TRACE("read-only (refused also for root)");
        ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
        const TWriteResult R = WriteDates(Rec, T, Info);
        EXPECT_EQ(R.Status, TWriteStatus::ReadOnly);
        EXPECT_EQ(R.Reason, "read-only");
        EXPECT_EQ(R.Error, EACCES);
        ASSERT_EQ(::chmod(Path.c_str(), 0644), 0);
    }
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");

    // Its dates still read back as they were.
    TDateTexts Shown;
    ASSERT_TRUE(ReloadDates(Rec, Info, Shown));
    EXPECT_EQ(Shown.Original, "2019:06:15 10:20:30");

    TDatenOffset Gone = Rec;
    Gone.FileName = PathOf("gone.jpg");
    const TWriteResult R = WriteDates(Gone, T, Info);
    EXPECT_EQ(R.Status, TWriteStatus::CannotOpen);
    EXPECT_NE(R.Reason.find("cannot be opened for writing"), std::string::npos) << R.Reason;
    EXPECT_EQ(R.Error, ENOENT);
    EXPECT_EQ(::access(Gone.FileName.c_str(), F_OK), -1); // never created
    Gone.FileName = Dir;
    EXPECT_EQ(WriteDates(Gone, T, Info).Status, TWriteStatus::CannotOpen);
}

TEST_F(PhotoDatesTest, NothingIsWrittenForABadDateTextOrAFileWithoutDateFields) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    const std::vector<std::uint8_t> Before = ReadBytes(Path);
    for (const char* Bad : {"2024:02:30 00:00:00", "2024:01:01 00:00", "10000:01:01 00:00:00"})
        EXPECT_EQ(WriteDates(Rec, Bad, Info).Status, TWriteStatus::BadDate) << Bad;

    TDatenOffset None;
    None.FileName = Path;
    EXPECT_EQ(WriteDates(None, T, Info).Status, TWriteStatus::NoDateField);
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");
}

TEST_F(PhotoDatesTest, ReloadKeepsTheTextsOfAbsentFieldsAndOfAFileThatCannotBeOpened) {
    ExifJpegBuilder B;
    B.DateTimeDigitized.reset();
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    ASSERT_TRUE(WriteDates(Rec, T, Info).Ok());
    TDateTexts Shown{"old1", "old2", "old3"};
    ASSERT_TRUE(ReloadDates(Rec, Info, Shown));
    EXPECT_EQ(Shown.Original, T);
    EXPECT_EQ(Shown.DateTime, T);
    EXPECT_EQ(Shown.Digitized, "old3");

    TDatenOffset Gone = Rec;
    Gone.FileName = PathOf("gone.jpg");
    TDateTexts Kept{"a", "b", "c"};
    EXPECT_FALSE(ReloadDates(Gone, Info, Kept));
    EXPECT_EQ(Kept.Original, "a");
    EXPECT_EQ(Kept.DateTime, "b");
}

TEST_F(PhotoDatesTest, TheReadBackThroughTheWritersHandleShowsWhatTheFileHolds) {
    ExifJpegBuilder B;
    B.DateTimeDigitized.reset();
    ExifJpegLayout L;
    Scan("a.jpg", B, L);
    TDateTexts Back{"x", "y", "kept"};
    ASSERT_TRUE(WriteDates(Rec, T, Info, nullptr, nullptr, &Back).Ok());
    EXPECT_EQ(Back.Original, T);
    EXPECT_EQ(Back.DateTime, T);
    EXPECT_EQ(Back.Digitized, "kept");

    // Nothing is read back into the texts of a file that was not written.
    ASSERT_EQ(::chmod(Rec.FileName.c_str(), 0444), 0);
    TDateTexts Untouched{"x", "y", "z"};
    EXPECT_FALSE(WriteDates(Rec, T, Info, nullptr, nullptr, &Untouched).Ok());
    EXPECT_EQ(Untouched.Original, "x");
}

TEST_F(PhotoDatesTest, ARunOfWritesIsPutOnDiskWithOneSyncPerFileSystem) {
    TDiskSync Sync;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Files;
    int FirstSlot = -2;
    for (int I = 0; I < 3; ++I) {
        ExifJpegBuilder B;
        ExifJpegLayout L;
        const std::string Path = Scan("f" + std::to_string(I) + ".jpg", B, L);
        const std::vector<std::uint8_t> Expected = WithDates(
            ReadBytes(Path), {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs});
        int Slot = -2;
        ASSERT_TRUE(WriteDates(Rec, T, Info, &Sync, &Slot).Ok());
        EXPECT_GE(Slot, 0);
        if (I == 0)
            FirstSlot = Slot;
        EXPECT_EQ(Slot, FirstSlot);
        Files.emplace_back(Path, Expected);
    }
    EXPECT_EQ(Sync.Count(), 1);
    ASSERT_TRUE(Sync.Commit());
    EXPECT_FALSE(Sync.Failed(FirstSlot));
    EXPECT_TRUE(Sync.Failed(-1));
    for (const auto& [Path, Expected] : Files)
        EXPECT_EQ(FirstDifference(ReadBytes(Path), Expected), "") << Path;
}

TEST_F(PhotoDatesTest, RealCameraFilesChangeOnlyInTheirDateBytes) {
    const std::filesystem::path Corpus = CorpusDir();
    std::error_code Ec;
    if (!std::filesystem::is_directory(Corpus, Ec))
        GTEST_SKIP() << "no camera samples at " << Corpus;
    int Written = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Corpus, Ec)) {
        if (Entry.path().extension() != ".jpg")
            continue;
        SCOPED_TRACE(Entry.path().string());
        const std::vector<std::uint8_t> Before = ReadBytes(Entry.path().string());
        const std::string Path = Write("camera.jpg", Before);
        if (!ReadPhotoFile(Path, Info, Rec, Texts))
            continue;
        const TWriteResult R = WriteDates(Rec, T, Info);
        if (R.Status == TWriteStatus::NoDateField || R.Status == TWriteStatus::FieldCheck) {
            EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");
            continue;
        }
        // A field the reader refused (Kodak's DateTimeOriginal of 19 bytes)
        // is left alone and named; the others are written.
        ASSERT_TRUE(R.Wrote()) << R.Reason;
        if (Entry.path().filename() == "Kodak_CX7530.jpg") {
            EXPECT_EQ(R.Status, TWriteStatus::PartlyWritten);
            EXPECT_EQ(R.Reason,
                      "DateTimeOriginal not written (stored as 19 bytes of text, 20 needed); "
                      "DateTimeDigitized not written (stored as 19 bytes of text, 20 needed)");
        }
        EXPECT_EQ(FirstDifference(
                      ReadBytes(Path),
                      WithDates(Before, {Rec.OfsDateTime, Rec.OfsOriginal, Rec.OfsDigitized})),
                  "");
        ++Written;
    }
    EXPECT_GT(Written, 0);
}

} // namespace
