// The box tree reader, the box time codec, the clock rule and the write
// batch over videos built box by box.
#include "exif/QuickTimeDates.h"
#include "exif/DateJob.h"
#include "exif/WriteBatch.h"
#include "platform/TFileHandle.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/QuickTimeBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

// The two times differ so that a swap of creation and modification time shows up as a wrong count
// instead of passing unnoticed.
const std::uint64_t Shot = QtCount(2019, 6, 15, 10, 20, 30);
const std::uint64_t Edited = QtCount(2019, 6, 16, 8, 0, 0);

// Counts the bytes read, to show the media is never read.
class TCountingSource final : public TExifSource {
public:
    // The span does not own the bytes, so the vector passed in has to outlive the source.
    explicit TCountingSource(std::span<const std::uint8_t> D) : Data(D) {}
    std::uint64_t Length() const override { return Data.size(); }
    bool ReadAt(std::uint64_t Offset, std::uint8_t* To, std::size_t Count) override {
        // Two comparisons instead of one sum, so a huge Offset cannot wrap round. With 100 bytes
        // of data, Offset 90 and Count 20, the second one compares 20 with 10 and refuses. It
        // relies on the first, since the subtraction would wrap if Offset were beyond the size.
        if (Offset > Data.size() || Count > Data.size() - Offset)
            return false;
        std::copy_n(Data.begin() + std::ptrdiff_t(Offset), Count, To);
        // Refused reads return before this line and add nothing, so the total holds delivered
        // bytes alone.
        Read += Count;
        return true;
    }
    std::span<const std::uint8_t> Data;
    std::uint64_t Read = 0;
};

// Tallies the copies by kind so that a layout can be compared with one expected map. A kind that
// never occurs has no entry, so a surplus kind fails the comparison just as a missing one does.
std::map<TFieldKind, int> KindsOf(const TVideoDates& V) {
    std::map<TFieldKind, int> K;
    // Copies marked as kept are left out; the tally covers those a set or shift would write.
    for (const TDateCopy& C : V.Copies.Copies)
        if (C.Kept == TCopyKept::No)
            ++K[C.Kind];
    return K;
}

// Joins the C.Length bytes at the copy's offset, most significant first, into one number: the
// bytes 00 00 01 02 give 258. There is no range check here, so the caller must first make sure the
// copy lies inside F.
std::uint64_t CountAt(const std::vector<std::uint8_t>& F, const TDateCopy& C) {
    std::uint64_t V = 0;
    for (std::uint32_t I = 0; I < C.Length; ++I)
        V = (V << 8) | F[std::size_t(C.Offset) + I];
    return V;
}

// One date in attribute form with a zone. The layout test expects exactly one more copy, an
// XmpCreateDate, from this packet.
const char* Xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                  "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                  "xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                  "xmp:CreateDate='2019-06-15T10:20:30+09:00'/></rdf:RDF></x:xmpmeta>";

} // namespace

