#include "util/MyFileUty.h"

#include "platform/TFileHandle.h"
#include "tests/support/Unprivileged.h"
#include "tests/util/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces an existing file. The temporary stream closes at the end of the statement, so the
// content is on file when the call returns. The parent folder has to exist.
void Touch(const std::string& Path, const std::string& Content = "x") {
    std::ofstream(Path, std::ios::binary) << Content;
}

// Makes one level, so parents must come first. A failed ASSERT leaves this function alone; the
// test is marked as failed but its caller goes on.
void MakeDir(const std::string& Path) {
    ASSERT_EQ(mkdir(Path.c_str(), 0755), 0) << Path;
}

// Target is stored as text and not checked, so it may be missing, and a relative one counts from
// the folder that holds the link.
void Link(const std::string& Target, const std::string& Path) {
    ASSERT_EQ(symlink(Target.c_str(), Path.c_str()), 0) << Path;
}

// ---- Search ------------------------------------------------------------

// root/
//   a.jpg  B.JPG  b.jpg  c.jpeg  .hidden.jpg  noext  fifo.jpg (FIFO)
//   broken.jpg -> missing      x.jpg/inner.jpg     .hid/h.jpg
//   sub/s1.jpg  sub/deeper/d.jpg     link -> sub     loop/back -> ..
class SearchFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Root.Valid());
        for (const char* name : {"a.jpg", "B.JPG", "b.jpg", "c.jpeg", ".hidden.jpg", "noext"})
            Touch(Root / name);
        // The name matches the extension, so the file type alone keeps it out of the results.
        // Opening a FIFO for reading would normally block until something writes to it.
        ASSERT_EQ(mkfifo((Root / "fifo.jpg").c_str(), 0644), 0);
        Link("missing", Root / "broken.jpg");
        // A folder named like a photo: it must be entered as a folder and not listed as a file.
        MakeDir(Root / "x.jpg");
        Touch(Root / "x.jpg/inner.jpg");
        // No expected list contains h.jpg, because hidden folders are not entered although hidden
        // files are listed.
        MakeDir(Root / ".hid");
        Touch(Root / ".hid/h.jpg");
        MakeDir(Root / "sub");
        Touch(Root / "sub/s1.jpg");
        MakeDir(Root / "sub/deeper");
        Touch(Root / "sub/deeper/d.jpg");
        Link("sub", Root / "link");
        MakeDir(Root / "loop");
        // Leads back to the root, so following it would list the root's photos a second time.
        Link("..", Root / "loop/back");
    }

    // The paths found, relative to the root.
    std::vector<std::string> Search(std::vector<std::string> Exts, int Depth,
                                    int* Count = nullptr) {
        // The entry already present shows whether the search appends or clears; the loop below
        // starts at 1 to pass over it.
        std::vector<std::string> list{"kept"};
        const int count = SearchFiles(list, Root.Path(), Exts, Depth);
        EXPECT_EQ(list.front(), "kept"); // appended, never cleared
        EXPECT_EQ(static_cast<std::size_t>(count), list.size() - 1);
        if (Count)
            *Count = count;
        std::vector<std::string> relative;
        for (std::size_t i = 1; i < list.size(); ++i) {
            // rfind with position 0 can match at the start and nowhere else, which makes it a test
            // for a prefix.
            EXPECT_EQ(list[i].rfind(Root.Path() + "/", 0), 0u) << list[i];
            relative.push_back(list[i].substr(Root.Path().size() + 1));
        }
        return relative;
    }

    TTempFolder Root;
};

// The depth counts folder levels including the start folder, so 1 means no subfolder is entered.
TEST_F(SearchFilesTest, DepthOneListsTheFolderAloneInCaseInsensitiveOrder) {
    // Hidden files are listed; folders (x.jpg), FIFOs, dangling links, other
    // extensions are not. "B.JPG" sorts with "b.jpg", before it bytewise.
    EXPECT_EQ(Search({".jpg"}, 1),
              (std::vector<std::string>{".hidden.jpg", "a.jpg", "B.JPG", "b.jpg"}));
}

// With depth 3 the root is level 1, loop is 2 and loop/back would be 3. The depth alone would let
// it in and add rows such as loop/back/a.jpg; the check against the folders on the path keeps it
// out.
TEST_F(SearchFilesTest, SubFoldersComeFirstDepthFirstThenTheFolderOwnFiles) {
    EXPECT_EQ(Search({".jpg"}, 2),
              (std::vector<std::string>{"link/s1.jpg", "sub/s1.jpg", "x.jpg/inner.jpg",
                                        ".hidden.jpg", "a.jpg", "B.JPG", "b.jpg"}));
    // loop/back leads back to the top folder, which is on its path: not
    // entered. link and sub are one folder reached by two paths without a
    // loop: searched under both.
    EXPECT_EQ(Search({".jpg"}, 3),
              (std::vector<std::string>{"link/deeper/d.jpg", "link/s1.jpg", "sub/deeper/d.jpg",
                                        "sub/s1.jpg", "x.jpg/inner.jpg", ".hidden.jpg", "a.jpg",
                                        "B.JPG", "b.jpg"}));
}

