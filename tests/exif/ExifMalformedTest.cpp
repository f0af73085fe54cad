// Malformed input fails cleanly: one row per broken file, read both from
// memory (the fuzz target's entry point) and from disk. Every row must end
// without a crash, with a reading result, and with no date position that a
// 19-byte rewrite could carry outside the segment. Real-camera samples are
// read as a last row set when they are present.
#include "tests/exif/ExifTestFiles.h"

#include "platform/TJPEGImage.h"

#include <filesystem>
#include <functional>

namespace {

// The TIFF data of the segment: App1Len less the length field and "Exif\0\0".
std::int64_t TiffBytes(const ExifInfo& Info) {
    // Widened before the subtraction, so a length below 8 gives a negative size, and any recorded
    // position then fails the check that uses it.
    return std::int64_t(Info.App1Len) - 8;
}

// -1 stands for no recorded position. Any other must leave room for 20 bytes, the 19 characters
// and their zero byte. The sum is made in 64 bits so that a huge position cannot wrap and pass.
void ExpectSafeDatePositions(const ExifInfo& Info) {
    for (std::int32_t Pos : {Info.ModDatePos, Info.OrgDatePos, Info.DigDatePos}) {
        if (Pos == -1)
            continue;
        EXPECT_GE(Pos, 0);
        EXPECT_LE(std::int64_t(Pos) + 20, TiffBytes(Info));
    }
}

// Make is a function, so a row's bytes are built when its test runs rather than when the tests are
// registered.
struct MalformedCase {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Make;
    std::uint8_t Kind;                          // expected reading result
    std::function<void(const ExifInfo&)> Check; // more expectations, may be empty
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const MalformedCase& C, std::ostream* Os) {
    *Os << C.Name;
}

// Patches its own copy of the vector. std::copy does not check the room left, so the caller must
// keep At plus the number of bytes within the size.
std::vector<std::uint8_t> WithBytes(std::vector<std::uint8_t> V, std::int64_t At,
                                    std::vector<std::uint8_t> Bytes) {
    std::copy(Bytes.begin(), Bytes.end(), V.begin() + At);
    return V;
}

std::vector<MalformedCase> MalformedCases() {
    return {
        {"Ifd1AndExifPointerLoopBackToIfd0",
         [] {
             ExifJpegBuilder B;
             // IFD0 starts at TIFF offset 8, so both links lead back to it. The reader must end
             // instead of circling, and still keep the date position it found in IFD0.
             B.Ifd1LinkOverride = 8;
             B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x8769, 4, 1, 8));
             return B.Build();
         },
         KindJpegNoThumb,
         [](const ExifInfo& I) {
             EXPECT_EQ(I.OrgDatePos, -1);
             EXPECT_NE(I.ModDatePos, -1);
         }},
        {"Ifd0OffsetNearFourGigabytes",
         [] {
             ExifJpegBuilder B;
             // In 32 bits, adding 16 to this offset gives 0, so a wrapped sum would look like a
             // place inside the segment.
             B.Ifd0OffsetOverride = 0xFFFFFFF0;
             return B.Build();
         },
         KindJpegNoThumb, [](const ExifInfo& I) { EXPECT_EQ(I.ModDatePos, -1); }},
        {"Ifd0Claims65535Entries",
         [] {
             ExifJpegBuilder B;
             ExifJpegLayout L;
             std::vector<std::uint8_t> V = B.Build(&L);
             // Overwrites the entry count at the start of IFD0. At 12 bytes an entry, 65535
             // entries need 786420 bytes, more than a segment can hold.
             return WithBytes(V, L.TiffPos + 8, {0xFF, 0xFF});
         },
         KindJpegNoThumb, nullptr},
        {"ExifDirectoryCountReadFromTheSegmentEnd",
         [] {
             ExifJpegBuilder B;
             ExifJpegLayout L;
             // Built once only to learn the length. The TIFF data ends at App1Len - 8, so App1Len
             // - 10 points at its last two bytes in this first layout, room for an entry count and
             // nothing after it.
             B.Build(&L);
             B.Tags.push_back(
                 ExifTag::Raw(ExifDir::Ifd0, 0x8769, 4, 1, std::uint32_t(L.App1Len - 10)));
             std::vector<std::uint8_t> V = B.Build(&L);
             return V;
         },
         KindExifJpeg, [](const ExifInfo& I) { EXPECT_EQ(I.OrgDatePos, -1); }},
        {"CountsWhoseSizeOverflows32Bits",
         [] {
             ExifJpegBuilder B;
             B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9286, 7, 0x40000000, 0x10));
             // A rational takes 8 bytes, and 0x20000001 * 8 = 0x100000008, which is 8 when cut to
             // 32 bits and would pass for a single value.
             B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x829A, 5, 0x20000001, 0xFFFFFFFC));
             // Here the end overflows rather than the size: 0xFFFFFFFF + 0x10 wraps to 0x0F.
             B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x927C, 7, 0xFFFFFFFF, 0x10));
             B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x010F, 2, 0xFFFFFFFF, 0x10));
             return B.Build();
         },
         KindExifJpeg,
         [](const ExifInfo& I) {
             EXPECT_EQ(I.Rec.Data->Comment, "");
             EXPECT_EQ(I.Rec.Data->ExpTimeNum, 0);
             EXPECT_EQ(I.Rec.Data->ExpTimeDen, 0);
             EXPECT_EQ(I.Rec.Data->MakerNote, "");
             EXPECT_EQ(I.Rec.Maker, "");
         }},
        {"ThumbnailReachesPastTheSegment",
         [] {
             ExifJpegBuilder B;
             ExifJpegLayout L;
             B.Build(&L);
             B.Tags.push_back(
                 ExifTag::Raw(ExifDir::Ifd1, 0x0201, 4, 1, std::uint32_t(L.App1Len - 100)));
             return B.Build();
         },
         KindExifJpeg, nullptr},
        {"ExifPointerNegative",
         [] {
             ExifJpegBuilder B;
             // As a signed 32-bit number this offset is negative, so a check against the upper end
             // alone would let it through.
             B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x8769, 4, 1, 0x80000000));
             return B.Build();
         },
         KindExifJpeg, [](const ExifInfo& I) { EXPECT_EQ(I.OrgDatePos, -1); }},
        {"EntryTypesZeroAndThirteen",
         [] {
             ExifJpegBuilder B;
             // With the builder's own date gone, only the two raw 0x0132 entries could supply one,
             // so -1 shows that both types were refused.
             B.DateTime.reset();
             B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x0132, 0, 20, 0x40));
             B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd0, 0x0132, 13, 20, 0x40));
             return B.Build();
         },
         KindExifJpeg,
         [](const ExifInfo& I) {
             EXPECT_EQ(I.ModDatePos, -1);
             EXPECT_EQ(I.Rec.Data->Flags & EF_DateTime, 0);
         }},
        {"RationalInTheLastBytesHeld",
         [] {
             ExifJpegBuilder B;
             ExifJpegLayout L;
             // The tag goes in with offset 0 first because its presence affects App1Len. Once the
             // length is known only the offset is replaced, which leaves the layout as measured.
             B.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x829A, 5, 1, 0));
             B.Build(&L);
             // Numerator in the 8 bytes after the TIFF data, denominator beyond.
             B.Tags.back().RawField = std::uint32_t(L.App1Len - 4);
             return B.Build();
         },
         KindExifJpeg, [](const ExifInfo& I) { EXPECT_EQ(I.Rec.Data->ExpTimeDen, 0); }},
        {"SegmentLengthZero",
         [] {
             ExifJpegBuilder B;
             // The length field counts its own two bytes, so 0 is below the smallest valid value
             // and any size derived by subtraction turns negative.
             B.App1LengthOverride = 0;
             return B.Build();
         },
         KindJpegNoThumb, nullptr},
        {"SegmentLengthCutsTheDateValues",
         [] {
             // The length field ends the segment inside IFD0's value area:
             // dates that lie beyond it must not be rewritten.
             ExifJpegBuilder B;
             ExifJpegLayout L;
             B.Build(&L);
             // DateTimeOfs - TiffPos is the date's offset in the TIFF data, 8 turns it into a
             // segment length, and 10 keeps only the first ten of the date's 20 bytes.
             B.App1LengthOverride = static_cast<std::uint16_t>(L.DateTimeOfs - L.TiffPos + 8 + 10);
             return B.Build();
         },
         KindJpegNoThumb, [](const ExifInfo& I) { EXPECT_EQ(I.ModDatePos, -1); }},
        {"OnlyTheMarkers",
         [] {
             std::vector<std::uint8_t> V(256, 0);
             V[0] = 0xFF;
             V[1] = 0xD8;
             V[2] = 0xFF;
             V[3] = 0xE1;
             return V;
         },
         KindJpegNoThumb, nullptr},
        {"ExifSignatureWithoutByteOrder",
         [] {
             std::vector<std::uint8_t> V = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f'};
             // The claimed segment ends at 4 + 65535 = 65539, so 70000 bytes hold all of it and
             // the file is not refused for being short.
             V.resize(70000, 0xFF);
             return V;
         },
         KindJpegNoThumb, nullptr},
    };
}

