// The undo journal's files. The format of one batch's file:
//
//   "DTRJ"  magic, 4 bytes
//   01      the version byte
//   then records, each
//     TYPE    1 byte: 'H' header (first and once), 'P' photo, 'C' commit
//             mark
//     LEN     varint: the payload's length
//     PAYLOAD LEN bytes, as below
//     CRC     4 bytes, little-endian: CRC-32 (IEEE) of TYPE, LEN and PAYLOAD
//
//   varint: 7 bits a byte, low group first, high bit set on all but the
//   last; str: varint length, then the bytes; i64: 8 bytes little-endian.
//
//   H: i64 time (ns since the epoch), str batch id, str command in words,
//      str id of the batch undone (empty for a set or shift)
//   P: varint length of the prefix shared with the previous photo's path,
//      str the rest of the path, varint device, varint inode, varint size,
//      i64 modification time before the write (ns), 1 byte field count,
//      then per field:
//        1 byte  tag: 0 DateTimeOriginal, 1 DateTime, 2 DateTimeDigitized,
//                3 OffsetTimeOriginal, 4 OffsetTime, 5 OffsetTimeDigitized
//        1 byte  flags: 1 the old bytes are the previous field's old bytes,
//                2 the new bytes are the previous field's new bytes
//        varint  file offset
//        1 byte  length (19 for a date, 6 for a time zone)
//        old bytes unless flag 1, new bytes unless flag 2
//      (a date's 20th byte is its zero terminator, checked before every
//      write and never changed, so it is not kept)
//   C: empty; the photos before it were written and synced
//
// A file is never changed once its batch has ended: that a batch was undone
// is read from the header of the undo batch that names it (and an undo
// batch outlives the batch it undid, being newer).
// A photo of a set with its three dates alike takes about 90 bytes. A file
// is only ever appended to, so a crash leaves at most one record cut short
// at its end: its checksum (or its length) tells, and reading stops there.
#include "exif/Journal.h"

#include "exif/DateShift.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Magic[4] = {'D', 'T', 'R', 'J'};
constexpr std::uint8_t Version = 1;
constexpr const char* Suffix = ".journal";

constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> T{};
    for (std::uint32_t I = 0; I < 256; ++I) {
        std::uint32_t C = I;
        for (int K = 0; K < 8; ++K)
            C = (C & 1) != 0 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
        T[I] = C;
    }
    return T;
}();

std::uint32_t Crc32(const char* Data, std::size_t Len) {
    std::uint32_t C = 0xFFFFFFFFu;
    for (std::size_t I = 0; I < Len; ++I)
        C = CrcTable[(C ^ std::uint8_t(Data[I])) & 0xFF] ^ (C >> 8);
    return C ^ 0xFFFFFFFFu;
}

void PutVarint(std::string& Out, std::uint64_t V) {
    while (V >= 0x80) {
        Out += char(std::uint8_t(V) | 0x80);
        V >>= 7;
    }
    Out += char(V);
}

void PutI64(std::string& Out, std::int64_t V) {
    for (int I = 0; I < 8; ++I)
        Out += char(std::uint8_t(std::uint64_t(V) >> (8 * I)));
}

void PutStr(std::string& Out, const std::string& S) {
    PutVarint(Out, S.size());
    Out += S;
}

void PutRecord(std::string& Out, char Type, const std::string& Payload) {
    const std::size_t Start = Out.size();
    Out += Type;
    PutVarint(Out, Payload.size());
    Out += Payload;
    const std::uint32_t C = Crc32(Out.data() + Start, Out.size() - Start);
    for (int I = 0; I < 4; ++I)
        Out += char(std::uint8_t(C >> (8 * I)));
}

