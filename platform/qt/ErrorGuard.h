// The default error report: every event handler of the control bases runs
// inside Guarded(), which catches whatever escapes the handler and reports
// its text; the message loop then goes on as if the handler had returned.
//
// The report goes to the current reporter. The default one shows the text in
// a message box once the loop runs again (never inside a paint or a mouse
// handler); tests install their own with SetErrorReporter.
#pragma once

#include <exception>
#include <functional>
#include <string>

using TErrorReporter = std::function<void(const std::string& Text)>;

// Installs Reporter (an empty one restores the message box) and returns the
// one that was installed before.
TErrorReporter SetErrorReporter(TErrorReporter Reporter);
void ReportError(const std::string& Text);
// The text of the exception being handled: what() of a std::exception,
// otherwise a fixed text. Call only inside a catch block.
std::string CurrentExceptionText();

// Runs Handler; true when it returned normally, false when it threw and the
// error was reported.
template <class F> bool Guarded(F&& Handler) noexcept {
    try {
        Handler();
        return true;
    } catch (...) {
        try {
            ReportError(CurrentExceptionText());
        } catch (...) {
            // A reporter that throws itself has nowhere left to report to.
        }
    }
    return false;
}
