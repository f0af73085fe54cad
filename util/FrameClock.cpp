/*
 * Measures each frame from the last one granted: Due compares the injected clock with FLast and
 * grants once 16,667 microseconds have passed, or immediately while FFirst is set.
 */
#include "util/FrameClock.h"

#include <chrono>

TFrameClock::TFrameClock(TNow Now) : FNow(Now ? std::move(Now) : TNow(&SystemNow)) {}

std::int64_t TFrameClock::SystemNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void TFrameClock::Restart(bool FrameNow) {
    FFirst = FrameNow;
    FLast = FNow();
}

bool TFrameClock::Due() {
    const std::int64_t Now = FNow();
    if (!FFirst && Now - FLast < FrameMicros)
        return false;
    FFirst = false;
    FLast = Now;
    return true;
}
