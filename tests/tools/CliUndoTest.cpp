// datrelle-cli undo as scripts see it: the files' bytes after set, shift,
// undo and undo of an undo, the lines, the exit statuses, undo --list, and
// a run killed in the middle of its batch rolled back exactly.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string NewDate = "2024:05:06 07:08:09";

// Dir/p/a.jpg .. e.jpg, each with dates of its own; the journal in
// Dir.state (beside Dir, so no search of Dir meets it).
class CliUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (std::filesystem::temp_directory_path() / "cliundo.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        State = Dir + ".state";
        std::filesystem::create_directories(Dir + "/p");
        for (int I = 0; I < 5; ++I) {
            ExifJpegBuilder B;
            B.DateTimeOriginal = "2019:0" + std::to_string(I + 1) + ":15 10:20:30";
            B.DateTime = "2020:01:01 00:00:0" + std::to_string(I);
            const std::string Name = std::string(1, char('a' + I)) + ".jpg";
            ASSERT_TRUE(B.WriteFile(Dir + "/p/" + Name));
            Names.push_back("p/" + Name);
            Original.push_back(Bytes(Names.back()));
        }
    }
    void TearDown() override {
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
        std::filesystem::remove_all(State, Ec);
    }
    std::vector<std::uint8_t> Bytes(const std::string& Name) const {
        return ReadBytes(Dir + "/" + Name);
    }
    TRun Run(const std::vector<std::string>& Args) { return RunCli(Dir, Args, {}, State); }
    // The lines of undo --list, split at tabs.
    std::vector<std::vector<std::string>> List() {
        const TRun R = Run({"undo", "--list"});
        EXPECT_EQ(R.Status, 0);
        std::vector<std::vector<std::string>> Rows;
        std::istringstream In(R.Out);
        for (std::string Line; std::getline(In, Line);) {
            std::vector<std::string> Cells;
            std::istringstream L(Line);
            for (std::string Cell; std::getline(L, Cell, '\t');)
                Cells.push_back(Cell);
            Rows.push_back(Cells);
        }
        return Rows;
    }
    void ExpectOriginal() const {
        for (std::size_t I = 0; I < Names.size(); ++I)
            EXPECT_EQ(Bytes(Names[I]), Original[I]) << Names[I];
    }

    std::string Dir, State;
    std::vector<std::string> Names;
    std::vector<std::vector<std::uint8_t>> Original;
};

