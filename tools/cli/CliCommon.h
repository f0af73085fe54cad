// What the subcommands share: option parsing, the output line, messages on
// standard error and the progress indicator.
#pragma once

#include "exif/DateJob.h"
#include "exif/PhotoDates.h"
#include "exif/PhotoScan.h"
#include "exif/WriteBatch.h"
#include "util/MyFileUty.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The subcommands that take options.
enum class TCliCommand { List, Set, Shift, Cameras, Undo, Dates };

// The arguments of a subcommand: options by name, then the operands. The
// values are kept as given; each command checks them before it touches a
// file.
struct TCliArgs {
    int Depth = 1;
    bool HasDate = false;
    std::string Date;
    bool Help = false;
    bool HardLinks = false; // set, shift: write files that have other names too
    bool All = false;       // read every EXIF JPEG, with or without a thumbnail
    bool Why = false;       // list: print why each ".jpg" is not listed
    bool HasBy = false;     // shift: --by OFFSET
    std::string By;
    bool HasStep = false; // set: --step SECONDS
    std::string Step;
    bool HasTz = false; // set, shift: --tz +HH:MM or a zone name
    std::string Tz;
    bool FromName = false;    // set: --from-name
    bool FromJson = false;    // set: --from-json
    bool HasFromZone = false; // shift: --from-zone ZONE --to-zone ZONE
    std::string FromZone;
    bool HasToZone = false;
    std::string ToZone;
    bool HasMtime = false; // set, shift: --mtime now|keep|photo
    std::string Mtime;
    bool DryRun = false;   // set, shift
    bool ExifOnly = false; // set, shift: the EXIF fields alone, no copies
    bool HasRef = false;   // shift: --ref PATH --to DATE
    std::string Ref;
    bool HasTo = false;
    std::string To;
    bool Sync = false; // shift: --sync REF_A REF_B
    std::string SyncA, SyncB;
    bool HasCamera = false; // list, set, shift: --camera "MAKE MODEL"
    std::string Camera;
    bool List = false;         // undo: --list
    bool Media = false;        // all: --media, videos too
    bool NoPairs = false;      // set, shift: --no-pairs, the files named alone, not their shots
    bool HasVideoTime = false; // list, set, shift, cameras: --video-time utc|local
    std::string VideoTime;
    std::vector<std::string> Operands;
};

// Parses the options of Command: "--depth N" for all; "--date TEXT" and
// "--step SECONDS" for set; "--by OFFSET", "--ref PATH", "--to TEXT" and
// "--sync REF_A REF_B" (the one option with two values, always as the next
// two arguments), "--from-zone ZONE" and "--to-zone ZONE" for shift;
// "--from-name" and "--from-json" for set; "--tz", "--mtime", "--dry-run" and
// "--hard-links" for set and shift; "--all" for all; "--why" for list;
// "--camera TEXT" for list, set and shift; "--help" and "--" (ends the
// options). A value may follow as the next argument (also one that starts
// with "-", as "--by -0:30") or after "=". False after printing a usage
// error on standard error.
bool ParseCliArgs(int argc, char** argv, TCliCommand Command, TCliArgs& Args);

// The undo journal at the start of a writing command (set, shift, undo):
// undone and old batches are pruned, and every batch a crash left
// unfinished is named on standard error with the command that rolls back
// exactly that batch ("datrelle-cli: batch ID (COMMAND, N photos) of TIME
// was cut short; 'datrelle-cli undo ID' rolls it back"). Nothing when the
// journal is off.
void JournalAtStart();

// The command in words for a journal's header: the subcommand and its
// arguments, quoted where a shell would need it, cut at a few hundred bytes.
std::string CommandWords(const char* Verb, int argc, char** argv);

// The options that set and shift share, checked: --tz (an offset or a
// zone name) and --mtime into Options (with --hard-links and --dry-run).
// False after printing a usage error.
bool BatchOptionsOf(const TCliArgs& Args, TBatchOptions& Options);

// The clock of the videos' box times --video-time chooses (checked by
// ParseCliArgs): Auto without it.
TVideoClock VideoClockOf(const TCliArgs& Args);
// The scan's hooks for --media and --video-time.
inline void MediaHooks(const TCliArgs& Args, TScanHooks& Hooks) {
    Hooks.Media = Args.Media;
    Hooks.VideoClock = VideoClockOf(Args);
}

// The reading mode --all chooses.
inline TExifMode ReadingMode(const TCliArgs& Args) {
    return Args.All ? TExifMode::AllExif : TExifMode::Thumbnail;
}

