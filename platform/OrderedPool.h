// Many jobs at once, their results one after another. A pool of worker
// threads runs one job for each index 0 .. Count-1 (in rising order of
// starts, many in flight), and one consumer takes the results strictly in
// index order, each as soon as it and all before it are done:
//
//   workers   [0][1][2][3] ...  started in order, finished in any order
//   consumer   Take(0) Take(1) Take(2) ...  in order, waiting where needed
//
// The workers stay at most Window = 2 x MaxWorkers indices ahead of the
// consumer, so at most that many results wait at a time (one ring slot
// each). A job's exception reaches the consumer when it takes that index, as
// if the consumer had run the job itself. When no thread can be started,
// the consumer runs each job itself at Take.
//
// How many workers run: from MinWorkers on, every SampleJobs finished jobs
// the pool compares their wall time with their CPU time (the thread's own
// clock). Jobs that spend most of their time waiting (a network share, a
// cold disk: wall above WaitingRatio x CPU) get MinWorkers more workers, up
// to MaxWorkers, for as long as each rise makes them finish faster (by
// GainToGrow); a rise that does not is taken back and the number stays
// (the share answers only so many requests at once). Jobs that mostly
// compute (a warm page cache: wall below BusyRatio x CPU) get MinWorkers
// fewer, down to MinWorkers.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

