// The common base of the library's custom controls (TMacCustom), its
// bilingual form (TMacCustomBil), the progress bar (TMacProgress) and the
// drawing routines the controls share: embossed text, etched frame and
// etched line.
//
// All drawing of a control goes through DrawOn(canvas, X, Y), so a control
// can paint itself on its own canvas or into any other canvas at any
// offset (the panels carry their children into their composed face so).
#pragma once

#include "controls/MacProgressFill.h"
#include "platform/MaskImage.h"
#include "platform/qt/Controls.h"
#include "platform/qt/ShellOpen.h"
#include "platform/qt/TCanvas.h"
#include "platform/qt/TPicture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMacCustom : public TCustomControl {
public:
    explicit TMacCustom(QWidget* Parent = nullptr);
    ~TMacCustom() override;

    bool RetainBuiltInPict = false; // stored only
    // 255 without the keyboard focus, -60 with it.
    int FocusLevel = 255;
    // Esc clicks the control.
    bool Cancel = false;
    bool NotAlphaFocus = false; // stored only
    // A panel that paints or hides its children leaves this one alone.
    bool DoNotCopyMe = false;
    // Show AltCaption instead of Caption.
    bool NoShowCaption = false;
    std::string AltCaption;
    bool UseBmpList = true; // stored only
    // The face chosen by SelectFaceBitmap for the drawing in progress.
    TBitmap* CurrentFace = nullptr;
    // Visible as a parent panel saved it before hiding its children.
    bool SavedVisible = false;
    int FromBotX = 0; // stored only
    int FromBotY = 0; // stored only
    std::function<void()> OnResize;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* Value) { AssignPicture(Value); }
    TBitmap* FaceBitmap() const { return FFaceBitmap; }
    TBmpScan* WallScan() const { return FWallScan; }
    TPoint WallOrigin() const { return FWallOrigin; }

    // Virtual operations, in slot order.
    virtual bool HandleAccelerator(char32_t Char);
    virtual bool HandleDialogKey(int Key, TShiftState Shift);
    virtual void HandleCommand(int NotifyCode);
    virtual void DoClick();
    virtual void PictureChanged();
    virtual void MouseMoved(TShiftState Shift, int X, int Y);
    virtual void MousePressed(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEntered();
    virtual void MouseLeft();
    virtual void SelectFaceBitmap();
    virtual void UpdateFace();
    // Draws at once: inside a paint on its canvas, otherwise through an
    // immediate repaint of the control.
    virtual void PaintNow();
    virtual void DrawOn(TCanvas& Canvas, int X, int Y);
    // Picture := Value, then the face := the picture's bitmap (nullptr when
    // empty). A picture that is not a bitmap raises EInvalidCast after the
    // picture itself has been assigned.
    virtual void AssignPicture(const TPicture* Value);
    // Not owned.
    virtual void SetFaceBitmap(TBitmap* Value);
    // While *Ref is a bitmap it wins over FaceBitmap; not owned.
    virtual void SetFaceBitmapRef(TBitmap** Ref);
    virtual void DrawAtPosition(TCanvas& Canvas);
    virtual void DrawAt(TCanvas& Canvas, int X, int Y);
    virtual std::string GetDisplayCaption() const;
    // A shared background under the control; not owned.
    virtual void SetWallScan(TBmpScan* Scan, TPoint Origin);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void FocusChanged(bool HasFocus) override;
    bool DialogKey(int Key, TShiftState Shift) override;
    bool DialogChar(char32_t Char, TShiftState Shift) override;
    void Resize() override;
    void TextChanged() override;
    void EnabledChanged() override;

private:
    std::unique_ptr<TPicture> FPicture;
    TBitmap* FFaceBitmap = nullptr;
    TBitmap** FFaceBitmapRef = nullptr;
    TBmpScan* FWallScan = nullptr;
    TPoint FWallOrigin;
};

// Japanese or English caption and hint by Language; "@" in a text is a
// line break.
class TMacCustomBil : public TMacCustom {
public:
    explicit TMacCustomBil(QWidget* Parent = nullptr);

    // 0 Japanese (Caption, Hint_JP), other values English (Caption_US,
    // Hint_US), 255 fixed: Caption as it is, and Language never changes
    // again.
    std::uint8_t Language() const { return FLanguage; }
    void SetLanguage(std::uint8_t Value) { ApplyLanguage(Value); }
    std::string Caption_US;
    std::string Hint_US;
    std::string Hint_JP;
    std::string Hint_Default; // stored only

    std::string GetDisplayCaption() const override;
    virtual void ApplyLanguage(std::uint8_t Value);

private:
    std::uint8_t FLanguage = 0;
};

// A thin progress bar drawn from two bitmaps its owner hands in: a base
// stretched under everything and a bar tile repeated over the filled part;
// optionally the position as a number at the left end. It also carries the
// stop request of the operation that drives it: StartProgress clears it,
// a click on the bar toggles it, the operation polls it between steps.
class TMacProgress : public TMacCustomBil {
public:
    using TMPOnProgress = std::function<void(TMacProgress* Sender, int APos, std::string& APosStr)>;

    explicit TMacProgress(QWidget* Parent = nullptr);
    ~TMacProgress() override;

    bool StepMode = false;
    bool ShowPosition = false;
    int PMax = 0;
    int PMin = 0;
    // Pattern offset of step mode.
    int StepOffset = 0x0FFFFFFF;
    TMPOnProgress OnProgress;
    bool StopRequested = false;

    int Position() const { return FPosition; }
    // Stores and draws the bar at once.
    void SetPosition(int Value);
    // Not owned; no repaint.
    void SetBaseBitmap(TBitmap* Value) { FBaseBitmap = Value; }
    TBitmap* BaseBitmap() const { return FBaseBitmap; }
    // The tile must be 24-bit; another depth counts as no tile. Not owned.
    void SetBarBitmap(TBitmap* Value);
    void StartProgress(int AMin, int AMax);
    // The off-screen bitmap the bar is composed in (for tests).
    const TBitmap* CanvasBitmap() const { return CanvasScan.Bmp; }

    void DrawOn(TCanvas& Canvas, int X, int Y) override;
    void PaintNow() override;

protected:
    void Resize() override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void EnsureCanvasBitmap();
    void DrawBar(TCanvas& Canvas, int X, int Y, int Pos, int Offset);

    TBmpScan CanvasScan; // owns its bitmap
    TBmpScan BarScan;    // the tile is the owner's
    TBitmap* FBaseBitmap = nullptr;
    int FPosition = 0;
};

// Text raised out of the surface: a copy in HighlightColor one pixel right
// and down (when Enabled and Highlight), then the text in the font colour
// (clBtnShadow when not Enabled), centred vertically in R by the measured
// height. Format gets DT_END_ELLIPSIS and DT_EXPANDTABS added. Afterwards R
// is the measured text rectangle grown by one pixel right and down. A given
// Font replaces the canvas font for the call.
void DrawEmbossedText(TCanvas& Canvas, TRect& R, const std::string& Text, bool Enabled,
                      bool Highlight, unsigned Format, TColor HighlightColor,
                      const TFont* Font = nullptr);
// A clBtnHighlight frame one pixel right and down of a cl3DDkShadow frame.
void DrawEtchedFrame(TCanvas& Canvas, const TRect& E);
// A white line along E's top edge with a cl3DDkShadow line one pixel up
// and left.
void DrawEtchedLine(TCanvas& Canvas, const TRect& E);
// "@" -> "\r", the line break of bilingual captions and hints.
std::string AtToLineBreaks(std::string Text);
