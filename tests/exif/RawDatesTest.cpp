// The reader of TIFF-based RAW files, CR3, RW2 and RAF over headers built
// directory by directory; a table of malformed headers; a shift through the
// write batch that changes only date bytes, and a restore that gives every
// byte back.
#include "exif/RawDates.h"
#include "exif/DateJob.h"
#include "exif/Journal.h"
#include "exif/WriteBatch.h"
#include "platform/TFileHandle.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/support/RawBuilder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The text has 19 characters and is stored with a closing zero byte, 20 in all. The malformed
// cases below rely on that length.
const std::string Shot = "2019:06:15 10:20:30";

// Place -> value of the copies that set and shift write; the kept ones
// under "kept ".
std::map<std::string, std::string> Written(const TRawDates& R) {
    // Two copies with the same place would share one entry, and the later value would win.
    std::map<std::string, std::string> Out;
    for (const TDateCopy& C : R.Copies.Copies)
        Out[(C.Kept == TCopyKept::No ? "" : "kept ") + C.Place] = C.Value;
    return Out;
}

// Reads File in full and checks the result with EXPECT, so the caller gets the dates back even
// when the result is wrong and its own checks still run.
TRawDates Read(const std::vector<std::uint8_t>& File, TRawRead Expect = TRawRead::Ok) {
    TMemorySource S(File);
    TRawDates R;
    EXPECT_EQ(ReadRawDates(S, TVideoClock::Auto, R), Expect);
    // Every copy lies wholly inside the file.
    for (const TDateCopy& C : R.Copies.Copies)
        if (C.Offset >= 0) {
            // Copies with a negative offset have no position in the file to check and are passed
            // over by the condition above.
            EXPECT_LE(std::uint64_t(C.Offset) + C.Length, File.size()) << C.Place;
        }
    return R;
}

// Takes N raw bytes as text. It does not check the range, so Offset + N must not exceed the file's
// size.
std::string At(const std::vector<std::uint8_t>& F, std::uint64_t Offset, std::size_t N) {
    return std::string(F.begin() + std::ptrdiff_t(Offset), F.begin() + std::ptrdiff_t(Offset + N));
}

// Builds the same photo under seven combinations of byte order and header, and expects the same
// places and values from each. Only the reported format may differ.
TEST(RawReader, TiffBasedHeadersInBothByteOrdersAndEveryMagic) {
    struct TCase {
        const char* Name;
        bool BigEndian;
        RawTiff::TMagic Magic;
        TRawFormat Format;
    };
    const TCase Cases[] = {
        {"TIFF II", false, RawTiff::TMagic::Tiff, TRawFormat::Tiff},
        {"TIFF MM", true, RawTiff::TMagic::Tiff, TRawFormat::Tiff},
        {"ORF IIRO", false, RawTiff::TMagic::Orf, TRawFormat::Orf},
        {"ORF MMOR", true, RawTiff::TMagic::Orf, TRawFormat::Orf},
        {"ORF IIRS", false, RawTiff::TMagic::OrfS, TRawFormat::Orf},
        {"BigTIFF II", false, RawTiff::TMagic::Big, TRawFormat::BigTiff},
        {"BigTIFF MM", true, RawTiff::TMagic::Big, TRawFormat::BigTiff},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        RawLayout L;
        const RawTiff T = CameraRaw(C.BigEndian, C.Magic, Shot, "+09:00", 6, 96, 64);
        const std::vector<std::uint8_t> F = T.Build(&L);
        const TRawDates R = Read(F);
        EXPECT_EQ(R.Format, C.Format);
        // The whole map is compared, so an extra place fails as well as a missing one. The date
        // inside the MakerNote is found but marked as kept: set and shift leave it alone.
        const std::map<std::string, std::string> Expect = {
            {"IFD0 DateTime", Shot},
            {"ExifIFD DateTimeOriginal", Shot},
            {"ExifIFD DateTimeDigitized", Shot},
            {"ExifIFD OffsetTime", "+09:00"},
            {"ExifIFD OffsetTimeOriginal", "+09:00"},
            {"ExifIFD OffsetTimeDigitized", "+09:00"},
            {"IFD1 DateTime", Shot},
            {"kept MakerNote date text", Shot},
        };
        EXPECT_EQ(Written(R), Expect);
        for (const TDateCopy& D : R.Copies.Copies) {
            SCOPED_TRACE(D.Place);
            // The recorded offset has to point at the very bytes of the value, because a write
            // goes to that place. Text has the same order in both byte orders.
            EXPECT_EQ(At(F, std::uint64_t(D.Offset), D.Length), D.Value);
            EXPECT_EQ(D.Exif, D.Kept == TCopyKept::No);
        }
        // The builder's layout says where it put the value of tag 0x0132, which gives a check on
        // the offset that does not depend on the reader. IFD0 DateTime is expected as the first
        // copy.
        EXPECT_EQ(std::uint64_t(R.Copies.Copies[0].Offset), L.ValueAt(0, 0x0132));
        // The larger preview, the SubIFD's strip, over IFD0's small one.
        EXPECT_EQ(std::uint64_t(R.PreviewOffset), L.BlobAt[1]);
        EXPECT_EQ(R.PreviewLength, T.Blobs[1].size());
        EXPECT_EQ(R.Orientation, 6);
        EXPECT_EQ(R.Make, "DATRELLE");
        EXPECT_EQ(R.Model, "Raw Camera");
    }
}