TEST_F(CliUndoTest, SetAndShiftAreUndoneToTheByteInTurnAndAnUndoIsUndoneByName) {
    ASSERT_EQ(Run({"set", "--date", NewDate, "p"}).Status, 0);
    std::vector<std::vector<std::uint8_t>> AfterSet;
    for (const std::string& N : Names)
        AfterSet.push_back(Bytes(N));
    ASSERT_EQ(Run({"shift", "--by", "-1d", "p"}).Status, 0);

    // The newest first: the shift, back to the set's bytes.
    TRun R = Run({"undo"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Out.substr(0, R.Out.find('\n')), Dir + "/p/a.jpg\t" + NewDate);
    for (std::size_t I = 0; I < Names.size(); ++I)
        EXPECT_EQ(Bytes(Names[I]), AfterSet[I]);
    // Then the set, back to the originals.
    R = Run({"undo"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out.substr(0, R.Out.find('\n')), Dir + "/p/a.jpg\t2019:01:15 10:20:30");
    ExpectOriginal();
    R = Run({"undo"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "datrelle-cli: nothing to undo\n");

    std::vector<std::vector<std::string>> Rows = List();
    ASSERT_EQ(Rows.size(), 4u);
    const std::string SetUndo = Rows[0][0];
    EXPECT_EQ(Rows[0][2], "5");
    EXPECT_EQ(Rows[0][3], "committed");
    EXPECT_EQ(Rows[0][4], "undo " + Rows[3][0]);
    EXPECT_EQ(Rows[1][3], "committed");
    EXPECT_EQ(Rows[2][3], "undone");
    EXPECT_EQ(Rows[2][4], "shift --by -1d p");
    EXPECT_EQ(Rows[3][3], "undone");
    EXPECT_EQ(Rows[3][4], "set --date '" + NewDate + "' p");
    EXPECT_EQ(Rows[3][1].size(), 19u); // YYYY-MM-DD HH:MM:SS

    // Undoing the set's undo writes the set again.
    R = Run({"undo", SetUndo});
    EXPECT_EQ(R.Status, 0) << R.Err;
    for (std::size_t I = 0; I < Names.size(); ++I)
        EXPECT_EQ(Bytes(Names[I]), AfterSet[I]);
    Rows = List();
    EXPECT_EQ(Rows[1][3], "undone");    // the set's undo
    EXPECT_EQ(Rows[4][3], "committed"); // the set
    // And a plain undo takes the set again.
    EXPECT_EQ(Run({"undo"}).Status, 0);
    ExpectOriginal();
}

TEST_F(CliUndoTest, UndoPutsTheFileTimesBackAsTheyWereBeforeTheBatch) {
    const auto Mtime = [&](const std::string& Name) {
        struct stat St {};
        EXPECT_EQ(::stat((Dir + "/" + Name).c_str(), &St), 0);
        return std::int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    };
    for (const std::string& Name : Names) {
        const timespec Old[2] = {{0, UTIME_OMIT}, {1300000000, 5}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Dir + "/" + Name).c_str(), Old, 0), 0);
    }
    for (const char* Policy : {"now", "photo"}) {
        SCOPED_TRACE(Policy);
        ASSERT_EQ(Run({"shift", "--by", "+1:00", "--mtime", Policy, "p"}).Status, 0);
        EXPECT_NE(Mtime(Names[0]), 1300000000LL * 1000000000 + 5);
        ASSERT_EQ(Run({"undo"}).Status, 0);
        for (std::size_t I = 0; I < Names.size(); ++I) {
            EXPECT_EQ(Bytes(Names[I]), Original[I]) << Names[I];
            EXPECT_EQ(Mtime(Names[I]), 1300000000LL * 1000000000 + 5) << Names[I];
        }
    }
}

TEST_F(CliUndoTest, AFieldChangedSinceTheBatchIsLeftAloneTheOthersRestoredExit1) {
    ASSERT_EQ(Run({"set", "--date", NewDate, "p"}).Status, 0);
    // Someone else sets b's dates afterwards.
    ASSERT_EQ(RunCli(Dir, {"set", "--date", "2030:01:01 00:00:00", "p/b.jpg"}, {}, State + "-other")
                  .Status,
              0);
    const std::vector<std::uint8_t> B = Bytes("p/b.jpg");
    const TRun R = Run({"undo"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find(Dir + "/p/b.jpg: DateTimeOriginal changed since the batch wrote it"),
              std::string::npos)
        << R.Err;
    EXPECT_EQ(R.Out.find("b.jpg"), std::string::npos);
    EXPECT_EQ(Bytes("p/b.jpg"), B);
    for (std::size_t I : {0u, 2u, 3u, 4u})
        EXPECT_EQ(Bytes(Names[I]), Original[I]) << Names[I];
    std::filesystem::remove_all(State + "-other");
}

TEST_F(CliUndoTest, UsageErrorsAndNothingToUndoExit2) {
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"undo"},
                                                 {"undo", "20000101-000000-000000"},
                                                 {"undo", "a", "b"},
                                                 {"undo", "--list", "a"},
                                                 {"undo", "--depth", "2"},
                                                 {"undo", "--all"},
                                                 {"undo", "--camera", "Canon X"}}) {
        const TRun R = Run(Args);
        EXPECT_EQ(R.Status, 2) << Args.back();
        EXPECT_EQ(R.Out, "");
    }
    EXPECT_EQ(List().size(), 0u);
}

TEST_F(CliUndoTest, ARunKilledInTheMiddleOfItsBatchIsReportedAndRolledBackExactly) {
    // Killed right after the 5th field: a.jpg whole (3 fields), b.jpg with
    // DateTimeOriginal and DateTime new but DateTimeDigitized old, c.jpg
    // and the rest untouched though journaled.
    ::setenv("DATRELLE_TEST_KILL_AFTER_FIELDS", "5", 1);
    const TRun Killed = Run({"shift", "--by", "+2:00", "p"});
    ::unsetenv("DATRELLE_TEST_KILL_AFTER_FIELDS");
    EXPECT_EQ(Killed.Status, -1); // no exit: killed
    EXPECT_NE(Bytes("p/a.jpg"), Original[0]);
    EXPECT_NE(Bytes("p/b.jpg"), Original[1]);
    EXPECT_EQ(Bytes("p/c.jpg"), Original[2]);

    std::vector<std::vector<std::string>> Rows = List();
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0][2], "5");
    EXPECT_EQ(Rows[0][3], "unfinished");

    // A dry run names it at its start, as every writing command does.
    const TRun Dry = Run({"set", "--dry-run", "--date", NewDate, "p"});
    EXPECT_EQ(Dry.Err, "datrelle-cli: batch " + Rows[0][0] + " (shift --by +2:00 p, 5 photos) of " +
                           Rows[0][1] + " was cut short; 'datrelle-cli undo " + Rows[0][0] +
                           "' rolls it back\n");

    const TRun R = Run({"undo"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 5);
    ExpectOriginal();
    Rows = List();
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[1][3], "undone");
    EXPECT_EQ(Run({"set", "--dry-run", "--date", NewDate, "p"}).Err, "");
}