// Reads the fields of a payload; every getter fails once past the end.
struct TReader {
    const char* P;
    const char* End;
    bool Ok = true;
    std::uint64_t Varint() {
        std::uint64_t V = 0;
        for (int Shift = 0; Shift < 64; Shift += 7) {
            if (P >= End)
                break;
            const std::uint8_t B = std::uint8_t(*P++);
            V |= std::uint64_t(B & 0x7F) << Shift;
            if ((B & 0x80) == 0)
                return V;
        }
        Ok = false;
        return 0;
    }
    std::int64_t I64() {
        if (End - P < 8) {
            Ok = false;
            return 0;
        }
        std::uint64_t V = 0;
        for (int I = 0; I < 8; ++I)
            V |= std::uint64_t(std::uint8_t(P[I])) << (8 * I);
        P += 8;
        return std::int64_t(V);
    }
    std::uint8_t Byte() {
        if (P >= End) {
            Ok = false;
            return 0;
        }
        return std::uint8_t(*P++);
    }
    std::string Bytes(std::uint64_t N) {
        if (std::uint64_t(End - P) < N) {
            Ok = false;
            return {};
        }
        std::string S(P, std::size_t(N));
        P += N;
        return S;
    }
    std::string Str() { return Bytes(Varint()); }
};

std::string EncodePhoto(const TJournalPhoto& P, const std::string& LastPath) {
    std::string Out;
    std::size_t Shared = 0;
    const std::size_t Max = std::min(P.Path.size(), LastPath.size());
    while (Shared < Max && P.Path[Shared] == LastPath[Shared])
        ++Shared;
    PutVarint(Out, Shared);
    PutStr(Out, P.Path.substr(Shared));
    PutVarint(Out, P.Device);
    PutVarint(Out, P.Inode);
    PutVarint(Out, std::uint64_t(P.Size));
    PutI64(Out, P.Modified);
    Out += char(std::uint8_t(P.Fields.size()));
    const TFieldWrite* Prev = nullptr;
    for (const TFieldWrite& F : P.Fields) {
        std::uint8_t Flags = 0;
        if (Prev != nullptr && Prev->Old == F.Old)
            Flags |= 1;
        if (Prev != nullptr && Prev->New == F.New)
            Flags |= 2;
        Out += char(std::uint8_t(F.Field));
        Out += char(Flags);
        PutVarint(Out, std::uint64_t(F.Offset));
        Out += char(std::uint8_t(F.Old.size()));
        if ((Flags & 1) == 0)
            Out += F.Old;
        if ((Flags & 2) == 0)
            Out += F.New;
        Prev = &F;
    }
    return Out;
}

bool DecodePhoto(TReader& R, const std::string& LastPath, TJournalPhoto& P) {
    const std::uint64_t Shared = R.Varint();
    if (!R.Ok || Shared > LastPath.size())
        return false;
    P.Path = LastPath.substr(0, std::size_t(Shared)) + R.Str();
    P.Device = R.Varint();
    P.Inode = R.Varint();
    P.Size = std::int64_t(R.Varint());
    P.Modified = R.I64();
    const std::uint8_t N = R.Byte();
    P.Fields.clear();
    for (std::uint8_t I = 0; I < N && R.Ok; ++I) {
        TFieldWrite F;
        const std::uint8_t Tag = R.Byte();
        const std::uint8_t Flags = R.Byte();
        F.Offset = std::int64_t(R.Varint() & 0x7FFFFFFFFFFFFFFFu);
        const std::uint8_t Len = R.Byte();
        const TFieldKind Kind = FieldKindOf(Tag);
        if (!R.Ok || Kind == TFieldKind::None || (Flags & ~3) != 0 ||
            (Flags != 0 && P.Fields.empty()) || Len != EncodedLength(EncodingOf(Kind)) ||
            (Flags != 0 && P.Fields.back().Old.size() != std::size_t(Len)))
            return false;
        F.Field = Kind;
        F.Old = (Flags & 1) != 0 ? P.Fields.back().Old : R.Bytes(Len);
        F.New = (Flags & 2) != 0 ? P.Fields.back().New : R.Bytes(Len);
        if (F.Old.size() != Len || F.New.size() != Len)
            return false;
        P.Fields.push_back(std::move(F));
    }
    return R.Ok && R.P == R.End;
}

