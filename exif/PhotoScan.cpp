#include "exif/PhotoScan.h"

#include "exif/CameraClock.h"
#include "exif/ImageDates.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/Shots.h"
#include "exif/XmpSidecar.h"
#include "platform/HeadReadAhead.h"
#include "platform/TJPEGImage.h"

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

TScanResult ScanPhotoFiles(std::span<const std::string> Paths, ExifInfo& Info,
                           const TScanHooks& Hooks, TExifMode Mode) {
    TScanResult Result;
    Result.Found = Paths.size();
    if (Hooks.Started)
        Hooks.Started(Result.Found);
    THeadReadAhead Ahead(Paths, Hooks.ReadAhead);
    for (std::size_t K = 0; K < Paths.size(); ++K) {
        if (Hooks.Pump && !Hooks.Pump(K)) {
            Result.Stopped = true;
            break;
        }
        if (Hooks.ReadAhead > 0 && !Ahead.Started() && K % Hooks.ReadAhead == 0 &&
            (Hooks.ReadAheadAlways ||
             THeadReadAhead::HeadCached(Paths[K]) == THeadReadAhead::TCached::No))
            Ahead.Start(K);
        Ahead.Reached(K);
        TScanRow Row;
        Row.Index = K;
        const bool Raw = Hooks.Media && IsRawPath(Paths[K]);
        const bool Image = Hooks.Media && IsImagePath(Paths[K]);
        const bool Sidecar = Hooks.Media && IsXmpPath(Paths[K]);
        if (Raw || Image || Sidecar || (Hooks.Media && IsVideoPath(Paths[K]))) {
            TScanSkip Skip;
            int Error = 0;
            std::string ErrorText;
            const bool Read =
                Raw     ? ReadRawFile(Paths[K], Row.Rec, Row.Texts, Row.Camera, Skip.Reason, Error,
                                      ErrorText)
                : Image ? ReadImageFile(Paths[K], Row.Rec, Row.Texts, Row.Camera, Skip.Reason,
                                        Error, ErrorText)
                : Sidecar
                    ? ReadSidecarFile(Paths[K], Row.Rec, Row.Texts, Skip.Reason, Error, ErrorText)
                    : ReadVideoFile(Paths[K], Hooks.VideoClock, Row.Rec, Row.Texts, Row.Camera,
                                    Skip.Reason, Error, ErrorText);
            if (Read) {
                ++Result.Listed;
                if (Hooks.Row)
                    Hooks.Row(Row);
                continue;
            }
            Skip.Index = K;
            Skip.Path = Paths[K];
            if (Error != 0) {
                Skip.Outcome = TScanOutcome::Unreadable;
                Skip.Error = Error;
                Skip.ErrorText = ErrorText;
                ++Result.Unreadable;
            }
            if (Hooks.Skipped)
                Hooks.Skipped(Skip);
            continue;
        }
        // A video's ".thm" is a small EXIF JPEG, most often without a
        // thumbnail of its own.
        const TExifMode FileMode = Hooks.Media && IsThmPath(Paths[K]) ? TExifMode::AllExif : Mode;
        if (!ReadPhotoFile(Paths[K], Info, Row.Rec, Row.Texts, &Row.Thumb, FileMode, Hooks.Keep,
                           &Row.Kept)) {
            TScanSkip Skip;
            Skip.Index = K;
            Skip.Path = Paths[K];
            Skip.Reason = Info.Skip;
            if (Info.ReadError != 0) {
                Skip.Outcome = TScanOutcome::Unreadable;
                Skip.Error = Info.ReadError;
                Skip.ErrorText = Info.ReadErrorText;
                ++Result.Unreadable;
            } else if (IsNotExifJpeg(Info.Skip)) {
                ++Result.NotExif;
            } else {
                ++Result.Unlisted;
            }
            if (Hooks.Skipped)
                Hooks.Skipped(Skip);
            continue;
        }
        Row.Camera = CameraKeyOf(Info);
        ++Result.Listed;
        if (Hooks.Row)
            Hooks.Row(Row);
    }
    return Result;
}
