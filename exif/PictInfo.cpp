// The picture information record: creation, clearing, filling from a file
// through the EXIF reader, the viewer's settings record, and the two short
// captions of the viewer.
#include "exif/PictInfo.h"

#include "exif/ImageDates.h"
#include "exif/RawDates.h"
#include "platform/TFileHandle.h"
#include "util/MyCommon.h"
#include "util/MyFileUty.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Splits at every separator; an empty piece is a field, so n separators
// give n + 1 fields.
std::vector<std::string_view> SplitFields(std::string_view S, char Separator) {
    std::vector<std::string_view> Fields;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = S.find(Separator, Start);
        if (End == std::string_view::npos) {
            Fields.push_back(S.substr(Start));
            return Fields;
        }
        Fields.push_back(S.substr(Start, End - Start));
        Start = End + 1;
    }
}

// The record's two dates from the context: the DOS forms, and the dates to
// the second where the reader's own dates are what the DOS forms stand for
// (otherwise those came from the file system, and the caller reads its
// times).
void CopyDates(const ExifInfo& Info, TPictInfo& P) {
    P.ShotFileDate = Info.OrgFileDate;
    P.UpdFileDate = Info.ModFileDate;
    const auto Exact = [](std::uint32_t Dos, const ExifDateTime& D) {
        return Dos != 0 && D.Year != 0 && ExifDateToFileDate(D) == Dos ? D : ExifDateTime{};
    };
    P.ShotTime = Exact(Info.OrgFileDate, Info.OrgDate);
    P.UpdTime = Exact(Info.ModFileDate, Info.ModDate);
}

// Copies what a successful read of the context found into the record.
void CopyExifInfo(const ExifInfo& Info, TPictInfo& P, bool Mark) {
    const ExifRec& S = Info.Rec;
    P.Rec.Width = S.Width;
    P.Rec.Height = S.Height;
    P.Rec.Orientation = S.Orientation;
    P.Rec.Kind = S.Kind;
    P.Rec.MarkVersion = S.MarkVersion;
    P.Rec.SubSec = S.SubSec;
    P.Rec.Error = S.Error;
    P.Rec.ThumbPos = S.ThumbPos;
    P.Rec.ThumbLen = S.ThumbLen;
    P.Rec.Maker = S.Maker;
    P.Rec.Model = S.Model;
    if (S.Data) {
        if (!P.Rec.Data)
            P.Rec.Data = std::make_unique<ExifData>();
        *P.Rec.Data = *S.Data;
    }
    CopyDates(Info, P);
    if (Info.FileSize > 0)
        P.FileSize = Info.FileSize;
    if (Mark)
        ApplyViewerSettings(&P);
}

