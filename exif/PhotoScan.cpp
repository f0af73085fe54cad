#include "exif/PhotoScan.h"

#include "exif/CameraClock.h"
#include "exif/ImageDates.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/Shots.h"
#include "exif/XmpSidecar.h"
#include "platform/HeadReadAhead.h"
#include "platform/OrderedPool.h"
#include "platform/TJPEGImage.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>
#include <unistd.h>

const std::vector<std::string>& MediaExtensions() {
    static const std::vector<std::string> Exts = [] {
        std::vector<std::string> E{".jpg"};
        E.insert(E.end(), VideoExtensions.begin(), VideoExtensions.end());
        E.insert(E.end(), ImageExtensions.begin(), ImageExtensions.end());
        E.push_back(".thm");
        E.insert(E.end(), RawExtensions.begin(), RawExtensions.end());
        return E;
    }();
    return Exts;
}

std::size_t FindPhotoFiles(TFoundFiles& Files, const std::string& Folder, int Depth,
                           std::vector<TSearchSkip>* Skipped, bool Media) {
    Files.Clear();
    std::vector<std::string> Exts{".jpg"};
    if (Media) {
        Exts = MediaExtensions();
        Exts.push_back(".xmp");
    }
    SearchFiles(Files, Folder, Exts, Depth, Skipped);
    if (!Media)
        return Files.Size();
    // A ".thm" file belongs to the video beside it; alone it is no photo.
    Files.KeepIf([&](std::size_t I) {
        if (!IsThmPath(Files.Name(I)))
            return true;
        return !VideoOfThm(Files.Path(I)).empty();
    });
    // A sidecar stands beside a file of its shot; alone it is none.
    std::set<std::string> Shots;
    for (std::size_t I = 0; I < Files.Size(); ++I)
        if (!IsXmpPath(Files.Name(I)))
            Shots.insert(ShotKeyOf(Files.Path(I)));
    Files.KeepIf([&](std::size_t I) {
        return !IsXmpPath(Files.Name(I)) || Shots.find(ShotKeyOf(Files.Path(I))) != Shots.end();
    });
    KeepShotsTogether(Files);
    return Files.Size();
}

std::vector<std::string> FindPhotoFiles(const std::string& Folder, int Depth,
                                        std::vector<TSearchSkip>* Skipped, bool Media) {
    TFoundFiles Files;
    FindPhotoFiles(Files, Folder, Depth, Skipped, Media);
    return Files.Paths();
}

TScanResult ScanPhotoFolder(const std::string& Folder, int Depth, ExifInfo& Info,
                            const TScanHooks& Hooks, TExifMode Mode) {
    std::vector<TSearchSkip> Unsearched;
    TFoundFiles Files;
    FindPhotoFiles(Files, Folder, Depth, &Unsearched, Hooks.Media);
    if (Hooks.Unsearched)
        for (const TSearchSkip& Skip : Unsearched)
            Hooks.Unsearched(Skip);
    TScanResult Result = ScanPhotoFiles(Files, Info, Hooks, Mode);
    Result.Unreadable += Unsearched.size();
    return Result;
}

