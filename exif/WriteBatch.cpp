// The write batch and its steps; the order of one write is drawn in
// WriteBatch.h.
#include "exif/WriteBatch.h"

#include "exif/DateCopies.h"
#include "exif/DatePlan.h"
#include "exif/DateShift.h"
#include "exif/Journal.h"
#include "exif/QuickTimeDates.h"
#include "platform/TFileHandle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest field: the longest text of any encoding and the byte after
// it (an EXIF text's zero byte).
constexpr std::size_t MaxFieldLen = std::size_t(MaxEncodedLength) + 1;

} // namespace

// One field to be written into the file at hand.
struct TField {
    TFieldKind Kind = TFieldKind::None;
    std::int64_t Offset = -1;
    int Len = DateTextLen; // bytes written: 19 for a date, 6 for a time zone
    // The bytes the field must still hold; empty: any text of its encoding.
    std::string Expect;
    std::string New;
    std::string TDateTexts::*Cell = nullptr; // an EXIF date: where its text goes
    bool Restore = false;                    // an undo: the field may hold its New bytes already
};

// The change as the copies beyond the EXIF fields take it, with the zone
// text their zone copies get (empty: left alone).
//
// A set's text is moved by the file's step; a per-row set of a whole date
// is a set of it. A per-row set of a date alone is, in a file with EXIF
// date fields, the shift it makes of the first of them (the copies follow
// the file's own dates); in a file whose dates are all copies (a video, a
// HEIF, a CR3) each copy takes the row's day with its own time of day.
//
// A rezone stays a rezone: each copy is moved by its own clock (a copy in
// UTC not at all; PlanCopy draws why). The zone text is the option's fixed
// text, or the one the plan gave the file's first zone field (else the
// named zone at its first date's new local time, or at a set's text); a
// rezone's or a date alone's in a file of copies only is found with the
// copies (AddCopies).
struct TCopiesChange {
    TDateChange Change;
    std::string Zone;
    // The named zone whose offset the zone copies get at the first clock
    // copy's new local time, when Zone is still empty; None otherwise.
    TZoneChoice Named;
};

