/*
 * Two pipes keep parent and child in step: one carries a single byte saying whether the lock was
 * taken, so the constructor returns only once that is settled, and the other carries no data, its
 * closing being the child's signal to exit.
 */
#include "tests/support/LockHolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

TLockHolder::TLockHolder(const std::string& Path, int OpenFlags, std::function<int(int)> Take) {
    int Ready[2], Release[2];
    if (::pipe(Ready) != 0)
        return;
    if (::pipe(Release) != 0) {
        ::close(Ready[0]);
        ::close(Ready[1]);
        return;
    }
    FPid = ::fork();
    if (FPid == 0) {
        ::close(Ready[0]);
        ::close(Release[1]);
        const int Fd = ::open(Path.c_str(), OpenFlags | O_CLOEXEC);
        const char Ok = Fd >= 0 && Take(Fd) == 0 ? '1' : '0';
        if (::write(Ready[1], &Ok, 1) != 1)
            ::_exit(1);
        char Byte;
        while (::read(Release[0], &Byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(Ready[1]);
    ::close(Release[0]);
    FRelease = Release[1];
    char Ok = '0';
    FHeld = FPid > 0 && ::read(Ready[0], &Ok, 1) == 1 && Ok == '1';
    ::close(Ready[0]);
}

TLockHolder::~TLockHolder() {
    // Close before waiting: the child stays in its read until the pipe ends, so waitpid first
    // would hang.
    if (FRelease >= 0)
        ::close(FRelease);
    if (FPid > 0)
        ::waitpid(FPid, nullptr, 0);
}

std::function<int(int)> TLockHolder::Lockf() {
    return [](int Fd) { return ::lockf(Fd, F_TLOCK, 0); };
}
