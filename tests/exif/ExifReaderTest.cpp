// The reader on files written by the fixture builder: main paths, the
// failure table, date positions and the values taken from entries.
#include "tests/exif/ExifTestFiles.h"

#include "platform/TJPEGImage.h"
#include "tests/support/LockHolder.h"
#include "tests/support/Unprivileged.h"
#include "util/MyFileUty.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

// The literal occupies 20 bytes, 19 characters and the terminating zero, which is the size of a
// stored EXIF date value. That is what lets a test below build a 20-byte string from it without
// reading past its end.
constexpr const char* BuilderDate = "2019:06:15 10:20:30";

// A bad offset gives the text "<outside>", which equals no expected value, so a wrong position
// fails as a plain mismatch rather than as a read past the vector. The sign is tested first
// because a negative offset cast to size_t would become a huge number.
std::string TextAt(const std::vector<std::uint8_t>& Bytes, std::int64_t Ofs, std::size_t N) {
    if (Ofs < 0 || std::size_t(Ofs) + N > Bytes.size())
        return "<outside>";
    return std::string(Bytes.begin() + Ofs, Bytes.begin() + Ofs + static_cast<std::ptrdiff_t>(N));
}

// Sets a file's last-write time to a local date and time.
void SetLocalMTime(const std::string& Path, int Y, int Mo, int D, int H, int Mi, int S) {
    std::tm Tm{};
    Tm.tm_year = Y - 1900;
    Tm.tm_mon = Mo - 1;
    Tm.tm_mday = D;
    Tm.tm_hour = H;
    Tm.tm_min = Mi;
    Tm.tm_sec = S;
    // With -1, mktime works out itself whether daylight saving time applies on that day. A fixed 0
    // would move a summer time by an hour in zones that have it, and the expected local times
    // would no longer match.
    Tm.tm_isdst = -1;
    const timespec Times[2] = {{std::mktime(&Tm), 0}, {std::mktime(&Tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

// Packs a local time as a DOS file date: years since 1980 from bit 25, then month, day, hour,
// minute and half the seconds. 2019-06-15 10:20:30 gives the date half 39<<9 | 6<<5 | 15 = 0x4ECF
// and the time half 10<<11 | 20<<5 | 15 = 0x528F. An odd second is rounded down, so the tests use
// even ones, and a year before 1980 does not fit.
std::uint32_t Dos(int Y, int Mo, int D, int H, int Mi, int S) {
    return (std::uint32_t(Y - 1980) << 25) | (std::uint32_t(Mo) << 21) | (std::uint32_t(D) << 16) |
           (std::uint32_t(H) << 11) | (std::uint32_t(Mi) << 5) | std::uint32_t(S / 2);
}

} // namespace

// ---- Main paths -----------------------------------------------------------

struct LayoutCase {
    const char* Name;
    bool BigEndian;
    bool WithApp0;
    std::size_t CommentBytes; // a COM segment before APP1 (0 = none)
};

// The fixture supplies the context Info that the reads fill, and the parameter describes the file
// to build.
class ExifLayoutTest : public ExifFilesTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ExifLayoutTest, FindsDatesAndThumbnailWhereTheBuilderPutThem) {
    const LayoutCase& C = GetParam();
    ExifJpegBuilder B;
    B.BigEndian = C.BigEndian;
    B.WithApp0 = C.WithApp0;
    if (C.CommentBytes)
        B.BeforeApp1 = JpegSegment(0xFE, C.CommentBytes, 'x');
    // Any value other than 1 will do here: 1 is what the reader reports when a file has no
    // orientation, so finding a 6 proves that the entry was read.
    B.Orientation = 6;
    ExifJpegLayout L;
    const std::vector<std::uint8_t> Bytes = B.Build(&L);
    const std::string Path = Write("photo.jpg", Bytes);

    ASSERT_TRUE(ReadExifHeader(Path, Info));
    EXPECT_EQ(Info.Rec.Kind, KindExifJpeg);
    EXPECT_FALSE(Info.Rec.Error);
    EXPECT_EQ(Info.BigEndian, C.BigEndian);
    EXPECT_EQ(Info.TiffPos, L.TiffPos);
    EXPECT_EQ(Info.App1Len, L.App1Len);
    // The reader keeps date and orientation positions relative to the TIFF header, while the
    // builder reports offsets from the start of the file. Hence the subtraction of TiffPos here
    // and its addition below, where the bytes themselves are looked up.
    EXPECT_EQ(Info.ModDatePos, L.DateTimeOfs - L.TiffPos);
    EXPECT_EQ(Info.OrgDatePos, L.DateTimeOriginalOfs - L.TiffPos);
    EXPECT_EQ(Info.DigDatePos, L.DateTimeDigitizedOfs - L.TiffPos);
    EXPECT_EQ(Info.OrientPos, L.OrientationFieldOfs - L.TiffPos);
    EXPECT_EQ(Info.Rec.Orientation, 6);
    // Twenty bytes are compared, so the zero after the text is checked as well. A write replaces
    // the text in place and relies on the whole field lying there.
    for (std::int32_t Pos : {Info.ModDatePos, Info.OrgDatePos, Info.DigDatePos})
        EXPECT_EQ(TextAt(Bytes, Info.TiffPos + Pos, 20), std::string(BuilderDate, 20));
    // Unlike the date positions, the thumbnail position counts from the start of the file, so it
    // is compared without TiffPos.
    EXPECT_EQ(Info.Rec.ThumbPos, L.ThumbOfs);
    EXPECT_EQ(Info.Rec.ThumbLen, L.ThumbLen);
    EXPECT_EQ(Info.ThumbComp, 6);
    EXPECT_EQ(Info.FileSize, static_cast<std::int32_t>(Bytes.size()));
    EXPECT_EQ(Info.Rec.Maker, "DATRELLE");
    EXPECT_EQ(Info.Rec.Model, "Test Camera");
    EXPECT_EQ(Info.OrgDate, (ExifDateTime{2019, 6, 15, 10, 20, 30, 0}));
    EXPECT_EQ(Info.ModDate, (ExifDateTime{2019, 6, 15, 10, 20, 30, 0}));
    EXPECT_EQ(Info.OrgFileDate, Dos(2019, 6, 15, 10, 20, 30));
    EXPECT_EQ(Info.ModFileDate, Dos(2019, 6, 15, 10, 20, 30));
    // The mask limits the check to the four flags this layout is about; other flags may be set or
    // clear without failing it.
    EXPECT_EQ(Info.Rec.Data->Flags & (EF_Make | EF_Model | EF_DateTime | EF_DateTimeOriginal),
              EF_Make | EF_Model | EF_DateTime | EF_DateTimeOriginal);
}

// The comment lengths place the APP1 marker. With 57 bytes it lands at 2 for SOI + 4 for the
// segment's marker and length + 57 = 63, the last position the search still accepts; the failure
// table holds the neighbour at 64.
INSTANTIATE_TEST_SUITE_P(Layouts, ExifLayoutTest,
                         ::testing::Values(LayoutCase{"MotorolaOrder", true, false, 0},
                                           LayoutCase{"IntelOrder", false, false, 0},
                                           LayoutCase{"Jfif16BeforeApp1", true, true, 0},
                                           LayoutCase{"App1MarkerAt63", false, false, 57},
                                           LayoutCase{"App0AndCommentBeforeApp1", true, true, 30}),
                         [](const auto& P) { return std::string(P.param.Name); });

// Byte order changes how numbers are stored but not how much room they take, so the positions must
// agree as well as the values. The extra tags cover text, SHORT, LONG and RATIONAL entries, since
// each number type is swapped in its own way.
TEST_F(ExifFilesTest, TheSamePhotoInMotorolaAndIntelOrderReadsTheSame) {
    ExifJpegBuilder B;
    B.Software = "@@PTVO0A";
    B.SubSecTime = "42";
    B.UserComment = "hello";
    B.Tags.push_back(ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 125));
    B.Tags.push_back(ExifTag::Short(ExifDir::Exif, 0x8827, {400}));
    B.Tags.push_back(ExifTag::Long(ExifDir::Exif, 0xA002, {4000}));
    ReadExifHeader(Write("mm.jpg", B), Info);
    // The second file needs a context of its own, because a read overwrites the one it is given
    // and the two results are compared afterwards.
    ExifInfo Other;
    InitExifInfo(Other);
    B.BigEndian = false;
    ReadExifHeader(Write("ii.jpg", B), Other);

    EXPECT_TRUE(Info.BigEndian);
    EXPECT_FALSE(Other.BigEndian);
    EXPECT_EQ(Info.Rec.Kind, Other.Rec.Kind);
    EXPECT_EQ(Info.ModDatePos, Other.ModDatePos);
    EXPECT_EQ(Info.OrgDatePos, Other.OrgDatePos);
    EXPECT_EQ(Info.DigDatePos, Other.DigDatePos);
    EXPECT_EQ(Info.Rec.ThumbPos, Other.Rec.ThumbPos);
    EXPECT_EQ(Info.Rec.ThumbLen, Other.Rec.ThumbLen);
    EXPECT_EQ(Info.Rec.MarkVersion, Other.Rec.MarkVersion);
    EXPECT_EQ(Info.Rec.SubSec, Other.Rec.SubSec);
    EXPECT_EQ(Info.Rec.Width, Other.Rec.Width);
    EXPECT_EQ(Info.Rec.Data->Flags, Other.Rec.Data->Flags);
    EXPECT_EQ(Info.Rec.Data->ExpTimeDen, Other.Rec.Data->ExpTimeDen);
    EXPECT_EQ(Info.Rec.Data->Iso, Other.Rec.Data->Iso);
    EXPECT_EQ(Info.Rec.Data->Comment, Other.Rec.Data->Comment);
    EXPECT_EQ(Info.OrgDate, Other.OrgDate);
}

TEST_F(ExifFilesTest, LoadsTheEmbeddedThumbnailAsADecodableJpeg) {
    ExifJpegBuilder B;
    B.ThumbWidth = 160;
    B.ThumbHeight = 120;
    // No header read comes first: LoadExifThumbnail takes the path and fills Info itself. The size
    // asked of the builder is then looked for in the decoded picture, which shows that the whole
    // thumbnail was handed over and not just its start.
    std::unique_ptr<TJPEGImage> Thumb = LoadExifThumbnail(Write("t.jpg", B), Info);
    ASSERT_NE(Thumb, nullptr);
    EXPECT_EQ(Thumb->Width(), 160);
    EXPECT_EQ(Thumb->Height(), 120);
    const TBitmap* Bmp = Thumb->Bitmap();
    ASSERT_NE(Bmp, nullptr);
    EXPECT_EQ(Bmp->Width(), 160);
}

TEST_F(ExifFilesTest, ThumbnailThatIsNotAJpegGivesNullButTheHeaderStillReads) {
    ExifJpegBuilder B;
    // These 300 bytes do not begin with FF D8, so decoding fails. The kind stays KindExifJpeg all
    // the same, because the header read goes by the thumbnail's entries and does not decode its
    // bytes.
    B.ThumbnailBytes = std::vector<std::uint8_t>(300, 0x55);
    const std::string Path = Write("t.jpg", B);
    EXPECT_EQ(LoadExifThumbnail(Path, Info), nullptr);
    EXPECT_EQ(Info.Rec.Kind, KindExifJpeg);
}

TEST_F(ExifFilesTest, GetExifThumbnailCopiesTheBytesAndFreesTheOldBlock) {
    ExifJpegBuilder B;
    ExifJpegLayout L;
    const std::vector<std::uint8_t> Bytes = B.Build(&L);
    ASSERT_TRUE(ReadExifHeader(Write("t.jpg", Bytes), Info));
    // The block starts out 4 bytes long and the length at -1, so both must be replaced for the
    // checks to hold. The bytes come from Info alone, which is why the header has to be read
    // before this call.
    auto Block = std::make_unique<std::uint8_t[]>(4);
    int Length = -1;
    GetExifThumbnail(Info, Block, Length);
    ASSERT_NE(Block, nullptr);
    ASSERT_EQ(Length, L.ThumbLen);
    EXPECT_TRUE(std::equal(Block.get(), Block.get() + Length, Bytes.begin() + L.ThumbOfs));
}

// ---- Kinds and the failure table ------------------------------------------

struct FailCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
};

