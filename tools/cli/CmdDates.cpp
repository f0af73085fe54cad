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

// The lines of the copies and of the digests that cover them.
std::string CopyLines(const std::string& Path, const TDateCopies& Copies) {
    std::string Lines;
    for (const TDateCopy& C : Copies.Copies)
        Lines += Line(Path, C.Place, C.Offset, C.Value, CopyKeptWords(C.Kept));
    for (const TCopyDigest& D : Copies.Digests)
        Lines +=
            EncodingOf(D.Kind) == TFieldEncoding::Crc32
                ? Line(Path, "PNG chunk CRC", D.Offset, "", "renewed with the dates of its chunk")
                : Line(Path, "IPTC digest (8BIM 0x0425)", D.Offset, "",
                       "renewed with the IPTC dates when it matched them");
    return Lines;
}

// Files whose dates are all copies to --media: videos, HEIF, PNG and WebP
// photos, XMP sidecars, RAW and TIFF files (whose EXIF fields lie in their
// directories too).
bool IsMediaCopyPath(const std::string& Path) {
    return IsVideoPath(Path) || IsImagePath(Path) || IsXmpPath(Path) || IsRawPath(Path);
}

// Reads such a file's copies by its own reader, which names why it is not
// listed; false with the words of that reason.
bool ReadMediaCopies(const TCliArgs& Args, const std::string& Path, TDateCopies& Copies,
                     std::string& Failure) {
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    bool Read = false;
    if (IsVideoPath(Path)) {
        TVideoDates V;
        Read =
            ReadVideoFile(Path, VideoClockOf(Args), Rec, Texts, Camera, Why, Error, ErrorText, &V);
        Copies = std::move(V.Copies);
    } else if (IsImagePath(Path)) {
        // A photo with no date still lists its copies: there are none.
        TImageDates D;
        Read = ReadImageFile(Path, Rec, Texts, Camera, Why, Error, ErrorText, &D) ||
               Why == TSkipReason::NoImageDates;
        Copies = std::move(D.Copies);
    } else if (IsXmpPath(Path)) {
        Read = ReadSidecarFile(Path, Rec, Texts, Why, Error, ErrorText, &Copies);
    } else {
        TRawDates R;
        Read = ReadRawFile(Path, Rec, Texts, Camera, Why, Error, ErrorText, &R);
        Copies = std::move(R.Copies);
    }
    if (!Read)
        Failure = SkipReasonWords(Why, LangEnglish, ErrorText, Error);
    return Read;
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
        if (TDateCopies Copies; Args.Media && IsMediaCopyPath(Path)) {
            std::string Failure;
            if (!ReadMediaCopies(Args, Path, Copies, Failure)) {
                ReportFile(Quiet, Out, Path, Failure);
                ++Failed;
                continue;
            }
            Out.Text(CopyLines(Path, Copies));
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
        Out.Text(Lines + CopyLines(Path, Copies));
    }
    DoneExifInfo(Info);
    if (ReportOutputError(Out))
        ++Failed;
    return Failed == 0 ? 0 : 1;
}
