// Step 3 of the main window: its controls, their layout and tab order, and
// the pending change they make.
#include "app/DateStep.h"

#include "exif/DateShift.h"
#include "exif/MyExif.h"
#include "exif/ZoneChoice.h"
#include "util/MyCommon.h"
#include "util/TimeZones.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>
#include <cstdio>

namespace {

// The window's spacing between rows: step 3's rows lie as they did in the
// window's own column.
constexpr int RowSpacing = 6;
// What a zone box shows of its zone, in characters: the common names
// ("America/New_York", "Europe/Berlin") whole, and the two boxes leave
// Label3 the room for two such names. The box's list still opens as wide
// as the longest name (a combo box's popup takes its widest item).
constexpr int ZoneBoxChars = 16;

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int PixelSize, bool Bold) {
    auto* L = new QLabel(Text, Parent);
    QFont F = L->font();
    if (PixelSize > 0)
        F.setPixelSize(PixelSize);
    F.setBold(Bold);
    L->setFont(F);
    return L;
}

// A time box: its number always in two digits ("07"), as a clock shows it.
class TTimeSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int Value) const override {
        return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0'));
    }
};

QSpinBox* MakeSpin(QWidget* Box, const char* Name, int Max, const QString& Hint,
                   bool TwoDigits = false) {
    QSpinBox* S = TwoDigits ? new TTimeSpin(Box) : new QSpinBox(Box);
    S->setObjectName(QString::fromLatin1(Name));
    S->setRange(0, Max);
    S->setToolTip(Hint);
    S->setMinimumWidth(56);
    return S;
}

} // namespace

// Label3. A text wider than the label (only two long zone names are) is
// drawn cut at its end with "…", and the label's tooltip then holds it whole.
class TPendingLabel : public QLabel {
public:
    using QLabel::QLabel;

    void SetShown(const QString& Text) {
        setText(Text);
        UpdateTip();
    }
    bool Cut() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

protected:
    void paintEvent(QPaintEvent* Event) override {
        if (!Cut()) {
            QLabel::paintEvent(Event);
            return;
        }
        QPainter P(this);
        const QRect R = contentsRect();
        style()->drawItemText(&P, R, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, R.width()),
                              foregroundRole());
    }
    void resizeEvent(QResizeEvent* Event) override {
        QLabel::resizeEvent(Event);
        UpdateTip();
    }

private:
    void UpdateTip() { setToolTip(Cut() ? text() : QString()); }
};

std::string ShiftLabelText(std::int64_t Seconds) {
    const char Sign = Seconds < 0 ? '-' : '+';
    const std::int64_t S = Seconds < 0 ? -Seconds : Seconds;
    char Time[32];
    std::snprintf(Time, sizeof Time, "%02d:%02d:%02d", int(S % 86400 / 3600), int(S % 3600 / 60),
                  int(S % 60));
    // "+1日 02:00:00": the days, when there are any, in the window's words.
    const QString Days =
        S >= 86400
            ? QCoreApplication::translate("TDateStep", "%1日 ").arg(QString::number(S / 86400))
            : QString();
    return Sign + Days.toStdString() + Time;
}

bool SameChange(const TDateChange& A, const TDateChange& B) {
    return A.Kind == B.Kind && A.Text == B.Text && A.Step == B.Step && A.Offset == B.Offset &&
           A.FromZone == B.FromZone && A.ToZone == B.ToZone;
}

TDateStep::TDateStep(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("DateStep"));
    CreateControls();
    ExifDateTime Start{};
    DateTimeToExifDate(Start, Now());
    SetPendingDate(Start);
    FAnnounced = Change();
}

