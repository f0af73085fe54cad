// The two reading modes over a table of marker-chain layouts: which files
// each mode lists and why it leaves the others out, where the dates are
// found, and that a write after reading every EXIF JPEG changes only the
// date bytes. A file the thumbnail mode lists reads the same in both modes.
#include "exif/PhotoDates.h"
#include "exif/WriteBatch.h"
#include "platform/TJPEGImage.h"
#include "tests/exif/ExifTestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

namespace {

constexpr const char* BuilderDate = "2019:06:15 10:20:30";
const std::string T = "2024:02:29 23:58:07";

// A segment FF Marker LL LL whose data starts with Signature and is filled
// up to PayloadBytes with Fill.
std::vector<std::uint8_t> Segment(std::uint8_t Marker, const std::string& Signature,
                                  std::size_t PayloadBytes, std::uint8_t Fill = 'x') {
    std::vector<std::uint8_t> S =
        JpegSegment(Marker, std::max(PayloadBytes, Signature.size()), Fill);
    std::copy(Signature.begin(), Signature.end(), S.begin() + 4);
    return S;
}

std::vector<std::uint8_t> Icc(std::size_t Bytes) {
    return Segment(0xE2, std::string("ICC_PROFILE\0\1\1", 14), Bytes, 0);
}
std::vector<std::uint8_t> Xmp(std::size_t Bytes) {
    return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41), Bytes, ' ');
}
// Count empty COM segments (FF FE 00 02).
std::vector<std::uint8_t> Comments(int Count) {
    std::vector<std::uint8_t> V;
    for (int I = 0; I < Count; ++I)
        V.insert(V.end(), {0xFF, 0xFE, 0x00, 0x02});
    return V;
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> A, const std::vector<std::uint8_t>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

struct ChainCase {
    const char* Name;
    std::function<ExifJpegBuilder()> Make;
    TSkipReason Thumb; // None: the thumbnail mode lists it
    TSkipReason All;   // None: listed when reading every EXIF JPEG
    // Bytes changed after building (a broken SOI, ...).
    std::function<void(std::vector<std::uint8_t>&)> Spoil = nullptr;
};

void PrintTo(const ChainCase& C, std::ostream* Os) {
    *Os << C.Name;
}

ExifJpegBuilder With(std::function<void(ExifJpegBuilder&)> Set) {
    ExifJpegBuilder B;
    Set(B);
    return B;
}

using R = TSkipReason;

std::vector<ChainCase> ChainCases() {
    return {
        {"App0ThenApp1", [] { return With([](auto& B) { B.WithApp0 = true; }); }, R::None, R::None},
        {"LargeApp0PushesApp1Past64",
         [] {
             return With([](auto& B) {
                 B.WithApp0 = true;
                 B.App0Length = 200;
             });
         },
         R::ExifPast64, R::None},
        {"IccApp2BeforeApp1", [] { return With([](auto& B) { B.BeforeApp1 = Icc(3000); }); },
         R::ExifPast64, R::None},
        {"XmpApp1BeforeExifApp1", [] { return With([](auto& B) { B.BeforeApp1 = Xmp(300); }); },
         R::ExifPast64, R::None},
        {"ExifApp1BeforeXmpApp1", [] { return With([](auto& B) { B.AfterApp1 = Xmp(300); }); },
         R::None, R::None},
        {"NoThumbnail", [] { return With([](auto& B) { B.WithThumbnail = false; }); },
         R::NoThumbnail, R::None},
        {"UncompressedThumbnail", [] { return With([](auto& B) { B.ThumbCompression = 1; }); },
         R::NoThumbnail, R::None},
        {"ThumbnailThatDoesNotDecode",
         [] {
             return With([](auto& B) {
                 B.ThumbnailBytes = std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9};
             });
         },
         R::ThumbUndecodable, R::None},
        {"IccWithoutThumbnail",
         [] {
             return With([](auto& B) {
                 B.BeforeApp1 = Icc(500);
                 B.WithThumbnail = false;
             });
         },
         R::ExifPast64, R::None},
        // The thumbnail mode's byte search finds APP1 within 64 bytes whatever the
        // chain says, and such a file reads as that mode reads it.
        {"EarlierSegmentLengthRunsPastTheEndApp1Within64",
         [] { return With([](auto& B) { B.BeforeApp1 = {0xFF, 0xE2, 0xFF, 0xFF, 'x', 'x'}; }); },
         R::None, R::None},
        {"EarlierSegmentLengthRunsPastTheEnd",
         [] {
             return With([](auto& B) {
                 B.BeforeApp1 = Icc(200);
                 B.BeforeApp1[2] = B.BeforeApp1[3] = 0xFF;
             });
         },
         R::NoExif, R::NoExif},
        {"ExifSegmentLengthRunsPastTheEnd",
         [] { return With([](auto& B) { B.App1LengthOverride = 0xFFFF; }); }, R::Unreadable,
         R::Unreadable},
        {"ExifSegmentLengthRunsPastTheEndBehindIcc",
         [] {
             return With([](auto& B) {
                 B.BeforeApp1 = Icc(200);
                 B.App1LengthOverride = 0xFFFF;
             });
         },
         R::Unreadable, R::Unreadable},
        {"FillBytesBeforeApp1",
         [] { return With([](auto& B) {
                  B.BeforeApp1 = {0xFF, 0xFF, 0xFF};
              }); }, R::None, R::None},
        {"FillBytesBetweenIccAndApp1",
         [] {
             return With([](auto& B) { B.BeforeApp1 = Join(Icc(200), {0xFF, 0xFF, 0xFF, 0xFF}); });
         },
         R::ExifPast64, R::None},
        {"StandaloneMarkersBeforeApp1",
         [] {
             return With([](auto& B) {
                 B.BeforeApp1 = Join(Icc(100), {0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD7});
             });
         },
         R::ExifPast64, R::None},
        {"NoExifAtAll",
         [] {
             return With([](auto& B) {
                 // The APP1 "Exif" marker becomes a COM segment.
                 B.BeforeApp1 = Icc(100);
             });
         },
         R::NoExif, R::NoExif,
         [](std::vector<std::uint8_t>& F) {
             // The APP1 marker of the builder sits right behind the ICC
             // segment: 2 + 4 + 100.
             F[2 + 4 + 100 + 1] = 0xFE;
         }},
        {"SosBeforeApp1Within64",
         [] { return With([](auto& B) { B.BeforeApp1 = Segment(0xDA, "", 10, 0); }); }, R::None,
         R::None},
        {"SosBeforeApp1",
         [] { return With([](auto& B) { B.BeforeApp1 = Segment(0xDA, "", 100, 0); }); }, R::NoExif,
         R::NoExif},
        {"NoSoi", [] { return ExifJpegBuilder(); }, R::NotJpeg, R::NotJpeg,
         [](std::vector<std::uint8_t>& F) { F[1] = 0xD9; }},
        {"GarbageWhereAMarkerMustBe",
         [] { return With([](auto& B) {
                  B.BeforeApp1 = Join(Icc(100), {0x00, 0x11});
              }); },
         R::NoExif, R::NoExif},
        {"App1Is256thSegment", [] { return With([](auto& B) { B.BeforeApp1 = Comments(255); }); },
         R::ExifPast64, R::None},
        {"App1Is257thSegment", [] { return With([](auto& B) { B.BeforeApp1 = Comments(256); }); },
         R::NoExif, R::NoExif},
    };
}

