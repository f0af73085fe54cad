// The plan rule; what it decides is drawn in DatePlan.h.
#include "exif/DatePlan.h"

#include "exif/DateShift.h"
#include "exif/MyExif.h"
#include "exif/PhotoDates.h"

namespace {

TWriteResult Failure(TWriteStatus Status, TFieldKind Kind = TFieldKind::None,
                     std::int64_t Offset = -1) {
    TWriteResult R;
    R.Status = Status;
    R.Field = Kind;
    R.Offset = Offset;
    return R;
}

} // namespace

const std::string* TRowPlan::NewText(TFieldKind Kind) const {
    if (!Ok())
        return nullptr;
    for (const std::vector<TPlannedField>* List : {&Fields, &Unchanged})
        for (const TPlannedField& F : *List)
            if (F.Kind == Kind)
                return &F.New;
    return nullptr;
}

bool ChangeMovesDates(const TDateChange& Change) {
    return Change.Kind != TDateChange::TKind::Shift || Change.Offset != 0;
}

bool MovesToAnotherDay(const std::string& Old, const std::string& New) {
    ExifDateTime A, B;
    return ParseNewDateText(Old, A) && ParseNewDateText(New, B) &&
           (A.Year != B.Year || A.Month != B.Month || A.Day != B.Day);
}

namespace {

// Adds the note of At to Plan, once per local time and note.
void Note(TRowPlan& Plan, TFieldKind Field, const std::string& Local, const TZoneChoice& Choice,
          const TZoneAt& At) {
    if (At.Note == TZoneNote::None || Choice.Kind != TZoneChoice::TKind::Named)
        return;
    for (const TZoneNoteOf& N : Plan.Notes)
        if (N.Local == Local && N.At.Note == At.Note && N.Zone == Choice.Text)
            return;
    Plan.Notes.push_back(TZoneNoteOf{Field, Local, Choice.Text, At});
}

// The date the row of a file of copies alone shows after Change (its set
// text SetText): moved as the copies on the camera's clock that hold it
// are; a video's box times in UTC (shown in the computer's zone) stay
// through a rezone, which keeps every copy in UTC. Empty when the row shows
// no date or the change cannot move it.
std::string ShownAfter(const TDatenOffset& Rec, const TDateTexts& Seen, const TDateChange& Change,
                       const std::string& SetText, const TRowDate* Own, TRowPlan& Plan) {
    using TKind = TDateChange::TKind;
    const std::string& Old = !Seen.Original.empty() ? Seen.Original : Seen.DateTime;
    ExifDateTime Was;
    const bool IsDate = ParseNewDateText(Old, Was);
    std::string New;
    switch (Change.Kind) {
    case TKind::Set:
        return SetText;
    case TKind::SetEach:
        if (Own == nullptr || (Own->DateOnly && !IsDate))
            return {};
        return Own->DateOnly ? Own->Text.substr(0, 11) + Old.substr(11) : Own->Text;
    case TKind::Shift:
        return IsDate && ShiftDateText(Old, Change.Offset, New) == TShiftOutcome::Shifted
                   ? New
                   : std::string();
    case TKind::Rezone: {
        if (!IsDate)
            return {};
        if (Rec.Video && Rec.VideoUtc)
            return Old;
        TZoneAt FromAt, ToAt;
        if (RezoneDateText(Old, Change.FromZone, Change.ToZone, New, FromAt, ToAt) !=
            TRezoneOutcome::Moved)
            return {};
        Note(Plan, TFieldKind::None, Old, Change.FromZone, FromAt);
        Note(Plan, TFieldKind::None, New, Change.ToZone, ToAt);
        return New;
    }
    case TKind::Restore:
        break;
    }
    return {};
}

} // namespace

