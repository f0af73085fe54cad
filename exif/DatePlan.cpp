// The plan rule; what it decides is drawn in DatePlan.h.
#include "exif/DatePlan.h"

#include "exif/DateShift.h"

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

TRowPlan PlanRow(const TDatenOffset& Rec, const TDateTexts* Seen, const TDateChange& Change,
                 const std::string& Zone, std::size_t K) {
    TRowPlan Plan;
    const bool Shift = Change.Kind == TDateChange::TKind::Shift;
    if (Change.Kind == TDateChange::TKind::Restore || (Shift && Seen == nullptr)) {
        Plan.Result = Failure(TWriteStatus::BadDate);
        return Plan;
    }
    std::string SetText = Change.Text;
    if (!Shift && Change.Step != 0 &&
        ShiftDateText(Change.Text, StepOffset(K, Change.Step), SetText) != TShiftOutcome::Shifted) {
        Plan.Result = Failure(TWriteStatus::OutOfRange);
        return Plan;
    }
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
    bool AnyDate = false;
    for (const TDate& D : Dates) {
        if (D.Offset < 0)
            continue;
        AnyDate = true;
        const TFieldInfo& Info = *FieldInfoOf(D.Kind);
        if (Shift ? !Info.ShiftWrites : !Info.SetWrites)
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
        if (Shift) {
            switch (ShiftDateText(*D.Seen, Change.Offset, F.New)) {
            case TShiftOutcome::Shifted:
                break;
            case TShiftOutcome::NotADate:
                Plan = TRowPlan{};
                Plan.Result = Failure(TWriteStatus::NotADate, D.Kind, D.Offset);
                return Plan;
            case TShiftOutcome::OutOfRange:
                Plan = TRowPlan{};
                Plan.Result = Failure(TWriteStatus::OutOfRange, D.Kind, D.Offset);
                return Plan;
            }
        } else {
            F.New = SetText;
        }
        if (!F.Expect.empty() && F.Expect == F.New)
            Plan.Unchanged.push_back(std::move(F));
        else
            Plan.Fields.push_back(std::move(F));
    }
    // The zones go with the dates: a file with no date to write gets none.
    if (!AnyDate || Zone.empty())
        return Plan;
    const std::pair<TFieldKind, std::int32_t> Zones[3] = {
        {TFieldKind::OffsetTimeOriginal, Rec.OfsZoneOriginal},
        {TFieldKind::OffsetTime, Rec.OfsZoneDateTime},
        {TFieldKind::OffsetTimeDigitized, Rec.OfsZoneDigitized}};
    for (const auto& [Kind, Offset] : Zones) {
        if (Offset < 0)
            continue;
        TPlannedField F;
        F.Kind = Kind;
        F.Offset = Offset;
        F.New = Zone;
        Plan.Fields.push_back(std::move(F));
    }
    return Plan;
}
