#include "controls/SlideState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int Sign(int Value) {
    return (Value > 0) - (Value < 0);
}

} // namespace

void TSlideState::SetTimer(TSlideTimer Kind, int Interval) {
    Timer = Kind;
    TimerInterval = Interval;
    if (FHost)
        FHost->TimerChanged();
}

void TSlideState::ShowPanel(bool Restart) {
    if (!FHost)
        return;
    if (Restart || !FHost->PanelVisible()) {
        StartShow();
    } else {
        StopTimer();
        ShowNow();
    }
}

void TSlideState::HidePanel() {
    if (!FHost || Timer != stNone)
        return;
    if (AutoErase == aesStill) {
        HideNow();
        return;
    }
    // A leave after the hold ended (or after aesForward) hides at once; the
    // mode stays aesForRev from here on.
    AutoErase = aesForRev;
    Timer = stIdle;
    FinishSlide(2);
}

void TSlideState::ShowNow() {
    if (!FHost)
        return;
    StopTimer();
    SlideX = 0;
    SlideY = 0;
    FHost->ApplyPanelAlpha();
    FHost->PanelShown();
    FHost->RepaintPanel();
}

void TSlideState::HideNow() {
    if (!FHost)
        return;
    FHost->SetPanelVisible(false);
    StopTimer();
}

void TSlideState::TimerFired() {
    switch (Timer) {
    case stSlide:
        SlideTick();
        break;
    case stHold:
        HoldTick();
        break;
    case stNone:
    case stIdle:
        break;
    }
}

void TSlideState::StartShow() {
    if (!FHost)
        return;
    if (AutoErase == aesStill)
        ShowNow();
    else if (Timer == stNone)
        StartSlide();
    // A slide or hold is running: it goes on unchanged.
}

void TSlideState::StartSlide() {
    PrepareSlide(AutoErase == aesForRev ? 1 : static_cast<int>(AutoErase));
    StartTimer();
}

void TSlideState::PrepareSlide(int Direction) {
    if (!FHost)
        return;
    StopTimer();
    SlideDirection = Direction;
    SlideX = SlideY = SlideStepX = SlideStepY = 0;

    const int W = FHost->PanelWidth();
    const int H = FHost->PanelHeight();
    // The step is rewritten for the current size and kept so: a panel of
    // width 275 with AutoEraseStep 4 moves 68 pixels a tick.
    if (AutoEraseStep > 0) {
        if (AutoEraseStepX != 0)
            AutoEraseStepX = Sign(AutoEraseStepX) * (W / AutoEraseStep);
        else if (AutoEraseStepY != 0)
            AutoEraseStepY = Sign(AutoEraseStepY) * (H / AutoEraseStep);
    }

    // One tick more than the distance needs, so that the last tick lands
    // on the clamped end: 275 / 68 + 1 = 5.04, six ticks.
    if (AutoEraseStepX != 0) {
        if (Direction == 1) {
            SlideX = AutoEraseStepX > 0 ? -W : W;
            SlideStepX = AutoEraseStepX;
        } else {
            SlideX = 0;
            SlideStepX = -AutoEraseStepX;
        }
        SlideFrames = static_cast<int>(std::ceil(std::fabs(double(W) / AutoEraseStepX) + 1.0));
    } else if (AutoEraseStepY != 0) {
        if (Direction == 1) {
            SlideY = AutoEraseStepY > 0 ? -H : H;
            SlideStepY = AutoEraseStepY;
        } else {
            SlideY = 0;
            SlideStepY = -AutoEraseStepY;
        }
        SlideFrames = static_cast<int>(std::ceil(std::fabs(double(H) / AutoEraseStepY) + 1.0));
    } else {
        // No slide distance: the slide ends on its first tick.
        SlideFrames = 1;
    }

    FHost->ApplyPanelAlpha();
    FHost->SetPanelVisible(true);
}

void TSlideState::StartTimer() {
    SetTimer(stSlide, AutoEraseTimerInterval);
}

void TSlideState::StopTimer() {
    if (Timer != stNone)
        SetTimer(stNone, 0);
}

void TSlideState::SlideTick() {
    if (!FHost || Timer == stNone)
        return;
    --SlideFrames;
    SetTimer(Timer, AutoEraseTimerInterval);

    SlideX += SlideStepX;
    SlideY += SlideStepY;
    const int W = FHost->PanelWidth();
    const int H = FHost->PanelHeight();
    // Clamp on the moving axis: sliding in stops at 0, sliding out at the
    // panel's size.
    auto Clamp = [this](int& Offset, int Step, int Size) {
        if (SlideDirection == 1)
            Offset = Step > 0 ? std::min(Offset, 0) : std::max(Offset, 0);
        else
            Offset = Step < 0 ? std::max(Offset, -Size) : std::min(Offset, Size);
    };
    if (SlideStepX != 0)
        Clamp(SlideX, SlideStepX, W);
    else
        Clamp(SlideY, SlideStepY, H);

    // Touching counts: at -Width the face's right edge meets the panel's
    // left edge and the panel shows only what lies behind it.
    if (SlideX <= W && SlideX + W >= 0 && SlideY <= H && SlideY + H >= 0)
        FHost->ApplyPanelAlpha();

    if (SlideFrames <= 0)
        FinishSlide(SlideDirection);
}

void TSlideState::FinishSlide(int Direction) {
    if (!FHost || Timer == stNone)
        return;
    if (Direction == 1) {
        SlideX = SlideY = 0;
        FHost->ApplyPanelAlpha();
    } else if (Direction == 2) {
        FHost->SetPanelVisible(false);
    }
    if (Direction == 1 && AutoErase == aesForRev) {
        FHost->RepaintPanel();
        SetTimer(stHold, AutoEraseHoldTime);
    } else {
        StopTimer();
    }
}

void TSlideState::HoldTick() {
    if (!FHost || Timer == stNone)
        return;
    if (FHost->CursorOverPanel()) {
        // Stays until the mouse leaves (HidePanel).
        StopTimer();
    } else {
        PrepareSlide(2);
        StartTimer();
    }
}
