/*
 * Carries what the commands share: turning arguments into TCliArgs, choosing the files to write,
 * running a date job and reporting on it. SelectWriteTargets scans the operands and links each
 * chosen target to a row through its Row index, and WriteAndReport later follows that index to the
 * job's result for the file. Result lines gather in TLineOutput for standard output, while
 * messages and progress go to standard error. ReportFile is where the two meet: it clears the
 * progress line and flushes the buffer before it prints, so messages and lines keep their order.
 */
#include "tools/cli/CliCommon.h"

#include "exif/CameraClock.h"
#include "exif/DateCopies.h"
#include "exif/DateShift.h"
#include "exif/DateWords.h"
#include "exif/ImageDates.h"
#include "exif/Journal.h"
#include "exif/PhotoScan.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/Shots.h"
#include "exif/UnitMsg.h"
#include "exif/XmpSidecar.h"
#include "platform/KeptFiles.h"
#include "tools/cli/Commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes digits only, so a sign or a space fails, and at most three of them, so Value stays at 999
// or below and cannot overflow. "012" is read as 1, then 12. Depth is left untouched on failure.
bool ParseDepth(const std::string& Text, int& Depth) {
    if (Text.empty() || Text.size() > 3)
        return false;
    int Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return false;
        Value = Value * 10 + (C - '0');
    }
    if (Value < MinSearchDepth || Value > MaxSearchDepth)
        return false;
    Depth = Value;
    return true;
}

} // namespace

// Returns 2 so that a command can hand the result straight back as its exit code. The parsers here
// drop that value and return false instead.
int UsageError(const std::string& Message) {
    std::fprintf(stderr, "datrelle-cli: %s\n%s\n", Message.c_str(), UsageHint);
    return 2;
}