// Most rows start from one good file and spoil a single thing, so a row that fails points at one
// check in the reader. The others ask the builder for a layout that the reader must turn down.
std::vector<FailCase> FailCases() {
    std::vector<FailCase> Cases;
    ExifJpegBuilder Good;
    ExifJpegLayout L;
    const std::vector<std::uint8_t> Base = Good.Build(&L);
    // Overwrites bytes of a copy of the good file without changing its length, so the offsets in L
    // stay valid for it. At plus the number of new bytes must not pass the end of Base.
    auto Mutated = [&](std::int64_t At, std::vector<std::uint8_t> Bytes) {
        std::vector<std::uint8_t> V = Base;
        std::copy(Bytes.begin(), Bytes.end(), V.begin() + At);
        return V;
    };
    Cases.push_back(
        {"FileOf255Bytes", std::vector<std::uint8_t>(Base.begin(), Base.begin() + 255)});
    Cases.push_back({"NoStartOfImage", Mutated(0, {0x00, 0x00})});
    // The 4 skips the marker FF E1 and the two length bytes and so reaches the signature. Only its
    // last letter changes; marker, length and TIFF data stay intact.
    Cases.push_back({"NoExifMark", Mutated(L.App1Pos + 4, {'E', 'x', 'i', 'x'})});
    Cases.push_back({"ByteOrderNeitherMMNorII", Mutated(L.TiffPos, {'M', 'I'})});
    Cases.push_back(
        {"SegmentLongerThanTheFile",
         std::vector<std::uint8_t>(Base.begin(), Base.begin() + L.TiffPos + L.App1Len - 1)});
    Cases.push_back({"PlainJpegWithoutExif", MakePlainJpeg()});
    {
        ExifJpegBuilder B;
        // One comment byte more than in the accepted layout: 2 + 4 + 58 = 64, just out of the
        // search's reach.
        B.BeforeApp1 = JpegSegment(0xFE, 58); // APP1 marker at 64
        Cases.push_back({"App1MarkerAt64", B.Build()});
    }
    {
        ExifJpegBuilder B;
        B.WithApp0 = true;
        B.App0Length = 300; // a large APP0 pushes APP1 out of the searched bytes
        Cases.push_back({"App1BehindLargeApp0", B.Build()});
    }
    {
        ExifJpegBuilder B;
        B.WithIfd1 = false;
        Cases.push_back({"NoIfd1", B.Build()});
    }
    {
        ExifJpegBuilder B;
        // IFD1 and the thumbnail's position are still there, but without the length entry the
        // reader cannot tell where the picture ends, so it treats the file like one that has no
        // IFD1.
        B.Omit.push_back({ExifDir::Ifd1, 0x0202});
        Cases.push_back({"NoThumbnailLength", B.Build()});
    }
    {
        ExifJpegBuilder B;
        B.ThumbCompression = 1;
        Cases.push_back({"UncompressedThumbnail", B.Build()});
    }
    return Cases;
}