namespace {

// Reading and parsing the head of a photo in the page cache takes some tens
// of microseconds; a read that takes longer waited for the disk or the
// share (a cold SSD takes some hundreds, a share a round trip per request).
constexpr std::chrono::microseconds WaitedRead{150};
// Two in a row: one alone may be a page fault or another program's turn.
constexpr std::size_t WaitedReadsForPool = 2;

// What reading one file gave, before any hook saw it: enough to hand it
// on, and to count it, exactly as the scan does.
struct TFileRead {
    enum class TCount { None, Listed, Unreadable, NotExif, Unlisted };
    TCount Count = TCount::None;
    TScanRow Row; // Listed
    TScanOutcome Outcome = TScanOutcome::NotListed;
    TSkipReason Reason = TSkipReason::None;
    int Error = 0;
    std::string ErrorText;
};

// Reads Path (the K-th file) through Info: the one step of a scan that
// touches the file, the same whether the scan's own thread or a reader of
// its pool runs it.
void ReadScanFile(const std::string& Path, std::size_t K, ExifInfo& Info, const TScanHooks& Hooks,
                  TExifMode Mode, TFileRead& Out) {
    Out.Row.Index = K;
    const bool Raw = Hooks.Media && IsRawPath(Path);
    const bool Image = Hooks.Media && IsImagePath(Path);
    const bool Sidecar = Hooks.Media && IsXmpPath(Path);
    if (Raw || Image || Sidecar || (Hooks.Media && IsVideoPath(Path))) {
        TScanRow& Row = Out.Row;
        const bool Read =
            Raw     ? ReadRawFile(Path, Row.Rec, Row.Texts, Row.Camera, Out.Reason, Out.Error,
                                  Out.ErrorText)
            : Image ? ReadImageFile(Path, Row.Rec, Row.Texts, Row.Camera, Out.Reason, Out.Error,
                                    Out.ErrorText)
            : Sidecar
                ? ReadSidecarFile(Path, Row.Rec, Row.Texts, Out.Reason, Out.Error, Out.ErrorText)
                : ReadVideoFile(Path, Hooks.VideoClock, Row.Rec, Row.Texts, Row.Camera, Out.Reason,
                                Out.Error, Out.ErrorText);
        if (Read) {
            Out.Count = TFileRead::TCount::Listed;
        } else if (Out.Error != 0) {
            Out.Outcome = TScanOutcome::Unreadable;
            Out.Count = TFileRead::TCount::Unreadable;
        }
        return;
    }
    // A video's ".thm" is a small EXIF JPEG, most often without a
    // thumbnail of its own.
    const TExifMode FileMode = Hooks.Media && IsThmPath(Path) ? TExifMode::AllExif : Mode;
    if (ReadPhotoFile(Path, Info, Out.Row.Rec, Out.Row.Texts, &Out.Row.Thumb, FileMode, Hooks.Keep,
                      &Out.Row.Kept)) {
        Out.Row.Camera = CameraKeyOf(Info);
        Out.Count = TFileRead::TCount::Listed;
        return;
    }
    Out.Reason = Info.Skip;
    if (Info.ReadError != 0) {
        Out.Outcome = TScanOutcome::Unreadable;
        Out.Error = Info.ReadError;
        Out.ErrorText = Info.ReadErrorText;
        Out.Count = TFileRead::TCount::Unreadable;
    } else {
        Out.Count =
            IsNotExifJpeg(Info.Skip) ? TFileRead::TCount::NotExif : TFileRead::TCount::Unlisted;
    }
}

// Counts what was read of Path and hands it to its hook.
void HandOn(const std::string& Path, TFileRead& Read, const TScanHooks& Hooks,
            TScanResult& Result) {
    switch (Read.Count) {
    case TFileRead::TCount::Listed:
        ++Result.Listed;
        if (Hooks.Row)
            Hooks.Row(Read.Row);
        return;
    case TFileRead::TCount::Unreadable:
        ++Result.Unreadable;
        break;
    case TFileRead::TCount::NotExif:
        ++Result.NotExif;
        break;
    case TFileRead::TCount::Unlisted:
        ++Result.Unlisted;
        break;
    case TFileRead::TCount::None:
        break;
    }
    if (!Hooks.Skipped)
        return;
    TScanSkip Skip;
    Skip.Index = Read.Row.Index;
    Skip.Path = Path;
    Skip.Outcome = Read.Outcome;
    Skip.Reason = Read.Reason;
    if (Read.Outcome == TScanOutcome::Unreadable) {
        Skip.Error = Read.Error;
        Skip.ErrorText = Read.ErrorText;
    }
    Hooks.Skipped(Skip);
}

// Where the pool's readers open their files. On a share every component of
// a path is a round trip of its own (a lookup, when the client does not
// cache names), so a photo three folders down costs four before its open.
// A reader therefore opens a photo by its name alone, in its folder: each
// reader thread has a working folder of its own (unshare(CLONE_FS)), and
// enters the photo's folder through a handle opened once per folder for
// the whole pool (O_PATH: it reads nothing). The handles of the folders
// the scan has passed are closed; at most MaxFolders are open at a time.
// A reader that cannot have a working folder of its own (the caller's
// thread when no reader thread could start, a system that refuses it), or
// whose folder cannot be opened, opens by the whole path, as the scan does.
class TReaderFolders {
public:
    static constexpr std::size_t MaxFolders = 256;

    TReaderFolders() : FCwd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~TReaderFolders() {
        for (const auto& [Folder, Entry] : FOpen)
            ::close(Entry.Fd);
        if (FCwd >= 0)
            ::close(FCwd);
    }
    TReaderFolders(const TReaderFolders&) = delete;
    TReaderFolders& operator=(const TReaderFolders&) = delete;

