// datrelle-cli against hostile and unlucky input: one table of faults, each
// checked by the exit status, the exact output on both streams and the
// bytes of the photos.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/LockHolder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the command-line program on awkward folders and checks that it reports exactly what it did
// and changes just the photos it should. Each row of one table holds a setup function, the
// arguments and the expected results. Run makes a fresh folder, lets the setup fill it through
// TFaultEnv, reads the photos, starts the program and compares status, output and bytes. Line and
// Summary build the expected text. The order matters: photos are read after the setup and before
// the program starts, and whatever the setup returned lives until the program has ended.
const std::string NewT = "2024:02:29 23:58:07";
// The date a default ExifJpegBuilder photo carries in all three fields, so a row that expects it
// in the output expects a photo that still has its first dates.
const std::string Old = "2019:06:15 10:20:30";

// The original date comes first. A date that cannot be shown leaves its field empty but keeps its
// tab, so a photo with no readable date gives the path, three tabs and a newline.
std::string Line(const std::string& Path, const std::string& Org, const std::string& Mod,
                 const std::string& Dig) {
    return Path + "\t" + Org + "\t" + Mod + "\t" + Dig + "\n";
}

// The list rows expect this on standard error, the set rows do not. A photo that cannot be opened
// still counts as found: one readable and one closed photo give 1/2. A FIFO does not count.
std::string Summary(int Listed, int Found) {
    return "EXIF JPEG数/ファイル数 = " + std::to_string(Listed) + "/" + std::to_string(Found) +
           "\n";
}

// The folder of one case; the CLI's current directory.
struct TFaultEnv {
    std::string Dir;
    std::string operator/(const std::string& Name) const { return Dir + "/" + Name; }
    // Returns void because ASSERT macros leave the function with a plain return. A failure
    // therefore ends this call but not the setup that made it; setups return a pointer and so use
    // EXPECT themselves.
    void Photo(const std::string& Name, const ExifJpegBuilder& B = ExifJpegBuilder()) const {
        fs::create_directories(fs::path(*this / Name).parent_path());
        ASSERT_TRUE(B.WriteFile(*this / Name)) << Name;
    }
    // The target is stored as text and resolved from the folder that holds the link: "../b" at
    // t/a/tob leads to t/b. That folder must exist before the call.
    void Symlink(const std::string& Target, const std::string& Name) const {
        ASSERT_EQ(::symlink(Target.c_str(), (*this / Name).c_str()), 0) << Name;
    }
};

// The rows fill this by position, so a new field in the middle shifts every value after it. Add
// one at the end with a default, as Options has.
struct TFaultCase {
    const char* Name;
    // Makes the files; may return something to keep alive during the run
    // (a lock held by another process).
    std::function<std::shared_ptr<void>(TFaultEnv&)> Setup;
    std::vector<std::string> Args;
    int Status;
    std::string Out; // exact standard output
    std::string Err; // exact standard error
    // Photos whose bytes must be as before, and photos that must have
    // changed (relative to the case's folder).
    std::vector<std::string> Unchanged;
    std::vector<std::string> Changed;
    TRunOptions Options = {};
};