// The EXIF block of a picture that is not a JPEG, read into Info as
// ReadExifHeader reads a JPEG's APP1: its TIFF bytes in Buf (App1Len of
// them, at most one segment's worth), walked, the dates repaired from the
// file system where they are bad. The TIFF header lies at the start of a
// TIFF-based file; a HEIF, PNG or WebP file's block is where its reader
// found it (in several extents of an item, perhaps: it is copied joined).
// False when the file has no such block: Info is then as cleared.
bool ReadFormatExif(const std::string& FileName, ExifInfo& Info) {
    ClearExifInfo(Info);
    Info.FileSize = 0;
    if (!Info.Buf || !Info.Rec.Data)
        return false;
    TFileHandle F;
    TFileStamp Stamp;
    if (!F.Open(FileName, TFileMode::Read) || !F.Stamp(Stamp) || Stamp.Size < 0)
        return false;
    TFileSource Source(F, std::uint64_t(Stamp.Size));
    std::vector<std::uint8_t> Tiff;
    if (IsImagePath(FileName)) {
        TImageDates D;
        if (!ReadImageDates(Source, D))
            return false;
        Tiff = std::move(D.ExifBlock);
    } else if (IsRawPath(FileName)) {
        // BigTIFF's directories are not the walk's; a CR3, RW2 or RAF holds
        // its EXIF in a block of its own, not at the start.
        const TRawFormat Format = RawFormatOf(Source);
        if (Format != TRawFormat::Tiff && Format != TRawFormat::Orf)
            return false;
        Tiff.resize(std::size_t(std::min<std::uint64_t>(Source.Length(), MaxExifBlockCopy)));
        if (!Source.ReadAt(0, Tiff.data(), Tiff.size()))
            return false;
    }
    const std::size_t Held = std::min<std::size_t>(Tiff.size(), std::size_t(Info.BufSize));
    if (Held < 8 || !(Tiff[0] == Tiff[1] && (Tiff[0] == 'M' || Tiff[0] == 'I')))
        return false;
    std::memcpy(Info.Buf.get(), Tiff.data(), Held);
    Info.App1Len = std::uint16_t(Held);
    Info.BigEndian = Tiff[0] == 'M';
    Info.TiffPos = 0;
    WalkExifDirectories(Info);
    std::uint32_t Created = 0, Written = 0;
    GetHandleFileDates(F, Created, Written);
    if (IsBadExifDate(Info.OrgDate))
        FileDateToExifDate(Created, Info.OrgDate);
    if (IsBadExifDate(Info.ModDate))
        FileDateToExifDate(Written, Info.ModDate);
    Info.OrgFileDate = ExifDateToFileDate(Info.OrgDate);
    Info.ModFileDate = ExifDateToFileDate(Info.ModDate);
    Info.FileSize = std::int32_t(std::min<std::int64_t>(Stamp.Size, INT32_MAX));
    Info.Device = Stamp.Device;
    Info.Inode = Stamp.Inode;
    Info.Length = Stamp.Size;
    Info.Rec.Kind = KindJpegNoThumb;
    return true;
}

} // namespace

void NewPictInfo(PPictInfo& P) {
    P = new TPictInfo;
    ClearPictInfo(P);
}

void NewPictInfoWithData(PPictInfo& P) {
    NewPictInfo(P);
    P->Rec.Data = std::make_unique<ExifData>();
}

void DisposePictInfo(PPictInfo& P) {
    // The thumbnail copy and the ExifData go with the record.
    delete P;
    P = nullptr;
}

void ClearPictInfo(PPictInfo P) {
    if (!P)
        return;
    std::unique_ptr<ExifData> Data = std::move(P->Rec.Data);
    *P = TPictInfo{};
    if (Data) {
        *Data = ExifData{};
        P->Rec.Data = std::move(Data);
    }
    P->Rec.Orientation = 1;
    P->UserOrient = 1;
}

bool HasViewerMark(const ExifRec& Rec) {
    return Rec.MarkVersion != 0 && Rec.Kind == KindExifJpeg;
}

void ApplyViewerSettings(PPictInfo P) {
    if (!P || !P->Rec.Data || P->Rec.Data->MakerNote.empty())
        return;
    const std::string_view Note = P->Rec.Data->MakerNote;
    const std::size_t Start = Note.find(ViewerSignature);
    // Six signature characters and four version digits come first.
    constexpr std::size_t FieldsStart = 10;
    if (Start == std::string_view::npos || Note.size() - Start <= FieldsStart)
        return;
    const std::vector<std::string_view> F =
        SplitFields(Note.substr(Start + FieldsStart), SettingsSeparator);
    if (F.size() < 12)
        return;
    P->UserOrient = static_cast<std::uint8_t>(LeadingDecimal(F[0]));
    P->FreeAngle = static_cast<std::int32_t>(LeadingDecimal(F[1]));
    P->EditFlags = static_cast<std::uint8_t>(LeadingDecimal(F[2]));
    P->Setting3 = static_cast<std::uint16_t>(LeadingDecimal(F[3]));
    P->Setting4 = static_cast<std::uint16_t>(LeadingHex(F[4]));
    P->Setting5 = static_cast<std::uint16_t>(LeadingHex(F[5]));
    P->Setting6 = LeadingHex(F[6]);
    P->Setting7 = LeadingHex(F[7]);
    P->Setting8 = LeadingHex(F[8]);
    P->Setting9 = LeadingHex(F[9]);
    P->ToneText = std::string(F[10]);
    P->Setting11 = std::string(F[11]);
    P->Setting12 = F.size() > 12 ? std::string(F[12]) : std::string();
}