// Covers date forms that sit directly in IFD0: two EXIF texts, an ISO text, an XMP packet and an
// IPTC block. The values must come back as they are stored, with fraction and zone.
TEST(RawReader, DngPreviewDateTimeXmpIptcAndDatesInIfd0) {
    RawTiff T;
    T.BigEndian = true;
    const std::string Packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                               "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                               "xmp:CreateDate='2019-06-15T10:20:30.5+09:00'/></rdf:RDF>"
                               "</x:xmpmeta>";
    // The returned index links the packet to its directory entry; the builder fills in the offset
    // when it lays out the file.
    const int Xmp = T.AddBlob(std::vector<std::uint8_t>(Packet.begin(), Packet.end()));
    // Two IPTC datasets, each with marker 0x1C, record 2, dataset number, a two-byte length and
    // text: 55 with 8 characters of date, 60 with 11 characters of time and zone. The reader
    // reports the pair as one copy.
    const std::vector<std::uint8_t> Iim = {0x1C, 2,   55,  0,    8,   '2', '0', '1', '9', '0',
                                           '6',  '1', '5', 0x1C, 2,   60,  0,   11,  '1', '0',
                                           '2',  '0', '3', '0',  '+', '0', '9', '0', '0'};
    T.Ifds[0].Entries = {RawEntry::Ascii(0x0132, Shot), RawEntry::BlobValue(0x02BC, Xmp, 1),
                         RawEntry::Undefined(0x83BB, Iim), RawEntry::Ascii(0x9003, Shot),
                         RawEntry::Ascii(0xC71B, "2019-06-15T10:20:30+09:00")};
    const TRawDates R = Read(T.Build());
    const std::map<std::string, std::string> Expect = {
        {"IFD0 DateTime", Shot},
        {"IFD0 DateTimeOriginal", Shot},
        {"IFD0 PreviewDateTime", "2019-06-15T10:20:30+09:00"},
        {"XMP xmp:CreateDate", "2019-06-15T10:20:30.5+09:00"},
        {"IPTC 2:55 DateCreated + 2:60 TimeCreated", "20190615 102030+0900"},
    };
    EXPECT_EQ(Written(R), Expect);
}

