// Panels that imitate transparency without asking the window system for it.
//
// TMacPanel keeps a face bitmap of its own size and composes it from a
// frame picture drawn as a nine-patch (SetFaceBitmap), the part of a shared
// background bitmap that lies under the panel (SetBackgroundBitmap), and,
// while sliding or with DisableCtrlAtAlpha, its child controls painted into
// the face. With AlphaBlend and AlphaBlendValue below 255 the composed face
// is blended over the background at that opacity.
//
// TMacAlphaPanel adds the sliding show and hide (TSlideState), run by a
// QTimer; TimerTick() is the timer's handler and can be called directly.
//
// The panel's top-left must be the point of the background bitmap under it:
// the panel and whatever draws the background share their origin.
#pragma once

#include "controls/PanelBlend.h"
#include "controls/SlideState.h"
#include "controls/qt/MacCustom.h"
#include "platform/MaskImage.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <string>

class QTimer;

class TMacPanel : public TMacCustom {
public:
    explicit TMacPanel(QWidget* Parent = nullptr);
    ~TMacPanel() override;

    // Nine-patch margins.
    int MarginX1 = 0; // right
    int MarginY0 = 0; // top
    int MarginX0 = 0; // left
    int MarginY1 = 0; // bottom
    // Pixels of this colour in the frame picture are transparent.
    TColor TransColor = clWhite;
    bool ChildrenHidden = false;
    // Slide settings and state; driven by TMacAlphaPanel.
    TSlideState Slide;

    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void(QObject* Sender)> OnPanelShown;
    std::function<void()> OnVisibleChanged; // stored only, never fired

    std::string Hint_US;
    std::string Hint_JP;
    std::string Caption_US;
    std::string Caption_Default; // stored only
    unsigned char Language() const { return FLanguage; }
    // 255 cannot be left. Otherwise stores the value and takes Hint_US
    // (non-zero) or Hint_JP (0) as the hint, "@" becoming a line break.
    void SetLanguage(unsigned char Value);
    bool WithNoFrame = false;
    TColor ShadowColor = clWhite; // highlight of the caption
    bool UsePBGScan = true;       // stored only
    // Used only with a shared background (WallScan).
    TColor ColorBase = clWhite;
    TColor ShadowBase = clBlack;
    bool ColorBaseOn = false;
    // 0 etched frame, 1 line at the bottom, 2 line at the top (plain look).
    unsigned short Separator = 0;
    // Paint the children into the face (and hide the real ones) even when
    // still.
    bool DisableCtrlAtAlpha = false;
    TFont CaptionFont;
    // The window that owns the panel, set by that window; its mouse
    // handlers, when assigned, get the panel's mouse events in window
    // coordinates instead of the panel.
    TControl* OwnerForm = nullptr;

    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    int AlphaBlendValue() const { return FAlphaBlendValue; }
    // Recomposes blended at the new value; does not repaint.
    void SetAlphaBlendValue(int Value) { ApplyAlphaBlendValue(Value); }

    // The background under the panel, shared with what lies behind it; not
    // owned. A 24-bit bitmap, nullptr to drop it.
    void SetBackgroundBitmap(TBitmap* Bitmap);
    // A parent panel's face as the background of the corners; not owned.
    void SetBackgroundCanvas(const TBmpScan* Canvas);
    // When visible: recompose over the background and repaint at once.
    void RefreshPanel();
    void ReleaseBitmaps();

    // The bitmaps, for the window that paints the panel and for tests.
    const TBmpScan& FaceScan() const { return FFaceScan; }
    const TBmpScan& BlendScan() const { return FBlendScan; }
    const TBmpScan& BackScan() const { return FBackScan; }

    virtual void ApplyAlphaBlendValue(int Value);
    // Shows the panel in its current slide state: composes at alpha a;
    // children shown and panel enabled only when still.
    virtual void ApplyAlpha(int Alpha);

    void Compose();
    void ComposeBlended(int Alpha);

    void SetChildrenVisible(bool Visible);
    void SaveChildrenVisible();
    void RestoreChildrenVisible();
    void PaintChildrenIntoFace();
    void PassBackgroundToChildren();

    void MouseMoved(TShiftState Shift, int X, int Y) override;
    void MousePressed(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void UpdateFace() override;
    void PaintNow() override;
    void DrawOn(TCanvas& Canvas, int X, int Y) override;
    void DrawAtPosition(TCanvas& Canvas) override;
    void SetWallScan(TBmpScan* Scan, TPoint Origin) override;

protected:
    // Only the events: no inherited enter and leave handling.
    void MouseEnter() override;
    void MouseLeave() override;
    void Resize() override;
    void Paint() override;

private:
    TPanelLayers Layers();
    void ComposeOpaque();
    void DrawPlainFace(TBitmap& Face);
    bool FaceIsBlended() const { return FAlphaBlend && FAlphaBlendValue <= 254; }
    void EnsureFace();
    void EnsureBlend();
    void EnsureCornerBuffer();

    unsigned char FLanguage = 0;
    bool FAlphaBlend = false;
    int FAlphaBlendValue = 0;
    const TBmpScan* FBackCanvas = nullptr;
    TBmpScan FBackScan;   // the background bitmap, not owned
    TBmpScan FPictScan;   // the frame picture (a 24-bit copy when it is not)
    TBmpScan FCornerScan; // owned corner buffer
    TBmpScan FBlendScan;  // owned, only while AlphaBlend
    TBmpScan FFaceScan;   // owned, what is shown
};

class TMacAlphaPanel : public TMacPanel, private TSlideHost {
public:
    explicit TMacAlphaPanel(QWidget* Parent = nullptr);
    ~TMacAlphaPanel() override;

    bool UseWallBmp = false; // stored only

    // Restart, or a hidden panel: slide in (by AutoErase). Otherwise stop
    // any slide and show the panel at rest at once.
    void ShowPanel(bool Restart);
    // Ignored while sliding or holding; hides at once otherwise.
    void HidePanel();
    void ShowNow();
    void HideNow();

    // The slide or hold timer's handler.
    void TimerTick();
    // The running timer, nullptr when none exists.
    QTimer* SlideTimer() const { return FTimer.get(); }
    // Where the mouse cursor is, in global coordinates; QCursor::pos()
    // unless a test puts the cursor somewhere.
    std::function<QPoint()> GlobalCursorPos;

private:
    int PanelWidth() const override;
    int PanelHeight() const override;
    bool PanelVisible() const override;
    void SetPanelVisible(bool Visible) override;
    void ApplyPanelAlpha() override;
    void RepaintPanel() override;
    void PanelShown() override;
    bool CursorOverPanel() const override;
    void TimerChanged() override;

    std::unique_ptr<QTimer> FTimer;
};