// Empty when equal, else where the bytes first differ.
std::string FirstDifference(const std::vector<std::uint8_t>& A,
                            const std::vector<std::uint8_t>& B) {
    if (A.size() != B.size())
        return "length " + std::to_string(A.size()) + " vs " + std::to_string(B.size());
    const auto M = std::mismatch(A.begin(), A.end(), B.begin());
    if (M.first == A.end())
        return {};
    return "byte " + std::to_string(M.first - A.begin());
}

// Info reads in the thumbnail mode, AllInfo reads every EXIF JPEG.
class BothModesTest : public ExifFilesTest {
protected:
    void SetUp() override {
        ExifFilesTest::SetUp();
        InitExifInfo(AllInfo);
    }
    ExifInfo AllInfo;
};

class MarkerChainTest : public BothModesTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(MarkerChainTest, ListsDatesAndWriteInBothModes) {
    const ChainCase& C = GetParam();
    ExifJpegLayout L;
    std::vector<std::uint8_t> Bytes = C.Make().Build(&L);
    if (C.Spoil)
        C.Spoil(Bytes);
    const std::string Path = Write("photo.jpg", Bytes);

    TDatenOffset ThumbRec, AllRec;
    TDateTexts ThumbTexts, AllTexts;
    const bool ThumbListed =
        ReadPhotoFile(Path, Info, ThumbRec, ThumbTexts, nullptr, TExifMode::Thumbnail);
    EXPECT_EQ(ThumbListed, C.Thumb == R::None);
    EXPECT_EQ(Info.Skip, C.Thumb);
    const bool AllListed =
        ReadPhotoFile(Path, AllInfo, AllRec, AllTexts, nullptr, TExifMode::AllExif);
    EXPECT_EQ(AllListed, C.All == R::None);
    EXPECT_EQ(AllInfo.Skip, C.All);
    if (!AllListed)
        return;

