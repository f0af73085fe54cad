#include "util/MacIni.h"

#include "util/MyCommon.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file into Text, at most Limit bytes. False with errno
// set on failure, EFBIG when the file holds more.
bool ReadWholeFile(int Fd, std::string& Text, std::int64_t Limit) {
    char buffer[65536];
    for (;;) {
        if (std::int64_t(Text.size()) > Limit) {
            errno = EFBIG;
            return false;
        }
        const ssize_t n = read(Fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        Text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int Fd, const std::string& Text) {
    std::size_t done = 0;
    while (done < Text.size()) {
        const ssize_t n = write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The folder part of a path, for syncing the rename; "." without one.
std::string FolderOf(const std::string& Path) {
    const std::size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

} // namespace

std::string IniSaveTarget(const std::string& Path) {
    std::string target = Path;
    // Linux follows at most 40 links in one path name.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target; // the end of the chain, present or not
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || std::size_t(n) >= link.size())
            return target;
        link.resize(std::size_t(n));
        target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

TMacIni::TMacIni(const std::string& FileName) : FFileName(FileName) {
    FSections = LoadFile(FileName);
}

TMacIni::~TMacIni() {
    if (FModified)
        UpdateFile();
    FreeSections();
}

std::string TMacIni::ReadString(const std::string& Section, const std::string& Key,
                                const std::string& Default) const {
    const TIniEntry* entry = FindEntry(Section, Key);
    return entry ? entry->Value : Default;
}

int TMacIni::ReadInteger(const std::string& Section, const std::string& Key, int Default) const {
    const TIniEntry* entry = FindEntry(Section, Key);
    return entry ? StrToIntPrefix(entry->Value) : Default;
}

void TMacIni::WriteString(const std::string& Section, const std::string& Key,
                          const std::string& Value) {
    SetValue(Section, Key, Value);
}

void TMacIni::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
    SetValue(Section, Key, std::to_string(Value));
}

bool TMacIni::SetValue(const std::string& Section, const std::string& Key,
                       const std::string& Value) {
    try {
        const std::string s = LowerCaseAscii(Section);
        if (!FSections)
            FSections = std::make_unique<TIniSections>();
        TIniSection* section = nullptr;
        for (const auto& candidate : *FSections) {
            if (candidate->Name == s) {
                section = candidate.get();
                break;
            }
        }
        TIniEntry* entry = nullptr;
        if (section) {
            for (const auto& candidate : section->Entries) {
                if (SameTextAscii(candidate->Key, Key)) {
                    entry = candidate.get();
                    break;
                }
            }
        } else {
            auto created = std::make_unique<TIniSection>();
            created->Name = s;
            section = created.get();
            FSections->push_back(std::move(created));
        }
        if (entry) {
            entry->Key = Key;
            entry->Value = Value;
        } else {
            section->Entries.push_back(std::make_unique<TIniEntry>(TIniEntry{Key, Value}));
        }
        FModified = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

TIniEntry* TMacIni::FindEntry(const std::string& Section, const std::string& Key) const {
    if (!FSections)
        return nullptr;
    const std::string s = LowerCaseAscii(Section);
    for (const auto& section : *FSections) {
        if (section->Name != s)
            continue;
        // Only the first section of a name is consulted.
        for (const auto& entry : section->Entries)
            if (SameTextAscii(entry->Key, Key))
                return entry.get();
        return nullptr;
    }
    return nullptr;
}

bool TMacIni::UpdateFile() {
    if (!FModified || FFileName.empty())
        return true;
    // A file that exists but could not be read is never replaced by what
    // little this instance holds.
    if (FLoadFailed)
        return false;
    std::string text;
    try {
        for (const std::string& line : BuildLines())
            text += line + "\r\n";
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }

    // A link stays a link: the file at its end is the one replaced.
    const std::string target = IniSaveTarget(FFileName);
    if (target.empty())
        return false;

    // Keep the old file's permissions; a new file gets 0666 less the umask.
    struct stat old {};
    const bool hadOld = stat(target.c_str(), &old) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The first failure's errno is kept for the caller through the clean-up.
    int error = 0;
    if (!WriteAll(fd, text) ||
        (hadOld && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0) || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The rename itself is on disk once the folder is synced.
    const int dir = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    FModified = false;
    return true;
}

std::unique_ptr<TIniSections> TMacIni::LoadFile(const std::string& FileName) {
    FLoadFailed = false;
    FLoadError = 0;
    if (FileName.empty())
        return nullptr;
    const auto failed = [this](int Error) -> std::unique_ptr<TIniSections> {
        FLoadFailed = true;
        FLoadError = Error;
        return nullptr;
    };
    struct stat st {};
    if (stat(FileName.c_str(), &st) != 0) {
        // Missing is no error; anything else (no permission on the folder)
        // means a file may be there that must not be overwritten.
        if (errno == ENOENT || errno == ENOTDIR)
            return nullptr;
        return failed(errno);
    }
    if (S_ISDIR(st.st_mode))
        return nullptr; // a folder is no settings file; writing will fail
    const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(errno);
    // The size is checked before a byte is read, and the read stops at the
    // limit all the same (a file may grow meanwhile).
    std::string text;
    bool ok = fstat(fd, &st) == 0;
    if (ok && st.st_size > MaxIniFileSize) {
        errno = EFBIG;
        ok = false;
    }
    try {
        ok = ok && ReadWholeFile(fd, text, MaxIniFileSize);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        ok = false;
    }
    const int error = errno;
    close(fd);
    if (!ok)
        return failed(error);
    try {
        return ParseLines(SplitLines(text));
    } catch (const std::bad_alloc&) {
        return failed(ENOMEM);
    }
}

// In UTF-8 the bytes of "[", "]" and "=" never occur inside a multi-byte
// character, so plain byte searches cannot split one.
std::unique_ptr<TIniSections> TMacIni::ParseLines(const std::vector<std::string>& Lines) {
    auto sections = std::make_unique<TIniSections>();
    TIniSection* current = nullptr;
    for (const std::string& line : Lines) {
        if (line.size() < 2)
            continue;
        if (line.front() == '[') {
            // The name lies between the last "[" and the last "]" after it.
            const std::size_t open = line.rfind('[');
            const std::size_t close = line.rfind(']');
            std::string name;
            if (close != std::string::npos && close > open)
                name = line.substr(open + 1, close - open - 1);
            if (!name.empty()) {
                auto section = std::make_unique<TIniSection>();
                section->Name = LowerCaseAscii(name);
                current = section.get();
                sections->push_back(std::move(section));
            }
            continue;
        }
        if (!current)
            continue; // entries before the first section are dropped
        const std::size_t eq = line.rfind('=');
        std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (!key.empty())
            current->Entries.push_back(
                std::make_unique<TIniEntry>(TIniEntry{LowerCaseAscii(key), std::move(value)}));
    }
    return sections;
}

std::vector<std::string> TMacIni::BuildLines() const {
    std::vector<std::string> lines;
    if (!FSections)
        return lines;
    for (const auto& section : *FSections) {
        if (section->Name.empty() || section->Entries.empty())
            continue;
        const std::size_t header = lines.size();
        lines.push_back("[" + section->Name + "]");
        for (const auto& entry : section->Entries)
            if (!entry->Key.empty())
                lines.push_back(entry->Key + "=" + entry->Value);
        if (lines.size() == header + 1)
            lines.pop_back(); // no entry line: no header either
    }
    return lines;
}

void TMacIni::FreeSections() {
    FSections.reset();
}

std::vector<std::string> TMacIni::SplitLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(Text.substr(start, i - start));
            i += (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < Text.size())
        lines.push_back(Text.substr(start));
    return lines;
}

int TMacIni::StrToIntPrefix(const std::string& Text) {
    std::size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) {
        negative = Text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < Text.size() && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' &&
               (Text[i + 1] == 'x' || Text[i + 1] == 'X') && i + 2 < Text.size() &&
               HexDigitValue(Text[i + 2]) >= 0) {
        hex = true;
        i += 2;
    }
    // Digits that would overflow 32 bits end the number like any other
    // character that does not fit. Hex runs to $FFFFFFFF, which is -1.
    if (hex) {
        const auto bits = static_cast<std::uint32_t>(ReadHexDigits(Text, i, 0xFFFFFFFFu));
        const auto signedValue = static_cast<std::int32_t>(bits);
        return negative ? static_cast<int>(0u - bits) : signedValue;
    }
    const std::uint64_t value = ReadDecimalDigits(Text, i, negative ? 2147483648u : 2147483647u);
    return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
}
