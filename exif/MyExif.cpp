// The EXIF header reader: context lifecycle, header check, directory walk,
// entry decoding and the file-level read.
#include "exif/MyExif.h"

#include "exif/ExifTags.h"
#include "platform/KeptFiles.h"
#include "platform/MaskImage.h"
#include "platform/TFileHandle.h"
#include "platform/TJPEGImage.h"
#include "util/MyCommon.h"
#include "util/MyFileUty.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

// Size of one value of each TIFF field type 1-12 (TIFF 6.0, section 2).
constexpr std::uint32_t TypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// Bytes of the APP1 segment that precede the TIFF header and are counted
// by its length field: the 2-byte length itself and "Exif" 00 00.
constexpr std::uint32_t App1Preamble = 8;

// The 19 characters of "YYYY:MM:DD HH:MM:SS" and the terminating zero.
constexpr std::uint32_t DateTextBytes = 20;
// "+HH:MM" and the terminating zero.
constexpr std::uint32_t ZoneTextBytes = 7;

// The head read first; the APP1 marker must start within its first 64 bytes.
constexpr std::size_t HeadBytes = 256;
constexpr std::size_t App1SearchBytes = 64;
// The segment (at most the largest length field) is read into the work
// buffer.
static_assert(65535 <= std::size_t(ExifBufSize));

// Entry decoding (section 4.6.2 of the Exif standard): at q,
//   q+0 tag   q+2 type   q+4 count   q+8 value, or offset when Size > 4
void DecodeEntry(const ByteReader& R, std::uint64_t Q, TIFF_Tag& T) {
    T.Tag = R.U16(Q);
    T.Typ = R.U16(Q + 2);
    T.Count = R.U32(Q + 4);
    T.Value = R.U32(Q + 8);
    T.Offset = 0;
    T.Num = 0;
    T.Den = 0;
    T.Text.clear();
    if (T.Typ == 0 || T.Typ > 12) {
        T.Tag = 0;
        return;
    }
    // Count x size in 64 bits, saturated: a count near 2^32 must not wrap
    // to a small size and make an offset look like an inline value.
    const std::uint64_t Size = std::uint64_t(T.Count) * TypeSize[T.Typ];
    T.Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(Size, UINT32_MAX));
    if (T.Size > 4)
        T.Offset = T.Value;
    auto Take = [&R, &T](std::uint64_t From) {
        const std::span<const std::uint8_t> B = R.Bytes(From, T.Size);
        T.Text.assign(B.begin(), B.end());
    };
    switch (T.Typ) {
    case TiffAscii:
        Take(T.Size <= 4 ? Q + 8 : T.Offset);
        break;
    case TiffShort:
    case TiffSShort:
        T.Value = R.U16(Q + 8);
        break;
    case TiffRational:
    case TiffSRational:
        T.Num = static_cast<std::int32_t>(R.U32(T.Offset));
        T.Den = static_cast<std::int32_t>(R.U32(std::uint64_t(T.Offset) + 4));
        break;
    case TiffUndefined:
        if (T.Size > 4)
            Take(T.Offset);
        break;
    default:
        break;
    }
}

// Make and Model: cut at the first zero, drop trailing blanks but keep at
// least the first character.
std::string CleanText(const std::string& Text) {
    std::string S = Text.substr(0, Text.find('\0'));
    while (S.size() > 1 && S.back() == ' ')
        S.pop_back();
    return S;
}

// UserComment: an 8-byte character code ("ASCII\0\0\0", "JIS\0\0\0\0\0",
// "UNICODE\0" or eight zeros), then the text. Taken byte by byte up to the
// first zero; CR and CR LF become 0x17, a lone LF disappears.
void DecodeUserComment(const std::string& Text, ExifData& Data) {
    Data.Comment.clear();
    if (Text.size() < 9)
        return;
    Data.CommentCode = Text[0];
    if (Text[8] == '\0')
        return;
    const char Code = Data.CommentCode;
    if (Code != '\0' && Code != 'A' && Code != 'J' && Code != 'U')
        return;
    for (std::size_t I = 8; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C == '\0')
            break;
        if (C == '\n')
            continue;
        if (C == '\r') {
            Data.Comment.push_back('\x17');
            if (I + 1 < Text.size() && Text[I + 1] == '\n')
                ++I;
            continue;
        }
        Data.Comment.push_back(C);
    }
}

