// The write batch: after a write a file differs from its original exactly
// in the 19 bytes of each recorded date field, a file that fails any check
// keeps every byte, every file gets its status with the facts behind it,
// and the rows read back what the files hold.
#include "exif/WriteBatch.h"
#include "platform/TFileHandle.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/CorpusDir.h"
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

namespace {

// Nineteen characters, an EXIF date without its zero byte, so copying T over a field leaves that
// byte alone. 29 February exists in 2024; the test of bad dates uses the 30th.
const std::string T = "2024:02:29 23:58:07";

// The original with T put at each offset >= 0: what a write must leave.
std::vector<std::uint8_t> WithDates(std::vector<std::uint8_t> Bytes,
                                    std::initializer_list<std::int64_t> Offsets) {
    // An offset of -1 stands for a field the scan did not record and is skipped, so the offsets of
    // a record can be passed as they are. Other offsets must leave room for 19 bytes before the
    // end.
    for (const std::int64_t Ofs : Offsets)
        if (Ofs >= 0)
            std::copy(T.begin(), T.end(), Bytes.begin() + Ofs);
    return Bytes;
}

// Empty when equal, else where the bytes first differ.
std::string FirstDifference(const std::vector<std::uint8_t>& A,
                            const std::vector<std::uint8_t>& B) {
    // The lengths are compared first because std::mismatch with three iterators takes B to be at
    // least as long as A and would read past a shorter one.
    if (A.size() != B.size())
        return "length " + std::to_string(A.size()) + " vs " + std::to_string(B.size());
    const auto M = std::mismatch(A.begin(), A.end(), B.begin());
    if (M.first == A.end())
        return {};
    // The bytes are printed as numbers: a "2" where a "3" was expected reads "50 vs 51". The
    // position counts from 0.
    return "byte " + std::to_string(M.first - A.begin()) + ": " + std::to_string(*M.first) +
           " vs " + std::to_string(*M.second);
}

// A test scans first and writes second: Scan fills Rec and Texts, and WriteOne hands a record to a
// batch. The next scan overwrites Rec, so a test with several files has to write or copy it before
// going on.
class WriteBatchTest : public ExifFilesTest {
protected:
    // Builds, writes and reads a file as the scan does.
    std::string Scan(const std::string& Name, const ExifJpegBuilder& B, ExifJpegLayout& L) {
        const std::string Path = Write(Name, B, &L);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return the path. After a failed read the test goes on, with the failure recorded.
        EXPECT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        return Path;
    }
    // R written by a batch of its own, finished.
    TBatchFile WriteOne(const TDatenOffset& R, const std::string& Text = T, bool ExifOnly = false) {
        TBatchOptions Options;
        Options.ExifOnly = ExifOnly;
        TWriteBatch Batch(SetDates(Text), Info, Options);
        Batch.Write(R);
        Batch.Finish();
        // Read after Finish and returned by value, since the batch and its entries end with this
        // function.
        return Batch.File(0);
    }

