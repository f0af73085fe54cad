// The undo journal: its files read back what was written, a torn tail is
// cut off, states and pruning; and the write batch with a journal: a set,
// a shift and an undo of an undo are undone to the byte, a field changed
// since the batch and a replaced file are left alone.
#include "exif/Journal.h"
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t Day = std::int64_t(86400) * 1000000000;

TFieldWrite Date(const char* Field, std::int64_t Offset, const std::string& Old,
                 const std::string& New) {
    TFieldKind Kind = TFieldKind::None;
    for (const TFieldInfo& I : FieldTable)
        if (std::string(I.Name) == Field)
            Kind = I.Kind;
    return TFieldWrite{Kind, Offset, Old, New};
}

TJournalPhoto Photo(const std::string& Path, std::uint64_t Inode) {
    TJournalPhoto P;
    P.Path = Path;
    P.Device = 2049;
    P.Inode = Inode;
    P.Size = 3456789;
    P.Modified = 1734000000123456789;
    P.Fields = {Date("DateTimeOriginal", 1000, "2019:01:02 03:04:05", "2024:05:06 07:08:09"),
                Date("DateTime", 812, "2019:01:02 03:04:05", "2024:05:06 07:08:09"),
                Date("DateTimeDigitized", 1020, "    :  :     :  :  ", "2024:05:06 07:08:09"),
                Date("OffsetTimeOriginal", 1100, "+01:00", "+09:00")};
    return P;
}

mode_t ModeOf(const std::string& Path) {
    struct stat St {};
    EXPECT_EQ(::stat(Path.c_str(), &St), 0);
    return St.st_mode & 07777;
}

class JournalTest : public ExifFilesTest {
protected:
    void SetUp() override {
        ExifFilesTest::SetUp();
        Folder = Dir + "/state/datrelle/journal";
    }
    // A committed (or not) batch of the given photos; its id.
    std::string Batch(const std::vector<TJournalPhoto>& Photos, bool Commit = true,
                      const std::string& Undoes = {}) {
        TJournal J(Folder, "set --date '2024:05:06 07:08:09' photos", Undoes);
        for (const TJournalPhoto& P : Photos)
            J.Add(P);
        EXPECT_TRUE(J.Sync());
        if (Commit) {
            EXPECT_TRUE(J.Commit());
        }
        return J.Id();
    }
    std::string Folder;
};

TEST_F(JournalTest, RecordsReadBackAsWrittenInPrivateFilesOfAFewDozenBytesAPhoto) {
    std::vector<TJournalPhoto> Photos = {Photo("/home/u/Pictures/2024/IMG_0001.JPG", 11),
                                         Photo("/home/u/Pictures/2024/IMG_0002.JPG", 12),
                                         Photo("/elsewhere/x\tname\n.jpg", 13)};
    Photos[1].Fields.resize(1); // one field only
    Photos[2].Fields[1].Old = "2020:02:02 02:02:02";
    TJournal J(Folder, "shift --by +1:00 photos");
    for (const TJournalPhoto& P : Photos)
        J.Add(P);
    EXPECT_FALSE(J.Created()); // nothing on disk before the first Sync
    ASSERT_TRUE(J.Sync());
    ASSERT_TRUE(J.Commit());

    TJournalBatch B;
    ASSERT_TRUE(ReadJournal(J.FileName(), B));
    EXPECT_EQ(B.Id, J.Id());
    EXPECT_EQ(B.Command, "shift --by +1:00 photos");
    EXPECT_EQ(B.Photos, Photos);
    EXPECT_EQ(B.PhotoCount, 3u);
    EXPECT_TRUE(B.Committed);
    EXPECT_FALSE(B.Torn);
    EXPECT_EQ(B.State(), TBatchState::Committed);
    EXPECT_LE(JournalNow() - B.Time, 60 * std::int64_t(1000000000));

    EXPECT_EQ(ModeOf(Folder), 0700u);
    EXPECT_EQ(ModeOf(Dir + "/state/datrelle"), 0700u);
    EXPECT_EQ(ModeOf(J.FileName()), 0600u);

    // A set's photos in one folder: their records stay small.
    TJournal Big(Folder, "set");
    for (int I = 0; I < 1000; ++I) {
        TJournalPhoto P =
            Photo("/home/user/Pictures/2024-05 Holiday/IMG_" + std::to_string(1000 + I) + ".JPG",
                  std::uint64_t(5000000 + I));
        P.Fields.pop_back();
        P.Fields[2].Old = P.Fields[0].Old;
        Big.Add(P);
    }
    ASSERT_TRUE(Big.Sync());
    ASSERT_TRUE(Big.Commit());
    EXPECT_LE(std::filesystem::file_size(Big.FileName()), 1000u * 100);
}