void ReadPictInfo(const std::string& FileName, ExifInfo& Info, PPictInfo P, bool WantExif,
                  bool WantThumb, TExifMode Mode) {
    if (!P)
        return;
    bool Mark = true;
    switch (P->Rec.Kind) {
    case KindNone:
    case KindJpeg:
    case KindUnknown:
        // Never read, or the file could not be opened before.
        WantExif = true;
        WantThumb = true;
        break;
    case KindExifJpeg:
        // Read before: fetch only what the record lacks, and take the viewer's
        // settings again only from a photo the viewer itself saved.
        if (!P->ThumbData)
            WantThumb = true;
        if (!P->Rec.Data)
            WantExif = true;
        Mark = HasViewerMark(P->Rec);
        break;
    default:
        break;
    }
    const bool Format = IsImagePath(FileName) || IsRawPath(FileName);
    if (Format)
        P->OrientedOnLoad = true;
    if (Format && WantExif && ReadFormatExif(FileName, Info)) {
        // The camera's values as a JPEG's. The viewer's own settings are
        // only ever in a JPEG it saved; ThumbData stands for a JPEG's IFD1
        // thumbnail and stays empty.
        CopyExifInfo(Info, *P, false);
        P->Rec.Kind = KindJpegNoThumb;
    } else if (WantExif || WantThumb) {
        // The context's length survives its clear; a file whose length
        // cannot be read (a missing one) would otherwise take the length of
        // the file read before it.
        Info.FileSize = 0;
        if (ReadExifHeader(FileName, Info, Mode)) {
            if (WantExif) {
                CopyExifInfo(Info, *P, Mark);
                if (Mark && P->Rec.Data)
                    P->Comment = P->Rec.Data->Comment;
            }
            if (WantThumb) {
                int Length = 0;
                GetExifThumbnail(Info, P->ThumbData, Length);
                P->ThumbSize = P->ThumbData ? Length : 0;
            }
            P->Rec.Kind = Info.Rec.Kind;
        } else {
            P->Rec.Error = Info.Rec.Error;
            CopyDates(Info, *P);
            if (Info.FileSize > 0)
                P->FileSize = Info.FileSize;
            P->Rec.Kind = KindJpegNoThumb;
        }
    }
    P->InfoRead = true;
}

void UpdatePictInfo(const std::string& FileName, PPictInfo P, bool Force, TExifMode Mode) {
    if (!P)
        return;
    const std::uint8_t Kind = P->Rec.Kind;
    if (Kind == KindNone || Kind == KindJpeg || Kind == KindUnknown)
        Force = true;
    if (Force) {
        ExifInfo& Info = SharedExifInfo();
        ClearExifInfo(Info);
        ReadPictInfo(FileName, Info, P, true, false, Mode);
    }
    P->InfoRead = true;
}

void PictInfoTexts(const TPictInfo* P, std::string& DateText, std::string& SizeText) {
    DateText.clear();
    SizeText.clear();
    if (!P)
        return;
    // Whole KB, rounded up: 0 bytes 0 KB, 1..1024 bytes 1 KB, 1025 bytes 2 KB.
    const std::int64_t Size = P->FileSize > 0 ? P->FileSize : 0;
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%lld KB", static_cast<long long>((Size + 1023) / 1024));
    SizeText = Buf;

    double When = 0;
    TDateTimeFields F;
    if (TryFileDateToDateTime(P->ShotFileDate, When) && DecodeDateTime(When, F)) {
        std::snprintf(Buf, sizeof Buf, "%02d/%02d/%02d %02d:%02d", F.Year % 100, F.Month, F.Day,
                      F.Hour, F.Minute);
        DateText = Buf;
    }
}