// These formats wrap their dates in something else: CR3 in boxes, RW2 and RAF in an embedded JPEG.
// The place names tell which container a date came from.
TEST(RawReader, Cr3Rw2AndRafLayouts) {
    // 01:20:30 in UTC is 10:20:30 at +09:00, so the box times and the EXIF texts name the same
    // moment.
    const std::uint64_t Count = QtCount(2019, 6, 15, 1, 20, 30);
    for (const bool BigEndian : {false, true}) {
        SCOPED_TRACE(BigEndian ? "CR3 MM" : "CR3 II");
        const TRawDates R = Read(CanonCr3(BigEndian, Shot, "+09:00", Count));
        EXPECT_EQ(R.Format, TRawFormat::Cr3);
        // Not const, because operator[] adds an empty value for a missing place. The comparison
        // then fails with a readable message instead of stopping the test.
        std::map<std::string, std::string> Got = Written(R);
        EXPECT_EQ(Got["CMT1 IFD0 DateTime"], Shot);
        EXPECT_EQ(Got["CMT2 ExifIFD DateTimeOriginal"], Shot);
        EXPECT_EQ(Got["CMT2 ExifIFD DateTimeDigitized"], Shot);
        EXPECT_EQ(Got["CMT2 ExifIFD OffsetTimeOriginal"], "+09:00");
        EXPECT_EQ(Got["kept CMT4 GPSDateStamp"], "2019:06:15");
        // The movie header's times, read as UTC.
        int Boxes = 0;
        for (const TDateCopy& C : R.Copies.Copies)
            if (EncodingOf(C.Kind) == TFieldEncoding::QtCount) {
                ++Boxes;
                // The helper reads with Auto, so the reader itself has to decide on UTC for these
                // boxes.
                EXPECT_TRUE(C.Utc);
            }
        EXPECT_EQ(Boxes, 6); // mvhd 2, tkhd 2, mdhd 2
        EXPECT_GT(R.PreviewOffset, 0);
        EXPECT_EQ(R.Make, "Canon");
    }
    for (const auto& [Name, File, Format] :
         {std::tuple{"RW2", PanasonicRw2(Shot), TRawFormat::Rw2},
          std::tuple{"RAF", FujifilmRaf(Shot), TRawFormat::Raf}}) {
        SCOPED_TRACE(Name);
        const TRawDates R = Read(File);
        EXPECT_EQ(R.Format, Format);
        std::map<std::string, std::string> Got = Written(R);
        EXPECT_EQ(Got["JPEG EXIF IFD0 DateTime"], Shot);
        // A RW2's JPEG is a further image beside the file's own directories.
        for (const TDateCopy& C : R.Copies.Copies)
            if (C.Place == "JPEG EXIF ExifIFD DateTimeOriginal") {
                // The place text is the same in both formats, so the kind alone tells a further
                // image's date from the file's main one.
                EXPECT_EQ(C.Kind, Format == TRawFormat::Rw2 ? TFieldKind::MpfDateTimeOriginal
                                                            : TFieldKind::DateTimeOriginal);
            }
        EXPECT_EQ(Got["JPEG EXIF ExifIFD DateTimeOriginal"], Shot);
        EXPECT_EQ(Got["JPEG EXIF ExifIFD DateTimeDigitized"], Shot);
        // Offsets must count from the start of the whole file, not from the embedded JPEG, or a
        // write would hit the wrong bytes.
        for (const TDateCopy& C : R.Copies.Copies)
            EXPECT_EQ(At(File, std::uint64_t(C.Offset), C.Length), C.Value) << C.Place;
        // The embedded JPEG is the preview.
        ASSERT_GT(R.PreviewOffset, 0);
        // FF D8 is the marker that opens a JPEG, so the preview offset must point at its first
        // byte.
        EXPECT_EQ(File[std::size_t(R.PreviewOffset)], 0xFF);
        EXPECT_EQ(File[std::size_t(R.PreviewOffset) + 1], 0xD8);
    }
}