class CliFaultTest : public ::testing::Test {
protected:
    // An ASSERT that fails here returns from this one case, and the table goes on with the next
    // row.
    void Run(const TFaultCase& C) {
        SCOPED_TRACE(C.Name);
        std::string Pattern = (fs::temp_directory_path() / "clifault.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        TFaultEnv Env{Pattern};
        // mkdtemp makes the folder with mode 0700; a program run as another user could not even
        // enter it.
        ASSERT_EQ(::chmod(Env.Dir.c_str(), 0755), 0);
        // Holds the setup's result through the run. A shared_ptr<void> still knows how to destroy
        // the object it was made with, so a lock holder is properly released by the reset below.
        std::shared_ptr<void> Keep = C.Setup(Env);
        // Same order as C.Unchanged, since the check below pairs the two by index.
        std::vector<std::vector<std::uint8_t>> Before;
        for (const std::string& P : C.Unchanged)
            Before.push_back(ReadBytes(Env / P));
        std::vector<std::vector<std::uint8_t>> BeforeChanged;
        for (const std::string& P : C.Changed)
            BeforeChanged.push_back(ReadBytes(Env / P));

        const TRun R = RunCli(Env.Dir, C.Args, C.Options);
        Keep.reset();
        // GTEST_SKIP would mark the whole table as skipped, so a row that cannot run is passed
        // over with a printed note. The clean-up below still runs.
        if (R.Status == 126 && C.Options.Unprivileged) {
            std::cout << "[  SKIP    ] " << C.Name << ": cannot run as an unprivileged user here\n";
        } else {
            EXPECT_EQ(R.Status, C.Status);
            EXPECT_EQ(R.Out, C.Out);
            EXPECT_EQ(R.Err, C.Err);
            for (std::size_t I = 0; I < C.Unchanged.size(); ++I)
                EXPECT_EQ(ReadBytes(Env / C.Unchanged[I]), Before[I]) << C.Unchanged[I];
            for (std::size_t I = 0; I < C.Changed.size(); ++I)
                EXPECT_NE(ReadBytes(Env / C.Changed[I]), BeforeChanged[I]) << C.Changed[I];
        }
        std::error_code Ec;
        // Setups may leave folders with mode 0, which remove_all could not enter. The walk goes
        // down into a folder on the increment, after the body has given the owner access to it.
        // Links are passed over because fs::permissions would change what they lead to. Errors are
        // ignored, so clean-up cannot fail a test.
        for (auto It = fs::recursive_directory_iterator(
                 Env.Dir, fs::directory_options::skip_permission_denied, Ec);
             !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec))
            if (!It->is_symlink(Ec))
                fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ec);
        fs::remove_all(Env.Dir, Ec);
    }
};

std::shared_ptr<void> Nothing() {
    return nullptr;
}