TEST_F(SearchFilesTest, DepthBelowOneSearchesNothing) {
    for (int depth : {0, -1, -100}) {
        SCOPED_TRACE(depth);
        // The wildcard would accept any file name, so the empty result is due to the depth.
        EXPECT_TRUE(Search({"*"}, depth).empty());
    }
}

// The extension is compared with its dot and in lower case: B.JPG is tested as ".jpg". That is why
// "jpg" and ".JPG" find nothing.
TEST_F(SearchFilesTest, ExtensionsMatchAfterLowerCasingTheFileName) {
    struct {
        std::vector<std::string> Exts;
        std::vector<std::string> Expected;
    } cases[] = {
        {{".jpeg"}, {"c.jpeg"}},
        {{".jpeg", ".jpg"}, {".hidden.jpg", "a.jpg", "B.JPG", "b.jpg", "c.jpeg"}},
        // Exts are compared as given: an upper-case entry matches nothing.
        {{".JPG"}, {}},
        {{"jpg"}, {}},
        // Only the first element is taken as the wildcard.
        {{"*"}, {".hidden.jpg", "a.jpg", "B.JPG", "b.jpg", "c.jpeg", "noext"}},
        {{".png", "*"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Exts));
        EXPECT_EQ(Search(c.Exts, 1), c.Expected);
    }
}

TEST_F(SearchFilesTest, TrailingDelimiterMakesNoDifference) {
    std::vector<std::string> with;
    std::vector<std::string> without;
    SearchFiles(with, Root.Path() + "/", {".jpg"}, 2);
    SearchFiles(without, Root.Path(), {".jpg"}, 2);
    EXPECT_EQ(with, without);
    // The first path also shows that the delimiter is not doubled between folder and name.
    EXPECT_EQ(with.front(), Root.Path() + "/link/s1.jpg");
}

TEST_F(SearchFilesTest, MissingOrEmptyFolderGivesNothing) {
    std::vector<std::string> list;
    EXPECT_EQ(SearchFiles(list, Root / "nothing-here", {"*"}, 5), 0);
    // An empty name must not turn into the root or the working directory, both of which could
    // produce files here.
    EXPECT_EQ(SearchFiles(list, "", {"*"}, 5), 0);
    EXPECT_TRUE(list.empty());
}

// The entries come in the order of the search, so broken.jpg precedes fifo.jpg. The first carries
// the error met when following the link; for the FIFO no call failed, so its error is 0.
TEST_F(SearchFilesTest, NamesThatAreNoRegularFilesAreRecordedAsSkipped) {
    std::vector<std::string> list;
    std::vector<TSearchSkip> skipped;
    SearchFiles(list, Root.Path(), {".jpg"}, 3, &skipped);
    // The FIFO and the dangling link; not the folder x.jpg, not the hidden
    // folder, not the loop (it ends in silence).
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].Path, Root / "broken.jpg");
    EXPECT_FALSE(skipped[0].Folder);
    EXPECT_EQ(skipped[0].Error, ENOENT);
    EXPECT_EQ(skipped[1].Path, Root / "fifo.jpg");
    EXPECT_FALSE(skipped[1].Folder);
    EXPECT_EQ(skipped[1].Error, 0); // not a regular file
}