// A date position is recorded only when the value can safely take the
// 19-character rewrite: an ASCII value of at least 20 bytes, stored at an
// offset (not inside the entry), lying wholly inside the segment's TIFF
// data (App1Len - 8 bytes). Anything else gets no position, and Refusal
// says why (None when recorded).
std::int32_t DatePosition(const TIFF_Tag& T, const ExifInfo& Info, TDateTagRefusal& Refusal) {
    Refusal = TDateTagRefusal{TDateRefusal::None, T.Typ, T.Count, 0};
    if (T.Typ != TiffAscii)
        Refusal.Why = TDateRefusal::NotAscii;
    else if (T.Count < DateTextBytes) // ASCII: 4 bytes or fewer lie inside the entry
        Refusal.Why = T.Size <= 4 ? TDateRefusal::Inline : TDateRefusal::Short;
    else if (Info.App1Len < App1Preamble ||
             std::uint64_t(T.Offset) + T.Count > std::uint64_t(Info.App1Len - App1Preamble)) {
        Refusal.Why = TDateRefusal::Outside;
        Refusal.Offset = T.Offset;
    }
    if (Refusal.Why != TDateRefusal::None)
        return -1;
    Refusal = TDateTagRefusal{};
    return static_cast<std::int32_t>(T.Offset);
}

// A time-zone position ("+HH:MM" and its zero byte) under the same rule:
// an ASCII value of exactly 7 bytes (always stored at an offset) lying
// wholly inside the segment's TIFF data.
std::int32_t ZonePosition(const TIFF_Tag& T, const ExifInfo& Info) {
    if (T.Typ != TiffAscii || T.Count != ZoneTextBytes || Info.App1Len < App1Preamble)
        return -1;
    const std::uint64_t TiffBytes = Info.App1Len - App1Preamble;
    if (std::uint64_t(T.Offset) + T.Count > TiffBytes)
        return -1;
    return static_cast<std::int32_t>(T.Offset);
}

void ActIfd0(const TIFF_Tag& T, std::uint64_t EntryPos, ExifInfo& Info, std::uint32_t& ExifIfd) {
    ExifData& D = *Info.Rec.Data;
    switch (T.Tag) {
    case TagMake:
        Info.Rec.Maker = CleanText(T.Text);
        D.Flags |= EF_Make;
        break;
    case TagModel:
        Info.Rec.Model = CleanText(T.Text);
        D.Flags |= EF_Model;
        break;
    case TagOrientation:
        Info.OrientPos = static_cast<std::int32_t>(EntryPos + 8);
        Info.Rec.Orientation = static_cast<std::uint8_t>(T.Value);
        break;
    case TagSoftware:
        if (T.Text.size() >= 8 && T.Text.compare(0, 6, PtvoMark) == 0)
            Info.Rec.MarkVersion = static_cast<std::uint8_t>(LeadingHex(T.Text.substr(6, 2)));
        break;
    case TagDateTime:
        Info.ModDatePos = DatePosition(T, Info, Info.ModDateRefusal);
        ParseExifDate(T.Text, Info.ModDate);
        D.Flags |= EF_DateTime;
        break;
    case TagExifIfdPointer:
        ExifIfd = T.Value;
        break;
    default:
        break;
    }
}

