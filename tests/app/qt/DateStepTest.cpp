// Step 3 on its own (app/DateStep.h): the change it holds as the user
// works its controls, and the one signal it gives per change.
#include "app/DateStep.h"
#include "exif/DatePlan.h"
#include "tests/support/qt/StepControls.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class DateStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        Step = std::make_unique<TDateStep>();
        Step->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Step.get()));
        S = std::make_unique<TStepControls>(*Step);
        Spy = std::make_unique<QSignalSpy>(Step.get(), &TDateStep::Changed);
    }
    // The changes announced since the last look.
    std::vector<TDateChange> Announced() {
        std::vector<TDateChange> Out;
        for (const QList<QVariant>& Args : *Spy)
            Out.push_back(Args.at(0).value<TDateChange>());
        Spy->clear();
        return Out;
    }

    std::unique_ptr<TDateStep> Step;
    std::unique_ptr<TStepControls> S;
    std::unique_ptr<QSignalSpy> Spy;
};

} // namespace

TEST_F(DateStepTest, ASetIsWhatTheCalendarAndTheTimeBoxesShowAtEveryMoment) {
    ASSERT_EQ(Step->Change().Kind, TDateChange::TKind::Set);
    EXPECT_EQ(Step->Change().Text, S->Shown());

    // Each thing the user does, and the date the step holds right after it:
    // no click on a day is needed for a time typed or a day moved to.
    S->PickDate(QDate(2001, 2, 3), 7, 8, 9);
    Announced();
    struct Case {
        const char* Name;
        std::function<void()> Do;
        const char* Date;
    };
    const Case Cases[] = {
        {"an hour typed", [&] { TypeNumber(S->SpinHour, 15); }, "2001:02:03 15:08:09"},
        {"a minute typed", [&] { TypeNumber(S->SpinMin, 45); }, "2001:02:03 15:45:09"},
        {"a second typed", [&] { TypeNumber(S->SpinSec, 1); }, "2001:02:03 15:45:01"},
        {"the arrow up on the hour", [&] { QTest::keyClick(S->SpinHour, Qt::Key_Up); },
         "2001:02:03 16:45:01"},
        {"another day moved to", [&] { S->ShowDay(QDate(2001, 2, 10)); }, "2001:02:10 16:45:01"},
        {"a day taken", [&] { S->PickDay(QDate(2002, 3, 4)); }, "2002:03:04 16:45:01"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Do();
        EXPECT_EQ(Step->Change().Text, C.Date);
        EXPECT_EQ(S->Shown(), C.Date);
        const std::vector<TDateChange> Said = Announced();
        ASSERT_FALSE(Said.empty());
        EXPECT_EQ(Said.back().Text, C.Date);
    }
    // The same day taken again is no change.
    S->PickDay(QDate(2002, 3, 4));
    EXPECT_TRUE(Announced().empty());
}

TEST_F(DateStepTest, TheTimeBoxesShowTwoDigits) {
    S->PickDate(QDate(2001, 2, 3), 7, 0, 5);
    EXPECT_EQ(S->SpinHour->text(), QStringLiteral("07"));
    EXPECT_EQ(S->SpinMin->text(), QStringLiteral("00"));
    EXPECT_EQ(S->SpinSec->text(), QStringLiteral("05"));
    TypeNumber(S->SpinHour, 23);
    EXPECT_EQ(S->SpinHour->text(), QStringLiteral("23"));
}

TEST_F(DateStepTest, NothingMovesWhileTheOffsetIsTyped) {
    S->ChooseShift();
    QCoreApplication::processEvents();
    // Where each box of the row lies on the screen, and a click in the
    // middle of each lands in it, whatever the offset says meanwhile.
    const auto Places = [&] {
        std::vector<QPoint> Out;
        for (QWidget* W :
             std::initializer_list<QWidget*>{S->CbShiftSign, S->SpinShiftDay, S->SpinShiftHour,
                                             S->SpinShiftMin, S->SpinShiftSec, S->SpinHour})
            Out.push_back(W->mapTo(Step.get(), QPoint(0, 0)));
        return Out;
    };
    const std::vector<QPoint> AtStart = Places();
    for (const int Days : {1, 25, 36524}) {
        SCOPED_TRACE(Days);
        S->TypeOffset(true, Days, 23, 59, 59);
        QCoreApplication::processEvents();
        EXPECT_EQ(Places(), AtStart) << S->Shown();
        QTest::mouseClick(S->SpinShiftHour, Qt::LeftButton, {}, S->SpinShiftHour->rect().center());
        EXPECT_TRUE(S->SpinShiftHour->hasFocus());
    }
    EXPECT_EQ(S->Shown(), "-36524日 23:59:59");
}

TEST_F(DateStepTest, AShiftHoldsTheOffsetInSecondsAndMovesNothingWhileItIsZero) {
    S->PickDate(QDate(2010, 1, 1), 1, 2, 3);
    Announced();
    S->ChooseShift();
    EXPECT_EQ(Step->Change().Kind, TDateChange::TKind::Shift);
    EXPECT_EQ(Step->Change().Offset, 0);
    EXPECT_FALSE(ChangeMovesDates(Step->Change()));
    EXPECT_EQ(S->Shown(), "+00:00:00");
    ASSERT_EQ(Announced().size(), 1u) << "one change for the radio buttons' two toggles";

    S->TypeOffset(true, 1, 2, 3, 4);
    EXPECT_EQ(Step->Change().Offset, -(((24 + 2) * 60 + 3) * 60 + 4));
    EXPECT_TRUE(ChangeMovesDates(Step->Change()));
    EXPECT_EQ(S->Shown(), "-1日 02:03:04");
    // Every box typed is a change of its own; the last says the whole offset.
    const std::vector<TDateChange> Typed = Announced();
    ASSERT_FALSE(Typed.empty());
    EXPECT_EQ(Typed.back().Offset, Step->Change().Offset);

    // The calendar stands for a reference photo's time meanwhile: taking a
    // day changes no shift.
    S->PickDay(QDate(2011, 5, 5));
    EXPECT_TRUE(Announced().empty());

    // Back to the set: the pending date of before, or the day taken since.
    S->ChooseSetDate();
    EXPECT_EQ(Step->Change().Kind, TDateChange::TKind::Set);
    EXPECT_EQ(Step->Change().Text, "2011:05:05 01:02:03");
    EXPECT_EQ(Announced().size(), 1u);
}

TEST_F(DateStepTest, TheReferenceSetsTheOffsetThatMovesThePhotoToTheCalendarsTime) {
    S->ChooseShift();
    QSignalSpy Asked(Step.get(), &TDateStep::ReferenceAsked);
    QTest::mouseClick(S->BtRefPhoto, Qt::LeftButton);
    EXPECT_EQ(Asked.size(), 1);

    struct Case {
        const char* Name;
        const char* Photo; // null: the photo has no date
        QDate Day;
        TDateStep::TMatch Match;
        std::int64_t Seconds;
        const char* Shown;
    };
    const Case Cases[] = {
        {"a day and more on", "2019:06:06 10:20:05", QDate(2019, 6, 7), TDateStep::TMatch::Set,
         ((24 + 2) * 60 + 13) * 60 + 35, "+1日 02:13:35"},
        {"no date", nullptr, QDate(2019, 6, 7), TDateStep::TMatch::NoDate, 0, "+1日 02:13:35"},
        {"not a date", "    :  :     :  :  ", QDate(2019, 6, 7), TDateStep::TMatch::NoDate, 0,
         "+1日 02:13:35"},
        {"beyond 100 years", "2019:06:06 10:20:05", QDate(1900, 1, 1), TDateStep::TMatch::TooFar,
         -3768759985, "+1日 02:13:35"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        S->ShowDay(C.Day);
        S->TypeTime(12, 33, 40);
        const std::string Photo = C.Photo != nullptr ? C.Photo : "";
        std::int64_t Seconds = 1;
        EXPECT_EQ(Step->MatchReference(C.Photo != nullptr ? &Photo : nullptr, Seconds), C.Match);
        if (C.Match != TDateStep::TMatch::NoDate) {
            EXPECT_EQ(Seconds, C.Seconds);
        }
        // Only a match moves the offset.
        EXPECT_EQ(S->Shown(), C.Shown);
    }
}
