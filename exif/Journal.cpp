// The undo journal's files. The format of one batch's file (version 2):
//
//   "DTRJ"  magic, 4 bytes
//   02      the version byte (01: the format before it, still read)
//   then records, each
//     TYPE    1 byte: 'H' header (first and once), 'P' photo, 'C' commit
//             mark
//     LEN     varint: the payload's length, at most JournalMaxRecord
//             (64 KiB); a greater one is a bad record
//     PAYLOAD LEN bytes, as below
//     CRC     4 bytes, little-endian: CRC-32 (IEEE) of TYPE, LEN and PAYLOAD
//
//   varint: 7 bits a byte, low group first, high bit set on all but the
//   last, at most 10 bytes (64 bits); str: varint length, then the bytes;
//   i64: 8 bytes little-endian.
//
//   H: i64 time (ns since the epoch), str batch id, str command in words
//      (cut to 4 KiB), str id of the batch undone (empty for a set or
//      shift); an id is 1 to 64 digits and '-'
//   P: varint length of the prefix shared with the previous photo's path,
//      str the rest of the path, varint device, varint inode, varint size,
//      i64 modification time before the write (ns), varint field count,
//      then per field:
//        1 byte  kind (TFieldKind: 0 DateTimeOriginal, 1 DateTime,
//                2 DateTimeDigitized, 3 OffsetTimeOriginal, 4 OffsetTime,
//                5 OffsetTimeDigitized)
//        1 byte  encoding (TFieldEncoding: 0 an EXIF date, 1 an EXIF time
//                zone), the kind's own
//        1 byte  flags: 1 the old bytes are the previous field's old bytes,
//                2 the new bytes are the previous field's new bytes
//        varint  file offset (64 bits)
//        varint  length: a length of the encoding (19 a date, 6 a zone, 8 an
//                IPTC date, 16 a digest, 4-40 an ISO text)
//        old bytes unless flag 1, new bytes unless flag 2
//      (a date's 20th byte is its zero terminator, checked before every
//      write and never changed, so it is not kept)
//   C: empty; the photos before it were written and synced
//
// Version 1 differs in P only: a 1-byte field count, and per field 1 byte
// kind, 1 byte flags, varint offset, 1 byte length, old, new (no encoding
// byte: the kind's own).
//
// A file is never changed once its batch has ended: that a batch was undone
// is read from the header of the undo batch that names it (and an undo
// batch outlives the batch it undid, being newer).
// A photo of a set with its three dates alike takes about 90 bytes.
//
// How a reading ends. A file is only ever appended to, and each append is
// synced before the photos it names are written, so a crash leaves at most
// a tail that is not whole: records cut short where the append stopped. A
// record that is bad (cut short, its checksum failing, its length beyond
// the limit) with no whole record anywhere after it is such a tail (Torn);
// a bad record with a whole record somewhere after it is damage
// (Damaged), as is a whole record that cannot be decoded or is of a type
// no writer makes. Looking for a whole record after a bad one skips zero
// bytes and the holes of a sparse file, and gives up (Damaged) past 256
// MiB looked at or 4 MiB of checksums tried. Reading stops at either: the
// chain of shared path prefixes is broken there.
#include "exif/Journal.h"

#include "exif/DateShift.h"
#include "util/MyFileUty.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char Magic[4] = {'D', 'T', 'R', 'J'};
constexpr std::uint8_t Version = 2;
constexpr const char* Suffix = ".journal";
constexpr const char* LockName = "writer.lock";
constexpr std::size_t MaxCommand = 4096;
constexpr std::size_t MaxId = 64;
constexpr std::size_t MaxHolder = 512;
// A record at its largest: type, a length of up to 10 bytes, the payload,
// the checksum.
constexpr std::size_t MaxRecordBytes = 1 + 10 + JournalMaxRecord + 4;
constexpr std::size_t ReadChunk = std::size_t(256) << 10;
constexpr std::uint64_t ResyncScanLimit = std::uint64_t(256) << 20;
constexpr std::uint64_t ResyncCrcLimit = std::uint64_t(4) << 20;
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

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