void ActExifIfd(const TIFF_Tag& T, ExifInfo& Info) {
    ExifData& D = *Info.Rec.Data;
    switch (T.Tag) {
    case TagExposureTime:
        D.ExpTimeNum = T.Num;
        D.ExpTimeDen = T.Den;
        D.Flags |= EF_ExposureTime;
        break;
    case TagFNumber:
        D.FNumberNum = static_cast<std::uint16_t>(T.Num);
        D.FNumberDen = static_cast<std::uint16_t>(T.Den);
        D.Flags |= EF_FNumber;
        break;
    case TagExposureProgram:
        D.ExpProgram = static_cast<std::uint8_t>(T.Value & 0x0F);
        D.Flags |= EF_ExposureProgram;
        break;
    case TagIsoSpeedRatings:
        D.Iso = static_cast<std::uint16_t>(T.Value);
        D.Flags |= EF_Iso;
        break;
    case TagDateTimeOriginal:
        Info.OrgDatePos = DatePosition(T, Info, Info.OrgDateRefusal);
        ParseExifDate(T.Text, Info.OrgDate);
        D.Flags |= EF_DateTimeOriginal;
        break;
    case TagDateTimeDigitized:
        Info.DigDatePos = DatePosition(T, Info, Info.DigDateRefusal);
        break;
    case TagOffsetTime:
        Info.ModZonePos = ZonePosition(T, Info);
        break;
    case TagOffsetTimeOriginal:
        Info.OrgZonePos = ZonePosition(T, Info);
        break;
    case TagOffsetTimeDigitized:
        Info.DigZonePos = ZonePosition(T, Info);
        break;
    case TagExposureBias:
        D.BiasNum = static_cast<std::int16_t>(T.Num);
        D.BiasDen = static_cast<std::int16_t>(T.Den);
        D.Flags |= EF_ExposureBias;
        break;
    case TagMeteringMode:
        D.Metering = static_cast<std::uint8_t>(T.Value);
        D.Flags |= EF_MeteringMode;
        break;
    case TagFlash:
        D.Flash = static_cast<std::uint8_t>(T.Value);
        D.Flags |= EF_Flash;
        break;
    case TagFocalLength:
        D.FocalNum = static_cast<std::uint16_t>(T.Num);
        D.FocalDen = static_cast<std::uint16_t>(T.Den);
        D.Flags |= EF_FocalLength;
        break;
    case TagMakerNote:
        if (T.Size > 8 && T.Text.compare(0, 6, PtvoMark) == 0) {
            D.MakerNote = T.Text;
            D.Flags |= EF_MakerNote;
        } else {
            D.MakerNote.clear();
        }
        break;
    case TagUserComment:
        DecodeUserComment(T.Text, D);
        break;
    case TagSubSecTime:
    case TagSubSecTimeOriginal:
    case TagSubSecTimeDigitized:
        if (Info.Rec.SubSec == 0)
            Info.Rec.SubSec = static_cast<std::uint16_t>(
                std::clamp<std::int64_t>(LeadingDecimal(T.Text), 0, 999));
        break;
    case TagPixelXDimension:
        Info.Rec.Width = static_cast<std::uint16_t>(T.Value);
        break;
    case TagPixelYDimension:
        Info.Rec.Height = static_cast<std::uint16_t>(T.Value);
        break;
    default:
        break;
    }
}

void ActIfd1(const TIFF_Tag& T, ExifInfo& Info) {
    switch (T.Tag) {
    case TagCompression:
        // Some writers store Compression as a LONG whose value field, read
        // in 32 bits, shows the SHORT in its high half.
        if (T.Value == 6 || T.Value == 0x60000)
            Info.ThumbComp = 6;
        else if (T.Value == 1 || T.Value == 0x10000)
            Info.ThumbComp = 1;
        else
            Info.ThumbComp = static_cast<std::uint8_t>(T.Value);
        break;
    case TagJpegIfOffset:
        Info.ThumbOfs = static_cast<std::uint16_t>(T.Value);
        break;
    case TagJpegIfByteCount:
        Info.Rec.ThumbLen = static_cast<std::uint16_t>(T.Value);
        break;
    default:
        break;
    }
}

// Calls Act for each of the directory's entries. Entries past the end of
// the data read as type 0 and would be ignored anyway, so the loop stops
// at the end instead of running through up to 65,535 empty entries.
template <typename ActFn>
void WalkDirectory(const ByteReader& R, std::uint32_t Ifd, TIFF_Tag& T, ActFn Act) {
    const std::uint32_t Count = R.U16(Ifd);
    for (std::uint32_t K = 0; K < Count; ++K) {
        const std::uint64_t Q = std::uint64_t(Ifd) + 2 + 12 * std::uint64_t(K);
        if (Q >= R.Size())
            break;
        DecodeEntry(R, Q, T);
        if (T.Tag != 0)
            Act(T, Q);
    }
}

bool FileExists(const std::string& FileName) {
    struct stat St;
    return ::stat(FileName.c_str(), &St) == 0;
}

// The file's creation and last-write times as DOS date-times.
void RepairDates(const TFileHandle& F, ExifInfo& Info) {
    const bool OrgBad = IsBadExifDate(Info.OrgDate);
    const bool ModBad = IsBadExifDate(Info.ModDate);
    if (!OrgBad && !ModBad)
        return;
    std::uint32_t Created = 0, Written = 0;
    GetHandleFileDates(F, Created, Written);
    if (OrgBad)
        FileDateToExifDate(Created, Info.OrgDate);
    if (ModBad)
        FileDateToExifDate(Written, Info.ModDate);
}

} // namespace

