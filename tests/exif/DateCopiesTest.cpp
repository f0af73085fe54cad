// The copies of a photo's dates beyond its EXIF fields: the codecs of their
// text forms, a table of layouts set and shifted through the date job (only
// the bytes of the copies change, the length stays, undo gives every byte
// back), the IPTC digest renewed only when it matched, and malformed
// segments read without a fault.
#include "exif/DateCopies.h"
#include "exif/DateJob.h"
#include "exif/Journal.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/CopySegments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace {

// Renders raw bytes as lowercase hex, two digits each, high half first: byte 0xd4 gives "d4". The
// loop variable is unsigned char so that a byte of 0x80 or more cannot turn into a negative index
// into D.
std::string Hex(const std::string& S) {
    static const char* D = "0123456789abcdef";
    std::string Out;
    for (const unsigned char C : S) {
        Out += D[C >> 4];
        Out += D[C & 15];
    }
    return Out;
}

// Md5Of returns the digest as raw bytes, hence Hex around it. The empty text and "abc" fit MD5's
// single padded 64-byte block; 1000 letters fill 15 blocks and 40 bytes of a sixteenth, so the
// carrying of state from block to block is covered too.
TEST(DateCopyCodecTest, Md5MatchesTheReferenceVectors) {
    EXPECT_EQ(Hex(Md5Of("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(Md5Of("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(Md5Of(std::string(1000, 'a'))), "cabe45dcc9ae5b66ba86600cca6b8ba8");
}

// Drives PlanCopy on texts alone, with no file behind them: each row gives the old text, the
// change and the zone, and expects an outcome and, if that is Changed, the new text at the old
// one's length.
TEST(DateCopyCodecTest, EachFormIsShiftedAndSetAtItsOwnPrecisionAndLength) {
    struct Case {
        TFieldKind Kind;
        const char* Old;
        // The separate time text of an IPTC pair; empty for forms that hold everything in Old, and
        // for an IPTC date that has no time beside it.
        const char* OldTime;
        TDateChange Change;
        // The zone given with the change, as --tz would; empty when none was given.
        const char* Zone;
        TCopyOutcome Outcome;
        // Compared only when Outcome is Changed. The other rows repeat the old text here for the
        // reader, and nothing checks it.
        const char* New;
        const char* NewTime;
    };
    // 3723 seconds, chosen so that hours, minutes and seconds all move: 10:20:30 becomes 11:22:33,
    // and 23:59:00 becomes 01:01:03 on the next day.
    const std::int64_t By = 3600 + 2 * 60 + 3;
    const TDateChange Shift = ShiftDates(By);
    // The set date is local time. A copy in UTC can take it only if a zone is known: 07:08:09 at
    // +09:00 is 22:08:09 of the day before, and without a zone the outcome is UtcUnknown.
    const TDateChange Set = SetDates("2024:05:06 07:08:09");
    const Case Cases[] = {
        {TFieldKind::XmpCreateDate, "2019-06-15T23:59:00+09:00", "", Shift, "",
         TCopyOutcome::Changed, "2019-06-16T01:01:03+09:00", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30.25Z", "", Shift, "", TCopyOutcome::Changed,
         "2019-06-15T11:22:33.25Z", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30", "", Shift, "", TCopyOutcome::Changed,
         "2019-06-15T11:22:33", ""},
        {TFieldKind::XmpCreateDate, "2019:06:15 10:20:30", "", Shift, "", TCopyOutcome::Changed,
         "2019:06:15 11:22:33", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30+1:00", "", Shift, "",
         TCopyOutcome::Changed, "2019-06-15T11:22:33+1:00", ""},
        // A shift with --tz (and a move from one zone to another) writes the
        // zone where the copy has one of its length; UTC stays UTC.
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30+01:00", "", Shift, "-04:00",
         TCopyOutcome::Changed, "2019-06-15T11:22:33-04:00", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30Z", "", Shift, "-04:00",
         TCopyOutcome::Changed, "2019-06-15T11:22:33Z", ""},
        {TFieldKind::IptcDateCreated, "20190615", "102030+0100", Shift, "-04:00",
         TCopyOutcome::Changed, "20190615", "112233-0400"},
        // Minutes cannot take seconds; a date alone only whole days.
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20+09:00", "", Shift, "",
         TCopyOutcome::CannotHold, "2019-06-15T10:20+09:00", ""},
        {TFieldKind::XmpDateCreated, "2019-06-15", "", Shift, "", TCopyOutcome::CannotHold,
         "2019-06-15", ""},
        {TFieldKind::XmpDateCreated, "2019-06-15", "", ShiftDates(2 * 86400), "",
         TCopyOutcome::Changed, "2019-06-17", ""},
        {TFieldKind::XmpCreateDate, "not a date", "", Shift, "", TCopyOutcome::NotADate,
         "not a date", ""},
        // A set keeps the copy's precision and zone, or writes --tz's where
        // the copy has a zone of that length.
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30+02:00", "", Set, "", TCopyOutcome::Changed,
         "2024-05-06T07:08:09+02:00", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30+02:00", "", Set, "+09:00",
         TCopyOutcome::Changed, "2024-05-06T07:08:09+09:00", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30+0200", "", Set, "-05:30",
         TCopyOutcome::Changed, "2024-05-06T07:08:09-0530", ""},
        {TFieldKind::XmpDateCreated, "2019-06-15", "", Set, "", TCopyOutcome::Changed, "2024-05-06",
         ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30Z", "", Set, "", TCopyOutcome::UtcUnknown,
         "2019-06-15T10:20:30Z", ""},
        {TFieldKind::XmpCreateDate, "2019-06-15T10:20:30Z", "", Set, "+09:00",
         TCopyOutcome::Changed, "2024-05-05T22:08:09Z", ""},
        // IPTC: the date and the time move together, across midnight too.
        {TFieldKind::IptcDateCreated, "20190615", "235900+0900", Shift, "", TCopyOutcome::Changed,
         "20190616", "010103+0900"},
        {TFieldKind::IptcDateCreated, "20190615", "", Shift, "", TCopyOutcome::CannotHold,
         "20190615", ""},
        {TFieldKind::IptcDateCreated, "20190615", "102030", Set, "+09:00", TCopyOutcome::Changed,
         "20240506", "070809"},
        {TFieldKind::IptcDateCreated, "20190615", "102030+0200", Set, "+09:00",
         TCopyOutcome::Changed, "20240506", "070809+0900"},
        // The EXIF fields of a further image.
        {TFieldKind::MpfDateTimeOriginal, "2019:06:15 10:20:30", "", Shift, "",
         TCopyOutcome::Changed, "2019:06:15 11:22:33", ""},
        {TFieldKind::MpfOffsetTimeOriginal, "+02:00", "", Shift, "", TCopyOutcome::Same, "+02:00",
         ""},
        {TFieldKind::MpfOffsetTimeOriginal, "+02:00", "", Shift, "+09:00", TCopyOutcome::Changed,
         "+09:00", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(FieldName(C.Kind)) + " " + C.Old + " " + C.OldTime);
        TDateCopy Copy;
        // Kind alone selects the text form here; the old texts go in as arguments, so the copy
        // needs no offsets or lengths.
        Copy.Kind = C.Kind;
        std::string NewDate, NewTime;
        EXPECT_EQ(PlanCopy(Copy, C.Old, C.OldTime, C.Change, C.Zone, NewDate, NewTime), C.Outcome);
        if (C.Outcome == TCopyOutcome::Changed) {
            EXPECT_EQ(NewDate, C.New);
            EXPECT_EQ(NewTime, C.NewTime);
        }
    }
}

