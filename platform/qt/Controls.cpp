/*
 * Translates Qt events into the button, shift and key values of the virtual hooks and calls the
 * hooks through Guarded(); the default hooks pass on to the assigned On... callbacks. Press and
 * release share FMouseCapture, which decides whether a release counts as a click. A key goes first
 * to KeyDown of the focused control; left alone, it climbs to the top-level window, where a filter
 * installed when a control is shown offers Enter, Esc and Alt combinations to the window's
 * controls.
 */
#include "platform/qt/Controls.h"

#include "platform/qt/ErrorGuard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

// ---- TControl ------------------------------------------------------------

TControl::TControl(QWidget* Parent) : QWidget(Parent) {
    // Without tracking Qt reports moves only while a button is held, and MouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    FFont.Color = clWindowText;
}

// FCaption is stored before the hook runs, so TextChanged() reads the new text; an equal value
// returns early and causes no repaint.
void TControl::SetCaption(const std::string& Value) {
    if (Value == FCaption)
        return;
    FCaption = Value;
    Guarded([&] { TextChanged(); });
}

namespace {
QString TooltipText(const std::string& Hint) {
    QString s = QString::fromStdString(Hint);
    // The pair goes first: "a\r\nb\rc" becomes three lines, while replacing "\r" first would leave
    // an empty line after "a".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}
} // namespace

void TControl::SetHint(const std::string& Value) {
    // The text is kept even while hints are off, so that SetShowHint(true) can bring it back
    // later.
    FHint = Value;
    setToolTip(FShowHint ? TooltipText(FHint) : QString());
}

void TControl::SetShowHint(bool Value) {
    FShowHint = Value;
    setToolTip(FShowHint ? TooltipText(FHint) : QString());
}

void TControl::SetFont(const TFont& Value) {
    FFont = Value;
    // Changes made through the Font() reference request no repaint; this setter does.
    update();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Negative sizes become 0. SetWidth and SetHeight come through here too, so an override sees
    // every size they set.
    setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
}

void TControl::Click() {
    // Calling an empty std::function throws, hence the test before each callback.
    if (OnClick)
        OnClick();
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick();
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        OnMouseMove(Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(Button, Shift, X, Y);
}

void TControl::paintEvent(QPaintEvent*) {
    TCanvas canvas(this);
    // A copy, so Paint() may change the canvas font without altering the control's own.
    canvas.Font = FFont;
    FCanvas = &canvas;
    Guarded([&] { Paint(); });
    // The canvas lives on this stack frame, so the pointer must not outlast it. Guarded() lets no
    // exception out, so this line is reached even when Paint() throws.
    FCanvas = nullptr;
}

void TControl::mousePressEvent(QMouseEvent* Event) {
    TMouseButton button;
    if (!MouseButtonOf(Event->button(), button)) {
        // An ignored mouse event travels on to the parent widget.
        Event->ignore();
        return;
    }
    // Set before the hook runs, so MouseCapture() is already true inside MouseDown.
    if (button == mbLeft)
        FMouseCapture = true;
    const QPoint p = Event->position().toPoint();
    const TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    Guarded([&] { MouseDown(button, shift, p.x(), p.y()); });
}

void TControl::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint p = Event->position().toPoint();
    const TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    Guarded([&] { MouseMove(shift, p.x(), p.y()); });
}

void TControl::mouseReleaseEvent(QMouseEvent* Event) {
    TMouseButton button;
    if (!MouseButtonOf(Event->button(), button)) {
        Event->ignore();
        return;
    }
    const QPoint p = Event->position().toPoint();
    // On a release Qt's buttons() no longer contains the button that was let go.
    const TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    // A handler may delete the control (a click that closes a window).
    QPointer<TControl> self(this);
    if (button == mbLeft && FMouseCapture) {
        FMouseCapture = false;
        // A press dragged off the control and released outside gives no Click(), but MouseUp still
        // follows.
        if (rect().contains(p))
            Guarded([&] { Click(); });
    }
    if (self)
        Guarded([&] { MouseUp(button, shift, p.x(), p.y()); });
}

void TControl::mouseDoubleClickEvent(QMouseEvent* Event) {
    TMouseButton button;
    if (!MouseButtonOf(Event->button(), button)) {
        Event->ignore();
        return;
    }
    // The second press of a double click: no Click() on its release.
    const QPoint p = Event->position().toPoint();
    // Qt sends press, release, double click, release. For the left button the hooks thus run as
    // MouseDown, Click, MouseUp, DblClick, MouseDown with ssDouble, MouseUp.
    const TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons()) | ssDouble;
    QPointer<TControl> self(this);
    if (button == mbLeft)
        Guarded([&] { DblClick(); });
    if (self)
        Guarded([&] { MouseDown(button, shift, p.x(), p.y()); });
}