template <class TResult> class TOrderedPool {
public:
    // One job: the result of Index into Out (a value-initialised TResult).
    // Worker names the thread, 0 .. MaxWorkers-1, so a job can keep state
    // per worker (a work buffer) without locking.
    using TJob = std::function<void(std::size_t Worker, std::size_t Index, TResult& Out)>;

    static constexpr std::size_t SampleJobs = 64;
    static constexpr double WaitingRatio = 4.0;
    static constexpr double BusyRatio = 2.0;
    static constexpr double GainToGrow = 1.1;

    // Starts MinWorkers threads (fewer for fewer jobs). Job must stay valid
    // for the pool's life.
    TOrderedPool(std::size_t Count, TJob Job, std::size_t MinWorkers, std::size_t MaxWorkers)
        : FCount(Count), FJob(std::move(Job)), FMin(std::max<std::size_t>(MinWorkers, 1)),
          FMax(std::max(FMin, MaxWorkers)), FWindow(2 * FMax), FSlots(FWindow), FLimit(FMin) {
        Grow();
    }
    // Asks the workers to stop (each ends the job at hand) and waits for them.
    ~TOrderedPool() {
        Stop();
        for (std::thread& T : FThreads)
            T.join();
    }
    TOrderedPool(const TOrderedPool&) = delete;
    TOrderedPool& operator=(const TOrderedPool&) = delete;

    // The result of index K, once it is done. K runs 0, 1, 2, ... (each
    // once); the reference holds until the next Take. Rethrows what the job
    // of K threw.
    TResult& Take(std::size_t K) {
        std::unique_lock<std::mutex> Hold(FLock);
        // The slot of K - 1 is free again: its result was used.
        FTaken = K;
        if (K > 0)
            FSlots[(K - 1) % FWindow] = TSlot{};
        if (FRoomWaiters > 0)
            FRoom.notify_all();
        TSlot& Slot = FSlots[K % FWindow];
        if (FThreads.empty()) {
            Hold.unlock();
            RunJob(0, K, Slot);
        } else {
            FReady.wait(Hold, [&] { return Slot.Done; });
        }
        if (FLimit > FThreads.size()) {
            Hold.unlock();
            Grow();
        }
        if (Slot.Error)
            std::rethrow_exception(Slot.Error);
        return Slot.Value;
    }

    // No job starts any more; the jobs at hand end as they will.
    void Stop() {
        {
            std::lock_guard<std::mutex> Hold(FLock);
            FStop = true;
        }
        FRoom.notify_all();
    }

    // Workers allowed to run now, and threads started so far.
    std::size_t Limit() const {
        std::lock_guard<std::mutex> Hold(FLock);
        return FLimit;
    }
    std::size_t Threads() const {
        std::lock_guard<std::mutex> Hold(FLock);
        return FThreads.size();
    }

private:
    struct TSlot {
        TResult Value{};
        std::exception_ptr Error;
        bool Done = false;
    };

    static double ThreadCpuSeconds() {
        timespec T{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
        return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
    }

    void RunJob(std::size_t Worker, std::size_t Index, TSlot& Slot) {
        try {
            FJob(Worker, Index, Slot.Value);
        } catch (...) {
            Slot.Error = std::current_exception();
        }
        Slot.Done = true;
    }

    // Starts threads up to the limit (only the consumer's thread, or the
    // constructor, starts threads). A thread the system will not give only
    // means fewer at once; none at all, the consumer runs the jobs itself.
    void Grow() {
        std::size_t Want = 0;
        {
            std::lock_guard<std::mutex> Hold(FLock);
            Want = std::min(FLimit, FCount);
            if (FThreads.size() >= Want || FStop || FGrowFailed)
                return;
        }
        std::vector<std::thread> Started;
        try {
            for (std::size_t W = FThreads.size(); W < Want; ++W)
                Started.emplace_back([this, W] { Run(W); });
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> Hold(FLock);
            FGrowFailed = true;
        }
        std::lock_guard<std::mutex> Hold(FLock);
        for (std::thread& T : Started)
            FThreads.push_back(std::move(T));
        if (FThreads.empty()) {
            FLimit = 0;
        } else if (FGrowFailed) {
            FLimit = FThreads.size();
        }
        FRoom.notify_all();
    }

    void Run(std::size_t Worker) {
        for (;;) {
            std::size_t I = 0;
            {
                std::unique_lock<std::mutex> Hold(FLock);
                const auto CanStart = [&] {
                    return FStop || FNext >= FCount ||
                           (Worker < FLimit && FNext < FTaken + FWindow);
                };
                if (!CanStart()) {
                    // Waiting for the consumer to free a slot, or for the
                    // limit to allow this worker again.
                    ++FRoomWaiters;
                    FRoom.wait(Hold, CanStart);
                    --FRoomWaiters;
                }
                if (FStop || FNext >= FCount)
                    return;
                I = FNext++;
            }
            TSlot& Slot = FSlots[I % FWindow];
            const auto Wall0 = std::chrono::steady_clock::now();
            const double Cpu0 = ThreadCpuSeconds();
            // The slot is this worker's alone until Done is set under the
            // lock; the consumer reads it only after.
            TSlot Made;
            RunJob(Worker, I, Made);
            const double Cpu = ThreadCpuSeconds() - Cpu0;
            const double Wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Wall0).count();
            bool Rose = false;
            {
                std::lock_guard<std::mutex> Hold(FLock);
                Slot = std::move(Made);
                Rose = Adapt(Wall, Cpu);
            }
            FReady.notify_one();
            if (Rose)
                FRoom.notify_all();
        }
    }

    // Under FLock, after each finished job; true when the limit rose.
    bool Adapt(double Wall, double Cpu) {
        FSampleWall += Wall;
        FSampleCpu += Cpu;
        if (++FSampled < SampleJobs)
            return false;
        const std::size_t Was = FLimit;
        // Jobs finished per second over the sample; the first sample after
        // a change of the limit still holds jobs of the old one, so it only
        // starts the next.
        const auto Now = std::chrono::steady_clock::now();
        const double Span = std::chrono::duration<double>(Now - FSampleStart).count();
        const double Rate = Span > 0 ? double(FSampled) / Span : 0;
        const bool Settling = FChanged;
        FChanged = false;
        FSampleStart = Now;
        if (Settling) {
            FSampled = 0;
            FSampleWall = FSampleCpu = 0;
            return false;
        }
        if (FSampleWall > WaitingRatio * FSampleCpu) {
            if (FGrownFrom > 0 && Rate < GainToGrow * FRateBefore) {
                // More at once did not make the jobs come faster: whatever
                // they wait for is busy already, and a longer queue there
                // only makes each wait longer. Back, and stay.
                FLimit = FGrownFrom;
                FSettled = true;
            } else if (!FSettled && FLimit < FMax && !FGrowFailed) {
                FGrownFrom = FLimit;
                FRateBefore = Rate;
                FLimit = std::min(FMax, FLimit + FMin);
            }
            if (FLimit == Was)
                FGrownFrom = 0;
        } else if (FSampleWall < BusyRatio * FSampleCpu && FLimit > FMin) {
            FLimit = std::max(FMin, FLimit - FMin);
            FGrownFrom = 0;
        }
        FSampled = 0;
        FSampleWall = FSampleCpu = 0;
        FChanged = FLimit != Was;
        return FLimit > Was;
    }

    const std::size_t FCount;
    const TJob FJob;
    const std::size_t FMin, FMax, FWindow;
    std::vector<TSlot> FSlots; // index I lives in FSlots[I % FWindow]
    mutable std::mutex FLock;
    std::condition_variable FReady; // a slot is done
    std::condition_variable FRoom;  // a slot is free, the limit rose, or stop
    std::vector<std::thread> FThreads;
    // Under FLock:
    std::size_t FLimit;
    std::size_t FNext = 0;  // the next index a worker starts
    std::size_t FTaken = 0; // the index the consumer takes or waits for
    std::size_t FRoomWaiters = 0;
    std::size_t FSampled = 0;
    double FSampleWall = 0, FSampleCpu = 0;
    std::size_t FGrownFrom = 0; // the limit before the last rise, 0: none pending
    double FRateBefore = 0;     // the jobs per second at FGrownFrom
    bool FSettled = false;      // a rise did not pay: no more rises
    bool FChanged = true;       // the limit changed (or the pool started) since the last sample
    std::chrono::steady_clock::time_point FSampleStart = std::chrono::steady_clock::now();
    bool FStop = false;
    bool FGrowFailed = false;
};
