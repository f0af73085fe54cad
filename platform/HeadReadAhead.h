// Reading ahead for a reader that opens a list of files one after another.
// On a cold page cache such a reader waits for the disk once per file, with
// one request in flight; a few threads of this object ask the kernel for
// the heads of the next files (posix_fadvise WILLNEED on their first bytes),
// so their reads are under way while the reader parses the file at hand.
//
// It only advises: it reads no byte, takes no lock, changes no time of a
// file (the open asks for O_NOATIME where the owner may), and keeps nothing
// open. What the reader gets is exactly what it would get without it; a
// file that vanishes or cannot be opened is simply not advised. The threads
// stay at most Window files ahead of the reader, so the memory asked for at
// a time is bounded (Window x HeadBytes of page cache).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class THeadReadAhead {
public:
    // What a thread does for one file; by default the advice described
    // above (AdviseHead). Tests count the calls instead.
    using TAdvise = std::function<void(std::size_t Index, const std::string& Path)>;
    static constexpr std::size_t DefaultHeadBytes = 64 * 1024;
    // Opening a file whose inode is not cached waits for the disk too; a
    // few threads keep several of those in flight.
    static constexpr std::size_t DefaultThreads = 4;

    // Reads ahead over Paths (which must outlive the object) once started,
    // as the reader reports its progress through Reached. A Window of 0
    // never starts.
    THeadReadAhead(std::span<const std::string> Paths, std::size_t Window,
                   std::size_t HeadBytes = DefaultHeadBytes, TAdvise Advise = {},
                   std::size_t Threads = DefaultThreads);
    // The same over Count files whose paths PathOf puts together on demand
    // (called from the threads, so it must be safe to call from several at
    // once, for as long as the object lives).
    using TPathOf = std::function<std::string(std::size_t Index)>;
    THeadReadAhead(std::size_t Count, TPathOf PathOf, std::size_t Window,
                   std::size_t HeadBytes = DefaultHeadBytes, TAdvise Advise = {},
                   std::size_t Threads = DefaultThreads);
    // Stops the threads (each ends the file at hand) and waits for them.
    ~THeadReadAhead();
    THeadReadAhead(const THeadReadAhead&) = delete;
    THeadReadAhead& operator=(const THeadReadAhead&) = delete;

    // Starts the threads with the reader about to read Paths[K] (once; a
    // Window of 0 does nothing).
    void Start(std::size_t K);
    bool Started() const { return !FThreads.empty(); }

    // The reader is about to read Paths[K]; the threads may advise files
    // K + 1 .. K + Window and skip those the reader has passed. Cheap: the
    // threads are woken only every half window.
    void Reached(std::size_t K);

    // The advice for one file: open it for reading without blocking,
    // posix_fadvise(WILLNEED) on its first HeadBytes, close it. False when
    // it could not be opened.
    static bool AdviseHead(const std::string& Path, std::size_t HeadBytes);

    // Whether the first byte of Path is in the page cache, asked without
    // waiting for the disk (preadv2 RWF_NOWAIT): a reader on a warm cache
    // gains nothing from reading ahead, so it need not pay for it.
    enum class TCached { Yes, No, Unknown };
    static TCached HeadCached(const std::string& Path);

private:
    void Run();

    std::size_t FCount;
    TPathOf FPathOf;
    std::size_t FWindow;
    std::size_t FHeadBytes;
    TAdvise FAdvise;
    std::size_t FThreadCount;
    std::atomic<std::size_t> FReached{0};
    std::size_t FWoken = 0; // the reader's position at the last wake
    std::size_t FNext = 1;  // the next file a thread takes; under FLock
    bool FStop = false;     // under FLock
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::thread> FThreads;
};
