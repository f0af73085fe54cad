/*
 * Runs TMacIni on real files in a temporary folder: how bytes become sections and keys, what
 * lookups return, and which saves reach the disk. Most tests put raw bytes in place with Write,
 * let the constructor load them, and compare lookups or the bytes that Read gives back. Changes
 * stay in memory until UpdateFile or the destructor saves them, so many tests keep the instance in
 * an inner block and inspect the file after it ends. The later tests cover saves that must be
 * refused after a failed load, or led through a symbolic link to its target.
 */
#include "util/MacIni.h"

#include "tests/support/Unprivileged.h"
#include "tests/util/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Googletest builds a new fixture object for each test, so a test starts with a folder of its own
// and no settings file in it.
class MacIniTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running on paths built from a folder that
    // was not created.
    void SetUp() override { ASSERT_TRUE(Folder.Valid()); }

    // The stream is a temporary: it is flushed and closed at the end of the statement, before a
    // TMacIni can open the file. Truncating matters in loops, where the previous pass may have
    // left a longer file.
    void Write(const std::string& Bytes) {
        std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
    }
    // Returns the bytes as stored, line ends included, so that CRLF and LF can be told apart. A
    // file that cannot be opened gives an empty string.
    std::string Read() const {
        std::ifstream in(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // access follows links, so a link to a missing file counts as absent.
    bool Exists() const { return access(File.c_str(), F_OK) == 0; }
    // The names in the folder: no temporary file may stay behind.
    std::vector<std::string> Names() const {
        // The names come in the order readdir gives them, so a caller that expects more than one
        // has to sort.
        std::vector<std::string> names;
        if (DIR* dir = opendir(Folder.Path().c_str())) {
            while (const dirent* e = readdir(dir))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(dir);
        }
        return names;
    }

    // Must stay above File, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TTempFolder Folder;
    std::string File = Folder / "datrelle.ini";
};

// The default comes back when either the section or the key is missing. Lookups leave Modified
// false, so destroying this instance has nothing to save.
TEST_F(MacIniTest, SectionsAndKeysMatchWithoutAsciiCase) {
    Write("[Setting]\r\nPictFolder=C:\\A\r\n");
    TMacIni ini(File);
    EXPECT_EQ(ini.ReadString("setting", "PICTFOLDER", ""), "C:\\A");
    EXPECT_EQ(ini.ReadString("SETTING", "pictfolder", "d"), "C:\\A");
    EXPECT_EQ(ini.ReadString("Setting", "Other", "d"), "d");
    EXPECT_EQ(ini.ReadString("Other", "PictFolder", "d"), "d");
    EXPECT_FALSE(ini.Modified());
}

// A missing file is no load failure: the instance starts empty and can be written to.
TEST_F(MacIniTest, WriteThenReadInTheSameInstance) {
    TMacIni ini(File);
    EXPECT_FALSE(ini.LoadFailed());
    EXPECT_EQ(ini.ReadString("Setting", "PictFolder", "none"), "none");
    ini.WriteString("Setting", "PictFolder", "x");
    EXPECT_EQ(ini.ReadString("Setting", "pictfolder", ""), "x");
    EXPECT_TRUE(ini.Modified());
    EXPECT_FALSE(Exists()); // nothing reaches the disk before the end
}

TEST_F(MacIniTest, NewFileHoldsExactlyTheWrittenLines) {
    {
        // There is no call to UpdateFile here; the save happens in the destructor when the block
        // ends.
        TMacIni ini(File);
        ini.WriteString("Setting", "PictFolder", "C:\\B");
        ini.WriteInteger("Setting", "SearchLevel", 3);
    }
    // The section was written as "Setting" but its header comes out in lower case, while keys keep
    // the case given by the caller.
    EXPECT_EQ(Read(), "[setting]\r\nPictFolder=C:\\B\r\nSearchLevel=3\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"datrelle.ini"});
}

// CR, LF and CRLF each end a line, and the last line needs no end. An entry is split at its last
// '=', so "a=b=c" has the key "a=b" and the value "c". Blanks belong to the name: " a " is found,
// "a" is not. Without '=', the two-character "xy" is a key with an empty value, but the single "x"
// is no entry.
TEST_F(MacIniTest, ReadingParsesEveryLineEndAndKeepsBlanks) {
    Write(
        "junk=1\n[a]\nk1=1\rk2=2\r\nk3=3\n a = b \n;c=d\nx\nxy\na=b=c\n=v\n[]\nk4=4\n[b]\nk=last");
    TMacIni ini(File);
    const struct {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"a", "k1", "1"},    {"a", "k2", "2"},   {"a", "k3", "3"},
        {"a", " a ", " b "}, {"a", "a", "?"},    {"a", ";c", "d"}, // no comments
        {"a", "x", "?"},     {"a", "xy", ""},    {"a", "a=b", "c"},
        {"a", "", "?"},      {"a", "k4", "4"}, // "[]" is ignored
        {"b", "k", "last"},  {"a", "junk", "?"},
    };
    for (const auto& c : cases) {
        // Names the table row in a failure message; without it all rows would report the same
        // line.
        SCOPED_TRACE(testing::Message() << c.Section << "/" << c.Key);
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "?"), c.Expected);
    }
}

