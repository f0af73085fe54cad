// The read-ahead thread: it advises the files after the reader's, in order,
// never more than its window ahead, stops when told, and its advice opens
// what can be opened and nothing else.
#include "platform/HeadReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The files a read-ahead advised and where the reader was by then.
struct TLog {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::size_t> Advised;
    std::size_t Reader = 0; // the reader's position, raised before Reached
    std::vector<std::string> Faults;

    // Ordered: one thread, whose files come in increasing order; several
    // take each file once, in any order.
    THeadReadAhead::TAdvise Advise(std::size_t Window, bool Ordered = true) {
        return [this, Window, Ordered](std::size_t I, const std::string&) {
            std::lock_guard<std::mutex> Hold(Lock);
            if (I > Reader + Window || I == 0)
                Faults.push_back("file " + std::to_string(I) + " with the reader at " +
                                 std::to_string(Reader));
            if (Ordered ? !Advised.empty() && I <= Advised.back()
                        : std::find(Advised.begin(), Advised.end(), I) != Advised.end())
                Faults.push_back("file " + std::to_string(I) + " after " +
                                 std::to_string(Advised.back()));
            Advised.push_back(I);
            Changed.notify_all();
        };
    }
    void WaitFor(std::size_t Count) {
        std::unique_lock<std::mutex> Hold(Lock);
        Changed.wait(Hold, [&] { return Advised.size() >= Count; });
    }
};

} // namespace

TEST(HeadReadAheadTest, TheThreadsStayWithinTheWindowAheadOfTheReaderEachFileOnce) {
    const std::vector<std::string> Paths(100, "unused");
    for (const auto& [Window, Threads] : {std::pair<std::size_t, std::size_t>{1, 1},
                                          {4, 1},
                                          {32, 1},
                                          {200, 1},
                                          {4, 4},
                                          {32, 4},
                                          {200, 3}}) {
        SCOPED_TRACE(std::to_string(Window) + " ahead, threads: " + std::to_string(Threads));
        TLog Log;
        {
            THeadReadAhead Ahead(Paths, Window, 4096, Log.Advise(Window, Threads == 1), Threads);
            Ahead.Start(0);
            // A reader that stays on file 0: the threads fill the window
            // (files 1 .. Window) and wait there.
            const std::size_t Full = std::min(Window, Paths.size() - 1);
            Log.WaitFor(Full);
            for (std::size_t K = 0; K < Paths.size(); ++K) {
                {
                    std::lock_guard<std::mutex> Hold(Log.Lock);
                    if (K == 0) {
                        EXPECT_EQ(Log.Advised.size(), Full) << "no further than the window";
                    }
                    Log.Reader = K;
                }
                Ahead.Reached(K);
            }
        }
        // The object's end has joined the threads.
        std::lock_guard<std::mutex> Hold(Log.Lock);
        EXPECT_EQ(Log.Faults, std::vector<std::string>());
        EXPECT_LE(Log.Advised.size(), Paths.size() - 1);
    }

    // Started late, with the reader at file 50: the files before are past.
    TLog Late;
    {
        THeadReadAhead Ahead(Paths, 8, 4096, Late.Advise(8, false));
        Late.Reader = 50;
        Ahead.Start(50);
        Late.WaitFor(8);
    }
    std::sort(Late.Advised.begin(), Late.Advised.end());
    EXPECT_EQ(Late.Advised, (std::vector<std::size_t>{51, 52, 53, 54, 55, 56, 57, 58}));
    EXPECT_EQ(Late.Faults, std::vector<std::string>());

    // Not started, or a window of 0: no thread, no advice.
    for (const std::size_t Window : {8, 0}) {
        TLog Log;
        {
            THeadReadAhead Ahead(Paths, Window, 4096, Log.Advise(Window));
            if (Window == 0)
                Ahead.Start(0);
            for (std::size_t K = 0; K < Paths.size(); ++K)
                Ahead.Reached(K);
            EXPECT_FALSE(Ahead.Started());
        }
        EXPECT_TRUE(Log.Advised.empty());
    }
}

TEST(HeadReadAheadTest, TheAdviceAndTheCacheLookOpenWhatCanBeOpenedAndNeverBlock) {
    std::string Dir = (std::filesystem::temp_directory_path() / "readahead.XXXXXX").string();
    ASSERT_NE(::mkdtemp(Dir.data()), nullptr);
    const std::string File = Dir + "/a.jpg", Fifo = Dir + "/fifo.jpg";
    if (std::FILE* F = std::fopen(File.c_str(), "wb")) {
        std::fputs("bytes", F);
        std::fclose(F);
    }
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0644), 0);
    EXPECT_TRUE(THeadReadAhead::AdviseHead(File, THeadReadAhead::DefaultHeadBytes));
    EXPECT_FALSE(
        THeadReadAhead::AdviseHead(Dir + "/missing.jpg", THeadReadAhead::DefaultHeadBytes));
    // A FIFO with no writer would block an open for reading: it does not.
    THeadReadAhead::AdviseHead(Fifo, THeadReadAhead::DefaultHeadBytes);
    // A file just written is in the page cache; a missing one is unknown.
    EXPECT_EQ(THeadReadAhead::HeadCached(File), THeadReadAhead::TCached::Yes);
    EXPECT_EQ(THeadReadAhead::HeadCached(Dir + "/missing.jpg"), THeadReadAhead::TCached::Unknown);
    std::filesystem::remove_all(Dir);
}
