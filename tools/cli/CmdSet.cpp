// datrelle-cli set: writes one date into every listed file, as the main
// window's "日付を変更" does for its selected rows, then prints what the
// files hold. With --from-name or --from-json each file gets its own date,
// from its name or from its Google Takeout sidecar, and its line is
// PATH<TAB>OLD<TAB>NEW as shift prints it.
//
// The files are read by the scan, written by one write batch, and only
// then reported, in the order of the paths: each file that was not written
// whole has its "PATH: reason" line on standard error just before its line
// on standard output.
#include "exif/DateShift.h"
#include "exif/DateWords.h"
#include "exif/ImageDates.h"
#include "exif/Journal.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/RowDates.h"
#include "exif/UnitMsg.h"
#include "exif/WriteBatch.h"
#include "exif/XmpSidecar.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"
#include "util/TimeZones.h"

#include <csignal>
#include <cstdio>

namespace {

// Each listed target's own date, from its name or its sidecar (Shown: the
// zone a sidecar's UTC time is shown in). A target without one is named
// with the reason and left out of the rows; the rows kept are renumbered
// and Own holds their dates, by row.
void OwnDates(const TCliArgs& Args, const TZoneChoice& Shown, std::vector<TWriteTarget>& Targets,
              std::vector<TWriteRow>& Rows, std::vector<TRowDate>& Own) {
    std::vector<TWriteRow> Kept;
    const TRowDateSource Source =
        Args.FromName ? TRowDateSource::FileName : TRowDateSource::Sidecar;
    for (TWriteTarget& Target : Targets) {
        if (Target.Row < 0)
            continue;
        const TRowDateRead Read = ReadRowDate(Target.Path, Source, Shown);
        if (!Read.Found) {
            Target.Problem = RowDateFailureWords(Read, Source, LangEnglish);
            // A file of the shot of one asked for is no failure of its own.
            Target.Note = Target.Member;
            Target.Row = -1;
            continue;
        }
        Kept.push_back(std::move(Rows[std::size_t(Target.Row)]));
        // Each row brings its own date: no file takes another's place.
        Kept.back().Shot = TJobRow{}.Shot;
        Own.push_back(Read.Date);
        Target.Row = int(Kept.size() - 1);
    }
    Rows = std::move(Kept);
}

} // namespace

int RunSet(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Set, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    // Every usage error is found before the first file is touched.
    const bool PerRow = Args.FromName || Args.FromJson;
    const std::string Source = Args.FromName ? "--from-name" : "--from-json";
    if (Args.FromName && Args.FromJson)
        return UsageError("--from-name and --from-json cannot go together");
    if (PerRow && Args.HasDate)
        return UsageError(Source + " gives each photo its own date: it cannot go with --date");
    if (PerRow && Args.HasStep)
        return UsageError(Source + " gives each photo its own date: it cannot go with --step");
    if (!PerRow && !Args.HasDate)
        return UsageError("set needs --date \"YYYY:MM:DD HH:MM:SS\", --from-name or --from-json");
    ExifDateTime NewDate;
    if (!PerRow && !ParseDateArgument(Args.Date, NewDate))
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
    // A sidecar's time is UTC: shown in the zone of --tz, else the system's.
    const TZoneChoice Shown =
        Options.Zone.Empty() ? TZoneChoice::Named(SystemZoneName()) : Options.Zone;
    if (Args.FromJson && !Shown.Valid())
        return UsageError("the system's time zone is not in the time-zone database "
                          "(/usr/share/zoneinfo): give --tz");
    if (Args.Operands.empty())
        return UsageError("set needs at least one PATH");
    const std::string T = PerRow ? std::string() : NewDateText(NewDate);

    // A closed output must not end the run between a write and its sync.
    std::signal(SIGPIPE, SIG_IGN);
    JournalAtStart();

    TLineOutput Out;
    ExifInfo Info;
    InitExifInfo(Info);
    std::vector<TWriteTarget> Targets;
    std::vector<TWriteRow> Rows;
    // File k in the order of the paths gets T moved by k steps (the files
    // of its shot with it).
    const TDateChange Change = PerRow ? SetEachDate() : SetDates(T, Step);
    int Failed = SelectWriteTargets("set", Args, Info, Out, Targets, Rows, Change);
    std::vector<TRowDate> Own;
    if (PerRow)
        OwnDates(Args, Shown, Targets, Rows, Own);

    TDateJob Job(Change, Options, CommandWords("set", argc, argv), Info);
    Failed += WriteAndReport(
        "set", Job, T, Targets, Rows, Out,
        [&](const TWriteTarget& Target, const TWriteRow& Row, const TBatchFile* File) {
            if (PerRow) {
                // Each file its own date: the old and the new, as shift
                // prints them, for a file written (or that would be).
                std::string Old, New;
                if (ShownMove(Row, File, Old, New))
                    Out.Shift(Target.Path, Old, New);
                return;
            }
            // What the file holds: read back through the writer's handle;
            // in a dry run what it would hold; for a file not written, the
            // dates the scan read.
            Out.Row(Target.Path,
                    RowTextsAfter(Row.Rec, Row.Texts, File, Options.DryRun,
                                  Options.Zone.Kind == TZoneChoice::TKind::Fixed ? Options.Zone.Text
                                                                                 : std::string()));
        },
        Options.DryRun && PerRow, PerRow ? &Own : nullptr);
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