bool WriteAll(int Fd, const char* Data, std::size_t Len, int& Error) {
    while (Len > 0) {
        const ssize_t N = ::write(Fd, Data, Len);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            Error = N < 0 ? errno : EIO;
            return false;
        }
        Data += N;
        Len -= std::size_t(N);
    }
    return true;
}

// mkdir -p with 0700 for every folder made; the last one is made 0700 also
// when it was there.
bool MakeFolder(const std::string& Folder, int& Error) {
    for (std::size_t Pos = 1; Pos <= Folder.size(); ++Pos) {
        if (Pos != Folder.size() && Folder[Pos] != '/')
            continue;
        const std::string Part = Folder.substr(0, Pos);
        if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) {
            Error = errno;
            return false;
        }
    }
    struct stat St {};
    if (::stat(Folder.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) {
        Error = errno != 0 ? errno : ENOTDIR;
        return false;
    }
    if ((St.st_mode & 0777) != 0700 && ::chmod(Folder.c_str(), 0700) != 0) {
        Error = errno;
        return false;
    }
    return true;
}

std::string BatchId(std::int64_t Time) {
    const std::time_t Secs = std::time_t(Time / 1000000000);
    std::tm T{};
    ::gmtime_r(&Secs, &T);
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%04d%02d%02d-%02d%02d%02d-%06d", T.tm_year + 1900, T.tm_mon + 1,
                  T.tm_mday, T.tm_hour, T.tm_min, T.tm_sec, int(Time / 1000 % 1000000));
    return Buf;
}

bool EndsWith(const std::string& S, const char* Tail) {
    const std::string T(Tail);
    return S.size() > T.size() && S.compare(S.size() - T.size(), T.size(), T) == 0;
}

} // namespace

const char* BatchStateName(TBatchState State) {
    switch (State) {
    case TBatchState::Committed:
        return "committed";
    case TBatchState::Unfinished:
        return "unfinished";
    case TBatchState::Undone:
        return "undone";
    }
    return "";
}

std::string JournalFolder() {
    const char* State = std::getenv("XDG_STATE_HOME");
    if (State != nullptr && State[0] == '/')
        return std::string(State) + "/datrelle/journal";
    const char* Home = std::getenv("HOME");
    if (Home != nullptr && Home[0] == '/')
        return std::string(Home) + "/.local/state/datrelle/journal";
    return {};
}

bool JournalEnabled() {
    const char* Env = std::getenv("DATRELLE_JOURNAL");
    return Env == nullptr || std::string(Env) != "off";
}

std::int64_t JournalNow() {
    timespec Ts{};
    ::clock_gettime(CLOCK_REALTIME, &Ts);
    return std::int64_t(Ts.tv_sec) * 1000000000 + Ts.tv_nsec;
}

std::string JournalTimeText(std::int64_t Time) {
    const std::time_t Secs = std::time_t(Time / 1000000000);
    std::tm T{};
    ::localtime_r(&Secs, &T);
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d %02d:%02d:%02d", T.tm_year + 1900, T.tm_mon + 1,
                  T.tm_mday, T.tm_hour, T.tm_min, T.tm_sec);
    return Buf;
}

TJournalPhoto JournalPhotoOf(const std::string& Path, const TFileStamp& Before,
                             const std::vector<TFieldWrite>& Fields) {
    TJournalPhoto P;
    P.Path = Path;
    P.Device = Before.Device;
    P.Inode = Before.Inode;
    P.Size = Before.Size;
    P.Modified = Before.Modified;
    P.Fields = Fields;
    return P;
}

// ---- Writing -------------------------------------------------------------

TJournal::TJournal(std::string Folder, std::string Command, std::string Undoes)
    : FFolder(std::move(Folder)), FCommand(std::move(Command)), FUndoes(std::move(Undoes)) {}

TJournal::~TJournal() {
    if (FFd >= 0)
        ::close(FFd); // the lock goes with it
}

void TJournal::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