// Reading starts at argv[0], so the caller must pass argv already moved past the program and
// command names. On false the usage error has been printed and Args may be partly filled.
bool ParseCliArgs(int argc, char** argv, TCliCommand Command, TCliArgs& Args) {
    const bool Writes = Command == TCliCommand::Set || Command == TCliCommand::Shift;
    const bool Undo = Command == TCliCommand::Undo;
    bool Options = true;
    for (int I = 0; I < argc; ++I) {
        const std::string Arg = argv[I];
        // A lone "-" is shorter than two characters and so counts as an operand.
        if (!Options || Arg.size() < 2 || Arg[0] != '-') {
            Args.Operands.push_back(Arg);
            continue;
        }
        if (Arg == "--") {
            // The first "--" is swallowed; from then on everything is an operand, a second "--"
            // included. This is how a file whose name begins with a dash can be named.
            Options = false;
            continue;
        }
        if (Arg == "--help") {
            // Parsing goes on after --help, so a bad option later in the line still fails.
            Args.Help = true;
            continue;
        }
        if (Writes && Arg == "--hard-links") {
            Args.HardLinks = true;
            continue;
        }
        if (!Undo && Arg == "--all") {
            Args.All = true;
            continue;
        }
        if (Command == TCliCommand::List && Arg == "--why") {
            Args.Why = true;
            continue;
        }
        if (Writes && Arg == "--dry-run") {
            Args.DryRun = true;
            continue;
        }
        if (Writes && Arg == "--no-pairs") {
            Args.NoPairs = true;
            continue;
        }
        if (Command == TCliCommand::Set && Arg == "--from-name") {
            Args.FromName = true;
            continue;
        }
        if (Command == TCliCommand::Set && Arg == "--from-json") {
            Args.FromJson = true;
            continue;
        }
        if (Writes && Arg == "--exif-only") {
            Args.ExifOnly = true;
            continue;
        }
        // rfind from position 0 is a test for a prefix. "--sync=X" is let in as well, to be told
        // that two paths are needed, while "--syncs" falls through to the unknown option error.
        if (Command == TCliCommand::Shift && Arg.rfind("--sync", 0) == 0 &&
            (Arg.size() == 6 || Arg[6] == '=')) {
            // Two arguments must follow: with argc 3 and --sync at index 0, 0 + 2 is below 3 and
            // both paths exist; with argc 2 the check fails before argv is read past its end.
            if (Arg.size() > 6 || I + 2 >= argc) {
                UsageError("--sync needs two paths: --sync REF_A REF_B");
                return false;
            }
            Args.Sync = true;
            Args.SyncA = argv[++I];
            Args.SyncB = argv[++I];
            continue;
        }
        if (Arg == "--media") {
            Args.Media = true;
            continue;
        }
        if (Undo && Arg == "--list") {
            Args.List = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string Name = Arg, Value;
        bool HasValue = false;
        // The split is at the first '=', so a value may hold more of them: "--camera=A=B" gives
        // "A=B". "--date=" gives an empty value and does not take the next argument.
        if (const std::size_t Eq = Arg.find('='); Eq != std::string::npos) {
            Name = Arg.substr(0, Eq);
            Value = Arg.substr(Eq + 1);
            HasValue = true;
        }
        struct TValued {
            const char* Name;
            bool Allowed;
            bool* Has;
            std::string* Value;
        };
        // Depth is the one value that needs a number, so it lands in locals first. They are new
        // for each argument, which makes HasDepth true only in the round that read --depth.
        bool HasDepth = false;
        std::string Depth;
        const TValued Valued[] = {
            {"--depth", !Undo && Command != TCliCommand::Dates, &HasDepth, &Depth},
            {"--date", Command == TCliCommand::Set, &Args.HasDate, &Args.Date},
            {"--step", Command == TCliCommand::Set, &Args.HasStep, &Args.Step},
            {"--by", Command == TCliCommand::Shift, &Args.HasBy, &Args.By},
            {"--tz", Writes, &Args.HasTz, &Args.Tz},
            {"--from-zone", Command == TCliCommand::Shift, &Args.HasFromZone, &Args.FromZone},
            {"--to-zone", Command == TCliCommand::Shift, &Args.HasToZone, &Args.ToZone},
            {"--mtime", Writes, &Args.HasMtime, &Args.Mtime},
            {"--ref", Command == TCliCommand::Shift, &Args.HasRef, &Args.Ref},
            {"--to", Command == TCliCommand::Shift, &Args.HasTo, &Args.To},
            {"--camera", Command != TCliCommand::Cameras && Command != TCliCommand::Dates,
             &Args.HasCamera, &Args.Camera},
            {"--video-time", !Undo, &Args.HasVideoTime, &Args.VideoTime},
        };
        // An option that exists but is not allowed for this command finds no entry either, and
        // gets the same unknown option error.
        const TValued* Option = nullptr;
        for (const TValued& V : Valued)
            if (V.Allowed && Name == V.Name)
                Option = &V;
        if (!Option) {
            UsageError("unknown option '" + Arg + "'");
            return false;
        }
        if (!HasValue) {
            if (I + 1 >= argc) {
                UsageError("option '" + Name + "' needs a value");
                return false;
            }
            // The next argument is taken whatever it looks like, so that "--tz -05:00" works
            // although the value begins with a dash. When an option is repeated, the last value
            // wins.
            Value = argv[++I];
        }
        *Option->Has = true;
        *Option->Value = Value;
        if (HasDepth && !ParseDepth(Value, Args.Depth)) {
            UsageError("--depth must be a whole number from " + std::to_string(MinSearchDepth) +
                       " to " + std::to_string(MaxSearchDepth) + ", not '" + Value + "'");
            return false;
        }
        // The address of the flag tells which option was matched. Checking the value here lets
        // VideoClockOf read anything but "utc" as local.
        if (Option->Has == &Args.HasVideoTime && Value != "utc" && Value != "local") {
            UsageError("--video-time must be utc or local, not '" + Value + "'");
            return false;
        }
    }
    return true;
}

TVideoClock VideoClockOf(const TCliArgs& Args) {
    if (!Args.HasVideoTime)
        return TVideoClock::Auto;
    return Args.VideoTime == "utc" ? TVideoClock::Utc : TVideoClock::Local;
}

void JournalAtStart() {
    for (const TJournalBatch& B : BatchesCutShort())
        std::fprintf(stderr, "%s\n", CutShortHintWords(B, LangEnglish).c_str());
}

// Rebuilds the command as one line of shell words, quoting only the arguments that need it and
// limiting the length.
std::string CommandWords(const char* Verb, int argc, char** argv) {
    constexpr std::size_t Max = 300;
    std::string Words = Verb;
    for (int I = 0; I < argc && Words.size() < Max; ++I) {
        const std::string Arg = argv[I];
        // An empty argument is not plain, so it shows as '' instead of vanishing.
        bool Plain = !Arg.empty();
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // above 0x7F can be.
        for (const char C : Arg)
            Plain = Plain && (std::isalnum(static_cast<unsigned char>(C)) ||
                              std::strchr("-_=+:./,@%", C) != nullptr);
        Words += ' ';
        if (Plain) {
            Words += Arg;
            continue;
        }
        Words += '\'';
        // A quote cannot stand inside single quotes, so each one closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (const char C : Arg)
            Words += C == '\'' ? std::string("'\\''") : std::string(1, C);
        Words += '\'';
    }
    // The loop checks the length before it adds an argument, so a long one can overshoot. The cut
    // leaves 300 bytes plus three dots, 303 in all.
    if (Words.size() > Max)
        Words = Words.substr(0, Max) + "...";
    // One line in the list, whatever the names hold.
    for (char& C : Words)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
            C = '?';
    return Words;
}

// Without --tz or --mtime the zone and mtime policy already in Options stay as they were. On false
// the usage error has been printed and Options may be half filled, so the caller must not go on
// with it.
bool BatchOptionsOf(const TCliArgs& Args, TBatchOptions& Options) {
    Options.HardLinks = Args.HardLinks;
    Options.DryRun = Args.DryRun;
    Options.ExifOnly = Args.ExifOnly;
    if (Args.HasTz && !ParseZoneChoice(Args.Tz, Options.Zone)) {
        UsageError("--tz must be +HH:MM or -HH:MM (hours 00-23, minutes 00-59) or a time zone "
                   "name such as Europe/Berlin, not '" +
                   Args.Tz + "'");
        return false;
    }
    Options.VideoTime = VideoClockOf(Args);
    if (Args.HasMtime && !ParseMtimePolicy(Args.Mtime, Options.Mtime)) {
        UsageError("--mtime must be now, keep or photo, not '" + Args.Mtime + "'");
        return false;
    }
    return true;
}

// Works in four steps: expand the operands, add the other files of each shot, scan them all, then
// move the chosen rows into Rows. Returns the number of paths reported here as failures; problems
// found by the scan are only stored in Target.Problem, for WriteAndReport to print and count.
int SelectWriteTargets(const char* Verb, const TCliArgs& Args, ExifInfo& Info, TLineOutput& Out,
                       std::vector<TWriteTarget>& Targets, std::vector<TWriteRow>& Rows,
                       const TDateChange& Change) {
    int Failed = 0;
    // Never stepped, so it never draws; it is there because ReportFile wants a progress line to
    // clear.
    TProgress Quiet(Verb, 0);
    for (const std::string& Path : Args.Operands) {
        // stat follows links, so a link to a folder is searched like the folder itself.
        struct stat St {};
        if (::stat(Path.c_str(), &St) != 0) {
            ReportFile(Quiet, Out, Path, MissingPathWords);
            ++Failed;
        } else if (S_ISDIR(St.st_mode)) {
            std::vector<TSearchSkip> Skipped;
            std::vector<std::string> Found = FindPhotoFiles(Path, Args.Depth, &Skipped, Args.Media);
            for (const TSearchSkip& Skip : Skipped) {
                ReportFile(Quiet, Out, Skip.Path, SearchSkipText(Skip));
                ++Failed;
            }
            // Files found in a folder are not marked as named. If the scan reads one but does not
            // list it, it is passed over in silence, while a file named by the user gets a reason.
            for (std::string& F : Found)
                Targets.push_back(TWriteTarget{std::move(F), false, -1, {}});
        } else {
            Targets.push_back(TWriteTarget{Path, true, -1, {}});
        }
    }
    // The other files of each one's shot, right after it.
    const bool Pairs = Args.Media && !Args.NoPairs;
    if (Pairs) {
        // Starts with every target already present, so a shot's file that was found or named
        // itself is not added a second time as a member.
        std::set<std::string> Taken;
        for (const TWriteTarget& Target : Targets)
            Taken.insert(Target.Path);
        std::vector<TFolderListing> Folders;
        std::vector<TWriteTarget> With;
        With.reserve(Targets.size());
        for (TWriteTarget& Target : Targets) {
            // The members must be looked up before the move on the next line, which takes
            // Target.Path away.
            const std::vector<std::string> Members = ShotMembersOf(Target.Path, &Folders);
            With.push_back(std::move(Target));
            for (const std::string& M : Members)
                if (Taken.insert(M).second)
                    With.push_back(TWriteTarget{M, false, -1, {}, true});
        }
        Targets = std::move(With);
    }

    // From here on Paths, Targets and Scanned run in parallel: the scan reports files by index and
    // the shots are numbered over Paths, so Targets must not be reordered or resized any more.
    std::vector<std::string> Paths;
    Paths.reserve(Targets.size());
    for (const TWriteTarget& Target : Targets)
        Paths.push_back(Target.Path);
    // What the scan read of each target, listed or not.
    struct TScanned {
        bool Listed = false;
        TWriteRow Row;
        std::string Camera;
    };
    std::vector<TScanned> Scanned(Targets.size());
    TProgress Progress(Verb, Paths.size());
    TScanHooks Hooks;
    MediaHooks(Args, Hooks);
    // Nothing is written while the scan runs: many files may be read at once.
    Hooks.Readers = AdaptiveScanReaders;
    // The write's own open, made by the scan: one open and one pair of
    // locks per file for the whole run.
    TKeptFiles Keep(Args.DryRun ? TFileMode::Read : TFileMode::ReadWrite);
    Hooks.Keep = &Keep;
    Hooks.Pump = [&](std::size_t Done) {
        Progress.Step(Done);
        return true;
    };
    Hooks.Row = [&](TScanRow& Row) {
        TScanned& S = Scanned[Row.Index];
        S.Listed = true;
        S.Row.Rec = std::move(Row.Rec);
        S.Row.Texts = std::move(Row.Texts);
        // What the scan kept of the file travels with its row, so that WriteAndReport can pass it
        // on to the job.
        S.Row.Kept = std::move(Row.Kept);
        S.Camera = std::move(Row.Camera);
    };
    // A file that could not be opened or read is named with the true
    // reason, from a folder too. Files of a folder that the scan reads but
    // would not list are not ours.
    Hooks.Skipped = [&](const TScanSkip& Skip) {
        TWriteTarget& Target = Targets[Skip.Index];
        // An unreadable file is reported however it was reached. For the rest only named files get
        // a reason: the exact one with --all, or with --media for a known kind of file, and
        // otherwise the general one below.
        if (Skip.Outcome == TScanOutcome::Unreadable) {
            Target.Problem = Skip.ErrorText;
        } else if (Target.Named &&
                   (Args.All ||
                    (Args.Media && (IsVideoPath(Target.Path) || IsRawPath(Target.Path) ||
                                    IsImagePath(Target.Path) || IsXmpPath(Target.Path))))) {
            Target.Problem = SkipReasonText(Skip.Reason, Skip.ErrorText);
        } else if (Target.Named) {
            // WriteFailureText works from a result, so one is made up with just the status set, to
            // get the same words a write would give.
            TWriteResult NotListed;
            NotListed.Status = TWriteStatus::NotExifJpeg;
            Target.Problem = WriteFailureText(NotListed, {});
        }
    };
    ScanPhotoFiles(Paths, Info, Hooks, ReadingMode(Args));

    // Asked for: listed, and of the camera when one is named; a member is
    // not asked for.
    const auto Asked = [&](std::size_t I) {
        return Scanned[I].Listed && !Targets[I].Member &&
               (!Args.HasCamera || SameCamera(Scanned[I].Camera, Args.Camera));
    };
    // Moves the row out of Scanned, so its texts cannot be read there afterwards. Listed and
    // Camera stay behind, which keeps Asked valid for an index already taken.
    const auto Take = [&](std::size_t I, std::size_t Shot) {
        Targets[I].Row = int(Rows.size());
        Rows.push_back(std::move(Scanned[I].Row));
        Rows.back().Shot = Shot;
    };
    // Without pairs each row stands alone and keeps the default Shot value, which below also
    // serves as the mark for "no lead".
    if (!Pairs) {
        for (std::size_t I = 0; I < Targets.size(); ++I)
            if (Asked(I))
                Take(I, TJobRow{}.Shot);
        return Failed;
    }
    // Each shot moves with the first of its files that was asked for.
    const std::vector<std::size_t> Shots = ShotsOf(Paths);
    // Lead is indexed by shot and holds the first target asked for; Followers is indexed by that
    // target. If targets 0 and 1 share a shot and only 0 was asked for, the shot's lead is 0 and
    // Followers[0] is {1}.
    std::vector<std::vector<std::size_t>> Followers(Targets.size());
    std::vector<std::size_t> Lead(Targets.size(), TJobRow{}.Shot);
    for (std::size_t I = 0; I < Targets.size(); ++I)
        if (Asked(I) && Lead[Shots[I]] == TJobRow{}.Shot)
            Lead[Shots[I]] = I;
    for (std::size_t I = 0; I < Targets.size(); ++I) {
        const std::size_t L = Lead[Shots[I]];
        // A follower need not be an added member: a listed file that --camera left out also
        // follows when another file of its shot was asked for. A second file asked for in the same
        // shot is no follower and gets a row of its own.
        if (!Asked(I) && Scanned[I].Listed && L != TJobRow{}.Shot)
            Followers[L].push_back(I);
    }
    // Counts the files asked for, not the rows, so followers do not move it on.
    std::size_t Place = 0;
    for (std::size_t I = 0; I < Targets.size(); ++I) {
        if (!Asked(I))
            continue;
        // A copy, because Take moves the row away and the followers are still to be compared with
        // these texts.
        const TDateTexts Texts = Scanned[I].Row.Texts;
        // The lead's index in Rows, read before it is added. With three rows present the lead
        // becomes row 3 and its followers carry Shot 3, while the lead keeps the default.
        const std::size_t Row = Rows.size();
        Take(I, TJobRow{}.Shot);
        for (const std::size_t M : Followers[I]) {
            if (ShotMemberAgrees(Texts, Scanned[M].Row.Texts, Change, Place)) {
                Take(M, Row);
                continue;
            }
            // A follower that does not agree gets no row and so is not written. Note makes
            // WriteAndReport print the reason without counting a failure.
            const std::string* Date = ReferenceDate(Scanned[M].Row.Texts);
            Targets[M].Problem = ShotMemberLeftWords(Date != nullptr ? *Date : std::string(),
                                                     EscapePath(Targets[I].Path),
                                                     *ReferenceDate(Texts), LangEnglish);
            Targets[M].Note = true;
        }
        ++Place;
    }
    return Failed;
}

// Keeps a path to one field of one line. The backslash is doubled too, so an escape can be told
// from the same characters in a name. Bytes from 0x80 up pass unchanged, which leaves UTF-8 names
// readable.
std::string EscapePath(std::string_view Path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Path.size());
    for (const char C : Path) {
        const auto B = static_cast<unsigned char>(C);
        switch (C) {
        case '\\':
            Out += "\\\\";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        default:
            if (B < 0x20 || B == 0x7F) {
                // Two hex digits, high half first: byte 0x1B gives 1 and B, written as \x1B.
                Out += "\\x";
                Out += Hex[B >> 4];
                Out += Hex[B & 0x0F];
            } else {
                Out += C;
            }
        }
    }
    return Out;
}