    TDatenOffset Rec;
    TDateTexts Texts;
};

TEST_F(WriteBatchTest, AWriteChangesExactlyTheNineteenBytesOfEachRecordedField) {
    // The byte order changes how the offsets and counts of the TIFF structure are stored. The
    // dates are text and have the same bytes in both.
    for (const bool Big : {true, false}) {
        SCOPED_TRACE(Big ? "MM" : "II");
        ExifJpegBuilder B;
        B.BigEndian = Big;
        B.WithApp0 = true;
        ExifJpegLayout L;
        const std::string Path = Scan(Big ? "mm.jpg" : "ii.jpg", B, L);
        const std::vector<std::uint8_t> Before = ReadBytes(Path);

        const TBatchFile F = WriteOne(Rec);
        ASSERT_TRUE(F.Result.Ok()) << int(F.Result.Status);
        const std::vector<std::uint8_t> After = ReadBytes(Path);
        // The whole file is compared, so a change of length or of a single byte outside the three
        // fields shows up.
        EXPECT_EQ(FirstDifference(After, WithDates(Before, {L.DateTimeOfs, L.DateTimeOriginalOfs,
                                                            L.DateTimeDigitizedOfs})),
                  "");

        // Writing again changes nothing further: the file holds the dates.
        ASSERT_EQ(WriteOne(Rec).Result.Status, TWriteStatus::Unchanged);
        // The second batch was given the record of the first scan; its offsets still fit because a
        // write overwrites in place and moves nothing.
        EXPECT_EQ(FirstDifference(ReadBytes(Path), After), "");

        // What the read-back showed is what a new scan reads.
        ASSERT_TRUE(F.ReadBack);
        // This scan overwrites Rec and Texts, while F keeps the texts the batch read back, so the
        // two readings can be compared.
        ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        EXPECT_EQ(F.Texts.Original, T);
        EXPECT_EQ(F.Texts.DateTime, T);
        EXPECT_EQ(F.Texts.Digitized, T);
        EXPECT_EQ(Texts.Original, T);
    }
}

TEST_F(WriteBatchTest, FieldsTheReaderDidNotRecordAreNeverWritten) {
    // DateTimeOriginal made unusable in each way the reader refuses; the
    // other two fields are still written, no other byte changes, and the
    // result names the field left alone and why: the file was not written
    // whole.
    struct Case {
        const char* Name;
        ExifTag Original;
        TDateRefusal Why; // None: the file lacks the tag, nothing to say
        // The count as stored in the tag's entry, even where it does not match the data: the SHORT
        // row has five numbers and a count of 10.
        std::uint32_t Count;
    };
    // A usable date is ASCII, has 20 characters with its zero byte and lies inside the segment.
    // Values of up to four bytes are stored in the entry itself, so the row with count 4 is
    // refused as Inline and not as Short. The offset 0 in the last row is a placeholder that the
    // loop replaces.
    const Case Cases[] = {
        {"absent", ExifTag{}, TDateRefusal::None, 0},
        {"SHORT instead of ASCII",
         ExifTag::Short(ExifDir::Exif, 0x9003, {2019, 6, 15, 10, 20}).WithCount(10),
         TDateRefusal::NotAscii, 10},
        {"count 19, no room for the zero byte (as a Kodak camera stores it)",
         ExifTag::Ascii(ExifDir::Exif, 0x9003, "2019:06:15 10:20:3", 19), TDateRefusal::Short, 19},
        {"count 4, stored inside the entry", ExifTag::Ascii(ExifDir::Exif, 0x9003, "201", 4),
         TDateRefusal::Inline, 4},
        {"offset beyond the segment", ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0xFF00),
         TDateRefusal::Outside, 20},
        {"offset running over the segment's end", ExifTag::Raw(ExifDir::Exif, 0x9003, 2, 20, 0),
         TDateRefusal::Outside, 20},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExifJpegBuilder B;
        // Tag 0 marks the row in which the photo has no DateTimeOriginal.
        if (C.Original.Tag == 0)
            B.DateTimeOriginal.reset();
        else
            B.Tags.push_back(C.Original);
        ExifJpegLayout L;
        std::vector<std::uint8_t> Bytes = B.Build(&L);
        // The right offset depends on the length of the segment, which is known only after a first
        // Build. The second Build changes just the number in the entry, so the layout stays as
        // measured.
        if (C.Original.Type == 2 && C.Original.RawField && *C.Original.RawField == 0) {
            // Point the value at the last 10 bytes of the TIFF data.
            ExifJpegBuilder Again = B;
            // App1Len counts its own 2 bytes and the 6 of the EXIF signature, so App1Len - 8 is
            // the length of the TIFF data. With 208 the data has 200 bytes and the value starts at
            // 190; its 20 bytes would end at 210, 10 too far.
            Again.Tags.back().RawField = std::uint32_t(L.App1Len - 8 - 10);
            Bytes = Again.Build(&L);
        }
        const std::string Path = Write("a.jpg", Bytes);
        ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
        // It is the reader that turns the tag down: with -1 in the record, the batch has no place
        // to write this field.
        EXPECT_EQ(Rec.OfsOriginal, -1);

        const TBatchFile F = WriteOne(Rec);
        EXPECT_TRUE(F.Result.Wrote());
        // A tag the photo does not have leaves nothing undone, so the file counts as fully
        // written. A tag that is there but was refused makes it PartlyWritten. Wrote() is true for
        // both.
        EXPECT_EQ(F.Result.Status, C.Why == TDateRefusal::None ? TWriteStatus::Written
                                                               : TWriteStatus::PartlyWritten);
        if (C.Why != TDateRefusal::None) {
            // ASSERT stops the test here, since the checks below read element 0.
            ASSERT_EQ(F.Result.Refused.size(), 1u);
            EXPECT_STREQ(FieldName(F.Result.Refused[0].Field), "DateTimeOriginal");
            EXPECT_EQ(F.Result.Refused[0].Refusal.Why, C.Why);
            EXPECT_EQ(F.Result.Refused[0].Refusal.Count, C.Count);
        } else {
            EXPECT_TRUE(F.Result.Refused.empty());
        }
        // The offset of DateTimeOriginal is left out, so its old bytes must still be there. L
        // belongs to the build whose bytes were written, in the two-step row the second one.
        EXPECT_EQ(FirstDifference(ReadBytes(Path),
                                  WithDates(Bytes, {L.DateTimeOfs, L.DateTimeDigitizedOfs})),
                  "");
        ASSERT_TRUE(F.ReadBack) << "the written fields are read back";
        EXPECT_EQ(F.Texts.Original, "") << "nothing is read back at an unrecorded field";
        EXPECT_EQ(F.Texts.DateTime, T);
    }