std::uint32_t Crc32(const std::uint8_t* Data, std::size_t Len) {
    std::uint32_t C = 0xFFFFFFFFu;
    for (std::size_t I = 0; I < Len; ++I)
        C = CrcTable[(C ^ Data[I]) & 0xFF] ^ (C >> 8);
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
    const std::uint32_t C =
        Crc32(reinterpret_cast<const std::uint8_t*>(Out.data()) + Start, Out.size() - Start);
    for (int I = 0; I < 4; ++I)
        Out += char(std::uint8_t(C >> (8 * I)));
}

// Reads the fields of a payload; every getter fails once past the end.
struct TReader {
    std::span<const std::uint8_t> B;
    std::size_t P = 0;
    bool Ok = true;
    std::size_t Left() const { return B.size() - P; }
    std::uint64_t Varint() {
        std::uint64_t V = 0;
        for (int I = 0; I < 10 && P < B.size(); ++I) {
            const std::uint8_t Byte = B[P++];
            if (I == 9 && Byte > 1) // beyond 64 bits
                break;
            V |= std::uint64_t(Byte & 0x7F) << (7 * I);
            if ((Byte & 0x80) == 0)
                return V;
        }
        Ok = false;
        return 0;
    }
    std::int64_t I64() {
        if (Left() < 8) {
            Ok = false;
            return 0;
        }
        std::uint64_t V = 0;
        for (int I = 0; I < 8; ++I)
            V |= std::uint64_t(B[P + std::size_t(I)]) << (8 * I);
        P += 8;
        return std::int64_t(V);
    }
    std::uint8_t Byte() {
        if (P >= B.size()) {
            Ok = false;
            return 0;
        }
        return B[P++];
    }
    std::string Bytes(std::uint64_t N) {
        if (!Ok || std::uint64_t(Left()) < N) {
            Ok = false;
            return {};
        }
        std::string S(reinterpret_cast<const char*>(B.data()) + P, std::size_t(N));
        P += std::size_t(N);
        return S;
    }
    std::string Str() {
        const std::uint64_t N = Varint();
        return Bytes(N);
    }
};

// A batch id as BatchId makes it: digits and '-'.
bool ValidId(const std::string& Id) {
    if (Id.empty() || Id.size() > MaxId)
        return false;
    return std::all_of(Id.begin(), Id.end(),
                       [](char C) { return (C >= '0' && C <= '9') || C == '-'; });
}

// At most Max bytes of S, not cutting a UTF-8 sequence.
std::string CutText(const std::string& S, std::size_t Max) {
    if (S.size() <= Max)
        return S;
    std::size_t N = Max;
    while (N > 0 && (std::uint8_t(S[N]) & 0xC0) == 0x80)
        --N;
    return S.substr(0, N);
}

// ---- Photo records --------------------------------------------------------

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
    PutVarint(Out, P.Fields.size());
    const TFieldWrite* Prev = nullptr;
    for (const TFieldWrite& F : P.Fields) {
        std::uint8_t Flags = 0;
        if (Prev != nullptr && Prev->Old == F.Old)
            Flags |= 1;
        if (Prev != nullptr && Prev->New == F.New)
            Flags |= 2;
        Out += char(std::uint8_t(F.Field));
        Out += char(std::uint8_t(EncodingOf(F.Field)));
        Out += char(Flags);
        PutVarint(Out, std::uint64_t(F.Offset));
        PutVarint(Out, F.Old.size());
        if ((Flags & 1) == 0)
            Out += F.Old;
        if ((Flags & 2) == 0)
            Out += F.New;
        Prev = &F;
    }
    return Out;
}

// Whether a field read whole is one that a batch of this program writes:
// a known kind of its own encoding and length, at an offset that leaves
// room for its zero byte, old and new bytes that are texts of it.
bool FieldTrusted(const TFieldWrite& F, std::uint8_t EncodingByte, bool HasEncoding,
                  std::uint64_t Offset, std::uint64_t Len) {
    const TFieldInfo* Info = FieldInfoOf(F.Field);
    if (Info == nullptr || (HasEncoding && EncodingByte != std::uint8_t(Info->Encoding)))
        return false;
    return EncodedLengthFits(Info->Encoding, std::size_t(Len)) && F.Old.size() == Len &&
           F.New.size() == Len && Offset <= std::uint64_t(Int64Max) - Len - 1 &&
           FieldTextValid(Info->Encoding, F.Old) && FieldTextValid(Info->Encoding, F.New);
}

