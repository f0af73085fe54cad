// The plan rule: what a set or a shift makes of each date copy of one
// listed photo, before any file is opened. The write batch carries out
// exactly this plan (checking each field under the file's lock), and the
// main window's column "新しい作成日" shows it: there is no second copy of
// the rule.
//
// For a row and a change the plan gives either a reason the whole file
// stays as it is (a shift with a field that holds no date, a result outside
// the calendar), or each field's new bytes and the bytes it must still hold
// when the file is written (compare-and-swap). A field that already holds
// its new value is left out: a batch that would change nothing writes
// nothing and journals nothing.
#pragma once

#include "exif/DateField.h"
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"

#include <cstddef>
#include <string>
#include <vector>

// One field the plan writes.
struct TPlannedField {
    TFieldKind Kind = TFieldKind::None;
    std::int64_t Offset = -1;
    // The bytes the field must hold under the lock; empty: any text of its
    // encoding (a time zone, or a set without the scan's texts).
    std::string Expect;
    std::string New; // EncodedLength bytes
};

// What the zone rule decided for one local time of the row (an hour of a
// change, an offset rounded): the caller names the photo with it.
struct TZoneNoteOf {
    TFieldKind Field = TFieldKind::None; // the date field whose local time it is
    std::string Local;                   // that local time ("YYYY:MM:DD HH:MM:SS")
    std::string Zone;                    // the zone's name
    TZoneAt At;                          // the offset taken, the other one, the note
};

struct TRowPlan {
    // Written when the file can take the change; otherwise the failure
    // (NotADate, OutOfRange with its field; BadDate) and nothing is planned.
    TWriteResult Result;
    // The fields to write, dates first in writing order, then time zones.
    std::vector<TPlannedField> Fields;
    // Date fields that hold their new value already (left out of Fields).
    std::vector<TPlannedField> Unchanged;
    // The notes of a named zone, one per distinct local time and note (a
    // rezone's of its FromZone at the old times, a zone's of the new times).
    std::vector<TZoneNoteOf> Notes;
    // A file whose dates are all copies (a video, RAW, TIFF, HEIF, PNG,
    // WebP, a sidecar: no field of the scan's record): the date its row
    // shows (Seen's Original, else DateTime) after the change, as the
    // copies that hold it will take it; empty when it has none, or the
    // change cannot move it. The copies themselves are planned under the
    // file's lock.
    std::string Shown;
    bool Ok() const { return Result.Status == TWriteStatus::Written; }
    // The file has something to write.
    bool Changes() const { return Ok() && !Fields.empty(); }
    // The text a date kind will hold after the write (19 bytes): its new
    // text, also when it holds it already; null when the plan leaves the
    // field out (absent, refused, or the whole file stays).
    const std::string* NewText(TFieldKind Kind) const;
};

// The plan for the file of Rec, whose dates the scan read as Seen (null:
// not known; a shift or a rezone then fails with BadDate and a set checks
// no text), for Change with the time zone Zone (None leaves the zones
// alone; a rezone writes its ToZone). K is the file's place in the batch
// (a set's step); Own the row's date of a per-row set (null there:
// BadDate). The refused fields of Rec are in Result.Refused with a
// PartlyWritten status only once a batch writes the file; the plan keeps
// Result Written for them.
//
// Each zone field goes with its own date: OffsetTimeOriginal with
// DateTimeOriginal, OffsetTime with DateTime, OffsetTimeDigitized with
// DateTimeDigitized; a zone field whose date the file lacks takes the zone
// of the first date written (in writing order). A named zone's offset is
// the one at that date's new local time; a rezone's is ToZone's at the
// photo's moment.
TRowPlan PlanRow(const TDatenOffset& Rec, const TDateTexts* Seen, const TDateChange& Change,
                 const TZoneChoice& Zone, std::size_t K, const TRowDate* Own = nullptr);

// Whether the date part (YYYY:MM:DD) of the new text differs from the old
// one's: a photo that moves to another day. False when either is no date
// text.
bool MovesToAnotherDay(const std::string& Old, const std::string& New);

// Whether Change can change anything at all: false for a shift by zero
// seconds (the window's button is off, the CLI says so and writes nothing).
bool ChangeMovesDates(const TDateChange& Change);