// Patches single fields of a good TIFF and checks how much the reader still finds, then adds cuts
// and flipped bytes, where just the ranges and values of what it reports are checked.
TEST(RawReader, MalformedHeadersAreResultsNeverReadsPastTheEnd) {
    RawLayout L;
    // Little-endian, so the patches below write numbers with the low byte first.
    const std::vector<std::uint8_t> Good =
        CameraRaw(false, RawTiff::TMagic::Tiff, Shot, "+09:00").Build(&L);
    // Keeps the length, so the positions in L stay valid for each patched file.
    const auto Patch = [&](std::uint64_t At, std::vector<std::uint8_t> Bytes) {
        std::vector<std::uint8_t> F = Good;
        std::copy(Bytes.begin(), Bytes.end(), F.begin() + std::ptrdiff_t(At));
        return F;
    };
    const std::uint64_t Ifd0 = L.IfdAt[0], Date = L.ValueAt(0, 0x0132);
    // The DateTime entry of IFD0 is its fifth.
    const std::uint64_t Entry = Ifd0 + 2 + 4 * 12;
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> File;
        TRawRead Read;
        int IfdDateTime; // copies of "IFD0 DateTime" that set and shift write
    };
    // In a 12-byte entry the type is at +2, the count at +4 and the value's offset at +8. A
    // damaged DateTime drops out alone: the result stays Ok because other dates remain. The header
    // alone names an IFD0 at offset 8, just past its end. An IFD1 pointer leading back to IFD0
    // must not cause a loop or a second count.
    std::vector<TCase> Cases = {
        {"empty", {}, TRawRead::NotRaw, 0},
        {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0}, TRawRead::NotRaw, 0},
        {"a header alone", {'I', 'I', 42, 0, 8, 0, 0, 0}, TRawRead::NoDates, 0},
        {"IFD0 past the end", Patch(4, {0xF0, 0xFF, 0xFF, 0xFF}), TRawRead::NoDates, 0},
        {"IFD0 of 65535 entries", Patch(Ifd0, {0xFF, 0xFF}), TRawRead::NoDates, 0},
        {"DateTime's offset past the end", Patch(Entry + 8, {0xF0, 0xFF, 0xFF, 0xFF}), TRawRead::Ok,
         0},
        {"DateTime's count near 2^32", Patch(Entry + 4, {0xFF, 0xFF, 0xFF, 0xFF}), TRawRead::Ok, 0},
        {"DateTime of 19 bytes", Patch(Entry + 4, {19, 0, 0, 0}), TRawRead::Ok, 0},
        {"DateTime as SHORT", Patch(Entry + 2, {3, 0}), TRawRead::Ok, 0},
        {"DateTime's zero byte gone", Patch(Date + 19, {'7'}), TRawRead::Ok, 0},
        {"DateTime no date", Patch(Date, {'X'}), TRawRead::Ok, 0},
        {"IFD1 pointing back to IFD0",
         Patch(Ifd0 + 2 + 9 * 12, {std::uint8_t(Ifd0), std::uint8_t(Ifd0 >> 8), 0, 0}),
         TRawRead::Ok, 1},
        {"the good file", Good, TRawRead::Ok, 1},
    };
    for (std::size_t N = 0; N < Good.size(); N += 11)
        Cases.push_back({"a cut", std::vector<std::uint8_t>(Good.begin(), Good.begin() + long(N)),
                         TRawRead::Ok, -1});
    // Stops at the first blob, so the flips hit the headers, directories and values the reader
    // interprets, not the payload behind them.
    for (std::size_t At = 0; At < L.BlobAt[0]; At += 2) {
        std::vector<std::uint8_t> F = Good;
        F[At] ^= 0xA5;
        Cases.push_back({"a flipped byte", F, TRawRead::Ok, -1});
    }
    for (const std::vector<std::uint8_t>& F :
         {CanonCr3(false, Shot, "+09:00", 1), PanasonicRw2(Shot), FujifilmRaf(Shot)})
        for (std::size_t N = 0; N < F.size(); N += 13) {
            std::vector<std::uint8_t> G(F.begin(), F.begin() + long(N));
            // Puts one wrong byte after the cut, so the file ends in altered data as well as too
            // early. The XOR ensures that the byte differs from the original.
            if (N + 1 < F.size())
                G.push_back(F[N] ^ 0x5A);
            Cases.push_back({"a cut other format", G, TRawRead::Ok, -1});
        }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemorySource S(C.File);
        TRawDates R;
        const TRawRead Got = ReadRawDates(S, TVideoClock::Auto, R);
        // A count of -1 marks the generated cuts and flips, whose result depends on the byte hit
        // and is not compared.
        if (C.IfdDateTime >= 0) {
            EXPECT_EQ(Got, C.Read);
            int N = 0;
            for (const TDateCopy& D : R.Copies.Copies)
                N += D.Place == "IFD0 DateTime" && D.Kept == TCopyKept::No ? 1 : 0;
            EXPECT_EQ(N, C.IfdDateTime);
        }
        for (const TDateCopy& D : R.Copies.Copies) {
            if (D.Offset < 0)
                continue;
            EXPECT_LE(std::uint64_t(D.Offset) + D.Length, C.File.size());
            // Box times are binary in the file, so their bytes cannot equal a text value. Kept
            // copies are left out as well, since set and shift do not write them.
            if (D.Kept == TCopyKept::No && EncodingOf(D.Kind) != TFieldEncoding::QtCount) {
                EXPECT_EQ(At(C.File, std::uint64_t(D.Offset), D.Length), D.Value);
            }
        }
        // A negative offset means no preview was found. One that is reported must fit inside the
        // file completely.
        if (R.PreviewOffset >= 0) {
            EXPECT_LE(std::uint64_t(R.PreviewOffset) + R.PreviewLength, C.File.size());
        }
    }
}