// No two fields of one photo of an EXIF kind (a file has each once; the
// copies of further images repeat theirs), none overlapping another (with
// the byte after each).
bool FieldsApart(const std::vector<TFieldWrite>& Fields) {
    unsigned Kinds = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> Spans; // first, last byte
    for (const TFieldWrite& F : Fields) {
        if (std::uint8_t(F.Field) <= std::uint8_t(TFieldKind::OffsetTimeDigitized)) {
            const unsigned Bit = 1u << unsigned(F.Field);
            if ((Kinds & Bit) != 0)
                return false;
            Kinds |= Bit;
        }
        // A video's box time has no byte of its own after it: the next
        // time may follow at once.
        const std::int64_t After = EncodingOf(F.Field) == TFieldEncoding::QtCount ? 0 : 1;
        Spans.emplace_back(F.Offset, F.Offset + std::int64_t(F.Old.size()) - 1 + After);
    }
    std::sort(Spans.begin(), Spans.end());
    for (std::size_t I = 1; I < Spans.size(); ++I)
        if (Spans[I].first <= Spans[I - 1].second)
            return false;
    return true;
}

// Decodes a whole photo record. False when its bytes cannot be taken apart
// (damage); a record taken apart that no writer makes comes back with
// Trusted false and no fields.
bool DecodePhoto(std::span<const std::uint8_t> Payload, std::uint8_t FileVersion,
                 const std::string& LastPath, TJournalPhoto& P) {
    TReader R{Payload};
    const std::uint64_t Shared = R.Varint();
    if (!R.Ok || Shared > LastPath.size())
        return false;
    P.Path = LastPath.substr(0, std::size_t(Shared)) + R.Str();
    P.Device = R.Varint();
    P.Inode = R.Varint();
    const std::uint64_t Size = R.Varint();
    P.Size = std::int64_t(Size);
    P.Modified = R.I64();
    const bool V1 = FileVersion == 1;
    const std::uint64_t Count = V1 ? R.Byte() : R.Varint();
    if (!R.Ok)
        return false;
    bool Trusted = !P.Path.empty() && P.Path.find('\0') == std::string::npos &&
                   Size <= std::uint64_t(Int64Max);
    P.Fields.clear();
    // Every field takes at least 4 bytes: the count cannot run on long.
    for (std::uint64_t I = 0; I < Count; ++I) {
        TFieldWrite F;
        const std::uint8_t Kind = R.Byte();
        const std::uint8_t Encoding = V1 ? 0 : R.Byte();
        const std::uint8_t Flags = R.Byte();
        const std::uint64_t Offset = R.Varint();
        const std::uint64_t Len = V1 ? R.Byte() : R.Varint();
        if (!R.Ok || (Flags & ~3) != 0 || (Flags != 0 && P.Fields.empty()))
            return false;
        F.Field = FieldKindOf(Kind);
        F.Offset = Offset <= std::uint64_t(Int64Max) ? std::int64_t(Offset) : -1;
        F.Old = (Flags & 1) != 0 ? P.Fields.back().Old : R.Bytes(Len);
        F.New = (Flags & 2) != 0 ? P.Fields.back().New : R.Bytes(Len);
        if (!R.Ok)
            return false;
        // The first version knew the six EXIF kinds alone.
        Trusted = Trusted && FieldTrusted(F, Encoding, !V1, Offset, Len) &&
                  (!V1 || Kind <= std::uint8_t(TFieldKind::OffsetTimeDigitized));
        P.Fields.push_back(std::move(F));
    }
    if (R.P != Payload.size())
        return false;
    P.Trusted = Trusted && FieldsApart(P.Fields);
    if (!P.Trusted)
        P.Fields.clear();
    return true;
}