    // Every date tag refused: nothing can be written, and the result says
    // which and why.
    ExifJpegBuilder B;
    // DateTime is too short, DateTimeOriginal has the wrong type, and DateTimeDigitized is removed
    // below. A missing tag is no refusal, which is why two are expected and not three.
    B.Tags = {ExifTag::Ascii(ExifDir::Ifd0, 0x0132, "2019:06:15 10:20:3", 19),
              ExifTag::Short(ExifDir::Exif, 0x9003, {1}).WithCount(1)};
    B.DateTimeDigitized.reset();
    const std::vector<std::uint8_t> Bytes = B.Build();
    const std::string Path = Write("b.jpg", Bytes);
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts));
    const TWriteResult R = WriteOne(Rec).Result;
    EXPECT_EQ(R.Status, TWriteStatus::NoDateField);
    ASSERT_EQ(R.Refused.size(), 2u);
    // Refusals come in the order of writing, DateTimeOriginal before DateTime, although the tags
    // were added the other way round.
    EXPECT_STREQ(FieldName(R.Refused[0].Field), "DateTimeOriginal");
    EXPECT_EQ(R.Refused[0].Refusal.Why, TDateRefusal::NotAscii);
    EXPECT_STREQ(FieldName(R.Refused[1].Field), "DateTime");
    EXPECT_EQ(R.Refused[1].Refusal.Why, TDateRefusal::Short);
    EXPECT_EQ(ReadBytes(Path), Bytes);
}

// A file with other names changes under every name when written in place:
// it is left alone unless the batch is asked to write such files.
TEST_F(WriteBatchTest, AFileWithOtherNamesIsNotWrittenUnlessAskedFor) {
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", ExifJpegBuilder(), L);
    const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
    // A hard link is a second name for the same file, not a copy, so a write in place would show
    // under both names.
    ASSERT_EQ(::link(Path.c_str(), PathOf("snapshot.jpg").c_str()), 0);
    TWriteResult R = WriteOne(Rec).Result;
    EXPECT_EQ(R.Status, TWriteStatus::HardLinked);
    EXPECT_EQ(R.OtherNames, 1u);
    EXPECT_EQ(ReadBytes(PathOf("snapshot.jpg")), Bytes);

    ASSERT_EQ(::link(Path.c_str(), PathOf("snapshot2.jpg").c_str()), 0);
    // The count leaves out the name being written: with two links added the file has three names,
    // and 2 is reported.
    EXPECT_EQ(WriteOne(Rec).Result.OtherNames, 2u);
    EXPECT_EQ(ReadBytes(Path), Bytes);

    // The third argument asks for files with other names to be written as well.
    TWriteBatch Anyway(T, Info, true);
    Anyway.Write(Rec);
    Anyway.Finish();
    EXPECT_TRUE(Anyway.File(0).Result.Ok()) << int(Anyway.File(0).Result.Status);
    // Read through the other name: the new dates appear there only if the file was written in
    // place and not replaced by a new one.
    EXPECT_EQ(FirstDifference(
                  ReadBytes(PathOf("snapshot.jpg")),
                  WithDates(Bytes, {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs})),
              "");
}

