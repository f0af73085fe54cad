#include "platform/HeadReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

THeadReadAhead::THeadReadAhead(std::span<const std::string> Paths, std::size_t Window,
                               std::size_t HeadBytes, TAdvise Advise, std::size_t Threads)
    : THeadReadAhead(
          Paths.size(), [Paths](std::size_t I) { return Paths[I]; }, Window, HeadBytes,
          std::move(Advise), Threads) {}

THeadReadAhead::THeadReadAhead(std::size_t Count, TPathOf PathOf, std::size_t Window,
                               std::size_t HeadBytes, TAdvise Advise, std::size_t Threads)
    : FCount(Count), FPathOf(std::move(PathOf)), FWindow(Window), FHeadBytes(HeadBytes),
      FAdvise(std::move(Advise)), FThreadCount(std::max<std::size_t>(Threads, 1)) {
    if (!FAdvise)
        FAdvise = [this](std::size_t, const std::string& Path) { AdviseHead(Path, FHeadBytes); };
}

void THeadReadAhead::Start(std::size_t K) {
    if (FWindow == 0 || FCount < 2 || !FThreads.empty())
        return;
    FReached.store(K, std::memory_order_relaxed);
    FWoken = K;
    FNext = K + 1;
    // A thread the system will not give only means less reading ahead.
    try {
        for (std::size_t T = 0; T < FThreadCount; ++T)
            FThreads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
    }
}

THeadReadAhead::~THeadReadAhead() {
    if (FThreads.empty())
        return;
    {
        std::lock_guard<std::mutex> Hold(FLock);
        FStop = true;
    }
    FWake.notify_all();
    for (std::thread& T : FThreads)
        T.join();
}

void THeadReadAhead::Reached(std::size_t K) {
    if (FThreads.empty())
        return;
    // Waking the threads for every file would cost the reader a system call
    // each; every half window keeps them well ahead all the same.
    if (K < FWoken + (FWindow + 1) / 2) {
        FReached.store(K, std::memory_order_relaxed);
        return;
    }
    {
        std::lock_guard<std::mutex> Hold(FLock);
        FReached.store(K, std::memory_order_relaxed);
        FWoken = K;
    }
    FWake.notify_all();
}

void THeadReadAhead::Run() {
    // Files K + 1 .. K + Window while the reader is at file K (the file at
    // hand is being read already), each taken by one thread of the pool.
    for (;;) {
        std::size_t I = 0;
        {
            std::unique_lock<std::mutex> Hold(FLock);
            FWake.wait(Hold, [&] {
                const std::size_t K = FReached.load(std::memory_order_relaxed);
                return FStop || FNext >= FCount || std::max(FNext, K + 1) <= K + FWindow;
            });
            if (FStop)
                return;
            // The reader may have passed files no thread had come to yet.
            I = std::max(FNext, FReached.load(std::memory_order_relaxed) + 1);
            if (I >= FCount) {
                FNext = I;
                return;
            }
            FNext = I + 1;
        }
        FAdvise(I, FPathOf(I));
    }
}

namespace {

// Opens Path for reading, never blocking on a name that has become a FIFO
// or a device since the search; O_NOATIME is refused to all but the owner.
int OpenForAdvice(const std::string& Path) {
    const int Flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int Fd = ::open(Path.c_str(), Flags | O_NOATIME);
    if (Fd < 0 && errno == EPERM)
        Fd = ::open(Path.c_str(), Flags);
    return Fd;
}

} // namespace

THeadReadAhead::TCached THeadReadAhead::HeadCached(const std::string& Path) {
    const int Fd = OpenForAdvice(Path);
    if (Fd < 0)
        return TCached::Unknown;
    char Byte = 0;
    iovec V{&Byte, 1};
    const ssize_t N = ::preadv2(Fd, &V, 1, 0, RWF_NOWAIT);
    const int Error = errno;
    ::close(Fd);
    if (N >= 0)
        return TCached::Yes;
    return Error == EAGAIN ? TCached::No : TCached::Unknown;
}

bool THeadReadAhead::AdviseHead(const std::string& Path, std::size_t HeadBytes) {
    const int Fd = OpenForAdvice(Path);
    if (Fd < 0)
        return false;
    ::posix_fadvise(Fd, 0, off_t(HeadBytes), POSIX_FADV_WILLNEED);
    ::close(Fd);
    return true;
}
