// Runs a command with its output thrown away and prints its peak resident
// size in KiB (getrusage of the child). Exits with the command's status.
//
// Usage: bench_peak_rss COMMAND [ARGS...]
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_peak_rss COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int Null = ::open("/dev/null", O_WRONLY);
        ::dup2(Null, 1);
        ::dup2(Null, 2);
        ::execvp(argv[1], argv + 1);
        ::_exit(127);
    }
    int Status = 0;
    struct rusage Usage {};
    if (Pid < 0 || ::wait4(Pid, &Status, 0, &Usage) != Pid)
        return 1;
    std::printf("%ld\n", Usage.ru_maxrss);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 1;
}