class ExifFailTest : public ExifFilesTest, public ::testing::WithParamInterface<FailCase> {};

// These files are readable but give no usable thumbnail, so Error stays false and the dates come
// from the file system. That sets them apart from a file that could not be opened at all, which
// has Error set.
TEST_P(ExifFailTest, IsKindTwoWithTheFileTimesAndSize) {
    const FailCase& C = GetParam();
    const std::string Path = Write("f.jpg", C.Bytes);
    SetLocalMTime(Path, 2015, 5, 5, 12, 34, 56);
    EXPECT_FALSE(ReadExifHeader(Path, Info));
    EXPECT_EQ(Info.Rec.Kind, KindJpegNoThumb);
    EXPECT_FALSE(Info.Rec.Error);
    EXPECT_EQ(Info.ModFileDate, Dos(2015, 5, 5, 12, 34, 56));
    // The last-write time was set to a known value above, but utimensat cannot set a creation
    // time. The expected value is therefore asked of GetFileDates, not written down as a constant.
    std::uint32_t Created = 0, Written = 0;
    GetFileDates(Path, Created, Written);
    EXPECT_EQ(Info.OrgFileDate, Created);
    EXPECT_EQ(Info.FileSize, static_cast<std::int32_t>(C.Bytes.size()));
    EXPECT_EQ(LoadExifThumbnail(Path, Info), nullptr);
}

// The row names become test names, so they have to be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Failures, ExifFailTest, ::testing::ValuesIn(FailCases()),
                         [](const auto& P) { return std::string(P.param.Name); });