// Why a ".jpg" file is not listed, as "list --why" prints it; ErrorText is
// the platform's reason for a file that cannot be opened or read.
std::string SkipReasonText(TSkipReason Reason, std::string_view ErrorText);

// Prints "datrelle-cli: Message" and the usage hint on standard error;
// returns the usage error status 2.
int UsageError(const std::string& Message);

// The one FOLDER operand of list and cameras, checked: 0 when Args holds
// exactly one and it is a folder; 1 after "FOLDER: no such file or folder"
// when it does not exist (as every command says it); else the usage error
// status 2 after its message.
int CheckOneFolder(const char* Verb, const TCliArgs& Args);

// A path as one field of a line: a backslash becomes \\, a tab \t, a line
// feed \n, a carriage return \r and every other control byte (below 0x20,
// and 0x7F) \xHH with two upper-case hex digits. A file name can then
// neither forge a field or a line nor send an escape sequence to the
// terminal, and the bytes can be recovered exactly. Other bytes (UTF-8
// included) are kept, so a path that needs none of this prints as it is.
std::string EscapePath(std::string_view Path);

// Standard output, buffered in large blocks: a listing of many thousand
// lines costs a handful of writes. A failed write or flush is remembered
// (and nothing more is written): see ReportOutputError.
class TLineOutput {
public:
    ~TLineOutput() { Flush(); }
    // PATH<TAB>ORIGINAL<TAB>DATETIME<TAB>DIGITIZED, the path escaped by
    // EscapePath. Control characters from the file's date bytes are shown as
    // '?', so a damaged field cannot break the line format or forge a line.
    void Row(const std::string& Path, const TDateTexts& Texts);
    // PATH<TAB>REASON: why a file is not listed (list --why).
    void Why(const std::string& Path, const std::string& Reason);
    // PATH<TAB>OLD<TAB>NEW, escaped and cleaned as Row does: a line of shift.
    void Shift(const std::string& Path, const std::string& Old, const std::string& New);
    // COUNT<TAB>FIRST<TAB>LAST<TAB>KEY: a line of cameras, the dates cleaned
    // as Row cleans them, the key escaped as a path (a Make may hold any
    // byte).
    void Camera(std::size_t Count, const std::string& First, const std::string& Last,
                const std::string& Key);
    // PATH<TAB>DATE, escaped and cleaned as Row does: a line of undo.
    void Restored(const std::string& Path, const std::string& Date);
    // Lines made by the caller, as they are.
    void Text(const std::string& Lines);
    void Flush();
    bool Failed() const { return FError != 0; }
    int Error() const { return FError; }

private:
    std::string FBuf;
    int FError = 0;
};

// After a failed write to standard output: "datrelle-cli: cannot write
// standard output: REASON" on standard error, and true (the command then
// exits 1). False, nothing printed, when every write succeeded.
bool ReportOutputError(TLineOutput& Out);

// A one-line progress indicator on standard error, shown only when it is
// a terminal and standard output is not (never in pipes or captures), and
// only for runs that take longer than a moment.
class TProgress {
public:
    TProgress(const char* Verb, std::size_t Total);
    ~TProgress() { Clear(); }
    void Step(std::size_t Done);
    // Removes the line; called before any other message on standard error.
    void Clear();

private:
    const char* FVerb;
    std::size_t FTotal;
    bool FEnabled;
    bool FShown = false;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::time_point FLast;
};

// What a search could not look into, as "PATH: reason" shows it.
std::string SearchSkipText(const TSearchSkip& Skip);

// "PATH: reason" on standard error, the path escaped as in the rows, after
// clearing the progress line and flushing standard output (so a terminal
// shows both in order).
void ReportFile(TProgress& Progress, TLineOutput& Out, const std::string& Path,
                const std::string& Reason);

// What every command says of a PATH that does not exist, as "PATH: reason"
// on standard error (the command then exits 1): "no such file or folder".
extern const char* const MissingPathWords;
// True after saying so (ReportFile) when Path names nothing.
bool ReportIfMissing(TProgress& Progress, TLineOutput& Out, const std::string& Path);

// How a refused date tag is stored: "stored as SHORT, not as text",
// "stored as 19 bytes of text, 20 needed", "stored as 4 bytes of text inside
// its directory entry", "stored outside the EXIF segment".
std::string RefusalText(const TDateTagRefusal& Refusal);

// Why a file was not written (wholly), as "PATH: reason" shows it; T is the
// text that was to be written. Empty for a file written whole. (A file
// partly written and then not confirmed on disk has the fields left alone
// in R.Refused as well: the caller names them first.)
std::string WriteFailureText(const TWriteResult& R, const std::string& T);

