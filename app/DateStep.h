// Step 3 of the main window, "Step3 新しい日時を指定してください": the
// change that "日付を変更" will make, held as a value.
//
//   "日時を指定" (at start): the date of the calendar MonthCal1 at the time
//       of the three time boxes (two digits each), as they show it at every
//       moment: a day chosen or a number typed changes it at once
//   "ずらす": a sign and days, hours, minutes and seconds by which each
//       date moves from its own value, set by hand or by
//       "基準写真に合わせる"; the calendar and the time boxes then stand
//       for a reference photo's true time, the time boxes beside the
//       calendar above the button
//   "時間帯": two zone boxes (the zone names of the system's database,
//       the system's zone first); each date moves from the first zone's
//       clock to the second's at its own date (a rezone: the offsets may
//       differ photo by photo across a change of daylight saving)
//   "ファイル名から": each photo gets the date its file name tells
//       (exif/NameDates.h); the calendar and the time boxes are not used.
//       With "Google Takeout の JSON ファイルから" ticked, the moment its
//       Google Takeout sidecar tells (exif/TakeoutSidecar.h) in the
//       computer's zone instead: the same per-row set, rows of other dates
//
// CbMtime, for both ways, says what each written photo's file time becomes
// (as datrelle-cli's --mtime): the time of the write, the time it had, or
// the photo's new date.
//
// Label3 shows the pending date, or in "ずらす" the offset; it is as wide as
// its widest text, so nothing beside it moves as it changes. In "時間帯" it
// names the two zones ("Asia/Tokyo → Europe/Berlin") and takes the room the
// row has left, the zone boxes keeping their place at the row's end; names
// too long even for that are cut with "…" and shown whole in its tooltip. The step knows
// nothing of rows: "基準写真に合わせる" asks the window (ReferenceAsked),
// which hands back the photo's date (MatchReference).
//
// Every control keeps the objectName of its member (RbSetDate, SpinHour,
// MonthCal1, ...): the window's tests and the end-to-end runs find them so.
#pragma once

#include "exif/PhotoDates.h"
#include "exif/RowDates.h"
#include "exif/WriteBatch.h"
#include "util/MyFileUty.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QBoxLayout;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class TPendingLabel;

// The offset of "ずらす" as Label3 shows it: "+09:00:00", "-1日 02:00:30".
std::string ShiftLabelText(std::int64_t Seconds);

// The same change: the same kind and the same text, step or offset.
bool SameChange(const TDateChange& A, const TDateChange& B);

class TDateStep : public QWidget {
    Q_OBJECT
public:
    explicit TDateStep(QWidget* Parent = nullptr);

    // The pending change: a set with the pending date's text, a shift by
    // the offset in seconds, a rezone between the two zones, or a per-row
    // set (SetEachDate) whose rows take the dates of their file names.
    TDateChange Change() const;
    // Where a per-row set's rows take their dates from: their names, or
    // their sidecars (ChkFromJson ticked). FileName for every other change.
    TRowDateSource RowSource() const;
    // What a write leaves as each photo's file time (CbMtime).
    TMtimePolicy Mtime() const;
    void SetMtime(TMtimePolicy Policy);
    // The pending date of "日時を指定" (kept while "ずらす" is chosen).
    const ExifDateTime& PendingDate() const { return FDate; }
    // Makes Date the pending date and shows it on the calendar and in the
    // time boxes. At first it is the time the step was made.
    void SetPendingDate(const ExifDateTime& Date);

    // What came of "基準写真に合わせる".
    enum class TMatch {
        Set,    // the offset moves PhotoDate to the calendar's date and time
        NoDate, // PhotoDate is null or no date
        TooFar, // beyond the offset boxes (100 years); Seconds says how far
    };
    // Sets the offset of "ずらす" so that PhotoDate (a date text of the
    // reference photo; null when it has none) becomes the date of the
    // calendar at the time of the time boxes. The calendar and the time
    // boxes are taken first, as a calendar click takes them, whatever the
    // outcome. Seconds: the offset measured (also when it is too far).
    TMatch MatchReference(const std::string* PhotoDate, std::int64_t& Seconds);
    // The pending date := the calendar's day at the time boxes' time (what
    // every change of either does).
    void TakeCalendar();

signals:
    // The pending change is another (once per change, with the new value).
    void Changed(const TDateChange& Change);
    // "基準写真に合わせる" was pressed.
    void ReferenceAsked();
    // The user chose another file time.
    void MtimeChanged();

private:
    void CreateControls();
    QHBoxLayout* CreateHead();
    QHBoxLayout* CreateTimeRow();
    QHBoxLayout* CreateCalendarRow();
    // The inputs of the chosen way, the time boxes' place, the tab order
    // and Label3; then Changed when the change is another.
    void ModeChanged();
    void ShowPending();
    // Emits Changed when Change() differs from what it last said.
    void Announce();
    bool ShiftMode() const;
    bool ZoneMode() const; // "時間帯"
    bool NameMode() const; // "ファイル名から", from the name or from the JSON file
    std::int64_t ShiftSeconds() const;
    QComboBox* MakeZoneBox(const char* Name, const QString& Hint);

    QLabel* Label2 = nullptr;           // "Step3 新しい日時を指定してください"
    QRadioButton* RbSetDate = nullptr;  // "日時を指定", checked at start
    QRadioButton* RbShift = nullptr;    // "ずらす"
    QRadioButton* RbZones = nullptr;    // "時間帯"
    QRadioButton* RbFromName = nullptr; // "ファイル名から"
    QLabel* LbMtime = nullptr;          // "ファイルの日時"
    QComboBox* CbMtime = nullptr;       // in the order of TMtimePolicy
    TPendingLabel* Label3 = nullptr;    // the pending date, or the offset
    int FLabel3Width = 0;               // its width but in "時間帯"
    QWidget* TimeBox = nullptr;         // SpinHour .. SpinSec
    QSpinBox* SpinHour = nullptr;
    QSpinBox* SpinMin = nullptr;
    QSpinBox* SpinSec = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QWidget* ShiftBox = nullptr;      // the offset; shown for "ずらす" alone
    QComboBox* CbShiftSign = nullptr; // "+" or "-"
    QSpinBox* SpinShiftDay = nullptr;
    QSpinBox* SpinShiftHour = nullptr;
    QSpinBox* SpinShiftMin = nullptr;
    QSpinBox* SpinShiftSec = nullptr;
    QWidget* ZoneBox = nullptr; // CbFromZone "→" CbToZone; shown for "時間帯"
    QComboBox* CbFromZone = nullptr;
    QComboBox* CbToZone = nullptr;
    // "ファイル名から": the date of the name, or with ChkFromJson the
    // photoTakenTime of the photo's Google Takeout JSON file. A choice of
    // that way, not a way of its own: the ways' row keeps its designed width.
    QWidget* NameBox = nullptr;
    QCheckBox* ChkFromJson = nullptr;
    QPushButton* BtRefPhoto = nullptr; // "基準写真に合わせる"; shown for "ずらす"
    QFrame* Panel1 = nullptr;
    QCalendarWidget* MonthCal1 = nullptr;
    // The time boxes stand beside the pending date for "日時を指定" and
    // beside the calendar, above "基準写真に合わせる", for "ずらす".
    QHBoxLayout* FTimeRow = nullptr;
    QVBoxLayout* FRefColumn = nullptr;

    ExifDateTime FDate{};
    TDateChange FAnnounced;
    TRowDateSource FAnnouncedSource = TRowDateSource::FileName;
};