TEST_F(CliUndoTest, TheJournalIsPrivate) {
    ASSERT_EQ(Run({"set", "--date", NewDate, "p/a.jpg"}).Status, 0);
    const std::string Folder = State + "/datrelle/journal";
    struct stat St {};
    ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0700u);
    int Files = 0;
    for (const auto& E : std::filesystem::directory_iterator(Folder)) {
        ASSERT_EQ(::stat(E.path().c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 07777, 0600u);
        ++Files;
    }
    // The batch, and the lock one writer at a time holds.
    EXPECT_EQ(Files, 2);
    EXPECT_TRUE(std::filesystem::exists(Folder + "/writer.lock"));
}

} // namespace

// undo --list --camera: the batches that wrote photos of that camera, as
// the files read now, PHOTOS counting only those.
TEST_F(CliUndoTest, ListWithACameraShowsTheBatchesOfThatCameraAndCountsItsPhotos) {
    for (const char* Name : {"p/c1.jpg", "p/c2.jpg", "p/n1.jpg"}) {
        ExifJpegBuilder B;
        B.Make = Name[2] == 'c' ? "Canon" : "NIKON";
        B.Model = Name[2] == 'c' ? "Canon EOS R6" : "NIKON Z 6";
        ASSERT_TRUE(B.WriteFile(Dir + "/" + Name));
    }
    ASSERT_EQ(Run({"set", "--date", NewDate, "p/c1.jpg", "p/c2.jpg", "p/n1.jpg"}).Status, 0);
    ASSERT_EQ(Run({"shift", "--by", "+1:00", "p/n1.jpg", "p/a.jpg"}).Status, 0);
    const auto All = List();
    ASSERT_EQ(All.size(), 2u);

    struct TCase {
        std::string Camera;
        std::vector<std::pair<std::string, std::string>> Rows; // BATCH, PHOTOS
    };
    for (const TCase& C :
         std::vector<TCase>{{"canon canon eos r6", {{All[1][0], "2"}}},
                            {"NIKON NIKON Z 6", {{All[0][0], "1"}, {All[1][0], "1"}}},
                            {"datrelle test camera", {{All[0][0], "1"}}}, // a.jpg
                            {"", {}},
                            {"Leica M", {}}}) {
        SCOPED_TRACE(C.Camera);
        const TRun R = Run({"undo", "--list", "--camera", C.Camera});
        EXPECT_EQ(R.Status, 0);
        std::string Expect;
        for (const auto& [Batch, Photos] : C.Rows)
            for (const auto& Row : All)
                if (Row[0] == Batch)
                    Expect += Row[0] + "\t" + Row[1] + "\t" + Photos + "\t" + Row[3] + "\t" +
                              Row[4] + "\n";
        EXPECT_EQ(R.Out, Expect);
    }
}

TEST_F(CliUndoTest, ARunThatChangesNothingSaysSoJournalsNothingAndUndoReachesTheRealChange) {
    // The real change: every photo's three dates set alike.
    ASSERT_EQ(Run({"set", "--date", NewDate, "p"}).Status, 0);
    const std::size_t Batches = List().size();
    std::vector<std::vector<std::uint8_t>> After;
    for (const std::string& N : Names)
        After.push_back(Bytes(N));
    const std::vector<std::string> Cases[] = {
        {"shift", "--by", "+0:00", "p"},
        {"shift", "--ref", "p/a.jpg", "--to", NewDate, "p"}, // measured: zero
        {"set", "--date", NewDate, "p"},                     // what they hold
    };
    for (const std::vector<std::string>& Args : Cases) {
        SCOPED_TRACE(Args[1]);
        const TRun R = Run(Args);
        EXPECT_EQ(R.Status, 0) << R.Err;
        EXPECT_NE(R.Err.find("nothing to change"), std::string::npos) << R.Err;
        for (std::size_t I = 0; I < Names.size(); ++I)
            EXPECT_EQ(Bytes(Names[I]), After[I]) << Names[I];
        EXPECT_EQ(List().size(), Batches);
    }
    // Undo takes the real change back, not a batch of nothing.
    const TRun U = Run({"undo"});
    EXPECT_EQ(U.Status, 0) << U.Err;
    ExpectOriginal();
}

