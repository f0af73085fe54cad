#include "tools/cli/CliCommon.h"

#include "tools/cli/Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The search depth a user may give: the main window's range.
constexpr int MinDepth = 1;
constexpr int MaxDepth = 20;

bool ParseDepth(const std::string& Text, int& Depth) {
    if (Text.empty() || Text.size() > 3)
        return false;
    int Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return false;
        Value = Value * 10 + (C - '0');
    }
    if (Value < MinDepth || Value > MaxDepth)
        return false;
    Depth = Value;
    return true;
}

} // namespace

int UsageError(const std::string& Message) {
    std::fprintf(stderr, "datrelle-cli: %s\n%s\n", Message.c_str(), UsageHint);
    return 2;
}

bool ParseCliArgs(int argc, char** argv, bool AllowDate, TCliArgs& Args) {
    bool Options = true;
    for (int I = 0; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (!Options || Arg.size() < 2 || Arg[0] != '-') {
            Args.Operands.push_back(Arg);
            continue;
        }
        if (Arg == "--") {
            Options = false;
            continue;
        }
        if (Arg == "--help") {
            Args.Help = true;
            continue;
        }
        if (AllowDate && Arg == "--hard-links") {
            Args.HardLinks = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string Name = Arg, Value;
        bool HasValue = false;
        if (const std::size_t Eq = Arg.find('='); Eq != std::string::npos) {
            Name = Arg.substr(0, Eq);
            Value = Arg.substr(Eq + 1);
            HasValue = true;
        }
        const bool Known = Name == "--depth" || (AllowDate && Name == "--date");
        if (!Known) {
            UsageError("unknown option '" + Arg + "'");
            return false;
        }
        if (!HasValue) {
            if (I + 1 >= argc) {
                UsageError("option '" + Name + "' needs a value");
                return false;
            }
            Value = argv[++I];
        }
        if (Name == "--depth") {
            if (!ParseDepth(Value, Args.Depth)) {
                UsageError("--depth must be a whole number from 1 to 20, not '" + Value + "'");
                return false;
            }
        } else {
            Args.HasDate = true;
            Args.Date = Value;
        }
    }
    return true;
}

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

void TLineOutput::Row(const std::string& Path, const TDateTexts& Texts) {
    FBuf += EscapePath(Path);
    for (const std::string* Date : {&Texts.Original, &Texts.DateTime, &Texts.Digitized}) {
        FBuf += '\t';
        for (const char C : *Date)
            FBuf += (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) ? '?' : C;
    }
    FBuf += '\n';
    if (FBuf.size() >= 64 * 1024)
        Flush();
}

void TLineOutput::Flush() {
    if (FError == 0 && !FBuf.empty() &&
        std::fwrite(FBuf.data(), 1, FBuf.size(), stdout) != FBuf.size())
        FError = errno != 0 ? errno : EIO;
    FBuf.clear();
    if (FError == 0 && std::fflush(stdout) != 0)
        FError = errno != 0 ? errno : EIO;
}

bool ReportOutputError(TLineOutput& Out) {
    Out.Flush();
    if (!Out.Failed())
        return false;
    std::fprintf(stderr, "datrelle-cli: cannot write standard output: %s\n",
                 std::strerror(Out.Error()));
    return true;
}

TProgress::TProgress(const char* Verb, std::size_t Total)
    : FVerb(Verb), FTotal(Total), FEnabled(::isatty(2) == 1 && ::isatty(1) != 1),
      FStart(std::chrono::steady_clock::now()), FLast(FStart) {}

void TProgress::Step(std::size_t Done) {
    if (!FEnabled)
        return;
    // Quiet for the first half second, then at most ten updates a second.
    const auto Now = std::chrono::steady_clock::now();
    if (Now - FStart < std::chrono::milliseconds(500) ||
        (FShown && Now - FLast < std::chrono::milliseconds(100)))
        return;
    FLast = Now;
    FShown = true;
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
    if (Skip.Error == 0)
        return "not a regular file";
    return (Skip.Folder ? "folder cannot be read (" : "cannot be opened (") +
           std::string(std::strerror(Skip.Error)) + ")";
}

void ReportFile(TProgress& Progress, TLineOutput& Out, const std::string& Path,
                const std::string& Reason) {
    Progress.Clear();
    Out.Flush();
    std::fprintf(stderr, "%s: %s\n", EscapePath(Path).c_str(), Reason.c_str());
}