namespace {

// A date field's bytes as one field of a line: control characters as '?'.
void AppendDate(std::string& Buf, const std::string& Date) {
    // The tab is written for an empty date too, so the later columns keep their places.
    Buf += '\t';
    for (const char C : Date)
        Buf += (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) ? '?' : C;
}

} // namespace

void TLineOutput::Row(const std::string& Path, const TDateTexts& Texts) {
    FBuf += EscapePath(Path);
    for (const std::string* Date : {&Texts.Original, &Texts.DateTime, &Texts.Digitized})
        AppendDate(FBuf, *Date);
    FBuf += '\n';
    // Lines are written in blocks of at least 65536 bytes. What is left stays in the buffer until
    // the next Flush, so a command must flush before it ends.
    if (FBuf.size() >= 64 * 1024)
        Flush();
}

void TLineOutput::Shift(const std::string& Path, const std::string& Old, const std::string& New) {
    FBuf += EscapePath(Path);
    AppendDate(FBuf, Old);
    AppendDate(FBuf, New);
    FBuf += '\n';
    if (FBuf.size() >= 64 * 1024)
        Flush();
}

// Reason goes in as it is, unlike the path, so it must hold no line break of its own.
void TLineOutput::Why(const std::string& Path, const std::string& Reason) {
    FBuf += EscapePath(Path);
    FBuf += '\t';
    FBuf += Reason;
    FBuf += '\n';
    if (FBuf.size() >= 64 * 1024)
        Flush();
}

