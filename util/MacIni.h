// A small INI file held in memory.
//
// The whole file is read when the object is made; lookups and changes work
// on memory; the file is written back, whole, only when something was
// written (on UpdateFile or at destruction). Section names and keys match
// without ASCII letter case. The file is plain bytes: lines end at CR LF,
// LF or CR when read and with CR LF when written; there is no comment
// syntax and nothing is trimmed.
//
//   [setting]            <- section names are kept lower case
//   PictFolder=/home/a   <- a key keeps the case of its last write
//   SearchLevel=3
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A settings file is a few lines long. One larger than this is not a
// settings file this program wrote: it is treated as unreadable (never
// held in memory, never replaced), so a stray huge file costs nothing.
constexpr std::int64_t MaxIniFileSize = 1 << 20;

struct TIniEntry {
    std::string Key;
    std::string Value;
};

struct TIniSection {
    std::string Name; // always lower case
    std::vector<std::unique_ptr<TIniEntry>> Entries;
};

using TIniSections = std::vector<std::unique_ptr<TIniSection>>;

class TMacIni {
public:
    // Reads FileName at once. A missing file is no error: the instance
    // starts empty. A file that exists but cannot be read, or is larger than
    // MaxIniFileSize, leaves the instance empty too, LoadFailed() true with
    // the cause in LoadError() (EFBIG for the size), and the file is then
    // never replaced (its settings would be lost).
    explicit TMacIni(const std::string& FileName);
    // UpdateFile when modified; a failure is not reported from here.
    ~TMacIni();
    TMacIni(const TMacIni&) = delete;
    TMacIni& operator=(const TMacIni&) = delete;

    std::string ReadString(const std::string& Section, const std::string& Key,
                           const std::string& Default) const;
    // The value read as a number (leading blanks, a sign, decimal digits or
    // hex digits after "$", "x" or "0x"; up to the first character that does
    // not fit; 0 when none). Default only when the key is absent.
    int ReadInteger(const std::string& Section, const std::string& Key, int Default) const;
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Key, int Value);

    // Replaces the first matching entry's key (as given) and value, or
    // appends the section and entry; false only when memory ran out.
    bool SetValue(const std::string& Section, const std::string& Key, const std::string& Value);
    // The first entry of the first section of that name; nullptr when none.
    TIniEntry* FindEntry(const std::string& Section, const std::string& Key) const;

    // Writes the file now when modified: the lines go to a new file in the
    // same folder, which then replaces the old one by rename, so a crash
    // leaves either the old file or the new one, never half of one. When
    // the name is a symbolic link (a settings file kept elsewhere, under
    // version control or synced), the file it leads to is replaced and the
    // link stays. True when nothing needed writing or the file is on disk;
    // on false errno holds the cause (unless LoadFailed(): then nothing was
    // tried).
    bool UpdateFile();

    bool Modified() const { return FModified; }
    bool LoadFailed() const { return FLoadFailed; }
    int LoadError() const { return FLoadError; }
    const std::string& FileName() const { return FFileName; }

    // The file's sections; nullptr when it does not exist (or cannot be
    // read: LoadFailed() then says so).
    std::unique_ptr<TIniSections> LoadFile(const std::string& FileName);
    static std::unique_ptr<TIniSections> ParseLines(const std::vector<std::string>& Lines);
    // The file's lines (without line ends) in writing order.
    std::vector<std::string> BuildLines() const;
    void FreeSections();

    // Splits text at CR LF, LF or CR; a last line without an end counts.
    static std::vector<std::string> SplitLines(const std::string& Text);
    // The number reading of ReadInteger.
    static int StrToIntPrefix(const std::string& Text);

private:
    std::unique_ptr<TIniSections> FSections;
    std::string FFileName;
    bool FModified = false;
    bool FLoadFailed = false;
    int FLoadError = 0;
};

// The file a save replaces for Path: Path itself, or, when Path is a
// symbolic link, the end of its chain of links (relative targets taken
// from each link's folder). Empty, errno ELOOP, for a chain that does not
// end within the system's limit of links.
std::string IniSaveTarget(const std::string& Path);