// The same valid EXIF bytes are written under each name, so a difference in the result can come
// from the extension alone. Case does not matter, and the size is filled in even for a file that
// is not parsed.
TEST_F(ExifFilesTest, ExtensionDecidesWhetherTheFileIsParsed) {
    const std::vector<std::uint8_t> Bytes = ExifJpegBuilder().Build();
    struct {
        const char* Name;
        std::uint8_t Kind;
        bool Result;
    } Cases[] = {{"a.JPG", KindExifJpeg, true}, {"a.jpeg", KindExifJpeg, true},
                 {"a.jfif", 16, false},         {"a.htm", KindHtml, false},
                 {"a.xyz", KindUnknown, false}, {"noextension", KindUnknown, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Write(C.Name, Bytes);
        EXPECT_EQ(ReadExifHeader(Path, Info), C.Result);
        EXPECT_EQ(Info.Rec.Kind, C.Kind);
        EXPECT_EQ(Info.FileSize, static_cast<std::int32_t>(Bytes.size()));
        if (!C.Result) {
            // The rows before the unparsed ones leave real positions in the shared Info. A -1 here
            // shows that they are cleared even when the file's contents are never looked at.
            EXPECT_EQ(Info.ModDatePos, -1);
        }
    }
}

// The kind set from the extension stays, because no content was seen that could change it to
// KindJpegNoThumb. Callers tell the two situations apart by Error.
TEST_F(ExifFilesTest, MissingJpegSetsErrorAndKeepsKindOne) {
    EXPECT_FALSE(ReadExifHeader(PathOf("missing.jpg"), Info));
    EXPECT_EQ(Info.Rec.Kind, KindJpeg);
    EXPECT_TRUE(Info.Rec.Error);
    EXPECT_EQ(LoadExifThumbnail(PathOf("missing.jpg"), Info), nullptr);
}

// Files the reader cannot open say why, so a scan can name the true
// reason instead of calling them photos without a thumbnail.
TEST_F(ExifFilesTest, AFileThatCannotBeOpenedKeepsTheReason) {
    const std::string Locked = Write("locked.jpg", ExifJpegBuilder());
    const std::string Fifo = PathOf("fifo.jpg");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0644), 0);
    const std::string Good = Write("good.jpg", ExifJpegBuilder());
    TLockHolder Holder(Locked, O_RDWR, TLockHolder::Lockf());
    // Without a held lock the first row would simply read a good photo, so the test stops here
    // rather than go on. Holder lives to the end of the test and so covers the loop below.
    ASSERT_TRUE(Holder.Held());
    struct {
        std::string Path;
        int Error;
        std::string Text;
    } Cases[] = {
        {Locked, EWOULDBLOCK, "locked by another program"},
        {Fifo, EINVAL, "not a regular file"},
        {PathOf("missing.jpg"), ENOENT, std::strerror(ENOENT)},
        {Good, 0, ""},
    };
    // The FIFO row also guards against hanging: a plain blocking open for reading would wait for a
    // writer that never comes. The good file is last on purpose, since it shows that the code and
    // text of an earlier failure are cleared by a read that succeeds.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(ReadExifHeader(C.Path, Info), C.Error == 0);
        EXPECT_EQ(Info.ReadError, C.Error);
        EXPECT_EQ(Info.ReadErrorText, C.Text);
    }

    // A file its owner may not read, as an unprivileged user (root reads it).
    const std::string Closed = Write("closed.jpg", ExifJpegBuilder());
    ASSERT_TRUE(HandToUnprivileged(Dir));
    // The directory must let the other user pass through. Otherwise EACCES could come from the
    // directory and not from the file, and the check would succeed for the wrong reason.
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Closed.c_str(), 0), 0);
    // The lambda runs in a child process, where a failed EXPECT would not reach this test. It
    // therefore returns its verdict as a number, 0 for the expected refusal and 1 for anything
    // else, and a negative result means that the child could not be run.
    const int Result = RunUnprivileged([&] {
        ExifInfo Own;
        InitExifInfo(Own);
        return !ReadExifHeader(Closed, Own) && Own.ReadError == EACCES &&
                       Own.ReadErrorText == std::strerror(EACCES)
                   ? 0
                   : 1;
    });
    if (Result < 0)
        GTEST_SKIP() << "cannot run a child process as an unprivileged user here";
    EXPECT_EQ(Result, 0);
}

TEST_F(ExifFilesTest, ContextWithoutBufferReadsNothing) {
    ExifInfo Empty;
    // The 9 is a leftover to be wiped: the read fails for want of a buffer, yet still resets the
    // kind, so a caller does not see the previous file's kind. After DoneExifInfo the context is
    // back in that state, and the last read shows that it fails in the same way.
    Empty.Rec.Kind = 9;
    EXPECT_FALSE(ReadExifHeader(Write("a.jpg", ExifJpegBuilder()), Empty));
    EXPECT_EQ(Empty.Rec.Kind, KindNone);
    InitExifInfo(Empty);
    DoneExifInfo(Empty);
    EXPECT_EQ(Empty.Buf, nullptr);
    EXPECT_EQ(Empty.Rec.Data, nullptr);
    EXPECT_FALSE(ReadExifHeader(Write("b.jpg", ExifJpegBuilder()), Empty));
}

// ---- Dates and their repair -----------------------------------------------

TEST_F(ExifFilesTest, AbsentDateTimeOriginalIsRepairedFromTheCreationTime) {
    ExifJpegBuilder B;
    B.DateTimeOriginal.reset();
    const std::string Path = Write("a.jpg", B);
    ASSERT_TRUE(ReadExifHeader(Path, Info));
    EXPECT_EQ(Info.OrgDatePos, -1);
    EXPECT_NE(Info.DigDatePos, -1);
    std::uint32_t Created = 0, Written = 0;
    GetFileDates(Path, Created, Written);
    // The expected value takes the reader's own route, from file date to EXIF date and back,
    // because the creation time is not known in advance.
    ExifDateTime Expected;
    FileDateToExifDate(Created, Expected);
    EXPECT_EQ(Info.OrgDate, Expected);
    EXPECT_EQ(Info.OrgFileDate, ExifDateToFileDate(Expected));
    EXPECT_EQ(Info.Rec.Data->Flags & EF_DateTimeOriginal, 0);
}

// A date of zeros still occupies a proper 20-byte field, so a new date can be written over it and
// the position is kept. Only the value is replaced, by the last-write time, and the intact
// DateTimeOriginal is left as it is.
TEST_F(ExifFilesTest, ZeroDateTimeIsRepairedFromTheLastWriteTimeButKeepsItsPosition) {
    ExifJpegBuilder B;
    B.DateTime = "0000:00:00 00:00:00";
    ExifJpegLayout L;
    const std::string Path = Write("a.jpg", B, &L);
    SetLocalMTime(Path, 2011, 11, 11, 11, 11, 10);
    ASSERT_TRUE(ReadExifHeader(Path, Info));
    EXPECT_EQ(Info.ModDatePos, L.DateTimeOfs - L.TiffPos);
    EXPECT_EQ(Info.ModDate, (ExifDateTime{2011, 11, 11, 11, 11, 10, 0}));
    EXPECT_EQ(Info.ModFileDate, Dos(2011, 11, 11, 11, 11, 10));
    EXPECT_EQ(Info.OrgDate, (ExifDateTime{2019, 6, 15, 10, 20, 30, 0}));
}