void TLineOutput::Camera(std::size_t Count, const std::string& First, const std::string& Last,
                         const std::string& Key) {
    FBuf += std::to_string(Count);
    AppendDate(FBuf, First);
    AppendDate(FBuf, Last);
    FBuf += '\t';
    FBuf += EscapePath(Key);
    FBuf += '\n';
    if (FBuf.size() >= 64 * 1024)
        Flush();
}

// For text that is already laid out: nothing is escaped and no line end is added. The limit, 1 <<
// 16, is the same 65536 as in the other methods.
void TLineOutput::Text(const std::string& Lines) {
    if (FError != 0)
        return;
    FBuf += Lines;
    if (FBuf.size() >= (std::size_t(1) << 16))
        Flush();
}

void TLineOutput::Restored(const std::string& Path, const std::string& Date) {
    FBuf += EscapePath(Path);
    AppendDate(FBuf, Date);
    FBuf += '\n';
    if (FBuf.size() >= 64 * 1024)
        Flush();
}

// The first error sticks: later calls write nothing but still empty the buffer, so a long run with
// a closed output does not pile up memory.
void TLineOutput::Flush() {
    if (FError == 0 && !FBuf.empty() &&
        std::fwrite(FBuf.data(), 1, FBuf.size(), stdout) != FBuf.size())
        FError = errno != 0 ? errno : EIO;
    FBuf.clear();
    if (FError == 0 && std::fflush(stdout) != 0)
        FError = errno != 0 ? errno : EIO;
}