const char* TiffTypeName(std::uint16_t Typ) {
    static constexpr const char* Names[13] = {nullptr,     "BYTE",  "ASCII",     "SHORT",  "LONG",
                                              "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                              "SRATIONAL", "FLOAT", "DOUBLE"};
    return Typ <= 12 ? Names[Typ] : nullptr;
}

std::int32_t GetExifValue(const ByteReader& R, std::uint64_t Pos, int N, bool BigEndian) {
    if (N == 2)
        return BigEndian ? R.U16BE(Pos) : R.U16LE(Pos);
    if (N == 4)
        return static_cast<std::int32_t>(BigEndian ? R.U32BE(Pos) : R.U32LE(Pos));
    return 0;
}

void InitExifInfo(ExifInfo& Info) {
    Info.Buf.reset(new (std::nothrow) std::uint8_t[ExifBufSize]);
    Info.BufSize = Info.Buf ? ExifBufSize : 0;
    Info.Rec.Data.reset(new (std::nothrow) ExifData());
    ClearExifInfo(Info);
}

void DoneExifInfo(ExifInfo& Info) {
    Info.Buf.reset();
    Info.BufSize = 0;
    Info.Rec.Data.reset();
}

void ClearExifInfo(ExifInfo& Info) {
    ExifRec& R = Info.Rec;
    R.Kind = KindNone;
    R.Error = false;
    R.Orientation = 1;
    R.ThumbPos = 0;
    R.ThumbLen = 0;
    R.Maker.clear();
    R.Model.clear();
    R.SubSec = 0;
    R.MarkVersion = 0;
    Info.OrgDate = ExifDateTime{};
    Info.ModDate = ExifDateTime{};
    Info.OrgFileDate = 0;
    Info.ModFileDate = 0;
    Info.BigEndian = false;
    Info.App1Len = 0;
    Info.TiffPos = 0;
    Info.ThumbOfs = 0;
    Info.OrientPos = -1;
    Info.OrgDatePos = -1;
    Info.ModDatePos = -1;
    Info.DigDatePos = -1;
    Info.OrgDateRefusal = Info.ModDateRefusal = Info.DigDateRefusal = TDateTagRefusal{};
    Info.ReadError = 0;
    Info.ReadErrorText.clear();
    Info.Skip = TSkipReason::None;
    Info.ModZonePos = Info.OrgZonePos = Info.DigZonePos = -1;
    if (R.Data) {
        R.Data->Flags = 0;
        R.Data->ExpProgram = 0;
        R.Data->Metering = 0;
        R.Data->MakerNote.clear();
        R.Data->Comment.clear();
    }
}

ExifInfo& SharedExifInfo() {
    // Created on first use and released by its destructor at exit; it
    // depends on no other static object.
    static ExifInfo Shared = [] {
        ExifInfo I;
        InitExifInfo(I);
        return I;
    }();
    return Shared;
}

bool CheckExifHeader(std::span<const std::uint8_t> Head, ExifInfo& Info) {
    const ByteReader R(Head.first(std::min(Head.size(), HeadBytes)), true);
    if (R.U8(0) != 0xFF || R.U8(1) != 0xD8)
        return false;
    std::size_t P = 0;
    bool Found = false;
    for (; P < App1SearchBytes; ++P)
        if (R.U8(P) == 0xFF && R.U8(P + 1) == 0xE1) {
            Found = true;
            break;
        }
    if (!Found || P == 0)
        return false;
    Info.App1Len = R.U16BE(P + 2);
    const bool IsExif = R.Equals(P + 4, "Exif");
    Info.TiffPos = static_cast<std::uint32_t>(P + 10);
    if (R.Equals(P + 10, "MM"))
        Info.BigEndian = true;
    else if (R.Equals(P + 10, "II"))
        Info.BigEndian = false;
    else
        return false;
    return IsExif;
}

void WalkExifDirectories(ExifInfo& Info) {
    if (!Info.Buf || !Info.Rec.Data)
        return;
    ExifData& D = *Info.Rec.Data;
    const std::size_t Held = std::min<std::size_t>(Info.App1Len, Info.BufSize);
    const ByteReader R(std::span<const std::uint8_t>(Info.Buf.get(), Held), Info.BigEndian);
    TIFF_Tag T;

    D.Flags = 0;
    Info.Rec.MarkVersion = 0;
    std::uint32_t ExifIfd = 0;

    const std::uint32_t Ifd0 = R.U32(4);
    Info.OrientPos = Info.OrgDatePos = Info.ModDatePos = Info.DigDatePos = -1;
    Info.OrgDateRefusal = Info.ModDateRefusal = Info.DigDateRefusal = TDateTagRefusal{};
    Info.ModZonePos = Info.OrgZonePos = Info.DigZonePos = -1;
    WalkDirectory(R, Ifd0, T,
                  [&](const TIFF_Tag& E, std::uint64_t Q) { ActIfd0(E, Q, Info, ExifIfd); });
    const std::uint32_t Ifd1 = R.U32(std::uint64_t(Ifd0) + 2 + 12 * std::uint64_t(R.U16(Ifd0)));

    D.ExpTimeNum = D.FNumberNum = D.FocalNum = 0;
    D.BiasNum = 0;
    D.ExpTimeDen = 1;
    D.FNumberDen = D.FocalDen = 1;
    D.BiasDen = 1;
    Info.Rec.SubSec = Info.Rec.Width = Info.Rec.Height = 0;

    // Each directory is walked once: a pointer back to a directory already
    // walked (a loop, or IFD1 aliasing IFD0) is ignored.
    if (static_cast<std::int32_t>(ExifIfd) > 0 && ExifIfd != Ifd0)
        WalkDirectory(R, ExifIfd, T,
                      [&](const TIFF_Tag& E, std::uint64_t) { ActExifIfd(E, Info); });

    Info.ThumbComp = 0;
    Info.Rec.ThumbLen = 0;
    if (static_cast<std::int32_t>(Ifd1) > 0 && Ifd1 != Ifd0 && Ifd1 != ExifIfd) {
        WalkDirectory(R, Ifd1, T, [&](const TIFF_Tag& E, std::uint64_t) { ActIfd1(E, Info); });
        if (Info.Rec.ThumbLen > 0)
            Info.Rec.ThumbPos = Info.TiffPos + Info.ThumbOfs;
    }
}

namespace {

// The marker chain walks at most this many segments (standalone markers
// count, fill bytes do not): a real photo has a handful before its image
// data, and the bound keeps a file of tiny segments from costing a read per
// few bytes of a large file.
constexpr int MaxSegments = 256;

// "Exif" 00 00 at p+4, the whole preamble of the segment before the TIFF
// header; the thumbnail mode's byte search tests only the first four bytes.
constexpr std::uint8_t ExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
// Length field, signature and the 8-byte TIFF header.
constexpr std::uint16_t MinExifSegment = App1Preamble + 8;

// Reads the segment App1Len bytes from TiffPos into Buf (as the thumbnail
// mode's read does, these reach 8 bytes past the segment's end) and walks the
// directories. False when those bytes do not all lie in the file.
bool ReadSegment(TExifSource& Source, ExifInfo& Info) {
    if (Info.App1Len > std::size_t(Info.BufSize) ||
        !Source.ReadAt(Info.TiffPos, Info.Buf.get(), Info.App1Len))
        return false;
    WalkExifDirectories(Info);
    return true;
}

// True when IFD0's entry count lies in the segment's TIFF data: without it
// the segment says nothing at all.
bool Ifd0Readable(const ExifInfo& Info) {
    const std::size_t Tiff = Info.App1Len > App1Preamble ? Info.App1Len - App1Preamble : 0;
    const ByteReader R(std::span<const std::uint8_t>(Info.Buf.get(), Tiff), Info.BigEndian);
    return R.Has(R.U32(4), 2);
}

// Forgets what a parse of another segment recorded, keeping what the file
// read set before the parse.
void ForgetSegment(ExifInfo& Info) {
    const std::uint8_t Kind = Info.Rec.Kind;
    const bool Error = Info.Rec.Error;
    ClearExifInfo(Info);
    Info.Rec.Kind = Kind;
    Info.Rec.Error = Error;
}

} // namespace

TExifSegment FindExifSegment(TExifSource& Source) {
    // The chain (ITU T.81, annex B.1.1): SOI, then segments FF M LL LL with
    // LL - 2 bytes of data; any number of FF fill bytes may precede a
    // marker; TEM (01) and RST0-7 (D0-D7) stand alone without a length; SOS
    // (DA) starts the image data, behind which no segment is looked for.
    TExifSegment S;
    const std::uint64_t Length = Source.Length();
    std::uint8_t B[2];
    if (!Source.ReadAt(0, B, 2) || B[0] != 0xFF || B[1] != 0xD8) {
        S.Reason = TSkipReason::NotJpeg;
        return S;
    }
    std::uint64_t Pos = 2;
    for (int Segments = 0; Segments < MaxSegments; ++Segments) {
        if (!Source.ReadAt(Pos, B, 2) || B[0] != 0xFF)
            return S; // the end of the file, or no marker where one must be
        while (B[1] == 0xFF) {
            ++Pos;
            if (!Source.ReadAt(Pos + 1, B + 1, 1))
                return S;
        }
        const std::uint8_t Marker = B[1];
        if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) {
            Pos += 2;
            continue;
        }
        if (Marker == 0x00 || Marker == 0xD8 || Marker == 0xD9 || Marker == 0xDA)
            return S;
        if (!Source.ReadAt(Pos + 2, B, 2))
            return S;
        const std::uint16_t SegLen = static_cast<std::uint16_t>((B[0] << 8) | B[1]);
        if (SegLen < 2)
            return S;
        std::uint8_t Sig[sizeof ExifSignature];
        if (Marker == 0xE1 && SegLen >= App1Preamble && Source.ReadAt(Pos + 4, Sig, sizeof Sig) &&
            std::memcmp(Sig, ExifSignature, sizeof Sig) == 0) {
            // The first EXIF segment is the one; whether its TIFF data can
            // be read decides the file.
            S.Pos = Pos;
            S.Length = SegLen;
            S.Reason = TSkipReason::Unreadable;
            const std::uint64_t TiffPos = Pos + 10;
            if (SegLen < MinExifSegment || TiffPos + SegLen > Length ||
                TiffPos + SegLen > std::uint64_t(INT32_MAX) || !Source.ReadAt(TiffPos, B, 2))
                return S;
            if (B[0] == 'M' && B[1] == 'M')
                S.BigEndian = true;
            else if (B[0] == 'I' && B[1] == 'I')
                S.BigEndian = false;
            else
                return S;
            S.Reason = TSkipReason::None;
            return S;
        }
        // A segment that runs past the end breaks the chain.
        if (Pos + 2 + SegLen > Length)
            return S;
        Pos += 2 + std::uint64_t(SegLen);
    }
    return S;
}

