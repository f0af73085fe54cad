// datrelle-cli list: the main window's folder scan, printed. What the scan
// could not read is named on standard error ("PATH: reason") and makes the
// exit status 1.
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"
#include "util/MyFileUty.h"

#include <cstdio>
#include <sys/stat.h>

int RunList(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, false, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (Args.Operands.size() != 1)
        return UsageError(Args.Operands.empty() ? "list needs a FOLDER" : "list takes one FOLDER");
    const std::string& Folder = Args.Operands[0];
    struct stat St {};
    if (::stat(Folder.c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
        return UsageError("'" + Folder + "' is not a folder");

    std::vector<std::string> Paths;
    std::vector<TSearchSkip> Skipped;
    SearchFiles(Paths, Folder, {".jpg"}, Args.Depth, &Skipped);

    // One context and its work buffer for every file, as in the window.
    ExifInfo Info;
    InitExifInfo(Info);
    TLineOutput Out;
    TProgress Progress("list", Paths.size());
    // Nothing is left out in silence: what the search could not look into,
    // and every file that could not be opened or read, is named with its
    // reason, and the exit status says the listing is not whole.
    int Unread = 0;
    for (const TSearchSkip& Skip : Skipped) {
        ReportFile(Progress, Out, Skip.Path, SearchSkipText(Skip));
        ++Unread;
    }
    int Listed = 0;
    TDatenOffset Rec;
    TDateTexts Texts;
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        Progress.Step(I);
        if (!ReadPhotoFile(Paths[I], Info, Rec, Texts)) {
            if (Info.ReadError != 0) {
                ReportFile(Progress, Out, Paths[I], Info.ReadErrorText);
                ++Unread;
            }
            continue;
        }
        Out.Row(Paths[I], Texts);
        ++Listed;
    }
    Progress.Clear();
    const bool OutputFailed = ReportOutputError(Out);
    DoneExifInfo(Info);
    std::fprintf(stderr, "%s\n", ScanSummaryLine(Listed, int(Paths.size())).c_str());
    return OutputFailed || Unread > 0 ? 1 : 0;
}