namespace {

// Where a date kind's text goes in a row's texts; null for a zone.
std::string TDateTexts::*DateCellOf(TFieldKind Kind) {
    switch (Kind) {
    case TFieldKind::DateTimeOriginal:
        return &TDateTexts::Original;
    case TFieldKind::DateTime:
        return &TDateTexts::DateTime;
    case TFieldKind::DateTimeDigitized:
        return &TDateTexts::Digitized;
    default:
        return nullptr;
    }
}

// Dates first, in writing order, then the time zones; at most six.
using TFields = std::vector<TField>;
using TFieldBytes = std::array<std::uint8_t, MaxFieldLen>;

TWriteResult Fail(TWriteStatus Status, int Error = 0) {
    TWriteResult R;
    R.Status = Status;
    R.Error = Error;
    return R;
}

TWriteResult FieldFailure(TWriteStatus Status, const TField& F, int Error = 0) {
    TWriteResult R = Fail(Status, Error);
    R.Field = F.Kind;
    R.Offset = F.Offset;
    return R;
}

// R, written, as the sync that was to put it on disk failed: the facts of
// the write (the refused fields) stay.
TWriteResult Unconfirmed(TWriteResult R, int Error) {
    R.Status = TWriteStatus::IoError;
    R.Error = Error;
    R.Unconfirmed = true;
    return R;
}

// Why the open for writing failed.
TWriteResult OpenFailure(const TFileHandle& File, const std::string& FileName) {
    const int Err = File.LastError();
    if (Err == EWOULDBLOCK)
        return Fail(TWriteStatus::Locked, Err);
    if (Err == EROFS)
        return Fail(TWriteStatus::ReadOnly, Err);
    struct stat St {};
    if (Err == EACCES && ::stat(FileName.c_str(), &St) == 0 && S_ISREG(St.st_mode) &&
        (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Fail(TWriteStatus::ReadOnly, Err);
    return Fail(TWriteStatus::CannotOpen, Err);
}

// A dry run's stand-in for the open for writing: what it would say, asked
// of the file system through the handle opened for reading. False, with
// the failure in R, when the open would fail.
bool WouldOpenForWriting(const TFileHandle& File, const TFileStatus& Now,
                         const std::string& FileName, TWriteResult& R) {
    // As the open for writing refuses it, also for root.
    if ((Now.Mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        R = Fail(TWriteStatus::ReadOnly, EACCES);
        return false;
    }
    // Asked of the open file (no second walk of its path), where the
    // kernel knows how (Linux 5.8 on); else of the path.
    int Rc = ::faccessat(File.Fd(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH);
    if (Rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOENT))
        Rc = ::faccessat(AT_FDCWD, FileName.c_str(), W_OK, AT_EACCESS);
    if (Rc != 0) {
        const int Err = errno;
        R = Fail(Err == EROFS ? TWriteStatus::ReadOnly : TWriteStatus::CannotOpen, Err);
        return false;
    }
    return true;
}

// Whether the times of the open file may be set to any value: the owner's
// right (or a capability's). A dry run asks without setting them.
int TimesError(const TFileHandle& File, bool DryRun, const TFileUtimes& Times) {
    if (!DryRun)
        return SetHandleUtimes(File, Times) ? 0 : errno;
    return File.Status().Owner == ::geteuid() || ::geteuid() == 0 ? 0 : EPERM;
}

// The bytes of every field and the one after it (the zero byte) into Out,
// through the work buffer. Fields of one file usually lie within a few
// hundred bytes of each other: then one read covers them all. False, with
// the failing field's index in Bad, when a field cannot be read whole.
constexpr std::int64_t MaxSpan = 4096;
// The largest block a digest is checked and renewed over (a PNG chunk of
// XMP is rarely past a megabyte).
constexpr std::uint32_t MaxCover = 64u << 20;

// The bytes after a field that are read with it: an EXIF text's zero byte;
// none for the other forms (a video's box time may end its box and the
// file).
int Trail(const TField& F) {
    const TFieldEncoding Enc = EncodingOf(F.Kind);
    return Enc == TFieldEncoding::ExifDate || Enc == TFieldEncoding::ExifZone ? 1 : 0;
}

// Head: the file's head window (TFileSource), through which the span is
// read when it lies in it: the copies' search reads the same window next.
bool ReadFields(TFileHandle& File, const TFields& Fields, ExifInfo& Info,
                std::vector<TFieldBytes>& Out, std::size_t& Bad, TExifSource* Head = nullptr) {
    const std::span<std::uint8_t> Buf = Info.Buffer();
    const std::size_t N = Fields.size();
    Out.assign(N, TFieldBytes{});
    std::int64_t Lo = Fields[0].Offset, Hi = Fields[0].Offset + Fields[0].Len + Trail(Fields[0]);
    for (std::size_t I = 1; I < N; ++I) {
        Lo = std::min<std::int64_t>(Lo, Fields[I].Offset);
        Hi = std::max<std::int64_t>(Hi, Fields[I].Offset + Fields[I].Len + Trail(Fields[I]));
    }
    const std::int64_t Span = Hi - Lo;
    if (Span <= MaxSpan && std::size_t(Span) <= Buf.size() &&
        (Head != nullptr ? Head->ReadAt(std::uint64_t(Lo), Buf.data(), std::size_t(Span))
                         : File.ReadAt(Lo, Buf.data(), std::size_t(Span)))) {
        for (std::size_t I = 0; I < N; ++I)
            std::copy_n(Buf.begin() + (Fields[I].Offset - Lo), Fields[I].Len + Trail(Fields[I]),
                        Out[I].begin());
        return true;
    }
    for (std::size_t I = 0; I < N; ++I) {
        if (!File.ReadAt(Fields[I].Offset, Out[I].data(),
                         std::size_t(Fields[I].Len + Trail(Fields[I])))) {
            Bad = I;
            return false;
        }
    }
    return true;
}

// Whether the bytes of Text begin Bytes (compared as bytes: a digest is no
// ASCII text).
bool SameBytes(const std::string& Text, const TFieldBytes& Bytes) {
    return Text.size() <= Bytes.size() &&
           std::equal(Text.begin(), Text.end(), Bytes.begin(),
                      [](char A, std::uint8_t B) { return std::uint8_t(A) == B; });
}

// The check of one field's bytes under the lock; the status when it fails.
bool FieldHolds(const TField& F, const TFieldBytes& Bytes, TWriteStatus& Why) {
    const std::span<const std::uint8_t> B(Bytes.data(), std::size_t(F.Len) + 1);
    // EXIF texts with their zero byte; any other form by its codec.
    const TFieldEncoding Enc = EncodingOf(F.Kind);
    const bool Holds = Enc == TFieldEncoding::ExifDate ? IsDateField(B)
                       : Enc == TFieldEncoding::ExifZone
                           ? IsZoneField(B)
                           : FieldTextValid(Enc, B.first(B.size() - 1));
    if (!Holds) {
        Why = TWriteStatus::FieldCheck;
        return false;
    }
    if (!F.Expect.empty() && !SameBytes(F.Expect, Bytes)) {
        Why = TWriteStatus::Changed;
        return false;
    }
    return true;
}

// Every write of a field's bytes into a photo. A test's way to make the
// disk fail as it may in the middle of a file: with
// DATRELLE_TEST_WRITE_ERROR_FROM=N in the environment, the N-th write from
// then on and every one after it fails with EIO (the writes that put a
// file's old bytes back too).
bool WriteAt(TFileHandle& File, std::int64_t Offset, const void* Data, std::size_t Count) {
    if (const char* Env = std::getenv("DATRELLE_TEST_WRITE_ERROR_FROM")) {
        const long Left = std::atol(Env);
        if (Left == 1) {
            errno = EIO;
            return false;
        }
        if (Left > 1)
            ::setenv("DATRELLE_TEST_WRITE_ERROR_FROM", std::to_string(Left - 1).c_str(), 1);
    }
    return File.WriteAt(Offset, Data, Count);
}

// Writes the field's new bytes through Info's work buffer: copied to the
// buffer's start, then written from there. False when Info has no buffer
// or the write fails.
bool WriteField(TFileHandle& File, const TField& F, ExifInfo& Info) {
    const std::span<std::uint8_t> Buf = Info.Buffer();
    if (F.Offset < 0 || F.New.size() != std::size_t(F.Len) || Buf.size() < F.New.size())
        return false;
    std::copy(F.New.begin(), F.New.end(), Buf.begin());
    return WriteAt(File, F.Offset, Buf.data(), F.New.size());
}

// The refused fields of Rec, in writing order.
std::vector<TWriteResult::TRefused> RefusedFields(const TDatenOffset& Rec) {
    std::vector<TWriteResult::TRefused> Refused;
    for (const TWriteResult::TRefused& F :
         {TWriteResult::TRefused{TFieldKind::DateTimeOriginal, Rec.RefOriginal},
          TWriteResult::TRefused{TFieldKind::DateTime, Rec.RefDateTime},
          TWriteResult::TRefused{TFieldKind::DateTimeDigitized, Rec.RefDigitized}})
        if (F.Refusal.Why != TDateRefusal::None)
            Refused.push_back(F);
    return Refused;
}

// The file's fields and their new bytes (step 0), as the plan rule gives
// them. False, with the failure in R, when the file is not to be written
// (a date that cannot take its new value, or every field holds it
// already); nothing is touched then. K is the file's index in the batch.
bool PlanFields(const TDatenOffset& Rec, const TDateTexts* Seen, const TDateChange& Change,
                const TBatchOptions& Options, std::size_t K, const TRowDate* Own, TFields& Fields,
                TWriteResult& R, bool& ExifUnchanged) {
    ExifUnchanged = false;
    Fields.clear();
    TRowPlan Plan = PlanRow(Rec, Seen, Change, Options.Zone, K, Own);
    if (!Plan.Ok()) {
        R = Plan.Result;
        return false;
    }
    for (TPlannedField& P : Plan.Fields) {
        TField F;
        F.Kind = P.Kind;
        F.Offset = P.Offset;
        F.Len = EncodedLength(EncodingOf(P.Kind));
        F.Expect = std::move(P.Expect);
        F.New = std::move(P.New);
        F.Cell = DateCellOf(P.Kind);
        Fields.push_back(std::move(F));
    }
    // A video has no EXIF fields: its dates are all copies.
    // Nor has a RAW, TIFF, HEIF, PNG or WebP file fields of a segment: its
    // EXIF fields are copies of its directories, items or chunks, written
    // with --exif-only too. A sidecar's dates are all copies, as a video's
    // are.
    if (Fields.empty() &&
        (((Rec.Video || Rec.Sidecar) && !Options.ExifOnly) || Rec.Tiff || Rec.Image)) {
        ExifUnchanged = true;
        return true;
    }
    if (Fields.empty() && !Plan.Unchanged.empty()) {
        // The copies may still hold other dates: they are looked at under
        // the lock.
        if (!Options.ExifOnly) {
            ExifUnchanged = true;
            return true;
        }
        R = Fail(TWriteStatus::Unchanged);
        return false;
    }
    return true;
}

// Reads Count bytes and the one after them at Offset; false when they do
// not lie inside the file of Size bytes or cannot be read.
bool ReadCopyBytes(TFileHandle& File, std::int64_t Size, std::int64_t Offset, std::uint32_t Count,
                   TFieldBytes& Bytes) {
    if (Offset < 0 || Count + 1 > Bytes.size() || Offset + std::int64_t(Count) > Size)
        return false;
    Bytes.fill(0);
    // The byte after it too, where the file has one.
    const std::size_t After = Offset + std::int64_t(Count) < Size ? 1 : 0;
    return File.ReadAt(Offset, Bytes.data(), std::size_t(Count) + After);
}

std::string Text(const TFieldBytes& Bytes, std::uint32_t Count) {
    return std::string(Bytes.begin(), Bytes.begin() + Count);
}

// The copies of the file's dates beyond its EXIF fields, found under the
// lock through the open handle and planned by their codecs: each one that
// changes joins Fields with the bytes it holds now in Old; each that cannot
// take the change is named in Left. A digest that matched its block is
// renewed with it; one that was stale already stays as it was.
void AddCopies(TFileHandle& File, TFileSource& Source, std::int64_t Size,
               const TCopiesChange& Copies, TVideoClock Clock, bool ExifOnly, TFields& Fields,
               std::vector<TFieldBytes>& Old, std::vector<TWriteResult::TCopyLeft>& Left) {
    TDateCopies Found;
    // By what the file holds: a JPEG's copies or a video's dates.
    if (!FindDateCopies(Source, Clock, Found))
        return;
    const TDateChange& Change = Copies.Change;
    const bool Shift =
        Change.Kind == TDateChange::TKind::Shift || Change.Kind == TDateChange::TKind::Rezone;
    // The copies to plan, with the bytes they hold now.
    struct TRead {
        const TDateCopy* Copy;
        TFieldBytes Date{}, Time{};
    };
    std::vector<TRead> Reads;
    for (const TDateCopy& C : Found.Copies) {
        const TFieldInfo* Info = FieldInfoOf(C.Kind);
        if (C.Kept != TCopyKept::No || Info == nullptr ||
            !(Shift ? Info->ShiftWrites : Info->SetWrites) || (ExifOnly && !C.Exif))
            continue;
        TRead R{&C};
        if (!ReadCopyBytes(File, Size, C.Offset, C.Length, R.Date) ||
            (C.TimeOffset >= 0 && !ReadCopyBytes(File, Size, C.TimeOffset, C.TimeLength, R.Time)))
            continue;
        Reads.push_back(R);
    }
    // A named zone's text for the zone copies of a file whose dates are
    // all copies: its offset at the new local time of the first copy on
    // the camera's clock (a rezone's: at that photo's moment).
    std::string Zone = Copies.Zone;
    for (const TRead& R : Reads) {
        if (!Zone.empty() || Copies.Named.Empty())
            break;
        std::string Local, New, Unused;
        const TDateCopy& C = *R.Copy;
        if (!CopyClockText(C, Text(R.Date, C.Length),
                           C.TimeOffset >= 0 ? Text(R.Time, C.TimeLength) : std::string(), Local))
            continue;
        TZoneAt FromAt, ToAt;
        TDateCopy AsExif;
        AsExif.Kind = TFieldKind::DateTimeOriginal;
        if (Change.Kind == TDateChange::TKind::Rezone) {
            if (RezoneDateText(Local, Change.FromZone, Change.ToZone, New, FromAt, ToAt) ==
                TRezoneOutcome::Moved)
                Zone = ToAt.Text;
        } else if (PlanCopy(AsExif, Local, "", Change, "", New, Unused) != TCopyOutcome::NotADate &&
                   ZoneAtLocal(Copies.Named, New, ToAt)) {
            Zone = ToAt.Text;
        }
    }
    const std::size_t First = Fields.size();
    // The place of each field added here, for a copy left out again.
    std::vector<std::string> Places;
    const auto Add = [&](TFieldKind Kind, std::int64_t Offset, const TFieldBytes& Bytes,
                         std::uint32_t Len, std::string New, const std::string& Place) {
        Places.push_back(Place);
        TField F;
        F.Kind = Kind;
        F.Offset = Offset;
        F.Len = int(Len);
        F.Expect = Text(Bytes, Len);
        F.New = std::move(New);
        Fields.push_back(std::move(F));
        Old.push_back(Bytes);
    };
    for (const TRead& R : Reads) {
        const TDateCopy& C = *R.Copy;
        const TFieldBytes& Date = R.Date;
        const TFieldBytes& Time = R.Time;
        const bool HasTime = C.TimeOffset >= 0;
        std::string NewDate, NewTime;
        const TCopyOutcome Outcome =
            PlanCopy(C, Text(Date, C.Length), HasTime ? Text(Time, C.TimeLength) : std::string(),
                     Change, Zone, NewDate, NewTime);
        if (Outcome == TCopyOutcome::Changed) {
            Add(C.Kind, C.Offset, Date, C.Length, NewDate, C.Place);
            if (HasTime && NewTime != Text(Time, C.TimeLength))
                Add(C.TimeKind, C.TimeOffset, Time, C.TimeLength, NewTime, C.Place);
        } else if (Outcome != TCopyOutcome::Same) {
            Left.push_back(TWriteResult::TCopyLeft{C.Kind, std::uint8_t(Outcome), C.Place});
        }
    }
    for (const TCopyDigest& D : Found.Digests) {
        const std::int64_t From = D.CoverOffset, To = D.CoverOffset + D.CoverLength;
        const auto Inside = [&](const TField& F) {
            return F.Offset >= From && F.Offset + F.Len <= To;
        };
        bool Covers = false;
        for (std::size_t I = First; I < Fields.size(); ++I)
            Covers = Covers || Inside(Fields[I]);
        if (!Covers)
            continue;
        const auto DigestLen = std::uint32_t(EncodedLength(EncodingOf(D.Kind)));
        TFieldBytes Stored{};
        std::string Block;
        bool Matched = D.CoverLength <= MaxCover && From >= 0 && To <= Size &&
                       ReadCopyBytes(File, Size, D.Offset, DigestLen, Stored);
        if (Matched) {
            Block.resize(std::size_t(D.CoverLength));
            Matched = File.ReadAt(From, Block.data(), Block.size()) &&
                      DigestOf(D.Kind, Block) == Text(Stored, DigestLen);
        }
        if (!Matched) {
            // A CRC that does not match already: the chunk's dates are left
            // as they are, never written under a CRC that would not hold.
            if (D.Required)
                for (std::size_t I = Fields.size(); I-- > First;)
                    if (Inside(Fields[I])) {
                        Left.push_back(TWriteResult::TCopyLeft{Fields[I].Kind,
                                                               std::uint8_t(TCopyOutcome::StaleCrc),
                                                               Places[I - First]});
                        Fields.erase(Fields.begin() + std::ptrdiff_t(I));
                        Old.erase(Old.begin() + std::ptrdiff_t(I));
                        Places.erase(Places.begin() + std::ptrdiff_t(I - First));
                    }
            continue;
        }
        for (std::size_t I = First; I < Fields.size(); ++I)
            if (Inside(Fields[I]))
                Block.replace(std::size_t(Fields[I].Offset - From), Fields[I].New.size(),
                              Fields[I].New);
        Add(D.Kind, D.Offset, Stored, DigestLen, DigestOf(D.Kind, Block), "");
    }
}

TCopiesChange CopiesChange(const TDateChange& Change, const TBatchOptions& Options,
                           const TFields& Fields, const TRowDate* Own, std::size_t K) {
    using TKind = TDateChange::TKind;
    TCopiesChange Out;
    TDateChange& C = Out.Change;
    C = Change;
    if (C.Kind == TKind::Set && C.Step != 0)
        ShiftDateText(Change.Text, StepOffset(K, Change.Step), C.Text);
    const TField* Date = nullptr;
    for (const TField& F : Fields)
        if (Date == nullptr && F.Cell != nullptr && F.Expect.size() == std::size_t(DateTextLen))
            Date = &F;
    if (C.Kind == TKind::SetEach && Own != nullptr && !Own->DateOnly) {
        C.Kind = TKind::Set;
        C.Text = Own->Text;
    } else if (C.Kind == TKind::SetEach && Date != nullptr) {
        C.Kind = TKind::Shift;
        C.Offset = 0;
        OffsetBetween(Date->Expect, Date->New, C.Offset);
    } else if (C.Kind == TKind::SetEach) {
        C.Text = Own != nullptr ? Own->Text : std::string();
    }
    const TZoneChoice& Zone = Change.Kind == TKind::Rezone ? Change.ToZone : Options.Zone;
    if (Zone.Kind == TZoneChoice::TKind::Fixed) {
        Out.Zone = Zone.Text;
    } else if (!Zone.Empty()) {
        for (const TField& F : Fields)
            if (Out.Zone.empty() && F.Cell == nullptr && IsZoneKind(F.Kind))
                Out.Zone = F.New;
        TZoneAt At;
        if (Out.Zone.empty() && Date != nullptr && ZoneAtLocal(Zone, Date->New, At))
            Out.Zone = At.Text;
        if (Out.Zone.empty() && C.Kind == TKind::Set && ZoneAtLocal(Zone, C.Text, At))
            Out.Zone = At.Text;
        if (Out.Zone.empty())
            Out.Named = Zone;
    }
    return Out;
}

// The local time a photo's file gets with --mtime photo: its new
// DateTimeOriginal, else DateTime, else DateTimeDigitized.
bool PhotoFileTime(const TFields& Fields, TFileTime& Time) {
    for (const TField& F : Fields) {
        ExifDateTime D;
        if (F.Cell == nullptr || !ParseNewDateText(F.New, D))
            continue;
        return LocalFieldsToFileTime({D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second, 0}, Time);
    }
    return false;
}

// Restore: the fields of a journaled photo put back, each only while it
// holds the bytes the batch wrote (a field that holds its old bytes again
// is left out of the write).
void PlanRestore(const TJournalPhoto& Photo, TFields& Fields) {
    Fields.clear();
    for (const TFieldWrite& W : Photo.Fields) {
        // As the journal's reader checks: the length of the kind's encoding.
        if (FieldInfoOf(W.Field) == nullptr || W.Old.size() != W.New.size() ||
            !EncodedLengthFits(EncodingOf(W.Field), W.New.size()))
            continue;
        TField F;
        F.Kind = W.Field;
        F.Offset = W.Offset;
        F.Len = int(W.New.size());
        F.Expect = W.New;
        F.New = W.Old;
        F.Cell = DateCellOf(W.Field);
        F.Restore = true;
        Fields.push_back(std::move(F));
    }
}

} // namespace

// A file checked under its lock (steps 0-2), waiting for its write.
struct TPendingFile {
    std::string FileName;
    TFileHandle File;
    TFields Fields;
    std::vector<TFieldBytes> Old;
    TFileUtimes Before;
    // A restore: the last-write time the journal kept from before the batch
    // (ns since the epoch), given back with the old bytes; -1 otherwise.
    std::int64_t RestoreModified = -1;
    TFileStamp Stamp; // as before the write
    // Kept: File is the scan's handle, open and locked since the scan read
    // the file, and Now what the path names at the write (one lstat: the
    // same device and inode, no link).
    bool Kept = false;
    TFileStatus Now;
    TWriteResult Done;
    std::size_t Index = 0; // the file's index in the batch
};

namespace {

// What the batch wrote into P's file (or in a dry run would), into Out.
void RecordFields(const TPendingFile& P, TBatchFile& Out) {
    Out.Fields.clear();
    for (std::size_t I = 0; I < P.Fields.size(); ++I)
        Out.Fields.push_back(TFieldWrite{
            P.Fields[I].Kind, P.Fields[I].Offset,
            std::string(P.Old[I].begin(), P.Old[I].begin() + P.Fields[I].Len), P.Fields[I].New});
}

// A test's way to kill the process in the middle of a batch, as a crash or
// a power cut would end it: with DATRELLE_TEST_KILL_AFTER_FIELDS=N in the
// environment, the process sends itself SIGKILL right after the N-th field
// it writes from then on. The count is kept in the variable itself, so a
// process forked by a test counts from its own start.
void FaultPoint() {
    const char* Env = std::getenv("DATRELLE_TEST_KILL_AFTER_FIELDS");
    if (Env == nullptr)
        return;
    const long Left = std::atol(Env);
    if (Left == 1)
        ::raise(SIGKILL);
    if (Left > 1)
        ::setenv("DATRELLE_TEST_KILL_AFTER_FIELDS", std::to_string(Left - 1).c_str(), 1);
}

// Steps 0-2 of one file (WriteBatch.h); the change and the options have
// been checked. A result that Wrote() leaves P's file open and locked, its
// fields checked, for Apply (a dry run's file is done: its fields are in
// Out). A restore's fields that hold their old bytes already are dropped.
TWriteResult Prepare(const std::string& FileName, TFields Fields,
                     std::vector<TWriteResult::TRefused> Refused, const TJournalPhoto* Was,
                     const TDatenOffset* Scanned, const TDateTexts* Seen,
                     const TBatchOptions& Options, ExifInfo& Info, TPendingFile& P, TBatchFile& Out,
                     const TCopiesChange* Copies, bool ExifUnchanged) {
    Out.ReadBack = false;
    if (!Info.Buf)
        return Fail(TWriteStatus::IoError);
    // No EXIF date to write: without the copies there is nothing to do; with
    // them the file is looked at for its copies first.
    const bool NoExifDate = Fields.empty() && Was == nullptr && !ExifUnchanged;
    if (NoExifDate && Copies == nullptr) {
        TWriteResult R = Fail(TWriteStatus::NoDateField);
        R.Refused = std::move(Refused);
        return R;
    }

    TFileHandle& File = P.File;
    P.FileName = FileName;
    // Never through a symbolic link in the last component: a link put in a
    // photo's place between the scan and the write would send the bytes to
    // whatever it names. A photo the scan read through a link (a link beside
    // its target, a folder of links) is written under its target's own
    // name, and only while that is the file the scan read.
    const TFileMode Mode = Options.DryRun ? TFileMode::Read : TFileMode::ReadWrite;
    if (P.Kept) {
        // Opened by the scan as this open would have opened it: without
        // following a link, locked in the same mode since before its bytes
        // were read.
    } else if (!File.OpenNoFollow(FileName, Mode)) {
        if (File.LastError() != ELOOP)
            return OpenFailure(File, FileName);
        if (Was != nullptr)
            return Fail(TWriteStatus::NotSameFile);
        char Real[PATH_MAX];
        if (::realpath(FileName.c_str(), Real) == nullptr)
            return Fail(TWriteStatus::CannotOpen, errno);
        P.FileName = Real;
        if (!File.OpenNoFollow(P.FileName, Mode))
            return File.LastError() == ELOOP ? Fail(TWriteStatus::NotSameFile)
                                             : OpenFailure(File, P.FileName);
    }
    // Who the file is, under the locks: the open's one fstat, or for a kept
    // handle the lstat of its path at the write.
    const TFileStatus& Now = P.Kept ? P.Now : File.Status();
    if (TWriteResult R; Options.DryRun && !WouldOpenForWriting(File, Now, P.FileName, R))
        return R;
    P.Stamp = Now.Stamp;
    // Only the very file that was read: a restore the file the batch wrote;
    // a set or shift the file the scan read (a file renamed over, replaced
    // or cut short since is another file now, whatever its name).
    if (Was != nullptr &&
        (P.Stamp.Device != Was->Device || P.Stamp.Inode != Was->Inode || P.Stamp.Size != Was->Size))
        return Fail(TWriteStatus::NotSameFile);
    if (Scanned != nullptr && Scanned->Length >= 0 &&
        (P.Stamp.Device != Scanned->Device || P.Stamp.Inode != Scanned->Inode ||
         P.Stamp.Size != Scanned->Length))
        return Fail(TWriteStatus::NotSameFile);
    // Nothing is ever written at or past the file's end: every field and
    // its zero byte lie inside the file as it is under the lock.
    for (const TField& F : Fields)
        if (F.Offset < 0 || F.Offset + F.Len + Trail(F) > P.Stamp.Size)
            return FieldFailure(TWriteStatus::FieldCheck, F);
    // Under the lock, so the count is the one the write would meet.
    if (const std::uint64_t Links = Now.Links; Links > 1 && !Options.HardLinks) {
        TWriteResult R = Fail(TWriteStatus::HardLinked);
        R.OtherNames = Links - 1;
        return R;
    }
    // An undo gives the file back the last-write time it had before the
    // batch; its access time stays as it is now.
    if (Was != nullptr && Was->Modified > 0 && GetHandleUtimes(File, P.Before))
        P.RestoreModified = Was->Modified;
    // The times to keep, taken before the first write; whether they may be
    // set at all is known before a byte changes.
    if (Options.Mtime != TMtimePolicy::Now) {
        if (!GetHandleUtimes(File, P.Before))
            return Fail(TWriteStatus::CannotSetTimes, errno);
        if (const int Err = TimesError(File, Options.DryRun, P.Before); Err != 0)
            return Fail(TWriteStatus::CannotSetTimes, Err);
    }

    // The check, under the lock: every field must still be what the scan
    // saw. The old bytes are kept to undo a half-done write.
    TWriteResult Done;
    if (!Refused.empty()) {
        Done.Status = TWriteStatus::PartlyWritten;
        Done.Refused = std::move(Refused);
    }
    std::vector<TFieldBytes>& Old = P.Old;
    std::size_t Bad = Fields.size();
    TWriteStatus Why = TWriteStatus::FieldCheck;
    // With copies to look for, the head of the file is read once for the
    // fields' check and the copies' search: the fields of a JPEG lie in it.
    TFileSource Head(File, std::uint64_t(P.Stamp.Size));
    if (Copies != nullptr) {
        std::uint8_t First = 0;
        Head.ReadAt(0, &First, P.Stamp.Size > 0 ? 1 : 0);
    }
    if (!Fields.empty() &&
        ReadFields(File, Fields, Info, Old, Bad, Copies != nullptr ? &Head : nullptr)) {
        for (std::size_t I = 0; I < Fields.size() && Bad == Fields.size(); ++I) {
            const bool Holds = SameBytes(Fields[I].New, Old[I]);
            // A restore's field that is back already stays as it is.
            if (Fields[I].Restore && Holds)
                Fields[I].Len = 0;
            else if (!FieldHolds(Fields[I], Old[I], Why))
                Bad = I;
            // A field that holds its new bytes already is not written.
            else if (Holds)
                Fields[I].Len = 0;
        }
    }
    if (Bad < Fields.size())
        return FieldFailure(Why, Fields[Bad]);
    for (std::size_t I = Fields.size(); I-- > 0;) {
        if (Fields[I].Len == 0) {
            Fields.erase(Fields.begin() + std::ptrdiff_t(I));
            Old.erase(Old.begin() + std::ptrdiff_t(I));
        }
    }
    // The copies beyond the EXIF fields, once those passed their checks.
    // (A head whose read failed is read afresh, as the search alone would.)
    if (Copies != nullptr) {
        TFileSource Fresh(File, std::uint64_t(P.Stamp.Size));
        AddCopies(File, Head.Failed() ? Fresh : Head, P.Stamp.Size, *Copies, Options.VideoTime,
                  Options.ExifOnly, Fields, Old, Done.LeftCopies);
    }
    // A box time that cannot hold the new date refuses the whole video: its
    // dates are never left apart.
    for (const TWriteResult::TCopyLeft& L : Done.LeftCopies)
        if (L.Outcome == std::uint8_t(TCopyOutcome::BeyondBox)) {
            TWriteResult R = Fail(TWriteStatus::OutOfRange);
            R.Field = L.Kind;
            return R;
        }
    if (NoExifDate && Fields.empty()) {
        TWriteResult R = Fail(TWriteStatus::NoDateField);
        R.Refused = std::move(Done.Refused);
        R.LeftCopies = std::move(Done.LeftCopies);
        return R;
    }
    // Nothing left to write for a set or shift: the file holds the change.
    if (Was == nullptr && Fields.empty())
        return Fail(TWriteStatus::Unchanged);
    P.Fields = std::move(Fields);
    P.Done = Done;

    if (Options.DryRun) {
        if (Seen)
            Out.Texts = *Seen;
        for (const TField& F : P.Fields)
            if (F.Cell != nullptr)
                Out.Texts.*F.Cell = F.New;
        RecordFields(P, Out);
        P.File.Close();
    }
    return Done;
}

// Steps 3-6 of a prepared file. With Sync, the file waits for its file
// system's syncfs (Slot its slot); without one, or when its file system
// cannot be registered, it is put on disk here (fdatasync) and Slot is -1.
TWriteResult Apply(TPendingFile& P, const TBatchOptions& Options, ExifInfo& Info, TDiskSync* Sync,
                   int& Slot, TBatchFile& Out) {
    Slot = -1;
    TFileHandle& File = P.File;
    const TFields& Fields = P.Fields;
    const std::vector<TFieldBytes>& Old = P.Old;
    TWriteResult Done = P.Done;
    int Where = -1;
    if (Sync)
        Where = Sync->Touch(File, P.FileName);

    // The read-back through the same handle: what the file now holds.
    const auto ReadBack = [&] {
        std::vector<TFieldBytes> Now;
        std::size_t Bad = Fields.size();
        Out.ReadBack = false;
        if (!ReadFields(File, Fields, Info, Now, Bad))
            return;
        for (std::size_t I = 0; I < Fields.size(); ++I)
            if (Fields[I].Cell != nullptr)
                Out.Texts.*Fields[I].Cell =
                    DateCellText(std::string(Now[I].begin(), Now[I].begin() + DateTextLen));
        Out.ReadBack = true;
    };
    // Puts the old bytes of the first Count fields back; false when any of
    // them (or the sync after) fails. R then says so, and the texts say
    // what the dates hold now instead of what they held.
    const auto Undo = [&](std::size_t Count, TWriteResult& R) {
        bool Ok = true;
        for (std::size_t J = 0; J < Count; ++J)
            Ok = WriteAt(File, Fields[J].Offset, Old[J].data(), std::size_t(Fields[J].Len)) && Ok;
        Ok = File.Sync() && Ok;
        if (!Ok) {
            R.RollbackFailed = true;
            Out.Texts = TDateTexts{};
            ReadBack();
        }
    };
    for (std::size_t I = 0; I < Fields.size(); ++I) {
        errno = 0;
        if (WriteField(File, Fields[I], Info)) {
            FaultPoint();
            continue;
        }
        const int Error = errno != 0 ? errno : File.LastError();
        TWriteResult R = FieldFailure(TWriteStatus::IoError, Fields[I], Error);
        Undo(I + 1, R);
        return R;
    }
    ReadBack();

    // The times last: the read-back above may itself touch the access time.
    int TimesFailed = 0;
    if (Options.Mtime == TMtimePolicy::Keep) {
        if (!SetHandleUtimes(File, P.Before))
            TimesFailed = errno;
    } else if (Options.Mtime == TMtimePolicy::Photo) {
        TFileTime Time;
        if (!PhotoFileTime(Fields, Time))
            TimesFailed = EOVERFLOW; // a date the system's clock cannot hold
        else if (!SetHandleUtimes(File, TFileUtimes{P.Before.Accessed, Time}))
            TimesFailed = errno;
    }
    if (P.RestoreModified >= 0) {
        // The dates are back whatever comes of this: a file time that cannot
        // be set (a file of another owner) leaves the time of the undo.
        const TFileTime Was{P.RestoreModified / 1000000000,
                            std::uint32_t(P.RestoreModified % 1000000000)};
        SetHandleUtimes(File, TFileUtimes{P.Before.Accessed, Was});
    }
    if (TimesFailed != 0) {
        TWriteResult R = Fail(TWriteStatus::CannotSetTimes, TimesFailed);
        Out.ReadBack = false;
        Out.Texts = TDateTexts{};
        Undo(Fields.size(), R);
        return R;
    }

    RecordFields(P, Out);
    // Without a sync slot the file goes to disk now.
    if (Where < 0 && !File.Sync())
        return Unconfirmed(std::move(Done), File.LastError());
    Slot = Where;
    return Done;
}

// Path as a journal keeps it: from the root, so an undo finds the file
// from any folder. Cwd is the batch's current folder, asked of the system
// once for the batch (empty until a relative path needs it): a getcwd per
// photo would be a system call for every file, and the folder does not
// change while a batch runs.
std::string AbsolutePath(const std::string& Path, std::string& Cwd) {
    if (!Path.empty() && Path[0] == '/')
        return Path;
    if (Cwd.empty()) {
        char Buf[4096];
        if (::getcwd(Buf, sizeof Buf) == nullptr)
            return Path;
        Cwd = Buf;
    }
    std::string Out = Cwd;
    if (Out != "/")
        Out += '/';
    std::size_t Skip = 0;
    while (Path.compare(Skip, 2, "./") == 0)
        Skip += 2;
    Out.append(Path, Skip, std::string::npos);
    return Out;
}

// The number of files checked and held open before their records go to
// the journal with one fdatasync: as many as the descriptors allow.
std::size_t GroupSize() {
    rlimit L{};
    if (::getrlimit(RLIMIT_NOFILE, &L) != 0 || L.rlim_cur == RLIM_INFINITY)
        return 1024;
    const rlim_t Half = L.rlim_cur > 96 ? (L.rlim_cur - 64) / 2 : 16;
    return std::size_t(std::clamp<rlim_t>(Half, 16, 1024));
}

} // namespace

TDiskSync::~TDiskSync() {
    for (const TSystem& S : FSystems)
        if (S.Fd >= 0)
            ::close(S.Fd);
}

int TDiskSync::Touch(const TFileHandle& File, const std::string& FileName) {
    if (!File.IsOpen())
        return -1;
    const std::uint64_t Device = File.Status().Stamp.Device;
    for (std::size_t I = 0; I < FSystems.size(); ++I)
        if (FSystems[I].Device == Device)
            return int(I);
    // A descriptor of its own (not a dup, which would share the writer's
    // flock): its open samples the file system's error state now, before
    // the first write, so syncfs reports any write-back error after it.
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0)
        return -1;
    struct stat Again {};
    if (::fstat(Fd, &Again) != 0 || std::uint64_t(Again.st_dev) != Device) {
        ::close(Fd);
        return -1;
    }
    FSystems.push_back(TSystem{Device, Fd, 0});
    return int(FSystems.size() - 1);
}

bool TDiskSync::Commit() {
    bool Ok = true;
    // A test's way to make every sync fail as a disk that loses its writes
    // would: DATRELLE_TEST_SYNC_ERROR=errno.
    const char* Injected = std::getenv("DATRELLE_TEST_SYNC_ERROR");
    for (TSystem& S : FSystems) {
        S.Error = ::syncfs(S.Fd) == 0 ? 0 : errno;
        if (Injected != nullptr && std::atoi(Injected) > 0)
            S.Error = std::atoi(Injected);
        Ok = Ok && S.Error == 0;
    }
    return Ok;
}

bool TDiskSync::Failed(int Slot) const {
    return Slot < 0 || Slot >= Count() || FSystems[std::size_t(Slot)].Error != 0;
}

int TDiskSync::Error(int Slot) const {
    return Slot < 0 || Slot >= Count() ? 0 : FSystems[std::size_t(Slot)].Error;
}

// ---- The batch ---------------------------------------------------------

TDateChange SetDates(std::string Text, std::int64_t Step) {
    TDateChange C;
    C.Kind = TDateChange::TKind::Set;
    C.Text = std::move(Text);
    C.Step = Step;
    return C;
}

TDateChange SetEachDate() {
    TDateChange C;
    C.Kind = TDateChange::TKind::SetEach;
    return C;
}

TDateChange RezoneDates(TZoneChoice From, TZoneChoice To) {
    TDateChange C;
    C.Kind = TDateChange::TKind::Rezone;
    C.FromZone = std::move(From);
    C.ToZone = std::move(To);
    return C;
}

TDateChange ShiftDates(std::int64_t Seconds) {
    TDateChange C;
    C.Kind = TDateChange::TKind::Shift;
    C.Offset = Seconds;
    return C;
}

const TFieldWrite* TBatchFile::ShownField() const {
    for (const TFieldKind Kind :
         {TFieldKind::DateTimeOriginal, TFieldKind::DateTime, TFieldKind::DateTimeDigitized})
        for (const TFieldWrite& F : Fields)
            if (F.Field == Kind)
                return &F;
    return nullptr;
}

TWriteBatch::TWriteBatch(std::string T, ExifInfo& Info, bool HardLinks)
    : TWriteBatch(SetDates(std::move(T)), Info, TBatchOptions{HardLinks, {}, {}, false}) {}

TDateChange RestoreDates() {
    TDateChange C;
    C.Kind = TDateChange::TKind::Restore;
    return C;
}

TWriteBatch::TWriteBatch(TDateChange Change, ExifInfo& Info, TBatchOptions Options)
    : FChange(std::move(Change)), FOptions(std::move(Options)), FInfo(Info) {
    ExifDateTime D;
    FValid = (FChange.Kind != TDateChange::TKind::Set || ParseNewDateText(FChange.Text, D)) &&
             FOptions.Zone.Valid() &&
             (FChange.Kind != TDateChange::TKind::Rezone ||
              (!FChange.FromZone.Empty() && FChange.FromZone.Valid() && !FChange.ToZone.Empty() &&
               FChange.ToZone.Valid()));
    if (FOptions.DryRun)
        FOptions.Journal = nullptr;
    FGroup = GroupSize();
}

TWriteBatch::~TWriteBatch() {
    Finish();
}

std::size_t TWriteBatch::Add(TBatchFile File, int Slot) {
    FFiles.push_back(std::move(File));
    FSlots.push_back(Slot);
    return FFiles.size() - 1;
}

std::size_t TWriteBatch::Write(const TDatenOffset& Rec, std::size_t Place) {
    if (FChange.Kind != TDateChange::TKind::Set) {
        TBatchFile F;
        F.Result = Fail(TWriteStatus::BadDate);
        return Add(std::move(F), -1);
    }
    return Write(Rec, TDateTexts{}, Place);
}

std::size_t TWriteBatch::Write(const TDatenOffset& Rec, const TDateTexts& Seen, std::size_t Place,
                               TFileHandle* Kept) {
    return WriteRow(Rec, Seen, nullptr, Place, Kept);
}

std::size_t TWriteBatch::Write(const TDatenOffset& Rec, const TDateTexts& Seen, const TRowDate& Own,
                               std::size_t Place, TFileHandle* Kept) {
    return WriteRow(Rec, Seen, &Own, Place, Kept);
}

std::size_t TWriteBatch::WriteRow(const TDatenOffset& Rec, const TDateTexts& Seen,
                                  const TRowDate* Own, std::size_t Place, TFileHandle* Kept) {
    // The scan's handle is of use only while the path still names its
    // file: a file renamed over, replaced or turned into a link since is
    // let go (its lock with it), and the path is opened as without one,
    // which finds out what it names now.
    TFileStatus Now;
    const bool UseKept = Kept != nullptr && Kept->IsOpen() && StatNoFollow(Rec.FileName, Now) &&
                         S_ISREG(Now.Mode) && Now.Stamp.Device == Kept->Status().Stamp.Device &&
                         Now.Stamp.Inode == Kept->Status().Stamp.Inode;
    if (!UseKept && Kept != nullptr)
        Kept->Close();
    TBatchFile F;
    TFields Fields;
    if (!FValid || FChange.Kind == TDateChange::TKind::Restore) {
        F.Result = Fail(TWriteStatus::BadDate);
        return Add(std::move(F), -1);
    }
    if (Place == NextPlace)
        Place = FFiles.size();
    bool ExifUnchanged = false;
    if (!PlanFields(Rec, &Seen, FChange, FOptions, Place, Own, Fields, F.Result, ExifUnchanged))
        return Add(std::move(F), -1);
    const TCopiesChange Copies = CopiesChange(FChange, FOptions, Fields, Own, Place);
    // One file, one write: a second name of a file the batch has taken (the
    // same path twice, a link beside its target, another hard link) gets
    // the first one's outcome.
    // Known by what the name leads to now, not by what the scan saw: an
    // inode freed since may belong to another file by now.
    struct stat St {};
    if (UseKept || ::stat(Rec.FileName.c_str(), &St) == 0) {
        const std::pair<std::uint64_t, std::uint64_t> Key =
            UseKept ? std::pair{Now.Stamp.Device, Now.Stamp.Inode}
                    : std::pair{std::uint64_t(St.st_dev), std::uint64_t(St.st_ino)};
        const auto [It, New] = FTaken.try_emplace(Key, FFiles.size());
        if (!New) {
            if (Kept != nullptr)
                Kept->Close();
            return It->second;
        }
    }
    return Take(Rec.FileName, std::move(Fields), RefusedFields(Rec), nullptr, &Rec, &Seen,
                std::move(F), FOptions.ExifOnly && !Rec.Tiff ? nullptr : &Copies, ExifUnchanged,
                UseKept ? Kept : nullptr, &Now);
}

std::size_t TWriteBatch::Write(const TJournalPhoto& Photo) {
    TBatchFile F;
    if (!FValid || FChange.Kind != TDateChange::TKind::Restore) {
        F.Result = Fail(TWriteStatus::BadDate);
        return Add(std::move(F), -1);
    }
    TFields Fields;
    PlanRestore(Photo, Fields);
    return Take(Photo.Path, std::move(Fields), {}, &Photo, nullptr, nullptr, std::move(F));
}

std::size_t TWriteBatch::Take(const std::string& FileName, TFields Fields,
                              std::vector<TWriteResult::TRefused> Refused, const TJournalPhoto* Was,
                              const TDatenOffset* Scanned, const TDateTexts* Seen, TBatchFile F,
                              const TCopiesChange* Copies, bool ExifUnchanged, TFileHandle* Kept,
                              const TFileStatus* Now) {
    auto P = std::make_unique<TPendingFile>();
    if (Kept != nullptr && Now != nullptr) {
        P->File = std::move(*Kept);
        P->Kept = true;
        P->Now = *Now;
    }
    // Kept for a second try after a lock of the batch's own; a kept handle
    // is locked already and needs none.
    const TFields Planned = P->Kept ? TFields{} : Fields;
    const std::vector<TWriteResult::TRefused> RefusedToo =
        P->Kept ? std::vector<TWriteResult::TRefused>{} : Refused;
    F.Result = Prepare(FileName, std::move(Fields), std::move(Refused), Was, Scanned, Seen,
                       FOptions, FInfo, *P, F, Copies, ExifUnchanged);
    // The lock may be the batch's own: the same file by another path
    // waits in the group. The group is written first, then this one.
    if (F.Result.Status == TWriteStatus::Locked && !FPending.empty()) {
        Flush();
        P = std::make_unique<TPendingFile>();
        F.Result = Prepare(FileName, Planned, RefusedToo, Was, Scanned, Seen, FOptions, FInfo, *P,
                           F, Copies, ExifUnchanged);
    }
    // Nothing to write: a failure, a dry run, a restore with every field
    // back already.
    if (!F.Result.Wrote() || FOptions.DryRun || P->Fields.empty())
        return Add(std::move(F), -1);
    if (FOptions.Journal == nullptr) {
        int Slot = -1;
        F.Result = Apply(*P, FOptions, FInfo, &FSync, Slot, F);
        return Add(std::move(F), Slot);
    }
    // Journaled: the file waits, open and locked, until its record is on disk.
    std::vector<TFieldWrite> Record;
    for (std::size_t I = 0; I < P->Fields.size(); ++I)
        Record.push_back(
            TFieldWrite{P->Fields[I].Kind, P->Fields[I].Offset,
                        std::string(P->Old[I].begin(), P->Old[I].begin() + P->Fields[I].Len),
                        P->Fields[I].New});
    FOptions.Journal->Add(JournalPhotoOf(AbsolutePath(P->FileName, FCwd), P->Stamp, Record));
    P->Index = Add(std::move(F), -1);
    const std::size_t Index = P->Index;
    FPending.push_back(std::move(P));
    if (FPending.size() >= FGroup)
        Flush();
    return Index;
}

void TWriteBatch::Flush() {
    if (FPending.empty())
        return;
    // Write-ahead: no byte of these files before their records are on disk.
    const bool Journaled = FOptions.Journal->Sync();
    for (const std::unique_ptr<TPendingFile>& P : FPending) {
        TBatchFile& F = FFiles[P->Index];
        if (!Journaled) {
            F.Result = Fail(TWriteStatus::JournalFailed, FOptions.Journal->Error());
            continue;
        }
        int Slot = -1;
        F.Result = Apply(*P, FOptions, FInfo, &FSync, Slot, F);
        FSlots[P->Index] = Slot;
        P->File.Close();
        FUncommitted = true;
    }
    FPending.clear();
}

void TWriteBatch::Finish() {
    Flush();
    bool Waiting = false;
    for (std::size_t I = FSettled; I < FFiles.size(); ++I)
        Waiting = Waiting || (FFiles[I].Result.Wrote() && FSlots[I] >= 0);
    if (Waiting)
        FSync.Commit();
    for (; FSettled < FFiles.size(); ++FSettled) {
        TWriteResult& R = FFiles[FSettled].Result;
        const int Slot = FSlots[FSettled];
        if (Waiting && R.Wrote() && Slot >= 0 && FSync.Failed(Slot))
            R = Unconfirmed(std::move(R), FSync.Error(Slot));
        // Kept for the batch's life: a later Finish (the destructor's) must
        // not take a failed sync for a good one.
        FUnsynced = FUnsynced || R.Unconfirmed || R.RollbackFailed;
    }
    // The commit mark only once every written file is on disk: a batch
    // whose sync failed stays unfinished, to be rolled back.
    if (FUncommitted && !FUnsynced && FOptions.Journal->Commit())
        FUncommitted = false;
}
