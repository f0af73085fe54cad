/*
 * Checks the Qt helpers by replacing their process-wide outlets (error reporter, URL handlers,
 * beep hook) with recorders. Real Qt events are sent to a control whose handlers throw, and the
 * exception texts must reach the recorder while event handling goes on. The two catchers install
 * themselves on construction and undo it on destruction, so a test creates its catcher before the
 * action it observes.
 */
#include "platform/qt/Controls.h"
#include "platform/qt/ErrorGuard.h"
#include "platform/qt/Exception.h"
#include "platform/qt/MessageBeep.h"
#include "platform/qt/ShellOpen.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects reports instead of showing message boxes.
struct TReportCatcher {
    std::vector<std::string> Texts;
    // Put back by the destructor; the installed lambda holds this and must not outlive the
    // catcher.
    TErrorReporter Previous;
    TReportCatcher() {
        Previous = SetErrorReporter([this](const std::string& T) { Texts.push_back(T); });
    }
    ~TReportCatcher() { SetErrorReporter(std::move(Previous)); }
};

// Handlers record their call before they throw, so a test can tell that they ran although they
// failed.
class TThrowingControl : public TCustomControl {
public:
    int Painted = 0;
    std::vector<std::string> Log;

protected:
    void Paint() override {
        ++Painted;
        throw Exception("paint failed");
    }
    void MouseDown(TMouseButton, TShiftState, int, int) override { Log.push_back("down"); }
    void MouseUp(TMouseButton, TShiftState, int, int) override {
        Log.push_back("up");
        throw std::runtime_error("mouse up failed");
    }
    void Click() override { Log.push_back("click"); }
};

// Receives what ShellOpen hands to the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> Urls;
    TUrlCatcher() {
        // Qt finds the handler by its name at run time, which is why the class needs Q_OBJECT and
        // open is Q_INVOKABLE.
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("file", this, "open");
    }
    ~TUrlCatcher() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
    }
    Q_INVOKABLE void open(const QUrl& Url) { Urls.push_back(Url); }
};

} // namespace

TEST(ErrorGuard, ReportsTheTextOfWhatEscapesAHandlerAndGoesOn) {
    TReportCatcher reports;
    TThrowingControl control;
    control.resize(30, 20);
    control.grab(); // renders through paintEvent
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(5, 5));
    // A lower bound, because Qt decides how often it paints. Further paint errors may also lie
    // between the first and last report, so only those two are compared below.
    EXPECT_GE(control.Painted, 1);
    // Click comes between press and MouseUp, and MouseUp's error is reported.
    EXPECT_EQ(control.Log, (std::vector<std::string>{"down", "click", "up"}));
    ASSERT_GE(reports.Texts.size(), 2u);
    EXPECT_EQ(reports.Texts.front(), "paint failed");
    EXPECT_EQ(reports.Texts.back(), "mouse up failed");
    EXPECT_TRUE(Guarded([] {}));
    // An int carries no text, so the report falls back to a fixed one.
    EXPECT_FALSE(Guarded([] { throw 42; }));
    EXPECT_EQ(reports.Texts.back(), "Unknown error");
}

TEST(ShellOpen, EmptyTargetDoesNothingAndMissingParentRaises) {
    TUrlCatcher urls;
    // The empty target is settled before the parent is looked at: the null parent raises nothing
    // here, unlike below.
    EXPECT_FALSE(ShellOpen("", nullptr));
    EXPECT_TRUE(urls.Urls.empty());
    try {
        ShellOpen("https://example.org/", nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "THyperlinkLabel.Navigate() Parent must be assigned.");
    }
    EXPECT_TRUE(urls.Urls.empty());
}

TEST(ShellOpen, HandsAddressesAndPathsToTheDesktop) {
    TUrlCatcher urls;
    QWidget parent;
    EXPECT_TRUE(ShellOpen("https://example.org/page", &parent));
    EXPECT_TRUE(ShellOpen("/opt/datrelle/help/index.html", &parent));
    ASSERT_EQ(urls.Urls.size(), 2u);
    EXPECT_EQ(urls.Urls[0], QUrl("https://example.org/page"));
    // A plain path has been turned into a file URL on its way to the handler.
    EXPECT_EQ(urls.Urls[1].toLocalFile(), "/opt/datrelle/help/index.html");
}

TEST(MessageBeep, GoesToTheInstalledHook) {
    int beeps = 0;
    auto previous = SetBeepHook([&] { ++beeps; });
    MessageBeep();
    MessageBeep();
    // Restored before the check because the hook refers to the local counter.
    SetBeepHook(std::move(previous));
    EXPECT_EQ(beeps, 2);
}

TEST(IsAccel, FindsTheMarkedCharacterOnly) {
    EXPECT_TRUE(IsAccel('o', "&Open"));
    EXPECT_TRUE(IsAccel('O', "&Open"));
    EXPECT_FALSE(IsAccel('p', "&Open"));
    // A doubled ampersand is a literal one and marks nothing; the next case shows that the search
    // goes on behind it.
    EXPECT_FALSE(IsAccel('b', "A&&B"));
    EXPECT_TRUE(IsAccel('c', "A&&B &Cancel"));
    EXPECT_FALSE(IsAccel('x', "x"));
}

#include "ControlBaseTest.moc"