bool TMemorySource::ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) {
    const std::span<const std::uint8_t> B = ByteReader(FData).Bytes(Offset, Count);
    if (B.size() != Count)
        return false;
    // The bytes may be the work buffer itself, the segment a few bytes into
    // it.
    if (Count != 0)
        std::memmove(To, B.data(), Count);
    return true;
}

bool CannotOpen(const TFileHandle& File, TSkipReason& Why, int& Error, std::string& ErrorText) {
    Why = TSkipReason::CannotOpen;
    Error = File.LastError() != 0 ? File.LastError() : EIO;
    ErrorText = File.ErrorText();
    return false;
}

bool TFileSource::ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) {
    if (Offset > FLength || Count > FLength - Offset)
        return false;
    if (Count > sizeof FWindow) {
        if (!FFile.ReadAt(std::int64_t(Offset), To, Count))
            return Fail();
        return true;
    }
    if (Offset < FWindowPos || Offset + Count > FWindowPos + FWindowLen) {
        const std::size_t N =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof FWindow, FLength - Offset));
        if (!FFile.ReadAt(std::int64_t(Offset), FWindow, N))
            return Fail();
        FWindowPos = Offset;
        FWindowLen = N;
    }
    if (Count != 0)
        std::memcpy(To, FWindow + (Offset - FWindowPos), Count);
    return true;
}