TEST_F(JournalTest, ATornOrDamagedTailIsCutOffAndTheRecordsBeforeItKept) {
    const std::string Id = Batch({Photo("/p/a.jpg", 1), Photo("/p/b.jpg", 2)});
    const std::string File = Folder + "/" + Id + ".journal";
    const std::vector<std::uint8_t> Whole = ReadBytes(File);
    TJournalBatch Full;
    ASSERT_TRUE(ReadJournal(File, Full));

    // Every cut inside the records: the photos whose records are whole
    // remain, the batch reads as unfinished, and nothing else is made up.
    std::size_t Header = 0;
    for (std::size_t Len = 5; Len < Whole.size(); ++Len) {
        ASSERT_TRUE(WriteBytes(File, {Whole.begin(), Whole.begin() + std::ptrdiff_t(Len)}));
        TJournalBatch B;
        if (!ReadJournal(File, B)) {
            EXPECT_EQ(Header, 0u) << Len; // only a cut header fails the file
            continue;
        }
        Header = Header == 0 ? Len : Header;
        EXPECT_FALSE(B.Committed) << Len;
        ASSERT_LE(B.Photos.size(), 2u);
        for (std::size_t I = 0; I < B.Photos.size(); ++I)
            EXPECT_EQ(B.Photos[I], Full.Photos[I]) << Len;
    }
    EXPECT_GT(Header, 0u);

    // A flipped byte in the second photo's record: the first one stays.
    for (std::size_t At = Whole.size() - 10; At > Whole.size() - 40; --At) {
        std::vector<std::uint8_t> Bad = Whole;
        Bad[At] ^= 0x20;
        ASSERT_TRUE(WriteBytes(File, Bad));
        TJournalBatch B;
        ASSERT_TRUE(ReadJournal(File, B));
        EXPECT_TRUE(B.Torn) << At;
        EXPECT_FALSE(B.Committed) << At;
        ASSERT_GE(B.Photos.size(), 1u);
        EXPECT_EQ(B.Photos[0], Full.Photos[0]);
    }

    // Not a journal, or one of another version.
    std::vector<std::uint8_t> Other = Whole;
    Other[4] = 2;
    ASSERT_TRUE(WriteBytes(File, Other));
    TJournalBatch B;
    EXPECT_FALSE(ReadJournal(File, B));
}

