// The ordered pool: jobs at once, results in index order, each job once,
// never further ahead than its window, a job's exception at its own turn.
#include "platform/OrderedPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A job's wait that varies from index to index, so jobs end out of order.
void WaitFor(std::size_t Index) {
    std::this_thread::sleep_for(std::chrono::microseconds((Index * 7919) % 5 * 100));
}

TEST(OrderedPoolTest, ResultsComeInIndexOrderEachJobOnceWithinTheWindow) {
    const struct {
        std::size_t Count, Min, Max;
    } Cases[] = {{0, 4, 4}, {1, 4, 4}, {3, 8, 8}, {100, 1, 1}, {100, 4, 4}, {257, 16, 64}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Count) + " jobs, " + std::to_string(C.Min) + " to " +
                     std::to_string(C.Max) + " workers");
        std::vector<std::atomic<int>> Runs(C.Count);
        std::atomic<std::size_t> Taken{0}, Farthest{0};
        const auto Job = [&](std::size_t Worker, std::size_t Index, std::string& Out) {
            EXPECT_LT(Worker, C.Max);
            // Started at most a window (2 x Max) ahead of the result in use.
            const std::size_t Ahead = Index - std::min(Index, Taken.load());
            std::size_t Was = Farthest.load();
            while (Ahead > Was && !Farthest.compare_exchange_weak(Was, Ahead)) {
            }
            ++Runs[Index];
            WaitFor(Index);
            Out = "r" + std::to_string(Index);
        };
        TOrderedPool<std::string> Pool(C.Count, Job, C.Min, C.Max);
        for (std::size_t K = 0; K < C.Count; ++K) {
            Taken = K;
            EXPECT_EQ(Pool.Take(K), "r" + std::to_string(K));
        }
        for (std::size_t K = 0; K < C.Count; ++K)
            EXPECT_EQ(Runs[K].load(), 1) << K;
        EXPECT_LE(Farthest.load(), 2 * C.Max);
        EXPECT_LE(Pool.Threads(), std::min(C.Count, C.Max));
    }
}

// As if the consumer had run the jobs itself: the results before the one
// that threw are whole, the exception comes at its turn, and the pool ends
// cleanly after it.
TEST(OrderedPoolTest, AJobsExceptionReachesTheConsumerAtItsTurn) {
    const auto Job = [](std::size_t, std::size_t Index, int& Out) {
        WaitFor(Index);
        if (Index == 5)
            throw std::runtime_error("job 5");
        Out = int(Index) * 10;
    };
    TOrderedPool<int> Pool(40, Job, 4, 4);
    for (std::size_t K = 0; K < 5; ++K)
        EXPECT_EQ(Pool.Take(K), int(K) * 10);
    EXPECT_THROW(Pool.Take(5), std::runtime_error);
    EXPECT_EQ(Pool.Take(6), 60) << "the jobs after it still have their results";
}

// Stopped early (the caller's stop button): no new job starts, the ones at
// hand end, the pool goes at once however many jobs were left.
TEST(OrderedPoolTest, AStoppedPoolStartsNoMoreJobsAndEndsAtOnce) {
    std::atomic<std::size_t> Started{0};
    const auto Job = [&](std::size_t, std::size_t, int& Out) {
        ++Started;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Out = 1;
    };
    {
        TOrderedPool<int> Pool(100000, Job, 8, 8);
        for (std::size_t K = 0; K < 3; ++K)
            EXPECT_EQ(Pool.Take(K), 1);
        Pool.Stop();
    }
    // The three taken, and at most a window (16) past the third.
    EXPECT_LE(Started.load(), 3u + 16u);
}

// Jobs that wait (a share's round trips) get more workers, up to Max.
TEST(OrderedPoolTest, JobsThatWaitGetMoreWorkers) {
    const auto Job = [](std::size_t, std::size_t, int& Out) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Out = 1;
    };
    const std::size_t Count = 1000;
    TOrderedPool<int> Pool(Count, Job, 4, 16);
    EXPECT_EQ(Pool.Limit(), 4u);
    for (std::size_t K = 0; K < Count; ++K)
        Pool.Take(K);
    // Each rise doubles, then adds half and a third to the jobs a second
    // here; on a loaded machine one sample may see too little of that and
    // settle the pool early, so what holds everywhere is that it rose and
    // started a worker for each place.
    EXPECT_GT(Pool.Limit(), 4u);
    EXPECT_GE(Pool.Threads(), Pool.Limit());
}

// Jobs that wait for something that serves only so many at once (a share
// with four request slots): a rise past that brings nothing, so the pool
// takes it back and stays.
TEST(OrderedPoolTest, ARiseThatBringsNothingIsTakenBack) {
    std::counting_semaphore<4> Share(4);
    const auto Job = [&](std::size_t, std::size_t, int& Out) {
        Share.acquire();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Share.release();
        Out = 1;
    };
    const std::size_t Count = 1000;
    TOrderedPool<int> Pool(Count, Job, 4, 32);
    for (std::size_t K = 0; K < Count; ++K)
        Pool.Take(K);
    // A loaded machine's noise may pass one rise (4 to 8) off as a gain;
    // the next brings nothing and is taken back, so the pool never runs
    // up to its maximum of 32.
    EXPECT_LE(Pool.Limit(), 8u);
}

} // namespace
