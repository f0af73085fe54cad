// Step 3 of the main window ("日時を指定" / "ずらす") as a user finds and
// works it: each control by its objectName, the time and the offset typed
// with the keyboard, a day of the calendar taken with Enter (what a click
// on it does), the ways chosen with a click.
#pragma once

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The control named Name inside Window (null, with a failure, when none).
template <class T> T* FindControl(const QWidget& Window, const char* Name) {
    T* W = Window.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(W, nullptr) << "no control " << Name;
    return W;
}

// Types Value into a spin box as a user does: select its number, type the
// digits, leave with Tab.
inline void TypeNumber(QSpinBox* Spin, int Value) {
    Spin->setFocus();
    QTest::keyClick(Spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Spin, QString::number(Value));
    QTest::keyClick(Spin, Qt::Key_Tab);
}

struct TStepControls {
    explicit TStepControls(const QWidget& Window)
        : Label2(FindControl<QLabel>(Window, "Label2")),
          RbSetDate(FindControl<QRadioButton>(Window, "RbSetDate")),
          RbShift(FindControl<QRadioButton>(Window, "RbShift")),
          RbZones(FindControl<QRadioButton>(Window, "RbZones")),
          RbFromName(FindControl<QRadioButton>(Window, "RbFromName")),
          ChkFromJson(FindControl<QCheckBox>(Window, "ChkFromJson")),
          Label3(FindControl<QLabel>(Window, "Label3")),
          TimeBox(FindControl<QWidget>(Window, "TimeBox")),
          SpinHour(FindControl<QSpinBox>(Window, "SpinHour")),
          SpinMin(FindControl<QSpinBox>(Window, "SpinMin")),
          SpinSec(FindControl<QSpinBox>(Window, "SpinSec")),
          ShiftBox(FindControl<QWidget>(Window, "ShiftBox")),
          ZoneBox(FindControl<QWidget>(Window, "ZoneBox")),
          CbFromZone(FindControl<QComboBox>(Window, "CbFromZone")),
          CbToZone(FindControl<QComboBox>(Window, "CbToZone")),
          CbShiftSign(FindControl<QComboBox>(Window, "CbShiftSign")),
          SpinShiftDay(FindControl<QSpinBox>(Window, "SpinShiftDay")),
          SpinShiftHour(FindControl<QSpinBox>(Window, "SpinShiftHour")),
          SpinShiftMin(FindControl<QSpinBox>(Window, "SpinShiftMin")),
          SpinShiftSec(FindControl<QSpinBox>(Window, "SpinShiftSec")),
          BtRefPhoto(FindControl<QPushButton>(Window, "BtRefPhoto")),
          Panel1(FindControl<QFrame>(Window, "Panel1")),
          MonthCal1(FindControl<QCalendarWidget>(Window, "MonthCal1")),
          CbMtime(FindControl<QComboBox>(Window, "CbMtime")) {}

    QLabel* Label2;
    QRadioButton* RbSetDate;
    QRadioButton* RbShift;
    QRadioButton* RbZones;    // "時間帯"
    QRadioButton* RbFromName; // "ファイル名から"
    QCheckBox* ChkFromJson;   // "ファイル名から" from the Google Takeout JSON file
    QLabel* Label3;           // the pending date, or in "ずらす" the offset
    QWidget* TimeBox;
    QSpinBox* SpinHour;
    QSpinBox* SpinMin;
    QSpinBox* SpinSec;
    QWidget* ShiftBox;
    QWidget* ZoneBox;
    QComboBox* CbFromZone;
    QComboBox* CbToZone;
    QComboBox* CbShiftSign;
    QSpinBox* SpinShiftDay;
    QSpinBox* SpinShiftHour;
    QSpinBox* SpinShiftMin;
    QSpinBox* SpinShiftSec;
    QPushButton* BtRefPhoto;
    QFrame* Panel1;
    QCalendarWidget* MonthCal1;
    QComboBox* CbMtime; // the file time a write leaves: now, keep, photo

    // What Label3 shows.
    std::string Shown() const { return Label3->text().toStdString(); }

    void TypeTime(int Hour, int Minute, int Second) {
        TypeNumber(SpinHour, Hour);
        TypeNumber(SpinMin, Minute);
        TypeNumber(SpinSec, Second);
    }
    // Moves the calendar to Day (as the arrow keys and the month buttons do)
    // without taking it.
    void ShowDay(QDate Day) { MonthCal1->setSelectedDate(Day); }
    // Moves the calendar to Day and takes it with Enter, as a click on the
    // day takes it: the pending date becomes Day at the time boxes' time.
    void PickDay(QDate Day) {
        ShowDay(Day);
        auto* Days = MonthCal1->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(Days, nullptr);
        QTest::keyClick(Days, Qt::Key_Return);
    }
    // The time, then the day: the pending date of "日時を指定".
    void PickDate(QDate Day, int Hour, int Minute, int Second) {
        TypeTime(Hour, Minute, Second);
        PickDay(Day);
    }
    void ChooseShift() { QTest::mouseClick(RbShift, Qt::LeftButton); }
    void ChooseSetDate() { QTest::mouseClick(RbSetDate, Qt::LeftButton); }
    // "ファイル名から", its date from the name, or from the JSON file.
    void ChooseFromName() {
        QTest::mouseClick(RbFromName, Qt::LeftButton);
        QApplication::processEvents();
        if (ChkFromJson->isChecked())
            QTest::mouseClick(ChkFromJson, Qt::LeftButton);
    }
    void ChooseFromJson() {
        QTest::mouseClick(RbFromName, Qt::LeftButton);
        // The choice shows with its way: laid out before it is clicked.
        QApplication::processEvents();
        if (!ChkFromJson->isChecked())
            QTest::mouseClick(ChkFromJson, Qt::LeftButton);
    }
    // "時間帯" from one zone to another: the way chosen with a click,
    // each zone typed into its box as a user searches it.
    void ChooseZones(const QString& From, const QString& To) {
        QTest::mouseClick(RbZones, Qt::LeftButton);
        for (QComboBox* Box : {CbFromZone, CbToZone}) {
            // A search typed into a box starts anew after a pause.
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            Box->setFocus();
            QTest::keyClicks(Box, Box == CbFromZone ? From : To);
            EXPECT_EQ(Box->currentText(), Box == CbFromZone ? From : To);
        }
    }
    // "ずらす" by that much: the sign chosen with the arrow keys, each box typed.
    void TypeOffset(bool Back, int Days, int Hours, int Minutes, int Seconds) {
        if (!RbShift->isChecked())
            ChooseShift();
        CbShiftSign->setFocus();
        QTest::keyClick(CbShiftSign, Back ? Qt::Key_Down : Qt::Key_Up);
        TypeNumber(SpinShiftDay, Days);
        TypeNumber(SpinShiftHour, Hours);
        TypeNumber(SpinShiftMin, Minutes);
        TypeNumber(SpinShiftSec, Seconds);
    }
};
