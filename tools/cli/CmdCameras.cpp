// datrelle-cli cameras: which cameras took the photos of a folder, and over
// what time, so that their clocks can be brought together. One line per
// camera key,
//
//   COUNT<TAB>FIRST<TAB>LAST<TAB>MAKE MODEL
//
// FIRST and LAST the earliest and latest DateTimeOriginal of its photos
// (empty when none of them holds a date there), most photos first; keys
// with the same count in byte order of the key. Photos without Make and
// Model share the empty key. With --all every EXIF JPEG counts, as for
// list. What the scan could not read is named on standard error as list
// names it, and makes the exit status 1.
#include "exif/PhotoScan.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

struct TCamera {
    std::size_t Count = 0;
    std::string First, Last; // empty until a photo with a date is seen
};

} // namespace

int RunCameras(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Cameras, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (const int Status = CheckOneFolder("cameras", Args))
        return Status;
    const std::string& Folder = Args.Operands[0];

    ExifInfo Info;
    InitExifInfo(Info);
    TLineOutput Out;
    TProgress Quiet("cameras", 0);
    std::unique_ptr<TProgress> Progress;
    std::map<std::string, TCamera> Cameras;
    TScanHooks Hooks = FolderScanHooks("cameras", Quiet, Out, Progress);
    MediaHooks(Args, Hooks);
    Hooks.Row = [&](TScanRow& Row) {
        TCamera& C = Cameras[Row.Camera];
        ++C.Count;
        // Real dates in this one form sort as their texts do.
        ExifDateTime D;
        const std::string& T = Row.Texts.Original;
        if (!ParseNewDateText(T, D))
            return;
        if (C.First.empty() || T < C.First)
            C.First = T;
        if (C.Last.empty() || T > C.Last)
            C.Last = T;
    };
    Hooks.Skipped = [&](const TScanSkip& Skip) {
        if (Skip.Outcome == TScanOutcome::Unreadable)
            ReportFile(*Progress, Out, std::string(Skip.Path), std::string(Skip.ErrorText));
    };
    const TScanResult Scan = ScanPhotoFolder(Folder, Args.Depth, Info, Hooks, ReadingMode(Args));
    if (Progress)
        Progress->Clear();
    DoneExifInfo(Info);

    std::vector<const std::pair<const std::string, TCamera>*> Order;
    for (const auto& Entry : Cameras)
        Order.push_back(&Entry);
    // The map gives byte order of the keys; a stable sort keeps it among
    // equal counts.
    std::stable_sort(Order.begin(), Order.end(), [](const auto* A, const auto* B) {
        return A->second.Count > B->second.Count;
    });
    for (const auto* Entry : Order)
        Out.Camera(Entry->second.Count, Entry->second.First, Entry->second.Last, Entry->first);
    const bool OutputFailed = ReportOutputError(Out);
    return OutputFailed || Scan.Unreadable > 0 ? 1 : 0;
}
