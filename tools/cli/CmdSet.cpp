// datrelle-cli set: writes one date into every listed file, as the main
// window's "日付を変更" does for its selected rows, then prints what the
// files hold.
//
// The files are read by the scan, written by one write batch, and only
// then reported, in the order of the paths: each file that was not written
// whole has its "PATH: reason" line on standard error just before its line
// on standard output.
#include "exif/PhotoScan.h"
#include "exif/WriteBatch.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace {

struct TTarget {
    std::string Path;
    bool Named = false;  // given as a file operand: reported when it is not listed
    int Row = -1;        // its listed row, -1 when not listed
    std::string Problem; // why it was not listed, when that is to be said
};

struct TRow {
    TDatenOffset Rec;
    TDateTexts Texts;     // as the scan read them
    std::size_t File = 0; // the file's index in the write batch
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
    TProgress Quiet("set", 0);
    for (const std::string& Path : Args.Operands) {
        struct stat St {};
        if (::stat(Path.c_str(), &St) != 0) {
            ReportFile(Quiet, Out, Path, "no such file or folder");
            ++Failed;
        } else if (S_ISDIR(St.st_mode)) {
            std::vector<TSearchSkip> Skipped;
            std::vector<std::string> Found = FindPhotoFiles(Path, Args.Depth, &Skipped);
            for (const TSearchSkip& Skip : Skipped) {
                ReportFile(Quiet, Out, Skip.Path, SearchSkipText(Skip));
                ++Failed;
            }
            for (std::string& F : Found)
                Targets.push_back(TTarget{std::move(F), false, -1, {}});
        } else {
            Targets.push_back(TTarget{Path, true, -1, {}});
        }
    }

    ExifInfo Info;
    InitExifInfo(Info);
    std::vector<std::string> Paths;
    Paths.reserve(Targets.size());
    for (const TTarget& Target : Targets)
        Paths.push_back(Target.Path);
    std::vector<TRow> Rows;
    {
        TProgress Progress("set", Paths.size());
        TScanHooks Hooks;
        Hooks.Pump = [&](std::size_t Done) {
            Progress.Step(Done);
            return true;
        };
        Hooks.Row = [&](TScanRow& Row) {
            Targets[Row.Index].Row = int(Rows.size());
            Rows.push_back(TRow{std::move(Row.Rec), std::move(Row.Texts), 0});
        };
        // A file that could not be opened or read is named with the true
        // reason, from a folder too. Files of a folder that the scan reads
        // but would not list are not ours.
        Hooks.Skipped = [&](const TScanSkip& Skip) {
            TTarget& Target = Targets[Skip.Index];
            if (Skip.Outcome == TScanOutcome::Unreadable) {
                Target.Problem = Skip.ErrorText;
            } else if (Target.Named && Args.All) {
                Target.Problem = SkipReasonText(Skip.Reason, Skip.ErrorText);
            } else if (Target.Named) {
                TWriteResult NotListed;
                NotListed.Status = TWriteStatus::NotExifJpeg;
                Target.Problem = WriteFailureText(NotListed, T);
            }
        };
        ScanPhotoFiles(Paths, Info, Hooks, ReadingMode(Args));
    }

    TWriteBatch Batch(T, Info, Args.HardLinks);
    {
        TProgress Progress("set", Rows.size());
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            Progress.Step(I);
            Rows[I].File = Batch.Write(Rows[I].Rec);
        }
        // Written files are on disk before the command reports done.
        Batch.Finish();
    }

    for (const TTarget& Target : Targets) {
        if (Target.Row < 0) {
            if (!Target.Problem.empty()) {
                ReportFile(Quiet, Out, Target.Path, Target.Problem);
                ++Failed;
            }
            continue;
        }
        const TRow& Row = Rows[std::size_t(Target.Row)];
        const TWriteResult& R = Batch.File(Row.File).Result;
        if (!R.Ok()) {
            // A partly written file whose sync then failed: the fields left
            // alone are named first.
            if (R.Unconfirmed && !R.Refused.empty()) {
                TWriteResult Partly = R;
                Partly.Status = TWriteStatus::PartlyWritten;
                ReportFile(Quiet, Out, Target.Path, WriteFailureText(Partly, T));
            }
            ReportFile(Quiet, Out, Target.Path, WriteFailureText(R, T));
            ++Failed;
        }
        // What the file holds: read back through the writer's handle, or,
        // for a file not written, the dates the scan read.
        const TBatchFile& File = Batch.File(Row.File);
        Out.Row(Target.Path, File.ReadBack ? File.Texts : Row.Texts);
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