// The date is plausible enough to escape repair, so its day stays 31 in OrgDate. The conversion to
// a file date does notice the impossible day and gives 0, which callers must expect even when the
// text was read.
TEST_F(ExifFilesTest, ImpossibleDateThatPassesTheBadTestGivesDosZero) {
    ExifJpegBuilder B;
    B.DateTimeOriginal = "2019:04:31 10:00:00"; // April has 30 days
    ASSERT_TRUE(ReadExifHeader(Write("a.jpg", B), Info));
    EXPECT_EQ(Info.OrgDate.Day, 31);
    EXPECT_EQ(Info.OrgFileDate, 0u);
}

// A date position is recorded only when 19 characters and a zero byte can
// be rewritten there without touching anything outside the date value. A
// refused one says why, so a write can report the field it leaves alone.
struct MendCase {
    const char* Name;
    std::function<ExifTag(std::uint32_t TiffBytes)> Make;
    bool Recorded;
    TDateRefusal Why; // when not recorded
    std::uint16_t Typ;
    std::uint32_t Count;
};

class ExifDatePositionTest : public ExifFilesTest,
                             public ::testing::WithParamInterface<MendCase> {};

TEST_P(ExifDatePositionTest, DateTimeRecordedOnlyWhenSafeToRewrite) {
    const MendCase& C = GetParam();
    for (const std::uint16_t Tag : {0x0132, 0x9003, 0x9004}) {
        const ExifDir InDir = Tag == 0x0132 ? ExifDir::Ifd0 : ExifDir::Exif;
        SCOPED_TRACE(Tag);
        ExifJpegBuilder B;
        // A raw entry holds just its type, count and value or offset, with no data stored
        // elsewhere. Swapping it for another raw entry therefore keeps the layout, and the size
        // learned here stays true for the file built below; the assertion after the second build
        // checks this.
        B.Tags.push_back(ExifTag::Raw(InDir, Tag, 2, 20, 0)); // learn the layout first
        ExifJpegLayout L;
        B.Build(&L);
        // The segment length counts its own 2 bytes and the 6 of the signature; what remains is
        // the TIFF data, the range in which offsets are valid.
        const std::uint32_t TiffBytes = L.App1Len - 8u;
        ExifTag T = C.Make(TiffBytes);
        T.Dir = InDir;
        T.Tag = Tag;
        B.Tags = {T};
        const std::vector<std::uint8_t> Bytes = B.Build(&L);
        ASSERT_EQ(L.App1Len - 8u, TiffBytes) << "the case changed the layout";
        ReadExifHeader(Write("a.jpg", Bytes), Info);
        const std::int32_t Pos = Tag == 0x0132   ? Info.ModDatePos
                                 : Tag == 0x9003 ? Info.OrgDatePos
                                                 : Info.DigDatePos;
        const TDateTagRefusal& Refusal = Tag == 0x0132   ? Info.ModDateRefusal
                                         : Tag == 0x9003 ? Info.OrgDateRefusal
                                                         : Info.DigDateRefusal;
        if (C.Recorded) {
            // The TIFF header takes the first 8 bytes, so no value can start before that. The sum
            // below is done in 64 bits so that a large position cannot wrap round and pass.
            EXPECT_GE(Pos, 8);
            EXPECT_LE(std::uint64_t(Pos) + 20, TiffBytes);
            EXPECT_EQ(Refusal, TDateTagRefusal{});
        } else {
            EXPECT_EQ(Pos, -1);
            EXPECT_EQ(Refusal.Why, C.Why);
            EXPECT_EQ(Refusal.Typ, C.Typ);
            EXPECT_EQ(Refusal.Count, C.Count);
        }
        // The other two fields are untouched by this one's refusal.
        for (const TDateTagRefusal* Other :
             {&Info.ModDateRefusal, &Info.OrgDateRefusal, &Info.DigDateRefusal}) {
            // Refusal refers to a member of Info, so comparing addresses picks out the field under
            // test and leaves the other two.
            if (Other != &Refusal) {
                EXPECT_EQ(Other->Why, TDateRefusal::None);
            }
        }
    }
}

// With N bytes of TIFF data, offset N-20 ends exactly at N and N-19 ends one byte past it. The
// huge values test the arithmetic: 0xFFFFFFF0 + 20 wraps to 4 in 32 bits and would look as if it
// were inside. Ten SHORTs also fill 20 bytes, but the type alone rules them out. The refusal
// carries the type and count as stored, so a report can quote them.
INSTANTIATE_TEST_SUITE_P(
    Mend, ExifDatePositionTest,
    ::testing::Values(
        MendCase{"LastTwentyBytesOfTheSegment",
                 [](std::uint32_t N) { return ExifTag::Raw(ExifDir::Ifd0, 0, 2, 20, N - 20); },
                 true, TDateRefusal::None, 0, 0},
        MendCase{"OneByteBeyondTheSegment",
                 [](std::uint32_t N) { return ExifTag::Raw(ExifDir::Ifd0, 0, 2, 20, N - 19); },
                 false, TDateRefusal::Outside, 2, 20},
        MendCase{"OffsetNearFourGigabytes",
                 [](std::uint32_t) { return ExifTag::Raw(ExifDir::Ifd0, 0, 2, 20, 0xFFFFFFF0); },
                 false, TDateRefusal::Outside, 2, 20},
        MendCase{"CountNearFourGigabytes",
                 [](std::uint32_t) { return ExifTag::Raw(ExifDir::Ifd0, 0, 2, 0xFFFFFFF0, 16); },
                 false, TDateRefusal::Outside, 2, 0xFFFFFFF0},
        MendCase{"TypeShortCountTen",
                 [](std::uint32_t) { return ExifTag::Raw(ExifDir::Ifd0, 0, 3, 10, 16); }, false,
                 TDateRefusal::NotAscii, 3, 10},
        MendCase{"TypeUndefinedCountTwenty",
                 [](std::uint32_t) { return ExifTag::Raw(ExifDir::Ifd0, 0, 7, 20, 16); }, false,
                 TDateRefusal::NotAscii, 7, 20},
        // As a real Kodak camera stores DateTimeOriginal.
        MendCase{"AsciiCountNineteen",
                 [](std::uint32_t) { return ExifTag::Raw(ExifDir::Ifd0, 0, 2, 19, 16); }, false,
                 TDateRefusal::Short, 2, 19},
        MendCase{"AsciiInsideTheEntry",
                 [](std::uint32_t) { return ExifTag::Raw(ExifDir::Ifd0, 0, 2, 4, 0x32303139); },
                 false, TDateRefusal::Inline, 2, 4}),
    [](const auto& P) { return std::string(P.param.Name); });