// Runs the reader over five arrangements of the same boxes and compares kinds, width, duration,
// the bytes behind each box time and the amount read. The position of moov and the way the mdat
// states its size must make no difference to the result.
TEST(QuickTimeReader, FindsEveryBoxTimeAndTextInEveryLayout) {
    // This mdat carries a 64-bit size although its payload is small, so the reader has to step
    // over the longer header to reach the moov behind it.
    QtBox Mdat64 = QtBox::Mdat(40);
    Mdat64.Large = true;
    // This mdat runs to the end of the file instead of stating a length, which is why the case
    // using it puts the box last.
    QtBox ToEnd = QtBox::Mdat(40);
    ToEnd.ToEnd = true;
    // The literal is split after \xA9 because a hex escape takes in as many hex digits as follow.
    // Unsplit, the d and a of "day" would become part of the escape.
    const QtBox Udta("udta", {QtBox::UdtaText("\xA9"
                                              "day",
                                              "2019-06-15T10:20:30+0900"),
                              QtBox::UdtaText("\xA9"
                                              "mak",
                                              "Canon")});
    struct TCase {
        const char* Name;
        std::vector<QtBox> Boxes;
        std::map<TFieldKind, int> Kinds;
        int Width;
    };
    const QtBox Moov0("moov", {QtBox::Mvhd(0, Shot, Edited), QtBox::Trak(0, Shot, Edited)});
    // The second track is a sound track. The expected width stays 640, so it must not displace the
    // picture's width.
    const QtBox Moov1("moov", {QtBox::Mvhd(1, Shot, Edited), QtBox::Trak(1, Shot, Edited),
                               QtBox::Trak(1, Shot, Edited, "soun")});
    // One movie header gives two times, and one track gives two for the track and two for its
    // media: six copies, each of its own kind.
    const std::map<TFieldKind, int> One = {
        {TFieldKind::QtCreateDate, 1},      {TFieldKind::QtModifyDate, 1},
        {TFieldKind::QtTrackCreateDate, 1}, {TFieldKind::QtTrackModifyDate, 1},
        {TFieldKind::QtMediaCreateDate, 1}, {TFieldKind::QtMediaModifyDate, 1}};
    // A second track doubles the track and media kinds, while the movie header still counts once.
    const std::map<TFieldKind, int> Two = {
        {TFieldKind::QtCreateDate, 1},      {TFieldKind::QtModifyDate, 1},
        {TFieldKind::QtTrackCreateDate, 2}, {TFieldKind::QtTrackModifyDate, 2},
        {TFieldKind::QtMediaCreateDate, 2}, {TFieldKind::QtMediaModifyDate, 2}};
    // The text case adds three dates to the six box times: the creationdate key, the udta day text
    // and the XMP date. The two maker texts in the same file hold no date and must add no copy.
    std::map<TFieldKind, int> WithTexts = One;
    WithTexts[TFieldKind::QtCreationDate] = 1;
    WithTexts[TFieldKind::QtContentCreateDate] = 1;
    WithTexts[TFieldKind::XmpCreateDate] = 1;
    const std::vector<TCase> Cases = {
        {"version 0, moov first", {QtBox::Ftyp(), Moov0, QtBox::Mdat(64)}, One, 640},
        {"version 1, two tracks, moov after mdat",
         {QtBox::Ftyp(), QtBox::Mdat(64), Moov1},
         Two,
         640},
        {"64-bit mdat before moov", {QtBox::Ftyp(), Mdat64, Moov0}, One, 640},
        {"moov, then an mdat to the end", {QtBox::Ftyp("qt  "), Moov0, ToEnd}, One, 640},
        {"keys, udta and XMP",
         {QtBox::Ftyp("qt  "),
          QtBox("moov",
                {QtBox::Mvhd(0, Shot, Edited), QtBox::Trak(0, Shot, Edited), Udta,
                 QtBox::Keys({{"com.apple.quicktime.make", "Apple"},
                              {"com.apple.quicktime.creationdate", "2019-06-15T19:20:30+0900"}})}),
          QtBox::XmpUuid(Xmp), QtBox::Mdat(64)},
         WithTexts,
         640},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<std::uint8_t> F = QtFile(C.Boxes);
        TCountingSource S(F);
        TVideoDates V;
        ASSERT_EQ(ReadQuickTimeDates(S, TVideoClock::Auto, V), TVideoRead::Ok);
        EXPECT_EQ(KindsOf(V), C.Kinds);
        EXPECT_EQ(V.Width, C.Width);
        EXPECT_DOUBLE_EQ(V.Duration, 2.0);
        // Each box time's bytes are the count, and the media never read.
        for (const TDateCopy& D : V.Copies.Copies) {
            // An ASSERT and not an EXPECT, because CountAt below indexes the file without a check
            // of its own.
            ASSERT_LE(D.Offset + std::int64_t(D.Length), std::int64_t(F.size()));
            // Text copies hold characters, not a binary count, so CountAt would make no sense of
            // them.
            if (EncodingOf(D.Kind) != TFieldEncoding::QtCount)
                continue;
            // The create kinds were built from Shot and the modify kinds from Edited, so the kind
            // alone decides which count is expected.
            const bool Create = D.Kind == TFieldKind::QtCreateDate ||
                                D.Kind == TFieldKind::QtTrackCreateDate ||
                                D.Kind == TFieldKind::QtMediaCreateDate;
            EXPECT_EQ(CountAt(F, D), Create ? Shot : Edited);
        }
        EXPECT_LT(S.Read, 2048u);
    }
}

