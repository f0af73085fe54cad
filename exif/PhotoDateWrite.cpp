// Writing a date text into the date fields of one file, with the checks
// that keep a photo intact, and the end-of-run sync of the file systems.
//
// Order of one write:
//   1. open read/write with an exclusive flock and fcntl lock (never
//      created; a file with no write permission bit is refused, also for
//      root; a file with other names is refused unless asked for);
//   2. read the 20 bytes at every recorded offset: each must still be a
//      date text and its zero byte, else nothing is written;
//   3. write the 19 bytes of every field; when a write fails, the fields
//      already written get their old bytes back;
//   4. fdatasync, or leave it to TDiskSync::Commit at the end of the run;
//   5. on request, read the fields back through the same handle.
#include "exif/PhotoDates.h"

#include "platform/TFileHandle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TField {
    std::int32_t Offset;
    const char* Name;
    std::string TDateTexts::*Cell; // where its read-back text goes
};

TWriteResult Fail(TWriteStatus Status, std::string Reason, int Error = 0) {
    TWriteResult R;
    R.Status = Status;
    R.Reason = std::move(Reason);
    R.Error = Error;
    return R;
}

// Why the open for writing failed, in the words the user reads.
TWriteResult OpenFailure(const TFileHandle& File, const std::string& FileName) {
    const int Err = File.LastError();
    if (Err == EWOULDBLOCK)
        return Fail(TWriteStatus::Locked, "locked by another program", Err);
    if (Err == EROFS)
        return Fail(TWriteStatus::ReadOnly, "read-only (the file system is mounted read-only)",
                    Err);
    struct stat St {};
    if (Err == EACCES && ::stat(FileName.c_str(), &St) == 0 && S_ISREG(St.st_mode) &&
        (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Fail(TWriteStatus::ReadOnly, "read-only", Err);
    return Fail(TWriteStatus::CannotOpen,
                std::string("cannot be opened for writing (") + File.ErrorText() + ")", Err);
}

// The 20 bytes of every field into Out, through the work buffer. Fields of
// one file usually lie within a few hundred bytes of each other: then one
// read covers them all. False, with the failing field's index in Bad, when
// a field cannot be read whole.
constexpr std::int64_t MaxSpan = 4096;

bool ReadFields(TFileHandle& File, const std::array<TField, 3>& Fields, std::size_t N,
                ExifInfo& Info, std::array<std::array<std::uint8_t, DateFieldLen>, 3>& Out,
                std::size_t& Bad) {
    const std::span<std::uint8_t> Buf = Info.Buffer();
    std::int64_t Lo = Fields[0].Offset, Hi = Fields[0].Offset;
    for (std::size_t I = 1; I < N; ++I) {
        Lo = std::min<std::int64_t>(Lo, Fields[I].Offset);
        Hi = std::max<std::int64_t>(Hi, Fields[I].Offset);
    }
    const std::int64_t Span = Hi - Lo + DateFieldLen;
    if (Span <= MaxSpan && std::size_t(Span) <= Buf.size() &&
        File.ReadAt(Lo, Buf.data(), std::size_t(Span))) {
        for (std::size_t I = 0; I < N; ++I)
            std::copy_n(Buf.begin() + (Fields[I].Offset - Lo), DateFieldLen, Out[I].begin());
        return true;
    }
    for (std::size_t I = 0; I < N; ++I) {
        if (!File.ReadAt(Fields[I].Offset, Out[I].data(), Out[I].size())) {
            Bad = I;
            return false;
        }
    }
    return true;
}

// The refused fields of Rec, in writing order.
std::vector<TWriteResult::TRefused> RefusedFields(const TDatenOffset& Rec) {
    std::vector<TWriteResult::TRefused> Refused;
    for (const TWriteResult::TRefused& F :
         {TWriteResult::TRefused{"DateTimeOriginal", Rec.RefOriginal},
          TWriteResult::TRefused{"DateTime", Rec.RefDateTime},
          TWriteResult::TRefused{"DateTimeDigitized", Rec.RefDigitized}})
        if (F.Refusal.Why != TDateRefusal::None)
            Refused.push_back(F);
    return Refused;
}

// "DateTimeOriginal not written (stored as ...)", one per refused field.
std::string RefusedReason(const std::vector<TWriteResult::TRefused>& Refused) {
    std::string Reason;
    for (const TWriteResult::TRefused& F : Refused) {
        if (!Reason.empty())
            Reason += "; ";
        Reason += std::string(F.Field) + " not written (" + RefusalText(F.Refusal) + ")";
    }
    return Reason;
}

} // namespace

std::string RefusalText(const TDateTagRefusal& Refusal) {
    switch (Refusal.Why) {
    case TDateRefusal::None:
        break;
    case TDateRefusal::NotAscii: {
        const char* Name = TiffTypeName(Refusal.Typ);
        return std::string("stored as ") +
               (Name != nullptr ? Name : "type " + std::to_string(Refusal.Typ)) + ", not as text";
    }
    case TDateRefusal::Short:
        return "stored as " + std::to_string(Refusal.Count) + " bytes of text, " +
               std::to_string(DateFieldLen) + " needed";
    case TDateRefusal::Inline:
        return "stored as " + std::to_string(Refusal.Count) +
               " bytes of text inside its directory entry";
    case TDateRefusal::Outside:
        return "stored outside the EXIF segment";
    }
    return std::string();
}

TDiskSync::~TDiskSync() {
    for (const TSystem& S : FSystems)
        if (S.Fd >= 0)
            ::close(S.Fd);
}

int TDiskSync::Touch(const TFileHandle& File, const std::string& FileName) {
    struct stat St {};
    if (!File.IsOpen() || ::fstat(File.Fd(), &St) != 0)
        return -1;
    for (std::size_t I = 0; I < FSystems.size(); ++I)
        if (FSystems[I].Device == std::uint64_t(St.st_dev))
            return int(I);
    // A descriptor of its own (not a dup, which would share the writer's
    // flock): its open samples the file system's error state now, before
    // the first write, so syncfs reports any write-back error after it.
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0)
        return -1;
    struct stat Again {};
    if (::fstat(Fd, &Again) != 0 || Again.st_dev != St.st_dev) {
        ::close(Fd);
        return -1;
    }
    FSystems.push_back(TSystem{std::uint64_t(St.st_dev), Fd, 0});
    return int(FSystems.size() - 1);
}

