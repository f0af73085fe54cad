// The EXIF header reader: context lifecycle, header check, directory walk,
// entry decoding and the file-level read.
#include "exif/MyExif.h"

#include "exif/ExifTags.h"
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
// ReadExifHeader reads the file up to the segment's end into the work
// buffer: at most the last marker position, 10 bytes to the TIFF header and
// the largest segment.
static_assert(App1SearchBytes - 1 + 10 + 65535 <= std::size_t(ExifBufSize));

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
    Info.TiffPos = static_cast<std::uint16_t>(P + 10);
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
            Info.Rec.ThumbPos = static_cast<std::uint16_t>(Info.TiffPos + Info.ThumbOfs);
    }
}

bool ParseExifBuffer(std::span<const std::uint8_t> File, ExifInfo& Info) {
    if (!Info.Buf || !Info.Rec.Data || File.size() < HeadBytes ||
        !CheckExifHeader(File.first(HeadBytes), Info))
        return false;
    const std::span<const std::uint8_t> Segment =
        ByteReader(File).Bytes(Info.TiffPos, Info.App1Len);
    if (Segment.size() != Info.App1Len || Info.App1Len > std::size_t(Info.BufSize))
        return false;
    // File may be the work buffer itself, the segment a few bytes into it.
    if (!Segment.empty())
        std::memmove(Info.Buf.get(), Segment.data(), Segment.size());
    WalkExifDirectories(Info);
    return true;
}

bool ReadExifHeader(const std::string& FileName, ExifInfo& Info) {
    ClearExifInfo(Info);
    // The length belongs to this file alone: a file that cannot be read
    // must not show the length of the one read before it.
    Info.FileSize = 0;
    if (!Info.Buf || !Info.Rec.Data)
        return false;
    Info.Rec.ThumbLen = 0;
    Info.ThumbComp = 0;
    Info.Rec.Data->Flags = 0;
    Info.Rec.Kind = GetFileKind(FileName);
    if (Info.Rec.Kind != KindJpeg) {
        std::int64_t Size = Info.FileSize;
        GetFileDatesAndSize(FileName, Info.OrgFileDate, Info.ModFileDate, Size);
        Info.FileSize = static_cast<std::int32_t>(std::clamp<std::int64_t>(Size, 0, INT32_MAX));
        return false;
    }

    TFileHandle F;
    if (!F.Open(FileName, TFileMode::Read)) {
        Info.ReadError = F.LastError() != 0 ? F.LastError() : EIO;
        Info.ReadErrorText = F.ErrorText();
        if (!FileExists(FileName))
            Info.Rec.Error = true;
        return false;
    }
    auto IoError = [&Info, &F] {
        Info.ReadError = F.LastError() != 0 ? F.LastError() : EIO;
        Info.ReadErrorText = F.ErrorText();
        F.Close();
        Info.Rec.Error = true;
        return false;
    };

    // The head, then (when the head announces a segment that lies wholly in
    // the file) the rest of the file up to the segment's end, both into the
    // work buffer; the parse then runs on those bytes as it runs on any
    // bytes in memory.
    bool Result = false;
    std::uint8_t* B = Info.Buf.get();
    const std::int64_t Got = F.Read(B, HeadBytes);
    if (Got < 0)
        return IoError();
    std::size_t Held = static_cast<std::size_t>(Got);
    if (Held == HeadBytes && CheckExifHeader(std::span<const std::uint8_t>(B, HeadBytes), Info)) {
        const std::int64_t Length = F.Size();
        if (Length < 0)
            return IoError();
        const std::size_t End = std::size_t(Info.TiffPos) + Info.App1Len;
        if (End > HeadBytes && std::int64_t(End) <= Length) {
            if (!F.ReadAt(HeadBytes, B + HeadBytes, End - HeadBytes))
                return IoError();
            Held = End;
        }
    }
    if (ParseExifBuffer(std::span<const std::uint8_t>(B, Held), Info)) {
        RepairDates(F, Info);
        if (HasJpegThumbnail(Info)) {
            Info.Rec.Kind = KindExifJpeg;
            Info.OrgFileDate = ExifDateToFileDate(Info.OrgDate);
            Info.ModFileDate = ExifDateToFileDate(Info.ModDate);
            Result = true;
        }
    }
    if (Info.Rec.Kind != KindExifJpeg) {
        GetHandleFileDates(F, Info.OrgFileDate, Info.ModFileDate);
        Info.Rec.Kind = KindJpegNoThumb;
    }
    const std::int64_t Length = F.Size();
    if (Length < 0)
        return IoError();
    Info.FileSize = static_cast<std::int32_t>(std::min<std::int64_t>(Length, INT32_MAX));
    F.Close();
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

std::unique_ptr<TJPEGImage> LoadExifThumbnail(const std::string& FileName, ExifInfo& Info) {
    if (!ReadExifHeader(FileName, Info))
        return nullptr;
    std::unique_ptr<std::uint8_t[]> Block;
    int Length = 0;
    GetExifThumbnail(Info, Block, Length);
    return JpegFromMemory(Block.get(), Length);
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