// A photo with the EXIF dates at 2019:06:15 10:20:30 and copies of them.
class DateCopiesTest : public ExifFilesTest {
protected:
    // The base class runs first because Dir is used right after it. The state folder then lies
    // inside the test's own directory, so the batches that Undo looks for come from this test and
    // not from the user's journal.
    void SetUp() override {
        ExifFilesTest::SetUp();
        ::setenv("XDG_STATE_HOME", (Dir + "/state").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_STATE_HOME");
        ExifFilesTest::TearDown();
    }
    // The copies of the file at Path by place, as the reader finds them.
    std::map<std::string, std::string> Copies(const std::string& Path, TDateCopies* All = nullptr) {
        // Reads the file anew on each call, so a call after a job or an undo shows what is really
        // on disk.
        const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
        TMemorySource Source(Bytes);
        TDateCopies Found;
        EXPECT_TRUE(FindJpegDateCopies(Source, Found));
        std::map<std::string, std::string> Out;
        // Keyed by place: if two copies had the same place, the map would keep the later value,
        // while All still lists both.
        for (const TDateCopy& C : Found.Copies)
            Out[C.Place] = C.Value;
        // For callers that need offsets, lengths and digests, which the map of values drops.
        if (All != nullptr)
            *All = Found;
        return Out;
    }
    // Scans the photo and runs a job of one row over it. The scan is repeated for each call, so a
    // second Run on the same path starts from what the first one wrote. Row only points at Rec and
    // Texts, which therefore have to live until Job.Run returns.
    TJobResult Run(const std::string& Path, const TDateChange& Change, TBatchOptions Options = {}) {
        TDatenOffset Rec;
        TDateTexts Texts;
        EXPECT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts, nullptr, TExifMode::AllExif));
        const TJobRow Row{&Rec, &Texts};
        TDateJob Job(Change, Options, "test", Info);
        return Job.Run(std::span<const TJobRow>(&Row, 1));
    }
    // Takes back the newest batch that can be undone. B is filled by NewestUndoable, so the order
    // of the two calls matters; the result is false both when there is no such batch and when its
    // undo ends in a status other than Done.
    bool Undo() {
        TJournalBatch B;
        return NewestUndoable(JournalFolder(), B) &&
               UndoJob(B, Info, "undo").Status == TJobStatus::Done;
    }
};