    EXPECT_EQ(AllInfo.TiffPos, L.TiffPos);
    EXPECT_EQ(AllRec.OfsDateTime, L.DateTimeOfs);
    EXPECT_EQ(AllRec.OfsOriginal, L.DateTimeOriginalOfs);
    EXPECT_EQ(AllRec.OfsDigitized, L.DateTimeDigitizedOfs);
    EXPECT_EQ(AllTexts.Original, BuilderDate);
    EXPECT_EQ(AllTexts.DateTime, BuilderDate);
    EXPECT_EQ(AllTexts.Digitized, BuilderDate);
    if (ThumbListed) {
        // Exactly as the thumbnail mode reads it.
        EXPECT_EQ(AllInfo.Rec.Kind, Info.Rec.Kind);
        EXPECT_EQ(AllInfo.TiffPos, Info.TiffPos);
        EXPECT_EQ(AllInfo.App1Len, Info.App1Len);
        EXPECT_EQ(AllInfo.Rec.ThumbPos, Info.Rec.ThumbPos);
        EXPECT_EQ(AllInfo.Rec.ThumbLen, Info.Rec.ThumbLen);
        EXPECT_EQ(AllInfo.OrgFileDate, Info.OrgFileDate);
        EXPECT_EQ(AllRec.OfsDateTime, ThumbRec.OfsDateTime);
        EXPECT_EQ(AllRec.OfsOriginal, ThumbRec.OfsOriginal);
        EXPECT_EQ(AllRec.OfsDigitized, ThumbRec.OfsDigitized);
    } else {
        EXPECT_EQ(AllInfo.Rec.Kind, HasJpegThumbnail(AllInfo) ? KindExifJpeg : KindJpegNoThumb);
        EXPECT_EQ(AllInfo.OrgFileDate, ExifDateToFileDate(AllInfo.OrgDate));
    }