    // For a reader thread, once: a working folder of its own.
    bool OwnWorkingFolder() const { return FCwd >= 0 && ::unshare(CLONE_FS) == 0; }

    // Makes Folder the calling reader's working folder (K: the index of the
    // file it reads there); false when it cannot, with the working folder
    // that of the process again, so a whole path means what it means to
    // the caller.
    bool Enter(const std::string& Folder, std::size_t K) {
        {
            std::lock_guard<std::mutex> Hold(FLock);
            if (const auto It = FOpen.find(Folder); It != FOpen.end()) {
                It->second.Last = std::max(It->second.Last, K);
                if (::fchdir(It->second.Fd) == 0)
                    return true;
            }
        }
        // Opened outside the lock: its round trips must not hold up the
        // other readers.
        const int Fd = ::openat(FCwd, Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::lock_guard<std::mutex> Hold(FLock);
        if (Fd < 0) {
            ::fchdir(FCwd);
            return false;
        }
        auto [It, Added] = FOpen.try_emplace(Folder, TEntry{Fd, K});
        if (!Added)
            ::close(Fd); // another reader was first
        It->second.Last = std::max(It->second.Last, K);
        const bool Entered = ::fchdir(It->second.Fd) == 0;
        if (!Entered)
            ::fchdir(FCwd);
        // The working folder holds its own reference: a handle can go.
        while (FOpen.size() > MaxFolders) {
            auto Oldest = FOpen.begin();
            for (auto J = FOpen.begin(); J != FOpen.end(); ++J)
                if (J->second.Last < Oldest->second.Last)
                    Oldest = J;
            ::close(Oldest->second.Fd);
            FOpen.erase(Oldest);
        }
        return Entered;
    }

    // Back to the process's working folder, for a whole path.
    void Leave() const {
        if (FCwd >= 0)
            ::fchdir(FCwd);
    }

private:
    struct TEntry {
        int Fd;
        std::size_t Last; // the last file index read in the folder
    };
    const int FCwd; // the process's working folder
    std::mutex FLock;
    std::map<std::string, TEntry> FOpen;
};

// Whether ReadScanFile reads Path as an EXIF JPEG (ReadPhotoFile): the files
// that a pool's reader opens by name in their folder. The readers of the
// other containers get the whole path.
bool ReadsAsPhoto(const std::string& Path, const TScanHooks& Hooks) {
    return !Hooks.Media ||
           !(IsRawPath(Path) || IsImagePath(Path) || IsXmpPath(Path) || IsVideoPath(Path));
}

// The files of a scan as the caller holds them: whole paths, or the lean
// list of a search, whose paths are put together as the scan comes to them
// (by the readers of a pool too: Path is safe from several threads).
class TWholePaths {
public:
    explicit TWholePaths(std::span<const std::string> Paths) : FPaths(Paths) {}
    std::size_t Size() const { return FPaths.size(); }
    const std::string& Path(std::size_t K) const { return FPaths[K]; }

private:
    std::span<const std::string> FPaths;
};

class TFoundPaths {
public:
    explicit TFoundPaths(const TFoundFiles& Files) : FFiles(Files) {}
    std::size_t Size() const { return FFiles.Size(); }
    std::string Path(std::size_t K) const { return FFiles.Path(K); }

private:
    const TFoundFiles& FFiles;
};

// Files From .. end read by a pool: each reader its own work buffer and
// working folder, the hooks in the caller's thread in file order.
template <class TPaths>
TScanResult ScanWithReaders(const TPaths& Paths, std::size_t From, const TScanHooks& Hooks,
                            TExifMode Mode, TScanResult Result) {
    const std::size_t Min = Hooks.Readers == AdaptiveScanReaders ? MinScanReaders : Hooks.Readers;
    const std::size_t Max = Hooks.Readers == AdaptiveScanReaders ? MaxScanReaders : Hooks.Readers;
    struct TReader {
        bool Made = false;
        bool OwnFolder = false; // a working folder of its own
        std::string Folder;     // the folder it is in, empty: the process's
        ExifInfo Info;
    };
    // Each made by the reader that uses it: a pool that needs few readers
    // allocates few buffers.
    std::vector<TReader> Readers(Max);
    TReaderFolders Folders;
    const std::thread::id Caller = std::this_thread::get_id();
    const auto Read = [&](std::size_t Worker, std::size_t Index, TFileRead& Out) {
        TReader& R = Readers[Worker];
        if (!R.Made) {
            InitExifInfo(R.Info);
            R.Made = true;
            R.OwnFolder = std::this_thread::get_id() != Caller && Folders.OwnWorkingFolder();
        }
        const std::size_t K = From + Index;
        const std::string& Path = Paths.Path(K);
        const std::size_t Slash = Path.rfind('/');
        if (R.OwnFolder && Slash != std::string::npos && Slash + 1 < Path.size() &&
            ReadsAsPhoto(Path, Hooks)) {
            const std::string Folder = Slash == 0 ? std::string("/") : Path.substr(0, Slash);
            if (Folder == R.Folder || Folders.Enter(Folder, K)) {
                R.Folder = Folder;
                ReadScanFile(Path.substr(Slash + 1), K, R.Info, Hooks, Mode, Out);
                if (Out.Count == TFileRead::TCount::Listed)
                    Out.Row.Rec.FileName = Path;
                return;
            }
            R.Folder.clear();
        } else if (R.OwnFolder && !R.Folder.empty()) {
            Folders.Leave();
            R.Folder.clear();
        }
        ReadScanFile(Path, K, R.Info, Hooks, Mode, Out);
    };
    TOrderedPool<TFileRead> Pool(Paths.Size() - From, Read, Min, Max);
    for (std::size_t K = From; K < Paths.Size(); ++K) {
        if (Hooks.Pump && !Hooks.Pump(K)) {
            Result.Stopped = true;
            break;
        }
        HandOn(Paths.Path(K), Pool.Take(K - From), Hooks, Result);
    }
    // The readers end the files at hand before their buffers go.
    Pool.Stop();
    return Result;
}

template <class TPaths>
TScanResult ScanPaths(const TPaths& Paths, ExifInfo& Info, const TScanHooks& Hooks,
                      TExifMode Mode) {
    TScanResult Result;
    Result.Found = Paths.Size();
    if (Hooks.Started)
        Hooks.Started(Result.Found);
    if (Hooks.Readers != 1 && Hooks.Readers != AdaptiveScanReaders && Paths.Size() > 1)
        return ScanWithReaders(Paths, 0, Hooks, Mode, Result);
    // Adaptive: one file after another for as long as the files come at
    // the speed of parsing them; the pool from the file after the second
    // read in a row that waited (the pool reads the heads itself, so it
    // needs no reading ahead, and none runs before it either).
    const bool Adaptive = Hooks.Readers == AdaptiveScanReaders;
    THeadReadAhead Ahead(
        Paths.Size(), [&Paths](std::size_t K) { return std::string(Paths.Path(K)); },
        Adaptive ? 0 : Hooks.ReadAhead);
    std::size_t Waited = 0;
    for (std::size_t K = 0; K < Paths.Size(); ++K) {
        if (Hooks.Pump && !Hooks.Pump(K)) {
            Result.Stopped = true;
            break;
        }
        const std::string& Path = Paths.Path(K);
        if (!Adaptive && Hooks.ReadAhead > 0 && !Ahead.Started() && K % Hooks.ReadAhead == 0 &&
            (Hooks.ReadAheadAlways ||
             THeadReadAhead::HeadCached(Path) == THeadReadAhead::TCached::No))
            Ahead.Start(K);
        Ahead.Reached(K);
        const auto Begin =
            Adaptive ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        TFileRead Read;
        ReadScanFile(Path, K, Info, Hooks, Mode, Read);
        if (Adaptive)
            Waited = std::chrono::steady_clock::now() - Begin > WaitedRead ? Waited + 1 : 0;
        HandOn(Path, Read, Hooks, Result);
        if (Waited == WaitedReadsForPool && K + 2 < Paths.Size())
            return ScanWithReaders(Paths, K + 1, Hooks, Mode, Result);
    }
    return Result;
}

} // namespace

TScanResult ScanPhotoFiles(std::span<const std::string> Paths, ExifInfo& Info,
                           const TScanHooks& Hooks, TExifMode Mode) {
    return ScanPaths(TWholePaths(Paths), Info, Hooks, Mode);
}

TScanResult ScanPhotoFiles(const TFoundFiles& Files, ExifInfo& Info, const TScanHooks& Hooks,
                           TExifMode Mode) {
    return ScanPaths(TFoundPaths(Files), Info, Hooks, Mode);
}
