// datrelle-cli set: writes one date into every listed file, as the main
// window's "日付を変更" does for its selected rows, then prints what the
// files hold.
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"
#include "util/MyFileUty.h"

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace {

struct TTarget {
    std::string Path;
    bool Named; // given as a file operand: reported when it is not listed
};

struct TWritten {
    std::string Path;
    int Slot; // TDiskSync slot, -1 when already synced by itself
};

} // namespace

int RunSet(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, true, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    // Every usage error is found before the first file is touched.
    if (!Args.HasDate)
        return UsageError("set needs --date \"YYYY:MM:DD HH:MM:SS\"");
    ExifDateTime NewDate;
    if (!ParseNewDateText(Args.Date, NewDate))
        return UsageError("'" + Args.Date +
                          "' is not a real date and time in the form YYYY:MM:DD HH:MM:SS");
    if (Args.Operands.empty())
        return UsageError("set needs at least one PATH");
    const std::string T = NewDateText(NewDate);

    // A closed output must not end the run between a write and its sync.
    std::signal(SIGPIPE, SIG_IGN);

    TLineOutput Out;
    int Failed = 0;
    std::vector<TTarget> Targets;
    {
        TProgress Quiet("set", 0);
        for (const std::string& Path : Args.Operands) {
            struct stat St {};
            if (::stat(Path.c_str(), &St) != 0) {
                ReportFile(Quiet, Out, Path, "no such file or folder");
                ++Failed;
            } else if (S_ISDIR(St.st_mode)) {
                std::vector<std::string> Found;
                std::vector<TSearchSkip> Skipped;
                SearchFiles(Found, Path, {".jpg"}, Args.Depth, &Skipped);
                for (const TSearchSkip& Skip : Skipped) {
                    ReportFile(Quiet, Out, Skip.Path, SearchSkipText(Skip));
                    ++Failed;
                }
                for (std::string& F : Found)
                    Targets.push_back(TTarget{std::move(F), false});
            } else {
                Targets.push_back(TTarget{Path, true});
            }
        }
    }

    ExifInfo Info;
    InitExifInfo(Info);
    TDiskSync Sync;
    std::vector<TWritten> Written;
    TProgress Progress("set", Targets.size());
    TDatenOffset Rec;
    TDateTexts Texts;
    for (std::size_t I = 0; I < Targets.size(); ++I) {
        Progress.Step(I);
        const TTarget& Target = Targets[I];
        if (!ReadPhotoFile(Target.Path, Info, Rec, Texts)) {
            // A file that could not be opened or read is named with the
            // true reason, from a folder too. Files of a folder that the
            // scan reads but would not list are not ours.
            if (Info.ReadError != 0) {
                ReportFile(Progress, Out, Target.Path, Info.ReadErrorText);
                ++Failed;
            } else if (Target.Named) {
                ReportFile(Progress, Out, Target.Path, "not an EXIF JPEG with a thumbnail");
                ++Failed;
            }
            continue;
        }
        int Slot = -1;
        // What the file holds after the write: read back through the
        // writer's handle, or, for a file not written, read again (a file
        // that cannot be opened keeps the dates read before).
        const TWriteResult R = WriteDates(Rec, T, Info, &Sync, &Slot, &Texts, Args.HardLinks);
        if (R.Wrote())
            Written.push_back(TWritten{Target.Path, Slot});
        if (R.Status == TWriteStatus::PartlyWritten) {
            // The other fields are written and read back; the one left
            // alone is named, and the exit status says the work is not whole.
            ReportFile(Progress, Out, Target.Path, R.Reason);
            ++Failed;
        } else if (!R.Ok()) {
            ReportFile(Progress, Out, Target.Path, R.Reason);
            ++Failed;
            ReloadDates(Rec, Info, Texts);
        }
        Out.Row(Target.Path, Texts);
    }
    Progress.Clear();
    Out.Flush();

    // Written files are on disk before the command reports done.
    if (!Sync.Commit()) {
        for (const TWritten& W : Written) {
            if (W.Slot >= 0 && Sync.Failed(W.Slot)) {
                ReportFile(Progress, Out, W.Path,
                           "I/O error (written, but not confirmed on disk: " +
                               Sync.ErrorText(W.Slot) + ")");
                ++Failed;
            }
        }
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
