// Another program holding a lock on a file, for tests of what a lock held
// elsewhere does to an open or a write.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// A child process opens Path with OpenFlags, takes a lock with Take (the
// descriptor in, 0 for success out), tells the parent, and keeps the lock
// until the object goes. A child, because a classic fcntl lock held by the
// test's own process would be dropped by any close of the same file there,
// the failed open under test included.
class TLockHolder {
public:
    TLockHolder(const std::string& Path, int OpenFlags, std::function<int(int)> Take);
    ~TLockHolder();
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;
    bool Held() const { return FHeld; }

    // lockf(F_TLOCK) on a descriptor opened for writing: what lockf users,
    // Python's fcntl.lockf among them, hold.
    static std::function<int(int)> Lockf();

private:
    pid_t FPid = -1;
    int FRelease = -1;
    bool FHeld = false;
};