// The results fit a name running from the last '[' to the last ']': "[a]b]" gives "a]b" and
// "[x[y]" gives "y". Blanks inside the brackets are kept, so " spaced " needs them in the lookup
// too.
TEST_F(MacIniTest, SectionHeaderNames) {
    Write("[a]b]\nk=1\n[x[y]\nk=2\n[open\nk=3\n[ Spaced ]\nk=4\n[設定]\nキー=値\n");
    TMacIni ini(File);
    EXPECT_EQ(ini.ReadString("a]b", "k", "?"), "1");
    EXPECT_EQ(ini.ReadString("y", "k", "?"), "2"); // "[open" is ignored: k=3 joins y
    EXPECT_EQ(ini.ReadString(" spaced ", "k", "?"), "4");
    EXPECT_EQ(ini.ReadString("設定", "キー", "?"), "値");
    ASSERT_NE(ini.FindEntry("y", "k"), nullptr);
    // The lines are rebuilt from the parsed sections, not copied from the source: "[x[y]" comes
    // back as "[y]" and "[open" is gone.
    EXPECT_EQ(ini.BuildLines(),
              (std::vector<std::string>{"[a]b]", "k=1", "[y]", "k=2", "k=3", "[ spaced ]", "k=4",
                                        "[設定]", "キー=値"}));
}

// Blanks and a sign may come first, then '$', 'x' or "0x" switches to hex. Hex fills all 32 bits,
// so $FFFFFFFF is -1. Decimal stops before the digit that would overflow, and the sign counts in
// that limit: -2147483648 is read whole, while 2147483648 loses its last digit. A blank after the
// sign ends the number, giving 0.
TEST_F(MacIniTest, ReadIntegerTakesTheLeadingNumber) {
    const struct {
        const char* Value;
        int Expected;
    } cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"  -5", -5},
        {"\t+7", 7},
        {"$1F", 31},
        {"0x10", 16},
        {"0X1f", 31},
        {"x10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 214748364}, // the digit that would overflow ends it
        {"0", 0},
        {"0x", 0},
        {"- 5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(TMacIni::StrToIntPrefix(c.Value), c.Expected);
    }
    Write("[s]\nn=12abc\ne=\n");
    TMacIni ini(File);
    EXPECT_EQ(ini.ReadInteger("s", "n", 99), 12);
    // An empty value is present and reads as 0; the default 99 is for a missing key.
    EXPECT_EQ(ini.ReadInteger("s", "e", 99), 0);
    EXPECT_EQ(ini.ReadInteger("s", "missing", 99), 99);
    ini.WriteInteger("s", "neg", -42);
    EXPECT_EQ(ini.ReadString("s", "neg", ""), "-42");
}

TEST_F(MacIniTest, WritingBackUsesTheCanonicalForm) {
    // Entries before a header are lost, a section without entries (its only
    // line had an empty key) is dropped, a write keeps the caller's key case.
    Write("lost=1\n[A]\n=v\n[b]\nKEY=1\nother=2\n");
    {
        TMacIni ini(File);
        // The lookup ignores case, so this replaces the entry KEY in place, ahead of "other",
        // instead of adding a second one.
        ini.WriteString("B", "Key", "new");
    }
    EXPECT_EQ(Read(), "[b]\r\nKey=new\r\nother=2\r\n");
}

// A repeated section is kept when saving but stays out of reach: "j" is not found through "a", and
// writing it adds j=4 to the first section while j=3 remains in the second.
TEST_F(MacIniTest, OnlyTheFirstSectionOfANameCounts) {
    Write("[a]\nk=1\n[A]\nk=2\nj=3\n");
    {
        TMacIni ini(File);
        EXPECT_EQ(ini.ReadString("a", "k", "?"), "1");
        EXPECT_EQ(ini.ReadString("a", "j", "?"), "?");
        ini.WriteString("a", "j", "4");
    }
    EXPECT_EQ(Read(), "[a]\r\nk=1\r\nj=4\r\n[a]\r\nk=2\r\nj=3\r\n");
}