void TDateStep::CreateControls() {
    auto* Rows = new QVBoxLayout(this);
    Rows->setContentsMargins(0, 0, 0, 0);
    Rows->setSpacing(RowSpacing);
    Rows->addLayout(CreateHead());
    Rows->addLayout(CreateTimeRow());
    // The calendar takes what the window grows by.
    Rows->addLayout(CreateCalendarRow(), 1);

    // The pending date is what the calendar and the time boxes show, at
    // every moment: a day chosen in any way (a click, the arrow keys, the
    // month buttons) and every number typed into a time box count at once.
    connect(MonthCal1, &QCalendarWidget::selectionChanged, this, [this] { TakeCalendar(); });
    for (QSpinBox* S : {SpinHour, SpinMin, SpinSec})
        connect(S, &QSpinBox::valueChanged, this, [this] { TakeCalendar(); });
    connect(RbShift, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    connect(RbFromName, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    connect(ChkFromJson, &QCheckBox::toggled, this, [this] { ModeChanged(); });
    connect(RbZones, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    for (QComboBox* C : {CbFromZone, CbToZone})
        connect(C, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
    connect(CbShiftSign, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
    for (QSpinBox* S : {SpinShiftDay, SpinShiftHour, SpinShiftMin, SpinShiftSec})
        connect(S, &QSpinBox::valueChanged, this, [this] { ModeChanged(); });
    connect(BtRefPhoto, &QPushButton::clicked, this, [this] { emit ReferenceAsked(); });
}

// The heading and the two ways: the designed one, chosen at start, and a
// shift of every date by an offset.
QHBoxLayout* TDateStep::CreateHead() {
    Label2 = MakeLabel(this, tr("Step3 新しい日時を指定してください"), 16, true);
    Label2->setObjectName(QStringLiteral("Label2"));
    RbSetDate = new QRadioButton(tr("日時を指定"), this);
    RbSetDate->setObjectName(QStringLiteral("RbSetDate"));
    // Made before "ずらす", which stays the last of the four in the focus
    // chain (they are one stop: Tab lands on the one chosen).
    RbZones = new QRadioButton(tr("時間帯"), this);
    RbZones->setObjectName(QStringLiteral("RbZones"));
    RbFromName = new QRadioButton(tr("ファイル名から"), this);
    RbFromName->setObjectName(QStringLiteral("RbFromName"));
    RbShift = new QRadioButton(tr("ずらす"), this);
    RbShift->setObjectName(QStringLiteral("RbShift"));
    RbSetDate->setChecked(true);
    RbSetDate->setToolTip(tr("選んだ写真すべてに同じ日時を書き込みます"));
    RbShift->setToolTip(tr("選んだ写真の日付をそれぞれ、いまの値から指定した時間だけずらします"));
    RbZones->setToolTip(tr("選んだ写真の時刻を、あるタイムゾーンの時計から別のタイムゾーンの時計に"
                           "直します（夏時間は写真ごとの日付で決まります）"));
    RbFromName->setToolTip(
        tr("選んだ写真それぞれに、ファイル名にある日時（IMG_20190615_102030 など）を書き込みます"));

    auto* Head = new QHBoxLayout;
    Head->addWidget(Label2);
    Head->addSpacing(16);
    Head->addWidget(RbSetDate);
    Head->addWidget(RbShift);
    Head->addWidget(RbZones);
    Head->addWidget(RbFromName);
    Head->addStretch(1);
    return Head;
}

// Label3, the time boxes and the offset boxes (one of the two shows).
QHBoxLayout* TDateStep::CreateTimeRow() {
    Label3 = new TPendingLabel(tr("日付"), this);
    {
        QFont F = Label3->font();
        F.setPixelSize(16);
        F.setBold(true);
        Label3->setFont(F);
    }
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    {
        // As wide as its widest text, a date or the longest offset, so that
        // the boxes beside it never move while the user types.
        const QFontMetrics M(Label3->font());
        int Widest = 0;
        for (const std::string& Text :
             {std::string("0000:00:00 00:00:00"), ShiftLabelText(-(MaxShiftSeconds - 1))})
            Widest = std::max(Widest, M.horizontalAdvance(QString::fromUtf8(Text)));
        FLabel3Width = Widest + 4;
        Label3->setFixedWidth(FLabel3Width);
    }

    TimeBox = new QWidget(this);
    TimeBox->setObjectName(QStringLiteral("TimeBox"));
    const QString TimeHint = tr("時刻を指定します");
    SpinHour = MakeSpin(TimeBox, "SpinHour", 23, TimeHint, true);
    SpinMin = MakeSpin(TimeBox, "SpinMin", 59, TimeHint, true);
    SpinSec = MakeSpin(TimeBox, "SpinSec", 59, TimeHint, true);
    Label9 = MakeLabel(TimeBox, QStringLiteral(":"), 0, true);
    Label10 = MakeLabel(TimeBox, QStringLiteral(":"), 0, true);
    {
        auto* L = new QHBoxLayout(TimeBox);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(SpinHour);
        L->addWidget(Label9);
        L->addWidget(SpinMin);
        L->addWidget(Label10);
        L->addWidget(SpinSec);
    }

    ShiftBox = new QWidget(this);
    ShiftBox->setObjectName(QStringLiteral("ShiftBox"));
    CbShiftSign = new QComboBox(ShiftBox);
    CbShiftSign->setObjectName(QStringLiteral("CbShiftSign"));
    CbShiftSign->addItem(QStringLiteral("+"));
    CbShiftSign->addItem(QStringLiteral("-"));
    CbShiftSign->setToolTip(tr("+ は後へ、- は前へずらします"));
    const QString ShiftHint = tr("ずらす時間を指定します");
    // Up to 100 years either way: 36524 days and a day's hours at most.
    SpinShiftDay = MakeSpin(ShiftBox, "SpinShiftDay", int(MaxShiftSeconds / 86400) - 1, ShiftHint);
    SpinShiftDay->setSuffix(tr(" 日"));
    SpinShiftHour = MakeSpin(ShiftBox, "SpinShiftHour", 23, ShiftHint);
    SpinShiftHour->setSuffix(tr(" 時間"));
    SpinShiftMin = MakeSpin(ShiftBox, "SpinShiftMin", 59, ShiftHint);
    SpinShiftMin->setSuffix(tr(" 分"));
    SpinShiftSec = MakeSpin(ShiftBox, "SpinShiftSec", 59, ShiftHint);
    SpinShiftSec->setSuffix(tr(" 秒"));
    {
        auto* L = new QHBoxLayout(ShiftBox);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(CbShiftSign);
        for (QSpinBox* S : {SpinShiftDay, SpinShiftHour, SpinShiftMin, SpinShiftSec})
            L->addWidget(S);
    }
    ShiftBox->hide();

    // "時間帯": from which zone's clock to which.
    ZoneBox = new QWidget(this);
    ZoneBox->setObjectName(QStringLiteral("ZoneBox"));
    CbFromZone = MakeZoneBox("CbFromZone", tr("写真の時刻が示しているタイムゾーン"));
    CbToZone = MakeZoneBox("CbToZone", tr("時刻を直す先のタイムゾーン"));
    {
        auto* L = new QHBoxLayout(ZoneBox);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(CbFromZone);
        L->addWidget(MakeLabel(ZoneBox, QStringLiteral("→"), 0, true));
        L->addWidget(CbToZone);
    }
    ZoneBox->hide();

    NameBox = new QWidget(this);
    NameBox->setObjectName(QStringLiteral("NameBox"));
    ChkFromJson = new QCheckBox(tr("Google Takeout の JSON ファイルから"), NameBox);
    ChkFromJson->setObjectName(QStringLiteral("ChkFromJson"));
    ChkFromJson->setToolTip(
        tr("選んだ写真それぞれに、Google Takeout の JSON ファイル（写真.json など）にある"
           "撮影日時を、このコンピュータのタイムゾーンの時刻で書き込みます"));
    {
        auto* L = new QHBoxLayout(NameBox);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(ChkFromJson);
    }
    NameBox->hide();

    // The row keeps one height in every way, the tallest of its boxes: the
    // list above does not move as the way changes.
    Label3->setMinimumHeight(std::max({Label3->sizeHint().height(), TimeBox->sizeHint().height(),
                                       ShiftBox->sizeHint().height(), ZoneBox->sizeHint().height(),
                                       NameBox->sizeHint().height()}));

    FTimeRow = new QHBoxLayout;
    FTimeRow->addWidget(Label3);
    FTimeRow->addSpacing(24);
    FTimeRow->addWidget(TimeBox);
    FTimeRow->addWidget(ShiftBox);
    FTimeRow->addWidget(ZoneBox);
    FTimeRow->addWidget(NameBox);
    FTimeRow->addStretch(1);
    return FTimeRow;
}

// A box of the zone names, the system's zone first, then every zone of
// the database in byte order.
QComboBox* TDateStep::MakeZoneBox(const char* Name, const QString& Hint) {
    auto* C = new QComboBox(ZoneBox);
    C->setObjectName(QString::fromLatin1(Name));
    C->setToolTip(Hint);
    const std::string System = SystemZoneName();
    C->addItem(QString::fromStdString(System));
    for (const std::string& Zone : ZoneNames())
        if (Zone != System)
            C->addItem(QString::fromStdString(Zone));
    C->setMaxVisibleItems(20);
    C->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    C->setMinimumContentsLength(ZoneBoxChars);
    return C;
}

// The calendar, and beside it the column that "ずらす" fills.
QHBoxLayout* TDateStep::CreateCalendarRow() {
    BtRefPhoto = new QPushButton(tr("基準写真に合わせる"), this);
    BtRefPhoto->setObjectName(QStringLiteral("BtRefPhoto"));
    BtRefPhoto->setToolTip(
        tr("いま表示している写真の作成日が、カレンダーの日付とこの時刻になるように、"
           "ずらす時間を設定します"));
    BtRefPhoto->setAutoDefault(true);
    BtRefPhoto->hide();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    MonthCal1 = new QCalendarWidget(Panel1);
    MonthCal1->setObjectName(QStringLiteral("MonthCal1"));
    MonthCal1->setGridVisible(false);
    MonthCal1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCal1->setMinimumSize(260, 170);
    // The years a date field can hold: four digits, from 0001.
    MonthCal1->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    {
        auto* L = new QVBoxLayout(Panel1);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(MonthCal1);
    }

    // Beside the calendar: the file time, and for "ずらす" above it the
    // time boxes and the button. A row of its own would not fit the
    // window's design height.
    LbMtime = new QLabel(tr("ファイルの日時"), this);
    LbMtime->setObjectName(QStringLiteral("LbMtime"));
    CbMtime = new QComboBox(this);
    CbMtime->setObjectName(QStringLiteral("CbMtime"));
    // In the order of TMtimePolicy.
    CbMtime->addItem(tr("書き込んだ時刻"));
    CbMtime->addItem(tr("元のまま"));
    CbMtime->addItem(tr("写真の新しい日時"));
    CbMtime->setToolTip(tr("日付を変更した写真の、ファイルとしての更新日時をどうするかを選びます"));
    LbMtime->setBuddy(CbMtime);
    connect(CbMtime, &QComboBox::activated, this, [this] { emit MtimeChanged(); });

    // As wide as the time boxes that join it for "ずらす": the calendar
    // keeps its width in both ways.
    CbMtime->setMinimumWidth(TimeBox->sizeHint().width());

    // Under them, for both ways, the file time a write leaves.
    FRefColumn = new QVBoxLayout;
    FRefColumn->addWidget(BtRefPhoto);
    FRefColumn->addStretch(1);
    FRefColumn->addWidget(LbMtime);
    FRefColumn->addWidget(CbMtime);
    auto* Row = new QHBoxLayout;
    Row->addWidget(Panel1, 1);
    Row->addLayout(FRefColumn);
    return Row;
}

TMtimePolicy TDateStep::Mtime() const {
    switch (CbMtime->currentIndex()) {
    case 1:
        return TMtimePolicy::Keep;
    case 2:
        return TMtimePolicy::Photo;
    default:
        return TMtimePolicy::Now;
    }
}

void TDateStep::SetMtime(TMtimePolicy Policy) {
    CbMtime->setCurrentIndex(Policy == TMtimePolicy::Keep    ? 1
                             : Policy == TMtimePolicy::Photo ? 2
                                                             : 0);
}

TRowDateSource TDateStep::RowSource() const {
    return NameMode() && ChkFromJson->isChecked() ? TRowDateSource::Sidecar
                                                  : TRowDateSource::FileName;
}

TDateChange TDateStep::Change() const {
    if (NameMode())
        return SetEachDate();
    if (ZoneMode())
        return RezoneDates(TZoneChoice::Named(CbFromZone->currentText().toStdString()),
                           TZoneChoice::Named(CbToZone->currentText().toStdString()));
    return ShiftMode() ? ShiftDates(ShiftSeconds()) : SetDates(NewDateText(FDate));
}

void TDateStep::SetPendingDate(const ExifDateTime& Date) {
    FDate = Date;
    {
        const QSignalBlocker B0(SpinHour), B1(SpinMin), B2(SpinSec), B3(MonthCal1);
        SpinHour->setValue(Date.Hour);
        SpinMin->setValue(Date.Minute);
        SpinSec->setValue(Date.Second);
        MonthCal1->setSelectedDate(QDate(Date.Year, Date.Month, Date.Day));
    }
    ShowPending();
    Announce();
}

void TDateStep::TakeCalendar() {
    const QDate D = MonthCal1->selectedDate();
    FDate.Year = std::uint16_t(D.year());
    FDate.Month = std::uint8_t(D.month());
    FDate.Day = std::uint8_t(D.day());
    FDate.Hour = std::uint8_t(SpinHour->value());
    FDate.Minute = std::uint8_t(SpinMin->value());
    FDate.Second = std::uint8_t(SpinSec->value());
    ShowPending();
    Announce();
}

void TDateStep::ShowPending() {
    if (NameMode())
        Label3->SetShown(RowSource() == TRowDateSource::Sidecar ? tr("JSONの撮影日時")
                                                                : tr("ファイル名の日時"));
    else if (ZoneMode())
        Label3->SetShown(CbFromZone->currentText() + QStringLiteral(" → ") +
                         CbToZone->currentText());
    else
        Label3->SetShown(
            QString::fromUtf8(ShiftMode() ? ShiftLabelText(ShiftSeconds()) : NewDateText(FDate)));
}

void TDateStep::Announce() {
    const TDateChange Now = Change();
    // The two per-row sets are the same change with rows of other dates.
    if (SameChange(Now, FAnnounced) && RowSource() == FAnnouncedSource)
        return;
    FAnnounced = Now;
    FAnnouncedSource = RowSource();
    emit Changed(Now);
}

bool TDateStep::ShiftMode() const {
    return RbShift != nullptr && RbShift->isChecked();
}

bool TDateStep::ZoneMode() const {
    return RbZones != nullptr && RbZones->isChecked();
}

bool TDateStep::NameMode() const {
    return RbFromName != nullptr && RbFromName->isChecked();
}

std::int64_t TDateStep::ShiftSeconds() const {
    const std::int64_t S =
        ((std::int64_t(SpinShiftDay->value()) * 24 + SpinShiftHour->value()) * 60 +
         SpinShiftMin->value()) *
            60 +
        SpinShiftSec->value();
    return CbShiftSign->currentIndex() == 1 ? -S : S;
}

void TDateStep::ModeChanged() {
    const bool Shift = ShiftMode();
    // Only one way's inputs at a time. In "ずらす" the calendar and the time
    // boxes give the true time of a reference photo: the time boxes move
    // beside the calendar, over the button that uses them.
    ShiftBox->setVisible(Shift);
    ZoneBox->setVisible(ZoneMode());
    NameBox->setVisible(NameMode());
    // In "時間帯" Label3 names the two zones in all the room the row has
    // left (the boxes at the row's end, where no text change moves them);
    // in the other ways it keeps the width of its widest date or offset.
    if (ZoneMode()) {
        Label3->setMinimumWidth(FLabel3Width);
        Label3->setMaximumWidth(QWIDGETSIZE_MAX);
        Label3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    } else {
        Label3->setFixedWidth(FLabel3Width);
        Label3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    FTimeRow->setStretchFactor(Label3, ZoneMode() ? 1 : 0);
    // The row's last item is its closing stretch.
    FTimeRow->setStretch(FTimeRow->count() - 1, ZoneMode() ? 0 : 1);
    BtRefPhoto->setVisible(Shift);
    // From the names or by zones, the calendar and the time boxes have
    // nothing to say.
    Panel1->setEnabled(!NameMode() && !ZoneMode());
    TimeBox->setVisible(!NameMode() && !ZoneMode());
    QBoxLayout* Into = Shift ? static_cast<QBoxLayout*>(FRefColumn) : FTimeRow;
    if (Into->indexOf(TimeBox) < 0) {
        (Shift ? static_cast<QBoxLayout*>(FTimeRow) : FRefColumn)->removeWidget(TimeBox);
        // Beside the pending date (after Label3 and its spacing), or over
        // the button.
        Into->insertWidget(Shift ? 0 : 2, TimeBox);
    }
    // Tab follows the reading order of each way: the time boxes after the
    // radio buttons, or after the offset and the calendar (a compound
    // widget: they follow its last stop), before the button.
    // The three ways are one stop (Tab lands on the one chosen): "ずらす"
    // stays last in the chain, before what follows them.
    setTabOrder(RbSetDate, RbZones);
    setTabOrder(RbZones, RbFromName);
    setTabOrder(RbFromName, RbShift);
    setTabOrder(Shift ? static_cast<QWidget*>(MonthCal1) : RbShift, SpinHour);
    setTabOrder(SpinHour, SpinMin);
    setTabOrder(SpinMin, SpinSec);
    if (Shift)
        setTabOrder(SpinSec, BtRefPhoto);
    // The zone boxes after the ways, where the time boxes would be.
    if (ZoneMode()) {
        setTabOrder(RbShift, CbFromZone);
        setTabOrder(CbFromZone, CbToZone);
    }
    // The name's choice after the ways, where the time boxes would be.
    if (NameMode())
        setTabOrder(RbShift, ChkFromJson);
    // The file time last, under the column.
    if (Shift)
        setTabOrder(BtRefPhoto, CbMtime);
    ShowPending();
    Announce();
}

TDateStep::TMatch TDateStep::MatchReference(const std::string* PhotoDate, std::int64_t& Seconds) {
    TakeCalendar();
    Seconds = 0;
    if (PhotoDate == nullptr || !OffsetBetween(*PhotoDate, NewDateText(FDate), Seconds))
        return TMatch::NoDate;
    const std::uint64_t Magnitude =
        Seconds < 0 ? 0 - std::uint64_t(Seconds) : std::uint64_t(Seconds);
    if (Magnitude / 86400 > std::uint64_t(SpinShiftDay->maximum()))
        return TMatch::TooFar;
    {
        // One change for the whole offset, not one per box.
        const QSignalBlocker B0(CbShiftSign), B1(SpinShiftDay), B2(SpinShiftHour), B3(SpinShiftMin),
            B4(SpinShiftSec);
        CbShiftSign->setCurrentIndex(Seconds < 0 ? 1 : 0);
        SpinShiftDay->setValue(int(Magnitude / 86400));
        SpinShiftHour->setValue(int(Magnitude % 86400 / 3600));
        SpinShiftMin->setValue(int(Magnitude % 3600 / 60));
        SpinShiftSec->setValue(int(Magnitude % 60));
    }
    ModeChanged();
    return TMatch::Set;
}
