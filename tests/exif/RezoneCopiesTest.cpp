// A move from one zone's clock to another's in the copies of a photo's
// dates: the texts on the camera's clock move by the two zones' offsets at
// each one's own date, a text's offset becomes the new zone's, and the
// copies in UTC (XMP "Z", box times of a UTC clock) keep every byte, as the
// moment they hold was right. Also the per-row set of a date alone in the
// copies: the row's day, each copy's own time of day.
//
// Europe/London and America/New_York change their clocks on different
// Sundays (2019: New York on 10 March and 3 November, London on 31 March
// and 27 October), so London -> New York is -5:00 most of the year and
// -4:00 in the weeks between.
#include "exif/DateCopies.h"
#include "exif/DateJob.h"
#include "exif/DatePlan.h"
#include "exif/Journal.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "exif/WriteBatch.h"
#include "exif/ZoneChoice.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/CopySegments.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/support/RawBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

namespace {

// Parses a zone given by name ("Europe/London") or as a fixed offset ("+09:00"). It checks with
// EXPECT because gtest's fatal ASSERT macros only compile in functions that return void. A name
// that fails to parse is therefore reported, and the test goes on with whatever S then holds.
TZoneChoice Zone(const char* Name) {
    TZoneChoice S;
    EXPECT_TRUE(ParseZoneChoice(Name, S)) << Name;
    return S;
}

// The 8 bytes of a box time of the wall time Text read as UTC.
std::string Count(const char* Text) {
    // Starts from zero and is handed on even when the text fails to parse. The failure is
    // reported, but the case table that called this is still built.
    std::uint64_t C = 0;
    EXPECT_TRUE(QtCountOfText(Text, false, {}, C)) << Text;
    return QtCountBytes(C, 8);
}

// Feeds texts straight to PlanCopy, with no file involved. At 12:00 on 20 March 2019 London is at
// +00:00 and New York at -04:00, so 12:00 becomes 08:00. On 10 April London is at +01:00, so the
// same wall time moves five hours, to 07:00. A move that took one offset for every date would fail
// one of the two.
TEST(RezoneCopyCodecTest, OnlyTheCopiesOnTheCamerasClockMoveAndEachByItsOwnDatesOffsets) {
    const TDateChange LondonToNewYork =
        RezoneDates(Zone("Europe/London"), Zone("America/New_York"));
    // Two fixed offsets lie eight hours apart on every date, so 10:20:30 becomes 02:20:30 with no
    // change of clocks to look up.
    const TDateChange NineToOne = RezoneDates(Zone("+09:00"), Zone("+01:00"));
    struct TCase {
        const char* Name;
        TFieldKind Kind;
        bool Utc; // a box time of a UTC clock
        // OldTime and NewTime are filled only by IPTC cases, where the day and the time of day are
        // two separate texts. A move across midnight has to change both: 20190320 with 020000
        // becomes 20190319 with 220000.
        std::string Old, OldTime;
        TDateChange Change;
        // Only a copy that is nothing but an offset takes this text as it stands. A date that
        // carries an offset gets the new zone's offset at its own date: the winter XMP case passes
        // "-04:00" here and still expects -0500, as New York had not yet changed its clocks on 5
        // March.
        const char* Zone; // the zone copies' text
        TCopyOutcome Outcome;
        std::string New, NewTime;
    } const Cases[] = {
        {"EXIF text in the weeks only New York has changed", TFieldKind::MpfDateTimeOriginal, false,
         "2019:03:20 12:00:00", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019:03:20 08:00:00", ""},
        {"EXIF text once both have changed", TFieldKind::MpfDateTimeOriginal, false,
         "2019:04:10 12:00:00", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019:04:10 07:00:00", ""},
        {"EXIF text in the autumn weeks between, across midnight", TFieldKind::MpfDateTime, false,
         "2019:10:30 02:00:00", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019:10:29 22:00:00", ""},
        {"EXIF zone copy", TFieldKind::MpfOffsetTimeOriginal, false, "+00:00", "", LondonToNewYork,
         "-04:00", TCopyOutcome::Changed, "-04:00", ""},
        {"XMP in UTC keeps every byte", TFieldKind::XmpCreateDate, false, "2019-03-20T12:00:00Z",
         "", LondonToNewYork, "-04:00", TCopyOutcome::Same, "2019-03-20T12:00:00Z", ""},
        {"XMP in UTC with a fraction", TFieldKind::XmpDateTimeOriginal, false,
         "2019-04-10T11:00:00.25Z", "", LondonToNewYork, "-04:00", TCopyOutcome::Same,
         "2019-04-10T11:00:00.25Z", ""},
        {"XMP with London's offset takes New York's", TFieldKind::XmpCreateDate, false,
         "2019-03-20T12:00:00+00:00", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019-03-20T08:00:00-04:00", ""},
        {"XMP with summer time's offset", TFieldKind::XmpCreateDate, false,
         "2019-04-10T12:00:00.5+01:00", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019-04-10T07:00:00.5-04:00", ""},
        {"XMP of winter, offset without a colon", TFieldKind::XmpModifyDate, false,
         "2019-03-05T12:00:00+0000", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019-03-05T07:00:00-0500", ""},
        {"XMP without a zone is the camera's clock", TFieldKind::XmpModifyDate, false,
         "2019-10-30T12:00:00", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019-10-30T08:00:00", ""},
        {"XMP of minutes", TFieldKind::XmpCreateDate, false, "2019-03-20T12:00", "",
         LondonToNewYork, "-04:00", TCopyOutcome::Changed, "2019-03-20T08:00", ""},
        {"XMP of a day alone cannot take hours", TFieldKind::XmpDateCreated, false, "2019-03-20",
         "", LondonToNewYork, "-04:00", TCopyOutcome::CannotHold, "2019-03-20", ""},
        {"a day alone between zones of one offset", TFieldKind::XmpDateCreated, false, "2019-01-20",
         "", RezoneDates(Zone("Europe/London"), Zone("UTC")), "+00:00", TCopyOutcome::Same,
         "2019-01-20", ""},
        {"fixed offsets, the short form", TFieldKind::XmpCreateDate, false,
         "2019-06-15T10:20:30+9:00", "", NineToOne, "+01:00", TCopyOutcome::Changed,
         "2019-06-15T02:20:30+1:00", ""},
        {"the short form cannot hold two digits of hours", TFieldKind::XmpCreateDate, false,
         "2019-06-15T10:20:30+9:00", "", RezoneDates(Zone("+09:00"), Zone("-10:00")), "-10:00",
         TCopyOutcome::CannotHold, "", ""},
        {"IPTC date and time with its offset", TFieldKind::IptcDateCreated, false, "20190320",
         "120000+0000", LondonToNewYork, "-04:00", TCopyOutcome::Changed, "20190320",
         "080000-0400"},
        {"IPTC date and time without an offset, across midnight", TFieldKind::IptcDateCreated,
         false, "20190320", "020000", LondonToNewYork, "-04:00", TCopyOutcome::Changed, "20190319",
         "220000"},
        {"IPTC date alone", TFieldKind::IptcDateCreated, false, "20190320", "", LondonToNewYork,
         "-04:00", TCopyOutcome::CannotHold, "", ""},
        {"QuickTime text with its offset", TFieldKind::QtCreationDate, false,
         "2019-03-20T12:00:00+0000", "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         "2019-03-20T08:00:00-0400", ""},
        {"a box time of a UTC clock keeps every byte", TFieldKind::QtCreateDate, true,
         Count("2019:03:20 12:00:00"), "", LondonToNewYork, "-04:00", TCopyOutcome::Same,
         Count("2019:03:20 12:00:00"), ""},
        {"a box time of the local clock moves", TFieldKind::QtCreateDate, false,
         Count("2019:03:20 12:00:00"), "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         Count("2019:03:20 08:00:00"), ""},
        {"a box time of the local clock in summer", TFieldKind::QtTrackModifyDate, false,
         Count("2019:04:10 12:00:00"), "", LondonToNewYork, "-04:00", TCopyOutcome::Changed,
         Count("2019:04:10 07:00:00"), ""},
    };
    // CannotHold covers texts with no room for the result. A day alone has no hours to move, and
    // "+9:00" has one digit for the hour, so "-10:00" would need a byte more. A day alone between
    // London and UTC in January moves by zero and comes out as Same.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Only the kind and the clock are set. No place in a file is given, as the old texts are
        // passed to PlanCopy directly.
        TDateCopy Copy;
        Copy.Kind = C.Kind;
        Copy.Utc = C.Utc;
        std::string NewDate, NewTime;
        EXPECT_EQ(PlanCopy(Copy, C.Old, C.OldTime, C.Change, C.Zone, NewDate, NewTime), C.Outcome);
        // Same is compared too: the old text has to come back whole. For the other outcomes the
        // New columns are not looked at, whatever a row of the table holds there.
        if (C.Outcome == TCopyOutcome::Changed || C.Outcome == TCopyOutcome::Same) {
            EXPECT_EQ(NewDate, C.New);
            EXPECT_EQ(NewTime, C.NewTime);
        }
    }
}

// The UTC case shows why a zone is needed. 2019-06-15T23:30Z is 08:30 on the 16th at +09:00; 08:30
// on 2 January 2023 at +09:00 is 23:30Z on 1 January, so the day written is one less than the day
// asked for. Without a zone the local day cannot be found, and the outcome is UtcUnknown.
TEST(RezoneCopyCodecTest, ADateAloneGivesEachCopyTheDayAndKeepsItsOwnTimeOfDay) {
    TDateChange Day = SetEachDate();
    // The midnight in this text must not reach a copy: each expected text keeps the time of day
    // the copy had before.
    Day.Text = "2023:01:02 00:00:00";
    struct TCase {
        const char* Name;
        TFieldKind Kind;
        std::string Old, OldTime;
        // An empty text leaves a copy's own offset alone. A given one replaces the offset but does
        // not move the wall time: 10:20:30+02:00 becomes 10:20:30+09:00.
        const char* Zone;
        TCopyOutcome Outcome;
        std::string New, NewTime;
    } const Cases[] = {
        {"EXIF text", TFieldKind::MpfDateTimeOriginal, "2019:06:15 10:20:30", "", "",
         TCopyOutcome::Changed, "2023:01:02 10:20:30", ""},
        {"EXIF text that is no date", TFieldKind::MpfDateTimeOriginal, "    :  :     :  :  ", "",
         "", TCopyOutcome::NotADate, "", ""},
        {"XMP with its offset and fraction", TFieldKind::XmpCreateDate,
         "2019-06-15T10:20:30.5+02:00", "", "", TCopyOutcome::Changed,
         "2023-01-02T10:20:30.5+02:00", ""},
        {"XMP with --tz's offset", TFieldKind::XmpCreateDate, "2019-06-15T10:20:30+02:00", "",
         "+09:00", TCopyOutcome::Changed, "2023-01-02T10:20:30+09:00", ""},
        {"XMP of a day alone", TFieldKind::XmpDateCreated, "2019-06-15", "", "",
         TCopyOutcome::Changed, "2023-01-02", ""},
        {"XMP in UTC, its local day found by the zone", TFieldKind::XmpCreateDate,
         "2019-06-15T23:30:00Z", "", "+09:00", TCopyOutcome::Changed, "2023-01-01T23:30:00Z", ""},
        {"XMP in UTC without a zone", TFieldKind::XmpCreateDate, "2019-06-15T23:30:00Z", "", "",
         TCopyOutcome::UtcUnknown, "", ""},
        {"IPTC date and time", TFieldKind::IptcDateCreated, "20190615", "102030+0200", "",
         TCopyOutcome::Changed, "20230102", "102030+0200"},
        {"QuickTime text", TFieldKind::QtCreationDate, "2019-06-15T10:20:30+0200", "", "",
         TCopyOutcome::Changed, "2023-01-02T10:20:30+0200", ""},
        {"a box time of the local clock", TFieldKind::QtCreateDate, Count("2019:06:15 10:20:30"),
         "", "", TCopyOutcome::Changed, Count("2023:01:02 10:20:30"), ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDateCopy Copy;
        Copy.Kind = C.Kind;
        std::string NewDate, NewTime;
        EXPECT_EQ(PlanCopy(Copy, C.Old, C.OldTime, Day, C.Zone, NewDate, NewTime), C.Outcome);
        // The outcomes other than Changed here are NotADate and UtcUnknown, for which no new text
        // is expected.
        if (C.Outcome == TCopyOutcome::Changed) {
            EXPECT_EQ(NewDate, C.New);
            EXPECT_EQ(NewTime, C.NewTime);
        }
    }
}

// The records name a kind of file but no place of an EXIF date field, so the plan has no field to
// write. It must still work out the date to show, which here comes from the first of the texts
// seen.
TEST(RezoneCopyPlanTest, ARowOfCopiesAloneShowsItsDateAsTheCopiesWillHoldIt) {
    TDatenOffset Raw, LocalVideo, UtcVideo;
    Raw.Tiff = true;
    LocalVideo.Video = true;
    UtcVideo.Video = UtcVideo.VideoUtc = true;
    // The two dates differ so that a plan that started from the wrong one would show another day.
    // The first lies in the night Berlin's clocks go back from 03:00 to 02:00, so 02:30 happens
    // twice.
    const TDateTexts Seen{"2019:10:27 02:30:00", "2019:10:28 08:00:00", ""};
    // The flag says whether the row's date is a day alone. With true the time seen, 02:30:00, is
    // kept and the midnight of the text is ignored; with false the whole text is taken, 03:04:05
    // included.
    const TRowDate Day{"2023:01:02 00:00:00", true}, Whole{"2023:01:02 03:04:05", false};
    // For the doubled hour the first pass, still on summer time, is expected: 02:30 at +02:00 is
    // 00:30 UTC, which is 09:30 in Tokyo. The second pass, at +01:00, would give 10:30.
    const TDateChange Rezone = RezoneDates(Zone("Europe/Berlin"), Zone("Asia/Tokyo"));
    struct TCase {
        const char* Name;
        const TDatenOffset* Rec;
        TDateChange Change;
        // Null for a change that is the same for every row; SetEachDate takes its date from here
        // instead.
        const TRowDate* Own;
        const char* Shown;
        // How many remarks the plan makes. The UTC video has none although its text lies in the
        // doubled hour, as its time is not moved and no choice between the two passes arises.
        std::size_t Notes;
    } const Cases[] = {
        {"a set", &Raw, SetDates("2024:05:06 07:08:09"), nullptr, "2024:05:06 07:08:09", 0},
        {"a shift", &LocalVideo, ShiftDates(-3 * 3600), nullptr, "2019:10:26 23:30:00", 0},
        // The hour Berlin's clocks show twice: named.
        {"a rezone of the camera's clock", &Raw, Rezone, nullptr, "2019:10:27 09:30:00", 1},
        {"a rezone of a local clock", &LocalVideo, Rezone, nullptr, "2019:10:27 09:30:00", 1},
        {"a rezone keeps UTC", &UtcVideo, Rezone, nullptr, "2019:10:27 02:30:00", 0},
        {"a date alone", &UtcVideo, SetEachDate(), &Day, "2023:01:02 02:30:00", 0},
        {"a whole date", &Raw, SetEachDate(), &Whole, "2023:01:02 03:04:05", 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRowPlan Plan = PlanRow(*C.Rec, &Seen, C.Change, {}, 0, C.Own);
        // A plan that failed has no date worth comparing, so the case stops here.
        ASSERT_TRUE(Plan.Ok());
        EXPECT_TRUE(Plan.Fields.empty());
        EXPECT_EQ(Plan.Shown, C.Shown);
        EXPECT_EQ(Plan.Notes.size(), C.Notes);
    }
}

// A file whose dates lie in copies alone, through the date job with the
// undo journal: only the copies' bytes change, the length stays, undo
// gives every byte back.
class RezoneCopiesTest : public ExifFilesTest {
protected:
    // Points XDG_STATE_HOME into the test's own folder, so that what is kept under it does not
    // land in the user's home. The base class goes first because Dir is read right after.
    void SetUp() override {
        ExifFilesTest::SetUp();
        ::setenv("XDG_STATE_HOME", (Dir + "/state").c_str(), 1);
    }
    // Runs in the reverse order of SetUp: the variable stops pointing into the folder before the
    // base class tears down.
    void TearDown() override {
        ::unsetenv("XDG_STATE_HOME");
        ExifFilesTest::TearDown();
    }
    // Takes back the newest batch that can be undone, so it has to be called right after the job
    // it is meant for. The && keeps UndoJob from running on an empty batch when the journal has
    // none to offer; the result is then false.
    bool Undo() {
        TJournalBatch B;
        return NewestUndoable(JournalFolder(), B) &&
               UndoJob(B, Info, "undo").Status == TJobStatus::Done;
    }
    // The dates of the video at Path in the clock Clock, by kind (the
    // first of each), as the reader finds them.
    std::map<TFieldKind, std::string> VideoDates(const std::string& Path, TVideoClock Clock) {
        const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
        TMemorySource Source(Bytes);
        TVideoDates V;
        EXPECT_EQ(ReadQuickTimeDates(Source, Clock, V), TVideoRead::Ok);
        std::map<TFieldKind, std::string> Out;
        for (const TDateCopy& C : V.Copies.Copies) {
            // Copies with a Kept reason are passed over. Of the rest the first of each kind wins,
            // so a later track cannot overwrite an earlier one's entry.
            if (C.Kept != TCopyKept::No || Out.count(C.Kind) != 0)
                continue;
            const std::string Raw(Bytes.begin() + C.Offset, Bytes.begin() + C.Offset + C.Length);
            std::uint64_t N = 0;
            // The encoding is tested first, so QtCountOf sees only box times and has filled N
            // before QtCountText reads it. A box time that cannot be read goes in as raw bytes,
            // which match no expected text and so fail the comparison.
            Out[C.Kind] = EncodingOf(C.Kind) == TFieldEncoding::QtCount && QtCountOf(Raw, N)
                              ? QtCountText(N, false)
                              : Raw;
        }
        return Out;
    }
};

// The clock decides what happens to the same boxes. On a UTC clock 12:00 stays while the text key
// goes to 08:00:00-0400; on a local clock on 10 April both move five hours, to 07:00.
TEST_F(RezoneCopiesTest, AVideoKeepsItsUtcBoxTimesAndMovesItsLocalOnesAndItsTexts) {
    struct TCase {
        const char* Name;
        TVideoClock Clock;
        const char* Shot;    // the box times' wall time
        const char* Created; // the key's text
        // Only the kinds listed are compared. The loop below looks each one up, so a kind left out
        // of the table goes unchecked.
        std::map<TFieldKind, std::string> After;
    } const Cases[] = {
        {"a UTC clock: the box times stay",
         TVideoClock::Utc,
         "2019:03:20 12:00:00",
         "2019-03-20T12:00:00+0000",
         {{TFieldKind::QtCreateDate, "2019:03:20 12:00:00"},
          {TFieldKind::QtTrackCreateDate, "2019:03:20 12:00:00"},
          {TFieldKind::QtMediaCreateDate, "2019:03:20 12:00:00"},
          {TFieldKind::QtCreationDate, "2019-03-20T08:00:00-0400"}}},
        {"a local clock: the box times move with the text",
         TVideoClock::Local,
         "2019:04:10 12:00:00",
         "2019-04-10T12:00:00+0100",
         {{TFieldKind::QtCreateDate, "2019:04:10 07:00:00"},
          {TFieldKind::QtTrackCreateDate, "2019:04:10 07:00:00"},
          {TFieldKind::QtMediaCreateDate, "2019:04:10 07:00:00"},
          {TFieldKind::QtCreationDate, "2019-04-10T07:00:00-0400"}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::uint64_t Shot = 0;
        ASSERT_TRUE(QtCountOfText(C.Shot, false, {}, Shot));
        // The bytes are kept as the measure for both later checks: the length after the job and
        // the whole content after the undo.
        const std::vector<std::uint8_t> Before = QtFile(
            {QtBox::Ftyp("qt  "), QtBox::Mdat(64),
             QtBox("moov", {QtBox::Mvhd(0, Shot, Shot), QtBox::Trak(0, Shot, Shot),
                            QtBox::Keys({{"com.apple.quicktime.creationdate", C.Created}})})});
        const std::string Path = Write("clip.mov", Before);
        TDatenOffset Rec;
        TDateTexts Texts;
        std::string Camera, ErrorText;
        TSkipReason Why = TSkipReason::None;
        int Error = 0;
        // The job works from a scan, so Rec and Texts are filled by the reader before the row is
        // made.
        ASSERT_TRUE(ReadVideoFile(Path, C.Clock, Rec, Texts, Camera, Why, Error, ErrorText));
        TBatchOptions Options;
        // Has to be the clock the scan used: it decides whether the job takes the box times as
        // UTC, to be left alone, or as local time, to be moved.
        Options.VideoTime = C.Clock;
        // The row holds pointers, so Rec and Texts must live until Run has returned.
        const TJobRow Row{&Rec, &Texts};
        TDateJob Job(RezoneDates(Zone("Europe/London"), Zone("America/New_York")), Options, "test",
                     Info);
        const TJobResult R = Job.Run(std::span<const TJobRow>(&Row, 1));
        ASSERT_EQ(R.Written, 1u);
        // Not const, since the loop uses operator[]. A kind the reader did not find then gives an
        // empty text and a failed comparison, not an exception.
        std::map<TFieldKind, std::string> Now = VideoDates(Path, C.Clock);
        for (const auto& [Kind, Text] : C.After)
            EXPECT_EQ(Now[Kind], Text) << FieldName(Kind);
        EXPECT_EQ(ReadBytes(Path).size(), Before.size());
        ASSERT_TRUE(Undo());
        EXPECT_EQ(ReadBytes(Path), Before);
    }
}

// The files whose dates are all copies, one of each reader: a RAW of TIFF
// directories, a CR3 (its EXIF blocks on the camera's clock, its movie
// header in UTC), a video of the local clock. Each is moved from Paris to
// Tokyo, undone, then given the day a name tells alone.
TEST_F(RezoneCopiesTest, EveryReaderOfCopiesTakesARezoneAndADateAlone) {
    // The UTC box times of the CR3 are shown in the computer's zone.
    const char* WasTz = std::getenv("TZ");
    // The text is copied because setenv may make the pointer from getenv invalid. After that WasTz
    // only tells whether the variable was set at all.
    const std::string SavedTz = WasTz != nullptr ? WasTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::uint64_t Shot = QtCount(2019, 6, 15, 10, 20, 30);
    // Paris in June is at +02:00 and Tokyo at +09:00, so 10:20:30 becomes 17:20:30. The CR3's
    // movie header holds the same moment in UTC, 08:20:30, and stays through the rezone; the date
    // alone gives it the new day and keeps 08:20:30.
    struct TFile {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        // The text every copy of an encoding holds after the rezone, after
        // the date alone ("" for none of it).
        std::map<TFieldEncoding, std::string> Rezoned, Named;
    } const Files[] = {
        {"raw.dng",
         CameraRaw(false, RawTiff::TMagic::Tiff, "2019:06:15 10:20:30", "+02:00").Build(),
         {{TFieldEncoding::ExifDate, "2019:06:15 17:20:30"}, {TFieldEncoding::ExifZone, "+09:00"}},
         {{TFieldEncoding::ExifDate, "2023:01:02 10:20:30"}, {TFieldEncoding::ExifZone, "+02:00"}}},
        {"raw.CR3",
         CanonCr3(true, "2019:06:15 10:20:30", "+02:00", QtCount(2019, 6, 15, 8, 20, 30)),
         {{TFieldEncoding::ExifDate, "2019:06:15 17:20:30"},
          {TFieldEncoding::ExifZone, "+09:00"},
          {TFieldEncoding::QtCount, "2019:06:15 08:20:30"}},
         {{TFieldEncoding::ExifDate, "2023:01:02 10:20:30"},
          {TFieldEncoding::ExifZone, "+02:00"},
          {TFieldEncoding::QtCount, "2023:01:02 08:20:30"}}},
        {"clip.mp4",
         QtFile({QtBox::Ftyp(), QtBox::Mdat(64),
                 QtBox("moov", {QtBox::Mvhd(0, Shot, Shot), QtBox::Trak(1, Shot, Shot),
                                QtBox::Keys({{"com.apple.quicktime.creationdate",
                                              "2019-06-15T10:20:30+02:00"}})})}),
         {{TFieldEncoding::QtCount, "2019:06:15 17:20:30"},
          {TFieldEncoding::IsoDate, "2019-06-15T17:20:30+09:00"}},
         {{TFieldEncoding::QtCount, "2023:01:02 10:20:30"},
          {TFieldEncoding::IsoDate, "2023-01-02T10:20:30+02:00"}}},
    };
    // Picks the reader by the end of the name. The camera and the error texts are dropped, as the
    // caller only needs to know whether the scan worked.
    const auto Scan = [&](const std::string& Path, TDatenOffset& Rec, TDateTexts& Texts) {
        std::string Camera, ErrorText;
        TSkipReason Why = TSkipReason::None;
        int Error = 0;
        return Path.ends_with(".mp4")
                   ? ReadVideoFile(Path, TVideoClock::Local, Rec, Texts, Camera, Why, Error,
                                   ErrorText)
                   : ReadRawFile(Path, Rec, Texts, Camera, Why, Error, ErrorText);
    };
    // Every copy set and shift write, by encoding: the texts it holds.
    const auto Held = [](const std::string& Path, bool Utc) {
        const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
        TMemorySource Source(Bytes);
        TDateCopies Found;
        // For the RAW files the finder is left to settle the clock itself; for the video it is
        // told Local, as the scan and the job are.
        EXPECT_TRUE(FindDateCopies(Source, Utc ? TVideoClock::Auto : TVideoClock::Local, Found));
        std::map<TFieldEncoding, std::set<std::string>> Out;
        for (const TDateCopy& C : Found.Copies) {
            if (C.Kept != TCopyKept::No)
                continue;
            const std::string Raw(Bytes.begin() + C.Offset, Bytes.begin() + C.Offset + C.Length);
            std::uint64_t N = 0;
            const TFieldEncoding Enc = EncodingOf(C.Kind);
            // A set gathers the texts of every copy not marked as kept, unlike VideoDates, which
            // stops at the first of a kind. If one copy is missed by the job, its old text stays
            // in the set as a second entry.
            Out[Enc].insert(
                Enc == TFieldEncoding::QtCount && QtCountOf(Raw, N) ? QtCountText(N, C.Utc) : Raw);
        }
        return Out;
    };
    for (const TFile& F : Files) {
        SCOPED_TRACE(F.Name);
        const std::string Path = Write(F.Name, F.Bytes);
        // Both passes use the one file on disk. The second can expect results from the original
        // dates only because the undo at the end of the first gives every byte back.
        for (const bool Rezone : {true, false}) {
            SCOPED_TRACE(Rezone ? "rezone" : "a date alone");
            TDatenOffset Rec;
            TDateTexts Texts;
            ASSERT_TRUE(Scan(Path, Rec, Texts));
            TDateChange Change =
                Rezone ? RezoneDates(Zone("Europe/Paris"), Zone("Asia/Tokyo")) : SetEachDate();
            // Declared before the row, which keeps its address, and in scope until the job has
            // run.
            const TRowDate Own{"2023:01:02 00:00:00", true};
            // A rezone reads nothing from the row's own date, so it gets null; SetEachDate needs
            // one for each row.
            const TJobRow Row{&Rec, &Texts, Rezone ? nullptr : &Own};
            TBatchOptions Options;
            // Must agree with the clock in Scan and Held, or the job and the check would read the
            // video's box times differently.
            Options.VideoTime = Path.ends_with(".mp4") ? TVideoClock::Local : TVideoClock::Auto;
            TDateJob Job(Change, Options, "test", Info);
            ASSERT_EQ(Job.Run(std::span<const TJobRow>(&Row, 1)).Written, 1u);
            const auto Now = Held(Path, !Path.ends_with(".mp4"));
            for (const auto& [Enc, Text] : Rezone ? F.Rezoned : F.Named) {
                // Stops before at(), which would throw if no copy of the encoding was found.
                ASSERT_EQ(Now.count(Enc), 1u) << int(Enc);
                // The set must hold this one text and no other, which proves that the copies of
                // the encoding all moved together.
                EXPECT_EQ(Now.at(Enc), std::set<std::string>{Text}) << int(Enc);
            }
            EXPECT_EQ(ReadBytes(Path).size(), F.Bytes.size());
            ASSERT_TRUE(Undo());
            EXPECT_EQ(ReadBytes(Path), F.Bytes);
        }
    }
    // A variable that was not set before is removed, not set to an empty text. The C library takes
    // up the restored zone at the tzset that follows.
    if (WasTz != nullptr)
        ::setenv("TZ", SavedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(RezoneCopiesTest, AJpegsXmpInUtcStaysWhileItsExifDatesAndOffsetsMove) {
    // One date in each of the three forms: with an offset, with no zone, and in UTC. The first and
    // second move by four hours, the first also taking the new offset; the third keeps its bytes.
    const std::string Xmp =
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
        " xmp:CreateDate=\"2019-03-20T12:00:00+00:00\" xmp:ModifyDate=\"2019-03-20T12:00:00\"\n"
        " exif:DateTimeOriginal=\"2019-03-20T12:00:00Z\"/>";
    ExifJpegBuilder B;
    B.DateTimeOriginal = B.DateTime = B.DateTimeDigitized = "2019:03:20 12:00:00";
    // 0x9011 is OffsetTimeOriginal. Its six characters have room for "-04:00", so the new offset
    // fits in place.
    B.Tags.push_back(ExifTag::Ascii(ExifDir::Exif, 0x9011, "+00:00"));
    B.AfterApp1 = XmpSegment(Xmp);
    const std::vector<std::uint8_t> Before = B.Build();
    const std::string Path = Write("photo.jpg", Before);
    TDatenOffset Rec;
    TDateTexts Texts;
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts, nullptr, TExifMode::AllExif));
    const TJobRow Row{&Rec, &Texts};
    TDateJob Job(RezoneDates(Zone("Europe/London"), Zone("America/New_York")), {}, "test", Info);
    ASSERT_EQ(Job.Run(std::span<const TJobRow>(&Row, 1)).Written, 1u);

    const std::vector<std::uint8_t> After = ReadBytes(Path);
    // Fatal, as a changed length would mean the file was rebuilt and not written in place, and the
    // checks below would say little.
    ASSERT_EQ(After.size(), Before.size());
    TMemorySource Source(After);
    TDateCopies Found;
    ASSERT_TRUE(FindJpegDateCopies(Source, Found));
    // Keyed by place and not by kind, so that each of the three XMP properties can be checked by
    // its name.
    std::map<std::string, std::string> Copies;
    for (const TDateCopy& C : Found.Copies)
        Copies[C.Place] = C.Value;
    EXPECT_EQ(Copies["XMP xmp:CreateDate"], "2019-03-20T08:00:00-04:00");
    EXPECT_EQ(Copies["XMP xmp:ModifyDate"], "2019-03-20T08:00:00");
    EXPECT_EQ(Copies["XMP exif:DateTimeOriginal"], "2019-03-20T12:00:00Z");
    // Scans again because Rec and Texts still hold what was read before the job; the checks below
    // need the texts and offsets of the written file.
    ASSERT_TRUE(ReadPhotoFile(Path, Info, Rec, Texts, nullptr, TExifMode::AllExif));
    EXPECT_EQ(Texts.Original, "2019:03:20 08:00:00");
    // Cuts the six characters of the offset straight from the file's bytes, without the zero byte
    // after them. From here on this name hides the Zone function, so calls to that have to stay
    // above.
    const std::string Zone(After.begin() + Rec.OfsZoneOriginal,
                           After.begin() + Rec.OfsZoneOriginal + 6);
    EXPECT_EQ(Zone, "-04:00");
    // Undo restores the EXIF fields as well as the XMP copies, so the whole file is compared and
    // not only the dates.
    ASSERT_TRUE(Undo());
    EXPECT_EQ(ReadBytes(Path), Before);
}

} // namespace
