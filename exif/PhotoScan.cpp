#include "exif/PhotoScan.h"

#include "exif/CameraClock.h"
#include "platform/HeadReadAhead.h"
#include "platform/TJPEGImage.h"

std::vector<std::string> FindPhotoFiles(const std::string& Folder, int Depth,
                                        std::vector<TSearchSkip>* Skipped) {
    std::vector<std::string> Paths;
    SearchFiles(Paths, Folder, {".jpg"}, Depth, Skipped);
    return Paths;
}

TScanResult ScanPhotoFolder(const std::string& Folder, int Depth, ExifInfo& Info,
                            const TScanHooks& Hooks, TExifMode Mode) {
    std::vector<TSearchSkip> Unsearched;
    const std::vector<std::string> Paths = FindPhotoFiles(Folder, Depth, &Unsearched);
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
        if (!ReadPhotoFile(Paths[K], Info, Row.Rec, Row.Texts, &Row.Thumb, Mode)) {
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