class ExifMalformedTest : public ExifFilesTest,
                          public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(ExifMalformedTest, FailsCleanly) {
    const MalformedCase& C = GetParam();
    const std::vector<std::uint8_t> Bytes = C.Make();

    // From memory, as the fuzz target reads it.
    ExifInfo Mem;
    // The position check below runs even when parsing returns false, so Mem needs defined values
    // beforehand.
    InitExifInfo(Mem);
    const bool Parsed = ParseExifBuffer(Bytes, Mem);
    ExpectSafeDatePositions(Mem);
    if (Parsed) {
        std::unique_ptr<std::uint8_t[]> Block;
        int Length = 0;
        GetExifThumbnail(Mem, Block, Length);
        // Block and length must agree: no block with a length, and no block of length 0.
        EXPECT_EQ(Block == nullptr, Length == 0);
    }

    // From disk.
    const std::string Path = Write("bad.jpg", Bytes);
    // The return value is true just for KindExifJpeg. Broken contents are not a reading error, so
    // Error stays false in every row.
    EXPECT_EQ(ReadExifHeader(Path, Info), C.Kind == KindExifJpeg);
    EXPECT_EQ(Info.Rec.Kind, C.Kind);
    EXPECT_FALSE(Info.Rec.Error);
    ExpectSafeDatePositions(Info);
    // Rows with nullptr hold an empty std::function, and calling one would throw.
    if (C.Check)
        C.Check(Info);
    // Both ways of reading must record the same positions for the same bytes.
    EXPECT_EQ(Info.ModDatePos, Mem.ModDatePos);
    EXPECT_EQ(Info.OrgDatePos, Mem.OrgDatePos);
    (void)LoadExifThumbnail(Path, Info);
}