// Under Auto, the maker or a stated zone decides how box times are read; an explicit Local or Utc
// overrides both. The outcome must show in the file's own flag and in each box time's flag.
TEST(QuickTimeReader, TheClockRuleReadsUtcWhenTheFileSaysSoAndLocalOtherwise) {
    const auto Build = [](std::vector<std::pair<std::string, std::string>> Keys) {
        std::vector<QtBox> Moov = {QtBox::Mvhd(0, Shot, Shot)};
        // With no pairs the keys box is left out altogether, which gives the case of a file that
        // says nothing about maker or zone.
        if (!Keys.empty())
            Moov.push_back(QtBox::Keys(Keys));
        return QtFile({QtBox::Ftyp(), QtBox("moov", Moov)});
    };
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Keys;
        TVideoClock Clock;
        bool Utc;
    };
    // The Apple maker appears twice: Auto makes it UTC, while Local turns the same file back to
    // local time. The stated zone gives UTC with no maker present at all.
    const std::vector<TCase> Cases = {
        {"no maker, no zone", {}, TVideoClock::Auto, false},
        {"a phone that writes UTC",
         {{"com.apple.quicktime.make", "Apple"}},
         TVideoClock::Auto,
         true},
        {"a camera", {{"com.apple.quicktime.make", "Canon"}}, TVideoClock::Auto, false},
        {"a zone stated",
         {{"com.apple.quicktime.creationdate", "2019-06-15T19:20:30+09:00"}},
         TVideoClock::Auto,
         true},
        {"--video-time local over a phone",
         {{"com.apple.quicktime.make", "Apple"}},
         TVideoClock::Local,
         false},
        {"--video-time utc over a camera", {}, TVideoClock::Utc, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<std::uint8_t> F = Build(C.Keys);
        TMemorySource S(F);
        TVideoDates V;
        ASSERT_EQ(ReadQuickTimeDates(S, C.Clock, V), TVideoRead::Ok);
        EXPECT_EQ(V.Utc, C.Utc);
        // The flag on the file is not enough, because each copy carries its own. Text copies are
        // passed over.
        for (const TDateCopy& D : V.Copies.Copies) {
            if (EncodingOf(D.Kind) == TFieldEncoding::QtCount) {
                EXPECT_EQ(D.Utc, C.Utc);
            }
        }
    }
}

