// What the subcommands share: option parsing, the output line, messages on
// standard error and the progress indicator.
#pragma once

#include "exif/PhotoDates.h"

#include <chrono>
#include <string>
#include <vector>

// The arguments of a subcommand: options by name, then the operands.
struct TCliArgs {
    int Depth = 1;
    bool HasDate = false;
    std::string Date;
    bool Help = false;
    std::vector<std::string> Operands;
};

// Parses "--depth N", "--date TEXT" (also "--name=value"), "--help" and
// "--" (ends the options); AllowDate says whether --date belongs to the
// command. False after printing a usage error on standard error.
bool ParseCliArgs(int argc, char** argv, bool AllowDate, TCliArgs& Args);

// Prints "datrelle-cli: Message" and the usage hint on standard error;
// returns the usage error status 2.
int UsageError(const std::string& Message);

// Standard output, buffered in large blocks: a listing of many thousand
// lines costs a handful of writes.
class TLineOutput {
public:
    ~TLineOutput() { Flush(); }
    // PATH<TAB>ORIGINAL<TAB>DATETIME<TAB>DIGITIZED. Control characters from
    // the file's date bytes are shown as '?', so a damaged field cannot
    // break the line format or forge a line.
    void Row(const std::string& Path, const TDateTexts& Texts);
    void Flush();

private:
    std::string FBuf;
};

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

// "PATH: reason" on standard error, after clearing the progress line and
// flushing standard output (so a terminal shows both in order).
void ReportFile(TProgress& Progress, TLineOutput& Out, const std::string& Path,
                const std::string& Reason);
