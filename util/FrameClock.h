// When a long loop on the user-interface thread lets the window paint: at
// most once a frame (about 60 times a second). A loop that asks before each
// step of a few milliseconds or less thus paints at least every 50 ms, and
// spends its time on the work rather than on painting it.
//
// The clock is injected, so a test decides when frames fall due without
// sleeping.
#pragma once

#include <cstdint>
#include <functional>

class TFrameClock {
public:
    // Monotonic microseconds.
    using TNow = std::function<std::int64_t()>;
    static constexpr std::int64_t FrameMicros = 16'667;

    // Now: the time source; none is the system's monotonic clock.
    explicit TFrameClock(TNow Now = {});

    // A new run of frames. FrameNow: the first Due is true at once (a scan
    // shows its start); otherwise it falls due a frame from now (a short
    // write ends before it ever paints).
    void Restart(bool FrameNow);
    // True when a frame is due; a new frame then starts.
    bool Due();

    // The system's monotonic clock in microseconds.
    static std::int64_t SystemNow();

private:
    TNow FNow;
    std::int64_t FLast = 0;
    bool FFirst = true;
};