// Bytes that differ between A and B, as offsets.
std::vector<std::size_t> Differences(const std::vector<std::uint8_t>& A,
                                     const std::vector<std::uint8_t>& B) {
    // Compares only the length the two have in common, so a caller has to check for equal sizes
    // first or a longer tail would go unseen.
    std::vector<std::size_t> Out;
    for (std::size_t I = 0; I < std::min(A.size(), B.size()); ++I)
        if (A[I] != B[I])
            Out.push_back(I);
    return Out;
}

// Three attribute dates that differ in form: a zone in double quotes, a fraction of a second in
// single quotes, and UTC. Each has to keep its form and length when its digits change.
const std::string XmpAttributes =
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmp:CreateDate=\"2019-06-15T10:20:30+02:00\"\n"
    " xmp:ModifyDate='2019-06-15T10:20:30.5' exif:DateTimeOriginal=\"2019-06-15T10:20:30Z\"/>";
// The prefixes ps and t are not the usual ones, yet the places expected below say photoshop and
// tiff: a property has to be known by its namespace, not by the prefix in the text. DateCreated
// has no seconds, so a shift of 1:02:03 leaves it as it is.
const std::string XmpElements =
    "<rdf:Description rdf:about=\"\" xmlns:ps=\"http://ns.adobe.com/photoshop/1.0/\"\n"
    " xmlns:t=\"http://ns.adobe.com/tiff/1.0/\">\n"
    " <ps:DateCreated>2019-06-15T10:20</ps:DateCreated>\n"
    " <t:DateTime>2019-06-15T10:20:30+0200</t:DateTime>\n"
    " <t:Model>2019-06-15T10:20:30</t:Model>\n" // no date property: left alone
    "</rdf:Description>";