void TControl::enterEvent(QEnterEvent*) {
    Guarded([&] { MouseEnter(); });
}

void TControl::leaveEvent(QEvent*) {
    Guarded([&] { MouseLeave(); });
}

void TControl::resizeEvent(QResizeEvent*) {
    Guarded([&] { Resize(); });
}

void TControl::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // Qt also sends this change when an ancestor is enabled or disabled, so the hook covers both
    // cases.
    if (Event->type() == QEvent::EnabledChange)
        Guarded([&] { EnabledChanged(); });
}

// ---- TCustomControl ------------------------------------------------------

namespace {

// Sits on a top-level window and offers the keys that reach the window
// unhandled to the window's controls.
class TDialogKeyFilter : public QObject {
public:
    // The window owns the filter as its QObject parent and deletes it with itself.
    explicit TDialogKeyFilter(QWidget* Window) : QObject(Window) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // Keys ignored by a child are passed up by Qt until they arrive at the window itself, so
        // only events aimed at the window count here. Returning true ends the event; false lets
        // the window handle it.
        if (Watched != parent() || Event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        auto* window = static_cast<QWidget*>(parent());
        const TShiftState shift = ShiftStateOf(key->modifiers());
        const int vk = VirtualKeyOf(key->key());
        if (vk == VK_RETURN || vk == VK_ESCAPE)
            return TCustomControl::SendDialogKey(window, vk, shift);
        if ((shift & ssAlt) && vk != 0) {
            // Letters and digits come from the key code, because Alt can change or empty the
            // event's text. Alt+G offers 'G', which IsAccel matches with "&Go" or "&go".
            const char32_t ch = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')
                                    ? char32_t(vk)
                                    : KeyCharOf(key->key(), key->text());
            return ch != 0 && TCustomControl::SendDialogChar(window, ch, shift);
        }
        return false;
    }
};

constexpr const char* FilterProperty = "datrelleDialogKeys";

void EnsureDialogKeyFilter(QWidget* Window) {
    // The property marks a window that already has its filter. Each control calls this when shown,
    // and a second filter would offer an untaken key twice.
    if (!Window || Window->property(FilterProperty).toBool())
        return;
    Window->setProperty(FilterProperty, true);
    Window->installEventFilter(new TDialogKeyFilter(Window));
}

// The controls of Window that can take a dialog key: shown and enabled,
// and not inside another top-level window.
template <class F> bool OfferToControls(QWidget* Window, F&& Offer) {
    if (!Window)
        return false;
    // findChildren searches all levels but leaves out Window itself, which may be a TCustomControl
    // too.
    QList<QWidget*> widgets = Window->findChildren<QWidget*>();
    widgets.prepend(Window);
    for (QWidget* w : widgets) {
        auto* control = dynamic_cast<TCustomControl*>(w);
        if (!control || control->window() != Window || !control->isVisible() ||
            !control->isEnabled())
            continue;
        // Stays false when the hook throws, so the next control is offered the key.
        bool taken = false;
        Guarded([&] { taken = Offer(control); });
        if (taken)
            return true;
    }
    return false;
}

} // namespace

