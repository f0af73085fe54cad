// datrelle-cli shift: moves the dates of every listed file by an offset,
// each field from its own value, through the same write batch as set.
//
// Each file's fields are moved from the texts the scan read, and written
// only while the file still holds exactly those (a second run, or another
// program's change in between, is refused rather than shifted twice). The
// files are reported after the batch, in the order of the paths: one line
// on standard output per file written (or, in a dry run, that would be),
//
//   PATH<TAB>OLD<TAB>NEW
//
// with OLD and NEW its DateTimeOriginal (DateTime when it has none) before
// and after; every file not written whole has its "PATH: reason" line on
// standard error.
#include "exif/DateShift.h"
#include "exif/Journal.h"
#include "exif/WriteBatch.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <csignal>
#include <cstdio>

int RunShift(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Shift, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    // Every usage error is found before the first file is touched.
    if (!Args.HasBy)
        return UsageError("shift needs --by OFFSET (as \"+9:00\", \"-0:00:30\", \"+1d\", "
                          "\"-2d 3:15:00\")");
    std::int64_t Offset = 0;
    if (!ParseShiftOffset(Args.By, Offset))
        return UsageError("'" + Args.By +
                          "' is not an offset: an optional sign, then Nd and/or H:MM or H:MM:SS "
                          "separated by a space, at most 36525 days");
    TBatchOptions Options;
    if (!BatchOptionsOf(Args, Options))
        return 2;
    if (Args.Operands.empty())
        return UsageError("shift needs at least one PATH");
    const std::string By = ShiftOffsetText(Offset);

    // A closed output must not end the run between a write and its sync.
    std::signal(SIGPIPE, SIG_IGN);
    JournalAtStart();
    TJournal Journal(JournalFolder(), CommandWords("shift", argc, argv));
    if (JournalEnabled())
        Options.Journal = &Journal;

    TLineOutput Out;
    ExifInfo Info;
    InitExifInfo(Info);
    std::vector<TWriteTarget> Targets;
    std::vector<TWriteRow> Rows;
    int Failed = SelectWriteTargets("shift", Args, Info, Out, Targets, Rows);

    TWriteBatch Batch(ShiftDates(Offset), Info, Options);
    {
        TProgress Progress("shift", Rows.size());
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            Progress.Step(I);
            Rows[I].File = Batch.Write(Rows[I].Rec, Rows[I].Texts);
        }
        // Written files are on disk before the command reports done.
        Batch.Finish();
    }

    TProgress Quiet("shift", 0);
    for (const TWriteTarget& Target : Targets) {
        if (Target.Row < 0) {
            if (!Target.Problem.empty()) {
                ReportFile(Quiet, Out, Target.Path, Target.Problem);
                ++Failed;
            }
            continue;
        }
        const TBatchFile& File = Batch.File(Rows[std::size_t(Target.Row)].File);
        const TWriteResult& R = File.Result;
        if (!R.Ok()) {
            if (R.Unconfirmed && !R.Refused.empty()) {
                TWriteResult Partly = R;
                Partly.Status = TWriteStatus::PartlyWritten;
                ReportFile(Quiet, Out, Target.Path, WriteFailureText(Partly, By));
            }
            ReportFile(Quiet, Out, Target.Path, WriteFailureText(R, By));
            ++Failed;
        }
        // The file's bytes changed (or would): its line.
        if (const TFieldWrite* Shown = File.ShownField())
            Out.Shift(Target.Path, Shown->Old, Shown->New);
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
