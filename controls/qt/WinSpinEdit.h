// A numeric edit box with an up-down button pair at its right end. The
// value is a 64-bit signed integer held in the text; the arrows and the
// Up/Down keys step it by Increment within MinValue .. MaxValue; only sign,
// digit and decimal-separator characters can be typed (others beep).
#pragma once

#include "platform/qt/TCustomEdit.h"

#include <cstdint>

class TWinSpinEdit : public TCustomEdit {
public:
    explicit TWinSpinEdit(QWidget* Parent = nullptr);
    ~TWinSpinEdit() override;

    std::int64_t MinValue = 0;
    std::int64_t MaxValue = 0;
    std::int64_t Increment = 1;
    // When False, typing, cutting and pasting are refused.
    bool EditorEnabled = true;
    TUpDown* UpDown() const { return FUpDown; }

    // The text as a 64-bit integer. Text that is not one (empty, stray
    // characters, out of range) is replaced by MinValue, which is the
    // result; with AutoSelect and no mouse button held the text is then
    // selected.
    std::int64_t Value();
    // The decimal form of Value; no range check.
    void SetValue(std::int64_t Value);
    // V inside the range as the box applies it: MinValue when V <= MinValue
    // (so a box with MinValue = MaxValue always gives MinValue), MaxValue
    // when V >= MaxValue.
    std::int64_t ClampValue(std::int64_t V) const;
    // The smallest height that shows the font whole.
    int MinHeight() const;

    // Virtual operations, in slot order.
    virtual bool IsValidChar(char32_t Key) const;
    // btNext steps up, btPrev down; read-only boxes only beep.
    virtual void UpDownClick(TUDBtnType Button);

protected:
    void KeyDown(int& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void KeyUp(int& Key, TShiftState Shift) override;
    void DoEnter() override;
    void DoExit() override;
    bool CanCutPaste() const override { return EditorEnabled && !ReadOnly(); }
    void Resize() override;

private:
    void SetEditRect();

    TUpDown* FUpDown = nullptr;
    bool FInResize = false;
};