TEST_F(WriteBatchTest, BlankDateFieldsAreWritten) {
    // Fields a camera left unset, as blanks alone or with the colons in place; the second has 4 +
    // 1 + 2 + 1 + 5 + 1 + 2 + 1 + 2 = 19 characters. The check before a write must take both for
    // dates.
    for (const char* Blank : {"                   ", "    :  :     :  :  "}) {
        SCOPED_TRACE(Blank);
        ExifJpegBuilder B;
        B.DateTime = Blank;
        B.DateTimeOriginal = Blank;
        ExifJpegLayout L;
        const std::string Path = Scan("a.jpg", B, L);
        const std::vector<std::uint8_t> Before = ReadBytes(Path);
        ASSERT_TRUE(WriteOne(Rec).Result.Ok());
        EXPECT_EQ(FirstDifference(ReadBytes(Path),
                                  WithDates(Before, {L.DateTimeOfs, L.DateTimeOriginalOfs,
                                                     L.DateTimeDigitizedOfs})),
                  "");
    }
}

TEST_F(WriteBatchTest, AFileThatChangedSinceTheScanIsNotWrittenAtAll) {
    // Each case changes the file after the scan; the record is the scan's.
    // The result names the first field, in the order of writing (Original,
    // DateTime, Digitized), that failed the check; a file whose length
    // changed is another file than the one the scan read, whatever its bytes.
    struct Case {
        const char* Name;
        std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>, const ExifJpegLayout&)>
            Change;
        const char* Field; // none: NotSameFile
    };
    const Case Cases[] = {
        {"DateTimeDigitized overwritten with text",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout& L) {
             // Exactly 19 characters, so the length of the file and the zero byte after the field
             // stay as they were and only the content can give the change away.
             const std::string S = "Hello, camera world";
             std::copy(S.begin(), S.end(), F.begin() + L.DateTimeDigitizedOfs);
             return F;
         },
         "DateTimeDigitized"},
        {"DateTime's zero byte replaced",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout& L) {
             // Offset 19 is the byte after the date. The date itself is untouched, so this row
             // fails unless the check covers the zero byte too.
             F[std::size_t(L.DateTimeOfs + 19)] = '0';
             return F;
         },
         "DateTime"},
        {"everything moved back by 7 bytes",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout&) {
             // Two marker bytes, two length bytes and three of content make the 7, put in right
             // after the two-byte start marker of the JPEG.
             const std::vector<std::uint8_t> Pad = JpegSegment(0xE2, 3);
             F.insert(F.begin() + 2, Pad.begin(), Pad.end());
             return F;
         },
         ""},
        {"file cut short before DateTimeDigitized",
         [](std::vector<std::uint8_t> F, const ExifJpegLayout& L) {
             F.resize(std::size_t(L.DateTimeDigitizedOfs + 10));
             return F;
         },
         ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExifJpegBuilder B;
        ExifJpegLayout L;
        const std::string Path = Scan("a.jpg", B, L);
        // Applied after Scan, so Rec still describes the file as it was before the change.
        const std::vector<std::uint8_t> Changed = C.Change(ReadBytes(Path), L);
        ASSERT_TRUE(WriteBytes(Path, Changed));

        const TBatchFile F = WriteOne(Rec);
        // As a std::string, so that EXPECT_EQ compares the text and not two pointers. For a file
        // refused as a whole, FieldName must give an empty text.
        const std::string Field = C.Field;
        EXPECT_EQ(F.Result.Status,
                  Field.empty() ? TWriteStatus::NotSameFile : TWriteStatus::FieldCheck);
        EXPECT_EQ(FieldName(F.Result.Field), Field);
        if (!Field.empty()) {
            EXPECT_EQ(F.Result.Offset, Field == "DateTimeOriginal" ? Rec.OfsOriginal
                                       : Field == "DateTime"       ? Rec.OfsDateTime
                                                                   : Rec.OfsDigitized);
        }
        EXPECT_FALSE(F.ReadBack);
        // The check covers the fields before the first one is written: in the first row
        // DateTimeDigitized, the last in order, fails, and the other two must still keep their old
        // dates.
        EXPECT_EQ(FirstDifference(ReadBytes(Path), Changed), "");
    }
}