bool ParseExifSource(TExifSource& Source, ExifInfo& Info, TExifMode Mode) {
    Info.Skip = TSkipReason::None;
    if (!Info.Buf || !Info.Rec.Data) {
        Info.Skip = TSkipReason::CannotOpen;
        return false;
    }
    auto IoFailed = [&Source, &Info] {
        if (!Source.Failed())
            return false;
        Info.Skip = TSkipReason::CannotOpen;
        return true;
    };

    // The thumbnail mode's reading first: a file it lists reads exactly as it always
    // has, in either mode.
    std::uint8_t Head[HeadBytes];
    const bool HeadRead = Source.ReadAt(0, Head, HeadBytes);
    if (IoFailed())
        return false;
    bool HeadFound = false, Walked = false;
    std::uint64_t HeadPos = 0;
    if (HeadRead && CheckExifHeader(Head, Info)) {
        HeadFound = true;
        HeadPos = Info.TiffPos - 10;
        Walked = ReadSegment(Source, Info);
        if (IoFailed())
            return false;
        if (Walked && HasJpegThumbnail(Info))
            return true;
    }

    if (Mode == TExifMode::Thumbnail && HeadFound) {
        Info.Skip = Walked ? TSkipReason::NoThumbnail : TSkipReason::Unreadable;
        return Walked;
    }

    // Not a file the thumbnail mode lists: where does its chain put the EXIF
    // segment?
    const TExifSegment Seg = FindExifSegment(Source);
    if (IoFailed())
        return Walked;
    if (Mode == TExifMode::Thumbnail) {
        // Only why the thumbnail mode's byte search missed is wanted here; what the
        // context records stays as that search left it.
        if (Seg.Reason != TSkipReason::None)
            Info.Skip = Seg.Reason;
        else if (!HeadRead)
            Info.Skip = TSkipReason::Unreadable; // shorter than the 256-byte head
        else if (Seg.Pos >= App1SearchBytes)
            Info.Skip = TSkipReason::ExifPast64;
        else
            Info.Skip = TSkipReason::ExifBehindApp1;
        return Walked;
    }

    if (Seg.Reason != TSkipReason::None) {
        Info.Skip = Seg.Reason;
        return Walked;
    }
    if (!(Walked && Seg.Pos == HeadPos)) {
        if (Walked)
            ForgetSegment(Info);
        Info.App1Len = Seg.Length;
        Info.TiffPos = static_cast<std::uint32_t>(Seg.Pos + 10);
        Info.BigEndian = Seg.BigEndian;
        Walked = ReadSegment(Source, Info);
        if (IoFailed() || !Walked) {
            if (!Source.Failed())
                Info.Skip = TSkipReason::Unreadable;
            return Walked;
        }
    }
    if (!Ifd0Readable(Info))
        Info.Skip = TSkipReason::Unreadable;
    return true;
}

