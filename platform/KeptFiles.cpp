#include "platform/KeptFiles.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>

namespace {

// Descriptors left to everything but the kept files: standard streams, the
// journal, one per file system synced, the scan's readers and reading
// ahead, the batch's files opened anew.
constexpr rlim_t Margin = 256;
// At most this many kept at once, whatever the limit: each open file and
// its two locks cost the kernel some hundred bytes, which a run over a
// whole library should not hold by the hundred thousand.
constexpr std::size_t MaxKept = std::size_t(1) << 16;

std::size_t KeepBudget() {
    rlimit L{};
    if (::getrlimit(RLIMIT_NOFILE, &L) != 0)
        return 0;
    if (L.rlim_cur != L.rlim_max) {
        rlimit Raised = L;
        Raised.rlim_cur = L.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &Raised) == 0)
            L = Raised;
    }
    if (L.rlim_cur == RLIM_INFINITY)
        return MaxKept;
    // Half: a batch's group may open as many again for files not kept.
    return L.rlim_cur > 2 * Margin ? std::min(MaxKept, std::size_t((L.rlim_cur - Margin) / 2)) : 0;
}

} // namespace

TKeptFiles::TKeptFiles(TFileMode Mode, std::size_t Most)
    : FMode(Mode == TFileMode::ReadWrite ? TFileMode::ReadWrite : TFileMode::Read),
      FBudget(std::min(Most, KeepBudget())) {}

TKeptUse TKeptFiles::Open(const std::string& FileName, TFileHandle& File) {
    {
        std::lock_guard<std::mutex> Guard(FLock);
        if (FKept >= FBudget)
            return TKeptUse::None;
    }
    const TFileMode Unlocked =
        FMode == TFileMode::ReadWrite ? TFileMode::ReadWriteUnlocked : TFileMode::ReadUnlocked;
    // A link is never kept (the write goes to its target's own name), but
    // it may lead to a file claimed under that name: read through the
    // claim's lock then, as the scan's own lock would conflict with it.
    bool Link = false;
    if (!File.OpenNoFollow(FileName, Unlocked)) {
        if (File.LastError() != ELOOP || !File.Open(FileName, TFileMode::ReadUnlocked))
            return TKeptUse::None;
        Link = true;
    }
    const TKey Key{File.Status().Stamp.Device, File.Status().Stamp.Inode};
    {
        std::unique_lock<std::mutex> Guard(FLock);
        const auto It = FClaims.find(Key);
        if (It != FClaims.end()) {
            // Another reader is taking its locks: what comes of that
            // decides this name too.
            FSettled.wait(Guard, [&] { return It->second != TClaim::Pending; });
            if (It->second == TClaim::Held)
                return TKeptUse::Shared;
            File.Close();
            return TKeptUse::None;
        }
        if (Link || FKept >= FBudget) {
            File.Close();
            return TKeptUse::None;
        }
        FClaims.emplace(Key, TClaim::Pending);
        ++FKept;
    }
    const bool Locked = File.Lock(FMode);
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FClaims[Key] = Locked ? TClaim::Held : TClaim::Failed;
        if (!Locked)
            --FKept;
    }
    FSettled.notify_all();
    if (!Locked) {
        File.Close();
        return TKeptUse::None;
    }
    return TKeptUse::Kept;
}

void TKeptFiles::Drop(TFileHandle& File) {
    if (!File.IsOpen())
        return;
    const TKey Key{File.Status().Stamp.Device, File.Status().Stamp.Inode};
    File.Close();
    std::lock_guard<std::mutex> Guard(FLock);
    if (FClaims.erase(Key) > 0)
        --FKept;
}

std::size_t TKeptFiles::Kept() const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FKept;
}
