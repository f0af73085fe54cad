// The frame clock decides when a long loop paints: never twice within a
// frame, always once a frame has passed, and at once only when asked.
#include "util/FrameClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The clock read at each step of a loop (microseconds) and whether a frame
// falls due there.
struct TStep {
    std::int64_t Now;
    bool Due;
};

void Expect(bool FrameNow, const std::vector<TStep>& Steps) {
    std::int64_t Now = 1'000'000;
    TFrameClock Clock([&] { return Now; });
    Clock.Restart(FrameNow);
    for (std::size_t I = 0; I < Steps.size(); ++I) {
        Now = 1'000'000 + Steps[I].Now;
        EXPECT_EQ(Clock.Due(), Steps[I].Due) << "step " << I << " at " << Steps[I].Now;
    }
}

} // namespace

TEST(FrameClockTest, AFrameFallsDueOnceItsIntervalHasPassedSinceTheLastOne) {
    constexpr std::int64_t F = TFrameClock::FrameMicros;
    // A scan: its start is a frame, then one per interval however many
    // steps fall within it.
    Expect(true, {{0, true},
                  {0, false},
                  {F - 1, false},
                  {F, true},
                  {F + 1, false},
                  {2 * F - 1, false},
                  {2 * F + 5, true},
                  {2 * F + 5 + F - 1, false}});
    // A long step (a slow file) makes the next check a frame at once.
    Expect(true, {{0, true}, {50'000, true}, {50'001, false}});
    // A write: nothing until a frame has passed, so a short one never paints.
    Expect(false, {{0, false}, {F - 1, false}, {F, true}, {F + 1, false}});
}

TEST(FrameClockTest, RestartBeginsANewRunAndTheSystemClockMovesForward) {
    std::int64_t Now = 0;
    TFrameClock Clock([&] { return Now; });
    Clock.Restart(true);
    EXPECT_TRUE(Clock.Due());
    EXPECT_FALSE(Clock.Due());
    Clock.Restart(true);
    EXPECT_TRUE(Clock.Due()) << "a new scan shows its start";

    const std::int64_t A = TFrameClock::SystemNow();
    EXPECT_GE(TFrameClock::SystemNow(), A);
    TFrameClock System;
    System.Restart(true);
    EXPECT_TRUE(System.Due());
}
