// datrelle-cli list: the main window's folder scan, printed. What the scan
// could not read is named on standard error ("PATH: reason") and makes the
// exit status 1. With --all the scan reads every EXIF JPEG; with --why it
// prints, instead of the rows, why each ".jpg" it does not list is left
// out, on standard output as PATH<TAB>reason. With --camera only that
// camera's files are printed; the summary still counts what the folder
// holds.
#include "exif/CameraClock.h"
#include "exif/PhotoScan.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <cstdio>
#include <memory>

int RunList(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::List, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (const int Status = CheckOneFolder("list", Args))
        return Status;
    const std::string& Folder = Args.Operands[0];

    // One context and its work buffer for every file, as in the window.
    ExifInfo Info;
    InitExifInfo(Info);
    TLineOutput Out;
    // Shown from the first file on; until then (while what the search could
    // not look into is named) it has nothing to count.
    TProgress Quiet("list", 0);
    std::unique_ptr<TProgress> Progress;
    // Nothing is left out in silence: what the search could not look into,
    // and every file that could not be opened or read, is named with its
    // reason, and the exit status says the listing is not whole.
    TScanHooks Hooks = FolderScanHooks("list", Quiet, Out, Progress);
    MediaHooks(Args, Hooks);
    Hooks.Row = [&](TScanRow& Row) {
        if (!Args.Why && (!Args.HasCamera || SameCamera(Row.Camera, Args.Camera)))
            Out.Row(Row.Rec.FileName, Row.Texts);
    };
    Hooks.Skipped = [&](const TScanSkip& Skip) {
        if (Args.Why)
            Out.Why(std::string(Skip.Path), SkipReasonText(Skip.Reason, Skip.ErrorText));
        else if (Skip.Outcome == TScanOutcome::Unreadable)
            ReportFile(*Progress, Out, std::string(Skip.Path), std::string(Skip.ErrorText));
    };
    const TScanResult Scan = ScanPhotoFolder(Folder, Args.Depth, Info, Hooks, ReadingMode(Args));
    Progress->Clear();
    const bool OutputFailed = ReportOutputError(Out);
    DoneExifInfo(Info);
    std::fprintf(stderr, "%s\n", ScanSummaryLine(int(Scan.Listed), int(Scan.Found)).c_str());
    return OutputFailed || Scan.Unreadable > 0 ? 1 : 0;
}