// Each layout goes through the same steps: list the copies, shift, compare every copy's value,
// check that no byte outside a date or digest changed, then undo and compare the whole file.
TEST_F(DateCopiesTest, EveryLayoutIsShiftedInItsCopiesAloneAndUndoneToTheByte) {
    struct Case {
        const char* Name;
        std::function<std::vector<std::uint8_t>()> Build;
        // Place and value after a shift of +1:02:03; copies left alone keep
        // their value and are listed too.
        std::map<std::string, std::string> After;
    };
    const auto Photo = [](std::vector<std::uint8_t> After) {
        ExifJpegBuilder B;
        B.AfterApp1 = std::move(After);
        return B.Build();
    };
    // Joins whole segments in the order given, so that one photo can carry several kinds of copy.
    const auto Concat = [](std::vector<std::vector<std::uint8_t>> Parts) {
        std::vector<std::uint8_t> Out;
        for (const auto& P : Parts)
            Out.insert(Out.end(), P.begin(), P.end());
        return Out;
    };
    // Build is called only in the loop below, so the lambdas, which capture by reference, rely on
    // Photo and Concat staying in scope until then.
    const Case Cases[] = {
        {"XMP as attributes",
         [&] { return Photo(XmpSegment(XmpAttributes)); },
         {{"XMP xmp:CreateDate", "2019-06-15T11:22:33+02:00"},
          {"XMP xmp:ModifyDate", "2019-06-15T11:22:33.5"},
          {"XMP exif:DateTimeOriginal", "2019-06-15T11:22:33Z"}}},
        {"XMP as elements, one of minutes",
         [&] { return Photo(XmpSegment(XmpElements)); },
         {{"XMP photoshop:DateCreated", "2019-06-15T10:20"},
          {"XMP tiff:DateTime", "2019-06-15T11:22:33+0200"}}},
        {"IPTC with its digest",
         [&] {
             // 2:55 and 2:60 form a pair and move together from 10:20:30 to 11:22:33. 2:62 has no
             // time beside it, and a date alone cannot take 1:02:03, so it keeps its value.
             return Photo(IptcSegment({{55, "20190615"}, {60, "102030+0200"}, {62, "20190615"}}));
         },
         {{"IPTC 2:55 DateCreated + 2:60 TimeCreated", "20190615 112233+0200"},
          {"IPTC 2:62 DigitalCreationDate", "20190615"}}},
        {"a second image of a multi-picture file",
         [&] {
             ExifJpegBuilder B;
             B.AfterApp1 = MpfPlaceholder();
             ExifJpegBuilder Second;
             // One second earlier than the first image's date. The result has to be 11:22:32,
             // which shows that the shift is applied to the copy's own value; copying the main
             // image's new date would give 11:22:33.
             Second.DateTimeOriginal = "2019:06:15 10:20:29";
             return WithMpfImage(B.Build(), Second.Build());
         },
         {{"MPF image 2 EXIF DateTimeOriginal", "2019:06:15 11:22:32"},
          {"MPF image 2 EXIF DateTime", "2019:06:15 11:22:33"},
          {"MPF image 2 EXIF DateTimeDigitized", "2019:06:15 11:22:33"}}},
        {"all of them",
         [&] {
             ExifJpegBuilder B;
             // This time 2:55 comes without 2:60, so the IPTC date stays put while the XMP and MPF
             // copies of the same photo move.
             B.AfterApp1 = Concat(
                 {XmpSegment(XmpAttributes), IptcSegment({{55, "20190615"}}), MpfPlaceholder()});
             return WithMpfImage(B.Build(), ExifJpegBuilder().Build());
         },
         {{"XMP xmp:CreateDate", "2019-06-15T11:22:33+02:00"},
          {"XMP xmp:ModifyDate", "2019-06-15T11:22:33.5"},
          {"XMP exif:DateTimeOriginal", "2019-06-15T11:22:33Z"},
          {"IPTC 2:55 DateCreated", "20190615"},
          {"MPF image 2 EXIF DateTimeOriginal", "2019:06:15 11:22:33"},
          {"MPF image 2 EXIF DateTime", "2019:06:15 11:22:33"},
          {"MPF image 2 EXIF DateTimeDigitized", "2019:06:15 11:22:33"}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<std::uint8_t> Before = C.Build();
        const std::string Path = Write("photo.jpg", Before);
        // Found is taken before the job, yet its offsets serve for the bytes after it as well,
        // because a job changes no length.
        TDateCopies Found;
        Copies(Path, &Found);
        const TJobResult R = Run(Path, ShiftDates(3600 + 2 * 60 + 3));
        // Counts photos, not fields: one file is written, however many copies it holds.
        ASSERT_EQ(R.Written, 1u);
        const std::vector<std::uint8_t> After = ReadBytes(Path);
        ASSERT_EQ(After.size(), Before.size());
        // Comparing whole maps also catches a copy that is missing or one too many, such as the
        // Model element, which holds a date text but is no date property.
        EXPECT_EQ(Copies(Path), C.After);
        // Every byte that changed lies in an EXIF date field or in a copy.
        TDatenOffset Rec;
        TDateTexts Texts;
        ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts, nullptr, TExifMode::AllExif));
        EXPECT_EQ(Texts.Original, "2019:06:15 11:22:33");
        // Every changed byte has to fall into one of the half-open ranges tested below. An EXIF
        // date text such as "2019:06:15 10:20:30" has 19 characters, hence Ofs + 19.
        for (const std::size_t At : Differences(Before, After)) {
            bool Inside = false;
            for (const std::int64_t Ofs :
                 {std::int64_t(Rec.OfsOriginal), std::int64_t(Rec.OfsDateTime),
                  std::int64_t(Rec.OfsDigitized)})
                Inside = Inside || (std::int64_t(At) >= Ofs && std::int64_t(At) < Ofs + 19);
            // An IPTC copy has two ranges, since its time is stored apart from its date; the bytes
            // between them must not change.
            for (const TDateCopy& Copy : Found.Copies)
                Inside = Inside ||
                         (std::int64_t(At) >= Copy.Offset &&
                          std::int64_t(At) < Copy.Offset + Copy.Length) ||
                         (std::int64_t(At) >= Copy.TimeOffset &&
                          std::int64_t(At) < Copy.TimeOffset + Copy.TimeLength);
            // A digest is renewed along with the block it covers, so its 16 bytes, the size of an
            // MD5, may change too.
            for (const TCopyDigest& D : Found.Digests)
                Inside =
                    Inside || (std::int64_t(At) >= D.Offset && std::int64_t(At) < D.Offset + 16);
            // Does not stop at the first stray byte, so a failure lists them all.
            EXPECT_TRUE(Inside) << "byte " << At;
        }
        // The undo has to bring back the copies and the digest as well as the EXIF dates, which is
        // why the whole file is compared.
        ASSERT_TRUE(Undo());
        EXPECT_EQ(ReadBytes(Path), Before);
    }
}