void TJournal::Add(const TJournalPhoto& Photo) {
    PutRecord(FPending, 'P', EncodePhoto(Photo, FLastPath));
    FLastPath = Photo.Path;
    ++FPhotos;
}

bool TJournal::Create() {
    if (FFolder.empty()) {
        FError = ENOENT;
        return false;
    }
    if (!MakeFolder(FFolder, FError))
        return false;
    std::int64_t Time = JournalNow();
    for (int Try = 0; Try < 1000; ++Try, Time += 1000) {
        FId = BatchId(Time);
        FFileName = FFolder + "/" + FId + Suffix;
        FFd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (FFd >= 0 || errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        FError = errno;
        return false;
    }
    // Held while the batch is written: others see it in progress.
    ::flock(FFd, LOCK_EX | LOCK_NB);
    std::string Head(Magic, sizeof Magic);
    Head += char(Version);
    std::string H;
    PutI64(H, Time);
    PutStr(H, FId);
    PutStr(H, FCommand);
    PutStr(H, FUndoes);
    PutRecord(Head, 'H', H);
    if (!WriteAll(FFd, Head.data(), Head.size(), FError))
        return false;
    // The new name must outlive a power cut as well as the bytes.
    const int Dir = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0 || ::fsync(Dir) != 0) {
        FError = errno;
        if (Dir >= 0)
            ::close(Dir);
        return false;
    }
    ::close(Dir);
    return true;
}

bool TJournal::Append(const std::string& Bytes) {
    if (!WriteAll(FFd, Bytes.data(), Bytes.size(), FError))
        return false;
    if (::fdatasync(FFd) != 0) {
        FError = errno;
        return false;
    }
    return true;
}

bool TJournal::Sync() {
    if (FPending.empty())
        return FError == 0;
    if (FError != 0)
        return false;
    if (FFd < 0 && !Create())
        return false;
    if (!Append(FPending))
        return false;
    FPending.clear();
    return true;
}

bool TJournal::Commit() {
    if (FFd < 0 || FError != 0)
        return false;
    std::string C;
    PutRecord(C, 'C', {});
    return Append(C);
}

// ---- Reading -------------------------------------------------------------

bool ReadJournal(const std::string& FileName, TJournalBatch& Batch, bool Photos) {
    Batch = TJournalBatch{};
    Batch.FileName = FileName;
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (Fd < 0)
        return false;
    struct stat St {};
    std::string Data;
    bool Ok = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
    if (Ok) {
        // A writer holds its lock until its batch ends.
        if (::flock(Fd, LOCK_SH | LOCK_NB) != 0)
            Batch.InProgress = errno == EWOULDBLOCK;
        else
            ::flock(Fd, LOCK_UN);
        Data.resize(std::size_t(St.st_size));
        std::size_t Got = 0;
        while (Got < Data.size()) {
            const ssize_t N = ::read(Fd, Data.data() + Got, Data.size() - Got);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                break;
            Got += std::size_t(N);
        }
        Data.resize(Got);
    }
    ::close(Fd);
    if (!Ok || Data.size() < 5 || !std::equal(Magic, Magic + 4, Data.begin()) ||
        std::uint8_t(Data[4]) != Version)
        return false;
    Batch.Bytes = std::int64_t(Data.size());
    const char* P = Data.data() + 5;
    const char* const End = Data.data() + Data.size();
    bool Header = false;
    std::string LastPath;
    while (P < End) {
        TReader Len{P + 1, End};
        const std::uint64_t N = Len.Varint();
        if (!Len.Ok || std::uint64_t(End - Len.P) < N + 4) {
            Batch.Torn = true;
            break;
        }
        const char* const Payload = Len.P;
        const char* const Crc = Payload + N;
        std::uint32_t Stored = 0;
        for (int I = 0; I < 4; ++I)
            Stored |= std::uint32_t(std::uint8_t(Crc[I])) << (8 * I);
        if (Crc32(P, std::size_t(Crc - P)) != Stored) {
            Batch.Torn = true;
            break;
        }
        const char Type = *P;
        TReader R{Payload, Crc};
        P = Crc + 4;
        if (!Header) {
            if (Type != 'H')
                return false;
            Batch.Time = R.I64();
            Batch.Id = R.Str();
            Batch.Command = R.Str();
            Batch.Undoes = R.Str();
            if (!R.Ok)
                return false;
            Header = true;
            continue;
        }
        if (Type == 'P') {
            TJournalPhoto Photo;
            if (!DecodePhoto(R, LastPath, Photo)) {
                Batch.Torn = true;
                break;
            }
            LastPath = Photo.Path;
            ++Batch.PhotoCount;
            Batch.Committed = false;
            if (Photos)
                Batch.Photos.push_back(std::move(Photo));
        } else if (Type == 'C') {
            Batch.Committed = true;
        } else {
            Batch.Torn = true;
            break;
        }
    }
    return Header;
}