TEST(TiffTypeNameTest, NamesTheTwelveTypesAndNothingElse) {
    EXPECT_STREQ(TiffTypeName(2), "ASCII");
    EXPECT_STREQ(TiffTypeName(3), "SHORT");
    EXPECT_STREQ(TiffTypeName(7), "UNDEFINED");
    EXPECT_STREQ(TiffTypeName(12), "DOUBLE");
    // Callers must expect null for a type outside 1 to 12, since the number may come straight from
    // a damaged file.
    EXPECT_EQ(TiffTypeName(0), nullptr);
    EXPECT_EQ(TiffTypeName(13), nullptr);
}

// The time-zone texts of the three dates are recorded under the same rule
// as the dates, for the 7 bytes of "+HH:MM" and its zero byte.
TEST_F(ExifFilesTest, ZonePositionsAreRecordedOnlyForSevenAsciiBytesInsideTheSegment) {
    const std::uint16_t Tags[3] = {0x9010, 0x9011, 0x9012};
    const auto Positions = [this] {
        return std::vector<std::int32_t>{Info.ModZonePos, Info.OrgZonePos, Info.DigZonePos};
    };
    for (bool BigEndian : {true, false}) {
        SCOPED_TRACE(BigEndian);
        ExifJpegBuilder B;
        B.BigEndian = BigEndian;
        // The middle tag gets a different text from its neighbours, so positions recorded under
        // the wrong date would show up in the text comparison below.
        for (std::uint16_t Tag : Tags)
            B.Tags.push_back(
                ExifTag::Ascii(ExifDir::Exif, Tag, Tag == 0x9011 ? "+09:00" : "-05:30"));
        ExifJpegLayout L;
        const std::vector<std::uint8_t> Bytes = B.Build(&L);
        ASSERT_TRUE(ReadExifHeader(Write("a.jpg", Bytes), Info));
        for (int I = 0; I < 3; ++I) {
            SCOPED_TRACE(Tags[I]);
            std::int64_t Ofs = -1;
            for (const ExifJpegLayout::Placed& P : L.Tags)
                if (P.Tag == Tags[I])
                    Ofs = P.ValueOfs;
            EXPECT_EQ(Positions()[std::size_t(I)], Ofs - L.TiffPos);
            EXPECT_EQ(TextAt(Bytes, Ofs, 7), std::string(I == 1 ? "+09:00" : "-05:30") + '\0');
        }
    }

    // Absent, the wrong count or type, outside the segment, or in IFD0.
    ExifJpegBuilder Probe;
    // As with the dates, a raw entry is used to learn the size of the TIFF data. The raw rows
    // below hold a single entry of the same kind, so their files have that size too.
    Probe.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9010, 2, 7, 0));
    ExifJpegLayout L;
    Probe.Build(&L);
    const std::uint32_t TiffBytes = L.App1Len - 8u;
    const std::vector<std::vector<ExifTag>> Refused = {
        {},
        {ExifTag::Ascii(ExifDir::Exif, 0x9010, "+09:00 ")},
        {ExifTag::Ascii(ExifDir::Exif, 0x9011, "+09:0")},
        {ExifTag::Undefined(ExifDir::Exif, 0x9012, std::string("+09:00\0", 7))},
        {ExifTag::Raw(ExifDir::Exif, 0x9010, 2, 7, TiffBytes - 6)},
        {ExifTag::Raw(ExifDir::Exif, 0x9011, 2, 7, 0xFFFFFFF0)},
        {ExifTag::Ascii(ExifDir::Ifd0, 0x9012, "+09:00")},
    };
    // A refused zone does not make the read fail. The positions left in Info by the files above
    // must also be gone, which the first row, with no zone at all, shows by itself.
    for (std::size_t K = 0; K < Refused.size(); ++K) {
        SCOPED_TRACE(K);
        ExifJpegBuilder B;
        B.Tags = Refused[K];
        ASSERT_TRUE(ReadExifHeader(Write("b.jpg", B), Info));
        EXPECT_EQ(Positions(), (std::vector<std::int32_t>{-1, -1, -1}));
    }
    // The last 7 bytes of the segment still count.
    ExifJpegBuilder Edge;
    // TiffBytes - 7 is the last offset that leaves room for seven bytes; the refused row at
    // TiffBytes - 6 would end one byte past the segment.
    Edge.Tags.push_back(ExifTag::Raw(ExifDir::Exif, 0x9010, 2, 7, TiffBytes - 7));
    ASSERT_TRUE(ReadExifHeader(Write("c.jpg", Edge), Info));
    EXPECT_EQ(Info.ModZonePos, std::int32_t(TiffBytes - 7));
}

// Reading a date and being able to rewrite it are judged separately. A count of 19 leaves no room
// for the full text and its zero byte, so the position is refused, but the date is still parsed,
// with the single digit 0 as its seconds, and its flag is set.
TEST_F(ExifFilesTest, RejectedDatePositionStillParsesTheDateText) {
    ExifJpegBuilder B;
    B.DateTime.reset();
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0132, "2018:01:02 03:04:0", 19));
    ASSERT_TRUE(ReadExifHeader(Write("a.jpg", B), Info));
    EXPECT_EQ(Info.ModDatePos, -1);
    EXPECT_EQ(Info.ModDate, (ExifDateTime{2018, 1, 2, 3, 4, 0, 0}));
    EXPECT_NE(Info.Rec.Data->Flags & EF_DateTime, 0);
}

TEST_F(ExifFilesTest, DateSegmentWithLengthBelowEightRecordsNoPosition) {
    ExifJpegBuilder B;
    // A length of 6 is less than the 8 bytes that come off it to get the TIFF size. Unsigned, 6 -
    // 8 would wrap to almost 4 GB and let any position pass as inside.
    B.App1LengthOverride = 6;
    ReadExifHeader(Write("a.jpg", B), Info);
    EXPECT_EQ(Info.ModDatePos, -1);
    EXPECT_EQ(Info.Rec.Kind, KindJpegNoThumb);
}