// Flushes first, because a failed write may show only then. Call it after the last line has been
// added; true means the output is incomplete.
bool ReportOutputError(TLineOutput& Out) {
    Out.Flush();
    if (!Out.Failed())
        return false;
    std::fprintf(stderr, "datrelle-cli: cannot write standard output: %s\n",
                 std::strerror(Out.Error()));
    return true;
}

// Progress is drawn only when standard error is a terminal and standard output is not; with both
// on one screen the counter would run into the result lines.
TProgress::TProgress(const char* Verb, std::size_t Total)
    : FVerb(Verb), FTotal(Total), FEnabled(::isatty(2) == 1 && ::isatty(1) != 1),
      FStart(std::chrono::steady_clock::now()), FLast(FStart) {}

void TProgress::Step(std::size_t Done) {
    if (!FEnabled)
        return;
    // Quiet for the first half second, then at most ten updates a second.
    const auto Now = std::chrono::steady_clock::now();
    // The tenth of a second applies only while a line is showing, so after Clear the next Step
    // draws at once.
    if (Now - FStart < std::chrono::milliseconds(500) ||
        (FShown && Now - FLast < std::chrono::milliseconds(100)))
        return;
    FLast = Now;
    FShown = true;
    // The carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so a shorter text leaves nothing of a longer one.
    std::fprintf(stderr, "\r%s: %zu/%zu files\033[K", FVerb, Done, FTotal);
    std::fflush(stderr);
}

