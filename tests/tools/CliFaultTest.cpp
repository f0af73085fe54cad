// datrelle-cli against hostile and unlucky input: one table of faults, each
// checked by the exit status, the exact output on both streams and the
// bytes of the photos.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/LockHolder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string NewT = "2024:02:29 23:58:07";
const std::string Old = "2019:06:15 10:20:30";

std::string Line(const std::string& Path, const std::string& Org, const std::string& Mod,
                 const std::string& Dig) {
    return Path + "\t" + Org + "\t" + Mod + "\t" + Dig + "\n";
}

std::string Summary(int Listed, int Found) {
    return "EXIF JPEG数/ファイル数 = " + std::to_string(Listed) + "/" + std::to_string(Found) +
           "\n";
}

// The folder of one case; the CLI's current directory.
struct TFaultEnv {
    std::string Dir;
    std::string operator/(const std::string& Name) const { return Dir + "/" + Name; }
    void Photo(const std::string& Name, const ExifJpegBuilder& B = ExifJpegBuilder()) const {
        fs::create_directories(fs::path(*this / Name).parent_path());
        ASSERT_TRUE(B.WriteFile(*this / Name)) << Name;
    }
    void Symlink(const std::string& Target, const std::string& Name) const {
        ASSERT_EQ(::symlink(Target.c_str(), (*this / Name).c_str()), 0) << Name;
    }
};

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
    void Run(const TFaultCase& C) {
        SCOPED_TRACE(C.Name);
        std::string Pattern = (fs::temp_directory_path() / "clifault.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        TFaultEnv Env{Pattern};
        ASSERT_EQ(::chmod(Env.Dir.c_str(), 0755), 0);
        std::shared_ptr<void> Keep = C.Setup(Env);
        std::vector<std::vector<std::uint8_t>> Before;
        for (const std::string& P : C.Unchanged)
            Before.push_back(ReadBytes(Env / P));
        std::vector<std::vector<std::uint8_t>> BeforeChanged;
        for (const std::string& P : C.Changed)
            BeforeChanged.push_back(ReadBytes(Env / P));

        const TRun R = RunCli(Env.Dir, C.Args, C.Options);
        Keep.reset();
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
    const std::string Esc = "esc\x1b[31m.jpg";
    const TFaultCase Cases[] = {
        // ---- Link loops: each ends where it comes round ----
        {"two links to the folder itself, depth 20: one row",
         [](TFaultEnv& E) {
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
        {"a and b lead to each other: each photo once per path, no more",
         [](TFaultEnv& E) {
             E.Photo("t/a/p.jpg");
             fs::create_directories(E / "t/b");
             E.Symlink("../b", "t/a/tob");
             E.Symlink("../a", "t/b/toa");
             return Nothing();
         },
         {"set", "--depth", "20", "--date", NewT, "t"},
         0,
         Line("t/a/p.jpg", NewT, NewT, NewT) + Line("t/b/toa/p.jpg", NewT, NewT, NewT),
         "",
         {},
         {"t/a/p.jpg"}},

        // ---- Paths that would forge fields, lines or terminal output ----
        {"control bytes and backslashes in names are escaped; other names print as they are",
         [Esc](TFaultEnv& E) {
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
