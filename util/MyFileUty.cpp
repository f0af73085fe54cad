#include "util/MyFileUty.h"

#include "platform/TFileHandle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <dirent.h>

namespace {

// ---- Search ------------------------------------------------------------

struct TDirCloser {
    void operator()(DIR* Dir) const { closedir(Dir); }
};

// ASCII letters compared without case; ties (and everything else) bytewise,
// so "a.jpg" < "B.jpg" < "b.jpg" and the order never depends on a locale.
bool NameLess(const std::string& A, const std::string& B) {
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(LowerAscii(A[i]));
        const auto b = static_cast<unsigned char>(LowerAscii(B[i]));
        if (a != b)
            return a < b;
    }
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B;
}

struct TFolderEntry {
    std::string Name;
    unsigned char Type; // d_type: DT_REG, DT_DIR, DT_LNK, or DT_UNKNOWN
};

enum class TFolderRead { Read, OnPath, Failed };

// The folder's entries without "." and "..", in NameLess order, and the
// folder's identity (device, inode) in Id. OnPath, nothing read, when Id is
// one of Path; Failed, errno in Error, when the folder cannot be opened or
// read.
TFolderRead ReadFolder(const std::string& Folder, const TSearchState& State,
                       std::vector<TFolderEntry>& Entries,
                       std::pair<std::uint64_t, std::uint64_t>& Id, int& Error) {
    std::unique_ptr<DIR, TDirCloser> dir(opendir(Folder.c_str()));
    if (!dir) {
        Error = errno;
        return TFolderRead::Failed;
    }
    struct stat st {};
    if (fstat(dirfd(dir.get()), &st) != 0) {
        Error = errno;
        return TFolderRead::Failed;
    }
    Id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    if (std::find(State.Path.begin(), State.Path.end(), Id) != State.Path.end())
        return TFolderRead::OnPath;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            Entries.push_back({std::move(name), entry->d_type});
    }
    if (errno != 0) {
        // Half a folder is no folder: its files would go missing unseen.
        Error = errno;
        Entries.clear();
        return TFolderRead::Failed;
    }
    std::sort(Entries.begin(), Entries.end(), [](const TFolderEntry& A, const TFolderEntry& B) {
        return NameLess(A.Name, B.Name);
    });
    return TFolderRead::Read;
}