// Feeds damaged files to the reader. The named cases have a fixed result; the cuts and flips check
// just that no reported copy reaches outside the bytes given.
TEST(QuickTimeReader, MalformedBoxesAreResultsNeverReadsPastTheEnd) {
    // There is no mdat here, so nearly all the bytes are headers, dates or XMP text that the
    // reader has to interpret. That makes the cuts and flips below more telling.
    const std::vector<std::uint8_t> Good = QtFile(
        {QtBox::Ftyp(), QtBox("moov", {QtBox::Mvhd(1, Shot, Edited), QtBox::Trak(1, Shot, Edited)}),
         QtBox::XmpUuid(Xmp)});
    const auto Cut = [&](std::size_t N) {
        return std::vector<std::uint8_t>(Good.begin(), Good.begin() + std::ptrdiff_t(N));
    };
    // Overwrites in place and keeps the length, so offsets worked out for the good file stay
    // right. The bytes must fit between At and the end.
    const auto Patch = [&](std::size_t At, std::vector<std::uint8_t> Bytes) {
        std::vector<std::uint8_t> F = Good;
        std::copy(Bytes.begin(), Bytes.end(), F.begin() + std::ptrdiff_t(At));
        return F;
    };
    // The ftyp box comes first, so its size is the offset of moov, and of moov's four size bytes,
    // which the cases below patch.
    const std::size_t Moov = QtBox::Ftyp().Bytes().size();
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> File;
        TVideoRead Read;
    };
    // A size of 4 is less than the 8-byte header itself. A size of 1 announces a 64-bit size after
    // the type, so the size and type of mvhd get read as one huge length. The version byte of mvhd
    // sits at Moov + 16, after two 8-byte headers; an odd version still leaves the file readable
    // as a whole.
    std::vector<TCase> Cases = {
        {"empty", {}, TVideoRead::NotQuickTime},
        {"a JPEG",
         {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0},
         TVideoRead::NotQuickTime},
        {"cut inside the first header", Cut(6), TVideoRead::NotQuickTime},
        {"cut after ftyp", Cut(Moov), TVideoRead::NoMovie},
        {"cut inside moov", Cut(Moov + 40), TVideoRead::NoMovie},
        {"moov larger than the file", Patch(Moov, {0x7F, 0, 0, 0}), TVideoRead::NoMovie},
        {"moov size below its header", Patch(Moov, {0, 0, 0, 4}), TVideoRead::NoMovie},
        {"a 64-bit size past the end", Patch(Moov, {0, 0, 0, 1}), TVideoRead::NoMovie},
        {"mvhd of version 7", Patch(Moov + 16, {7}), TVideoRead::Ok},
    };
    // Every cut of the good file, and every byte of its headers flipped.
    for (std::size_t N = 0; N < Good.size(); N += 7)
        Cases.push_back({"a cut", Cut(N), TVideoRead::Ok});
    for (std::size_t At = 0; At < Good.size(); At += 3) {
        std::vector<std::uint8_t> F = Good;
        // XOR with a non-zero value guarantees a change whatever the byte was, and 0xA5 turns over
        // four of its eight bits.
        F[At] ^= 0xA5;
        Cases.push_back({"a flipped byte", F, TVideoRead::Ok});
    }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemorySource S(C.File);
        TVideoDates V;
        const TVideoRead R = ReadQuickTimeDates(S, TVideoClock::Auto, V);
        // The result of a cut or flip depends on which byte was hit, so the Ok stored with these
        // cases is a filler and is not compared.
        if (std::string(C.Name) != "a cut" && std::string(C.Name) != "a flipped byte") {
            EXPECT_EQ(R, C.Read);
        }
        // This holds for all cases, whatever the result: copies found before the reader met the
        // damage must lie inside the file too.
        for (const TDateCopy& D : V.Copies.Copies) {
            EXPECT_GE(D.Offset, 0);
            EXPECT_LE(std::uint64_t(D.Offset) + D.Length, C.File.size());
        }
    }
}