std::vector<TJournalBatch> ListBatches(const std::string& Folder) {
    std::vector<TJournalBatch> Batches;
    DIR* D = Folder.empty() ? nullptr : ::opendir(Folder.c_str());
    if (D == nullptr)
        return Batches;
    while (const dirent* E = ::readdir(D)) {
        const std::string Name = E->d_name;
        if (Name[0] == '.' || !EndsWith(Name, Suffix))
            continue;
        TJournalBatch B;
        if (ReadJournal(Folder + "/" + Name, B, false))
            Batches.push_back(std::move(B));
    }
    ::closedir(D);
    std::sort(Batches.begin(), Batches.end(), [](const TJournalBatch& A, const TJournalBatch& B) {
        return A.Time != B.Time ? A.Time > B.Time : A.Id > B.Id;
    });
    // A batch is undone by a committed undo batch that names it and is not
    // undone itself; an undo batch is newer than what it undid, so newest
    // first each one's own state is known before it counts.
    for (const TJournalBatch& U : Batches)
        if (!U.Undoes.empty() && U.Committed && U.UndoneBy.empty())
            for (TJournalBatch& B : Batches)
                if (B.Id == U.Undoes && B.UndoneBy.empty())
                    B.UndoneBy = U.Id;
    return Batches;
}

std::size_t PruneJournal(const std::string& Folder, std::int64_t Now, const TPruneLimits& Limits) {
    const std::vector<TJournalBatch> Batches = ListBatches(Folder);
    std::size_t Kept = 0, Removed = 0;
    std::int64_t Bytes = 0;
    for (const TJournalBatch& B : Batches) {
        Kept += 1;
        Bytes += B.Bytes;
        if (B.State() == TBatchState::Unfinished || B.InProgress)
            continue;
        if (Now - B.Time > Limits.MaxAge || Kept > Limits.MaxBatches || Bytes > Limits.MaxBytes) {
            if (::unlink(B.FileName.c_str()) == 0)
                ++Removed;
            Kept -= 1;
            Bytes -= B.Bytes;
        }
    }
    return Removed;
}

std::vector<TJournalBatch> UnfinishedBatches(const std::string& Folder) {
    std::vector<TJournalBatch> Out;
    for (TJournalBatch& B : ListBatches(Folder))
        if (B.State() == TBatchState::Unfinished && !B.InProgress)
            Out.push_back(std::move(B));
    return Out;
}

bool NewestUndoable(const std::string& Folder, TJournalBatch& Batch) {
    for (const TJournalBatch& B : ListBatches(Folder))
        if (B.State() != TBatchState::Undone && B.Undoes.empty() && !B.InProgress)
            return FindBatch(Folder, B.Id, Batch);
    return false;
}

bool FindBatch(const std::string& Folder, const std::string& Id, TJournalBatch& Batch) {
    for (const TJournalBatch& B : ListBatches(Folder)) {
        if (B.Id != Id)
            continue;
        if (!ReadJournal(B.FileName, Batch, true))
            return false;
        Batch.UndoneBy = B.UndoneBy;
        Batch.InProgress = B.InProgress;
        return true;
    }
    return false;
}