TEST_F(WriteBatchTest, ARecordPointingOutsideTheFileIsRefused) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    const std::vector<std::uint8_t> Before = ReadBytes(Path);
    // The file keeps its length, so this is a failed field and not another file. The other two
    // offsets are still good, yet their fields must not be written either.
    Rec.OfsDigitized = std::int32_t(Before.size()) + 100;
    const TWriteResult R = WriteOne(Rec).Result;
    EXPECT_EQ(R.Status, TWriteStatus::FieldCheck);
    EXPECT_STREQ(FieldName(R.Field), "DateTimeDigitized");
    EXPECT_EQ(R.Offset, Rec.OfsDigitized);
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");
    EXPECT_EQ(::access(Path.c_str(), F_OK), 0);
    // A write at the bad offset would have made the file longer.
    EXPECT_EQ(std::filesystem::file_size(Path), Before.size());
}

// Holds a lock on a file from a child process until the returned pipe end
// is closed.
struct TChildLock {
    pid_t Pid = -1;
    int Release = -1;
    TChildLock(const std::string& Path, int Mode) {
        // Ready carries the child's answer to the parent. Done carries no data: the child waits on
        // it until the parent closes its end.
        int Ready[2], Done[2];
        if (::pipe(Ready) != 0 || ::pipe(Done) != 0)
            return;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(Ready[0]);
            ::close(Done[1]); // else the parent's close would never reach EOF here
            // The child opens the file itself, so the lock belongs to its own open file. flock
            // needs no write access, not even for LOCK_EX.
            const int Fd = ::open(Path.c_str(), O_RDONLY);
            // The answer is sent after flock has returned, so once the parent reads "y" the lock
            // is in place.
            const char Ok = Fd >= 0 && ::flock(Fd, Mode) == 0 ? 'y' : 'n';
            (void)!::write(Ready[1], &Ok, 1);
            // Blocks until the parent closes its end of Done. The child then leaves by _exit,
            // which runs none of the exit handlers it took over from the test program, and the
            // lock goes with its descriptor.
            char C;
            (void)!::read(Done[0], &C, 1);
            ::_exit(0);
        }
        ::close(Ready[1]);
        ::close(Done[0]);
        // Waits for the child's answer, so no test goes on before the lock has been tried. If the
        // child ends without answering, read returns 0 and the "n" stands.
        char Ok = 'n';
        if (::read(Ready[0], &Ok, 1) != 1 || Ok != 'y')
            Pid = -Pid; // mark as failed; still reaped below
        ::close(Ready[0]);
        Release = Done[1];
    }
    bool Held() const { return Pid > 0; }
    ~TChildLock() {
        // Closing comes before waitpid, since the child ends only when its pipe is closed; the
        // other way round both would wait for ever. After waitpid the lock is gone and the next
        // block starts with a free file.
        if (Release >= 0)
            ::close(Release);
        if (Pid != 0)
            ::waitpid(Pid > 0 ? Pid : -Pid, nullptr, 0);
    }
};