bool DecodeHeader(std::span<const std::uint8_t> Payload, TJournalBatch& Batch) {
    TReader R{Payload};
    Batch.Time = R.I64();
    Batch.Id = R.Str();
    Batch.Command = R.Str();
    Batch.Undoes = R.Str();
    return R.Ok && R.P == Payload.size() && ValidId(Batch.Id) &&
           (Batch.Undoes.empty() || ValidId(Batch.Undoes));
}

// ---- Reading a file's bytes -------------------------------------------------

// The bytes of a journal, from a buffer in memory or from a file read in
// pieces into a buffer of bounded size.
class TSource {
public:
    explicit TSource(std::span<const std::uint8_t> Bytes) : FMem(Bytes) {}
    explicit TSource(int Fd) : FFd(Fd), FBuf(ReadChunk + MaxRecordBytes) {}

    // The bytes from the current position on: at least Need of them
    // (Need <= MaxRecordBytes) unless the input ends first.
    std::span<const std::uint8_t> Peek(std::size_t Need) {
        if (FFd < 0)
            return FMem.subspan(FMemPos);
        if (FEnd - FBegin < Need && !FEof) {
            std::memmove(FBuf.data(), FBuf.data() + FBegin, FEnd - FBegin);
            FEnd -= FBegin;
            FBegin = 0;
            while (FEnd < Need && !FEof) {
                const ssize_t N = ::read(FFd, FBuf.data() + FEnd, FBuf.size() - FEnd);
                if (N < 0 && errno == EINTR)
                    continue;
                if (N <= 0) {
                    FFailed = N < 0;
                    FEof = true;
                    break;
                }
                FEnd += std::size_t(N);
                FFilePos += std::uint64_t(N);
            }
        }
        return {FBuf.data() + FBegin, FEnd - FBegin};
    }
    // Moves on by N bytes of what Peek gave.
    void Skip(std::size_t N) {
        if (FFd < 0)
            FMemPos += N;
        else
            FBegin += N;
    }
    // Moves past zero bytes, counting them in Scanned, until a byte that
    // is not zero (true), the end (false), or Scanned beyond Limit (true,
    // at a zero). The holes of a sparse file are skipped, not read.
    bool SkipZeros(std::uint64_t& Scanned, std::uint64_t Limit) {
        while (Scanned <= Limit) {
            const std::span<const std::uint8_t> B = Peek(1);
            if (B.empty())
                return false;
            std::size_t I = 0;
            while (I < B.size() && B[I] == 0)
                ++I;
            Scanned += I;
            Skip(I);
            if (I < B.size())
                return true;
            if (FFd >= 0 && !FEof)
                SkipHole();
        }
        return true;
    }
    // A read failed: the input ended early, not at the file's end.
    bool Failed() const { return FFailed; }

private:
    // At the read position, with nothing buffered: on to the next data.
    void SkipHole() {
        const off_t Next = ::lseek(FFd, off_t(FFilePos), SEEK_DATA);
        if (Next < 0 && errno == ENXIO) {
            FEof = true; // holes up to the end
        } else if (Next > off_t(FFilePos)) {
            FFilePos = std::uint64_t(Next);
        } else if (Next < 0) {
            // No hole search here: read on where reading was.
            ::lseek(FFd, off_t(FFilePos), SEEK_SET);
        }
    }

    std::span<const std::uint8_t> FMem;
    std::size_t FMemPos = 0;
    int FFd = -1;
    std::vector<std::uint8_t> FBuf;
    std::size_t FBegin = 0, FEnd = 0;
    std::uint64_t FFilePos = 0; // the file offset of FBuf[FEnd]
    bool FEof = false;
    bool FFailed = false;
};

struct TRecord {
    std::uint8_t Type = 0;
    std::span<const std::uint8_t> Payload;
    std::size_t Size = 0; // the whole record's
};