bool ParseExifBuffer(std::span<const std::uint8_t> File, ExifInfo& Info, TExifMode Mode) {
    TMemorySource Source(File);
    return ParseExifSource(Source, Info, Mode);
}

bool ReadExifHeader(const std::string& FileName, ExifInfo& Info, TExifMode Mode, TKeptFiles* Keep,
                    TFileHandle* Kept) {
    ClearExifInfo(Info);
    // The length belongs to this file alone: a file that cannot be read
    // must not show the length of the one read before it.
    Info.FileSize = 0;
    Info.Device = 0;
    Info.Inode = 0;
    Info.Length = -1;
    if (!Info.Buf || !Info.Rec.Data) {
        Info.Skip = TSkipReason::CannotOpen;
        return false;
    }
    Info.Rec.ThumbLen = 0;
    Info.ThumbComp = 0;
    Info.Rec.Data->Flags = 0;
    Info.Rec.Kind = GetFileKind(FileName);
    if (Info.Rec.Kind != KindJpeg) {
        std::int64_t Size = Info.FileSize;
        GetFileDatesAndSize(FileName, Info.OrgFileDate, Info.ModFileDate, Size);
        Info.FileSize = static_cast<std::int32_t>(std::clamp<std::int64_t>(Size, 0, INT32_MAX));
        Info.Skip = TSkipReason::NotJpeg;
        return false;
    }

    TFileHandle F;
    const TKeptUse Use = Keep != nullptr ? Keep->Open(FileName, F) : TKeptUse::None;
    // Handed over only when the file counts as read; else it is let go.
    const auto Close = [&](bool Read) {
        if (Use == TKeptUse::Kept && Read && Kept != nullptr)
            *Kept = std::move(F);
        else if (Use == TKeptUse::Kept)
            Keep->Drop(F);
        F.Close();
    };
    if (Use == TKeptUse::None && !F.Open(FileName, TFileMode::Read)) {
        Info.ReadError = F.LastError() != 0 ? F.LastError() : EIO;
        Info.ReadErrorText = F.ErrorText();
        if (!FileExists(FileName))
            Info.Rec.Error = true;
        Info.Skip = TSkipReason::CannotOpen;
        return false;
    }
    auto IoError = [&Info, &F, &Close] {
        Info.ReadError = F.LastError() != 0 ? F.LastError() : EIO;
        Info.ReadErrorText = F.ErrorText();
        Close(false);
        Info.Rec.Error = true;
        Info.Skip = TSkipReason::CannotOpen;
        return false;
    };

    const TFileStamp& Stamp = F.Status().Stamp;
    if (Stamp.Size < 0)
        return IoError();
    const std::int64_t Length = Stamp.Size;
    Info.Device = Stamp.Device;
    Info.Inode = Stamp.Inode;
    Info.Length = Length;
    TFileSource Source(F, std::uint64_t(Length));
    bool Result = false;
    const bool Walked = ParseExifSource(Source, Info, Mode);
    if (Source.Failed())
        return IoError();
    if (Walked) {
        RepairDates(F, Info);
        if (Info.Skip == TSkipReason::None) {
            Info.Rec.Kind = HasJpegThumbnail(Info) ? KindExifJpeg : KindJpegNoThumb;
            Info.OrgFileDate = ExifDateToFileDate(Info.OrgDate);
            Info.ModFileDate = ExifDateToFileDate(Info.ModDate);
            Result = true;
        }
    }
    if (!Result) {
        GetHandleFileDates(F, Info.OrgFileDate, Info.ModFileDate);
        Info.Rec.Kind = KindJpegNoThumb;
    }
    Info.FileSize = static_cast<std::int32_t>(std::min<std::int64_t>(Length, INT32_MAX));
    Close(Result);
    return Result;
}

