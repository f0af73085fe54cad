// Base of the edit controls: a QLineEdit whose key, focus and clipboard
// events reach small virtual hooks, and the up-down button pair that a
// numeric edit carries at its right end.
#pragma once

#include "platform/qt/VirtualKeys.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>

class QToolButton;

enum TUDBtnType { btNext, btPrev };

// Two stacked arrow buttons. A press (repeated while held) reports
// btNext (up) or btPrev (down) through OnClick; the buttons never take the
// keyboard focus, so the edit they belong to keeps it.
class TUpDown : public QWidget {
public:
    explicit TUpDown(QWidget* Parent = nullptr);

    int Min = -32768;
    int Max = 32767;
    int Position = 0;

    std::function<void(TUDBtnType)> OnClick;
    std::function<void()> OnMouseUp;

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Pressed(TUDBtnType Button);

    QToolButton* FUp;
    QToolButton* FDown;
};

class TCustomEdit : public QLineEdit {
public:
    explicit TCustomEdit(QWidget* Parent = nullptr);

    std::string Text() const;
    void SetText(const std::string& Value);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool Value) { setReadOnly(Value); }
    bool AutoSelect = true;
    void SelectAll() { selectAll(); }
    bool Focused() const { return hasFocus(); }
    void SetFocus() { setFocus(Qt::OtherFocusReason); }
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // "\r" in a hint breaks the tooltip's line.
    void SetHint(const std::string& Value);
    // True while a mouse button is held down over the control.
    bool MouseHeld() const { return FMouseHeld; }

    std::function<void()> OnChange;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void(int& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(char32_t& Key)> OnKeyPress;
    std::function<void(int& Key, TShiftState Shift)> OnKeyUp;

protected:
    // A Key set to 0 is swallowed.
    virtual void KeyDown(int& Key, TShiftState Shift);
    // A typed character; set to 0 it is not typed.
    virtual void KeyPress(char32_t& Key);
    virtual void KeyUp(int& Key, TShiftState Shift);
    // The focus arrived (CM_ENTER) or left (CM_EXIT).
    virtual void DoEnter();
    virtual void DoExit();
    virtual void Change();
    // Whether cutting and pasting (keys, context menu, middle button) may
    // change the text.
    virtual bool CanCutPaste() const { return true; }
    virtual void Resize() {}

    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    bool FMouseHeld = false;
};