void TProgress::Clear() {
    if (FShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        FShown = false;
    }
}

std::string SearchSkipText(const TSearchSkip& Skip) {
    return SearchSkipWords(Skip, LangEnglish);
}

void ReportFile(TProgress& Progress, TLineOutput& Out, const std::string& Path,
                const std::string& Reason) {
    Progress.Clear();
    Out.Flush();
    std::fprintf(stderr, "%s: %s\n", EscapePath(Path).c_str(), Reason.c_str());
}

std::string RefusalText(const TDateTagRefusal& Refusal) {
    return RefusalWords(Refusal, LangEnglish);
}

std::string WriteFailureText(const TWriteResult& R, const std::string& T) {
    return WriteFailureWords(R, LangEnglish, T);
}

std::string SkipReasonText(TSkipReason Reason, std::string_view ErrorText) {
    return SkipReasonWords(Reason, LangEnglish, ErrorText);
}

namespace {

// What a dry run says of a file's copies beyond its EXIF fields: how many
// it would write and the first it would leave alone, and why.
std::string CopiesNote(const TBatchFile& File) {
    // The comparison relies on the order of TFieldKind: kinds after OffsetTimeDigitized count as
    // copies. The four kinds named below are written as well but are not counted.
    std::size_t Copies = 0;
    for (const TFieldWrite& F : File.Fields)
        if (std::uint8_t(F.Field) > std::uint8_t(TFieldKind::OffsetTimeDigitized) &&
            F.Field != TFieldKind::IptcTimeCreated &&
            F.Field != TFieldKind::IptcDigitalCreationTime && F.Field != TFieldKind::IptcDigest &&
            F.Field != TFieldKind::PngChunkCrc)
            ++Copies;
    const std::vector<TWriteResult::TCopyLeft>& Left = File.Result.LeftCopies;
    if (Copies == 0 && Left.empty())
        return {};
    // With one copy to write and two left alone this reads "would write 1 copy of its dates beyond
    // EXIF; leaves ... as it is (...) and 1 more".
    std::string Note = "would write " + std::to_string(Copies) +
                       (Copies == 1 ? " copy" : " copies") + " of its dates beyond EXIF";
    if (!Left.empty())
        Note += "; leaves " + Left.front().Place + " as it is (" +
                CopyOutcomeWords(TCopyOutcome(Left.front().Outcome)) + ")" +
                (Left.size() > 1 ? " and " + std::to_string(Left.size() - 1) + " more" : "");
    return Note;
}

} // namespace