TCustomControl::TCustomControl(QWidget* Parent) : TControl(Parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_KeyCompression, false);
}

void TCustomControl::SetTabStop(bool Value) {
    FTabStop = Value;
    // Without a tab stop the control can still be focused by a click.
    setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TCustomControl::CanFocus() const {
    return isVisible() && isEnabled() && window() && window()->isVisible();
}

void TCustomControl::SetFocus() {
    setFocus(Qt::OtherFocusReason);
}

bool TCustomControl::SendDialogKey(QWidget* Window, int Key, TShiftState Shift) {
    return OfferToControls(Window, [&](TCustomControl* C) { return C->DialogKey(Key, Shift); });
}

bool TCustomControl::SendDialogChar(QWidget* Window, char32_t Char, TShiftState Shift) {
    return OfferToControls(Window, [&](TCustomControl* C) { return C->DialogChar(Char, Shift); });
}

bool TCustomControl::DialogKey(int, TShiftState) {
    return false;
}
bool TCustomControl::DialogChar(char32_t, TShiftState) {
    return false;
}

void TCustomControl::FocusChanged(bool) {}

void TCustomControl::DoEnter() {
    if (OnEnter)
        OnEnter();
}

void TCustomControl::DoExit() {
    if (OnExit)
        OnExit();
}

void TCustomControl::KeyDown(int& Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(Key, Shift);
}

void TCustomControl::focusInEvent(QFocusEvent* Event) {
    QWidget::focusInEvent(Event);
    // Two separate guards, so an exception from OnEnter does not keep FocusChanged from running.
    Guarded([&] { DoEnter(); });
    Guarded([&] { FocusChanged(true); });
}

void TCustomControl::focusOutEvent(QFocusEvent* Event) {
    QWidget::focusOutEvent(Event);
    Guarded([&] { DoExit(); });
    Guarded([&] { FocusChanged(false); });
}

void TCustomControl::keyPressEvent(QKeyEvent* Event) {
    int key = VirtualKeyOf(Event->key());
    const TShiftState shift = ShiftStateOf(Event->modifiers());
    if (key != 0)
        Guarded([&] { KeyDown(key, shift); });
    // A key without a virtual code is 0 from the start and was never shown to KeyDown. Only a code
    // that KeyDown changed to 0 counts as swallowed.
    if (key == 0 && VirtualKeyOf(Event->key()) != 0) {
        Event->accept();
        return;
    }
    // Unhandled: on to the parent and finally the window's dialog keys.
    Event->ignore();
}

void TCustomControl::showEvent(QShowEvent* Event) {
    TControl::showEvent(Event);
    // Done on show rather than in the constructor, because the control may have been moved to
    // another window since.
    EnsureDialogKeyFilter(window());
}

// ---- TGraphicControl, TCustomLabel --------------------------------------

TGraphicControl::TGraphicControl(QWidget* Parent) : TControl(Parent) {
    setFocusPolicy(Qt::NoFocus);
}

TCustomLabel::TCustomLabel(QWidget* Parent) : TGraphicControl(Parent) {}

void TCustomLabel::TextChanged() {
    Invalidate();
}

bool IsAccel(char32_t Char, const std::string& Caption) {
    auto upper = [](char32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    // Writing i + 1 < size() keeps an empty caption out of the loop, and a trailing '&' marks
    // nothing.
    for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&')
            continue;
        if (Caption[i + 1] == '&') {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        const unsigned char next = static_cast<unsigned char>(Caption[i + 1]);
        // The first single '&' decides, and later ones are not looked at. In "A && &B" the pair is
        // skipped and 'B' compared. Bytes from 0x80 up belong to multi-byte UTF-8 characters and
        // never match.
        return next < 0x80 && upper(char32_t(next)) == upper(Char);
    }
    return false;
}
