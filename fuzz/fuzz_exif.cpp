// Arbitrary bytes as a photo file, through the steps ReadExifHeader and the
// picture information take once the bytes are read, in both reading modes:
// the parse (header check or marker-chain walk, segment, directory walk),
// the dates converted as the scan converts them, the thumbnail copy, and
// the viewer's settings record in a MakerNote; and the copies of the
// dates in XMP, IPTC and further images with their codecs. Decoding the thumbnail is
// fuzz_jpeg's part.
#include "exif/DateCopies.h"
#include "exif/MyExif.h"
#include "exif/PictInfo.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static ExifInfo Info = [] {
        ExifInfo I;
        InitExifInfo(I);
        return I;
    }();
    const std::span<const std::uint8_t> File(Data, Size);
    // The copies of the dates beyond the EXIF block (XMP, IPTC, MPF
    // images): every copy found lies inside the bytes, and its codec takes
    // it without a fault.
    {
        TMemorySource Source(File);
        TDateCopies Copies;
        (void)FindJpegDateCopies(Source, Copies);
        for (const TDateCopy& C : Copies.Copies) {
            if (C.Offset < 0 || std::uint64_t(C.Offset) + C.Length > Size)
                __builtin_trap();
            if (C.Kind == TFieldKind::None || C.Kept != TCopyKept::No)
                continue;
            const std::string Old(reinterpret_cast<const char*>(Data) + C.Offset, C.Length);
            std::string NewDate, NewTime;
            (void)PlanCopy(C, Old, "", ShiftDates(3723), "+09:00", NewDate, NewTime);
            (void)PlanCopy(C, Old, "", SetDates("2024:05:06 07:08:09"), "+09:00", NewDate, NewTime);
            // A move between zones and a per-row date alone: each copy at
            // its own date, through the zone database.
            static const TDateChange Rezone = RezoneDates(TZoneChoice::Named("Europe/Berlin"),
                                                          TZoneChoice::Named("Asia/Kathmandu"));
            static const TDateChange Day = [] {
                TDateChange D = SetEachDate();
                D.Text = "2024:05:06 00:00:00";
                return D;
            }();
            for (const TDateChange* Change : {&Rezone, &Day})
                if (PlanCopy(C, Old, "", *Change, "+09:00", NewDate, NewTime) ==
                        TCopyOutcome::Changed &&
                    NewDate.size() != Old.size())
                    __builtin_trap();
            std::string Local;
            if (CopyClockText(C, Old, "", Local) && Local.size() != 19)
                __builtin_trap();
        }
    }
    // The thumbnail mode's reading, then the walk of every marker chain.
    ClearExifInfo(Info);
    (void)ParseExifBuffer(File, Info, TExifMode::Thumbnail);
    ClearExifInfo(Info);
    if (!ParseExifBuffer(File, Info, TExifMode::AllExif))
        return 0;

    (void)ExifDateToFileDate(Info.OrgDate);
    (void)ExifDateToFileDate(Info.ModDate);
    if (HasJpegThumbnail(Info)) {
        std::unique_ptr<std::uint8_t[]> Block;
        int Length = 0;
        GetExifThumbnail(Info, Block, Length);
    }

    // As ReadPictInfo keeps it for a photo of the maker's viewer.
    PPictInfo P = nullptr;
    NewPictInfoWithData(P);
    *P->Rec.Data = *Info.Rec.Data;
    ApplyViewerSettings(P);
    DisposePictInfo(P);
    return 0;
}