// The whole record at the start of Bytes (all the input has from there, or
// at least MaxRecordBytes of it). CrcLeft, when given, bounds the bytes
// checksummed: false once they would go past it, with CrcLeft 0.
bool Frame(std::span<const std::uint8_t> Bytes, TRecord& R, std::uint64_t* CrcLeft = nullptr) {
    if (Bytes.empty())
        return false;
    TReader Len{Bytes.subspan(1)};
    const std::uint64_t N = Len.Varint();
    if (!Len.Ok || N > JournalMaxRecord)
        return false;
    // No overflow: N is at most 64 KiB.
    const std::size_t Head = 1 + Len.P;
    const std::size_t Total = Head + std::size_t(N) + 4;
    if (Total > Bytes.size())
        return false;
    if (CrcLeft != nullptr) {
        if (*CrcLeft < Total) {
            *CrcLeft = 0;
            return false;
        }
        *CrcLeft -= Total;
    }
    const std::size_t At = Head + std::size_t(N);
    std::uint32_t Stored = 0;
    for (std::size_t I = 0; I < 4; ++I)
        Stored |= std::uint32_t(Bytes[At + I]) << (8 * I);
    if (Crc32(Bytes.data(), At) != Stored)
        return false;
    R.Type = Bytes[0];
    R.Payload = Bytes.subspan(Head, std::size_t(N));
    R.Size = Total;
    return true;
}

enum class TAfterBad { Nothing, WholeRecord, GaveUp };

// Whether a whole record starts anywhere after the bad record that S is at.
TAfterBad LookPastBadRecord(TSource& S) {
    std::uint64_t Scanned = 0;
    std::uint64_t CrcLeft = ResyncCrcLimit;
    S.Skip(1);
    for (;;) {
        if (!S.SkipZeros(Scanned, ResyncScanLimit))
            return S.Failed() ? TAfterBad::GaveUp : TAfterBad::Nothing;
        if (Scanned > ResyncScanLimit)
            return TAfterBad::GaveUp;
        const std::span<const std::uint8_t> B = S.Peek(MaxRecordBytes);
        TRecord R;
        if ((B[0] == 'H' || B[0] == 'P' || B[0] == 'C') && Frame(B, R, &CrcLeft))
            return TAfterBad::WholeRecord;
        if (CrcLeft == 0)
            return TAfterBad::GaveUp;
        S.Skip(1);
        ++Scanned;
    }
}

bool ReadRecords(TSource& S, TJournalBatch& Batch, bool Photos) {
    const std::span<const std::uint8_t> Head = S.Peek(5);
    if (Head.size() < 5 || !std::equal(Magic, Magic + 4, Head.begin(),
                                       [](char M, std::uint8_t B) { return std::uint8_t(M) == B; }))
        return false;
    if (Head[4] != 1 && Head[4] != Version)
        return false;
    Batch.Version = Head[4];
    S.Skip(5);
    bool Header = false;
    std::string LastPath;
    for (;;) {
        const std::span<const std::uint8_t> B = S.Peek(MaxRecordBytes);
        TRecord R;
        if (!Frame(B, R)) {
            if (!Header)
                return false;
            if (S.Failed())
                Batch.Damaged = true;
            else if (!B.empty())
                Batch.Damaged = LookPastBadRecord(S) != TAfterBad::Nothing;
            Batch.Torn = !B.empty() && !Batch.Damaged;
            break;
        }
        if (!Header) {
            if (R.Type != 'H' || !DecodeHeader(R.Payload, Batch))
                return false;
            Header = true;
        } else if (R.Type == 'P') {
            TJournalPhoto Photo;
            if (!DecodePhoto(R.Payload, Batch.Version, LastPath, Photo)) {
                Batch.Damaged = true;
                break;
            }
            LastPath = Photo.Path;
            ++Batch.PhotoCount;
            Batch.Distrusted += Photo.Trusted ? 0 : 1;
            Batch.Committed = false;
            if (Photos)
                Batch.Photos.push_back(std::move(Photo));
        } else if (R.Type == 'C' && R.Payload.empty()) {
            Batch.Committed = true;
        } else {
            Batch.Damaged = true;
            break;
        }
        S.Skip(R.Size);
    }
    if (Batch.Damaged) {
        // What follows the damage is unknown: its end, its commit mark.
        Batch.DamagedAfter = Batch.PhotoCount;
        Batch.Committed = false;
    }
    return true;
}

// ---- Files and folders ----------------------------------------------------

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