// A digest that fitted its block before the job has to fit it afterwards; one that was already
// wrong stays as it is, byte for byte.
TEST_F(DateCopiesTest, TheIptcDigestIsRenewedOnlyWhenItMatchedItsBlock) {
    for (const char* Digest : {"match", "stale"}) {
        SCOPED_TRACE(Digest);
        ExifJpegBuilder B;
        // One second past 23:59:59 turns 20190615 235959 into 20190616 000000, so the date and the
        // time both change inside the covered block.
        B.AfterApp1 = IptcSegment({{55, "20190615"}, {60, "235959"}}, Digest);
        const std::vector<std::uint8_t> Before = B.Build();
        const std::string Path = Write("iptc.jpg", Before);
        TDateCopies Found;
        Copies(Path, &Found);
        ASSERT_EQ(Found.Digests.size(), 1u);
        // Taken before the write and used after it; the offsets still hold because the file keeps
        // its length.
        const TCopyDigest D = Found.Digests[0];
        ASSERT_EQ(Run(Path, ShiftDates(1)).Written, 1u);
        EXPECT_EQ(Copies(Path).at("IPTC 2:55 DateCreated + 2:60 TimeCreated"), "20190616 000000");
        const std::vector<std::uint8_t> After = ReadBytes(Path);
        // The covered bytes as they stand after the job, from which the expected digest is
        // computed afresh.
        const std::string Block(After.begin() + D.CoverOffset,
                                After.begin() + D.CoverOffset + D.CoverLength);
        const std::string Stored(After.begin() + D.Offset, After.begin() + D.Offset + 16);
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(Digest) == "match") {
            // Both sides are raw bytes, so no Hex is needed here.
            EXPECT_EQ(Stored, Md5Of(Block));
        } else {
            EXPECT_TRUE(std::equal(Before.begin() + D.Offset, Before.begin() + D.Offset + 16,
                                   After.begin() + D.Offset));
        }
        ASSERT_TRUE(Undo());
        EXPECT_EQ(ReadBytes(Path), Before);
    }
}

