// datrelle-cli list: the main window's folder scan, printed.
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
    SearchFiles(Paths, Folder, {".jpg"}, Args.Depth);

    // One context and its work buffer for every file, as in the window.
    ExifInfo Info;
    InitExifInfo(Info);
    TLineOutput Out;
    TProgress Progress("list", Paths.size());
    int Listed = 0;
    TDatenOffset Rec;
    TDateTexts Texts;
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        Progress.Step(I);
        if (!ReadPhotoFile(Paths[I], Info, Rec, Texts))
            continue;
        Out.Row(Paths[I], Texts);
        ++Listed;
    }
    Progress.Clear();
    const bool OutputFailed = ReportOutputError(Out);
    DoneExifInfo(Info);
    std::fprintf(stderr, "%s\n", ScanSummaryLine(Listed, int(Paths.size())).c_str());
    return OutputFailed ? 1 : 0;
}