// A scan reuses one context for many files, so each read has to clear what the last one left. The
// first files fill as many fields as possible, and the later ones lack them, so a leftover value
// shows up.
TEST_F(ExifFilesTest, SecondReadNeverShowsTheFirstFilesValues) {
    ExifJpegBuilder Full;
    Full.Orientation = 8;
    Full.Software = "@@PTVO10";
    Full.SubSecTime = "7";
    Full.UserComment = "first";
    Full.Tags.push_back(ExifTag::Long(ExifDir::Exif, 0xA002, {800}));
    Full.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+09:00"));
    ASSERT_TRUE(ReadExifHeader(Write("a.jpg", Full), Info));
    ASSERT_EQ(Info.Rec.MarkVersion, 16);
    ASSERT_NE(Info.OrgZonePos, -1);

    ExifJpegBuilder Bare;
    Bare.Make.clear();
    Bare.Model.clear();
    Bare.DateTime.reset();
    Bare.DateTimeOriginal.reset();
    Bare.DateTimeDigitized.reset();
    // Full now stores a date with a count of 19, so that a refusal is on record before the bare
    // file is read. Without this step the check for an empty refusal would prove nothing.
    Full.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9003, "2018:01:02 03:04:0", 19));
    ASSERT_TRUE(ReadExifHeader(Write("a2.jpg", Full), Info));
    ASSERT_EQ(Info.OrgDateRefusal.Why, TDateRefusal::Short);
    ReadExifHeader(Write("b.jpg", Bare), Info);
    EXPECT_EQ(Info.OrgDateRefusal, TDateTagRefusal{});
    EXPECT_EQ(Info.ModDatePos, -1);
    EXPECT_EQ(Info.OrgDatePos, -1);
    EXPECT_EQ(Info.DigDatePos, -1);
    EXPECT_EQ(Info.OrgZonePos, -1);
    EXPECT_EQ(Info.OrientPos, -1);
    EXPECT_EQ(Info.Rec.Orientation, 1);
    EXPECT_EQ(Info.Rec.MarkVersion, 0);
    EXPECT_EQ(Info.Rec.SubSec, 0);
    EXPECT_EQ(Info.Rec.Width, 0);
    EXPECT_EQ(Info.Rec.Maker, "");
    EXPECT_EQ(Info.Rec.Data->Comment, "");
    EXPECT_EQ(Info.Rec.Data->Flags, 0);

    // A JPEG without EXIF ends the parse early, before new positions are found, so the zeros here
    // must come from the reset. The paths without a file then do the same for the size.
    ReadExifHeader(Write("c.jpg", MakePlainJpeg()), Info);
    EXPECT_EQ(Info.TiffPos, 0);
    EXPECT_EQ(Info.Rec.ThumbPos, 0);

    ReadExifHeader(PathOf("missing.png"), Info);
    EXPECT_EQ(Info.FileSize, 0);
    ReadExifHeader(PathOf("missing.jpg"), Info);
    EXPECT_EQ(Info.FileSize, 0);
}

// ---- Values taken from entries --------------------------------------------

TEST_F(ExifFilesTest, MakeAndModelAreCutAtZeroAndTrimmed) {
    struct {
        std::string Raw;
        std::string Expected;
    } Cases[] = {{std::string("Canon\0\0  ", 9), "Canon"},
                 {"   ", " "},
                 {"NIKON   ", "NIKON"},
                 {std::string("\0abc", 4), ""}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expected);
        ExifJpegBuilder B;
        B.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x010F, C.Raw));
        B.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0110, C.Raw));
        ReadExifHeader(Write("a.jpg", B), Info);
        EXPECT_EQ(Info.Rec.Maker, C.Expected);
        EXPECT_EQ(Info.Rec.Model, C.Expected);
    }
}

// The texts go to tags 0x9290, 0x9291 and so on, and the first one above zero wins, so "-3" is
// passed over for "4". Leading spaces are skipped and reading stops at the first non-digit. The
// two long numbers are 1000 times 2^32 and 2^64: both would wrap to 0 in an integer of that width,
// so the limit has to be applied while the digits are read.
TEST_F(ExifFilesTest, SubSecTakesTheFirstNonZeroValueUpTo999) {
    struct {
        std::vector<std::string> Texts; // SubSecTime, SubSecTimeOriginal, ...
        int Expected;
    } Cases[] = {{{"05"}, 5},
                 {{"1234"}, 999},
                 {{"0", "50"}, 50},
                 {{"12", "50"}, 12},
                 {{" 7x"}, 7},
                 {{"-3", "4"}, 4},
                 {{"abc"}, 0},
                 // Far past 32 bits: still at most 999, never wrapped to a small value.
                 {{"4294967296000"}, 999},
                 {{"18446744073709551616"}, 999}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expected);
        ExifJpegBuilder B;
        for (std::size_t I = 0; I < C.Texts.size(); ++I)
            B.Tags.push_back(
                ExifTag::Ascii(ExifDir::Exif, static_cast<std::uint16_t>(0x9290 + I), C.Texts[I]));
        ReadExifHeader(Write("a.jpg", B), Info);
        EXPECT_EQ(Info.Rec.SubSec, C.Expected);
    }
}

// At most two characters after the mark count as the version, in hexadecimal: "0A" is 10, and "
// ff" gives 15 rather than 255 because the space uses up one of them. Text that is not
// hexadecimal, or no text at all, gives 0, the same as a file without the mark.
TEST_F(ExifFilesTest, SoftwareMarkGivesItsHexVersion) {
    struct {
        std::string Software;
        int Expected;
    } Cases[] = {{std::string("@@PTVO0A\0", 9), 10},
                 {std::string("@@PTVO1\0", 8), 1},
                 {"@@PTVO ff", 15},
                 {"@@PTVOzz", 0},
                 {"@@PTVO", 0},
                 {"Other 2.0", 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Software);
        ExifJpegBuilder B;
        B.Tags.push_back(ExifTag::Ascii(ExifDir::Ifd0, 0x0131, C.Software));
        ReadExifHeader(Write("a.jpg", B), Info);
        EXPECT_EQ(Info.Rec.MarkVersion, C.Expected);
    }
}