// Link loops end where a folder comes round again on its own path, however
// deep the search may go; one photo gives one row.
TEST(SearchFilesLoopTest, LinkLoopsEndWhereTheyComeRound) {
    // A folder has to stand before its own files in Files, since it is created in that order. In
    // the last case the path a/tob is folder b, whose link toa leads to a; a is already on the
    // path, so a/tob/toa is not entered.
    struct {
        const char* Name;
        std::vector<std::string> Files;                         // folders end with '/'
        std::vector<std::pair<std::string, std::string>> Links; // path, target
        std::vector<std::string> Expected;
    } cases[] = {
        {"a link to itself", {}, {{"me", "."}}, {"p.jpg"}},
        // 2^20 rows for one file before: each level doubled the walk.
        {"two links to itself", {}, {{"l1", "."}, {"l2", "."}}, {"p.jpg"}},
        {"three links to itself", {}, {{"l1", "."}, {"l2", "."}, {"l3", "."}}, {"p.jpg"}},
        {"a link to the parent", {"d/"}, {{"d/up", ".."}}, {"p.jpg"}},
        // a <-> b: each is entered once from the other, then the loop ends.
        {"a and b lead to each other",
         {"a/", "a/a.jpg", "b/", "b/b.jpg"},
         {{"a/tob", "../b"}, {"b/toa", "../a"}},
         {"a/tob/b.jpg", "a/a.jpg", "b/toa/a.jpg", "b/b.jpg", "p.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder root;
        ASSERT_TRUE(root.Valid());
        Touch(root / "p.jpg");
        for (const std::string& file : c.Files) {
            if (file.back() == '/')
                MakeDir(root / file);
            else
                Touch(root / file);
        }
        for (const auto& [path, target] : c.Links)
            Link(target, root / path);
        std::vector<std::string> list;
        std::vector<TSearchSkip> skipped;
        // The depth of 20 is far more than these trees need, so a missing loop check would show as
        // extra rows.
        EXPECT_EQ(SearchFiles(list, root.Path(), {".jpg"}, 20, &skipped), int(c.Expected.size()));
        std::vector<std::string> relative;
        for (const std::string& path : list)
            relative.push_back(path.substr(root.Path().size() + 1));
        EXPECT_EQ(relative, c.Expected);
        // Ending a loop is normal and is not reported as a skipped folder.
        EXPECT_TRUE(skipped.empty());
    }
}

// A folder that cannot be opened contributes nothing and is recorded with
// the system's reason; the rest is still searched. Run as an unprivileged
// user: root enters every folder.
TEST(SearchFilesLoopTest, UnreadableFoldersAreRecordedAsSkipped) {
    TTempFolder root;
    ASSERT_TRUE(root.Valid());
    MakeDir(root / "closed");
    Touch(root / "closed/in.jpg");
    MakeDir(root / "sub");
    MakeDir(root / "sub/closed2");
    Touch(root / "out.jpg");
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    ASSERT_TRUE(HandToUnprivileged(root.Path()));
    ASSERT_EQ(chmod((root / "closed").c_str(), 0), 0);
    ASSERT_EQ(chmod((root / "sub/closed2").c_str(), 0), 0);
    const std::string top = root.Path();
    const int result = RunUnprivileged([&top] {
        std::vector<std::string> list;
        std::vector<TSearchSkip> skipped;
        if (SearchFiles(list, top, {".jpg"}, 3, &skipped) != 1 ||
            list != std::vector<std::string>{top + "/out.jpg"})
            return 1;
        if (skipped.size() != 2 || skipped[0].Path != top + "/closed" || !skipped[0].Folder ||
            skipped[0].Error != EACCES || skipped[1].Path != top + "/sub/closed2")
            return 2;
        // Read by many threads at once: the same.
        std::vector<std::string> many;
        std::vector<TSearchSkip> manySkipped;
        SearchFiles(many, top, {".jpg"}, 3, &manySkipped, TFolderReaders::Always);
        if (many != list || manySkipped.size() != 2 || manySkipped[0].Path != skipped[0].Path ||
            manySkipped[0].Error != EACCES || manySkipped[1].Path != skipped[1].Path)
            return 5;
        // Too deep to be opened at all: not recorded.
        skipped.clear();
        SearchFiles(list, top, {".jpg"}, 2, &skipped);
        if (skipped.size() != 1)
            return 3;
        // The top folder itself.
        skipped.clear();
        SearchFiles(list, top + "/closed", {".jpg"}, 1, &skipped);
        return skipped.size() == 1 && skipped[0].Path == top + "/closed" ? 0 : 4;
    });
    if (result < 0)
        GTEST_SKIP() << "cannot run a child process as an unprivileged user here";
    EXPECT_EQ(result, 0);
}

// Folders read by many threads at once give what one folder after another
// gives: the same paths in the same order, the same skips, on trees with
// hidden folders, links to folders and link loops, names that are no
// regular files, a folder named like a photo, and every depth.
TEST_F(SearchFilesTest, FoldersReadAtOnceGiveTheOrderOfOneAfterAnother) {
    // A wider tree too: siblings that threads take in any order.
    for (int A = 0; A < 6; ++A) {
        const std::string Dir = Root / ("w" + std::to_string(A));
        MakeDir(Dir);
        for (int B = 0; B < 4; ++B) {
            MakeDir(Dir + "/v" + std::to_string(B));
            Touch(Dir + "/v" + std::to_string(B) + "/p" + std::to_string(9 - B) + ".jpg");
        }
        Touch(Dir + "/q.JPG");
        Link("../sub", Dir + "/tosub");
    }
    Link("nowhere", Root / "w2/v1/gone.jpg");
    for (const std::vector<std::string>& Exts :
         {std::vector<std::string>{".jpg"}, std::vector<std::string>{"*"}}) {
        for (int Depth = 0; Depth <= 6; ++Depth) {
            SCOPED_TRACE(Exts[0] + " depth " + std::to_string(Depth));
            std::vector<std::string> One;
            std::vector<TSearchSkip> OneSkips;
            TSearchState State;
            State.Skipped = &OneSkips;
            const int N = SearchFilesIn(One, Root.Path() + "/", Exts, Depth, State);
            for (const TFolderReaders Readers :
                 {TFolderReaders::Always, TFolderReaders::WhenWaiting}) {
                std::vector<std::string> Many;
                std::vector<TSearchSkip> ManySkips;
                EXPECT_EQ(SearchFiles(Many, Root.Path(), Exts, Depth, &ManySkips, Readers), N);
                EXPECT_EQ(Many, One);
                // The lean list of both searches holds the same paths.
                TFoundFiles Lean;
                EXPECT_EQ(SearchFiles(Lean, Root.Path(), Exts, Depth, nullptr, Readers), N);
                EXPECT_EQ(Lean.Paths(), One);
                ASSERT_EQ(ManySkips.size(), OneSkips.size());
                for (std::size_t I = 0; I < OneSkips.size(); ++I) {
                    EXPECT_EQ(ManySkips[I].Path, OneSkips[I].Path);
                    EXPECT_EQ(ManySkips[I].Folder, OneSkips[I].Folder);
                    EXPECT_EQ(ManySkips[I].Error, OneSkips[I].Error);
                }
            }
            TFoundFiles LeanOne;
            TSearchState LeanState;
            EXPECT_EQ(SearchFilesIn(LeanOne, Root.Path(), Exts, Depth, LeanState), N);
            EXPECT_EQ(LeanOne.Paths(), One);
            if (Depth >= 3) {
                EXPECT_GE(One.size(), 30u) << "the wide tree is searched";
            }
        }
    }
}

// The lean list: each file's folder, name and path as they were added,
// whatever was done to the list since (folders met again later, lists
// joined, files left out, reordered).
TEST(FoundFilesTest, EveryFileKeepsItsFolderAndNameThroughJoinsFiltersAndReorders) {
    const std::vector<std::pair<std::string, std::string>> Added = {
        {"/photos/2024/", "IMG_0001.JPG"},
        {"/photos/2024/", "IMG_0002.JPG"},
        {"/", "top.jpg"},                              // the root folder
        {"/photos/2024/", "IMG_0003.JPG"},             // a folder met again
        {"relative/", "\xe5\x86\x99\xe7\x9c\x9f.jpg"}, // UTF-8 bytes as they are
        {"relative/", "x"},
        {"/a/", "a"},
    };
    const auto Expected = [&](const std::vector<std::size_t>& Indexes) {
        std::vector<std::string> Out;
        for (const std::size_t I : Indexes)
            Out.push_back(Added[I].first + Added[I].second);
        return Out;
    };
    const auto Check = [&](const TFoundFiles& Files, const std::vector<std::size_t>& Indexes) {
        ASSERT_EQ(Files.Size(), Indexes.size());
        for (std::size_t I = 0; I < Indexes.size(); ++I) {
            SCOPED_TRACE(I);
            EXPECT_EQ(Files.Folder(I), Added[Indexes[I]].first);
            EXPECT_EQ(Files.Name(I), Added[Indexes[I]].second);
            EXPECT_EQ(Files.Path(I), Added[Indexes[I]].first + Added[Indexes[I]].second);
        }
        EXPECT_EQ(Files.Paths(), Expected(Indexes));
    };

    TFoundFiles All;
    for (const auto& [Folder, Name] : Added)
        ASSERT_TRUE(All.Add(Folder, Name));
    Check(All, {0, 1, 2, 3, 4, 5, 6});

    // A name with a zero byte could not be told from the next: refused.
    EXPECT_FALSE(All.Add("/photos/", std::string("a\0b", 3)));
    Check(All, {0, 1, 2, 3, 4, 5, 6});

    // Joined: the second list's folders and names keep to their files.
    TFoundFiles First, Second;
    for (std::size_t I = 0; I < 3; ++I)
        ASSERT_TRUE(First.Add(Added[I].first, Added[I].second));
    for (std::size_t I = 3; I < Added.size(); ++I)
        ASSERT_TRUE(Second.Add(Added[I].first, Added[I].second));
    ASSERT_TRUE(First.Append(std::move(Second)));
    EXPECT_TRUE(Second.Empty());
    Check(First, {0, 1, 2, 3, 4, 5, 6});
    // A file added after a join goes on from the joined list's last folder.
    ASSERT_TRUE(First.Add("/a/", "b"));
    EXPECT_EQ(First.Path(7), "/a/b");

    // Left out, then reordered; an index past the end is dropped.
    All.KeepIf([](std::size_t I) { return I != 1 && I != 4; });
    Check(All, {0, 2, 3, 5, 6});
    All.Reorder({4, 2, 0, 3, 1, 99});
    Check(All, {6, 3, 0, 5, 2});

    All.Clear();
    EXPECT_TRUE(All.Empty());
    EXPECT_TRUE(All.Paths().empty());
}

// ---- Path names --------------------------------------------------------

TEST(PathNameTest, LastNameAndItsSplit) {
    const struct {
        const char* Path;
        const char* Last;
        const char* Base;
        const char* Ext;
    } cases[] = {
        {"/photos/IMG_0001.JPG", "IMG_0001.JPG", "IMG_0001", "JPG"},
        {"/", "_", "_", ""},
        {"", "_", "_", ""},
        {"/photos/2024/", "2024", "2024", ""},
        {"/a/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
        {"/a/.bashrc", ".bashrc", "", "bashrc"},
        {"/a/trailing.", "trailing.", "trailing", ""},
        {"plain", "plain", "plain", ""},
        {"/写真/旅行.jpg", "旅行.jpg", "旅行", "jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(LastPathName(c.Path), c.Last);
        // Old content in both strings shows that they are overwritten even when the new part is
        // empty.
        std::string base = "old";
        std::string ext = "old";
        SplitLastName(c.Path, base, ext);
        EXPECT_EQ(base, c.Base);
        EXPECT_EQ(ext, c.Ext);
    }
}

// A delimiter is added where one is missing and not doubled where one exists. An empty subfolder
// gives the folder itself.
TEST(PathNameTest, AppendSubDirEndsWithADelimiter) {
    EXPECT_EQ(AppendSubDir("/app", "help"), "/app/help/");
    EXPECT_EQ(AppendSubDir("/app/", "help"), "/app/help/");
    EXPECT_EQ(AppendSubDir("/app", ""), "/app/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
}

// ---- Special folders ---------------------------------------------------

// Sets or unsets environment variables for one test and restores them.
class TEnvGuard {
public:
    // A null Value unsets the variable. The old value is copied before the change, because the
    // pointer from getenv may no longer be valid after setenv. nullopt records that the variable
    // was unset, which differs from being empty.
    void Set(const char* Name, const char* Value) {
        const char* old = std::getenv(Name);
        FSaved.push_back({Name, old ? std::optional<std::string>(old) : std::nullopt});
        if (Value)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~TEnvGuard() {
        // Restores backwards, because a name may have been set more than once, as TZ is below. The
        // entry saved first holds the original value and so has to be applied last.
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        tzset(); // in case TZ was among them
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// An empty TMPDIR counts as unset and leads to /tmp/.
TEST(SpecialFolderTest, TempComesFromTmpdirWithATrailingDelimiter) {
    const struct {
        const char* Tmpdir;
        const char* Expected;
    } cases[] = {{"/var/tmp/x", "/var/tmp/x/"},
                 {"/var/tmp/y/", "/var/tmp/y/"},
                 {"", "/tmp/"},
                 {nullptr, "/tmp/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tmpdir ? c.Tmpdir : "(unset)");
        // Lives inside the loop, so the variable is back to its original value before the next
        // row.
        TEnvGuard env;
        env.Set("TMPDIR", c.Tmpdir);
        EXPECT_EQ(GetSpecialFolder("Temp"), c.Expected);
        EXPECT_EQ(GetTempDir(), c.Expected);
    }
    EXPECT_EQ(GetSpecialFolder("temp"), ""); // names are case-sensitive
}

// The plain form has no delimiter at the end; the Dir form adds one.
TEST(SpecialFolderTest, CurrentIsTheWorkingDirectory) {
    char buffer[4096];
    ASSERT_TRUE(getcwd(buffer, sizeof buffer));
    EXPECT_EQ(GetSpecialFolder("Current"), buffer);
    EXPECT_EQ(GetSpecialFolderDir("Current"), IncludeTrailingPathDelimiter(buffer));
}

TEST(SpecialFolderTest, PicturesFollowUserDirsElsePictures) {
    TTempFolder home;
    ASSERT_TRUE(home.Valid());
    MakeDir(home / ".config");
    // Declared after home, so it is destroyed first, and HOME is restored before the folder it
    // points to goes away.
    TEnvGuard env;
    env.Set("HOME", home.Path().c_str());
    // Unset so that the file is looked for in .config below the temporary home, whatever the
    // caller's environment holds.
    env.Set("XDG_CONFIG_HOME", nullptr);

    const struct {
        const char* File; // nullptr: no user-dirs.dirs
        // "$HOME" is replaced by the home folder, the last of several assignments wins, and a
        // relative path is refused in favour of Pictures.
        std::string Expected;
    } cases[] = {
        {nullptr, home / "Pictures"},
        {"# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home / "Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/写真\"\n", "/srv/写真"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", home.Path()},
        {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", home / "Pictures"},
        {"XDG_PICTURES_DIR=\"relative\"\n", home / "Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$HOME/Two\"\n", home / "Two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File ? c.File : "(no file)");
        // Removes the file of the previous row; otherwise a row without a file would read old
        // settings.
        unlink((home / ".config/user-dirs.dirs").c_str());
        if (c.File)
            Touch(home / ".config/user-dirs.dirs", c.File);
        EXPECT_EQ(GetSpecialFolder("My Pictures"), c.Expected);
        EXPECT_EQ(GetSpecialFolderDir("My Pictures"), c.Expected + "/");
    }

    // XDG_CONFIG_HOME, when set, holds the file instead of ~/.config.
    TTempFolder config;
    ASSERT_TRUE(config.Valid());
    Touch(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n");
    // The file below ~/.config still names "Two" from the last row, so the answer "Elsewhere"
    // shows which of the two files is read.
    env.Set("XDG_CONFIG_HOME", config.Path().c_str());
    EXPECT_EQ(GetSpecialFolder("My Pictures"), home / "Elsewhere");
}

TEST(SpecialFolderTest, UnknownNameIsEmptyWithoutDelimiter) {
    EXPECT_EQ(GetSpecialFolder("Recent Shell Things"), "");
    // No delimiter is added to an empty result, as "/" would name the root folder.
    EXPECT_EQ(GetSpecialFolderDir("Recent Shell Things"), "");
}

// ---- DOS date-times ----------------------------------------------------

double At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int MS = 0) {
    // A refused date is reported as a failure and the function then returns 0, so the test goes
    // on.
    double value = 0;
    EXPECT_TRUE(TryEncodeDateTime({Y, M, D, H, N, S, MS}, value));
    return value;
}

// The year since 1980 starts at bit 25, the month at 21, the day at 16, the hour at 11, the minute
// at 5, and the lowest bits hold half the seconds. 1980-01-01 is therefore (1 << 21) | (1 << 16) =
// 0x00210000. 59 seconds are stored as 29, which reads back as 58. Seven bits of year end at 2107,
// and dates outside the range give 0.
TEST(DosDateTest, PackingAndTheYearRange) {
    const struct {
        double DateTime;
        std::uint32_t Expected;
    } cases[] = {
        {At(1980, 1, 1), 0x00210000},
        {At(1979, 12, 31, 23, 59, 59, 999), 0},
        {At(1899, 12, 30), 0},
        // year 127 month 12 day 31 | 23:59:58
        {At(2107, 12, 31, 23, 59, 59), (127u << 25) | (12u << 21) | (31u << 16) | 0xBF7D},
        {At(2108, 1, 1), 0},
        // Odd seconds and milliseconds are dropped, never rounded up.
        {At(2004, 5, 6, 7, 8, 9, 999),
         (24u << 25) | (5u << 21) | (6u << 16) | (7u << 11) | (8u << 5) | 4u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DateTime);
        EXPECT_EQ(DateTimeToFileDate(c.DateTime), c.Expected);
    }
}

TEST(DosDateTest, UnpackingRefusesImpossibleFields) {
    const struct {
        std::uint32_t FileDate;
        bool Valid;
        double Expected;
    } cases[] = {
        {0x00210000, true, At(1980, 1, 1)},
        {(127u << 25) | (12u << 21) | (31u << 16) | 0xBF7D, true, At(2107, 12, 31, 23, 59, 58)},
        {(4u << 25) | (2u << 21) | (29u << 16), true, At(1984, 2, 29)},
        {0, false, 0},                                     // month and day 0
        {(1u << 25) | (2u << 21) | (29u << 16), false, 0}, // 1981-02-29
        {(13u << 21) | (1u << 16), false, 0},              // month 13
        {0x00210000 | 30u, false, 0},                      // second 60
        {0x00210000 | (24u << 11), false, 0},              // hour 24
        {0x00210000 | (60u << 5), false, 0},               // minute 60
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.FileDate);
        // A marker: a refused value must leave the output alone, whereas the form without a
        // success flag returns 0.
        double value = -5;
        EXPECT_EQ(TryFileDateToDateTime(c.FileDate, value), c.Valid);
        EXPECT_EQ(value, c.Valid ? c.Expected : -5);
        EXPECT_EQ(FileDateToDateTime(c.FileDate), c.Expected);
        if (c.Valid) {
            // Valid values must pack to the same bits again; nothing is lost, because they already
            // hold even seconds.
            EXPECT_EQ(DateTimeToFileDate(value), c.FileDate);
        }
    }
}

// ---- File times --------------------------------------------------------

// Sets a file's access and write times to a local date and time.
bool SetLocalMtime(const std::string& Path, int Y, int M, int D, int H, int N, int S) {
    // tm counts years from 1900 and months from 0, hence the two subtractions.
    tm local{};
    local.tm_year = Y - 1900;
    local.tm_mon = M - 1;
    local.tm_mday = D;
    local.tm_hour = H;
    local.tm_min = N;
    local.tm_sec = S;
    // Leaves it to mktime to find out whether summer time applies on that date; a fixed 0 would
    // shift summer dates by an hour in zones that have it.
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    // utimensat expects the access time first and the write time second; both are the same here.
    const timespec times[2] = {{t, 0}, {t, 0}};
    return utimensat(AT_FDCWD, Path.c_str(), times, 0) == 0;
}

class FileDatesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        // Five bytes, the size that the tests below expect.
        Touch(File, "12345");
    }
    TTempFolder Folder;
    // Built from Folder, which must therefore be declared first.
    std::string File = Folder / "photo.jpg";
};

// The seconds are even, so the DOS form, with its steps of two seconds, holds the time exactly and
// can be compared for equality.
TEST_F(FileDatesTest, WrittenDateIsTheLocalLastWriteTime) {
    ASSERT_TRUE(SetLocalMtime(File, 2004, 5, 6, 7, 8, 10));
    std::uint32_t created = 1;
    std::uint32_t written = 1;
    EXPECT_TRUE(GetFileDates(File, created, written));
    EXPECT_EQ(written, DateTimeToFileDate(At(2004, 5, 6, 7, 8, 10)));
    // Creation is the birth time (the file was made just now) where the file
    // system records one, else the last write.
    EXPECT_TRUE(created == written || created >= DateTimeToFileDate(At(2020, 1, 1)));

    TFileTimes times;
    std::int64_t size = -1;
    ASSERT_TRUE(GetFileTimesAndSize(File, times, size));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(times.Written, At(2004, 5, 6, 7, 8, 10));
    EXPECT_EQ(times.Accessed, At(2004, 5, 6, 7, 8, 10));

    std::uint32_t created2 = 0;
    std::uint32_t written2 = 0;
    size = -1;
    EXPECT_TRUE(GetFileDatesAndSize(File, created2, written2, size));
    // The form that also returns the size must agree with the one that returns the dates alone.
    EXPECT_EQ(written2, written);
    EXPECT_EQ(created2, created);
    EXPECT_EQ(size, 5);
}

// One year lies before the range that starts in 1980, the other after its end in 2107. The call
// still succeeds: a date that cannot be packed is 0, not an error.
TEST_F(FileDatesTest, DatesOutsideTheDosRangeAreZero) {
    for (int year : {1975, 2110}) {
        SCOPED_TRACE(year);
        ASSERT_TRUE(SetLocalMtime(File, year, 6, 1, 12, 0, 0));
        struct stat st {};
        ASSERT_EQ(stat(File.c_str(), &st), 0);
        std::uint32_t created = 0;
        std::uint32_t written = 1;
        EXPECT_TRUE(GetFileDates(File, created, written));
        EXPECT_EQ(written, 0u);
    }
}

// Both ways must end in the same conversion, including the choice made for the creation date.
TEST_F(FileDatesTest, HandleAndNameGiveTheSameDates) {
    ASSERT_TRUE(SetLocalMtime(File, 2010, 10, 10, 10, 10, 10));
    TFileHandle handle;
    ASSERT_TRUE(handle.Open(File, TFileMode::Read));
    std::uint32_t byHandle[2] = {};
    std::uint32_t byName[2] = {};
    EXPECT_TRUE(GetHandleFileDates(handle, byHandle[0], byHandle[1]));
    EXPECT_TRUE(GetFileDates(File, byName[0], byName[1]));
    EXPECT_EQ(byHandle[0], byName[0]);
    EXPECT_EQ(byHandle[1], byName[1]);
    EXPECT_EQ(byHandle[1], DateTimeToFileDate(At(2010, 10, 10, 10, 10, 10)));
}

// Both dates fall back to the current time, read between Before and After.
void ExpectNow(std::uint32_t Before, std::uint32_t Date, std::uint32_t After) {
    // The larger units sit in the higher bits, so comparing the packed numbers compares the times.
    // Equality is allowed because a step is two seconds long.
    EXPECT_GE(Date, Before);
    EXPECT_LE(Date, After);
}

TEST_F(FileDatesTest, FailuresGiveTheCurrentTimeAndLeaveSizeAlone) {
    const std::string missing = Folder / "missing.jpg";
    std::uint32_t created = 0;
    std::uint32_t written = 0;
    std::int64_t size = 77;
    std::uint32_t before = NowFileDate();
    EXPECT_FALSE(GetFileDates(missing, created, written));
    EXPECT_FALSE(GetFileDatesAndSize(missing, created, written, size));
    // -1 is no open descriptor, so this fails without needing a special file.
    EXPECT_FALSE(GetHandleFileDates(-1, created, written));
    std::uint32_t after = NowFileDate();
    ExpectNow(before, created, after);
    ExpectNow(before, written, after);
    EXPECT_EQ(size, 77);

    // A folder has times, but no file size.
    TFileTimes times;
    EXPECT_TRUE(GetFileTimes(Folder.Path(), times));
    EXPECT_FALSE(GetFileTimesAndSize(Folder.Path(), times, size));
    EXPECT_FALSE(GetFileDatesAndSize(Folder.Path(), created, written, size));
    EXPECT_EQ(size, 77);
    EXPECT_FALSE(GetHandleFileTimes(-1, times));
}

TEST(FileTimeTest, ConvertsUtcToLocalTimeToTheMillisecond) {
    TEnvGuard env;
    // In this notation the offset is what must be added to local time to get UTC, so -9 means nine
    // hours ahead of it.
    env.Set("TZ", "JST-9");
    // Makes the C library take up the changed TZ before the conversion.
    tzset();
    // 2001-09-09 01:46:40 UTC is 10:46:40 in Tokyo.
    EXPECT_EQ(FileTimeToLocalDateTime({1000000000, 250000000}), At(2001, 9, 9, 10, 46, 40, 250));
    env.Set("TZ", "UTC0");
    tzset();
    // Nanoseconds are cut to milliseconds: 999999999 gives 999 and does not round into the next
    // second.
    EXPECT_EQ(FileTimeToLocalDateTime({0, 999999999}), At(1970, 1, 1, 0, 0, 0, 999));
    // Times before 1970 have negative seconds: -86400 is exactly one day earlier.
    EXPECT_EQ(FileTimeToLocalDateTime({-86400, 0}), At(1969, 12, 31));
}

// ---- The file's times after a write --------------------------------------

TEST(MtimePolicyTest, ReadsTheThreeWordsOnly) {
    // Starts with a value other than the first one parsed, so that a call that sets nothing is
    // noticed.
    TMtimePolicy policy = TMtimePolicy::Photo;
    EXPECT_TRUE(ParseMtimePolicy("now", policy));
    EXPECT_EQ(policy, TMtimePolicy::Now);
    EXPECT_TRUE(ParseMtimePolicy("keep", policy));
    EXPECT_EQ(policy, TMtimePolicy::Keep);
    EXPECT_TRUE(ParseMtimePolicy("photo", policy));
    EXPECT_EQ(policy, TMtimePolicy::Photo);
    // The match is exact, including case and blanks, and a refused text leaves the earlier choice
    // in place.
    for (const char* text : {"", "Now", "KEEP", "photo ", "exif", "keep=1"}) {
        EXPECT_FALSE(ParseMtimePolicy(text, policy)) << text;
        EXPECT_EQ(policy, TMtimePolicy::Photo);
    }
}

// Reads the times through the open handle, writes, and puts them back through the same handle. The
// restore has to follow the write, which would otherwise change the write time again.
TEST_F(FileDatesTest, TheTimesTakenBeforeAWriteAreRestoredToTheNanosecond) {
    TFileHandle handle;
    ASSERT_TRUE(handle.Open(File, TFileMode::ReadWrite));
    // The two times differ in seconds and nanoseconds, so swapping them or losing precision would
    // show.
    const TFileUtimes set{{1000000000, 123456789}, {1100000000, 987654321}};
    ASSERT_TRUE(SetHandleUtimes(handle, set));
    TFileUtimes before;
    ASSERT_TRUE(GetHandleUtimes(handle, before));
    EXPECT_EQ(before.Accessed.Seconds, 1000000000);
    EXPECT_EQ(before.Accessed.Nanoseconds, 123456789u);
    EXPECT_EQ(before.Written.Seconds, 1100000000);
    EXPECT_EQ(before.Written.Nanoseconds, 987654321u);

    ASSERT_TRUE(handle.WriteAt(0, "ab", 2));
    TFileUtimes after;
    ASSERT_TRUE(GetHandleUtimes(handle, after));
    // Confirms that the write did move the time; otherwise the restore below would prove nothing.
    EXPECT_NE(after.Written.Seconds, before.Written.Seconds);
    ASSERT_TRUE(SetHandleUtimes(handle, before));
    handle.Close();

    // Read by name after closing, to show that the restored times are those of the file and
    // survive the close.
    struct stat st {};
    ASSERT_EQ(stat(File.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 123456789);

    TFileUtimes none;
    EXPECT_FALSE(GetHandleUtimes(-1, none));
    EXPECT_FALSE(SetHandleUtimes(-1, set));
}

// The offset is taken for the date converted, not for today: noon is 11:00 UTC in January and
// 10:00 UTC in July. The milliseconds are dropped, so 500 still gives 0 nanoseconds.
TEST(FileTimeTest, ALocalDateBecomesAFileTimeWithTheZoneRulesOfItsDay) {
    TEnvGuard env;
    // Central European time: UTC+1 in winter, UTC+2 in summer.
    env.Set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    TFileTime winter, summer;
    ASSERT_TRUE(LocalFieldsToFileTime({2021, 1, 15, 12, 0, 0, 0}, winter));
    ASSERT_TRUE(LocalFieldsToFileTime({2021, 7, 15, 12, 0, 0, 500}, summer));
    EXPECT_EQ(winter.Seconds, 1610708400); // 2021-01-15 11:00:00 UTC
    EXPECT_EQ(summer.Seconds, 1626343200); // 2021-07-15 10:00:00 UTC
    EXPECT_EQ(summer.Nanoseconds, 0u);

    env.Set("TZ", "UTC0");
    tzset();
    TFileTime edge{5, 5};
    // One second before 1970 is -1, the value mktime also returns on failure, so the two have to
    // be told apart.
    ASSERT_TRUE(LocalFieldsToFileTime({1969, 12, 31, 23, 59, 59, 0}, edge));
    EXPECT_EQ(edge.Seconds, -1);
    EXPECT_FALSE(LocalFieldsToFileTime({2021, 2, 29, 12, 0, 0, 0}, edge));
    // The refused date, 29 February 2021, leaves the earlier result in place.
    EXPECT_EQ(edge.Seconds, -1);
}

} // namespace
