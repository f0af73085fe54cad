#include "platform/qt/ErrorGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

namespace {

TErrorReporter& CurrentReporter() {
    static TErrorReporter reporter;
    return reporter;
}

// Shown from the event loop, not from inside the failing handler: a modal
// box opened inside a paint event or a mouse grab would run a nested loop
// in the middle of the widget's own event.
void ShowErrorBox(const std::string& Text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !qobject_cast<QApplication*>(app))
        return;
    const QString text = QString::fromStdString(Text);
    QMetaObject::invokeMethod(
        app,
        [text] {
            QPointer<QWidget> parent = QApplication::activeWindow();
            QMessageBox::critical(parent, QApplication::applicationName(), text);
        },
        Qt::QueuedConnection);
}

} // namespace

TErrorReporter SetErrorReporter(TErrorReporter Reporter) {
    TErrorReporter previous = std::move(CurrentReporter());
    CurrentReporter() = std::move(Reporter);
    return previous;
}

void ReportError(const std::string& Text) {
    if (CurrentReporter())
        CurrentReporter()(Text);
    else
        ShowErrorBox(Text);
}

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}