// The entry's type with links followed: S_IFDIR, S_IFREG, other bits, or 0
// when it cannot be known (a dangling link). The directory entry already
// tells for plain files and folders; only links and unknown types cost a stat.
unsigned TypeOf(const std::string& Folder, const TFolderEntry& Entry) {
    if (Entry.Type == DT_REG)
        return S_IFREG;
    if (Entry.Type == DT_DIR)
        return S_IFDIR;
    struct stat st {};
    if (stat((Folder + Entry.Name).c_str(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

// The extension of a name from its last ".", dot included; empty without one.
std::string ExtensionOf(const std::string& Name) {
    const std::size_t dot = Name.rfind('.');
    return dot == std::string::npos ? std::string() : Name.substr(dot);
}

bool ExtensionMatches(const std::string& Name, const std::vector<std::string>& Exts) {
    if (Exts.empty())
        return false;
    if (Exts.front() == "*")
        return true;
    const std::string ext = LowerCaseAscii(ExtensionOf(Name));
    return std::find(Exts.begin(), Exts.end(), ext) != Exts.end();
}

// ---- Special folders ---------------------------------------------------

std::string EnvOrEmpty(const char* Name) {
    const char* value = std::getenv(Name);
    return value ? std::string(value) : std::string();
}

// $Var when it is an absolute path, else $HOME/Fallback; empty without either.
std::string XdgHome(const char* Var, const char* Fallback) {
    const char* Value = std::getenv(Var);
    if (Value != nullptr && Value[0] == '/')
        return Value;
    const char* Home = std::getenv("HOME");
    if (Home != nullptr && Home[0] == '/')
        return std::string(Home) + (std::string(Home) == "/" ? "" : "/") + Fallback;
    return {};
}

std::string HomeDir() {
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty())
        return home;
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

// The value of Key in user-dirs.dirs, $HOME expanded; empty when absent.
// The file holds shell assignments such as
//   XDG_PICTURES_DIR="$HOME/Pictures"
// where the path is either "$HOME" followed by a relative part, or absolute.
std::string UserDir(const std::string& Key, const std::string& Home) {
    std::string config = UserConfigHome();
    if (config.empty())
        config = Home.empty() ? std::string() : Home + "/.config";
    if (config.empty())
        return {};
    std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
    std::string line;
    std::string result;
    while (std::getline(in, line)) {
        std::size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#')
            continue;
        if (line.compare(p, Key.size(), Key) != 0)
            continue;
        p += Key.size();
        if (p >= line.size() || line[p] != '=')
            continue;
        ++p;
        std::string value;
        if (p < line.size() && line[p] == '"') {
            for (++p; p < line.size() && line[p] != '"'; ++p) {
                if (line[p] == '\\' && p + 1 < line.size())
                    ++p;
                value += line[p];
            }
        } else {
            value = line.substr(p);
            while (!value.empty() &&
                   (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
                value.pop_back();
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (Home.empty())
                continue;
            value = Home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        result = value; // the last assignment wins, as in the shell
    }
    return result;
}

// ---- Times -------------------------------------------------------------

TFileTime FromStatx(const struct statx_timestamp& T) {
    return TFileTime{T.tv_sec, T.tv_nsec};
}

// statx with AT_EMPTY_PATH reads the descriptor itself when Name is "".
bool TimesFromStatx(int DirFd, const char* Name, int Flags, TFileTimes& Times,
                    struct statx* Info = nullptr) {
    struct statx sx {};
    if (statx(DirFd, Name, Flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    const TFileTime written = FromStatx(sx.stx_mtime);
    // Not every file system records a birth time; the last write stands in.
    const TFileTime created = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : written;
    Times.Created = FileTimeToLocalDateTime(created);
    Times.Written = FileTimeToLocalDateTime(written);
    Times.Accessed = FileTimeToLocalDateTime(FromStatx(sx.stx_atime));
    if (Info)
        *Info = sx;
    return true;
}

void NowDates(std::uint32_t& Created, std::uint32_t& Written) {
    Created = Written = NowFileDate();
}

} // namespace

// ---- Search ------------------------------------------------------------

std::string TFoundFiles::Path(std::size_t I) const {
    const std::string_view F = Folder(I);
    const std::string_view N = Name(I);
    std::string P;
    P.reserve(F.size() + N.size());
    P.append(F).append(N);
    return P;
}

std::vector<std::string> TFoundFiles::Paths() const {
    std::vector<std::string> List;
    List.reserve(FFiles.size());
    for (std::size_t I = 0; I < FFiles.size(); ++I)
        List.push_back(Path(I));
    return List;
}

bool TFoundFiles::Add(std::string_view Folder, std::string_view Name) {
    constexpr std::size_t Most = UINT32_MAX;
    if (Name.find('\0') != std::string_view::npos || FNames.size() + Name.size() + 1 > Most)
        return false;
    if (FFolders.empty() || FFolders.back() != Folder) {
        if (FFolders.size() >= Most)
            return false;
        FFolders.emplace_back(Folder);
    }
    FFiles.push_back({std::uint32_t(FFolders.size() - 1), std::uint32_t(FNames.size())});
    FNames.append(Name).push_back('\0');
    return true;
}

bool TFoundFiles::Append(TFoundFiles&& Other) {
    constexpr std::size_t Most = UINT32_MAX;
    if (FNames.size() + Other.FNames.size() > Most ||
        FFolders.size() + Other.FFolders.size() > Most)
        return false;
    const auto FolderBase = std::uint32_t(FFolders.size());
    const auto NameBase = std::uint32_t(FNames.size());
    FFiles.reserve(FFiles.size() + Other.FFiles.size());
    for (const TFile& F : Other.FFiles)
        FFiles.push_back({FolderBase + F.Folder, NameBase + F.NameAt});
    FFolders.insert(FFolders.end(), std::make_move_iterator(Other.FFolders.begin()),
                    std::make_move_iterator(Other.FFolders.end()));
    FNames += Other.FNames;
    Other.Clear();
    return true;
}

void TFoundFiles::Reorder(const std::vector<std::size_t>& Order) {
    std::vector<TFile> Files;
    Files.reserve(Order.size());
    for (const std::size_t I : Order)
        if (I < FFiles.size())
            Files.push_back(FFiles[I]);
    FFiles = std::move(Files);
}

void TFoundFiles::Reserve(std::size_t Files, std::size_t NameBytes) {
    FFiles.reserve(Files);
    FNames.reserve(FNames.size() + NameBytes);
}

void TFoundFiles::Clear() {
    std::vector<TFile>().swap(FFiles);
    std::vector<std::string>().swap(FFolders);
    std::string().swap(FNames);
}

namespace {

// One folder of a search that reads its folders in parallel: what
// SearchFilesIn does in one folder before and after its recursion, kept
// until every folder is read, then joined in SearchFilesIn's order.
struct TWalkFolder {
    std::string Folder; // with its trailing '/'
    int Depth = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Above; // the folders on the path down
    bool Failed = false;
    int Error = 0;
    std::vector<std::unique_ptr<TWalkFolder>> Subs; // in the order entered
    std::string Files;              // its own names, in the order listed, each ending in 0
    std::size_t FileCount = 0;      // the names in Files
    std::vector<TSearchSkip> Skips; // its own names that are no regular files
};

// Reads one folder: its entries, the types SearchFilesIn would look up,
// and its sub-folders as folders still to read. The same look-ups as
// SearchFilesIn's, each once: a name that is both searched and a link is
// looked up once, not twice.
void ReadWalkFolder(TWalkFolder& W, const std::vector<std::string>& Exts) {
    std::vector<TFolderEntry> entries;
    std::pair<std::uint64_t, std::uint64_t> id;
    TSearchState state;
    state.Path = W.Above;
    switch (ReadFolder(W.Folder, state, entries, id, W.Error)) {
    case TFolderRead::Failed:
        W.Failed = true;
        return;
    case TFolderRead::OnPath:
        return;
    case TFolderRead::Read:
        break;
    }
    for (const TFolderEntry& entry : entries) {
        // SearchFilesIn enters a sub-folder with one level less, and one at
        // level 0 reads nothing.
        const bool AsFolder = entry.Name.front() != '.' && W.Depth > 1;
        const bool AsFile = ExtensionMatches(entry.Name, Exts);
        if (!AsFolder && !AsFile)
            continue;
        errno = 0;
        const unsigned type = TypeOf(W.Folder, entry);
        const int error = errno;
        if (AsFolder && type == S_IFDIR) {
            auto Sub = std::make_unique<TWalkFolder>();
            Sub->Folder = W.Folder + entry.Name + '/';
            Sub->Depth = W.Depth - 1;
            Sub->Above = W.Above;
            Sub->Above.push_back(id);
            W.Subs.push_back(std::move(Sub));
        }
        if (!AsFile)
            continue;
        if (type == S_IFREG) {
            W.Files.append(entry.Name).push_back('\0');
            ++W.FileCount;
        } else if (type != S_IFDIR) {
            W.Skips.push_back({W.Folder + entry.Name, false, type == 0 ? error : 0});
        }
    }
}

// The files and the bytes of their names (each with its zero) that the
// folders below W hold, W's own included.
void CountWalk(const TWalkFolder& W, std::size_t& Files, std::size_t& NameBytes) {
    Files += W.FileCount;
    NameBytes += W.Files.size();
    for (const auto& Sub : W.Subs)
        CountWalk(*Sub, Files, NameBytes);
}

// Sub-folders first, depth-first, then the folder's own files: the order
// of SearchFilesIn. Each folder's own names go as soon as they are joined.
int JoinWalk(TWalkFolder& W, TFoundFiles& List, std::vector<TSearchSkip>* Skipped) {
    if (W.Failed) {
        if (Skipped)
            Skipped->push_back({ExcludeTrailingPathDelimiter(W.Folder), true, W.Error});
        return 0;
    }
    int count = 0;
    for (const auto& Sub : W.Subs)
        count += JoinWalk(*Sub, List, Skipped);
    std::vector<TSearchSkip> Overflow;
    for (std::size_t At = 0; At < W.Files.size();) {
        const std::string_view Name(W.Files.data() + At);
        At += Name.size() + 1;
        if (List.Add(W.Folder, Name))
            ++count;
        else
            Overflow.push_back({W.Folder + std::string(Name), false, EOVERFLOW});
    }
    std::string().swap(W.Files);
    if (Skipped) {
        Skipped->insert(Skipped->end(), W.Skips.begin(), W.Skips.end());
        Skipped->insert(Skipped->end(), Overflow.begin(), Overflow.end());
    }
    return count;
}

// The folders still to read, and the threads that read them. The caller's
// thread reads too; a helper starts when more folders wait than threads are
// idle, up to MaxFolderReaders, once a folder read has waited. On a share
// every folder costs round trips, so reading siblings at once shortens the
// walk to about its depth in round trips.
class TFolderWalk {
public:
    static constexpr std::size_t MaxFolderReaders = 16;
    // A folder in the page cache is read in some tens of microseconds, one
    // of thousands of names in some hundreds; helpers start only once a
    // folder took longer (a share, a cold disk), so a local walk costs no
    // thread.
    static constexpr std::chrono::microseconds WaitedFolder{1000};

    TFolderWalk(const std::vector<std::string>& Exts, TFolderReaders Readers)
        : FExts(Exts), FWaited(Readers == TFolderReaders::Always) {}

    void Run(TWalkFolder& Top) {
        {
            std::lock_guard<std::mutex> Hold(FLock);
            FQueue.push_back(&Top);
            FPending = 1;
        }
        Work(false);
        for (std::thread& T : FThreads)
            T.join();
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    void Work(bool Helper) {
        std::unique_lock<std::mutex> Hold(FLock);
        if (Helper)
            --FStarting;
        for (;;) {
            ++FIdle;
            FChanged.wait(Hold, [&] { return !FQueue.empty() || FPending == 0; });
            --FIdle;
            if (FQueue.empty())
                return; // every folder is read
            TWalkFolder* W = FQueue.front();
            FQueue.pop_front();
            Hold.unlock();
            const auto Begin = std::chrono::steady_clock::now();
            try {
                ReadWalkFolder(*W, FExts);
            } catch (...) {
                // Kept for the caller, as an exception of the one-by-one
                // search would reach it; the sub-folders found go unread.
                Hold.lock();
                if (!FError)
                    FError = std::current_exception();
                W->Subs.clear();
                Hold.unlock();
            }
            const bool Waited = std::chrono::steady_clock::now() - Begin > WaitedFolder;
            Hold.lock();
            FWaited = FWaited || Waited;
            for (const auto& Sub : W->Subs)
                FQueue.push_back(Sub.get());
            FPending += W->Subs.size();
            --FPending;
            if (FPending == 0 || FQueue.size() > 1)
                FChanged.notify_all();
            else if (!FQueue.empty())
                FChanged.notify_one();
            // Under FLock: only a thread holding it starts helpers.
            while (FWaited && FQueue.size() > FIdle + FStarting + 1 &&
                   FThreads.size() + 1 < MaxFolderReaders) {
                try {
                    FThreads.emplace_back([this] { Work(true); });
                    ++FStarting; // until it takes the lock itself
                } catch (const std::system_error&) {
                    break;
                }
            }
        }
    }

    const std::vector<std::string>& FExts;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TWalkFolder*> FQueue;
    std::size_t FPending = 0; // folders queued or being read
    std::size_t FIdle = 0;
    std::size_t FStarting = 0; // helpers started that have not yet taken the lock
    std::vector<std::thread> FThreads;
    std::exception_ptr FError;
    bool FWaited; // a folder read waited: helpers may start
};

} // namespace

int SearchFiles(std::vector<std::string>& List, const std::string& Folder,
                std::vector<std::string> Exts, int Depth, std::vector<TSearchSkip>* Skipped,
                TFolderReaders Readers) {
    TFoundFiles Found;
    const int Count = SearchFiles(Found, Folder, std::move(Exts), Depth, Skipped, Readers);
    List.reserve(List.size() + Found.Size());
    for (std::size_t I = 0; I < Found.Size(); ++I)
        List.push_back(Found.Path(I));
    return Count;
}

int SearchFiles(TFoundFiles& List, const std::string& Folder, std::vector<std::string> Exts,
                int Depth, std::vector<TSearchSkip>* Skipped, TFolderReaders Readers) {
    // An empty name is no folder; the trailing delimiter would make it the
    // root of the whole file system.
    if (Folder.empty() || Depth < 1)
        return 0;
    TWalkFolder Top;
    Top.Folder = IncludeTrailingPathDelimiter(Folder);
    Top.Depth = Depth;
    TFolderWalk(Exts, Readers).Run(Top);
    // Room for every file at once: a list grown by doubling would hold up
    // to twice its size, and leave its smaller blocks as holes in the heap.
    std::size_t Files = 0, NameBytes = 0;
    CountWalk(Top, Files, NameBytes);
    List.Reserve(List.Size() + Files, NameBytes);
    return JoinWalk(Top, List, Skipped);
}

int SearchFilesIn(std::vector<std::string>& List, const std::string& Folder,
                  const std::vector<std::string>& Exts, int Depth, TSearchState& State) {
    TFoundFiles Found;
    const int Count = SearchFilesIn(Found, Folder, Exts, Depth, State);
    List.reserve(List.size() + Found.Size());
    for (std::size_t I = 0; I < Found.Size(); ++I)
        List.push_back(Found.Path(I));
    return Count;
}

int SearchFilesIn(TFoundFiles& List, const std::string& Folder,
                  const std::vector<std::string>& Exts, int Depth, TSearchState& State) {
    if (Depth < 1)
        return 0;
    const std::string f = IncludeTrailingPathDelimiter(Folder);
    std::vector<TFolderEntry> entries;
    std::pair<std::uint64_t, std::uint64_t> id;
    int error = 0;
    switch (ReadFolder(f, State, entries, id, error)) {
    case TFolderRead::Failed:
        if (State.Skipped)
            State.Skipped->push_back({ExcludeTrailingPathDelimiter(f), true, error});
        return 0;
    case TFolderRead::OnPath:
        // Reached through a link back to a folder above: entering it would
        // walk the same tree again, and again, to the depth limit.
        return 0;
    case TFolderRead::Read:
        break;
    }
    State.Path.push_back(id);
    int count = 0;

    // Sub-folders first, depth-first. Links to folders are followed.
    for (const TFolderEntry& entry : entries) {
        if (entry.Name.front() == '.')
            continue; // hidden folders are not entered
        if (TypeOf(f, entry) == S_IFDIR)
            count += SearchFilesIn(List, f + entry.Name, Exts, Depth - 1, State);
    }
    State.Path.pop_back();

    // Then the folder's own files, hidden ones included. Only regular files
    // count: a FIFO or device named "x.jpg" would block or mislead a reader,
    // so it is recorded as skipped, like a link that leads nowhere. Names
    // the list has no room for come last, as the parallel search has them.
    std::vector<TSearchSkip> overflow;
    for (const TFolderEntry& entry : entries) {
        if (!ExtensionMatches(entry.Name, Exts))
            continue;
        errno = 0;
        const unsigned type = TypeOf(f, entry);
        if (type == S_IFREG) {
            if (List.Add(f, entry.Name))
                ++count;
            else
                overflow.push_back({f + entry.Name, false, EOVERFLOW});
        } else if (type != S_IFDIR && State.Skipped) {
            State.Skipped->push_back({f + entry.Name, false, type == 0 ? errno : 0});
        }
    }
    if (State.Skipped)
        State.Skipped->insert(State.Skipped->end(), overflow.begin(), overflow.end());
    return count;
}

// ---- Special folders ---------------------------------------------------

std::string GetSpecialFolder(const std::string& Name) {
    if (Name == "Temp") {
        std::string temp = EnvOrEmpty("TMPDIR");
        if (temp.empty())
            temp = "/tmp";
        return IncludeTrailingPathDelimiter(temp);
    }
    if (Name == "Current") {
        std::vector<char> buffer(4096);
        while (!getcwd(buffer.data(), buffer.size())) {
            if (errno != ERANGE || buffer.size() > (1u << 20))
                return {};
            buffer.resize(buffer.size() * 2);
        }
        return buffer.data();
    }
    struct TUserDir {
        const char* Name;
        const char* Key;
        const char* Fallback;
    };
    static const TUserDir userDirs[] = {
        {"My Pictures", "XDG_PICTURES_DIR", "Pictures"}, {"Desktop", "XDG_DESKTOP_DIR", "Desktop"},
        {"Personal", "XDG_DOCUMENTS_DIR", "Documents"},  {"My Music", "XDG_MUSIC_DIR", "Music"},
        {"My Video", "XDG_VIDEOS_DIR", "Videos"},
    };
    for (const TUserDir& dir : userDirs) {
        if (Name != dir.Name)
            continue;
        const std::string home = HomeDir();
        std::string path = UserDir(dir.Key, home);
        if (path.empty() && !home.empty())
            path = IncludeTrailingPathDelimiter(home) + dir.Fallback;
        return path;
    }
    return {};
}

std::string GetSpecialFolderDir(const std::string& Name) {
    const std::string folder = GetSpecialFolder(Name);
    return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

std::string GetTempDir() {
    return GetSpecialFolderDir("Temp");
}

// ---- Path names --------------------------------------------------------

std::string IncludeTrailingPathDelimiter(const std::string& Path) {
    if (!Path.empty() && Path.back() == PathDelim)
        return Path;
    return Path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& Path) {
    if (!Path.empty() && Path.back() == PathDelim)
        return Path.substr(0, Path.size() - 1);
    return Path;
}

std::string LastPathName(const std::string& Path) {
    const std::string path = ExcludeTrailingPathDelimiter(Path);
    const std::size_t slash = path.rfind(PathDelim);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string("_") : name;
}

void SplitLastName(const std::string& Path, std::string& Base, std::string& Ext) {
    const std::string name = LastPathName(Path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        Base = name;
        Ext.clear();
    } else {
        Base = name.substr(0, dot);
        Ext = name.substr(dot + 1);
    }
}

std::string AppendSubDir(const std::string& Folder, const std::string& Sub) {
    std::string result = IncludeTrailingPathDelimiter(Folder);
    if (!Sub.empty())
        result += Sub + PathDelim;
    return result;
}

// ---- DOS date-times ----------------------------------------------------

std::uint32_t DateTimeToFileDate(double DateTime) {
    TDateTimeFields f;
    if (!DecodeDateTime(DateTime, f) || f.Year < 1980 || f.Year > 2107)
        return 0;
    const std::uint32_t date =
        (std::uint32_t(f.Year - 1980) << 9) | (std::uint32_t(f.Month) << 5) | std::uint32_t(f.Day);
    const std::uint32_t time = (std::uint32_t(f.Hour) << 11) | (std::uint32_t(f.Minute) << 5) |
                               std::uint32_t(f.Second / 2);
    return (date << 16) | time;
}

bool TryFileDateToDateTime(std::uint32_t FileDate, double& DateTime) {
    const std::uint32_t date = FileDate >> 16;
    const std::uint32_t time = FileDate & 0xFFFF;
    TDateTimeFields f;
    f.Year = static_cast<int>(date >> 9) + 1980;
    f.Month = static_cast<int>((date >> 5) & 0x0F);
    f.Day = static_cast<int>(date & 0x1F);
    f.Hour = static_cast<int>(time >> 11);
    f.Minute = static_cast<int>((time >> 5) & 0x3F);
    f.Second = static_cast<int>(time & 0x1F) * 2;
    return TryEncodeDateTime(f, DateTime);
}

double FileDateToDateTime(std::uint32_t FileDate) {
    double result = 0;
    return TryFileDateToDateTime(FileDate, result) ? result : 0.0;
}

std::uint32_t NowFileDate() {
    return DateTimeToFileDate(Now());
}

// ---- File times --------------------------------------------------------

double FileTimeToLocalDateTime(const TFileTime& Time) {
    return LocalDateTimeOf(
        Time.Seconds, static_cast<int>(std::min<std::uint32_t>(Time.Nanoseconds / 1000000, 999)));
}

bool GetHandleFileTimes(int Handle, TFileTimes& Times) {
    if (Handle < 0)
        return false;
    return TimesFromStatx(Handle, "", AT_EMPTY_PATH, Times);
}

bool GetHandleFileTimes(const TFileHandle& Handle, TFileTimes& Times) {
    return GetHandleFileTimes(Handle.Fd(), Times);
}

// By name the times are read without opening the file: statx never blocks
// (a FIFO would, on open) and works for folders and for files that another
// program holds locked.
bool GetFileTimes(const std::string& Name, TFileTimes& Times) {
    if (Name.empty())
        return false;
    return TimesFromStatx(AT_FDCWD, Name.c_str(), 0, Times);
}

bool GetFileTimesAndSize(const std::string& Name, TFileTimes& Times, std::int64_t& Size) {
    if (Name.empty())
        return false;
    TFileTimes times;
    struct statx info {};
    if (!TimesFromStatx(AT_FDCWD, Name.c_str(), 0, times, &info) || S_ISDIR(info.stx_mode))
        return false;
    Times = times;
    Size = static_cast<std::int64_t>(info.stx_size);
    return true;
}

bool GetHandleFileDates(int Handle, std::uint32_t& Created, std::uint32_t& Written) {
    TFileTimes times;
    if (!GetHandleFileTimes(Handle, times)) {
        NowDates(Created, Written);
        return false;
    }
    Created = DateTimeToFileDate(times.Created);
    Written = DateTimeToFileDate(times.Written);
    return true;
}

bool GetHandleFileDates(const TFileHandle& Handle, std::uint32_t& Created, std::uint32_t& Written) {
    return GetHandleFileDates(Handle.Fd(), Created, Written);
}

bool GetFileDates(const std::string& Name, std::uint32_t& Created, std::uint32_t& Written) {
    TFileTimes times;
    if (!GetFileTimes(Name, times)) {
        NowDates(Created, Written);
        return false;
    }
    Created = DateTimeToFileDate(times.Created);
    Written = DateTimeToFileDate(times.Written);
    return true;
}

bool GetFileDatesAndSize(const std::string& Name, std::uint32_t& Created, std::uint32_t& Written,
                         std::int64_t& Size) {
    TFileTimes times;
    if (!GetFileTimesAndSize(Name, times, Size)) {
        NowDates(Created, Written);
        return false;
    }
    Created = DateTimeToFileDate(times.Created);
    Written = DateTimeToFileDate(times.Written);
    return true;
}

// ---- The file's times after a write --------------------------------------

bool ParseMtimePolicy(std::string_view Text, TMtimePolicy& Policy) {
    if (Text == "now")
        Policy = TMtimePolicy::Now;
    else if (Text == "keep")
        Policy = TMtimePolicy::Keep;
    else if (Text == "photo")
        Policy = TMtimePolicy::Photo;
    else
        return false;
    return true;
}

const char* MtimePolicyName(TMtimePolicy Policy) {
    switch (Policy) {
    case TMtimePolicy::Keep:
        return "keep";
    case TMtimePolicy::Photo:
        return "photo";
    case TMtimePolicy::Now:
        break;
    }
    return "now";
}

bool GetHandleUtimes(int Handle, TFileUtimes& Times) {
    struct stat st {};
    if (Handle < 0 || ::fstat(Handle, &st) != 0)
        return false;
    Times.Accessed = {st.st_atim.tv_sec, static_cast<std::uint32_t>(st.st_atim.tv_nsec)};
    Times.Written = {st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
    return true;
}

bool GetHandleUtimes(const TFileHandle& Handle, TFileUtimes& Times) {
    return GetHandleUtimes(Handle.Fd(), Times);
}

namespace {

timespec ToTimespec(const TFileTime& Time) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(Time.Seconds);
    ts.tv_nsec = static_cast<long>(std::min<std::uint32_t>(Time.Nanoseconds, 999999999));
    return ts;
}

} // namespace

bool SetHandleUtimes(int Handle, const TFileUtimes& Times) {
    const timespec times[2] = {ToTimespec(Times.Accessed), ToTimespec(Times.Written)};
    return Handle >= 0 && ::futimens(Handle, times) == 0;
}

bool SetHandleUtimes(const TFileHandle& Handle, const TFileUtimes& Times) {
    return SetHandleUtimes(Handle.Fd(), Times);
}

bool LocalFieldsToFileTime(const TDateTimeFields& Local, TFileTime& Time) {
    double check = 0;
    if (!TryEncodeDateTime(Local, check))
        return false;
    tm t{};
    t.tm_year = Local.Year - 1900;
    t.tm_mon = Local.Month - 1;
    t.tm_mday = Local.Day;
    t.tm_hour = Local.Hour;
    t.tm_min = Local.Minute;
    t.tm_sec = Local.Second;
    t.tm_isdst = -1;
    const time_t seconds = std::mktime(&t);
    // -1 is both the error and 1969-12-31 23:59:59 UTC: only the second
    // reads back as the fields asked for.
    if (seconds == time_t(-1)) {
        tm back{};
        if (!localtime_r(&seconds, &back) || back.tm_year != Local.Year - 1900 ||
            back.tm_mon != Local.Month - 1 || back.tm_mday != Local.Day ||
            back.tm_hour != Local.Hour || back.tm_min != Local.Minute ||
            back.tm_sec != Local.Second)
            return false;
    }
    Time = TFileTime{static_cast<std::int64_t>(seconds), 0};
    return true;
}

std::string UserConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

std::string UserStateHome() {
    return XdgHome("XDG_STATE_HOME", ".local/state");
}