// Tests the planning of a single box time without a file: old bytes and a change go in, new bytes
// and an outcome come out. The same arithmetic can succeed in 8 bytes and be refused in 4.
TEST(QuickTimeCodec, ShiftsAndSetsAtTheBoxVersionsLength) {
    // Just the kind, the length and the clock flag are filled in. The old bytes are handed over
    // separately, so no offset is needed.
    const auto Copy = [](std::uint32_t Len, bool Utc) {
        TDateCopy C;
        C.Kind = TFieldKind::QtCreateDate;
        C.Length = Len;
        C.Utc = Utc;
        return C;
    };
    // The last second a 4-byte count can hold: 4294967295 seconds after the start of 1904. The
    // check below ties the calendar arithmetic to that constant.
    const std::uint64_t Late = QtCount(2040, 2, 6, 6, 28, 15);
    EXPECT_EQ(Late, QtCount32Max);
    struct TCase {
        const char* Name;
        std::uint32_t Len;
        bool Utc;
        std::uint64_t Old;
        TDateChange Change;
        std::string Zone;
        TCopyOutcome Outcome;
        std::uint64_t New;
    };
    // 3723 seconds is 1 h 2 min 3 s. Late - 10 + 11 is one more than 4 bytes hold, so version 0
    // refuses and version 1 takes it. 100 - 101 would fall before 1904. An old count of 0 means no
    // time was set and is not shifted. Setting 03:04:05 at +09:00 in a UTC box stores 18:04:05 of
    // the day before.
    const std::vector<TCase> Cases = {
        {"shift v0", 4, false, Shot, ShiftDates(3723), "", TCopyOutcome::Changed, Shot + 3723},
        {"shift v1 back", 8, true, Shot, ShiftDates(-86400), "", TCopyOutcome::Changed,
         Shot - 86400},
        {"shift v0 past 2040", 4, false, Late - 10, ShiftDates(11), "", TCopyOutcome::BeyondBox, 0},
        {"shift v1 past 2040", 8, false, Late - 10, ShiftDates(11), "", TCopyOutcome::Changed,
         Late + 1},
        {"shift before 1904", 4, false, 100, ShiftDates(-101), "", TCopyOutcome::CannotHold, 0},
        {"a time never set", 4, false, 0, ShiftDates(60), "", TCopyOutcome::NotADate, 0},
        {"set local", 4, false, Shot, SetDates("2020:01:02 03:04:05"), "", TCopyOutcome::Changed,
         QtCount(2020, 1, 2, 3, 4, 5)},
        {"set UTC in a zone", 4, true, Shot, SetDates("2020:01:02 03:04:05"), "+09:00",
         TCopyOutcome::Changed, QtCount(2020, 1, 1, 18, 4, 5)},
        {"set v0 in 2041", 4, false, Shot, SetDates("2041:01:01 00:00:00"), "",
         TCopyOutcome::BeyondBox, 0},
        {"set the same", 4, false, Shot, SetDates("2019:06:15 10:20:30"), "", TCopyOutcome::Same,
         Shot},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string New;
        const std::string Old = QtCountBytes(C.Old, C.Len);
        EXPECT_EQ(PlanCountCopy(Copy(C.Len, C.Utc), Old, C.Change, C.Zone, New), C.Outcome);
        // The length must match the box in each outcome, refused ones included, because a
        // different length would no longer fit the place in the file.
        EXPECT_EQ(New.size(), C.Len);
        std::uint64_t Got = 0;
        // The expected count means something for these two outcomes alone; the refused cases carry
        // a 0 that is never compared.
        if (C.Outcome == TCopyOutcome::Changed || C.Outcome == TCopyOutcome::Same) {
            ASSERT_TRUE(QtCountOf(New, Got));
            EXPECT_EQ(Got, C.New);
        } else {
            // A refusal hands back the old bytes, so writing New anyway would change nothing.
            EXPECT_EQ(New, Old);
        }
    }
    // A local count is printed as it stands. Read as UTC with the zone -02:00, the same count
    // comes out two hours earlier.
    EXPECT_EQ(QtCountText(Shot, false), "2019:06:15 10:20:30");
    EXPECT_EQ(QtCountText(Shot, true, "-02:00"), "2019:06:15 08:20:30");
}

class QuickTimeBatchTest : public ScratchFolderTest {};