TEST_F(WriteBatchTest, LockedReadOnlyAndMissingFilesAreReportedAndUntouched) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    const std::vector<std::uint8_t> Before = ReadBytes(Path);

    {
        SCOPED_TRACE("exclusive lock in another process");
        TChildLock Lock(Path, LOCK_EX);
        ASSERT_TRUE(Lock.Held());
        const TWriteResult R = WriteOne(Rec).Result;
        EXPECT_EQ(R.Status, TWriteStatus::Locked);
        EXPECT_EQ(R.Error, EWOULDBLOCK);
    }
    {
        SCOPED_TRACE("a reader's shared lock in another process");
        // A shared lock conflicts only with an exclusive one, so Locked here means that the writer
        // asks for an exclusive lock.
        TChildLock Lock(Path, LOCK_SH);
        ASSERT_TRUE(Lock.Held());
        EXPECT_EQ(WriteOne(Rec).Result.Status, TWriteStatus::Locked);
    }
    {
        SCOPED_TRACE("a record lock (lockf, fcntl) in another process");
        // On Linux the record locks of lockf and fcntl are separate from flock on local files, so
        // a writer that tried flock alone would not notice this one. lockf needs a descriptor open
        // for writing, hence O_RDWR.
        TLockHolder Lock(Path, O_RDWR, TLockHolder::Lockf());
        ASSERT_TRUE(Lock.Held());
        const TWriteResult R = WriteOne(Rec).Result;
        EXPECT_EQ(R.Status, TWriteStatus::Locked);
        EXPECT_EQ(R.Error, EWOULDBLOCK);
    }
    {
        SCOPED_TRACE("another writer in this process");
        // Closed at the end of the block, which frees the file for the next one.
        TFileHandle Other;
        ASSERT_TRUE(Other.Open(Path, TFileMode::ReadWrite));
        EXPECT_EQ(WriteOne(Rec).Result.Status, TWriteStatus::Locked);
    }
    {
        SCOPED_TRACE("read-only (refused also for root)");
        // Root can open such a file for writing all the same, so the refusal has to come from the
        // mode itself and not from a failed open.
        ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
        const TBatchFile F = WriteOne(Rec);
        EXPECT_EQ(F.Result.Status, TWriteStatus::ReadOnly);
        EXPECT_EQ(F.Result.Error, EACCES) << "a file's mode, not a read-only file system";
        EXPECT_FALSE(F.ReadBack);
        ASSERT_EQ(::chmod(Path.c_str(), 0644), 0);
    }
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");

    // The offsets stay valid and only the name changes, so the open is what fails.
    TDatenOffset Gone = Rec;
    Gone.FileName = PathOf("gone.jpg");
    const TWriteResult R = WriteOne(Gone).Result;
    EXPECT_EQ(R.Status, TWriteStatus::CannotOpen);
    EXPECT_EQ(R.Error, ENOENT);
    EXPECT_EQ(::access(Gone.FileName.c_str(), F_OK), -1); // never created
    Gone.FileName = Dir;
    const TWriteResult Folder = WriteOne(Gone).Result;
    EXPECT_EQ(Folder.Status, TWriteStatus::CannotOpen);
    EXPECT_EQ(Folder.Error, EISDIR);
}

TEST_F(WriteBatchTest, NothingIsWrittenForABadDateTextOrAFileWithoutDateFields) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::string Path = Scan("a.jpg", B, L);
    const std::vector<std::uint8_t> Before = ReadBytes(Path);
    // A day that does not exist, a text without seconds (16 characters) and a year of five digits
    // (20 characters). The record is good, so the text alone is the reason for the refusal.
    for (const char* Bad : {"2024:02:30 00:00:00", "2024:01:01 00:00", "10000:01:01 00:00:00"})
        EXPECT_EQ(WriteOne(Rec, Bad).Result.Status, TWriteStatus::BadDate) << Bad;

    // Has a file name but no recorded field; the file itself does hold dates, so the batch goes by
    // the record.
    TDatenOffset None;
    None.FileName = Path;
    EXPECT_EQ(WriteOne(None).Result.Status, TWriteStatus::NoDateField);
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");
}

