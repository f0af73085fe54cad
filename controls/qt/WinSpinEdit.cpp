#include "controls/qt/WinSpinEdit.h"

#include "platform/qt/MessageBeep.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QStyle>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace {

// Optional blanks, an optional sign, then only decimal digits; false on
// anything else or outside the 64-bit range.
bool ParseInt64(const std::string& Text, std::int64_t& Result) {
    const char* first = Text.data();
    const char* const last = first + Text.size();
    while (first != last && *first == ' ')
        ++first;
    // from_chars takes a "-" but no "+"; after either a digit must follow.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    std::int64_t v = 0;
    const auto [end, error] = std::from_chars(first, last, v);
    if (error != std::errc() || end != last)
        return false;
    Result = v;
    return true;
}

// A + B without overflow: the 64-bit range's end instead of a wrap.
std::int64_t SaturatingAdd(std::int64_t A, std::int64_t B) {
    std::int64_t r;
    if (!__builtin_add_overflow(A, B, &r))
        return r;
    return B > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

std::int64_t SaturatingSub(std::int64_t A, std::int64_t B) {
    std::int64_t r;
    if (!__builtin_sub_overflow(A, B, &r))
        return r;
    return B < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

} // namespace

TWinSpinEdit::TWinSpinEdit(QWidget* Parent) : TCustomEdit(Parent) {
    FUpDown = new TUpDown(this);
    FUpDown->resize(15, 17);
    FUpDown->Min = -32768;
    FUpDown->Max = 32767;
    FUpDown->OnClick = [this](TUDBtnType Button) { UpDownClick(Button); };
    FUpDown->OnMouseUp = [this] { FUpDown->Position = 0; };
    FUpDown->show();
    SetText("0");
    Increment = 1;
    EditorEnabled = true;
    SetValue(0);
    SetEditRect();
}

TWinSpinEdit::~TWinSpinEdit() {
    // The up-down is a child widget; Qt frees it with the edit.
    FUpDown->OnClick = nullptr;
    FUpDown->OnMouseUp = nullptr;
}

std::int64_t TWinSpinEdit::Value() {
    std::int64_t v = 0;
    if (ParseInt64(Text(), v))
        return v;
    SetValue(MinValue);
    if (AutoSelect && !MouseHeld())
        SelectAll();
    return MinValue;
}

void TWinSpinEdit::SetValue(std::int64_t Value) {
    SetText(std::to_string(Value));
}

std::int64_t TWinSpinEdit::ClampValue(std::int64_t V) const {
    if (MinValue < V && V < MaxValue)
        return V;
    if (V >= MaxValue && V > MinValue)
        return MaxValue;
    return MinValue;
}

bool TWinSpinEdit::IsValidChar(char32_t Key) const {
    const QString separator = QLocale().decimalPoint();
    const char32_t decimal = separator.isEmpty() ? U'.' : char32_t(separator.toUcs4().value(0));
    bool valid = Key == U'+' || Key == U'-' || (Key >= U'0' && Key <= U'9') || Key == decimal ||
                 (Key < 32 && Key != 13);
    if (valid && !EditorEnabled && (Key == 8 || (Key >= 32 && Key <= 255)))
        valid = false;
    return valid;
}

void TWinSpinEdit::UpDownClick(TUDBtnType Button) {
    if (ReadOnly()) {
        MessageBeep();
        return;
    }
    if (Button == btPrev)
        SetValue(ClampValue(SaturatingSub(Value(), Increment)));
    else
        SetValue(ClampValue(SaturatingAdd(Value(), Increment)));
}

void TWinSpinEdit::KeyDown(int& Key, TShiftState Shift) {
    if (Key == VK_UP)
        UpDownClick(btNext);
    else if (Key == VK_DOWN)
        UpDownClick(btPrev);
    TCustomEdit::KeyDown(Key, Shift);
}

void TWinSpinEdit::KeyPress(char32_t& Key) {
    if (!IsValidChar(Key)) {
        Key = 0;
        MessageBeep();
        return;
    }
    TCustomEdit::KeyPress(Key);
}

void TWinSpinEdit::KeyUp(int& Key, TShiftState Shift) {
    TCustomEdit::KeyUp(Key, Shift);
    // Normalises the text's form; the value itself is clamped on leaving.
    const std::int64_t v = Value();
    if (ClampValue(v) != v)
        SetValue(v);
}

void TWinSpinEdit::DoEnter() {
    if (AutoSelect && !MouseHeld())
        SelectAll();
    TCustomEdit::DoEnter();
}

void TWinSpinEdit::DoExit() {
    TCustomEdit::DoExit();
    const std::int64_t v = Value();
    if (ClampValue(v) != v)
        SetValue(ClampValue(v));
}

int TWinSpinEdit::MinHeight() const {
    // One system border pixel a side, four borders, as the edit's frame
    // takes them, and room for the font's internal leading.
    const int hs = QFontMetrics(QApplication::font()).height();
    const int hf = fontMetrics().height();
    return hf + std::min(hs, hf) / 4 + 4 * 1 + 2;
}

void TWinSpinEdit::Resize() {
    if (FInResize)
        return;
    if (height() < MinHeight() && maximumHeight() >= MinHeight()) {
        FInResize = true;
        resize(width(), MinHeight());
        FInResize = false;
        return;
    }
    SetEditRect();
}

// The up-down sits inside the edit's frame at its right end; the text stops
// one pixel short of it.
void TWinSpinEdit::SetEditRect() {
    if (!FUpDown)
        return;
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int w = FUpDown->width();
    FUpDown->setGeometry(width() - w - frame, frame, w, std::max(0, height() - 2 * frame));
    setTextMargins(0, 0, w + 1, 0);
}