// Shifts a real file through reader and batch, compares it byte by byte, then tries a set that
// some of its boxes cannot hold and expects the file untouched.
TEST_F(QuickTimeBatchTest, AShiftChangesOnlyTheDateBytesAndARefusedVersionZeroWritesNothing) {
    // The two tracks use different box versions, so 4-byte and 8-byte times occur in one file.
    // That matters for the refusal at the end, where the sound track alone could hold the new
    // date.
    const std::vector<std::uint8_t> Bytes =
        QtFile({QtBox::Ftyp(), QtBox::Mdat(256),
                QtBox("moov", {QtBox::Mvhd(0, Shot, Edited), QtBox::Trak(0, Shot, Edited),
                               QtBox::Trak(1, Shot, Edited, "soun"),
                               QtBox::Keys({{"com.apple.quicktime.creationdate",
                                             "2019-06-15T10:20:30+09:00"}})})});
    const std::string Path = Write("clip.MOV", Bytes);
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    TVideoDates V;
    // Local is passed explicitly because the stated zone in the creationdate key would turn the
    // box times to UTC under Auto. V keeps the copies' places as they were before the shift, for
    // the byte comparison further down.
    ASSERT_TRUE(
        ReadVideoFile(Path, TVideoClock::Local, Rec, Texts, Camera, Why, Error, ErrorText, &V));
    EXPECT_TRUE(Rec.Video);
    EXPECT_EQ(Texts.Original, "2019:06:15 10:20:30");
    EXPECT_EQ(Texts.DateTime, "2019:06:16 08:00:00");

    ExifInfo Info;
    InitExifInfo(Info);
    {
        // The inner scope ends the batch before the file is opened again for reading. The result
        // is looked at after Finish.
        TWriteBatch Batch(ShiftDates(3723), Info, TBatchOptions{});
        const std::size_t K = Batch.Write(Rec, Texts);
        Batch.Finish();
        EXPECT_EQ(Batch.File(K).Result.Status, TWriteStatus::Written);
        EXPECT_EQ(Batch.File(K).Fields.size(), 11u); // mvhd 2, each track 4, the key
    }
    // The buffer has the old size because the dates are overwritten in place and the file is not
    // meant to grow or shrink.
    std::vector<std::uint8_t> Now(Bytes.size());
    {
        TFileHandle F;
        ASSERT_TRUE(F.Open(Path, TFileMode::Read));
        ASSERT_TRUE(F.ReadAt(0, Now.data(), Now.size()));
    }
    // Every byte that differs lies inside a date copy.
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        if (Bytes[I] == Now[I])
            continue;
        bool Inside = false;
        // The places come from the read before the shift. They still apply afterwards because no
        // box has moved.
        for (const TDateCopy& C : V.Copies.Copies)
            Inside = Inside || (std::int64_t(I) >= C.Offset &&
                                std::int64_t(I) < C.Offset + std::int64_t(C.Length));
        EXPECT_TRUE(Inside) << "byte " << I;
    }
    TVideoDates After;
    TMemorySource S(Now);
    ASSERT_EQ(ReadQuickTimeDates(S, TVideoClock::Local, After), TVideoRead::Ok);
    // The boxes and the key's text must move by the same 3723 seconds: 10:20:30 becomes 11:22:33
    // in both, and the text keeps its zone.
    EXPECT_EQ(After.Created, std::int64_t(Shot + 3723));
    EXPECT_EQ(After.CreationDate, "2019-06-15T11:22:33+09:00");

    // A set past what the version-0 boxes hold refuses the file whole.
    ASSERT_TRUE(ReadVideoFile(Path, TVideoClock::Local, Rec, Texts, Camera, Why, Error, ErrorText));
    {
        // 2050 lies beyond the 2040 limit of the 4-byte boxes. One copy that cannot take the date
        // is enough to refuse the file, since writing the others would leave its dates at odds.
        TWriteBatch Batch(SetDates("2050:01:01 00:00:00"), Info, TBatchOptions{});
        const std::size_t K = Batch.Write(Rec, Texts);
        Batch.Finish();
        EXPECT_EQ(Batch.File(K).Result.Status, TWriteStatus::OutOfRange);
        EXPECT_EQ(EncodingOf(Batch.File(K).Result.Field), TFieldEncoding::QtCount);
    }
    std::vector<std::uint8_t> Again(Bytes.size());
    {
        TFileHandle F;
        ASSERT_TRUE(F.Open(Path, TFileMode::Read));
        ASSERT_TRUE(F.ReadAt(0, Again.data(), Again.size()));
    }
    // Compared with the shifted bytes, not the original ones: the refused set must leave the
    // result of the first batch in place.
    EXPECT_EQ(Again, Now);
    DoneExifInfo(Info);
}