TEST_F(WriteBatchTest, ABatchWritesEveryFileItCanAndGivesEachItsOwnStatus) {
    // One file of each kind, in this order; the batch goes on after every
    // refusal, and only the files it reports as written change.
    struct Case {
        const char* Name;
        TWriteStatus Status;
    };
    const Case Cases[] = {
        {"ok1.jpg", TWriteStatus::Written},        {"readonly.jpg", TWriteStatus::ReadOnly},
        {"ok2.jpg", TWriteStatus::Written},        {"locked.jpg", TWriteStatus::Locked},
        {"changed.jpg", TWriteStatus::FieldCheck}, {"nodates.jpg", TWriteStatus::NoDateField},
        {"gone.jpg", TWriteStatus::CannotOpen},    {"ok3.jpg", TWriteStatus::Written},
    };
    // Recs, Want and Paths grow by one entry per round, so one index fits them and Cases.
    std::vector<TDatenOffset> Recs;
    std::vector<std::vector<std::uint8_t>> Want;
    std::vector<std::string> Paths;
    for (const Case& C : Cases) {
        ExifJpegBuilder B;
        ExifJpegLayout L;
        const std::string Path = Scan(C.Name, B, L);
        const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
        Want.push_back(
            C.Status == TWriteStatus::Written
                ? WithDates(Bytes, {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs})
                : Bytes);
        // Clears the record, not the file: the dates are still in nodates.jpg and must stay as
        // they are.
        if (C.Status == TWriteStatus::NoDateField)
            Rec.OfsOriginal = Rec.OfsDateTime = Rec.OfsDigitized = -1;
        if (C.Status == TWriteStatus::FieldCheck) {
            std::vector<std::uint8_t> Changed = Bytes;
            // Index 4 of a date is the colon after the year. The length does not change, so the
            // status is FieldCheck and not NotSameFile.
            Changed[std::size_t(L.DateTimeOfs + 4)] = 'x';
            ASSERT_TRUE(WriteBytes(Path, Changed));
            Want.back() = Changed;
        }
        if (C.Status == TWriteStatus::ReadOnly) {
            ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
        }
        if (C.Status == TWriteStatus::CannotOpen) {
            ASSERT_EQ(::unlink(Path.c_str()), 0);
        }
        // A copy, since the next Scan overwrites Rec.
        Recs.push_back(Rec);
        Paths.push_back(Path);
    }
    // Taken after the loop, when the files have been prepared, and held until the end of the test,
    // so it is in force for the whole batch.
    TChildLock Lock(PathOf("locked.jpg"), LOCK_EX);
    ASSERT_TRUE(Lock.Held());

    TWriteBatch Batch(T, Info);
    // Write returns the index under which File gives the result, counted from 0 and also used up
    // by files that are refused.
    for (std::size_t I = 0; I < Recs.size(); ++I)
        EXPECT_EQ(Batch.Write(Recs[I]), I);
    Batch.Finish();
    ASSERT_EQ(Batch.Count(), Recs.size());
    EXPECT_EQ(Batch.FileSystems(), 1);
    for (std::size_t I = 0; I < Recs.size(); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        const TBatchFile& F = Batch.File(I);
        EXPECT_EQ(F.Result.Status, Cases[I].Status);
        EXPECT_EQ(F.ReadBack, F.Result.Ok());
        if (F.Result.Ok()) {
            EXPECT_EQ(F.Texts.DateTime, T);
        }
        // gone.jpg has no bytes to compare. locked.jpg can be read in spite of its lock, because
        // flock binds only those who ask for a lock themselves.
        if (Cases[I].Status != TWriteStatus::CannotOpen) {
            EXPECT_EQ(FirstDifference(ReadBytes(Paths[I]), Want[I]), "");
        }
    }
}

