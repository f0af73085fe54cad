// datrelle-cli dates [--all] FILE...: every copy of a date or zone each
// photo holds, one line each,
//
//   PATH<TAB>PLACE<TAB>OFFSET<TAB>VALUE<TAB>WHAT
//
// PLACE as "EXIF DateTimeOriginal", "XMP exif:DateTimeOriginal", "IPTC 2:55
// DateCreated + 2:60 TimeCreated", "MPF image 2 EXIF DateTimeOriginal";
// OFFSET the file offset of the value's first byte ("-" when the reader
// gave it none); WHAT "written by set and shift", or "kept (...)" with why.
// A file that is not an EXIF JPEG the reading mode takes is named on
// standard error as "PATH: reason".
#include "exif/DateCopies.h"
#include "exif/DateWords.h"
#include "exif/ImageDates.h"
#include "exif/PhotoDates.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/UnitMsg.h"
#include "exif/XmpSidecar.h"
#include "platform/TFileHandle.h"
#include "tools/cli/CliCommon.h"
#include "tools/cli/Commands.h"

#include <csignal>
#include <cstdio>

namespace {

// A value as one field of the line: control bytes become '?'.
std::string Clean(std::string S) {
    for (char& C : S)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
            C = '?';
    return S;
}

std::string Line(const std::string& Path, const std::string& Place, std::int64_t Offset,
                 const std::string& Value, const std::string& What) {
    return EscapePath(Path) + "\t" + Place + "\t" + (Offset >= 0 ? std::to_string(Offset) : "-") +
           "\t" + Clean(Value) + "\t" + What + "\n";
}

// The lines of the main EXIF fields of the file read into Info.
std::string ExifLines(const std::string& Path, const ExifInfo& Info) {
    const TDatenOffset Rec = MakeDatenOffset(Path, Info);
    TDateTexts Texts;
    SegmentDates(Info, Texts);
    struct TDate {
        const char* Name;
        std::int32_t Offset;
        const std::string* Text;
        TDateTagRefusal Refusal;
    };
    const TDate Dates[3] = {
        {"DateTimeOriginal", Rec.OfsOriginal, &Texts.Original, Rec.RefOriginal},
        {"DateTime", Rec.OfsDateTime, &Texts.DateTime, Rec.RefDateTime},
        {"DateTimeDigitized", Rec.OfsDigitized, &Texts.Digitized, Rec.RefDigitized}};
    std::string Out;
    for (const TDate& D : Dates) {
        if (D.Offset >= 0)
            Out += Line(Path, std::string("EXIF ") + D.Name, D.Offset, *D.Text,
                        "written by set and shift");
        else if (D.Refusal.Why != TDateRefusal::None)
            Out += Line(Path, std::string("EXIF ") + D.Name, -1, "",
                        "kept (" + RefusalWords(D.Refusal, LangEnglish) + ")");
    }
    const std::pair<const char*, std::int32_t> Zones[3] = {
        {"OffsetTimeOriginal", Rec.OfsZoneOriginal},
        {"OffsetTime", Rec.OfsZoneDateTime},
        {"OffsetTimeDigitized", Rec.OfsZoneDigitized}};
    const std::span<std::uint8_t> Buf = Info.Buffer();
    for (const auto& [Name, Offset] : Zones) {
        if (Offset < 0)
            continue;
        const std::int64_t At = std::int64_t(Offset) - std::int64_t(Info.TiffPos);
        std::string Value;
        if (At >= 0 && std::size_t(At) + 6 <= Buf.size())
            Value.assign(reinterpret_cast<const char*>(Buf.data() + At), 6);
        Out += Line(Path, std::string("EXIF ") + Name, Offset, Value,
                    "written by set and shift with --tz");
    }
    return Out;
}

} // namespace