// The lock file's words as a line to show: valid UTF-8 kept, line breaks
// and tabs as spaces, other control characters and broken sequences as
// '?', spaces trimmed.
std::string HolderText(const char* Data, std::size_t Len) {
    std::string Out;
    std::size_t I = 0;
    while (I < Len) {
        const std::uint8_t C = std::uint8_t(Data[I]);
        std::size_t N = C < 0x80                 ? 1
                        : C >= 0xC2 && C <= 0xDF ? 2
                        : C >= 0xE0 && C <= 0xEF ? 3
                        : C >= 0xF0 && C <= 0xF4 ? 4
                                                 : 0;
        bool Ok = N != 0 && I + N <= Len;
        for (std::size_t K = 1; Ok && K < N; ++K)
            Ok = (std::uint8_t(Data[I + K]) & 0xC0) == 0x80;
        // Control characters, C0 and C1 (U+0080..U+009F), as one '?' each.
        const bool Control = Ok && ((N == 1 && (C < 0x20 || C == 0x7F)) ||
                                    (N == 2 && C == 0xC2 && std::uint8_t(Data[I + 1]) < 0xA0));
        if (Ok && !Control)
            Out.append(Data + I, N);
        else
            Out += Ok && C != 0 && std::strchr("\t\n\v\f\r", char(C)) != nullptr ? ' ' : '?';
        I += Ok ? N : 1;
    }
    const std::size_t First = Out.find_first_not_of(' ');
    if (First == std::string::npos)
        return {};
    return Out.substr(First, Out.find_last_not_of(' ') - First + 1);
}

std::string ReadHolder(int Fd) {
    char Buf[MaxHolder];
    ssize_t N;
    do
        N = ::pread(Fd, Buf, sizeof Buf, 0);
    while (N < 0 && errno == EINTR);
    const std::string Text = N > 0 ? HolderText(Buf, std::size_t(N)) : std::string();
    return Text.empty() ? "another process" : Text;
}

void ClearFile(int Fd) {
    const int R = ::ftruncate(Fd, 0);
    (void)R;
}

// Now - Time beyond Age (Time before Now), without overflow.
bool OlderThan(std::int64_t Time, std::int64_t Now, std::int64_t Age) {
    return Time < Now &&
           std::uint64_t(Now) - std::uint64_t(Time) > std::uint64_t(std::max<std::int64_t>(Age, 0));
}

std::uint64_t SizeOf(const TJournalBatch& B) {
    return B.Bytes > 0 ? std::uint64_t(B.Bytes) : 0;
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
    const std::string State = UserStateHome();
    return State.empty() ? State : State + "/datrelle/journal";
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
    if (FError != 0)
        return;
    // Only what a reader trusts: a record of anything else could not be
    // put back, so its photo is not written.
    for (const TFieldWrite& F : Photo.Fields) {
        if (!FieldTrusted(F, std::uint8_t(EncodingOf(F.Field)), true,
                          std::uint64_t(std::max<std::int64_t>(F.Offset, 0)), F.Old.size()) ||
            F.Offset < 0) {
            FError = EINVAL;
            return;
        }
    }
    if (Photo.Path.empty() || Photo.Path.find('\0') != std::string::npos || Photo.Size < 0 ||
        !FieldsApart(Photo.Fields)) {
        FError = EINVAL;
        return;
    }
    const std::string Payload = EncodePhoto(Photo, FLastPath);
    if (Payload.size() > JournalMaxRecord) {
        FError = ENAMETOOLONG;
        return;
    }
    PutRecord(FPending, 'P', Payload);
    FLastPath = Photo.Path;
    ++FPhotos;
}

