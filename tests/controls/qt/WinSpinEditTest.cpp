/*
 * Drives a spin box through simulated keys, mouse clicks and focus changes as well as direct
 * calls, and checks its text, its value and the number of beeps. The fixture gives each of its
 * tests an active window with the box focused at 1, and counts beeps through a replaced hook.
 * Together the tests pin down three stages: SetValue writes a number as it is, Value parses the
 * text, and the range is enforced by stepping and when the focus leaves. The two plain tests cover
 * parsing, clamping and 64-bit limits without the fixture.
 */
#include "controls/qt/WinSpinEdit.h"
#include "ControlTestSupport.h"
#include "platform/qt/MessageBeep.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <limits>

namespace {

// A 1..20 search-depth box beside a second widget to move the focus to.
class TWinSpinEditTest : public testing::Test {
protected:
    // Declared before the two children because their initialisers pass its address as parent. As
    // their Qt parent it also deletes them, so the raw pointers need no cleanup.
    QWidget Window;
    TWinSpinEdit* Spin = new TWinSpinEdit(&Window);
    QLineEdit* Other = new QLineEdit(&Window);
    int Beeps = 0;
    std::function<void()> PreviousHook;

    void SetUp() override {
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // object is destroyed.
        PreviousHook = SetBeepHook([this] { ++Beeps; });
        Window.resize(200, 60);
        Spin->setGeometry(10, 10, 80, 26);
        Other->setGeometry(100, 10, 80, 26);
        Spin->MinValue = 1;
        Spin->MaxValue = 20;
        Spin->SetValue(1);
        // Key events and focus changes depend on an active window, so the focus is set only after
        // this succeeded.
        ASSERT_TRUE(ShowActive(Window));
        Spin->setFocus();
    }
    void TearDown() override { SetBeepHook(std::move(PreviousHook)); }
};

} // namespace

TEST_F(TWinSpinEditTest, ArrowKeysAndButtonsStepWithinTheRange) {
    QTest::keyClick(Spin, Qt::Key_Down); // at MinValue: stays
    EXPECT_EQ(Spin->Value(), 1);
    QTest::keyClick(Spin, Qt::Key_Up);
    QTest::keyClick(Spin, Qt::Key_Up);
    EXPECT_EQ(Spin->Text(), "3");
    QTest::mouseClick(Spin->UpDown()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Spin->Value(), 2);
    // Jumps straight to the upper end, so that the next click tests the limit.
    Spin->SetValue(20);
    QTest::mouseClick(Spin->UpDown()->UpButton(), Qt::LeftButton); // at MaxValue: stays
    EXPECT_EQ(Spin->Value(), 20);
    EXPECT_EQ(Beeps, 0);
    EXPECT_TRUE(Spin->hasFocus()); // the buttons never take the focus
}

TEST_F(TWinSpinEditTest, TypingRefusesLettersWithABeep) {
    // With the old "1" selected, the first typed digit replaces it: "1", then x is refused, then 5
    // is appended, giving "15".
    Spin->selectAll();
    QTest::keyClicks(Spin, "1x5");
    EXPECT_EQ(Spin->Text(), "15");
    EXPECT_EQ(Beeps, 1);
    QTest::keyClick(Spin, Qt::Key_Backspace); // control characters pass
    EXPECT_EQ(Spin->Text(), "1");
    Spin->EditorEnabled = false;
    QTest::keyClicks(Spin, "7");
    QTest::keyClick(Spin, Qt::Key_Backspace);
    EXPECT_EQ(Spin->Text(), "1");
    // One beep for the x, then one each for the refused 7 and the refused Backspace. With the
    // editor disabled even control characters are turned away.
    EXPECT_EQ(Beeps, 3);
}

TEST_F(TWinSpinEditTest, InvalidTextReadsAsMinValueAndIsRewritten) {
    Spin->SetText("");
    EXPECT_EQ(Spin->Value(), 1);
    EXPECT_EQ(Spin->Text(), "1");
    // "-" is typed (a valid character), but on key release the text no longer
    // parses and falls back to MinValue.
    Spin->selectAll();
    QTest::keyClick(Spin, Qt::Key_Minus);
    EXPECT_EQ(Spin->Text(), "1");
    EXPECT_EQ(Beeps, 0);
    Spin->SetText("99999999999999999999"); // beyond 64 bits
    EXPECT_EQ(Spin->Value(), 1);
}