TEST_F(CliUndoTest, APhotoNamedTwiceIsWrittenOnceAndItsLinePrintedOnce) {
    ASSERT_EQ(::symlink((Dir + "/p/a.jpg").c_str(), (Dir + "/p/link.jpg").c_str()), 0);
    const TRun R = Run({"shift", "--by", "+1:00", "p/a.jpg", "p/a.jpg", "p/link.jpg"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 1) << R.Out;
    EXPECT_NE(R.Out.find("2019:01:15 11:20:30"), std::string::npos) << R.Out;
    ASSERT_EQ(Run({"undo"}).Status, 0);
    ExpectOriginal();
}

TEST_F(CliUndoTest, AnUndoKilledBeforeItsCommitMarkIsFinishedByTheNextUndoWhichThenMovesOn) {
    ASSERT_EQ(Run({"set", "--date", NewDate, "p/a.jpg"}).Status, 0);
    std::vector<std::uint8_t> AfterFirst = Bytes("p/a.jpg");
    ASSERT_EQ(Run({"shift", "--by", "+2:00", "p"}).Status, 0);
    // The undo of the shift, killed after its 4th field: a.jpg back, b.jpg
    // half back, no commit mark.
    ::setenv("DATRELLE_TEST_KILL_AFTER_FIELDS", "4", 1);
    const TRun Killed = Run({"undo"});
    ::unsetenv("DATRELLE_TEST_KILL_AFTER_FIELDS");
    EXPECT_EQ(Killed.Status, -1);

    // The next start names the shift, the batch the undo was finishing.
    const std::vector<std::vector<std::string>> Rows = List();
    ASSERT_EQ(Rows.size(), 3u);
    const TRun Dry = Run({"set", "--dry-run", "--date", NewDate, "p/a.jpg"});
    EXPECT_NE(Dry.Err.find("batch " + Rows[1][0] + " (shift --by +2:00 p, 5 photos)"),
              std::string::npos)
        << Dry.Err;

    // A plain undo finishes the shift's undo...
    const TRun Again = Run({"undo"});
    EXPECT_EQ(Again.Status, 0) << Again.Err;
    for (std::size_t I = 1; I < Names.size(); ++I)
        EXPECT_EQ(Bytes(Names[I]), Original[I]) << Names[I];
    EXPECT_EQ(Bytes("p/a.jpg"), AfterFirst);
    // ...and the one after it takes the set back: nothing is taken twice.
    const TRun Last = Run({"undo"});
    EXPECT_EQ(Last.Status, 0) << Last.Err;
    ExpectOriginal();
    EXPECT_EQ(Run({"undo"}).Status, 2);
}

TEST_F(CliUndoTest, AnUndoOfABatchWithADamagedRecordRestoresWhatItCanAndFails) {
    ASSERT_EQ(Run({"shift", "--by", "+1:00", "p"}).Status, 0);
    // One bit flipped inside the third photo's record of the journal.
    std::string Journal;
    for (const auto& E : std::filesystem::directory_iterator(State + "/datrelle/journal"))
        if (E.path().extension() == ".journal")
            Journal = E.path();
    ASSERT_FALSE(Journal.empty());
    std::vector<std::uint8_t> J = ReadBytes(Journal);
    const std::string Name = "c.jpg";
    const auto At = std::search(J.begin(), J.end(), Name.begin(), Name.end());
    ASSERT_NE(At, J.end());
    *At ^= 0x01;
    ASSERT_TRUE(WriteBytes(Journal, J));

    const TRun R = Run({"undo"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("is damaged after its 2nd photo"), std::string::npos) << R.Err;
    // The photos before the damage are back; the others keep the shift.
    EXPECT_EQ(Bytes("p/a.jpg"), Original[0]);
    EXPECT_EQ(Bytes("p/b.jpg"), Original[1]);
    EXPECT_NE(Bytes("p/c.jpg"), Original[2]);
}

TEST_F(CliUndoTest, AWriteThatFailsAndCannotBePutBackSaysWhatTheDatesHoldNow) {
    // The second field's write fails, and so does every write after it: the
    // first field keeps its new date, as the line and the reason say.
    ::setenv("DATRELLE_TEST_WRITE_ERROR_FROM", "2", 1);
    const TRun R = Run({"set", "--exif-only", "--date", NewDate, "p/a.jpg"});
    ::unsetenv("DATRELLE_TEST_WRITE_ERROR_FROM");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("could not be put back"), std::string::npos) << R.Err;
    // The line shows what the file holds: DateTimeOriginal new, DateTime old.
    EXPECT_EQ(R.Out, "p/a.jpg\t" + NewDate + "\t2020:01:01 00:00:00\t2019:06:15 10:20:30\n");
    // The batch is cut short: undo puts the photo back whole.
    EXPECT_EQ(Run({"undo"}).Status, 0);
    ExpectOriginal();
}