// GoogleTest builds test names from Name, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ExifMalformedTest, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& P) { return std::string(P.param.Name); });

TEST_F(ExifFilesTest, ThumbnailPastTheSegmentGivesNoBlockAndNoImage) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    B.Build(&L);
    B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd1, 0x0201, 4, 1, std::uint32_t(L.App1Len - 100)));
    const std::string Path = Write("a.jpg", B);
    EXPECT_EQ(LoadExifThumbnail(Path, Info), nullptr);
    std::unique_ptr<std::uint8_t[]> Block;
    // Starts at -1 so that the 0 below proves the length was written and not just left alone.
    int Length = -1;
    GetExifThumbnail(Info, Block, Length);
    EXPECT_EQ(Block, nullptr);
    EXPECT_EQ(Length, 0);
}

// Real-camera samples: every file reads without a crash; every date
// position recorded holds a date text and its zero byte; the photos with a
// JPEG thumbnail give a decodable one.
TEST_F(ExifFilesTest, RealCameraSamplesGiveDatePositionsThatHoldDates) {
    const std::filesystem::path Corpus = CorpusDir();
    std::error_code Ec;
    // The error_code overload reports a missing folder as false instead of throwing, and the test
    // is then skipped.
    if (!std::filesystem::is_directory(Corpus, Ec))
        GTEST_SKIP() << "no sample photos at " << Corpus;
    int Files = 0, ExifPhotos = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Corpus, Ec)) {
        if (!Entry.is_regular_file() || Entry.path().extension() != ".jpg")
            continue;
        SCOPED_TRACE(Entry.path().string());
        ++Files;
        const std::vector<std::uint8_t> Bytes = ReadBytes(Entry.path().string());
        // This call also fills Info, so it has to come before the checks on Info below.
        std::unique_ptr<TJPEGImage> Thumb = LoadExifThumbnail(Entry.path().string(), Info);
        EXPECT_TRUE(Info.Rec.Kind == KindExifJpeg || Info.Rec.Kind == KindJpegNoThumb);
        ExpectSafeDatePositions(Info);
        for (std::int32_t Pos : {Info.ModDatePos, Info.OrgDatePos, Info.DigDatePos}) {
            if (Pos < 0)
                continue;
            // Recorded positions count from the TIFF header, so TiffPos is added to reach the byte
            // in the file. The ASSERT after it stops the test before Bytes[At + 19] could be read
            // past the end.
            const std::size_t At = std::size_t(Info.TiffPos) + std::size_t(Pos);
            ASSERT_LE(At + 20, Bytes.size());
            const std::string Text(Bytes.begin() + static_cast<std::ptrdiff_t>(At),
                                   Bytes.begin() + static_cast<std::ptrdiff_t>(At + 19));
            EXPECT_EQ(Bytes[At + 19], 0) << Text;
            // Only the colons at 4 and 13 are checked, which lets a blank date "    :  :     :  :
            // " pass as well.
            EXPECT_EQ(Text[4], ':') << Text;
            EXPECT_EQ(Text[13], ':') << Text;
        }
        if (Info.Rec.Kind == KindExifJpeg) {
            ++ExifPhotos;
            // A thumbnail is demanded only of photos directly in the sample folder; those in
            // subfolders may lack one.
            if (Entry.path().parent_path() == Corpus) {
                EXPECT_NE(Thumb, nullptr);
            }
        }
    }
    // Without these counts, a folder that holds no matching photo would pass with nothing checked.
    EXPECT_GT(Files, 0);
    EXPECT_GT(ExifPhotos, 0);
}

} // namespace
