/*
 * Sends each beep to the one hook kept in a function-local static or, while that is empty, to
 * QApplication, staying silent when no QApplication exists.
 */
#include "platform/qt/MessageBeep.h"

#include <QApplication>

namespace {
std::function<void()>& CurrentHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void MessageBeep() {
    if (CurrentHook())
        CurrentHook()();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

std::function<void()> SetBeepHook(std::function<void()> Hook) {
    std::function<void()> previous = std::move(CurrentHook());
    CurrentHook() = std::move(Hook);
    return previous;
}
