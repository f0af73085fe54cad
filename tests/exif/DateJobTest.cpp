// The date job and undo as one batch from plan to commit mark: a job that
// changes nothing leaves no batch for undo to get stuck on, an undo that had
// nothing to write still marks its batch undone, one writer at a time, one
// write per file, only the file the scan read, no commit mark after a
// failed sync, and journal records that cannot be trusted never written.
#include "exif/DateJob.h"
#include "exif/DateShift.h"
#include "exif/Journal.h"
#include "platform/KeptFiles.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An environment variable set for one scope.
class TEnv {
public:
    TEnv(const char* Name, const std::string& Value) : FName(Name) {
        if (const char* Old = std::getenv(Name))
            FOld = Old;
        FHad = std::getenv(Name) != nullptr;
        ::setenv(Name, Value.c_str(), 1);
    }
    ~TEnv() {
        if (FHad)
            ::setenv(FName, FOld.c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    std::string FOld;
    bool FHad = false;
};

class DateJobTest : public ExifFilesTest {
protected:
    void SetUp() override {
        ExifFilesTest::SetUp();
        State = std::make_unique<TEnv>("XDG_STATE_HOME", Dir + "/state");
        Journal = std::make_unique<TEnv>("DATRELLE_JOURNAL", "on");
    }
    void TearDown() override {
        Journal.reset();
        State.reset();
        ExifFilesTest::TearDown();
    }

    struct TScanned {
        TDatenOffset Rec;
        TDateTexts Texts;
    };
    // A photo with the three dates at When, scanned.
    std::string Photo(const std::string& Name, const std::string& When = "2019:06:15 10:20:30") {
        ExifJpegBuilder B;
        B.DateTime = B.DateTimeOriginal = B.DateTimeDigitized = When;
        return Write(Name, B);
    }
    TScanned Scan(const std::string& Path) {
        TScanned S;
        EXPECT_TRUE(ReadPhotoFile(Path, Info, S.Rec, S.Texts)) << Path;
        return S;
    }
    std::string Original(const std::string& Path) { return Scan(Path).Texts.Original; }

    // Runs one job over Paths (scanned now, or as given).
    TJobResult Run(const TDateChange& Change, const std::vector<TScanned>& Rows,
                   TBatchOptions Options = {}) {
        std::vector<TJobRow> JobRows;
        for (const TScanned& S : Rows)
            JobRows.push_back(TJobRow{&S.Rec, &S.Texts});
        TDateJob Job(Change, Options, "test", Info);
        return Job.Run(JobRows);
    }
    TJobResult Run(const TDateChange& Change, const std::vector<std::string>& Paths) {
        std::vector<TScanned> Rows;
        for (const std::string& P : Paths)
            Rows.push_back(Scan(P));
        return Run(Change, Rows);
    }
    // Plain undo, as the CLI's "undo" and the window's Ctrl+Z take it: the
    // id of the batch undone, empty when there was none.
    std::string UndoNewest() {
        TJournalBatch B;
        if (!NewestUndoable(JournalFolder(), B))
            return {};
        const TUndoResult R = UndoJob(B, Info, "undo " + B.Id);
        EXPECT_EQ(R.Status, TJobStatus::Done);
        return B.Id;
    }
    std::size_t JournalFiles() { return ListBatches(JournalFolder()).size(); }

    std::unique_ptr<TEnv> State, Journal;
};

TEST_F(DateJobTest, AJobThatChangesNothingLeavesNoBatchAndUndoReachesTheRealChange) {
    const std::string A = Photo("a.jpg"), B = Photo("b.jpg");
    // The real change, to be reached by undo whatever follows.
    ASSERT_EQ(Run(ShiftDates(3600), {A, B}).Written, 2u);
    ASSERT_EQ(Original(A), "2019:06:15 11:20:30");
    const std::size_t Batches = JournalFiles();

    struct Case {
        const char* Name;
        TDateChange Change;
    };
    const Case Cases[] = {
        {"a shift by zero", ShiftDates(0)},
        {"a set to the dates the photos hold", SetDates("2019:06:15 11:20:30")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<std::uint8_t> Before = ReadBytes(A);
        const TJobResult R = Run(C.Change, {A, B});
        EXPECT_EQ(R.Status, TJobStatus::NothingToChange);
        EXPECT_EQ(R.Written, 0u);
        EXPECT_TRUE(R.BatchId.empty());
        EXPECT_EQ(ReadBytes(A), Before);
        EXPECT_EQ(JournalFiles(), Batches);
    }
    EXPECT_FALSE(UndoNewest().empty());
    EXPECT_EQ(Original(A), "2019:06:15 10:20:30");
    EXPECT_EQ(Original(B), "2019:06:15 10:20:30");
}

namespace {

// A file's last-write time, ns since the epoch.
std::int64_t Mtime(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(::stat(Path.c_str(), &St), 0) << Path;
    return std::int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

// Sets a file's last-write time to Seconds since the epoch (and a few ns).
void SetMtime(const std::string& Path, std::int64_t Seconds) {
    const timespec Times[2] = {{0, UTIME_OMIT}, {time_t(Seconds), 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0) << Path;
}

} // namespace

TEST_F(DateJobTest, AnUndoGivesEachPhotoBackTheFileTimeItHadBeforeTheBatch) {
    struct Case {
        const char* Name;
        TMtimePolicy Mtime;
    };
    const Case Cases[] = {
        {"the time of the write", TMtimePolicy::Now},
        {"the photo's new date", TMtimePolicy::Photo},
        {"the time kept", TMtimePolicy::Keep},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string A = Photo("a.jpg"), B = Photo("b.jpg");
        SetMtime(A, 1300000000);
        SetMtime(B, 1400000001);
        const std::int64_t WasA = Mtime(A), WasB = Mtime(B);
        TBatchOptions Options;
        Options.Mtime = C.Mtime;
        ASSERT_EQ(Run(ShiftDates(3600), {Scan(A), Scan(B)}, Options).Written, 2u);
        if (C.Mtime != TMtimePolicy::Keep) {
            EXPECT_NE(Mtime(A), WasA);
        }
        ASSERT_FALSE(UndoNewest().empty());
        EXPECT_EQ(Original(A), "2019:06:15 10:20:30");
        EXPECT_EQ(Mtime(A), WasA);
        EXPECT_EQ(Mtime(B), WasB);
    }
}

TEST_F(DateJobTest, AnUndoWithNothingToWriteStillMarksItsBatchUndone) {
    const std::string A = Photo("a.jpg");
    ASSERT_EQ(Run(ShiftDates(3600), {A}).Written, 1u);
    TJournalBatch First;
    ASSERT_TRUE(NewestUndoable(JournalFolder(), First));

    // Each case leaves a newest batch whose undo has no byte to write.
    struct Case {
        const char* Name;
        std::function<void()> Make;
    };
    const Case Cases[] = {
        {"a batch cut short after its journal, before its first write",
         [&] {
             // As a set killed between its journal's sync and its first
             // write leaves it: the record is there, the photo untouched.
             const TScanned S = Scan(A);
             TJournal J(JournalFolder(), "set cut short");
             TFieldWrite W{TFieldKind::DateTimeOriginal, S.Rec.OfsOriginal, S.Texts.Original,
                           "2030:01:01 00:00:00"};
             TFileStamp Stamp;
             struct stat St {};
             ASSERT_EQ(::stat(A.c_str(), &St), 0);
             Stamp.Device = St.st_dev;
             Stamp.Inode = St.st_ino;
             Stamp.Size = St.st_size;
             J.Add(JournalPhotoOf(A, Stamp, {W}));
             ASSERT_TRUE(J.Sync());
         }},
        {"a batch whose photos all changed since",
         [&] {
             const std::string C = Photo("c.jpg");
             ASSERT_EQ(Run(ShiftDates(60), {C}).Written, 1u);
             ASSERT_EQ(Run(ShiftDates(60), {C}).Written, 1u); // on top: the first is stale
             // Undo the newest; the one below it now changed since.
             ASSERT_FALSE(UndoNewest().empty());
             ExifJpegBuilder Other;
             Other.DateTimeOriginal = Other.DateTime = Other.DateTimeDigitized =
                 "2001:01:01 01:01:01";
             ASSERT_TRUE(Other.WriteFile(C));
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Make();
        TJournalBatch Stuck;
        ASSERT_TRUE(NewestUndoable(JournalFolder(), Stuck));
        ASSERT_NE(Stuck.Id, First.Id);
        const TUndoResult R = UndoJob(Stuck, Info, "undo " + Stuck.Id);
        EXPECT_EQ(R.Status, TJobStatus::Done);
        // The next undo goes past it, never taking it again.
        TJournalBatch Next;
        ASSERT_TRUE(NewestUndoable(JournalFolder(), Next));
        EXPECT_NE(Next.Id, Stuck.Id);
    }
    // And reaches the first batch at last.
    TJournalBatch Last;
    while (NewestUndoable(JournalFolder(), Last) && Last.Id != First.Id)
        ASSERT_EQ(UndoJob(Last, Info, "undo").Status, TJobStatus::Done);
    ASSERT_EQ(Last.Id, First.Id);
    ASSERT_EQ(UndoJob(Last, Info, "undo").Restored, 1u);
    EXPECT_EQ(Original(A), "2019:06:15 10:20:30");
}

TEST_F(DateJobTest, ASecondWriterIsRefusedWithTheHolderNamedAndWritesNothing) {
    const std::string A = Photo("a.jpg");
    int Ready[2], Done[2];
    ASSERT_EQ(::pipe(Ready), 0);
    ASSERT_EQ(::pipe(Done), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        TJournalLock Lock;
        const bool Held = Lock.Acquire(JournalFolder(), "datrelle-cli set", 0);
        char C = Held ? '1' : '0';
        (void)!::write(Ready[1], &C, 1);
        (void)!::read(Done[0], &C, 1);
        ::_exit(0);
    }
    char C = 0;
    ASSERT_EQ(::read(Ready[0], &C, 1), 1);
    ASSERT_EQ(C, '1');
    const std::vector<std::uint8_t> Before = ReadBytes(A);
    std::string Waited;
    std::vector<TScanned> Rows{Scan(A)};
    std::vector<TJobRow> JobRows{TJobRow{&Rows[0].Rec, &Rows[0].Texts}};
    TDateJob Job(ShiftDates(3600), {}, "shift", Info);
    TJobHooks Hooks;
    Hooks.Waiting = [&](const std::string& Holder) { Waited = Holder; };
    const TJobResult R = Job.Run(JobRows, Hooks);
    EXPECT_EQ(R.Status, TJobStatus::Busy);
    EXPECT_NE(R.Holder.find("datrelle-cli set"), std::string::npos) << R.Holder;
    EXPECT_EQ(Waited, R.Holder);
    EXPECT_EQ(ReadBytes(A), Before);
    (void)!::write(Done[1], &C, 1);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    for (int Fd : {Ready[0], Ready[1], Done[0], Done[1]})
        ::close(Fd);
    // Once it is gone the job runs.
    EXPECT_EQ(Run(ShiftDates(3600), {A}).Written, 1u);
}

TEST_F(DateJobTest, OnePhotoByThreeNamesIsWrittenOnceAndUndoneExactly) {
    const std::string A = Photo("a.jpg");
    ASSERT_EQ(::symlink(A.c_str(), PathOf("link.jpg").c_str()), 0);
    ASSERT_EQ(::link(A.c_str(), PathOf("hard.jpg").c_str()), 0);
    const std::vector<std::uint8_t> Before = ReadBytes(A);
    std::vector<TScanned> Rows{Scan(A), Scan(PathOf("link.jpg")), Scan(A),
                               Scan(PathOf("hard.jpg"))};
    std::vector<TJobRow> JobRows;
    for (const TScanned& S : Rows)
        JobRows.push_back(TJobRow{&S.Rec, &S.Texts});
    TBatchOptions Options;
    Options.HardLinks = true;
    // A set with a step: written twice, the photo would end with a later
    // step's date than its first line shows.
    TDateJob Job(SetDates("2020:01:01 00:00:00", 60), Options, "set", Info);
    const TJobResult R = Job.Run(JobRows);
    EXPECT_EQ(R.Files, 1u);
    EXPECT_EQ(R.Written, 1u);
    for (std::size_t I = 1; I < Rows.size(); ++I) {
        EXPECT_TRUE(Job.SameAsEarlier(I)) << I;
        EXPECT_EQ(Job.FileOf(I), Job.FileOf(0));
    }
    EXPECT_EQ(Original(A), "2020:01:01 00:00:00");
    TJournalBatch B;
    ASSERT_TRUE(NewestUndoable(JournalFolder(), B));
    EXPECT_EQ(B.PhotoCount, 1u);
    ASSERT_EQ(UndoJob(B, Info, "undo").Restored, 1u);
    EXPECT_EQ(ReadBytes(A), Before);
}

TEST_F(DateJobTest, AFileChangedInIdentityBetweenScanAndWriteIsRefusedUntouched) {
    struct Case {
        const char* Name;
        // Changes the file at Path after the scan; what to compare after.
        std::function<std::string(const std::string& Path)> Change;
    };
    const Case Cases[] = {
        {"truncated to 100 bytes",
         [](const std::string& Path) {
             EXPECT_EQ(::truncate(Path.c_str(), 100), 0);
             return Path;
         }},
        {"renamed over by another photo",
         [this](const std::string& Path) {
             const std::string Other = Photo("other.jpg", "2001:02:03 04:05:06");
             EXPECT_EQ(::rename(Other.c_str(), Path.c_str()), 0);
             return Path;
         }},
        {"replaced by a symbolic link to a photo elsewhere",
         [this](const std::string& Path) {
             ::mkdir(PathOf("elsewhere").c_str(), 0700);
             const std::string Outside = Photo("elsewhere/x.jpg", "2001:02:03 04:05:06");
             EXPECT_EQ(::unlink(Path.c_str()), 0);
             EXPECT_EQ(::symlink(Outside.c_str(), Path.c_str()), 0);
             return Outside;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string A = Photo("a.jpg");
        std::vector<TScanned> Rows{Scan(A)};
        const std::string Watch = C.Change(A);
        const std::vector<std::uint8_t> Before = ReadBytes(Watch);
        std::vector<TJobRow> JobRows{TJobRow{&Rows[0].Rec, &Rows[0].Texts}};
        TDateJob Job(ShiftDates(3600), {}, "shift", Info);
        const TJobResult R = Job.Run(JobRows);
        EXPECT_EQ(R.Written, 0u);
        ASSERT_NE(Job.FileOf(0), nullptr);
        EXPECT_EQ(Job.FileOf(0)->Result.Status, TWriteStatus::NotSameFile);
        EXPECT_EQ(ReadBytes(Watch), Before);
        ::unlink(A.c_str());
    }
}

// The scan of set and shift keeps each file open and locked for its write
// (platform/KeptFiles.h). A handle kept open still reaches its file when
// the path no longer names it: the write must then be refused as it is
// without one, and neither the file at the path nor the one the handle
// holds may change.
TEST_F(DateJobTest, AFileChangedInIdentityWhileTheScanKeepsItOpenIsRefusedAndNeitherFileChanges) {
    struct Case {
        const char* Name;
        // Changes the file at Path after the scan; the files to compare after.
        std::function<std::vector<std::string>(const std::string& Path)> Change;
    };
    const Case Cases[] = {
        {"truncated to 100 bytes",
         [](const std::string& Path) {
             EXPECT_EQ(::truncate(Path.c_str(), 100), 0);
             return std::vector<std::string>{Path};
         }},
        {"moved away and another photo renamed into its place",
         [this](const std::string& Path) {
             const std::string Away = PathOf("away.jpg");
             EXPECT_EQ(::rename(Path.c_str(), Away.c_str()), 0);
             const std::string Other = Photo("other.jpg", "2001:02:03 04:05:06");
             EXPECT_EQ(::rename(Other.c_str(), Path.c_str()), 0);
             return std::vector<std::string>{Path, Away};
         }},
        {"moved away and a symbolic link to a photo elsewhere put in its place",
         [this](const std::string& Path) {
             const std::string Away = PathOf("away.jpg");
             EXPECT_EQ(::rename(Path.c_str(), Away.c_str()), 0);
             ::mkdir(PathOf("elsewhere").c_str(), 0700);
             const std::string Outside = Photo("elsewhere/x.jpg", "2001:02:03 04:05:06");
             EXPECT_EQ(::symlink(Outside.c_str(), Path.c_str()), 0);
             return std::vector<std::string>{Outside, Away};
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string A = Photo("a.jpg");
        TKeptFiles Keep(TFileMode::ReadWrite);
        TScanned Row;
        TFileHandle Kept;
        ASSERT_TRUE(ReadPhotoFile(A, Info, Row.Rec, Row.Texts, nullptr, TExifMode::Thumbnail, &Keep,
                                  &Kept));
        ASSERT_TRUE(Kept.IsOpen());
        const std::vector<std::string> Watch = C.Change(A);
        std::vector<std::vector<std::uint8_t>> Before;
        for (const std::string& W : Watch)
            Before.push_back(ReadBytes(W));
        std::vector<TJobRow> JobRows{TJobRow{&Row.Rec, &Row.Texts}};
        JobRows[0].Kept = &Kept;
        TDateJob Job(ShiftDates(3600), {}, "shift", Info);
        const TJobResult R = Job.Run(JobRows);
        EXPECT_EQ(R.Written, 0u);
        ASSERT_NE(Job.FileOf(0), nullptr);
        EXPECT_EQ(Job.FileOf(0)->Result.Status, TWriteStatus::NotSameFile);
        EXPECT_FALSE(Kept.IsOpen());
        for (std::size_t I = 0; I < Watch.size(); ++I)
            EXPECT_EQ(ReadBytes(Watch[I]), Before[I]) << Watch[I];
        ::unlink(A.c_str());
        ::unlink(PathOf("away.jpg").c_str());
    }
}

// Names of one file: the scan keeps it under one of them (a reader of a
// pool may reach a later name first) and reads the others through that
// lock. It is written once, at its first row, through the kept handle.
TEST_F(DateJobTest, AFileKeptUnderALaterNameIsWrittenOnceAtItsFirstRow) {
    const std::string A = Photo("a.jpg");
    ASSERT_EQ(::symlink(A.c_str(), PathOf("link.jpg").c_str()), 0);
    ASSERT_EQ(::link(A.c_str(), PathOf("hard.jpg").c_str()), 0);
    TKeptFiles Keep(TFileMode::ReadWrite);
    // Scanned in this order; listed in the order of the names given.
    const std::vector<std::string> Names{PathOf("hard.jpg"), PathOf("link.jpg"), A};
    std::vector<TScanned> Rows(3);
    std::vector<TFileHandle> Kept(3);
    for (const std::size_t I : {std::size_t(2), std::size_t(0), std::size_t(1)})
        ASSERT_TRUE(ReadPhotoFile(Names[I], Info, Rows[I].Rec, Rows[I].Texts, nullptr,
                                  TExifMode::Thumbnail, &Keep, &Kept[I]))
            << Names[I];
    EXPECT_TRUE(Kept[2].IsOpen());
    EXPECT_FALSE(Kept[0].IsOpen());
    EXPECT_FALSE(Kept[1].IsOpen());
    std::vector<TJobRow> JobRows;
    for (std::size_t I = 0; I < 3; ++I)
        JobRows.push_back(TJobRow{&Rows[I].Rec, &Rows[I].Texts, nullptr, TJobRow{}.Shot, &Kept[I]});
    TBatchOptions Options;
    Options.HardLinks = true;
    TDateJob Job(SetDates("2020:01:01 00:00:00", 60), Options, "set", Info);
    const TJobResult R = Job.Run(JobRows);
    EXPECT_EQ(R.Files, 1u);
    EXPECT_EQ(R.Written, 1u);
    ASSERT_NE(Job.FileOf(0), nullptr);
    EXPECT_EQ(Job.FileOf(0)->Result.Status, TWriteStatus::Written);
    EXPECT_TRUE(Job.SameAsEarlier(1));
    EXPECT_TRUE(Job.SameAsEarlier(2));
    EXPECT_EQ(Original(A), "2020:01:01 00:00:00");
}

// More files than the keeper may hold: the files past its budget are read
// as any scan reads them and opened anew for their write, beside the
// kept ones, in one batch; every one is written once and undone exactly.
TEST_F(DateJobTest, FilesBeyondWhatTheScanMayKeepOpenAreWrittenByAnOpenOfTheirOwn) {
    TKeptFiles Keep(TFileMode::ReadWrite, 2);
    std::vector<std::string> Paths;
    std::vector<std::vector<std::uint8_t>> Before;
    for (const char* Name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        Paths.push_back(Photo(Name));
        Before.push_back(ReadBytes(Paths.back()));
    }
    std::vector<TScanned> Rows(Paths.size());
    std::vector<TFileHandle> Kept(Paths.size());
    std::vector<TJobRow> JobRows;
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        ASSERT_TRUE(ReadPhotoFile(Paths[I], Info, Rows[I].Rec, Rows[I].Texts, nullptr,
                                  TExifMode::Thumbnail, &Keep, &Kept[I]));
        EXPECT_EQ(Kept[I].IsOpen(), I < 2) << Paths[I];
        JobRows.push_back(TJobRow{&Rows[I].Rec, &Rows[I].Texts, nullptr, TJobRow{}.Shot, &Kept[I]});
    }
    TDateJob Job(ShiftDates(3600), {}, "shift", Info);
    const TJobResult R = Job.Run(JobRows);
    EXPECT_EQ(R.Written, Paths.size());
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        EXPECT_EQ(Job.FileOf(I)->Result.Status, TWriteStatus::Written) << Paths[I];
        EXPECT_EQ(Original(Paths[I]), "2019:06:15 11:20:30") << Paths[I];
    }
    EXPECT_FALSE(UndoNewest().empty());
    for (std::size_t I = 0; I < Paths.size(); ++I)
        EXPECT_EQ(ReadBytes(Paths[I]), Before[I]) << Paths[I];
}

TEST_F(DateJobTest, AFailedSyncLeavesTheBatchWithoutItsCommitMark) {
    const std::string A = Photo("a.jpg");
    {
        TEnv Fail("DATRELLE_TEST_SYNC_ERROR", "5");
        const TJobResult R = Run(ShiftDates(3600), {A});
        EXPECT_EQ(R.Written, 0u);
        EXPECT_EQ(R.Failed, 1u);
        ASSERT_FALSE(R.BatchId.empty());
    }
    const std::vector<TJournalBatch> All = ListBatches(JournalFolder());
    ASSERT_EQ(All.size(), 1u);
    // Unfinished: the start-up check offers to roll it back.
    EXPECT_EQ(All[0].State(), TBatchState::Unfinished);
    const std::vector<TJournalBatch> Left = BatchesCutShort();
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_EQ(Left[0].Id, All[0].Id);
    ASSERT_EQ(UndoJob(Left[0], Info, "rollback").Restored, 1u);
    EXPECT_EQ(Original(A), "2019:06:15 10:20:30");
    EXPECT_TRUE(BatchesCutShort().empty());
}

TEST_F(DateJobTest, AJournalRecordPointingWhereTheFileHasNoSuchFieldIsNeverWritten) {
    const std::string A = Photo("a.jpg");
    const TScanned S = Scan(A);
    const std::vector<std::uint8_t> Before = ReadBytes(A);
    struct stat St {};
    ASSERT_EQ(::stat(A.c_str(), &St), 0);
    TFileStamp Stamp;
    Stamp.Device = St.st_dev;
    Stamp.Inode = St.st_ino;
    Stamp.Size = St.st_size;
    struct Case {
        const char* Name;
        TFieldWrite Field;
    };
    // Records whose texts are good but that point where the file has no
    // such field (records of texts that are no date the journal's writer
    // never makes, and its reader distrusts: JournalTest).
    const Case Cases[] = {
        {"a date at a place the file has no date field",
         {TFieldKind::DateTimeOriginal, S.Rec.OfsOriginal - 40, "2001:01:01 00:00:00",
          S.Texts.Original}},
        {"a zone at a date's place",
         {TFieldKind::OffsetTimeOriginal, S.Rec.OfsOriginal, "+09:00", "+01:00"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TJournal J(JournalFolder(), "made up");
        J.Add(JournalPhotoOf(A, Stamp, {C.Field}));
        ASSERT_TRUE(J.Sync());
        ASSERT_TRUE(J.Commit());
        J.Close();
        TJournalBatch B;
        ASSERT_TRUE(FindBatch(JournalFolder(), J.Id(), B));
        const TUndoResult R = UndoJob(B, Info, "undo");
        EXPECT_EQ(R.Restored, 0u);
        EXPECT_EQ(R.Failed, 1u);
        ASSERT_EQ(R.Photos.size(), 1u);
        EXPECT_TRUE(R.Photos[0].Damaged);
        EXPECT_EQ(ReadBytes(A), Before);
    }
}

} // namespace