TEST_F(JournalTest, StatesNewestFirstAndABatchInProgressIsNotTakenForACrash) {
    const std::string A = Batch({Photo("/p/a.jpg", 1)});
    const std::string Undo = Batch({Photo("/p/a.jpg", 1)}, true, A);
    const std::string Crashed = Batch({Photo("/p/b.jpg", 2)}, false);
    TJournal Running(Folder, "set");
    Running.Add(Photo("/p/c.jpg", 3));
    ASSERT_TRUE(Running.Sync());

    const std::vector<TJournalBatch> All = ListBatches(Folder);
    ASSERT_EQ(All.size(), 4u);
    EXPECT_EQ(All[0].Id, Running.Id());
    EXPECT_TRUE(All[0].InProgress);
    EXPECT_EQ(All[1].Id, Crashed);
    EXPECT_EQ(All[1].State(), TBatchState::Unfinished);
    EXPECT_EQ(All[2].Id, Undo);
    EXPECT_EQ(All[2].State(), TBatchState::Committed);
    EXPECT_EQ(All[3].Id, A);
    EXPECT_EQ(All[3].State(), TBatchState::Undone);
    EXPECT_EQ(All[3].UndoneBy, Undo);

    const std::vector<TJournalBatch> Left = UnfinishedBatches(Folder);
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_EQ(Left[0].Id, Crashed);
    TJournalBatch Next;
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    EXPECT_EQ(Next.Id, Crashed);
    ASSERT_EQ(Next.Photos.size(), 1u);
    EXPECT_EQ(Next.Photos[0].Path, "/p/b.jpg");

    // Undo after undo walks back, passing over undo batches: with the
    // crashed batch undone too, nothing is left (A is undone, the running
    // batch is another process's).
    const std::string UndoCrashed = Batch({Photo("/p/b.jpg", 2)}, true, Crashed);
    EXPECT_FALSE(NewestUndoable(Folder, Next));
    // An undo of A's undo writes A again: A is committed once more.
    const std::string Redo = Batch({Photo("/p/a.jpg", 1)}, true, Undo);
    std::vector<std::pair<std::string, TBatchState>> States;
    for (const TJournalBatch& B : ListBatches(Folder))
        States.emplace_back(B.Id, B.State());
    EXPECT_EQ(States, (std::vector<std::pair<std::string, TBatchState>>{
                          {Redo, TBatchState::Committed},
                          {UndoCrashed, TBatchState::Committed},
                          {Running.Id(), TBatchState::Unfinished},
                          {Crashed, TBatchState::Undone},
                          {Undo, TBatchState::Undone},
                          {A, TBatchState::Committed}}));
    ASSERT_TRUE(NewestUndoable(Folder, Next));
    EXPECT_EQ(Next.Id, A);
}

TEST_F(JournalTest, PruningKeepsTheNewestWithinAgeCountAndSizeAndEveryUnfinishedBatch) {
    struct TCase {
        const char* Name;
        TPruneLimits Limits;
        std::size_t Kept; // of 5 committed batches, newest first, besides the unfinished one
    };
    const TCase Cases[] = {
        {"within every limit", TPruneLimits{}, 5},
        {"count", TPruneLimits{90 * Day, 3, std::int64_t(64) << 20}, 2},
        {"age", TPruneLimits{0, 1000, std::int64_t(64) << 20}, 0},
        {"size", TPruneLimits{90 * Day, 1000, 0}, 0},
    };
    for (const TCase& C : Cases) {
        std::filesystem::remove_all(Folder);
        std::vector<std::string> Ids;
        for (int I = 0; I < 3; ++I)
            Ids.insert(Ids.begin(), Batch({Photo("/p/" + std::to_string(I), 1)}));
        const std::string Crashed = Batch({Photo("/p/x", 9)}, false);
        for (int I = 3; I < 5; ++I)
            Ids.insert(Ids.begin(), Batch({Photo("/p/" + std::to_string(I), 1)}));
        // The unfinished batch is the third newest: counted, never removed.
        const std::size_t Removed = PruneJournal(Folder, JournalNow() + 1, C.Limits);
        EXPECT_EQ(Removed, 5 - C.Kept) << C.Name;
        std::vector<std::string> Left;
        for (const TJournalBatch& B : ListBatches(Folder))
            Left.push_back(B.Id);
        std::vector<std::string> Want(Ids.begin(), Ids.begin() + std::ptrdiff_t(C.Kept));
        if (C.Kept >= 2)
            Want.insert(Want.begin() + 2, Crashed);
        else
            Want.push_back(Crashed);
        EXPECT_EQ(Left, Want) << C.Name;
    }
}

