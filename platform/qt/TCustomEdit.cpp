/*
 * Key, focus, text and resize events of the line edit are passed to virtual hooks run inside
 * Guarded; most base versions forward to a std::function when one is set. A key press goes through
 * KeyDown, then KeyPress, then QLineEdit, and either hook can stop it by zeroing its argument.
 * CanCutPaste is asked in three places: the shortcut keys, the middle button and the context menu.
 * The arrow pair knows nothing of the edit and just reports presses and releases.
 */
#include "platform/qt/TCustomEdit.h"

#include "platform/qt/ErrorGuard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

// ---- TUpDown -------------------------------------------------------------

TUpDown::TUpDown(QWidget* Parent) : QWidget(Parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    auto make = [this](Qt::ArrowType Arrow, TUDBtnType Type) {
        auto* b = new QToolButton(this);
        b->setArrowType(Arrow);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        // The first repeat comes 400 ms after the press and the next ones 60 ms apart, so holding
        // for one second gives about a dozen OnClick calls.
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(60);
        b->setIconSize(QSize(7, 7));
        QObject::connect(b, &QToolButton::pressed, this, [this, Type] { Pressed(Type); });
        // Auto-repeat emits released/pressed pairs; clicked comes with each.
        QObject::connect(b, &QToolButton::released, this, [this, b] {
            // The button stays down through the repeat pairs, so OnMouseUp is called only for a
            // release that leaves it up.
            if (b->isDown())
                return;
            if (OnMouseUp)
                Guarded([&] { OnMouseUp(); });
        });
        return b;
    };
    FUp = make(Qt::UpArrow, btNext);
    FDown = make(Qt::DownArrow, btPrev);
    resize(15, 17);
}

void TUpDown::Pressed(TUDBtnType Button) {
    if (OnClick)
        Guarded([&] { OnClick(Button); });
}

void TUpDown::resizeEvent(QResizeEvent*) {
    // The lower button takes the odd pixel: a height of 17 gives 8 and 9, with no gap.
    const int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    FDown->setGeometry(0, half, width(), height() - half);
}

// ---- TCustomEdit ---------------------------------------------------------

TCustomEdit::TCustomEdit(QWidget* Parent) : QLineEdit(Parent) {
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { Guarded([&] { Change(); }); });
}

std::string TCustomEdit::Text() const {
    return text().toStdString();
}

void TCustomEdit::SetText(const std::string& Value) {
    setText(QString::fromStdString(Value));
}

void TCustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
}

void TCustomEdit::SetHint(const std::string& Value) {
    QString s = QString::fromStdString(Value);
    // The pair goes first; otherwise "\r\n" would end up as two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    setToolTip(s);
}

void TCustomEdit::KeyDown(int& Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(Key, Shift);
}

void TCustomEdit::KeyPress(char32_t& Key) {
    if (OnKeyPress)
        OnKeyPress(Key);
}

void TCustomEdit::KeyUp(int& Key, TShiftState Shift) {
    if (OnKeyUp)
        OnKeyUp(Key, Shift);
}

void TCustomEdit::DoEnter() {
    if (OnEnter)
        OnEnter();
}

void TCustomEdit::DoExit() {
    if (OnExit)
        OnExit();
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange();
}

void TCustomEdit::keyPressEvent(QKeyEvent* Event) {
    // Checked before the hooks, so a refused cut or paste reaches neither KeyDown nor KeyPress.
    if ((Event->matches(QKeySequence::Cut) || Event->matches(QKeySequence::Paste)) &&
        !CanCutPaste()) {
        Event->accept();
        return;
    }
    // A handler may delete the control, so self is tested after each hook before the object or its
    // base class is used again.
    QPointer<TCustomEdit> self(this);
    int key = VirtualKeyOf(Event->key());
    const TShiftState shift = ShiftStateOf(Event->modifiers());
    // Zero here means a key without a code, which skips KeyDown but may still type a character;
    // zero after the call means the hook swallowed the key.
    if (key != 0) {
        Guarded([&] { KeyDown(key, shift); });
        if (!self)
            return;
        if (key == 0) {
            Event->accept();
            return;
        }
    }
    char32_t ch = KeyCharOf(Event->key(), Event->text());
    // Ctrl+letter shortcuts carry control characters; they pass as typed.
    if (ch != 0) {
        Guarded([&] { KeyPress(ch); });
        if (!self)
            return;
        if (ch == 0) {
            Event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(Event);
}

void TCustomEdit::keyReleaseEvent(QKeyEvent* Event) {
    QLineEdit::keyReleaseEvent(Event);
    // Every release counts, keys without a code here as 0: a typed
    // character is followed by its key's release.
    int key = VirtualKeyOf(Event->key());
    // A held key repeats its releases; skipping those leaves one KeyUp at the end.
    if (Event->isAutoRepeat())
        return;
    const TShiftState shift = ShiftStateOf(Event->modifiers());
    Guarded([&] { KeyUp(key, shift); });
}

void TCustomEdit::focusInEvent(QFocusEvent* Event) {
    QLineEdit::focusInEvent(Event);
    Guarded([&] { DoEnter(); });
}

void TCustomEdit::focusOutEvent(QFocusEvent* Event) {
    QLineEdit::focusOutEvent(Event);
    Guarded([&] { DoExit(); });
}

void TCustomEdit::mousePressEvent(QMouseEvent* Event) {
    FMouseHeld = true;
    QLineEdit::mousePressEvent(Event);
}

void TCustomEdit::mouseReleaseEvent(QMouseEvent* Event) {
    // Cleared ahead of the early return, so a refused paste does not leave the flag set.
    FMouseHeld = false;
    // The middle button pastes the selection on X11.
    if (Event->button() == Qt::MiddleButton && !CanCutPaste()) {
        Event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(Event);
}

void TCustomEdit::contextMenuEvent(QContextMenuEvent* Event) {
    QMenu* menu = createStandardContextMenu();
    if (!CanCutPaste()) {
        for (QAction* a : menu->actions()) {
            // Actions are told apart by Qt's object names, since their captions are translated.
            const QString name = a->objectName();
            if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste") ||
                name == QLatin1String("edit-delete"))
                a->setEnabled(false);
        }
    }
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Event->globalPos());
}

void TCustomEdit::resizeEvent(QResizeEvent* Event) {
    QLineEdit::resizeEvent(Event);
    Guarded([&] { Resize(); });
}