void GetExifThumbnail(const ExifInfo& Info, std::unique_ptr<std::uint8_t[]>& Block, int& Length) {
    Block.reset();
    Length = 0;
    if (!Info.Buf || Info.Rec.ThumbLen == 0)
        return;
    const std::size_t Held = std::min<std::size_t>(Info.App1Len, Info.BufSize);
    const ByteReader R(std::span<const std::uint8_t>(Info.Buf.get(), Held));
    const std::span<const std::uint8_t> Thumb = R.Bytes(Info.ThumbOfs, Info.Rec.ThumbLen);
    if (Thumb.empty())
        return;
    Block = CopyBytes(Thumb.data(), static_cast<int>(Thumb.size()));
    if (Block)
        Length = static_cast<int>(Thumb.size());
}

std::unique_ptr<TJPEGImage> LoadExifThumbnail(const std::string& FileName, ExifInfo& Info,
                                              TExifMode Mode, TKeptFiles* Keep, TFileHandle* Kept) {
    if (!ReadExifHeader(FileName, Info, Mode, Keep, Kept) || !HasJpegThumbnail(Info))
        return nullptr;
    std::unique_ptr<std::uint8_t[]> Block;
    int Length = 0;
    GetExifThumbnail(Info, Block, Length);
    std::unique_ptr<TJPEGImage> Image = JpegFromMemory(Block.get(), Length);
    if (!Image && Mode == TExifMode::Thumbnail)
        Info.Skip = TSkipReason::ThumbUndecodable;
    return Image;
}

void BytesToStr(std::span<const std::uint8_t> Buf, int Pos, int Count, std::string& S) {
    S.clear();
    if (Pos < 0 || Count <= 0)
        return;
    const std::span<const std::uint8_t> B =
        ByteReader(Buf).Bytes(std::uint64_t(Pos), std::uint64_t(Count));
    S.assign(B.begin(), B.end());
}

void StrToBytes(std::span<std::uint8_t> Buf, int Pos, const std::string& S, int Count) {
    if (Pos < 0 || Count <= 0 || !ByteReader(Buf).Has(std::uint64_t(Pos), std::uint64_t(Count)))
        return;
    const std::size_t N = std::min(S.find('\0'), S.size());
    const std::size_t Copied = std::min<std::size_t>(N, static_cast<std::size_t>(Count));
    std::copy_n(S.begin(), Copied, Buf.begin() + Pos);
    std::fill(Buf.begin() + Pos + static_cast<std::ptrdiff_t>(Copied), Buf.begin() + Pos + Count,
              std::uint8_t(' '));
}