    // Golden byte diff: the original with T at the three offsets.
    std::vector<std::uint8_t> Expected = Bytes;
    for (const std::int64_t Ofs : {L.DateTimeOfs, L.DateTimeOriginalOfs, L.DateTimeDigitizedOfs})
        std::copy(T.begin(), T.end(), Expected.begin() + Ofs);
    TWriteBatch Batch(T, AllInfo);
    const std::size_t File = Batch.Write(AllRec);
    Batch.Finish();
    ASSERT_EQ(Batch.File(File).Result.Status, TWriteStatus::Written);
    EXPECT_EQ(FirstDifference(ReadBytes(Path), Expected), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, MarkerChainTest, ::testing::ValuesIn(ChainCases()),
                         [](const auto& P) { return std::string(P.param.Name); });

// The walk over bytes in memory, as the fuzz target runs it: a file of fill
// bytes or of tiny segments ends at its length or at the segment bound.
TEST(MarkerChainWalk, EndsOnFillBytesAndEndlessChains) {
    struct Row {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        TSkipReason Reason;
    };
    std::vector<std::uint8_t> Fill(100000, 0xFF);
    Fill[1] = 0xD8;
    const std::vector<Row> Rows = {
        {"Empty", {}, R::NotJpeg},
        {"SoiAlone", {0xFF, 0xD8}, R::NoExif},
        {"FillToTheEnd", Fill, R::NoExif},
        {"LengthFieldCutOff", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}, R::NoExif},
        {"LengthBelowTwo", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xE1}, R::NoExif},
        {"ExifSignatureCutOff", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x'}, R::NoExif},
        {"ExifSegmentTooShortForTheTiffHeader",
         {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0,
          'M',  'M',  0,    42,   0,    0,    0,   8,   0,   0,   0, 0},
         R::Unreadable},
        {"ExifWithoutByteOrder",
         Join({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x20, 'E', 'x', 'i', 'f', 0, 0, 'X', 'X'},
              std::vector<std::uint8_t>(40, 0)),
         R::Unreadable},
        {"ExifSignatureWithoutItsZeroBytes",
         Join({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x20, 'E', 'x', 'i', 'f', 'X', 'X', 'M', 'M'},
              std::vector<std::uint8_t>(40, 0)),
         R::NoExif},
    };
    for (const Row& Rw : Rows) {
        SCOPED_TRACE(Rw.Name);
        ExifInfo I;
        InitExifInfo(I);
        EXPECT_FALSE(ParseExifBuffer(Rw.Bytes, I, TExifMode::AllExif));
        EXPECT_EQ(I.Skip, Rw.Reason);
    }
}

// The real samples: every JPEG the thumbnail mode lists reads the same when every
// EXIF JPEG is read, and every date the wider reading finds is a date
// text at its offset.
TEST_F(BothModesTest, RealSamplesTheThumbnailModeListsReadTheSameInBothModes) {
    const std::filesystem::path Corpus = CorpusDir();
    std::error_code Ec;
    if (!std::filesystem::is_directory(Corpus, Ec))
        GTEST_SKIP() << "no sample photos at " << Corpus;
    int Thumb = 0, All = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Corpus, Ec)) {
        if (!Entry.is_regular_file() || Entry.path().extension() != ".jpg")
            continue;
        const std::string Path = Entry.path().string();
        SCOPED_TRACE(Path);
        TDatenOffset D, A;
        TDateTexts DT, AT;
        const bool InThumb = ReadPhotoFile(Path, Info, D, DT, nullptr, TExifMode::Thumbnail);
        const bool InAll = ReadPhotoFile(Path, AllInfo, A, AT, nullptr, TExifMode::AllExif);
        Thumb += InThumb;
        All += InAll;
        if (InThumb) {
            EXPECT_TRUE(InAll);
            EXPECT_EQ(A.OfsOriginal, D.OfsOriginal);
            EXPECT_EQ(A.OfsDateTime, D.OfsDateTime);
            EXPECT_EQ(A.OfsDigitized, D.OfsDigitized);
            EXPECT_EQ(AllInfo.Rec.Kind, Info.Rec.Kind);
        }
        if (!InAll)
            continue;
        const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
        for (const std::int32_t Ofs : {A.OfsOriginal, A.OfsDateTime, A.OfsDigitized}) {
            if (Ofs < 0)
                continue;
            ASSERT_LE(std::size_t(Ofs) + 20, Bytes.size());
            EXPECT_TRUE(IsDateField(std::span(Bytes).subspan(std::size_t(Ofs), 20)));
        }
    }
    EXPECT_GT(All, Thumb);
}