class RawBatchTest : public ScratchFolderTest {
protected:
    // Shifts the file at Path by Seconds through the batch; the bytes
    // before, the fields written.
    std::vector<TFieldWrite> Shift(const std::string& Path, std::int64_t Seconds,
                                   bool ExifOnly = false) {
        TDatenOffset Rec;
        TDateTexts Texts;
        std::string Camera, ErrorText;
        TSkipReason Why = TSkipReason::None;
        int Error = 0;
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_TRUE(ReadRawFile(Path, Rec, Texts, Camera, Why, Error, ErrorText));
        EXPECT_TRUE(Rec.Tiff);
        ExifInfo Info;
        InitExifInfo(Info);
        TBatchOptions O;
        O.ExifOnly = ExifOnly;
        TWriteBatch Batch(ShiftDates(Seconds), Info, O);
        const std::size_t K = Batch.Write(Rec, Texts);
        Batch.Finish();
        EXPECT_EQ(Batch.File(K).Result.Status, TWriteStatus::Written);
        // Returned by value, so the list outlives the batch. The caller uses its offsets, old
        // bytes and new bytes to check the file and to build a restore.
        return Batch.File(K).Fields;
    }
};

// For each layout the shift may touch nothing but the written fields, and a restore from those
// fields must bring back the original file exactly.
TEST_F(RawBatchTest, AShiftChangesOnlyTheDateBytesOfEveryLayoutAndARestoreGivesThemBack) {
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> File;
        std::size_t Fields; // dates and zones written (zones stay: they hold no time)
    };
    // The TIFF files have four dates to move: IFD0, the original, the digitized and IFD1. CR3 has
    // three EXIF dates and six box times, nine in all. RW2 and RAF have the three dates of their
    // embedded JPEG.
    const std::vector<TCase> Cases = {
        {"NEF.NEF", CameraRaw(false, RawTiff::TMagic::Tiff, Shot, "+09:00").Build(), 4},
        {"PEF.PEF", CameraRaw(true, RawTiff::TMagic::Tiff, Shot, "+09:00").Build(), 4},
        {"ORF.ORF", CameraRaw(false, RawTiff::TMagic::Orf, Shot, "+09:00").Build(), 4},
        {"BIG.TIF", CameraRaw(true, RawTiff::TMagic::Big, Shot, "+09:00").Build(), 4},
        {"CR3.CR3", CanonCr3(true, Shot, "+09:00", QtCount(2019, 6, 15, 1, 20, 30)), 9},
        {"RW2.RW2", PanasonicRw2(Shot), 3},
        {"RAF.RAF", FujifilmRaf(Shot), 3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Write(C.Name, C.File);
        const std::vector<TFieldWrite> Fields = Shift(Path, 3723);
        EXPECT_EQ(Fields.size(), C.Fields);
        const std::vector<std::uint8_t> Now = ReadBytes(Path);
        // Stops here on a different size, because the loop below indexes both files with the same
        // number.
        ASSERT_EQ(Now.size(), C.File.size());
        for (std::size_t I = 0; I < Now.size(); ++I) {
            if (Now[I] == C.File[I])
                continue;
            bool Inside = false;
            // The length of New marks how far a write reaches; a changed byte outside all these
            // ranges means something else was overwritten.
            for (const TFieldWrite& F : Fields)
                Inside = Inside || (std::int64_t(I) >= F.Offset &&
                                    std::int64_t(I) < F.Offset + std::int64_t(F.New.size()));
            EXPECT_TRUE(Inside) << "byte " << I;
        }
        for (const TFieldWrite& F : Fields)
            if (EncodingOf(F.Field) == TFieldEncoding::ExifDate) {
                EXPECT_EQ(F.Old, Shot);
                EXPECT_EQ(F.New, "2019:06:15 11:22:33");
            }
        // The restore of the batch's record.
        TJournalPhoto Photo;
        Photo.Path = Path;
        TFileHandle H;
        TFileStamp Stamp;
        // The stamp is taken after the shift, so device, inode and size describe the file as the
        // restore will meet it. The handle is closed before the second batch starts.
        ASSERT_TRUE(H.Open(Path, TFileMode::Read));
        ASSERT_TRUE(H.Stamp(Stamp));
        H.Close();
        Photo.Device = Stamp.Device;
        Photo.Inode = Stamp.Inode;
        Photo.Size = Stamp.Size;
        // Each field carries its offset with the old and new bytes, which is what the restore
        // needs to go back.
        Photo.Fields = Fields;
        Photo.Trusted = true;
        ExifInfo Info;
        InitExifInfo(Info);
        TWriteBatch Undo(RestoreDates(), Info, TBatchOptions{});
        const std::size_t K = Undo.Write(Photo);
        Undo.Finish();
        EXPECT_EQ(Undo.File(K).Result.Status, TWriteStatus::Written);
        // Compares with the file as built, so box times are covered too, although the text check
        // above skips them.
        EXPECT_EQ(ReadBytes(Path), C.File);
    }
}