// Finds the one old and new date that stand for a file's change. On false Old and New are not set,
// so callers must check the result before they use them.
bool ShownMove(const TWriteRow& Row, const TBatchFile* File, std::string& Old, std::string& New) {
    if (File == nullptr || File->Fields.empty())
        return false;
    if (const TFieldWrite* Shown = File->ShownField()) {
        Old = Shown->Old;
        New = Shown->New;
        return true;
    }
    // No single field can be shown, so the new date is worked out by applying the planned fields
    // to the texts the scan read.
    const TDateTexts& Was = Row.Texts;
    if (Row.Rec.Video) {
        Old = Was.Original;
        New = VideoTextsAfter(Row.Rec, Was, File->Fields).Original;
    } else if (Row.Rec.Image) {
        Old = Was.Original;
        New = ImageTextsAfter(Was, File->Fields).Original;
    } else if (Row.Rec.Sidecar) {
        const TDateTexts After = SidecarTextsAfter(Was, File->Fields);
        // The choice is made once, from the old texts, so that both sides show the same field even
        // if the write fills in the other.
        const bool Original = !Was.Original.empty();
        Old = Original ? Was.Original : Was.DateTime;
        New = Original ? After.Original : After.DateTime;
    } else {
        return false;
    }
    return true;
}

// Runs the job, then goes through Targets in their own order and reports each. Returns the number
// of files that failed, or 1 when the job could not start at all.
int WriteAndReport(
    const char* Verb, TDateJob& Job, const std::string& Asked,
    const std::vector<TWriteTarget>& Targets, std::vector<TWriteRow>& Rows, TLineOutput& Out,
    const std::function<void(const TWriteTarget&, const TWriteRow&, const TBatchFile*)>& Line,
    bool DayNotes, const std::vector<TRowDate>* Own) {
    // The job rows are pointers into Rows and Own, so neither may be resized while the job uses
    // them.
    std::vector<TJobRow> JobRows;
    JobRows.reserve(Rows.size());
    for (std::size_t I = 0; I < Rows.size(); ++I)
        JobRows.push_back(TJobRow{&Rows[I].Rec, &Rows[I].Texts,
                                  Own != nullptr && I < Own->size() ? &(*Own)[I] : nullptr,
                                  Rows[I].Shot, &Rows[I].Kept});
    TJobResult Done;
    {
        // The hooks hold a reference to this pointer, so it must outlive Run. The block ends the
        // progress line before the reports below begin.
        std::unique_ptr<TProgress> Progress;
        Done = Job.Run(JobRows, WriteJobHooks(Verb, Progress));
    }

    TProgress Quiet(Verb, 0);
    int Failed = 0;
    switch (Done.Status) {
    case TJobStatus::Done:
        break;
    case TJobStatus::NothingToChange:
        // This case goes on to the loop below, so targets with a problem are still reported; the
        // two cases after it return at once.
        Out.Flush();
        std::fprintf(stderr, "datrelle-cli: %s\n",
                     NothingToChangeWords(std::string(Verb) == "shift", LangEnglish).c_str());
        break;
    case TJobStatus::Busy:
        Out.Flush();
        std::fprintf(stderr, "datrelle-cli: %s\n",
                     BusyWords(EscapePath(Done.Holder), LangEnglish).c_str());
        return 1;
    case TJobStatus::NoJournal:
        Out.Flush();
        std::fprintf(stderr,
                     "datrelle-cli: the undo journal folder cannot be used (%s); nothing was "
                     "written\n",
                     ErrnoWords(Done.Error, LangEnglish).c_str());
        return 1;
    }
    for (const TWriteTarget& Target : Targets) {
        // This target never reached the job. An empty Problem means there is nothing to say, as
        // for a file of another camera.
        if (Target.Row < 0) {
            if (!Target.Problem.empty()) {
                ReportFile(Quiet, Out, Target.Path, Target.Problem);
                Failed += Target.Note ? 0 : 1;
            }
            continue;
        }
        const std::size_t RowIndex = std::size_t(Target.Row);
        // A file named twice is reported once, at its first name.
        if (Job.SameAsEarlier(RowIndex))
            continue;
        const TWriteRow& Row = Rows[RowIndex];
        const TBatchFile* File = Job.FileOf(RowIndex);
        if (File != nullptr && !File->Result.Ok() &&
            File->Result.Status != TWriteStatus::Unchanged) {
            const TWriteResult& R = File->Result;
            // A partly written file whose sync then failed: the fields left
            // alone are named first.
            if (R.Unconfirmed && !R.Refused.empty()) {
                // The copy changes only the status, to get the words for the refused fields. The
                // real result follows as a second message, but the file counts as one failure.
                TWriteResult Partly = R;
                Partly.Status = TWriteStatus::PartlyWritten;
                ReportFile(Quiet, Out, Target.Path, WriteFailureText(Partly, Asked));
            }
            ReportFile(Quiet, Out, Target.Path, WriteFailureText(R, Asked));
            ++Failed;
        }
        // What the zone rule decided, and a dry run's move to another day,
        // for a file that is (or would be) written.
        if (File != nullptr && !File->Fields.empty()) {
            for (const TZoneNoteOf& Note : Job.PlanOf(RowIndex).Notes)
                ReportFile(Quiet, Out, Target.Path, ZoneNoteWords(Note, LangEnglish));
            std::string Old, New;
            if (DayNotes && ShownMove(Row, File, Old, New) && MovesToAnotherDay(Old, New))
                ReportFile(Quiet, Out, Target.Path, DayChangeWords(Old, New, LangEnglish));
        }
        if (File != nullptr && Job.DryRun())
            if (const std::string Note = CopiesNote(*File); !Note.empty())
                ReportFile(Quiet, Out, Target.Path, Note);
        // Called for failed files too, and File may be null, so the callback has to handle both.
        Line(Target, Row, File);
    }
    return Failed;
}