// exiftool, a reader written apart from this one, as the judge of which
// files have an EXIF segment: every JPEG whose EXIF segment it reads, among
// the layouts above and the real samples, is listed when every EXIF JPEG
// is read, and no other, but for the layouts where the walk departs from
// it on purpose. Where both read a date they agree; a date only exiftool
// reads is one whose storage the reader refuses to write in place (fewer
// than 20 bytes, ...). Skipped where exiftool is not installed.
TEST_F(BothModesTest, EveryJpegWhoseExifSegmentExiftoolReadsIsListed) {
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool is not installed";
    const std::string Cases = Dir + "/cases";
    std::filesystem::create_directories(Cases);
    for (const ChainCase& C : ChainCases()) {
        std::vector<std::uint8_t> Bytes = C.Make().Build();
        if (C.Spoil)
            C.Spoil(Bytes);
        ASSERT_TRUE(WriteBytes(Cases + "/" + C.Name + ".jpg", Bytes));
    }
    // exiftool searches on for the next marker where the walk, going by
    // segment lengths alone, stops; it has no bound on the segments; and it
    // stops at SOS or a bad length where the thumbnail mode's rule, kept in
    // both modes, finds APP1 by its bytes within the first 64.
    const std::vector<std::string> Departures = {"GarbageWhereAMarkerMustBe", "App1Is257thSegment",
                                                 "SosBeforeApp1Within64",
                                                 "EarlierSegmentLengthRunsPastTheEndApp1Within64"};
    std::string Folders = "'" + Cases + "'";
    std::error_code Ec;
    if (std::filesystem::is_directory(CorpusDir(), Ec))
        Folders += " '" + CorpusDir().string() + "'";

    // PATH, file type, byte order ("-" without an EXIF segment),
    // DateTimeOriginal, DateTime, DateTimeDigitized as stored ("-" when
    // absent).
    const std::string Command = "exiftool -q -q -m -n -r -ext jpg -T -filepath -FileType "
                                "-ExifByteOrder "
                                "-EXIF:DateTimeOriginal -EXIF:ModifyDate -EXIF:CreateDate " +
                                Folders;
    FILE* Pipe = ::popen(Command.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    std::string Out;
    char Chunk[4096];
    for (std::size_t N; (N = std::fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;)
        Out.append(Chunk, N);
    ASSERT_EQ(::pclose(Pipe), 0) << Command;

    std::istringstream Lines(Out);
    int Files = 0, WithExif = 0;
    for (std::string Line; std::getline(Lines, Line);) {
        std::vector<std::string> F;
        std::istringstream Fields(Line);
        for (std::string Field; std::getline(Fields, Field, '\t');)
            F.push_back(Field == "-" ? std::string() : Field);
        ASSERT_EQ(F.size(), 6u) << Line;
        SCOPED_TRACE(F[0]);
        ++Files;
        TDatenOffset Rec;
        TDateTexts Texts;
        const bool Listed = ReadPhotoFile(F[0], AllInfo, Rec, Texts, nullptr, TExifMode::AllExif);
        const bool ExiftoolReads = F[1] == "JPEG" && !F[2].empty();
        WithExif += ExiftoolReads;
        const std::string Name = std::filesystem::path(F[0]).stem().string();
        const bool Departs =
            F[0].rfind(Cases, 0) == 0 &&
            std::find(Departures.begin(), Departures.end(), Name) != Departures.end();
        if (!Departs) {
            EXPECT_EQ(Listed, ExiftoolReads) << "reason " << int(AllInfo.Skip);
        }
        if (!Listed || !ExiftoolReads)
            continue;
        const struct {
            const std::string& Ours;
            const TDateTagRefusal& Refusal;
            const std::string& Theirs;
        } Dates[] = {{Texts.Original, Rec.RefOriginal, F[3]},
                     {Texts.DateTime, Rec.RefDateTime, F[4]},
                     {Texts.Digitized, Rec.RefDigitized, F[5]}};
        for (const auto& D : Dates) {
            if (!D.Ours.empty() && !D.Theirs.empty()) {
                EXPECT_EQ(D.Ours, D.Theirs);
            } else if (!D.Theirs.empty()) {
                EXPECT_NE(D.Refusal.Why, TDateRefusal::None) << D.Theirs;
            }
        }
    }
    EXPECT_GE(Files, int(ChainCases().size()));
    EXPECT_GT(WithExif, 0);
}

} // namespace