// Shifts the same file twice, first with the EXIF-only option and then without, to show that the
// option decides whether the XMP date is written.
TEST_F(RawBatchTest, ExifOnlyWritesTheDirectoriesDatesAndLeavesXmpAlone) {
    RawTiff T;
    const std::string Packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                               "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                               "xmp:CreateDate='2019-06-15T10:20:30'/></rdf:RDF></x:xmpmeta>";
    const int Xmp = T.AddBlob(std::vector<std::uint8_t>(Packet.begin(), Packet.end()));
    T.Ifds[0].Entries = {RawEntry::Ascii(0x0132, Shot), RawEntry::BlobValue(0x02BC, Xmp, 1)};
    const std::vector<std::uint8_t> File = T.Build();
    const std::string Path = Write("x.dng", File);
    const std::vector<TFieldWrite> Fields = Shift(Path, 60, true);
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(Fields[0].Field, TFieldKind::DateTime);
    // The second shift works on the file left by the first. The DateTime has moved by a minute
    // already, but the XMP date moves for the first time and so ends at 10:21:30, not 10:22:30.
    const std::vector<TFieldWrite> All = Shift(Path, 60);
    ASSERT_EQ(All.size(), 2u);
    EXPECT_EQ(All[1].Field, TFieldKind::XmpCreateDate);
    EXPECT_EQ(All[1].New, "2019-06-15T10:21:30");
}

// Here too the last extension counts, whatever its case. The name "dng" has no dot, and in
// "c.dng/d" the dot belongs to the folder, so neither is a RAW file.
TEST(RawFiles, ExtensionsInAnyCase) {
    for (const char* P : {"a.dng", "b.CR2", "c/d.Cr3", "e.NEF", "f.nrw", "g.ARW", "h.sr2", "i.SRF",
                          "j.pef", "k.ORF", "l.rw2", "m.RAF", "n.tif", "o.TIFF"})
        EXPECT_TRUE(IsRawPath(P)) << P;
    for (const char* P : {"a.jpg", "b.mov", "dng", "c.dng/d", "e.xmp"})
        EXPECT_FALSE(IsRawPath(P)) << P;
}

} // namespace