TEST_F(WriteBatchTest, ARunOfWritesIsPutOnDiskWithOneSyncPerFileSystem) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Files;
    // One batch stays open while the files are scanned and written in turn, so Rec may change
    // after each Write without harm to the earlier files.
    TWriteBatch Batch(T, Info);
    EXPECT_EQ(Batch.Text(), T);
    for (int I = 0; I < 3; ++I) {
        ExifJpegBuilder B;
        ExifJpegLayout L;
        const std::string Path = Scan("f" + std::to_string(I) + ".jpg", B, L);
        const std::vector<std::uint8_t> Expected = WithDates(
            ReadBytes(Path), {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs});
        Batch.Write(Rec);
        Files.emplace_back(Path, Expected);
    }
    // The three files lie in one folder and so share one entry.
    EXPECT_EQ(Batch.FileSystems(), 1);
    Batch.Finish();
    for (std::size_t I = 0; I < Files.size(); ++I) {
        SCOPED_TRACE(Files[I].first);
        EXPECT_TRUE(Batch.File(I).Result.Ok());
        EXPECT_EQ(FirstDifference(ReadBytes(Files[I].first), Files[I].second), "");
    }
    // A second Finish with nothing new written changes no status.
    Batch.Finish();
    EXPECT_TRUE(Batch.File(0).Result.Ok());
}

TEST(DiskSync, SlotsOfAFileSystemAndTheirOutcome) {
    TDiskSync Sync;
    EXPECT_TRUE(Sync.Failed(-1)) << "an unregistered slot never counts as synced";
    EXPECT_EQ(Sync.Error(-1), 0);
    TFileHandle Closed;
    // A closed handle gets no slot. The -1 it returns is the value that Failed reports as not
    // synced, so a caller may pass it on unchecked.
    EXPECT_EQ(Sync.Touch(Closed, "/"), -1);
    EXPECT_TRUE(Sync.Commit()) << "nothing to sync";
}

// With the EXIF fields alone (the copies in XMP and IPTC are the date copies
// tests' own).
TEST_F(WriteBatchTest, RealCameraFilesChangeOnlyInTheirDateBytes) {
    const std::filesystem::path Corpus = CorpusDir();
    std::error_code Ec;
    // With the error code a missing folder gives false and no exception, and the test is skipped.
    if (!std::filesystem::is_directory(Corpus, Ec))
        GTEST_SKIP() << "no camera samples at " << Corpus;
    int Written = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Corpus, Ec)) {
        if (Entry.path().extension() != ".jpg")
            continue;
        SCOPED_TRACE(Entry.path().string());
        const std::vector<std::uint8_t> Before = ReadBytes(Entry.path().string());
        // Works on a copy in the test folder, so the samples keep their dates for the next run.
        const std::string Path = Write("camera.jpg", Before);
        if (!ReadPhotoFile(Path, Info, Rec, Texts))
            continue;
        const TWriteResult R = WriteOne(Rec, T, true).Result;
        // A sample without a usable date is allowed, but then it must not have changed by a single
        // byte.
        if (R.Status == TWriteStatus::NoDateField || R.Status == TWriteStatus::FieldCheck) {
            EXPECT_EQ(FirstDifference(ReadBytes(Path), Before), "");
            continue;
        }
        // A field the reader refused (Kodak's DateTimeOriginal of 19 bytes)
        // is left alone and named; the others are written.
        ASSERT_TRUE(R.Wrote()) << int(R.Status);
        if (Entry.path().filename() == "Kodak_CX7530.jpg") {
            EXPECT_EQ(R.Status, TWriteStatus::PartlyWritten);
            // With two of the three fields refused, DateTime is the one left to write.
            ASSERT_EQ(R.Refused.size(), 2u);
            EXPECT_STREQ(FieldName(R.Refused[0].Field), "DateTimeOriginal");
            EXPECT_STREQ(FieldName(R.Refused[1].Field), "DateTimeDigitized");
            EXPECT_EQ(R.Refused[0].Refusal.Why, TDateRefusal::Short);
        }
        // There is no builder layout for a camera file, so the offsets come from the scan. Those
        // of refused fields are -1, and WithDates skips them.
        EXPECT_EQ(FirstDifference(
                      ReadBytes(Path),
                      WithDates(Before, {Rec.OfsDateTime, Rec.OfsOriginal, Rec.OfsDigitized})),
                  "");
        ++Written;
    }
    // The loop passes over files it cannot use, so without this check the test would also pass if
    // nothing had been written.
    EXPECT_GT(Written, 0);
}

} // namespace