TRowPlan PlanRow(const TDatenOffset& Rec, const TDateTexts* Seen, const TDateChange& Change,
                 const TZoneChoice& Zone, std::size_t K, const TRowDate* Own) {
    TRowPlan Plan;
    using TKind = TDateChange::TKind;
    // A shift and a rezone move each field from its own value; a per-row
    // set of a date alone keeps each field's time of day: all three need
    // the texts the scan read.
    const bool Shift = Change.Kind == TKind::Shift;
    const bool Rezone = Change.Kind == TKind::Rezone;
    const bool Each = Change.Kind == TKind::SetEach;
    const bool FromOwn = Shift || Rezone || (Each && Own != nullptr && Own->DateOnly);
    if (Change.Kind == TKind::Restore || (FromOwn && Seen == nullptr) || (Each && Own == nullptr)) {
        Plan.Result = Failure(TWriteStatus::BadDate);
        return Plan;
    }
    std::string SetText = Each ? Own->Text : Change.Text;
    ExifDateTime Checked;
    if (Each && !ParseNewDateText(SetText, Checked)) {
        Plan.Result = Failure(TWriteStatus::BadDate);
        return Plan;
    }
    if (Change.Kind == TKind::Set && Change.Step != 0 &&
        ShiftDateText(Change.Text, StepOffset(K, Change.Step), SetText) != TShiftOutcome::Shifted) {
        Plan.Result = Failure(TWriteStatus::OutOfRange);
        return Plan;
    }
    // The zone written with the dates: the option's, a rezone's ToZone.
    const TZoneChoice& WriteZone = Rezone ? Change.ToZone : Zone;
    // The date fields in writing order, each with the text the scan read.
    struct TDate {
        TFieldKind Kind;
        std::int32_t Offset;
        const std::string* Seen;
    };
    const TDate Dates[3] = {
        {TFieldKind::DateTimeOriginal, Rec.OfsOriginal, Seen ? &Seen->Original : nullptr},
        {TFieldKind::DateTime, Rec.OfsDateTime, Seen ? &Seen->DateTime : nullptr},
        {TFieldKind::DateTimeDigitized, Rec.OfsDigitized, Seen ? &Seen->Digitized : nullptr}};
    // The zone text that goes with each date's new value; empty: none.
    std::string ZoneOf[3];
    std::string FirstZone;
    bool AnyDate = false;
    for (int I = 0; I < 3; ++I) {
        const TDate& D = Dates[I];
        if (D.Offset < 0)
            continue;
        AnyDate = true;
        const TFieldInfo& Info = *FieldInfoOf(D.Kind);
        if ((Shift || Rezone) ? !Info.ShiftWrites : !Info.SetWrites)
            continue;
        TPlannedField F;
        F.Kind = D.Kind;
        F.Offset = D.Offset;
        // The bytes the field must still hold when it is written: what the
        // scan read, so that neither a shift nor a set lands on a photo
        // that changed since (a second writer, a stale list). A text of
        // another length than a date's is checked under the lock instead.
        if (D.Seen != nullptr && D.Seen->size() == std::size_t(DateTextLen))
            F.Expect = *D.Seen;
        TWriteStatus Refusal = TWriteStatus::Written;
        if (Shift) {
            switch (ShiftDateText(*D.Seen, Change.Offset, F.New)) {
            case TShiftOutcome::Shifted:
                break;
            case TShiftOutcome::NotADate:
                Refusal = TWriteStatus::NotADate;
                break;
            case TShiftOutcome::OutOfRange:
                Refusal = TWriteStatus::OutOfRange;
                break;
            }
        } else if (Rezone) {
            TZoneAt FromAt, ToAt;
            switch (RezoneDateText(*D.Seen, Change.FromZone, Change.ToZone, F.New, FromAt, ToAt)) {
            case TRezoneOutcome::Moved:
                Note(Plan, D.Kind, *D.Seen, Change.FromZone, FromAt);
                Note(Plan, D.Kind, F.New, Change.ToZone, ToAt);
                ZoneOf[I] = ToAt.Text;
                break;
            case TRezoneOutcome::NotADate:
                Refusal = TWriteStatus::NotADate;
                break;
            case TRezoneOutcome::OutOfRange:
                Refusal = TWriteStatus::OutOfRange;
                break;
            case TRezoneOutcome::NoZone:
                Refusal = TWriteStatus::BadDate;
                break;
            }
        } else if (Each && Own->DateOnly) {
            // The row's day, the field's own time of day.
            ExifDateTime Was;
            if (!ParseNewDateText(*D.Seen, Was))
                Refusal = TWriteStatus::NotADate;
            else
                F.New = SetText.substr(0, 11) + D.Seen->substr(11);
        } else {
            F.New = SetText;
        }
        if (Refusal != TWriteStatus::Written) {
            Plan = TRowPlan{};
            Plan.Result = Refusal == TWriteStatus::BadDate ? Failure(Refusal)
                                                           : Failure(Refusal, D.Kind, D.Offset);
            return Plan;
        }
        if (!Rezone && !WriteZone.Empty()) {
            TZoneAt At;
            if (ZoneAtLocal(WriteZone, F.New, At)) {
                Note(Plan, D.Kind, F.New, WriteZone, At);
                ZoneOf[I] = At.Text;
            }
        }
        if (FirstZone.empty())
            FirstZone = ZoneOf[I];
        if (!F.Expect.empty() && F.Expect == F.New)
            Plan.Unchanged.push_back(std::move(F));
        else
            Plan.Fields.push_back(std::move(F));
    }
    if (!AnyDate && (Rec.Video || Rec.Tiff || Rec.Image || Rec.Sidecar) && Seen != nullptr)
        Plan.Shown = ShownAfter(Rec, *Seen, Change, SetText, Own, Plan);
    // The zones go with the dates: a file with no date to write gets none.
    if (!AnyDate || WriteZone.Empty())
        return Plan;
    const std::pair<TFieldKind, std::int32_t> Zones[3] = {
        {TFieldKind::OffsetTimeOriginal, Rec.OfsZoneOriginal},
        {TFieldKind::OffsetTime, Rec.OfsZoneDateTime},
        {TFieldKind::OffsetTimeDigitized, Rec.OfsZoneDigitized}};
    for (int I = 0; I < 3; ++I) {
        const auto& [Kind, Offset] = Zones[I];
        if (Offset < 0)
            continue;
        TPlannedField F;
        F.Kind = Kind;
        F.Offset = Offset;
        // A fixed text as given (the batch checks it); a named zone's
        // offset at the date that goes with the field.
        F.New = WriteZone.Kind == TZoneChoice::TKind::Fixed && !Rezone ? WriteZone.Text
                : !ZoneOf[I].empty()                                   ? ZoneOf[I]
                                                                       : FirstZone;
        if (F.New.empty())
            continue;
        Plan.Fields.push_back(std::move(F));
    }
    return Plan;
}
