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

#include <chrono>
#include <set>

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

std::vector<std::string> FindPhotoFiles(const std::string& Folder, int Depth,
                                        std::vector<TSearchSkip>* Skipped, bool Media) {
    std::vector<std::string> Paths;
    std::vector<std::string> Exts{".jpg"};
    if (Media) {
        Exts = MediaExtensions();
        Exts.push_back(".xmp");
    }
    SearchFiles(Paths, Folder, Exts, Depth, Skipped);
    if (!Media)
        return Paths;
    // A ".thm" file belongs to the video beside it; alone it is no photo.
    std::erase_if(Paths,
                  [](const std::string& P) { return IsThmPath(P) && VideoOfThm(P).empty(); });
    // A sidecar stands beside a file of its shot; alone it is none.
    std::set<std::string> Shots;
    for (const std::string& P : Paths)
        if (!IsXmpPath(P))
            Shots.insert(ShotKeyOf(P));
    std::erase_if(Paths, [&](const std::string& P) {
        return IsXmpPath(P) && Shots.find(ShotKeyOf(P)) == Shots.end();
    });
    KeepShotsTogether(Paths);
    return Paths;
}

TScanResult ScanPhotoFolder(const std::string& Folder, int Depth, ExifInfo& Info,
                            const TScanHooks& Hooks, TExifMode Mode) {
    std::vector<TSearchSkip> Unsearched;
    const std::vector<std::string> Paths = FindPhotoFiles(Folder, Depth, &Unsearched, Hooks.Media);
    if (Hooks.Unsearched)
        for (const TSearchSkip& Skip : Unsearched)
            Hooks.Unsearched(Skip);
    TScanResult Result = ScanPhotoFiles(Paths, Info, Hooks, Mode);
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

// Files From .. end read by a pool: each reader its own work buffer, the
// hooks in the caller's thread in file order.
TScanResult ScanWithReaders(std::span<const std::string> Paths, std::size_t From,
                            const TScanHooks& Hooks, TExifMode Mode, TScanResult Result) {
    const std::size_t Min = Hooks.Readers == AdaptiveScanReaders ? MinScanReaders : Hooks.Readers;
    const std::size_t Max = Hooks.Readers == AdaptiveScanReaders ? MaxScanReaders : Hooks.Readers;
    // Made by the reader that uses it: a pool that needs few readers
    // allocates few buffers.
    std::vector<ExifInfo> Infos(Max);
    std::vector<char> Made(Max, 0);
    const auto Read = [&](std::size_t Worker, std::size_t K, TFileRead& Out) {
        ExifInfo& Info = Infos[Worker];
        if (!Made[Worker]) {
            InitExifInfo(Info);
            Made[Worker] = 1;
        }
        ReadScanFile(Paths[From + K], From + K, Info, Hooks, Mode, Out);
    };
    TOrderedPool<TFileRead> Pool(Paths.size() - From, Read, Min, Max);
    for (std::size_t K = From; K < Paths.size(); ++K) {
        if (Hooks.Pump && !Hooks.Pump(K)) {
            Result.Stopped = true;
            break;
        }
        HandOn(Paths[K], Pool.Take(K - From), Hooks, Result);
    }
    // The readers end the files at hand before the buffers go.
    Pool.Stop();
    return Result;
}

} // namespace

TScanResult ScanPhotoFiles(std::span<const std::string> Paths, ExifInfo& Info,
                           const TScanHooks& Hooks, TExifMode Mode) {
    TScanResult Result;
    Result.Found = Paths.size();
    if (Hooks.Started)
        Hooks.Started(Result.Found);
    if (Hooks.Readers != 1 && Hooks.Readers != AdaptiveScanReaders && Paths.size() > 1)
        return ScanWithReaders(Paths, 0, Hooks, Mode, Result);
    // Adaptive: one file after another for as long as the files come at
    // the speed of parsing them; the pool from the file after the second
    // read in a row that waited (the pool reads the heads itself, so it
    // needs no reading ahead, and none runs before it either).
    const bool Adaptive = Hooks.Readers == AdaptiveScanReaders;
    THeadReadAhead Ahead(Paths, Adaptive ? 0 : Hooks.ReadAhead);
    std::size_t Waited = 0;
    for (std::size_t K = 0; K < Paths.size(); ++K) {
        if (Hooks.Pump && !Hooks.Pump(K)) {
            Result.Stopped = true;
            break;
        }
        if (!Adaptive && Hooks.ReadAhead > 0 && !Ahead.Started() && K % Hooks.ReadAhead == 0 &&
            (Hooks.ReadAheadAlways ||
             THeadReadAhead::HeadCached(Paths[K]) == THeadReadAhead::TCached::No))
            Ahead.Start(K);
        Ahead.Reached(K);
        const auto Begin =
            Adaptive ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        TFileRead Read;
        ReadScanFile(Paths[K], K, Info, Hooks, Mode, Read);
        if (Adaptive)
            Waited = std::chrono::steady_clock::now() - Begin > WaitedRead ? Waited + 1 : 0;
        HandOn(Paths[K], Read, Hooks, Result);
        if (Waited == WaitedReadsForPool && K + 2 < Paths.size())
            return ScanWithReaders(Paths, K + 1, Hooks, Mode, Result);
    }
    return Result;
}
