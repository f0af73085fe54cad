/*
 * Runs a test body as an unprivileged user: it forks, changes ids in the child alone, and passes
 * the body's result back as an exit status.
 */
#include "tests/support/Unprivileged.h"

#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

bool DropPrivileges() {
    if (::geteuid() != 0)
        return true;
    // The user id goes last, because setgroups and setgid need root's rights.
    return ::setgroups(0, nullptr) == 0 && ::setgid(UnprivilegedId) == 0 &&
           ::setuid(UnprivilegedId) == 0 && ::geteuid() == UnprivilegedId;
}

bool HandToUnprivileged(const std::string& Path) {
    if (::geteuid() != 0)
        return true;
    namespace fs = std::filesystem;
    bool Ok = ::lchown(Path.c_str(), UnprivilegedId, UnprivilegedId) == 0;
    std::error_code Ec;
    for (auto It = fs::recursive_directory_iterator(Path, Ec);
         !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec))
        Ok = ::lchown(It->path().c_str(), UnprivilegedId, UnprivilegedId) == 0 && Ok;
    return Ok && !Ec;
}

int RunUnprivileged(const std::function<int()>& Body) {
    const pid_t Pid = ::fork();
    if (Pid < 0)
        return -1;
    if (Pid == 0) {
        if (!DropPrivileges())
            ::_exit(126);
        // 126 is kept for a refused drop, so results outside 0..125 become 125 and cannot be taken
        // for it.
        const int Result = Body();
        ::_exit(Result >= 0 && Result <= 125 ? Result : 125);
    }
    int Status = 0;
    if (::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) == 126)
        return -1;
    return WEXITSTATUS(Status);
}
