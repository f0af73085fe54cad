// datrelle-cli set: writes one date into every listed file, as the main
// window's "日付を変更" does for its selected rows, then prints what the
// files hold.
//
// The files are read by the scan, written by one write batch, and only
// then reported, in the order of the paths: each file that was not written
// whole has its "PATH: reason" line on standard error just before its line
// on standard output.
#include "exif/DateShift.h"
#include "exif/Journal.h"
#include "exif/WriteBatch.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <csignal>
#include <cstdio>

int RunSet(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Set, Args))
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
    std::int64_t Step = 0;
    if (Args.HasStep && !ParseStepSeconds(Args.Step, Step))
        return UsageError("--step must be a whole number of seconds (may be negative), not '" +
                          Args.Step + "'");
    TBatchOptions Options;
    if (!BatchOptionsOf(Args, Options))
        return 2;
    if (Args.Operands.empty())
        return UsageError("set needs at least one PATH");
    const std::string T = NewDateText(NewDate);

    // A closed output must not end the run between a write and its sync.
    std::signal(SIGPIPE, SIG_IGN);
    JournalAtStart();
    TJournal Journal(JournalFolder(), CommandWords("set", argc, argv));
    if (JournalEnabled())
        Options.Journal = &Journal;

    TLineOutput Out;
    ExifInfo Info;
    InitExifInfo(Info);
    std::vector<TWriteTarget> Targets;
    std::vector<TWriteRow> Rows;
    int Failed = SelectWriteTargets("set", Args, Info, Out, Targets, Rows);

    // File k in the order of the paths gets T moved by k steps.
    TWriteBatch Batch(SetDates(T, Step), Info, Options);
    {
        TProgress Progress("set", Rows.size());
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            Progress.Step(I);
            Rows[I].File = Batch.Write(Rows[I].Rec, Rows[I].Texts);
        }
        // Written files are on disk before the command reports done.
        Batch.Finish();
    }

    TProgress Quiet("set", 0);
    for (const TWriteTarget& Target : Targets) {
        if (Target.Row < 0) {
            if (!Target.Problem.empty()) {
                ReportFile(Quiet, Out, Target.Path, Target.Problem);
                ++Failed;
            }
            continue;
        }
        const TWriteRow& Row = Rows[std::size_t(Target.Row)];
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
        // What the file holds: read back through the writer's handle; in a
        // dry run what it would hold; for a file not written, the dates the
        // scan read.
        const TBatchFile& File = Batch.File(Row.File);
        const bool Changes = File.ReadBack || (Options.DryRun && !File.Fields.empty());
        Out.Row(Target.Path, Changes ? File.Texts : Row.Texts);
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
