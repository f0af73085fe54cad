// The photo card: a white area whose borders darken softly toward the
// edges (the frame shadow), one small picture centred inside a margin, and
// a soft drop shadow to the picture's right and below it. The card is
// composed once into an off-screen bitmap when a picture is handed in;
// painting only copies it. A click is an ordinary OnClick.
#pragma once

#include "controls/MacShadow.h"
#include "platform/MaskImage.h"
#include "platform/TJPEGImage.h"
#include "platform/qt/Controls.h"

#include <cstdint>
#include <functional>

class TMacFrame : public TCustomControl {
public:
    using TMPKeyPressed = std::function<void(TMacFrame* Sender, std::uint16_t KeyCode)>;

    explicit TMacFrame(QWidget* Parent = nullptr);
    ~TMacFrame() override;

    // The part of the frame bitmap shown: (0, 0, Width, Height) clipped to
    // the bitmap.
    TRect ViewRect;
    // ViewRect inset by YohakuH left and right, YohakuV top and bottom:
    // where the picture goes.
    TRect PictureBox;
    bool KeyEnabled = false;
    // Esc reports a key press.
    bool CancelEnabled = false;
    TMPKeyPressed OnKeyPressed;
    std::function<void()> OnResize;

    int MaxWidth() const { return FMaxWidth; }
    int MaxHeight() const { return FMaxHeight; }
    // The frame bitmap is made again at the new size.
    void SetMaxWidth(int Value) { SetFrameSize(Value, FMaxHeight); }
    void SetMaxHeight(int Value) { SetFrameSize(FMaxWidth, Value); }
    std::uint16_t YohakuH() const { return FYohakuH; }
    std::uint16_t YohakuV() const { return FYohakuV; }
    // Store and recompute PictureBox; no repaint.
    void SetYohakuH(std::uint16_t Value);
    void SetYohakuV(std::uint16_t Value);
    bool ShowColor() const { return FShowColor; }
    void SetShowColor(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The frame bitmap (nullptr before the first one is made).
    const TBitmap* FrameBitmap() const { return FrameScan.Bmp; }

    // Shows a fitted copy of the image (never enlarged), decoded at the
    // smallest scale that covers the fitted size; nullptr does nothing. The
    // image may be freed as soon as this returns.
    void ShowJpeg(TJPEGImage* Image);
    void SetFrameSize(int W, int H);
    void SetViewRect(int X, int Y, int W, int H);

    // Virtual operations, in slot order.
    virtual bool HandleAccelerator(char32_t Char);
    virtual bool HandleDialogKey(int Key, TShiftState Shift);
    virtual void MouseMoved(TShiftState Shift, int X, int Y);
    virtual void MousePressed(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEntered();
    virtual void MouseLeft();
    virtual void PaintNow();
    virtual void DrawOn(TCanvas& Canvas, int X, int Y);
    virtual void PaintToWithFace(TCanvas& Canvas, int X, int Y);
    virtual void ReleaseFrameBitmap();
    // Composes the card with Graphic (24- or 32-bit; nullptr for none) in
    // PictureBox, fitted without enlarging when NoEnlarge is set.
    virtual void ShowGraphic(const TBitmap* Graphic, bool NoEnlarge);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Resize() override;
    void TextChanged() override;
    void EnabledChanged() override;
    bool DialogKey(int Key, TShiftState Shift) override;
    bool DialogChar(char32_t Char, TShiftState Shift) override;

private:
    void EnsureFrameBitmap();
    void ComposeSmallColourCard();

    TBmpScan FrameScan; // owns the frame bitmap
    int FMaxWidth = 108;
    int FMaxHeight = 78;
    std::uint16_t FYohakuV = 10;
    std::uint16_t FYohakuH = 10;
    bool FShowColor = false;
    TColor FColor = clWhite;
};