TEST_F(JournalTest, FolderComesFromXdgStateHomeElseHome) {
    const char* OldState = std::getenv("XDG_STATE_HOME");
    const std::string Saved = OldState != nullptr ? OldState : "";
    ::setenv("XDG_STATE_HOME", "/tmp/st", 1);
    EXPECT_EQ(JournalFolder(), "/tmp/st/datrelle/journal");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    const char* Home = std::getenv("HOME");
    if (Home != nullptr && Home[0] == '/') {
        EXPECT_EQ(JournalFolder(), std::string(Home) + "/.local/state/datrelle/journal");
    }
    if (OldState != nullptr)
        ::setenv("XDG_STATE_HOME", Saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

// ---- The batch with a journal -------------------------------------------

class JournaledBatchTest : public JournalTest {
protected:
    struct TPhoto {
        std::string Path;
        TDatenOffset Rec;
        TDateTexts Texts;
        std::vector<std::uint8_t> Bytes;
    };
    TPhoto Make(const std::string& Name, const std::string& Original, bool Zone = false) {
        ExifJpegBuilder B;
        B.DateTimeOriginal = Original;
        B.DateTime = "2001:02:03 04:05:06";
        if (Zone)
            B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+01:00"));
        TPhoto P;
        P.Path = Write(Name, B);
        EXPECT_TRUE(ReadPhotoFile(P.Path, Info, P.Rec, P.Texts));
        P.Bytes = ReadBytes(P.Path);
        return P;
    }
    // Runs Change (with Zone) over Photos through a journaled batch; the id.
    std::string Run(const TDateChange& Change, std::vector<TPhoto>& Photos,
                    const std::string& Zone = {}) {
        TJournal J(Folder, "test");
        TBatchOptions O;
        O.Journal = &J;
        O.Zone = Zone;
        TWriteBatch B(Change, Info, O);
        for (TPhoto& P : Photos)
            B.Write(P.Rec, P.Texts);
        B.Finish();
        for (std::size_t I = 0; I < Photos.size(); ++I)
            EXPECT_TRUE(B.File(I).Result.Ok()) << I;
        return J.Id();
    }
    // Undoes batch Id through a journaled restore batch; each file's status.
    std::vector<TWriteStatus> Undo(const std::string& Id, std::string* UndoId = nullptr) {
        TJournalBatch Old;
        EXPECT_TRUE(FindBatch(Folder, Id, Old));
        TJournal J(Folder, "undo", Id);
        TBatchOptions O;
        O.Journal = &J;
        O.HardLinks = true;
        TWriteBatch B(RestoreDates(), Info, O);
        for (const TJournalPhoto& P : Old.Photos)
            B.Write(P);
        B.Finish();
        std::vector<TWriteStatus> Out;
        for (std::size_t I = 0; I < B.Count(); ++I)
            Out.push_back(B.File(I).Result.Status);
        if (UndoId)
            *UndoId = J.Id();
        return Out;
    }
};

TEST_F(JournaledBatchTest, SetShiftAndAnUndoOfAnUndoAreUndoneToTheByte) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05", true),
                                  Make("b.jpg", "2019:07:08 09:10:11")};
    const std::vector<TWriteStatus> AllOk(2, TWriteStatus::Written);

    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos, "+09:00");
    EXPECT_NE(ReadBytes(Photos[0].Path), Photos[0].Bytes);
    std::string UndoId;
    EXPECT_EQ(Undo(Set, &UndoId), AllOk);
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;

    // The undo of the undo writes the set again, byte for byte.
    EXPECT_EQ(Undo(UndoId), std::vector<TWriteStatus>(2, TWriteStatus::Written));
    for (const TPhoto& P : Photos) {
        TDatenOffset Rec;
        TDateTexts Texts;
        ASSERT_TRUE(ReadPhotoFile(P.Path, Info, Rec, Texts));
        EXPECT_EQ(Texts.Original, "2024:05:06 07:08:09");
        EXPECT_EQ(Texts.DateTime, "2024:05:06 07:08:09");
        EXPECT_EQ(ReadBytes(P.Path).size(), P.Bytes.size());
    }

    // A shift from the original bytes, undone.
    for (TPhoto& P : Photos) {
        ASSERT_TRUE(WriteBytes(P.Path, P.Bytes));
        ASSERT_TRUE(ReadPhotoFile(P.Path, Info, P.Rec, P.Texts));
    }
    const std::string Shift = Run(ShiftDates(-3600 * 30), Photos);
    EXPECT_EQ(Undo(Shift), AllOk);
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;
}