// The hooks of a folder scan that every reading command shares: what the
// search could not look into is named at once (through Quiet, as nothing
// is counted yet), and from the first file on Progress shows the count.
// The caller adds Row and Skipped.
TScanHooks FolderScanHooks(const char* Verb, TProgress& Quiet, TLineOutput& Out,
                           std::unique_ptr<TProgress>& Progress);

// The hooks of a writing job (set, shift, undo): a wait for another writer
// is named on standard error, and from the first file on Progress shows the
// count.
TJobHooks WriteJobHooks(const char* Verb, std::unique_ptr<TProgress>& Progress);

// The files a writing command (set, shift) works on, selected from its
// PATH operands: a folder is searched to the depth as list searches it, a
// file is taken alone; each is then read by the scan. What cannot be
// searched is reported at once; what was named but cannot be written
// (missing, unreadable, not a listed photo) is kept in its target's Problem
// and reported in path order with the others.
//
// With --media (and without --no-pairs) each file selected brings the
// other files of its shot (exif/Shots.h), each a target of its own right
// after it; a member is written with the file it belongs to (the first of
// its shot that was asked for) when their dates agree under Change
// (ShotMemberAgrees), else it is named on standard error as left alone
// (Problem, Note: no failure) and not written.
struct TWriteTarget {
    std::string Path;
    bool Named = false;  // given as a file operand: reported when it is not listed
    int Row = -1;        // its listed row, -1 when not listed
    std::string Problem; // why it was not listed, when that is to be said
    bool Member = false; // not asked for: a member of the shot of a file that was
    bool Note = false;   // Problem is a notice, not a failure
};
struct TWriteRow {
    TDatenOffset Rec;
    TDateTexts Texts;                  // as the scan read them
    std::size_t Shot = TJobRow{}.Shot; // a member: the row of the file it moves with
    // The file as the scan opened it for the write (platform/KeptFiles.h):
    // the job writes through it, and it is not opened again.
    TFileHandle Kept;
};
// Each EXIF JPEG is opened once: the scan opens it as the write will (for
// writing and locked; for reading in a dry run) and its row keeps the
// handle for the job (TWriteRow::Kept).
// With --camera, a listed file of another camera is left out in silence
// (Row -1, no Problem): it was not asked for (a member of the shot of one
// that was asked for is taken as a member).
// The rows are in the order of the targets, each member right after the
// file it moves with. The number of failures reported so far (operands
// that do not exist, folders that cannot be searched).
int SelectWriteTargets(const char* Verb, const TCliArgs& Args, ExifInfo& Info, TLineOutput& Out,
                       std::vector<TWriteTarget>& Targets, std::vector<TWriteRow>& Rows,
                       const TDateChange& Change);

// The date a row shows before and after File's fields are written, as
// shift prints them: its EXIF DateTimeOriginal (else DateTime, else
// DateTimeDigitized), a video's movie header time, a picture's or a
// sidecar's shown date. False when File writes none of them.
bool ShownMove(const TWriteRow& Row, const TBatchFile* File, std::string& Old, std::string& New);

// Runs Job over every row with the progress line (the job syncs before it
// ends), then reports the targets in path order: each one's problem or
// failure reasons ("PATH: reason", worded with Asked: the date or offset
// asked for) on standard error, then, for a listed one, Line prints its
// standard output line (once for a file that several targets name; with
// no file when nothing was written). A job that changes nothing says so
// on standard error; one that could not run (another writer, no journal)
// says why and reports no file. The number of targets that failed, plus
// one for a job that could not run.
//
// Before a file's line, standard error also gets "PATH: note" for what the
// zone rule decided about a named zone (an hour of a change, an offset
// rounded), and with DayNotes (a dry run of a change that moves each photo
// from its own date: a shift, a rezone, a per-row set) "PATH: moves to
// another day (OLD -> NEW)" when the file's shown date (as shift prints
// it) lands on another day. A set of one --date names none: every photo
// gets the day typed. Own: for a per-row set, the date of each row (by its
// index in Rows).
int WriteAndReport(
    const char* Verb, TDateJob& Job, const std::string& Asked,
    const std::vector<TWriteTarget>& Targets, std::vector<TWriteRow>& Rows, TLineOutput& Out,
    const std::function<void(const TWriteTarget&, const TWriteRow&, const TBatchFile*)>& Line,
    bool DayNotes = false, const std::vector<TRowDate>* Own = nullptr);