int RunDates(int argc, char** argv) {
    TCliArgs Args;
    if (!ParseCliArgs(argc, argv, TCliCommand::Dates, Args))
        return 2;
    if (Args.Help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (Args.Operands.empty())
        return UsageError("dates needs at least one FILE");
    std::signal(SIGPIPE, SIG_IGN);
    TLineOutput Out;
    TProgress Quiet("dates", 0);
    ExifInfo Info;
    InitExifInfo(Info);
    int Failed = 0;
    for (const std::string& Path : Args.Operands) {
        if (ReportIfMissing(Quiet, Out, Path)) {
            ++Failed;
            continue;
        }
        // A video's copies are all its dates (--media).
        if (Args.Media && IsVideoPath(Path)) {
            TDatenOffset Rec;
            TDateTexts Texts;
            std::string Camera, ErrorText;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            TVideoDates V;
            if (!ReadVideoFile(Path, VideoClockOf(Args), Rec, Texts, Camera, Why, Error, ErrorText,
                               &V)) {
                ReportFile(Quiet, Out, Path, SkipReasonWords(Why, LangEnglish, ErrorText, Error));
                ++Failed;
                continue;
            }
            std::string Lines;
            for (const TDateCopy& C : V.Copies.Copies)
                Lines += Line(Path, C.Place, C.Offset, C.Value, CopyKeptWords(C.Kept));
            Out.Text(Lines);
            continue;
        }
        // A HEIF, PNG or WebP photo's dates are all copies too (--media).
        if (Args.Media && IsImagePath(Path)) {
            TDatenOffset Rec;
            TDateTexts Texts;
            std::string Camera, ErrorText;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            TImageDates D;
            const bool Listed = ReadImageFile(Path, Rec, Texts, Camera, Why, Error, ErrorText, &D);
            if (!Listed && Why != TSkipReason::NoImageDates) {
                ReportFile(Quiet, Out, Path, SkipReasonWords(Why, LangEnglish, ErrorText, Error));
                ++Failed;
                continue;
            }
            std::string Lines;
            for (const TDateCopy& C : D.Copies.Copies)
                Lines += Line(Path, C.Place, C.Offset, C.Value, CopyKeptWords(C.Kept));
            for (const TCopyDigest& G : D.Copies.Digests)
                Lines += Line(Path, "PNG chunk CRC", G.Offset, "",
                              "renewed with the dates of its chunk");
            Out.Text(Lines);
            continue;
        }
        // An XMP sidecar's dates are the properties of its packet (--media).
        if (Args.Media && IsXmpPath(Path)) {
            TDatenOffset Rec;
            TDateTexts Texts;
            std::string ErrorText;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            TDateCopies Copies;
            if (!ReadSidecarFile(Path, Rec, Texts, Why, Error, ErrorText, &Copies)) {
                ReportFile(Quiet, Out, Path, SkipReasonWords(Why, LangEnglish, ErrorText, Error));
                ++Failed;
                continue;
            }
            std::string Lines;
            for (const TDateCopy& C : Copies.Copies)
                Lines += Line(Path, C.Place, C.Offset, C.Value, CopyKeptWords(C.Kept));
            Out.Text(Lines);
            continue;
        }
        // A RAW or TIFF file's dates, its EXIF fields too, lie in its
        // directories (--media).
        if (Args.Media && IsRawPath(Path)) {
            TDatenOffset Rec;
            TDateTexts Texts;
            std::string Camera, ErrorText;
            TSkipReason Why = TSkipReason::None;
            int Error = 0;
            TRawDates R;
            if (!ReadRawFile(Path, Rec, Texts, Camera, Why, Error, ErrorText, &R)) {
                ReportFile(Quiet, Out, Path, SkipReasonWords(Why, LangEnglish, ErrorText, Error));
                ++Failed;
                continue;
            }
            std::string Lines;
            for (const TDateCopy& C : R.Copies.Copies)
                Lines += Line(Path, C.Place, C.Offset, C.Value, CopyKeptWords(C.Kept));
            for (const TCopyDigest& D : R.Copies.Digests)
                Lines += Line(Path, "IPTC digest (8BIM 0x0425)", D.Offset, "",
                              "renewed with the IPTC dates when it matched them");
            Out.Text(Lines);
            continue;
        }
        // One open for the EXIF block and the copies: both walk the same
        // marker chain through one reading window.
        TFileHandle File;
        const bool Opened = File.Open(Path, TFileMode::Read);
        const std::int64_t Size = Opened ? File.Size() : -1;
        TFileSource Source(File, std::uint64_t(Size < 0 ? 0 : Size));
        ClearExifInfo(Info);
        Info.Skip = TSkipReason::CannotOpen;
        const bool Parsed = Size >= 0 && ParseExifSource(Source, Info, ReadingMode(Args)) &&
                            Info.Skip == TSkipReason::None;
        if (!Parsed) {
            ReportFile(Quiet, Out, Path,
                       !Opened || Size < 0 || Source.Failed()
                           ? "cannot be opened (" + ErrnoWords(File.LastError(), LangEnglish) + ")"
                       : Info.Skip != TSkipReason::None
                           ? SkipReasonWords(Info.Skip, LangEnglish, {}, 0)
                           : std::string("not an EXIF JPEG"));
            ++Failed;
            continue;
        }
        std::string Lines = ExifLines(Path, Info);
        TDateCopies Copies;
        if (!FindJpegDateCopies(Source, Copies)) {
            ReportFile(Quiet, Out, Path,
                       "cannot be read (" + ErrnoWords(File.LastError(), LangEnglish) + ")");
            ++Failed;
        }
        for (const TDateCopy& C : Copies.Copies)
            Lines += Line(Path, C.Place, C.Offset, C.Value, CopyKeptWords(C.Kept));
        for (const TCopyDigest& D : Copies.Digests)
            Lines += Line(Path, "IPTC digest (8BIM 0x0425)", D.Offset, "",
                          "renewed with the IPTC dates when it matched them");
        Out.Text(Lines);
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