TEST_F(JournaledBatchTest, AFieldChangedSinceOrAReplacedFileIsLeftAloneAndTheOthersRestored) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05"),
                                  Make("b.jpg", "2019:07:08 09:10:11"),
                                  Make("c.jpg", "2018:01:01 00:00:00")};
    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos);

    // a: someone else writes DateTime afterwards; c: replaced by a copy.
    std::vector<std::uint8_t> Changed = ReadBytes(Photos[0].Path);
    const std::string Other = "2030:01:01 00:00:00";
    std::copy(Other.begin(), Other.end(), Changed.begin() + Photos[0].Rec.OfsDateTime);
    ASSERT_TRUE(WriteBytes(Photos[0].Path, Changed));
    const std::vector<std::uint8_t> Copy = ReadBytes(Photos[2].Path);
    // Made while the original still lives, so it cannot take its inode.
    ASSERT_TRUE(WriteBytes(Photos[2].Path + ".new", Copy));
    ASSERT_EQ(::rename((Photos[2].Path + ".new").c_str(), Photos[2].Path.c_str()), 0);

    EXPECT_EQ(Undo(Set), (std::vector<TWriteStatus>{TWriteStatus::Changed, TWriteStatus::Written,
                                                    TWriteStatus::NotSameFile}));
    EXPECT_EQ(ReadBytes(Photos[0].Path), Changed); // not a byte of it
    EXPECT_EQ(ReadBytes(Photos[1].Path), Photos[1].Bytes);
    EXPECT_EQ(ReadBytes(Photos[2].Path), Copy);
}

TEST_F(JournaledBatchTest, APhotoLeftWithMixedFieldsIsRolledBackAndOneNotWrittenCountsAsRestored) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05"),
                                  Make("b.jpg", "2019:07:08 09:10:11")};
    const std::string Set = Run(SetDates("2024:05:06 07:08:09"), Photos);
    // As a crash leaves them: a with its DateTime old again, b untouched.
    std::vector<std::uint8_t> Mixed = ReadBytes(Photos[0].Path);
    std::copy(Photos[0].Bytes.begin() + Photos[0].Rec.OfsDateTime,
              Photos[0].Bytes.begin() + Photos[0].Rec.OfsDateTime + 19,
              Mixed.begin() + Photos[0].Rec.OfsDateTime);
    ASSERT_TRUE(WriteBytes(Photos[0].Path, Mixed));
    ASSERT_TRUE(WriteBytes(Photos[1].Path, Photos[1].Bytes));
    EXPECT_EQ(Undo(Set), std::vector<TWriteStatus>(2, TWriteStatus::Written));
    for (const TPhoto& P : Photos)
        EXPECT_EQ(ReadBytes(P.Path), P.Bytes) << P.Path;
}

TEST_F(JournaledBatchTest, NothingIsWrittenWhenTheJournalCannotBeAndADryRunKeepsNone) {
    std::vector<TPhoto> Photos = {Make("a.jpg", "2019:01:02 03:04:05")};
    // The journal's folder would lie under a file.
    Write("blocker", std::vector<std::uint8_t>{1});
    TJournal J(Dir + "/blocker/journal", "set");
    TBatchOptions O;
    O.Journal = &J;
    {
        TWriteBatch B(SetDates("2024:05:06 07:08:09"), Info, O);
        B.Write(Photos[0].Rec, Photos[0].Texts);
        B.Finish();
        EXPECT_EQ(B.File(0).Result.Status, TWriteStatus::JournalFailed);
        EXPECT_EQ(B.File(0).Result.Error, ENOTDIR);
    }
    EXPECT_EQ(ReadBytes(Photos[0].Path), Photos[0].Bytes);

    TJournal Dry(Folder, "set --dry-run");
    O.Journal = &Dry;
    O.DryRun = true;
    TWriteBatch B(SetDates("2024:05:06 07:08:09"), Info, O);
    B.Write(Photos[0].Rec, Photos[0].Texts);
    B.Finish();
    EXPECT_TRUE(B.File(0).Result.Ok());
    EXPECT_FALSE(Dry.Created());
    EXPECT_FALSE(std::filesystem::exists(Folder));
}

} // namespace
