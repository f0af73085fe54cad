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
//
// The offset is given (--by), or measured: from a reference photo's date to
// the date it should show (--ref PATH --to DATE), or from one reference to
// another taken at the same moment by another camera (--sync REF_A REF_B:
// REF_B's time taken to REF_A's). A measured offset is stated first on
// standard error in a dry run, as "offset: +0d 02:13:05".
#include "exif/CameraClock.h"
#include "exif/DateShift.h"
#include "exif/Journal.h"
#include "exif/WriteBatch.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <csignal>
#include <cstdio>

namespace {

// The date a shift is measured from on the reference photo Path (see
// ReferenceDate), read as the PATHs are read (--all or not). False after printing why it cannot
// serve (a usage error: nothing has been touched yet).
bool ReadReference(const std::string& Path, ExifInfo& Info, TExifMode Mode, std::string& Date) {
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Why;
    if (!ReadPhotoFile(Path, Info, Rec, Texts, nullptr, Mode))
        Why = Info.Skip != TSkipReason::None ? SkipReasonText(Info.Skip, Info.ReadErrorText)
                                             : "not an EXIF JPEG";
    else if (const std::string* D = ReferenceDate(Texts))
        Date = *D;
    else
        Why = "holds no date in DateTimeOriginal or DateTime";
    if (Why.empty())
        return true;
    UsageError("the reference " + EscapePath(Path) + " cannot be used: " + Why);
    return false;
}

// The offset of the shift from --by, --ref/--to or --sync; false after a
// usage error. Measured tells whether it was computed.
bool ShiftOffsetOf(const TCliArgs& Args, ExifInfo& Info, std::int64_t& Offset, bool& Measured) {
    Measured = Args.HasRef || Args.Sync;
    if (Args.HasBy && Measured) {
        UsageError(std::string(Args.HasRef ? "--ref" : "--sync") +
                   " measures the offset: it cannot go with --by");
        return false;
    }
    if (Args.HasRef && Args.Sync) {
        UsageError("--ref and --sync cannot go together");
        return false;
    }
    if (Args.HasRef != Args.HasTo) {
        UsageError(Args.HasRef ? "--ref needs --to \"YYYY:MM:DD HH:MM:SS\""
                               : "--to needs --ref PATH");
        return false;
    }
    if (!Args.HasBy && !Measured) {
        UsageError("shift needs --by OFFSET (as \"+9:00\", \"-0:00:30\", \"+1d\", "
                   "\"-2d 3:15:00\"), --ref PATH --to DATE, or --sync REF_A REF_B");
        return false;
    }
    if (Args.HasBy && !ParseShiftOffset(Args.By, Offset)) {
        UsageError("'" + Args.By +
                   "' is not an offset: an optional sign, then Nd and/or H:MM or H:MM:SS "
                   "separated by a space, at most 36525 days");
        return false;
    }
    ExifDateTime D;
    if (Args.HasRef && !ParseNewDateText(Args.To, D)) {
        UsageError("--to '" + Args.To +
                   "' is not a real date and time in the form YYYY:MM:DD HH:MM:SS");
        return false;
    }
    if (Args.Operands.empty()) {
        UsageError("shift needs at least one PATH");
        return false;
    }
    if (Args.HasBy)
        return true;
    std::string From, To = Args.To;
    if (Args.HasRef) {
        if (!ReadReference(Args.Ref, Info, ReadingMode(Args), From))
            return false;
    } else if (!ReadReference(Args.SyncA, Info, ReadingMode(Args), To) ||
               !ReadReference(Args.SyncB, Info, ReadingMode(Args), From)) {
        return false;
    }
    // Both are real dates here.
    return OffsetBetween(From, To, Offset);
}

} // namespace

int RunShift(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Shift, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    // Every usage error is found before the first file is touched; the
    // references are read last, once the options are known to be right.
    TBatchOptions Options;
    if (!BatchOptionsOf(Args, Options))
        return 2;
    ExifInfo Info;
    InitExifInfo(Info);
    std::int64_t Offset = 0;
    bool Measured = false;
    if (!ShiftOffsetOf(Args, Info, Offset, Measured)) {
        DoneExifInfo(Info);
        return 2;
    }
    const std::string By = ShiftOffsetText(Offset);
    if (Measured && Args.DryRun)
        std::fprintf(stderr, "offset: %s\n", OffsetStatementText(Offset).c_str());

    // A closed output must not end the run between a write and its sync.
    std::signal(SIGPIPE, SIG_IGN);
    JournalAtStart();
    TJournal Journal(JournalFolder(), CommandWords("shift", argc, argv));
    if (JournalEnabled())
        Options.Journal = &Journal;

    TLineOutput Out;
    std::vector<TWriteTarget> Targets;
    std::vector<TWriteRow> Rows;
    int Failed = SelectWriteTargets("shift", Args, Info, Out, Targets, Rows);

    TWriteBatch Batch(ShiftDates(Offset), Info, Options);
    Failed +=
        WriteAndReport("shift", Batch, By, Targets, Rows, Out,
                       [&](const TWriteTarget& Target, const TWriteRow&, const TBatchFile& File) {
                           // The file's bytes changed (or would): its line.
                           if (const TFieldWrite* Shown = File.ShownField())
                               Out.Shift(Target.Path, Shown->Old, Shown->New);
                       });
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
