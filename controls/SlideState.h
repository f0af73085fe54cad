// The automatic show and hide of the information panel: it slides into view
// from one side in a few timer steps, may stay for a hold time, and slides
// out again unless the mouse is over it.
//
// The machine owns no timer and no window. Its host (the Qt panel, or a test)
// runs one timer as the machine asks (TSlideHost::TimerChanged) and calls
// TimerFired on each of its ticks, so a test drives a whole slide tick by
// tick without waiting for real time.
//
// States:
//   hidden      --ShowPanel-->           sliding in (Timer stSlide, SlideDirection 1)
//   sliding in  --frames run out-->      holding (aesForRev) or shown (aesForward)
//   holding     --hold ends, cursor in--> shown;  --cursor out--> sliding out
//   shown       --HidePanel-->           hidden
//   sliding out --frames run out-->      hidden
// HidePanel and a restarting ShowPanel are ignored while a timer exists.
#pragma once

// What a show request does (numeric values matter: StartSlide passes 1 for
// aesForward and 2 for aesReverse as the slide direction).
enum TAutoErase {
    aesStill = 0,   // shown at once, stays
    aesForward = 1, // slides in, stays
    aesReverse = 2, // shown at its place, then slides out at once
    aesForRev = 3,  // slides in, holds, slides out unless the mouse is over it
};

// The one timer of the machine: absent, or present with the handler it runs.
enum TSlideTimer {
    stNone,  // no timer
    stIdle,  // created, no handler yet (only inside HidePanel)
    stSlide, // SlideTick every AutoEraseTimerInterval ms
    stHold,  // HoldTick once after AutoEraseHoldTime ms
};

class TSlideHost {
public:
    virtual ~TSlideHost() = default;
    virtual int PanelWidth() const = 0;
    virtual int PanelHeight() const = 0;
    virtual bool PanelVisible() const = 0;
    virtual void SetPanelVisible(bool Visible) = 0;
    // ApplyAlpha(AlphaBlendValue) on the panel: recompose at the current
    // slide offset; children shown and panel enabled only when still.
    virtual void ApplyPanelAlpha() = 0;
    // Synchronous repaint.
    virtual void RepaintPanel() = 0;
    // OnPanelShown, when assigned.
    virtual void PanelShown() = 0;
    // Whether the mouse cursor lies inside the panel's client rectangle.
    virtual bool CursorOverPanel() const = 0;
    // Timer or TimerInterval changed: the host (re)starts its timer with
    // TimerInterval, or stops it for stNone. Setting an interval restarts
    // the count, as with any window timer.
    virtual void TimerChanged() = 0;
};

class TSlideState {
public:
    explicit TSlideState(TSlideHost* Host = nullptr) : FHost(Host) {}
    void SetHost(TSlideHost* Host) { FHost = Host; }

    // Settings.
    TAutoErase AutoErase = aesForward;
    int AutoEraseTimerInterval = 100; // ms between slide steps
    int AutoEraseStep = 0;            // > 0: step := size div AutoEraseStep at each slide start
    int AutoEraseStepX = 0;           // > 0 in from / out to the left, < 0 the right; wins over Y
    int AutoEraseStepY = 0;           // > 0 top, < 0 bottom
    int AutoEraseHoldTime = 0;        // ms shown before sliding out (aesForRev)

    // State.
    int SlideDirection = 0; // 1 sliding in, 2 sliding out
    int SlideX = 0;         // offset of the face; 0 when still
    int SlideY = 0;
    int SlideStepX = 0; // offset change per tick
    int SlideStepY = 0;
    int SlideFrames = 0; // ticks left in the slide
    TSlideTimer Timer = stNone;
    int TimerInterval = 0;

    bool Sliding() const { return SlideX != 0 || SlideY != 0; }

    // Restart, or a hidden panel: StartShow. Otherwise stop any slide and
    // show the panel at rest at once.
    void ShowPanel(bool Restart);
    // Ignored while a timer exists. aesStill hides at once; any other mode
    // becomes aesForRev for good and the panel hides at once.
    void HidePanel();
    void ShowNow();
    void HideNow();

    // The host's timer fired: runs the handler of the current timer.
    void TimerFired();

    // The steps, public so that tests and the host can name them.
    void StartShow();
    void StartSlide();
    void PrepareSlide(int Direction);
    void StartTimer();
    void StopTimer();
    void SlideTick();
    void FinishSlide(int Direction);
    void HoldTick();

private:
    void SetTimer(TSlideTimer Kind, int Interval);

    TSlideHost* FHost;
};