// Progress is made in Started, when the number of files is known, and Pump uses it unchecked, so
// Started must run first. The caller's pointer must live as long as the hooks.
TJobHooks WriteJobHooks(const char* Verb, std::unique_ptr<TProgress>& Progress) {
    TJobHooks Hooks;
    Hooks.Waiting = [](const std::string& Holder) {
        std::fprintf(stderr, "datrelle-cli: waiting for another writer (%s)\n",
                     EscapePath(Holder).c_str());
    };
    Hooks.Started = [Verb, &Progress](std::size_t Files) {
        Progress = std::make_unique<TProgress>(Verb, Files);
    };
    Hooks.Pump = [&Progress](std::size_t Done) {
        Progress->Step(Done);
        return true;
    };
    return Hooks;
}

TScanHooks FolderScanHooks(const char* Verb, TProgress& Quiet, TLineOutput& Out,
                           std::unique_ptr<TProgress>& Progress) {
    TScanHooks Hooks;
    // The hooks only print: many files may be read at once.
    Hooks.Readers = AdaptiveScanReaders;
    // Reports through Quiet because Progress is null until Started has run. Quiet, Out and
    // Progress are all held by reference and must outlive the hooks.
    Hooks.Unsearched = [&Quiet, &Out](const TSearchSkip& Skip) {
        ReportFile(Quiet, Out, Skip.Path, SearchSkipText(Skip));
    };
    Hooks.Started = [Verb, &Progress](std::size_t Found) {
        Progress = std::make_unique<TProgress>(Verb, Found);
    };
    Hooks.Pump = [&Progress](std::size_t Done) {
        Progress->Step(Done);
        return true;
    };
    return Hooks;
}

// Returns an exit code: 0 for an existing folder, 1 for a missing path, 2 for wrong usage, which
// includes a path that is not a folder.
int CheckOneFolder(const char* Verb, const TCliArgs& Args) {
    if (Args.Operands.size() != 1)
        return UsageError(std::string(Verb) +
                          (Args.Operands.empty() ? " needs a FOLDER" : " takes one FOLDER"));
    const std::string& Folder = Args.Operands[0];
    TLineOutput Out;
    TProgress Quiet(Verb, 0);
    if (ReportIfMissing(Quiet, Out, Folder))
        return 1;
    struct stat St {};
    if (::stat(Folder.c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
        return UsageError("'" + Folder + "' is not a folder");
    return 0;
}

const char* const MissingPathWords = "no such file or folder";

bool ReportIfMissing(TProgress& Progress, TLineOutput& Out, const std::string& Path) {
    struct stat St {};
    // lstat looks at the link itself, so a link whose target is gone does not count as missing
    // here. Errors other than ENOENT return false and are left to the caller.
    if (::lstat(Path.c_str(), &St) == 0 || errno != ENOENT)
        return false;
    ReportFile(Progress, Out, Path, MissingPathWords);
    return true;
}