// Sets the same date twice, first in the EXIF fields alone and then everywhere, so that the second
// job meets copies that lag behind the EXIF dates.
TEST_F(DateCopiesTest, ASetWritesEveryCopyAndExifOnlyLeavesThemAlone) {
    ExifJpegBuilder B;
    B.AfterApp1 = XmpSegment(XmpAttributes);
    const std::vector<std::uint8_t> Before = B.Build();
    const std::string Path = Write("set.jpg", Before);
    TBatchOptions ExifOnly;
    ExifOnly.ExifOnly = true;
    ASSERT_EQ(Run(Path, SetDates("2024:05:06 07:08:09"), ExifOnly).Written, 1u);
    // The copy still holds its old value although the job counted the photo as written.
    EXPECT_EQ(Copies(Path).at("XMP xmp:CreateDate"), "2019-06-15T10:20:30+02:00");
    // The EXIF fields hold the date now; the copies do not, and a set
    // without --exif-only brings them to it.
    TBatchOptions Zone;
    // Needed for the UTC copy in this photo, which could not take a set date without a zone.
    Zone.Zone = "+09:00";
    ASSERT_EQ(Run(Path, SetDates("2024:05:06 07:08:09"), Zone).Written, 1u);
    const std::map<std::string, std::string> After = Copies(Path);
    // The old +02:00 gives way to the zone of the same length.
    EXPECT_EQ(After.at("XMP xmp:CreateDate"), "2024-05-06T07:08:09+09:00");
    // This copy had no zone and gains none, since that would lengthen it; its fraction .5 is kept
    // because a set replaces only the date and time digits.
    EXPECT_EQ(After.at("XMP xmp:ModifyDate"), "2024-05-06T07:08:09.5");
    // 07:08:09 less nine hours is 22:08:09 on the day before.
    EXPECT_EQ(After.at("XMP exif:DateTimeOriginal"), "2024-05-05T22:08:09Z");
    // A second set to the same dates finds nothing to change.
    EXPECT_EQ(Run(Path, SetDates("2024:05:06 07:08:09"), Zone).Status, TJobStatus::NothingToChange);
}

