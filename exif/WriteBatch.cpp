// The write batch and its steps; the order of one write is drawn in
// WriteBatch.h.
#include "exif/WriteBatch.h"

#include "platform/TFileHandle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TField {
    const char* Name; // the EXIF tag name
    std::int32_t Offset;
    std::string TDateTexts::*Cell; // where its read-back text goes
};

TWriteResult Fail(TWriteStatus Status, int Error = 0) {
    TWriteResult R;
    R.Status = Status;
    R.Error = Error;
    return R;
}

TWriteResult FieldFailure(TWriteStatus Status, const TField& F, int Error = 0) {
    TWriteResult R = Fail(Status, Error);
    R.Field = F.Name;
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

// Writes T (19 bytes) at Offset of the open file through Info's work
// buffer: T is copied to the buffer's start, then those 19 bytes written.
// False when T is not 19 characters, Offset is absent, Info has no buffer
// or the write fails.
bool WriteDateField(TFileHandle& File, std::int32_t Offset, const std::string& T, ExifInfo& Info) {
    const std::span<std::uint8_t> Buf = Info.Buffer();
    if (Offset < 0 || T.size() != std::size_t(DateTextLen) || Buf.size() < T.size())
        return false;
    StrToBytes(Buf, 0, T, int(T.size()));
    return File.WriteAt(Offset, Buf.data(), std::size_t(DateTextLen));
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

// Steps 1-5 of one file (WriteBatch.h). T has been checked. With Sync, the
// file waits for its file system's syncfs (*Slot its slot); without one, or
// when its file system cannot be registered, it is put on disk here
// (fdatasync) and *Slot is -1. When the file was written, its fields are
// read back into *Back (absent fields keep their texts) and *ReadBack says
// whether that read succeeded.
TWriteResult WriteFile(const TDatenOffset& Rec, const std::string& T, ExifInfo& Info,
                       bool HardLinks, TDiskSync* Sync, int& Slot, TDateTexts& Back,
                       bool& ReadBack) {
    Slot = -1;
    ReadBack = false;
    if (!Info.Buf)
        return Fail(TWriteStatus::IoError);

    // Written in this order; a field the reader did not record is skipped.
    const std::array<TField, 3> All = {
        TField{"DateTimeOriginal", Rec.OfsOriginal, &TDateTexts::Original},
        TField{"DateTime", Rec.OfsDateTime, &TDateTexts::DateTime},
        TField{"DateTimeDigitized", Rec.OfsDigitized, &TDateTexts::Digitized}};
    std::array<TField, 3> Fields{};
    std::size_t N = 0;
    for (const TField& F : All)
        if (F.Offset >= 0)
            Fields[N++] = F;
    std::vector<TWriteResult::TRefused> Refused = RefusedFields(Rec);
    if (N == 0) {
        TWriteResult R = Fail(TWriteStatus::NoDateField);
        R.Refused = std::move(Refused);
        return R;
    }

    TFileHandle File;
    if (!File.Open(Rec.FileName, TFileMode::ReadWrite))
        return OpenFailure(File, Rec.FileName);
    // Under the lock, so the count is the one the write would meet.
    if (const std::uint64_t Links = File.LinkCount(); Links > 1 && !HardLinks) {
        TWriteResult R = Fail(TWriteStatus::HardLinked);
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
    if (Bad < N)
        return FieldFailure(TWriteStatus::FieldCheck, Fields[Bad]);

    int Where = -1;
    if (Sync)
        Where = Sync->Touch(File, Rec.FileName);

    for (std::size_t I = 0; I < N; ++I) {
        if (WriteDateField(File, Fields[I].Offset, T, Info))
            continue;
        const int Error = File.LastError();
        for (std::size_t J = 0; J <= I; ++J)
            File.WriteAt(Fields[J].Offset, Old[J].data(), std::size_t(DateTextLen));
        File.Sync();
        return FieldFailure(TWriteStatus::IoError, Fields[I], Error);
    }

    // The read-back through the same handle: what the file now holds.
    std::array<std::array<std::uint8_t, DateFieldLen>, 3> Now{};
    if (ReadFields(File, Fields, N, Info, Now, Bad)) {
        for (std::size_t I = 0; I < N; ++I)
            Back.*Fields[I].Cell =
                DateCellText(std::string(Now[I].begin(), Now[I].begin() + DateTextLen));
        ReadBack = true;
    }

    TWriteResult R;
    if (!Refused.empty()) {
        R.Status = TWriteStatus::PartlyWritten;
        R.Refused = std::move(Refused);
    }
    // Without a sync slot the file goes to disk now.
    if (Where < 0 && !File.Sync())
        return Unconfirmed(std::move(R), File.LastError());
    Slot = Where;
    return R;
}

} // namespace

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

// ---- The batch ---------------------------------------------------------

TWriteBatch::TWriteBatch(std::string T, ExifInfo& Info, bool HardLinks)
    : FText(std::move(T)), FHardLinks(HardLinks), FInfo(Info) {
    ExifDateTime D;
    FTextOk = ParseNewDateText(FText, D);
}

TWriteBatch::~TWriteBatch() {
    Finish();
}

std::size_t TWriteBatch::Write(const TDatenOffset& Rec) {
    TBatchFile F;
    int Slot = -1;
    if (FTextOk)
        F.Result = WriteFile(Rec, FText, FInfo, FHardLinks, &FSync, Slot, F.Texts, F.ReadBack);
    else
        F.Result = Fail(TWriteStatus::BadDate);
    FFiles.push_back(std::move(F));
    FSlots.push_back(Slot);
    return FFiles.size() - 1;
}

void TWriteBatch::Finish() {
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
    }
}