bool TDiskSync::Commit() {
    bool Ok = true;
    for (TSystem& S : FSystems) {
        S.Error = ::syncfs(S.Fd) == 0 ? 0 : errno;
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

std::string TDiskSync::ErrorText(int Slot) const {
    if (Slot < 0 || Slot >= Count())
        return "not registered for the sync";
    const int Err = FSystems[std::size_t(Slot)].Error;
    return Err == 0 ? std::string() : std::string(std::strerror(Err));
}

bool WriteDateField(TFileHandle& File, std::int32_t Offset, const std::string& T, ExifInfo& Info) {
    const std::span<std::uint8_t> Buf = Info.Buffer();
    if (Offset < 0 || T.size() != std::size_t(DateTextLen) || Buf.size() < T.size())
        return false;
    StrToBytes(Buf, 0, T, int(T.size()));
    return File.WriteAt(Offset, Buf.data(), std::size_t(DateTextLen));
}

TWriteResult WriteDates(const TDatenOffset& Rec, const std::string& T, ExifInfo& Info,
                        TDiskSync* Sync, int* Slot, TDateTexts* ReadBack, bool HardLinks) {
    if (Slot)
        *Slot = -1;
    ExifDateTime D;
    if (!ParseNewDateText(T, D))
        return Fail(TWriteStatus::BadDate,
                    "not a date and time in the form YYYY:MM:DD HH:MM:SS: \"" + T + "\"");
    if (!Info.Buf)
        return Fail(TWriteStatus::IoError, "I/O error (no work buffer)");

    // Written in this order; a field the reader did not record is skipped.
    const std::array<TField, 3> All = {
        TField{Rec.OfsOriginal, "DateTimeOriginal", &TDateTexts::Original},
        TField{Rec.OfsDateTime, "DateTime", &TDateTexts::DateTime},
        TField{Rec.OfsDigitized, "DateTimeDigitized", &TDateTexts::Digitized}};
    std::array<TField, 3> Fields{};
    std::size_t N = 0;
    for (const TField& F : All)
        if (F.Offset >= 0)
            Fields[N++] = F;
    std::vector<TWriteResult::TRefused> Refused = RefusedFields(Rec);
    if (N == 0) {
        if (Refused.empty())
            return Fail(TWriteStatus::NoDateField, "has no date field to write");
        TWriteResult R = Fail(TWriteStatus::NoDateField, RefusedReason(Refused));
        R.Refused = std::move(Refused);
        return R;
    }

    TFileHandle File;
    if (!File.Open(Rec.FileName, TFileMode::ReadWrite))
        return OpenFailure(File, Rec.FileName);
    // Under the lock, so the count is the one the write would meet.
    if (const std::uint64_t Links = File.LinkCount(); Links > 1 && !HardLinks) {
        TWriteResult R = Fail(TWriteStatus::HardLinked,
                              "has " + std::to_string(Links - 1) +
                                  " other names (hard links); writing would change them too");
        R.OtherNames = Links - 1;
        return R;
    }

    // The check, under the lock: every field must still be what the scan
    // saw, a date text and its zero byte. The old bytes are kept to undo a
    // half-done write.
    std::array<std::array<std::uint8_t, DateFieldLen>, 3> Old{};
    std::size_t Bad = N;
    if (ReadFields(File, Fields, N, Info, Old, Bad))
        for (std::size_t I = 0; I < N && Bad == N; ++I)
            if (!IsDateField(Old[I]))
                Bad = I;
    if (Bad < N) {
        TWriteResult R = Fail(TWriteStatus::FieldCheck,
                              std::string("a date field failed the check (") + Fields[Bad].Name +
                                  " at offset " + std::to_string(Fields[Bad].Offset) + ")");
        R.Field = Fields[Bad].Name;
        R.Offset = Fields[Bad].Offset;
        return R;
    }

    int Where = -1;
    if (Sync)
        Where = Sync->Touch(File, Rec.FileName);

    for (std::size_t I = 0; I < N; ++I) {
        if (WriteDateField(File, Fields[I].Offset, T, Info))
            continue;
        const std::string Error = File.ErrorText();
        const int Code = File.LastError();
        for (std::size_t J = 0; J <= I; ++J)
            File.WriteAt(Fields[J].Offset, Old[J].data(), std::size_t(DateTextLen));
        File.Sync();
        return Fail(TWriteStatus::IoError, "I/O error (" + Error + ")", Code);
    }

    // Without a sync slot the file goes to disk now.
    if (Where < 0 && !File.Sync()) {
        TWriteResult R =
            Fail(TWriteStatus::IoError,
                 "I/O error (written, but not confirmed on disk: " + File.ErrorText() + ")",
                 File.LastError());
        R.Unconfirmed = true;
        return R;
    }
    if (Slot)
        *Slot = Where;
    // The read-back through the same handle: what the file now holds.
    std::array<std::array<std::uint8_t, DateFieldLen>, 3> Now{};
    if (ReadBack && ReadFields(File, Fields, N, Info, Now, Bad)) {
        for (std::size_t I = 0; I < N; ++I)
            (*ReadBack).*Fields[I].Cell =
                DateCellText(std::string(Now[I].begin(), Now[I].begin() + DateTextLen));
    }
    if (!Refused.empty()) {
        TWriteResult R = Fail(TWriteStatus::PartlyWritten, RefusedReason(Refused));
        R.Refused = std::move(Refused);
        return R;
    }
    return TWriteResult{};
}
