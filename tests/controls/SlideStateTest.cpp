#include "controls/SlideState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A panel without a window: records what the machine asks of it.
class TFakePanel : public TSlideHost {
public:
    int W = 275;
    int H = 201;
    bool Visible = false;
    bool CursorInside = false;
    int AlphaCalls = 0;
    int Refreshes = 0;
    int ShownEvents = 0;
    int TimerChanges = 0;
    TSlideState* State = nullptr;
    std::vector<int> AlphaOffsets; // SlideX at each ApplyPanelAlpha

    int PanelWidth() const override { return W; }
    int PanelHeight() const override { return H; }
    bool PanelVisible() const override { return Visible; }
    void SetPanelVisible(bool V) override { Visible = V; }
    void ApplyPanelAlpha() override {
        ++AlphaCalls;
        AlphaOffsets.push_back(State->SlideX);
    }
    void RepaintPanel() override { ++Refreshes; }
    void PanelShown() override { ++ShownEvents; }
    bool CursorOverPanel() const override { return CursorInside; }
    void TimerChanged() override { ++TimerChanges; }
};

// The preview window's information panel: 275 x 201, slides in from the
// left in quarters of its width every 100 ms, holds 5 s.
class SlideStateTest : public ::testing::Test {
protected:
    TFakePanel Panel;
    TSlideState S{&Panel};

    void SetUp() override {
        Panel.State = &S;
        S.AutoErase = aesForRev;
        S.AutoEraseTimerInterval = 100;
        S.AutoEraseStep = 4;
        S.AutoEraseStepX = 20;
        S.AutoEraseStepY = 0;
        S.AutoEraseHoldTime = 5000;
    }

    // Fires the timer Count times; the offset on the moving axis after each.
    std::vector<int> Ticks(int Count, bool Vertical = false) {
        std::vector<int> Offsets;
        for (int i = 0; i < Count; ++i) {
            S.TimerFired();
            Offsets.push_back(Vertical ? S.SlideY : S.SlideX);
        }
        return Offsets;
    }
};

TEST_F(SlideStateTest, PreviewPanelSlidesInHoldsAndSlidesOutAsInTheWorkedTimeline) {
    S.ShowPanel(true);
    EXPECT_EQ(S.AutoEraseStepX, 68); // 275 div 4, kept in the setting
    EXPECT_EQ(S.SlideFrames, 6);
    EXPECT_EQ(S.SlideX, -275);
    EXPECT_TRUE(Panel.Visible);
    EXPECT_EQ(S.Timer, stSlide);
    EXPECT_EQ(S.TimerInterval, 100);

    EXPECT_EQ(Ticks(5), (std::vector<int>{-207, -139, -71, -3, 0}));
    EXPECT_EQ(S.Timer, stSlide);
    EXPECT_EQ(Ticks(1), (std::vector<int>{0}));
    EXPECT_EQ(S.Timer, stHold);
    EXPECT_EQ(S.TimerInterval, 5000);
    EXPECT_EQ(Panel.Refreshes, 1);
    EXPECT_TRUE(Panel.Visible);
    // Recomposed right after the request (showing only the background at
    // -275), after every tick, and once more at rest when the slide ends.
    EXPECT_EQ(Panel.AlphaOffsets, (std::vector<int>{-275, -207, -139, -71, -3, 0, 0, 0}));

    // Hold over, the mouse elsewhere: out to the left.
    S.TimerFired();
    EXPECT_EQ(S.SlideX, 0);
    EXPECT_EQ(S.SlideDirection, 2);
    EXPECT_EQ(S.Timer, stSlide);
    EXPECT_EQ(S.TimerInterval, 100);
    EXPECT_EQ(Ticks(5), (std::vector<int>{-68, -136, -204, -272, -275}));
    EXPECT_TRUE(Panel.Visible);
    EXPECT_EQ(Ticks(1), (std::vector<int>{-275}));
    EXPECT_FALSE(Panel.Visible);
    EXPECT_EQ(S.Timer, stNone);

    // A late tick of a stopped timer does nothing.
    const int Calls = Panel.AlphaCalls;
    S.TimerFired();
    S.SlideTick();
    S.HoldTick();
    EXPECT_EQ(Panel.AlphaCalls, Calls);
    EXPECT_EQ(S.SlideX, -275);
}

struct TSlideCase {
    const char* Name;
    TAutoErase Erase;
    int Step, StepX, StepY;
    int Frames;
    int Start;                // offset right after ShowPanel
    std::vector<int> Offsets; // after each tick
    bool VisibleAtEnd;
};