TEST_F(TWinSpinEditTest, OutOfRangeValueIsClampedWhenTheFocusLeaves) {
    // SetValue doesn't clamp, so 50 stands although MaxValue is 20.
    Spin->SetValue(50);
    EXPECT_EQ(Spin->Text(), "50");
    QTest::keyClick(Spin, Qt::Key_Shift); // a key release keeps the typed value
    EXPECT_EQ(Spin->Text(), "50");
    Other->setFocus();
    EXPECT_EQ(Spin->Text(), "20");
    // The box needs the focus again, or moving it to Other would raise no focus-out and -7 would
    // stay.
    Spin->setFocus();
    Spin->SetValue(-7);
    Other->setFocus();
    EXPECT_EQ(Spin->Text(), "1");
}

TEST_F(TWinSpinEditTest, ReadOnlyBoxOnlyBeeps) {
    Spin->SetReadOnly(true);
    Spin->SetValue(5);
    QTest::keyClick(Spin, Qt::Key_Up);
    QTest::mouseClick(Spin->UpDown()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Spin->Value(), 5);
    // One beep for the arrow key and one for the button; neither changes the 5.
    EXPECT_EQ(Beeps, 2);
}

TEST(TWinSpinEdit, TextThatIsNoSixtyFourBitNumberReadsAsTheMinimum) {
    TWinSpinEdit spin;
    // No valid entry in the table equals -100, so that result can only mean the fallback. The two
    // 64-bit limits lie far outside -100..100 and still come back unchanged: Value parses and
    // doesn't clamp.
    spin.MinValue = -100;
    spin.MaxValue = 100;
    const struct {
        const char* Text;
        std::int64_t Expected;
    } cases[] = {
        {"42", 42},
        {"  +7", 7},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", -100}, // one past the range
        {"-9223372036854775809", -100},
        {"", -100},
        {"+", -100},
        {"+-5", -100},
        {"- 5", -100},
        {"5 ", -100},
        {"1.5", -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        spin.SetText(c.Text);
        EXPECT_EQ(spin.Value(), c.Expected);
    }
}

TEST(TWinSpinEdit, ClampRulesAndSixtyFourBitEnds) {
    TWinSpinEdit spin;
    EXPECT_EQ(spin.Text(), "0");
    EXPECT_EQ(spin.ClampValue(5), 0); // MinValue = MaxValue = 0: everything is 0
    spin.MinValue = std::numeric_limits<std::int64_t>::min();
    spin.MaxValue = std::numeric_limits<std::int64_t>::max();
    spin.Increment = 10;
    // Three below the limit with a step of 10: a plain addition would overflow the signed type.
    spin.SetValue(std::numeric_limits<std::int64_t>::max() - 3);
    spin.UpDownClick(btNext); // saturates instead of wrapping around
    EXPECT_EQ(spin.Value(), std::numeric_limits<std::int64_t>::max());
    spin.SetValue(std::numeric_limits<std::int64_t>::min() + 3);
    spin.UpDownClick(btPrev);
    EXPECT_EQ(spin.Value(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(spin.Text(), "-9223372036854775808");
    spin.MinValue = 1;
    spin.MaxValue = 20;
    // Both ends belong to the range, so 1 and 20 pass unchanged while 21 and -5 move to the nearer
    // end.
    EXPECT_EQ(spin.ClampValue(1), 1);
    EXPECT_EQ(spin.ClampValue(20), 20);
    EXPECT_EQ(spin.ClampValue(21), 20);
    EXPECT_EQ(spin.ClampValue(-5), 1);
    EXPECT_TRUE(spin.IsValidChar(U'7'));
    EXPECT_TRUE(spin.IsValidChar(U'+'));
    EXPECT_FALSE(spin.IsValidChar(U'a'));
    EXPECT_FALSE(spin.IsValidChar(13));
    EXPECT_FALSE(spin.IsValidChar(U'日'));

    spin.resize(60, 24);
    spin.SetValue(7);
    spin.grab().save(ScreenshotDir() + "/WinSpinEdit.png");
}