// Places the moov beyond what a 32-bit offset can reach and checks that reading, shifting and
// reading again still find it there.
TEST_F(QuickTimeBatchTest, AVideoOverFourGibibytesIsReadAndWrittenByItsHeadersAlone) {
    // ftyp, an mdat of 5 GiB by its 64-bit size (a hole in the file), moov.
    const std::uint64_t Media = 5ull << 30;
    std::vector<std::uint8_t> Head = QtFile({QtBox::Ftyp()});
    // The size counts the box's own header as well: 4 bytes of size, 4 of type and 8 of 64-bit
    // size.
    const std::uint64_t MdatSize = 16 + Media;
    // A 32-bit size of 1 says that the real size follows the type as a 64-bit number.
    for (std::uint8_t B : std::vector<std::uint8_t>{0, 0, 0, 1, 'm', 'd', 'a', 't'})
        Head.push_back(B);
    // Writes the size most significant byte first. 5 GiB + 16 is 0x140000010, so the bytes are 00
    // 00 00 01 40 00 00 10.
    for (int I = 7; I >= 0; --I)
        Head.push_back(std::uint8_t(MdatSize >> (8 * I)));
    const std::vector<std::uint8_t> Moov =
        QtFile({QtBox("moov", {QtBox::Mvhd(1, Shot, Edited), QtBox::Trak(1, Shot, Edited)})});
    const std::string Path = PathOf("big.mp4");
    {
        const int Fd = ::open(Path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(::pwrite(Fd, Head.data(), Head.size(), 0), ssize_t(Head.size()));
        // Writing past the end leaves a gap that reads as zeros. On a file system with sparse
        // files it takes up almost no disk space, which keeps this test cheap.
        ASSERT_EQ(::pwrite(Fd, Moov.data(), Moov.size(), off_t(Head.size() + Media)),
                  ssize_t(Moov.size()));
        ::close(Fd);
    }
    TDatenOffset Rec;
    TDateTexts Texts;
    std::string Camera, ErrorText;
    TSkipReason Why = TSkipReason::None;
    int Error = 0;
    ASSERT_TRUE(ReadVideoFile(Path, TVideoClock::Auto, Rec, Texts, Camera, Why, Error, ErrorText));
    EXPECT_GT(Rec.Length, std::int64_t(Media));
    ExifInfo Info;
    InitExifInfo(Info);
    {
        TWriteBatch Batch(ShiftDates(-60), Info, TBatchOptions{});
        const std::size_t K = Batch.Write(Rec, Texts);
        Batch.Finish();
        ASSERT_EQ(Batch.File(K).Result.Status, TWriteStatus::Written);
        // Each write must land behind the media. An offset cut down to 32 bits would fall below
        // this bound and damage the front of the file.
        for (const TFieldWrite& F : Batch.File(K).Fields)
            EXPECT_GT(F.Offset, std::int64_t(Media));
    }
    ASSERT_TRUE(ReadVideoFile(Path, TVideoClock::Auto, Rec, Texts, Camera, Why, Error, ErrorText));
    // One minute back from 10:20:30. The file names neither maker nor zone, so Auto reads the
    // boxes as local time and no zone enters the result.
    EXPECT_EQ(Texts.Original, "2019:06:15 10:19:30");
    EXPECT_EQ(Rec.Length, std::int64_t(Head.size() + Media + Moov.size()));
    DoneExifInfo(Info);
}

// The path's last extension decides, in any case of letters. The negatives are a name without a
// dot, a video extension that is not the last, and a dot that belongs to a folder.
TEST(QuickTimeFiles, ExtensionsAndTheThmBesideAVideo) {
    for (const char* P : {"a.mp4", "b.MOV", "c.M4v", "d.3gp", "/x/y.Mp4"})
        EXPECT_TRUE(IsVideoPath(P)) << P;
    for (const char* P : {"a.jpg", "mp4", "a.mp4.txt", "/x.mov/y", "a.thm"})
        EXPECT_FALSE(IsVideoPath(P)) << P;
    EXPECT_TRUE(IsThmPath("MVI_0001.THM"));
}