// The inode is compared as well as the bytes, because a save puts a new file in place and would
// show even if the content came out the same.
TEST_F(MacIniTest, AnInstanceThatOnlyReadNeverRewritesTheFile) {
    const std::string original = "[Setting]\n\nPictFolder=/a\n; note\n";
    Write(original);
    struct stat before {};
    ASSERT_EQ(stat(File.c_str(), &before), 0);
    {
        TMacIni ini(File);
        EXPECT_EQ(ini.ReadString("setting", "pictfolder", ""), "/a");
    }
    struct stat after {};
    ASSERT_EQ(stat(File.c_str(), &after), 0);
    EXPECT_EQ(Read(), original);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(MacIniTest, UpdateFileReplacesTheFileAndKeepsItsPermissions) {
    Write("[s]\nk=1\n");
    // chmod is not subject to the umask, so the mode is exactly 0640 and a replacement created
    // with some other mode would be noticed.
    ASSERT_EQ(chmod(File.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(File.c_str(), &before), 0);
    TMacIni ini(File);
    ini.WriteString("s", "k", "2");
    EXPECT_TRUE(ini.UpdateFile());
    // A successful save clears the flag, so the destructor does not write again.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(Read(), "[s]\r\nk=2\r\n");
    struct stat after {};
    ASSERT_EQ(stat(File.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file took the old one's place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"datrelle.ini"});
    EXPECT_TRUE(ini.UpdateFile()); // nothing left to write
}

TEST_F(MacIniTest, AFailedWriteIsAResultAndLeavesNoTemporaryFile) {
    const std::string inMissingFolder = Folder / "missing/datrelle.ini";
    {
        TMacIni ini(inMissingFolder);
        ini.WriteString("s", "k", "v");
        // Cleared first, so that the value checked below comes from this call and not from an
        // earlier one.
        errno = 0;
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(errno, ENOENT);
        // A failed save keeps the change pending.
        EXPECT_TRUE(ini.Modified());
    } // the destructor tries again and fails quietly

    // A folder in the file's place cannot be replaced.
    ASSERT_EQ(mkdir(File.c_str(), 0755), 0);
    {
        TMacIni ini(File);
        // A folder under this name does not count as a load failure, so the save is attempted and
        // fails at the rename.
        EXPECT_FALSE(ini.LoadFailed());
        ini.WriteString("s", "k", "v");
        errno = 0;
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(errno, EISDIR); // from the rename, kept through the clean-up
    }
    // The one name left is the folder itself: the temporary files of both the explicit save and
    // the destructor's attempt are gone.
    EXPECT_EQ(Names(), std::vector<std::string>{"datrelle.ini"});
}

TEST_F(MacIniTest, ANameThatCannotBeResolvedIsNeverReplaced) {
    // A link to itself: stat fails with ELOOP, so whether a file lies behind
    // it is unknown.
    ASSERT_EQ(symlink("datrelle.ini", File.c_str()), 0);
    {
        TMacIni ini(File);
        EXPECT_TRUE(ini.LoadFailed());
        ini.WriteString("s", "k", "v");
        EXPECT_FALSE(ini.UpdateFile());
    }
    char target[64] = {};
    // 12 is the length of "datrelle.ini", so the link still holds its old target. readlink adds no
    // terminator, hence the zeroed buffer and the size less one.
    EXPECT_EQ(readlink(File.c_str(), target, sizeof target - 1), 12);
    EXPECT_EQ(Names(), std::vector<std::string>{"datrelle.ini"});
}

// Run as an unprivileged user: root reads every file.
TEST_F(MacIniTest, AFileThatCannotBeReadIsNeverOverwritten) {
    Write("[s]\nk=precious\n");
    ASSERT_TRUE(HandToUnprivileged(Folder.Path()));
    // The owner may write but not read. The system would therefore allow writing, and what
    // protects the content is the refusal to save after a failed load.
    ASSERT_EQ(chmod(File.c_str(), 0200), 0);
    const std::string file = File;
    // The outcome is passed back as a number: 1 means the load did not fail with EACCES, 2 that
    // the save went through, and 0 is the expected result.
    const int result = RunUnprivileged([&file] {
        TMacIni ini(file);
        if (!ini.LoadFailed() || ini.LoadError() != EACCES)
            return 1;
        ini.WriteString("s", "other", "v");
        return ini.UpdateFile() ? 2 : 0;
    });
    if (result < 0)
        GTEST_SKIP() << "cannot run a child process as an unprivileged user here";
    EXPECT_EQ(result, 0);
    // Reading is allowed again first, since this process may need the permission to check the
    // content.
    ASSERT_EQ(chmod(File.c_str(), 0600), 0);
    EXPECT_EQ(Read(), "[s]\nk=precious\n");
}

// The limit itself still loads; one byte more fails with EFBIG, and lookups then return their
// defaults, here 1 instead of the stored 3.
TEST_F(MacIniTest, AFileOverTheSizeLimitIsUnreadableAndNeverRewritten) {
    struct {
        const char* Name;
        std::int64_t Size;
        bool Fails;
    } cases[] = {
        {"exactly the limit", MaxIniFileSize, false},
        {"one byte over", MaxIniFileSize + 1, true},
        {"200 MB", std::int64_t(200) << 20, true}, // sparse: costs no disk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Write("[setting]\r\nSearchLevel=3\r\n");
        // Extends the file with zero bytes. They follow the final CRLF, so they cannot become part
        // of the SearchLevel value.
        ASSERT_EQ(truncate(File.c_str(), c.Size), 0);
        {
            TMacIni ini(File);
            EXPECT_EQ(ini.LoadFailed(), c.Fails);
            EXPECT_EQ(ini.LoadError(), c.Fails ? EFBIG : 0);
            EXPECT_EQ(ini.ReadInteger("setting", "SearchLevel", 1), c.Fails ? 1 : 3);
            if (c.Fails) {
                // Makes a change pending, so that both UpdateFile and the destructor have
                // something they must refuse to save.
                ini.WriteInteger("setting", "SearchLevel", 4);
                EXPECT_FALSE(ini.UpdateFile());
            }
        } // nor at destruction
        struct stat st {};
        ASSERT_EQ(stat(File.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, c.Size);
    }
}

// A settings file kept elsewhere behind a link is saved where the link
// leads; the link stays.
TEST_F(MacIniTest, ASymbolicLinkIsSavedThroughToItsTarget) {
    ASSERT_EQ(mkdir((Folder / "real").c_str(), 0755), 0);
    // The cases use different target files, so one cannot pass on what another left behind. A
    // relative target counts from the folder of its link: real/mid.ini pointing to c.ini means
    // real/c.ini.
    struct {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Links; // name, target
        std::string Target;                                     // relative to Folder
        bool TargetExists;
    } cases[] = {
        {"relative link", {{"datrelle.ini", "real/a.ini"}}, "real/a.ini", true},
        {"absolute link", {{"datrelle.ini", Folder / "real/b.ini"}}, "real/b.ini", true},
        {"chain of two links",
         {{"datrelle.ini", "real/mid.ini"}, {"real/mid.ini", "c.ini"}},
         "real/c.ini",
         true},
        {"link to a file not made yet", {{"datrelle.ini", "real/d.ini"}}, "real/d.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& [name, target] : c.Links) {
            // Removes the link itself, not its target. In the first case there is nothing to
            // remove, and the failure does not matter.
            unlink((Folder / name).c_str());
            ASSERT_EQ(symlink(target.c_str(), (Folder / name).c_str()), 0);
        }
        const std::string target = Folder / c.Target;
        if (c.TargetExists) {
            std::ofstream(target, std::ios::binary) << "[setting]\r\nSearchLevel=2\r\n";
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }
        // The chain is followed to its end, even when the last file does not exist yet.
        EXPECT_EQ(IniSaveTarget(File), target);
        {
            TMacIni ini(File);
            EXPECT_FALSE(ini.LoadFailed());
            EXPECT_EQ(ini.ReadInteger("setting", "SearchLevel", 1), c.TargetExists ? 2 : 1);
            ini.WriteInteger("setting", "SearchLevel", 7);
            EXPECT_TRUE(ini.UpdateFile());
        }
        struct stat st {};
        // lstat describes the link itself; stat would follow it and report the target as a regular
        // file.
        ASSERT_EQ(lstat(File.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  "[setting]\r\nSearchLevel=7\r\n");
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        if (c.TargetExists) {
            EXPECT_EQ(st.st_mode & 0777, 0640u); // the target keeps its permissions
        }
        // No temporary file stays behind, neither here nor beside the target.
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"datrelle.ini", "real"}));
        for (const auto& entry : std::filesystem::directory_iterator(Folder / "real"))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    }
}

// CRLF is one end, not two. An end after the last line opens no further line, so "\r\r" gives two
// empty lines and an empty text gives none.
TEST(MacIniLinesTest, SplitLinesAtEveryKindOfLineEnd) {
    EXPECT_EQ(TMacIni::SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(TMacIni::SplitLines("a\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(TMacIni::SplitLines("\r\r"), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(TMacIni::SplitLines("").empty());
}

} // namespace