TEST_F(CliFaultTest, FaultTable) {
    // A real terminal colour sequence in a file name. The hex escape ends at '[', which is no hex
    // digit.
    const std::string Esc = "esc\x1b[31m.jpg";
    // Rows share no files, so they can be added or moved freely. Out and Err are compared whole,
    // so a row must name each expected message in the order it is printed.
    const TFaultCase Cases[] = {
        // ---- Link loops: each ends where it comes round ----
        {"two links to the folder itself, depth 20: one row",
         [](TFaultEnv& E) {
             // With two links back to the same folder, following both at each of 20 levels would
             // give 2 to the power of 20, over a million, paths to this one photo.
             E.Photo("t/p.jpg");
             E.Symlink(".", "t/l1");
             E.Symlink(".", "t/l2");
             return Nothing();
         },
         {"list", "--depth", "20", "t"},
         0,
         Line("t/p.jpg", Old, Old, Old),
         Summary(1, 1),
         {"t/p.jpg"},
         {}},
        {"a and b lead to each other: each photo written once, its line at its first path",
         [](TFaultEnv& E) {
             // The photo can also be reached as t/b/toa/p.jpg and t/a/tob/toa/p.jpg; the expected
             // output has just the path without links.
             E.Photo("t/a/p.jpg");
             fs::create_directories(E / "t/b");
             E.Symlink("../b", "t/a/tob");
             E.Symlink("../a", "t/b/toa");
             return Nothing();
         },
         {"set", "--depth", "20", "--date", NewT, "t"},
         0,
         Line("t/a/p.jpg", NewT, NewT, NewT),
         "",
         {},
         {"t/a/p.jpg"}},

        // ---- Data changed that the user did not point at ----
        {"a hard-linked file (a cp -al snapshot) is not written, and says why",
         [](TFaultEnv& E) {
             E.Photo("x/p/a.jpg");
             E.Photo("x/p/b.jpg");
             fs::create_directories(E / "x/snap");
             // The target comes first, the new name second. The file now has two names, which the
             // message counts as 1 other. The refused photo still gets its output line, with the
             // old dates.
             fs::create_hard_link(E / "x/p/a.jpg", E / "x/snap/a.jpg");
             return Nothing();
         },
         {"set", "--date", NewT, "x/p"},
         1,
         Line("x/p/a.jpg", Old, Old, Old) + Line("x/p/b.jpg", NewT, NewT, NewT),
         "x/p/a.jpg: has 1 other name (a hard link); writing would change it too\n",
         {"x/snap/a.jpg"},
         {"x/p/b.jpg"}},
        {"--hard-links writes it all the same",
         [](TFaultEnv& E) {
             E.Photo("x/p/a.jpg");
             fs::create_directories(E / "x/snap");
             // Looking at the snapshot name shows that the write goes into the existing file.
             // Writing a new file and renaming it over x/p/a.jpg would leave the snapshot with the
             // old bytes.
             fs::create_hard_link(E / "x/p/a.jpg", E / "x/snap/a.jpg");
             return Nothing();
         },
         {"set", "--hard-links", "--date", NewT, "x/p"},
         0,
         Line("x/p/a.jpg", NewT, NewT, NewT),
         "",
         {},
         {"x/snap/a.jpg"}},

        // ---- Locks of programs that use fcntl (lockf) ----
        {"a file locked with lockf elsewhere is named with the true reason",
         [](TFaultEnv& E) -> std::shared_ptr<void> {
             E.Photo("l.jpg");
             E.Photo("m.jpg");
             // The lock must belong to another process. Run reads l.jpg before it starts the
             // program, and a process loses its own fcntl locks on a file as soon as it closes any
             // descriptor of that file.
             auto Lock = std::make_shared<TLockHolder>(E / "l.jpg", O_RDWR, TLockHolder::Lockf());
             // Without the lock the program would write l.jpg, and the row would fail for a
             // misleading reason.
             EXPECT_TRUE(Lock->Held());
             return Lock;
         },
         {"set", "--date", NewT, "l.jpg", "m.jpg"},
         1,
         Line("m.jpg", NewT, NewT, NewT),
         "l.jpg: locked by another program\n",
         {"l.jpg"},
         {"m.jpg"}},
        {"a locked file in a folder is not dropped in silence",
         [](TFaultEnv& E) -> std::shared_ptr<void> {
             E.Photo("d/l.jpg");
             E.Photo("d/m.jpg");
             auto Lock = std::make_shared<TLockHolder>(E / "d/l.jpg", O_RDWR, TLockHolder::Lockf());
             EXPECT_TRUE(Lock->Held());
             return Lock;
         },
         {"set", "--date", NewT, "d"},
         1,
         Line("d/m.jpg", NewT, NewT, NewT),
         "d/l.jpg: locked by another program\n",
         {"d/l.jpg"},
         {"d/m.jpg"}},

        // ---- Success reported for work not done ----
        {"a DateTimeOriginal of 19 bytes (as a Kodak camera stores it) is named; the other "
         "fields are written",
         [](TFaultEnv& E) {
             ExifJpegBuilder B;
             // Drops the builder's own field so that the short one added next is the only
             // DateTimeOriginal.
             B.DateTimeOriginal.reset();
             // The text has 18 characters and the closing NUL makes 19; a full date has 19
             // characters and needs 20 bytes. The field cannot hold the new date, so it stays and
             // shows as empty.
             B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9003, "2019:06:15 10:20:3", 19));
             E.Photo("k.jpg", B);
             return Nothing();
         },
         {"set", "--date", NewT, "k.jpg"},
         1,
         Line("k.jpg", "", NewT, NewT),
         "k.jpg: DateTimeOriginal not written (stored as 19 bytes of text, 20 needed)\n",
         {},
         {"k.jpg"}},
        {"a file whose every date is refused is not written and says why",
         [](TFaultEnv& E) {
             ExifJpegBuilder B;
             B.DateTime.reset();
             B.DateTimeOriginal.reset();
             B.DateTimeDigitized.reset();
             // The one date field left holds a number, so there is no text to overwrite and the
             // file must keep every byte.
             B.Tags.push_back(ExifTag::Short(ExifDir::Ifd0, 0x0132, {1}));
             E.Photo("s.jpg", B);
             return Nothing();
         },
         {"set", "--date", NewT, "s.jpg"},
         1,
         Line("s.jpg", "", "", ""),
         "s.jpg: DateTime not written (stored as SHORT, not as text)\n",
         {"s.jpg"},
         {}},

        // ---- Skips in silence in folder mode ----
        {"a FIFO named on the command line is refused at once",
         [](TFaultEnv& E) {
             // Opening a FIFO for reading waits until something writes to it, so a plain open
             // would hang. For the same reason the row does not list f.jpg among the photos to
             // compare.
             EXPECT_EQ(::mkfifo((E / "f.jpg").c_str(), 0644), 0);
             return Nothing();
         },
         {"set", "--date", NewT, "f.jpg"},
         1,
         "",
         "f.jpg: not a regular file\n",
         {},
         {}},
        {"a FIFO in a folder is named, the photo beside it listed",
         [](TFaultEnv& E) {
             E.Photo("d/a.jpg");
             EXPECT_EQ(::mkfifo((E / "d/f.jpg").c_str(), 0644), 0);
             return Nothing();
         },
         {"list", "d"},
         1,
         Line("d/a.jpg", Old, Old, Old),
         "d/f.jpg: not a regular file\n" + Summary(1, 1),
         {},
         {}},
        {"an unreadable file and an unreadable folder are named (as an unprivileged user)",
         [](TFaultEnv& E) {
             E.Photo("d/a.jpg");
             E.Photo("d/closed.jpg");
             E.Photo("d/sub/in.jpg");
             // Mode 0 does not stop root from reading, so this row needs an ordinary user. The
             // summary is 1/2: a.jpg and closed.jpg are found, while sub/in.jpg lies in a folder
             // that cannot be opened.
             EXPECT_TRUE(HandToUnprivileged(E.Dir));
             EXPECT_EQ(::chmod((E / "d/closed.jpg").c_str(), 0), 0);
             EXPECT_EQ(::chmod((E / "d/sub").c_str(), 0), 0);
             return Nothing();
         },
         {"list", "--depth", "2", "d"},
         1,
         Line("d/a.jpg", Old, Old, Old),
         "d/sub: folder cannot be read (Permission denied)\n"
         "d/closed.jpg: Permission denied\n" +
             Summary(1, 2),
         {},
         {},
         {"", true}},
        {"set over the same folder writes what it can read and names the rest",
         [](TFaultEnv& E) {
             E.Photo("d/a.jpg");
             E.Photo("d/closed.jpg");
             EXPECT_TRUE(HandToUnprivileged(E.Dir));
             EXPECT_EQ(::chmod((E / "d/closed.jpg").c_str(), 0), 0);
             return Nothing();
         },
         {"set", "--date", NewT, "d"},
         1,
         Line("d/a.jpg", NewT, NewT, NewT),
         "d/closed.jpg: Permission denied\n",
         {},
         {"d/a.jpg"},
         {"", true}},

        // ---- Paths that would forge fields, lines or terminal output ----
        {"control bytes and backslashes in names are escaped; other names print as they are",
         [Esc](TFaultEnv& E) {
             // Made in mixed order but expected in byte order. A backslash is doubled so that a
             // name holding a backslash and an n cannot pass for an escaped newline. The tab must
             // be escaped too, or the line would seem to have a fifth field.
             for (const std::string& Name :
                  {std::string("tab\tname.jpg"), std::string("line\nbreak.jpg"), Esc,
                   std::string("back\\slash.jpg"), std::string("cr\r.jpg"),
                   std::string("日本.jpg")})
                 E.Photo("p/" + Name);
             return Nothing();
         },
         {"list", "p"},
         0,
         Line("p/back\\\\slash.jpg", Old, Old, Old) + Line("p/cr\\r.jpg", Old, Old, Old) +
             Line("p/esc\\x1B[31m.jpg", Old, Old, Old) + Line("p/line\\nbreak.jpg", Old, Old, Old) +
             Line("p/tab\\tname.jpg", Old, Old, Old) + Line("p/日本.jpg", Old, Old, Old),
         Summary(6, 6),
         {},
         {}},
        {"a path on standard error is escaped too",
         [](TFaultEnv& E) {
             E.Photo("a.jpg");
             return Nothing();
         },
         {"set", "--date", NewT, "no\x1bhere\n.jpg", "a.jpg"},
         1,
         Line("a.jpg", NewT, NewT, NewT),
         "no\\x1Bhere\\n.jpg: no such file or folder\n",
         {},
         {"a.jpg"}},

        // ---- Standard output that cannot be written ----
        {"list to a full device",
         [](TFaultEnv& E) {
             // Writes to /dev/full fail with "No space left on device". The photo still counts as
             // listed, and the summary still reaches standard error.
             E.Photo("a.jpg");
             return Nothing();
         },
         {"list", "."},
         1,
         "",
         "datrelle-cli: cannot write standard output: No space left on device\n" + Summary(1, 1),
         {},
         {},
         {"/dev/full"}},
        {"set to a full device: the files are written, the exit says the output was lost",
         [](TFaultEnv& E) {
             E.Photo("a.jpg");
             return Nothing();
         },
         {"set", "--date", NewT, "a.jpg"},
         1,
         "",
         "datrelle-cli: cannot write standard output: No space left on device\n",
         {},
         {"a.jpg"},
         {"/dev/full"}},
    };
    for (const TFaultCase& C : Cases)
        Run(C);
}

} // namespace
