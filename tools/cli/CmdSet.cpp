// datrelle-cli set: writes one date into every listed file, as the main
// window's "日付を変更" does for its selected rows, then prints what the
// files hold.
//
// The files are read by the scan, written by one write batch, and only
// then reported, in the order of the paths: each file that was not written
// whole has its "PATH: reason" line on standard error just before its line
// on standard output.
#include "exif/DateShift.h"
#include "exif/ImageDates.h"
#include "exif/Journal.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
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
    if (!ParseDateArgument(Args.Date, NewDate))
        return UsageError("'" + Args.Date +
                          "' is not a real date and time in the form YYYY:MM:DD HH:MM:SS "
                          "(or YYYY-MM-DD HH:MM:SS)");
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

    TLineOutput Out;
    ExifInfo Info;
    InitExifInfo(Info);
    std::vector<TWriteTarget> Targets;
    std::vector<TWriteRow> Rows;
    int Failed = SelectWriteTargets("set", Args, Info, Out, Targets, Rows);

    // File k in the order of the paths gets T moved by k steps.
    TDateJob Job(SetDates(T, Step), Options, CommandWords("set", argc, argv), Info);
    Failed += WriteAndReport(
        "set", Job, T, Targets, Rows, Out,
        [&](const TWriteTarget& Target, const TWriteRow& Row, const TBatchFile* File) {
            // What the file holds: read back through the writer's handle;
            // in a dry run what it would hold; for a file not written, the
            // dates the scan read.
            const bool Changes =
                File != nullptr && (File->ReadBack || (Options.DryRun && !File->Fields.empty()));
            // A video's dates are its box times, as its clock shows them.
            if (Changes && Row.Rec.Video)
                Out.Row(Target.Path,
                        VideoTextsAfter(Row.Rec, Row.Texts, File->Fields, Options.Zone));
            else if (Changes && Row.Rec.Tiff)
                Out.Row(Target.Path, RawTextsAfter(Row.Texts, File->Fields));
            // A HEIF, PNG or WebP photo's: its EXIF dates as written.
            else if (Changes && Row.Rec.Image)
                Out.Row(Target.Path, ImageTextsAfter(Row.Texts, File->Fields));
            else
                Out.Row(Target.Path, Changes ? File->Texts : Row.Texts);
        });
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