// The first 8 bytes name the character set and are not part of the text; an unknown name gives an
// empty comment. A carriage return becomes 0x17 and a line feed is dropped, so a CR LF pair leaves
// one mark. The text ends at a zero byte, which is why two-byte text stops after its first letter.
TEST_F(ExifFilesTest, UserCommentTurnsLineBreaksInto0x17) {
    // One expected text is split into two literals because \x takes in all the hex digits that
    // follow it: written in one piece, the b and c would become part of the escape.
    struct {
        std::string Raw; // whole UNDEFINED value
        std::string Expected;
    } Cases[] = {
        {std::string("ASCII\0\0\0line one\r\nline two", 26), "line one\x17line two"},
        {std::string("ASCII\0\0\0a\rb\nc\0d", 15), "a\x17"
                                                   "bc"},
        {std::string("\0\0\0\0\0\0\0\0plain", 13), "plain"},
        {std::string("UNICODE\0h\0i\0", 12), "h"},
        {std::string("XYZ\0\0\0\0\0text", 12), ""},
        {std::string("ASCII\0\0\0", 8), ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expected);
        ExifJpegBuilder B;
        B.Tags.push_back(ExifTag::Undefined(ExifDir::Exif, 0x9286, C.Raw));
        ReadExifHeader(Write("a.jpg", B), Info);
        EXPECT_EQ(Info.Rec.Data->Comment, C.Expected);
    }
}

// Several values are larger than the field that receives them and keep only their low bits:
// 0x10028 becomes 0x28 and the width 0x12345 becomes 0x2345. Of two ISO values the first is taken.
// The flags are compared as a whole, so a flag set without its entry fails too.
TEST_F(ExifFilesTest, CameraValuesAndFlags) {
    ExifJpegBuilder B;
    B.MakerNote = std::string("@@PTVO\0\0\0\0settings", 18);
    B.Tags = {ExifTag::Rational(ExifDir::Exif, 0x829A, 1, 250),
              ExifTag::Rational(ExifDir::Exif, 0x829D, 0x10028, 10),
              ExifTag::SRational(ExifDir::Exif, 0x9204, -2, 3),
              ExifTag::Rational(ExifDir::Exif, 0x920A, 50, 1),
              ExifTag::Short(ExifDir::Exif, 0x8827, {200, 400}),
              ExifTag::Short(ExifDir::Exif, 0x8822, {0x12}),
              ExifTag::Short(ExifDir::Exif, 0x9207, {5}),
              ExifTag::Short(ExifDir::Exif, 0x9209, {0x19}),
              ExifTag::Long(ExifDir::Exif, 0xA002, {0x12345}),
              ExifTag::Short(ExifDir::Exif, 0xA003, {480})};
    for (bool Big : {true, false}) {
        SCOPED_TRACE(Big);
        B.BigEndian = Big;
        ASSERT_TRUE(ReadExifHeader(Write("a.jpg", B), Info));
        const ExifData& D = *Info.Rec.Data;
        EXPECT_EQ(D.ExpTimeNum, 1);
        EXPECT_EQ(D.ExpTimeDen, 250);
        EXPECT_EQ(D.FNumberNum, 0x28);
        EXPECT_EQ(D.FNumberDen, 10);
        EXPECT_EQ(D.BiasNum, -2);
        EXPECT_EQ(D.BiasDen, 3);
        EXPECT_EQ(D.FocalNum, 50);
        EXPECT_EQ(D.Iso, 200);
        EXPECT_EQ(D.ExpProgram, 2);
        EXPECT_EQ(D.Metering, 5);
        EXPECT_EQ(D.Flash, 0x19);
        EXPECT_EQ(Info.Rec.Width, 0x2345);
        EXPECT_EQ(Info.Rec.Height, 480);
        EXPECT_EQ(D.MakerNote, std::string("@@PTVO\0\0\0\0settings", 18));
        EXPECT_EQ(D.Flags, EF_Make | EF_Model | EF_MakerNote | EF_DateTimeOriginal | EF_DateTime |
                               EF_ExposureTime | EF_FNumber | EF_Iso | EF_ExposureProgram |
                               EF_Flash | EF_ExposureBias | EF_FocalLength | EF_MeteringMode);
    }
}

// The denominators start at 1 so that code which divides a pair gets 0 for an absent value instead
// of dividing by zero.
TEST_F(ExifFilesTest, RationalPairsStartAtZeroOverOneWhenAbsent) {
    ExifJpegBuilder B;
    ASSERT_TRUE(ReadExifHeader(Write("a.jpg", B), Info));
    const ExifData& D = *Info.Rec.Data;
    EXPECT_EQ(D.ExpTimeNum, 0);
    EXPECT_EQ(D.ExpTimeDen, 1);
    EXPECT_EQ(D.FNumberDen, 1);
    EXPECT_EQ(D.BiasDen, 1);
    EXPECT_EQ(D.FocalDen, 1);
}

TEST_F(ExifFilesTest, CompressionStoredAsLongReadsAsJpeg) {
    ExifJpegBuilder B;
    // A SHORT 6 written into a LONG field: big-endian 00 06 00 00.
    B.Tags.push_back(ExifTag::Raw(ExifDir::Ifd1, 0x0103, 4, 1, 0x60000));
    EXPECT_TRUE(ReadExifHeader(Write("a.jpg", B), Info));
    EXPECT_EQ(Info.ThumbComp, 6);
}

// The note is kept only when it begins with the mark "@@PTVO". Its flag stays clear as well, so
// the flag and the text do not contradict each other.
TEST_F(ExifFilesTest, MakerNoteWithoutTheMarkIsDropped) {
    ExifJpegBuilder B;
    B.MakerNote = std::string("Nikon\0\x02\x10\0\0MM", 11);
    ReadExifHeader(Write("a.jpg", B), Info);
    EXPECT_EQ(Info.Rec.Data->MakerNote, "");
    EXPECT_EQ(Info.Rec.Data->Flags & EF_MakerNote, 0);
}