bool TJournal::Create() {
    if (FMade) {
        FError = EBADF; // closed: a batch has one file
        return false;
    }
    if (FFolder.empty()) {
        FError = ENOENT;
        return false;
    }
    if (!FUndoes.empty() && !ValidId(FUndoes)) {
        FError = EINVAL;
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
    FMade = true;
    // Held while the batch is written: others see it in progress.
    ::flock(FFd, LOCK_EX | LOCK_NB);
    std::string Head(Magic, sizeof Magic);
    Head += char(Version);
    std::string H;
    PutI64(H, Time);
    PutStr(H, FId);
    PutStr(H, CutText(FCommand, MaxCommand));
    PutStr(H, FUndoes);
    PutRecord(Head, 'H', H);
    // The header goes out with the first records, in one write and under
    // their one sync (Append): a file without a whole header is no batch
    // to a reader, as a file cut short in its header always was.
    FPending.insert(0, Head);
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
    if (FError != 0)
        return false;
    if (FFd < 0) {
        // An undo that had nothing to write still marks its batch undone;
        // a set or shift without photos leaves nothing.
        if (FUndoes.empty() || !FPending.empty() || FMade || !Create())
            return false;
    }
    // Records not yet synced go first (the header of a batch made just
    // now): the mark is never on disk before what it marks.
    if (!FPending.empty() && !Sync())
        return false;
    std::string C;
    PutRecord(C, 'C', {});
    return Append(C);
}

// ---- Reading -------------------------------------------------------------

bool ReadJournalBytes(std::span<const std::uint8_t> Bytes, TJournalBatch& Batch, bool Photos) {
    Batch = TJournalBatch{};
    Batch.Bytes = std::int64_t(Bytes.size());
    TSource S(Bytes);
    return ReadRecords(S, Batch, Photos);
}

bool ReadJournal(const std::string& FileName, TJournalBatch& Batch, bool Photos) {
    Batch = TJournalBatch{};
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (Fd < 0)
        return false;
    struct stat St {};
    bool Ok = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
    bool InProgress = false;
    if (Ok) {
        // A writer holds its lock until its batch ends.
        if (::flock(Fd, LOCK_SH | LOCK_NB) != 0)
            InProgress = errno == EWOULDBLOCK;
        else
            ::flock(Fd, LOCK_UN);
        TSource S(Fd);
        Ok = ReadRecords(S, Batch, Photos);
    }
    ::close(Fd);
    if (!Ok) {
        Batch = TJournalBatch{};
        Batch.FileName = FileName;
        return false;
    }
    Batch.FileName = FileName;
    Batch.InProgress = InProgress;
    Batch.Bytes = std::int64_t(St.st_size);
    return true;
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
                if (B.Id == U.Undoes && B.UndoneBy.empty() && &B != &U)
                    B.UndoneBy = U.Id;
    return Batches;
}

TPruneReport PruneJournal(const std::string& Folder, std::int64_t Now, const TPruneLimits& Limits) {
    TPruneReport Report;
    const std::vector<TJournalBatch> Batches = ListBatches(Folder); // newest first
    const std::size_t N = Batches.size();
    std::map<std::string, std::size_t> IndexOf;
    for (std::size_t I = N; I-- > 0;)
        IndexOf[Batches[I].Id] = I; // the newest of one id wins
    std::vector<bool> Remove(N, false);
    std::size_t Count = N;
    std::uint64_t Bytes = 0;
    for (const TJournalBatch& B : Batches)
        Bytes += std::min(SizeOf(B), std::numeric_limits<std::uint64_t>::max() - Bytes);
    auto Take = [&](std::size_t I) {
        if (Remove[I])
            return;
        Remove[I] = true;
        Count -= 1;
        Bytes -= SizeOf(Batches[I]);
    };

    // Age: every finished batch past it.
    for (std::size_t I = 0; I < N; ++I) {
        const TJournalBatch& B = Batches[I];
        const bool Finished =
            B.State() == TBatchState::Undone || (B.State() == TBatchState::Committed && !B.Damaged);
        if (Finished && !B.InProgress && OlderThan(B.Time, Now, Limits.MaxAge))
            Take(I);
    }
    // Count and size: undone batches, oldest first, each with its undo.
    const std::uint64_t MaxBytes = std::uint64_t(std::max<std::int64_t>(Limits.MaxBytes, 0));
    for (std::size_t I = N; I-- > 0;) {
        if (Count <= Limits.MaxBatches && Bytes <= MaxBytes)
            break;
        const TJournalBatch& B = Batches[I];
        if (Remove[I] || B.State() != TBatchState::Undone || B.InProgress)
            continue;
        const auto U = IndexOf.find(B.UndoneBy);
        if (U == IndexOf.end() || Batches[U->second].InProgress)
            continue;
        Take(I);
        Take(U->second);
    }
    // An undo batch stays while a batch it undid stays.
    std::vector<bool> Undoer(N, false);
    for (std::size_t I = 0; I < N; ++I) {
        const auto U = IndexOf.find(Batches[I].UndoneBy);
        if (Batches[I].UndoneBy.empty() || U == IndexOf.end())
            continue;
        Undoer[U->second] = true;
        if (!Remove[I])
            Remove[U->second] = false;
    }

    // The batches undone go first; their undo batches once they are gone.
    std::vector<bool> Gone(N, false);
    auto Unlink = [&](std::size_t I) {
        if (::unlink(Batches[I].FileName.c_str()) == 0) {
            Gone[I] = true;
            Report.Batches += 1;
            Report.Bytes += Batches[I].Bytes;
            Report.Ids.push_back(Batches[I].Id);
        } else if (errno == ENOENT) {
            Gone[I] = true; // removed by another already
        }
    };
    for (std::size_t I = N; I-- > 0;)
        if (Remove[I] && !Undoer[I])
            Unlink(I);
    for (std::size_t I = N; I-- > 0;) {
        if (!Remove[I] || !Undoer[I])
            continue;
        bool Alone = true;
        for (std::size_t K = 0; K < N; ++K)
            Alone = Alone && (Batches[K].UndoneBy != Batches[I].Id || Gone[K]);
        if (Alone)
            Unlink(I);
    }
    std::sort(Report.Ids.begin(), Report.Ids.end()); // ids sort by time: oldest first
    return Report;
}

std::vector<TJournalBatch> UnfinishedBatches(const std::string& Folder) {
    std::vector<TJournalBatch> Out;
    for (TJournalBatch& B : ListBatches(Folder))
        if (B.State() == TBatchState::Unfinished && !B.InProgress && !B.Damaged)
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

// ---- The writers' lock ----------------------------------------------------

TJournalLock::~TJournalLock() {
    Release();
}

void TJournalLock::Release() {
    if (FFd < 0)
        return;
    // Its words go with it: a stale name never stands for a new holder.
    ClearFile(FFd);
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

bool TJournalLock::Acquire(const std::string& Folder, const std::string& Who, int WaitMs,
                           const std::function<void(const std::string& Holder)>& Waiting) {
    Release();
    FBusy = false;
    FError = 0;
    FHolder.clear();
    if (Folder.empty()) {
        FError = ENOENT;
        return false;
    }
    if (!MakeFolder(Folder, FError))
        return false;
    const std::string Name = Folder + "/" + LockName;
    const int Fd =
        ::open(Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (Fd < 0) {
        FError = errno;
        return false;
    }
    struct stat St {};
    const bool Stated = ::fstat(Fd, &St) == 0;
    if (!Stated || !S_ISREG(St.st_mode)) {
        FError = Stated ? EINVAL : errno; // a FIFO, a device: not a lock file
        ::close(Fd);
        return false;
    }
    if ((St.st_mode & 0777) != 0600)
        ::fchmod(Fd, 0600);
    using TClock = std::chrono::steady_clock;
    const TClock::time_point Until = TClock::now() + std::chrono::milliseconds(std::max(WaitMs, 0));
    bool Told = false;
    for (;;) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            FError = errno;
            ::close(Fd);
            return false;
        }
        FHolder = ReadHolder(Fd);
        const TClock::time_point Now = TClock::now();
        if (Now >= Until) {
            FBusy = true;
            ::close(Fd);
            return false;
        }
        if (!Told && Waiting)
            Waiting(FHolder);
        Told = true;
        std::this_thread::sleep_for(
            std::min<TClock::duration>(std::chrono::milliseconds(20), Until - Now));
    }
    FFd = Fd;
    FHolder = CutText(Who, MaxHolder - 40) + ", process " + std::to_string(::getpid());
    // Should the words fail to land, others read "another process".
    ClearFile(Fd);
    const ssize_t Put = ::pwrite(Fd, FHolder.data(), FHolder.size(), 0);
    (void)Put;
    return true;
}