// Builds sound segments, damages one thing in each, and runs the reader over the results. No job
// runs here: the point is that reading ends normally and lists no copy beyond the file.
TEST(JpegCopiesMalformedTest, BrokenSegmentsAreLeftOutWithoutAFault) {
    ExifJpegBuilder Base;
    Base.AfterApp1 = XmpSegment(XmpAttributes);
    std::vector<std::uint8_t> Iptc = IptcSegment({{55, "20190615"}, {60, "102030"}});
    ExifJpegBuilder Mpf;
    Mpf.AfterApp1 = MpfPlaceholder();
    const std::vector<std::uint8_t> MpfFile = WithMpfImage(Mpf.Build(), ExifJpegBuilder().Build());
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<Case> Cases;
    const std::vector<std::uint8_t> Whole = Base.Build();
    // The cuts leave three bytes, thirty bytes and half of the photo, so the data ends at
    // different depths of the structure.
    for (const std::size_t Cut : {std::size_t(3), std::size_t(30), Whole.size() / 2})
        Cases.push_back(
            {"cut short", std::vector<std::uint8_t>(Whole.begin(), Whole.begin() + Cut)});
    {
        // An 8BIM resource claiming more bytes than its segment holds.
        std::vector<std::uint8_t> B = Iptc;
        // Passes the marker and length (4), the Photoshop signature (14), "8BIM" (4), the resource
        // id (2) and the empty padded name (2) to reach the top byte of the big-endian size. With
        // 0x7F there the resource claims at least 0x7F000000 bytes.
        B[4 + 14 + 4 + 2 + 2] = 0x7F;
        ExifJpegBuilder J;
        J.AfterApp1 = B;
        Cases.push_back({"8BIM size past the segment", J.Build()});
    }
    {
        // An IPTC record longer than its block, and one of extended length.
        std::vector<std::uint8_t> B = Iptc;
        // Looks for the header of record 2:55 and sets the top bit of its two-byte length. For the
        // eight characters of "20190615" the length 0x0008 becomes 0x8008, which in IPTC means
        // that the real length follows in the next 8 bytes, here the date's own characters.
        for (std::size_t I = 0; I + 2 < B.size(); ++I)
            if (B[I] == 0x1C && B[I + 1] == 2 && B[I + 2] == 55)
                B[I + 3] = 0x80;
        ExifJpegBuilder J;
        J.AfterApp1 = B;
        Cases.push_back({"IPTC extended length", J.Build()});
    }
    {
        // The MP entry pointing past the file's end, and to itself.
        std::vector<std::uint8_t> B = MpfFile;
        for (std::size_t I = 0; I + 4 < B.size(); ++I)
            if (B[I] == 'M' && B[I + 1] == 'P' && B[I + 2] == 'F' && B[I + 3] == 0) {
                // Counted from the "MPF" signature: 4 bytes of signature, 8 of TIFF header, 2 of
                // entry count, 36 for three directory entries, 4 for the next-directory offset, 16
                // for the first MP entry, then 8 into the second, where its data offset begins.
                B[I + 4 + 8 + 2 + 36 + 4 + 16 + 8] = 0x7F;
                // Only the first signature found is altered; the rest of the file stays as built.
                break;
            }
        Cases.push_back({"MP entry past the end", B});
    }
    {
        // The date itself is complete and only the closing quote is absent, so the search for the
        // end of the value runs out of text.
        std::string Unterminated = "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                                   "xmp:CreateDate=\"2019-06-15T10:20:30";
        ExifJpegBuilder J;
        J.AfterApp1 = XmpSegment(Unterminated);
        Cases.push_back({"XMP value without its closing quote", J.Build()});
    }
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemorySource Source(C.Bytes);
        TDateCopies Found;
        // The return value is left unchecked, as is the number of copies: a broken file may yield
        // some or none, and the test judges only those that are listed.
        FindJpegDateCopies(Source, Found);
        for (const TDateCopy& Copy : Found.Copies) {
            EXPECT_GE(Copy.Offset, 0);
            // The sum is made in 64 unsigned bits to match size(). A negative offset would wrap to
            // a huge number here, so the check above reports that case in its own terms.
            EXPECT_LE(std::uint64_t(Copy.Offset) + Copy.Length, C.Bytes.size());
        }
    }
}

} // namespace
