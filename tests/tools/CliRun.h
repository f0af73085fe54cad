// Runs the built datrelle-cli as a script would: in a folder, with standard
// output and standard error captured in files (so neither stream can block
// the other), and its exit status.
#pragma once

#include "tests/support/Unprivileged.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef DATRELLE_CLI
#error "DATRELLE_CLI must name the built datrelle-cli"
#endif

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
    std::string LastErrLine() const {
        std::string S = Err;
        while (!S.empty() && S.back() == '\n')
            S.pop_back();
        const std::size_t Nl = S.rfind('\n');
        return Nl == std::string::npos ? S : S.substr(Nl + 1);
    }
};

inline std::string ReadText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

struct TRunOptions {
    // Standard output goes here instead of a capture file ("/dev/full").
    std::string StdoutTo;
    // Run as an unprivileged user (see DropPrivileges); status 126 when
    // the drop is refused.
    bool Unprivileged = false;
};

// The test program's state folder for runs that name none. Kept alive to
// the very end (never destroyed), as the exit handler that removes it runs
// after the destructors of function-local statics.
inline const std::string& TestStateHome() {
    static const std::string* const Home = [] {
        std::string Pattern = (std::filesystem::temp_directory_path() / "clistate.XXXXXX").string();
        if (::mkdtemp(Pattern.data()) == nullptr)
            return new std::string("/nonexistent/state");
        std::atexit([] {
            std::error_code Ec;
            std::filesystem::remove_all(TestStateHome(), Ec);
        });
        return new std::string(Pattern);
    }();
    return *Home;
}

// Runs the CLI in Dir with the arguments. State is its XDG_STATE_HOME (the
// undo journal's home); empty: a folder of the test program's own, removed
// when it ends. Never the user's.
inline TRun RunCli(const std::string& Dir, const std::vector<std::string>& Args,
                   const TRunOptions& Options = {}, const std::string& State = {}) {
    TRun R;
    const std::string OutPath = Options.StdoutTo.empty() ? Dir + "/.out" : Options.StdoutTo;
    const std::string ErrPath = Dir + "/.err";
    std::string StateHome = State.empty() ? TestStateHome() : State;
    if (State.empty() && Options.Unprivileged) {
        // A folder the dropped user may make its journal in.
        StateHome += "/unprivileged";
        ::mkdir(StateHome.c_str(), 01777);
        ::chmod(StateHome.c_str(), 01777);
        ::chmod(TestStateHome().c_str(), 0711);
    }
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        if (::chdir(Dir.c_str()) != 0)
            ::_exit(127);
        const int Out = ::open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int Err = ::open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int Null = ::open("/dev/null", O_RDONLY);
        if (Out < 0 || Err < 0 || Null < 0)
            ::_exit(127);
        ::dup2(Null, 0);
        ::dup2(Out, 1);
        ::dup2(Err, 2);
        ::setenv("XDG_STATE_HOME", StateHome.c_str(), 1);
        if (Options.Unprivileged && !DropPrivileges())
            ::_exit(126);
        std::vector<char*> Argv;
        Argv.push_back(const_cast<char*>(DATRELLE_CLI));
        for (const std::string& A : Args)
            Argv.push_back(const_cast<char*>(A.c_str()));
        Argv.push_back(nullptr);
        ::execv(DATRELLE_CLI, Argv.data());
        ::_exit(127);
    }
    int WaitStatus = 0;
    if (Pid > 0 && ::waitpid(Pid, &WaitStatus, 0) == Pid && WIFEXITED(WaitStatus))
        R.Status = WEXITSTATUS(WaitStatus);
    if (Options.StdoutTo.empty())
        R.Out = ReadText(OutPath);
    R.Err = ReadText(ErrPath);
    return R;
}