TEST_F(SlideStateTest, SlidesAlongTheAxisAndDirectionOfTheSteps) {
    const TSlideCase Cases[] = {
        {"from the right", aesForward, 4, -20, 0, 6, 275, {207, 139, 71, 3, 0, 0}, true},
        {"from the top", aesForward, 4, 0, 9, 6, -201, {-151, -101, -51, -1, 0, 0}, true},
        {"from the bottom", aesForward, 4, 0, -1, 6, 201, {151, 101, 51, 1, 0, 0}, true},
        {"X wins over Y", aesForward, 4, 20, 20, 6, -275, {-207, -139, -71, -3, 0, 0}, true},
        // AutoEraseStep 0: the step is taken as it is; 275 / 100 + 1 = 3.75.
        {"step unchanged", aesForward, 0, 100, 0, 4, -275, {-175, -75, 0, 0}, true},
        // Shown at its place, then straight out.
        {"reverse", aesReverse, 4, 20, 0, 6, 0, {-68, -136, -204, -272, -275, -275}, false},
        // No slide distance: the slide ends on its first tick.
        {"no step", aesForward, 4, 0, 0, 1, 0, {0}, true},
    };
    for (const TSlideCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakePanel P;
        TSlideState St{&P};
        P.State = &St;
        St.AutoErase = C.Erase;
        St.AutoEraseStep = C.Step;
        St.AutoEraseStepX = C.StepX;
        St.AutoEraseStepY = C.StepY;
        St.ShowPanel(true);
        const bool Vertical = C.StepX == 0 && C.StepY != 0;
        EXPECT_EQ(St.SlideFrames, C.Frames);
        EXPECT_EQ(Vertical ? St.SlideY : St.SlideX, C.Start);
        EXPECT_TRUE(P.Visible);
        std::vector<int> Got;
        for (size_t i = 0; i < C.Offsets.size(); ++i) {
            EXPECT_NE(St.Timer, stNone) << "tick " << i;
            St.TimerFired();
            Got.push_back(Vertical ? St.SlideY : St.SlideX);
        }
        EXPECT_EQ(Got, C.Offsets);
        EXPECT_EQ(St.Timer, stNone); // aesForward and aesReverse do not hold
        EXPECT_EQ(P.Visible, C.VisibleAtEnd);
        EXPECT_EQ(P.Refreshes, 0);
    }
}

TEST_F(SlideStateTest, CursorOverThePanelWhenTheHoldEndsKeepsItUntilTheMouseLeaves) {
    S.ShowPanel(true);
    Ticks(6);
    ASSERT_EQ(S.Timer, stHold);
    Panel.CursorInside = true;
    S.TimerFired();
    EXPECT_EQ(S.Timer, stNone);
    EXPECT_TRUE(Panel.Visible);
    EXPECT_EQ(S.SlideX, 0);

    // Leaving afterwards hides it at once, without sliding.
    S.HidePanel();
    EXPECT_FALSE(Panel.Visible);
    EXPECT_EQ(S.SlideX, 0);
    EXPECT_EQ(S.Timer, stNone);
    EXPECT_EQ(S.AutoErase, aesForRev);
}

TEST_F(SlideStateTest, RequestsDuringASlideOrHoldChangeNothing) {
    S.ShowPanel(true);
    Ticks(2);
    S.ShowPanel(true);
    S.HidePanel();
    EXPECT_EQ(S.SlideX, -139);
    EXPECT_EQ(S.SlideFrames, 4);
    EXPECT_TRUE(Panel.Visible);
    EXPECT_EQ(Ticks(4), (std::vector<int>{-71, -3, 0, 0}));

    ASSERT_EQ(S.Timer, stHold);
    S.ShowPanel(true);
    S.HidePanel();
    EXPECT_EQ(S.Timer, stHold);
    EXPECT_EQ(S.TimerInterval, 5000);
    EXPECT_TRUE(Panel.Visible);
}

TEST_F(SlideStateTest, ShowPanelWithoutRestartOnAVisiblePanelShowsItAtRestAtOnce) {
    S.ShowPanel(true);
    Ticks(2);
    S.ShowPanel(false);
    EXPECT_EQ(S.Timer, stNone);
    EXPECT_EQ(S.SlideX, 0);
    EXPECT_EQ(Panel.ShownEvents, 1);
    EXPECT_EQ(Panel.Refreshes, 1);
    EXPECT_EQ(Panel.AlphaOffsets.back(), 0);
    EXPECT_TRUE(Panel.Visible);

    // On a hidden panel it starts a slide like a restart.
    Panel.Visible = false;
    S.ShowPanel(false);
    EXPECT_EQ(S.Timer, stSlide);
    EXPECT_EQ(S.SlideX, -275);
}

TEST_F(SlideStateTest, HidePanelSwitchesToForRevForGoodExceptForStill) {
    S.AutoErase = aesForward;
    S.ShowPanel(true);
    Ticks(6);
    EXPECT_EQ(S.Timer, stNone); // aesForward stays without a hold
    S.HidePanel();
    EXPECT_FALSE(Panel.Visible);
    EXPECT_EQ(S.AutoErase, aesForRev);
    S.ShowPanel(true);
    Ticks(6);
    EXPECT_EQ(S.Timer, stHold);

    TFakePanel P;
    TSlideState Still{&P};
    P.State = &Still;
    Still.AutoErase = aesStill;
    Still.AutoEraseStepX = 20;
    Still.ShowPanel(true);
    EXPECT_EQ(Still.Timer, stNone);
    EXPECT_EQ(Still.SlideX, 0);
    EXPECT_EQ(P.ShownEvents, 1);
    EXPECT_EQ(P.AlphaCalls, 1);
    Still.HidePanel();
    EXPECT_FALSE(P.Visible);
    EXPECT_EQ(Still.AutoErase, aesStill);
}

TEST_F(SlideStateTest, HideNowHidesAndStopsAnySlide) {
    S.ShowPanel(true);
    Ticks(1);
    S.HideNow();
    EXPECT_FALSE(Panel.Visible);
    EXPECT_EQ(S.Timer, stNone);
    const int Calls = Panel.AlphaCalls;
    S.TimerFired();
    EXPECT_EQ(Panel.AlphaCalls, Calls);
}

TEST_F(SlideStateTest, WithoutAHostNothingHappens) {
    TSlideState Lone;
    Lone.AutoErase = aesForRev;
    Lone.AutoEraseStepX = 20;
    Lone.ShowPanel(true);
    Lone.TimerFired();
    Lone.HidePanel();
    EXPECT_EQ(Lone.Timer, stNone);
    EXPECT_EQ(Lone.SlideX, 0);
}

} // namespace
