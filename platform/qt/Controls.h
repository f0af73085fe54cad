// Bases of the custom-drawn controls, as QWidget subclasses that route the
// widget's events to small virtual hooks:
//
//   TControl         painting through Paint() on Canvas(), mouse down, move
//                    and up, click and double click, enter and leave, resize,
//                    caption, hint and font;
//   TCustomControl   a TControl that takes the keyboard focus: focus hooks
//                    and the dialog keys (Enter, Esc, accelerators);
//   TGraphicControl  a TControl that never takes the focus;
//   TCustomLabel     a graphic control with the properties of a text label.
//
// Every hook runs inside the error guard (ErrorGuard.h): an exception that
// escapes a hook is reported and the event counts as handled.
//
// Mouse order of a click, as the controls rely on it: MouseDown on press;
// on release of the left button the capture ends first, then Click() when
// the release is inside the control, then MouseUp.
//
// Dialog keys: Enter and Esc that the focused widget leaves alone, and
// Alt+letter, are offered to every TCustomControl of the window in turn
// (DialogKey, DialogChar) until one takes them.
#pragma once

#include "platform/Types.h"
#include "platform/qt/TCanvas.h"
#include "platform/qt/TFont.h"
#include "platform/qt/VirtualKeys.h"

#include <QWidget>

#include <functional>
#include <string>

class TControl : public QWidget {
public:
    explicit TControl(QWidget* Parent = nullptr);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // "\r" in a hint breaks the line of the tooltip.
    std::string Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool Value) { setEnabled(Value); }
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool Value) { setVisible(Value); }
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    TRect ClientRect() const { return {0, 0, width(), height()}; }
    bool Designing() const { return false; } // no form designer here

    void Invalidate() { update(); }
    // Paints at once, without waiting for the event loop.
    void Repaint() { repaint(); }
    // The canvas of the paint in progress; nullptr outside Paint().
    TCanvas* Canvas() const { return FCanvas; }
    // True from a left-button press on the control until its release.
    bool MouseCapture() const { return FMouseCapture; }

    // The click of the control: OnClick.
    virtual void Click();

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(TMouseButton, TShiftState, int, int)> OnMouseDown;
    std::function<void(TShiftState, int, int)> OnMouseMove;
    std::function<void(TMouseButton, TShiftState, int, int)> OnMouseUp;

protected:
    virtual void Paint() {}
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DblClick();
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void Resize() {}
    virtual void TextChanged() {}
    virtual void EnabledChanged() {}

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    std::string FCaption;
    std::string FHint;
    bool FShowHint = false;
    TFont FFont;
    TCanvas* FCanvas = nullptr;
    bool FMouseCapture = false;
};

class TCustomControl : public TControl {
public:
    explicit TCustomControl(QWidget* Parent = nullptr);

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    bool Focused() const { return hasFocus(); }
    bool CanFocus() const;
    void SetFocus();

    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void(int& Key, TShiftState Shift)> OnKeyDown;

    // Offers a dialog key or an accelerator character to the controls of
    // Window; true when one of them took it. The window's event filter
    // calls these; tests may call them directly.
    static bool SendDialogKey(QWidget* Window, int Key, TShiftState Shift);
    static bool SendDialogChar(QWidget* Window, char32_t Char, TShiftState Shift);

protected:
    // True when the control takes the key (the message result 1).
    virtual bool DialogKey(int Key, TShiftState Shift);
    virtual bool DialogChar(char32_t Char, TShiftState Shift);
    // The keyboard focus arrived or left.
    virtual void FocusChanged(bool HasFocus);
    virtual void DoEnter();
    virtual void DoExit();
    // Key presses while focused; a Key set to 0 is swallowed.
    virtual void KeyDown(int& Key, TShiftState Shift);

    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    bool FTabStop = true;
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(QWidget* Parent = nullptr);
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(QWidget* Parent = nullptr);

    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false;
    bool ShowAccelChar = true;
    bool Transparent = false;
    bool AutoSize = true;
    TColor Color = clBtnFace;

protected:
    // A new caption is drawn at the next paint; the label asks for one.
    void TextChanged() override;
};

// True when Caption marks Char as its accelerator ("&Go" for 'g' or 'G';
// "&&" is a plain ampersand).
bool IsAccel(char32_t Char, const std::string& Caption);
