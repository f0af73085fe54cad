// The picture information record: creation and clearing, filling from a
// file, the viewer's MakerNote settings record and the two short captions.
#include "exif/PictInfo.h"

#include "tests/exif/PictInfoTestFiles.h"
#include "util/MyFileUty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::uint32_t DosDate(std::uint16_t Y, std::uint8_t Mo, std::uint8_t D, std::uint8_t H,
                      std::uint8_t Mi, std::uint8_t S) {
    // Uses the program's own conversion, so expected dates are packed in the same way as those
    // stored in a record.
    return ExifDateToFileDate(ExifDateTime{Y, Mo, D, H, Mi, S, 0});
}

// "@@PTVO", a version, and the fields joined by 0x19.
std::string SettingsNote(const std::vector<std::string>& Fields) {
    std::string Note = "@@PTVO0100";
    for (std::size_t I = 0; I < Fields.size(); ++I) {
        // The separator stands between fields and not behind the last. One at the end would add an
        // empty field and turn a twelve-field record into one of thirteen.
        if (I > 0)
            Note += '\x19';
        Note += Fields[I];
    }
    return Note;
}

// The smallest complete record, fields 0 to 11. Fields 4 to 9 are hexadecimal, with small letters,
// a leading blank and the largest 32-bit value among them; 70000 is too large for 16 bits on
// purpose.
const std::vector<std::string> TwelveFields = {
    "6", "-1500", "8", "70000", "a0", "78", "10", " 20", "FFFFFFFF", "1e0", "tone", "eleven"};

// The creating functions hand back a raw pointer through their parameter. Wrapping it at once
// gives it an owner, so a test that ends early on a failed ASSERT still frees the record.
TPictInfoPtr NewRecord(bool WithData) {
    PPictInfo P = nullptr;
    if (WithData)
        NewPictInfoWithData(P);
    else
        NewPictInfo(P);
    return TPictInfoPtr(P);
}

} // namespace

TEST(PictInfoRecord, NewRecordIsClearWithOrientationOne) {
    for (const bool WithData : {false, true}) {
        SCOPED_TRACE(WithData ? "with data" : "without data");
        const TPictInfoPtr P = NewRecord(WithData);
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Rec.Kind, 0);
        EXPECT_EQ(P->Rec.Orientation, 1);
        EXPECT_EQ(P->UserOrient, 1);
        EXPECT_FALSE(P->InfoRead);
        EXPECT_EQ(P->ThumbData, nullptr);
        EXPECT_EQ(P->ShotFileDate, 0u);
        // The two ways of creating a record differ in this: only one allocates the camera values.
        // Data must therefore be checked before use.
        EXPECT_EQ(P->Rec.Data != nullptr, WithData);
        if (WithData) {
            EXPECT_EQ(P->Rec.Data->Flags, 0);
            EXPECT_EQ(P->Rec.Data->ExpTimeDen, 0);
            EXPECT_TRUE(P->Rec.Data->MakerNote.empty());
        }
    }
}

TEST(PictInfoRecord, ClearFreesTheThumbnailAndEmptiesTheDataItKeeps) {
    const TPictInfoPtr P = NewRecord(true);
    // Each member is given a value other than its cleared one, so a member that ClearPictInfo
    // forgets is found.
    P->ThumbData = std::make_unique<std::uint8_t[]>(10);
    P->ThumbSize = 10;
    P->Rec.Kind = KindExifJpeg;
    P->Rec.Orientation = 6;
    P->UserOrient = 3;
    P->Rec.Data->Flags = EF_Iso;
    P->Rec.Data->Comment = "x";
    P->ToneText = "tone";
    P->InfoRead = true;
    ClearPictInfo(P.get());
    EXPECT_EQ(P->ThumbData, nullptr);
    EXPECT_EQ(P->ThumbSize, 0);
    EXPECT_EQ(P->Rec.Kind, 0);
    EXPECT_EQ(P->Rec.Orientation, 1);
    EXPECT_EQ(P->UserOrient, 1);
    EXPECT_FALSE(P->InfoRead);
    EXPECT_TRUE(P->ToneText.empty());
    // Clearing empties the camera values but leaves them allocated, so a record made with data can
    // be filled again.
    ASSERT_NE(P->Rec.Data, nullptr);
    EXPECT_EQ(P->Rec.Data->Flags, 0);
    EXPECT_TRUE(P->Rec.Data->Comment.empty());
}

TEST(PictInfoRecord, DisposeFreesAndNullsAndAcceptsNull) {
    // Must start as null: DisposePictInfo reads it in the next line.
    PPictInfo P = nullptr;
    DisposePictInfo(P); // nothing happens
    NewPictInfoWithData(P);
    P->ThumbData = std::make_unique<std::uint8_t[]>(100);
    DisposePictInfo(P); // the sanitizer build reports any leak
    // The pointer is passed by reference and set to null, so a second dispose would again do
    // nothing.
    EXPECT_EQ(P, nullptr);
    UpdatePictInfo("/nonexistent.jpg", nullptr, true); // a null record does nothing
}

TEST(PictInfoRecord, HasViewerMarkNeedsVersionAndExifKind) {
    struct Case {
        std::uint8_t MarkVersion, Kind;
        bool Expected;
    };
    // Both conditions are needed. The first case has the kind but no version, the last two have a
    // version but another kind, and version 1 is already enough.
    const Case Cases[] = {{0, 3, false}, {1, 3, true}, {10, 2, false}, {10, 0, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.MarkVersion) << "/" << int(C.Kind));
        ExifRec R;
        R.MarkVersion = C.MarkVersion;
        R.Kind = C.Kind;
        EXPECT_EQ(HasViewerMark(R), C.Expected);
    }
}

// ---- The settings record --------------------------------------------------

TEST(PictInfoSettings, TwelveFieldsSetEveryTargetAndLeaveField12Empty) {
    const TPictInfoPtr P = NewRecord(true);
    // An old value, to show that a record of only twelve fields empties Setting12 rather than
    // leaving it alone.
    P->Setting12 = "old";
    P->Rec.Data->MakerNote = SettingsNote(TwelveFields);
    ApplyViewerSettings(P.get());
    EXPECT_EQ(P->UserOrient, 6);
    EXPECT_EQ(P->FreeAngle, -1500);
    EXPECT_EQ(P->EditFlags, EditCropOn);
    // 70000 is 65536 + 4464, so 4464 is stored.
    EXPECT_EQ(P->Setting3, 70000 & 0xFFFF); // low 16 bits
    // From here to Setting9 the fields are read as hexadecimal: "78" gives 0x78 and not 78.
    EXPECT_EQ(P->Setting4, 0xA0);
    EXPECT_EQ(P->Setting5, 0x78);
    EXPECT_EQ(P->Setting6, 0x10u);
    EXPECT_EQ(P->Setting7, 0x20u); // leading blank skipped
    EXPECT_EQ(P->Setting8, 0xFFFFFFFFu);
    EXPECT_EQ(P->Setting9, 0x1E0u);
    EXPECT_EQ(P->ToneText, "tone");
    EXPECT_EQ(P->Setting11, "eleven");
    EXPECT_EQ(P->Setting12, "");
}

TEST(PictInfoSettings, ThirteenFieldsSetField12AndFurtherFieldsAreIgnored) {
    // Extra counts the fields behind the twelfth: 1 makes thirteen fields, 3 makes fifteen, the
    // last two of which must be ignored.
    for (const int Extra : {1, 3}) {
        SCOPED_TRACE(Extra);
        std::vector<std::string> Fields = TwelveFields;
        Fields.push_back("twelve");
        // Starts at 1 because "twelve" is already the first extra field.
        for (int I = 1; I < Extra; ++I)
            Fields.push_back("more");
        const TPictInfoPtr P = NewRecord(true);
        P->Rec.Data->MakerNote = SettingsNote(Fields);
        ApplyViewerSettings(P.get());
        EXPECT_EQ(P->UserOrient, 6);
        EXPECT_EQ(P->Setting11, "eleven");
        EXPECT_EQ(P->Setting12, "twelve");
    }
}

TEST(PictInfoSettings, ElevenFieldsOrNoRecordChangeNothing) {
    std::vector<std::string> Eleven = TwelveFields;
    // Drops the last field. The eleven that remain are valid by themselves, so this shows that the
    // settings are taken as a whole or not at all.
    Eleven.pop_back();
    const std::string Notes[] = {
        SettingsNote(Eleven),
        "",           // no MakerNote
        "@@PTVO0100", // the signature and version only
        "@@PTVO01",   // shorter than the version
    };
    for (const std::string& Note : Notes) {
        SCOPED_TRACE(Note);
        const TPictInfoPtr P = NewRecord(true);
        P->Rec.Data->MakerNote = Note;
        // Values that differ both from a new record's and from those in the note: the orientation
        // would become 6 if the eleven fields were applied, and 1 if the record were cleared.
        P->UserOrient = 2;
        P->FreeAngle = 77;
        P->ToneText = "keep";
        ApplyViewerSettings(P.get());
        EXPECT_EQ(P->UserOrient, 2);
        EXPECT_EQ(P->FreeAngle, 77);
        EXPECT_EQ(P->ToneText, "keep");
    }
    const TPictInfoPtr NoData = NewRecord(false);
    ApplyViewerSettings(NoData.get()); // no ExifData: nothing to read
    EXPECT_EQ(NoData->UserOrient, 1);
}

TEST(PictInfoSettings, NumbersStopAtTheFirstOtherCharacter) {
    // Two decimal fields and a hexadecimal one, each with a target of a different width or sign: 8
    // bits, signed 32 bits and unsigned 32 bits.
    struct Case {
        const char* Orient; // decimal field 0
        const char* Angle;  // decimal field 1
        const char* Crop;   // hexadecimal field 6
        std::uint8_t ExpectedOrient;
        std::int32_t ExpectedAngle;
        std::uint32_t ExpectedCrop;
    };
    // 258 is 0x102, so the 8-bit orientation keeps 2, and -1 keeps 255. For 4294967296 the last 6
    // would pass 32 bits, so reading ends with 429496729; in the same way the nine hexadecimal
    // digits end after the eighth. The lowest angle is written as a subtraction because 2147483648
    // does not fit an int literal.
    const Case Cases[] = {
        {"", "", "", 0, 0, 0},                  // empty fields read as 0
        {"  3x", "+25y", "  fFz", 3, 25, 0xFF}, // blanks skipped, stops at x, y, z
        {"x3", "- 5", "$10", 0, 0, 0},          // no digit first
        // A field keeps the low bits of the 32-bit value; a digit that
        // would take the value past 32 bits ends the number.
        {"258", "-2147483648", "123456789", 2, -2147483647 - 1, 0x12345678},
        {"-1", "4294967296", "FFFFFFFF", 255, 429496729, 0xFFFFFFFF},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Orient << "|" << C.Angle << "|" << C.Crop);
        // Starts from the full record, so the field count stays valid and only the three numbers
        // vary.
        std::vector<std::string> F = TwelveFields;
        F[0] = C.Orient;
        F[1] = C.Angle;
        F[6] = C.Crop;
        const TPictInfoPtr P = NewRecord(true);
        P->Rec.Data->MakerNote = SettingsNote(F);
        ApplyViewerSettings(P.get());
        EXPECT_EQ(P->UserOrient, C.ExpectedOrient);
        EXPECT_EQ(P->FreeAngle, C.ExpectedAngle);
        EXPECT_EQ(P->Setting6, C.ExpectedCrop);
    }
}

// ---- Filling from a file --------------------------------------------------

using PictInfoFile = PictFilesTest;

TEST_F(PictInfoFile, ExifPhotoFillsEveryPartOfAFreshRecord) {
    ExifJpegLayout L;
    const std::string Path = Write("full.jpg", FullExifPhoto(), &L);
    const std::vector<std::uint8_t> Bytes = ReadBytes(Path);
    // Made without camera values, so the update has to allocate them.
    const TPictInfoPtr P = NewRecord(false);
    // Not forced: a new record has kind 0, and that alone makes the update read the file.
    UpdatePictInfo(Path, P.get(), false);

    EXPECT_EQ(P->Rec.Kind, KindExifJpeg);
    EXPECT_TRUE(P->InfoRead);
    EXPECT_FALSE(P->Rec.Error);
    EXPECT_EQ(P->FileSize, static_cast<std::int32_t>(Bytes.size()));
    // Both dates come from the EXIF texts. The file itself was written just now, so file system
    // dates would not match.
    EXPECT_EQ(P->ShotFileDate, DosDate(2021, 3, 4, 12, 34, 56));
    EXPECT_EQ(P->UpdFileDate, DosDate(2021, 3, 5, 0, 0, 0));
    EXPECT_EQ(P->Rec.Width, 640);
    EXPECT_EQ(P->Rec.Height, 480);
    EXPECT_EQ(P->Rec.Orientation, 6);
    EXPECT_EQ(P->Rec.SubSec, 5);
    EXPECT_EQ(P->Rec.Maker, "DATRELLE");
    EXPECT_EQ(P->Rec.Model, "Test Camera");
    EXPECT_EQ(P->Comment, "line one\x17line two");
    // A record of kind 0 always gets the thumbnail, byte for byte.
    ASSERT_NE(P->ThumbData, nullptr);
    // ASSERT, because the comparison below reads ThumbLen bytes and would run past a shorter
    // thumbnail.
    ASSERT_EQ(P->ThumbSize, L.ThumbLen);
    EXPECT_EQ(0, std::memcmp(P->ThumbData.get(), Bytes.data() + L.ThumbOfs,
                             static_cast<std::size_t>(L.ThumbLen)));
    // The camera values: the record allocated its own ExifData.
    ASSERT_NE(P->Rec.Data, nullptr);
    // The values must be a copy. The shared context is used again for other files, so a record
    // pointing into it would not keep its own values.
    EXPECT_NE(P->Rec.Data.get(), SharedExifInfo().Rec.Data.get());
    EXPECT_EQ(P->Rec.Data->ExpTimeNum, 1);
    EXPECT_EQ(P->Rec.Data->ExpTimeDen, 250);
    EXPECT_EQ(P->Rec.Data->Iso, 200);
    EXPECT_TRUE(P->Rec.Data->Flags & EF_Iso);
}

TEST_F(PictInfoFile, SecondForcedUpdateKeepsTheThumbnailAndCopiesValuesAgain) {
    ExifJpegBuilder B = FullExifPhoto();
    const std::string Path = Write("again.jpg", B);
    const TPictInfoPtr P = NewRecord(true);
    UpdatePictInfo(Path, P.get(), true);
    ASSERT_NE(P->ThumbData, nullptr);
    // Remembers the address, so the check below can tell a kept thumbnail from one read again with
    // equal bytes.
    const std::uint8_t* Thumb = P->ThumbData.get();

    B.Model = "Other Model";
    SetTag(B, ExifTag::Short(ExifDir::Exif, 0x8827, {400}));
    // Writes over the same path, as if the photo had been edited between two updates. Model and
    // ISO change; the thumbnail is not touched by the test.
    Write("again.jpg", B);
    // Reset by hand, so the last check shows that the second update sets it and not that it was
    // left over.
    P->InfoRead = false;
    UpdatePictInfo(Path, P.get(), true);
    EXPECT_EQ(P->ThumbData.get(), Thumb); // kept, not read again
    EXPECT_EQ(P->Rec.Model, "Other Model");
    EXPECT_EQ(P->Rec.Data->Iso, 400);
    EXPECT_TRUE(P->InfoRead);
}

TEST_F(PictInfoFile, FilesWithoutAnExifThumbnailGetKindTwoAndFileSystemDates) {
    ExifJpegBuilder NoThumb = FullExifPhoto();
    NoThumb.WithThumbnail = false;
    const std::vector<std::uint8_t> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    // A file of another format, a JPEG without EXIF, and EXIF without a thumbnail: three different
    // reasons that must give the same result.
    struct Case {
        std::string Name;
        std::vector<std::uint8_t> Bytes;
    };
    const Case Cases[] = {
        {"picture.png", Png},
        {"plain.jpg", MakePlainJpeg()},
        {"nothumb.jpg", NoThumb.Build()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Write(C.Name, C.Bytes);
        std::uint32_t Created = 0, Written = 0;
        // The expected dates are read before the update and without it. There are no EXIF dates to
        // use here, so the record takes creation and write time from the file system.
        ASSERT_TRUE(GetFileDates(Path, Created, Written));
        const TPictInfoPtr P = NewRecord(true);
        UpdatePictInfo(Path, P.get(), true);
        // Despite its name the kind also covers the PNG: it says that no EXIF thumbnail was found,
        // not that the file is a JPEG.
        EXPECT_EQ(P->Rec.Kind, KindJpegNoThumb);
        // The file could be read, so this is no error. A missing file gets the same kind with
        // Error set.
        EXPECT_FALSE(P->Rec.Error);
        EXPECT_EQ(P->ShotFileDate, Created);
        EXPECT_EQ(P->UpdFileDate, Written);
        EXPECT_EQ(P->FileSize, static_cast<std::int32_t>(C.Bytes.size()));
        EXPECT_EQ(P->ThumbData, nullptr);
        // Nothing of the EXIF values is copied from a failed read.
        EXPECT_EQ(P->Rec.Width, 0);
        // Matters most for nothumb.jpg, whose EXIF does hold camera values: they are dropped along
        // with the failed read.
        EXPECT_EQ(P->Rec.Data->Flags, 0);
        EXPECT_TRUE(P->InfoRead);
    }
}

TEST_F(PictInfoFile, MissingFileGivesKindTwoWithTheErrorSetAndNoStaleSize) {
    // A file read just before must not lend its length to the missing one
    // through the shared context.
    const std::string Existing = Write("full.jpg", FullExifPhoto());
    for (const char* Name : {"missing.jpg", "missing.png"}) {
        SCOPED_TRACE(Name);
        const TPictInfoPtr Before = NewRecord(true);
        // Repeated for each name, so the shared context holds a real length right before the
        // missing file is asked for.
        UpdatePictInfo(Existing, Before.get(), true);
        // Makes sure there was a length to inherit; otherwise the zero expected below would prove
        // nothing.
        ASSERT_GT(Before->FileSize, 0);
        const TPictInfoPtr P = NewRecord(true);
        UpdatePictInfo(PathOf(Name), P.get(), true);
        EXPECT_EQ(P->Rec.Kind, KindJpegNoThumb);
        EXPECT_TRUE(P->InfoRead);
        EXPECT_EQ(P->FileSize, 0);
    }
    const TPictInfoPtr P = NewRecord(true);
    UpdatePictInfo(PathOf("missing.jpg"), P.get(), true);
    // Checked for the .jpg name only. Kind 2 alone does not tell a missing file from one without a
    // thumbnail; this flag does.
    EXPECT_TRUE(P->Rec.Error);
}

TEST_F(PictInfoFile, UnforcedUpdateOfAKindTwoRecordReadsNothing) {
    const std::string Path = Write("full.jpg", FullExifPhoto());
    const TPictInfoPtr P = NewRecord(true);
    // Kind 2 means the file was already tried without finding a thumbnail, so an unforced update
    // has no reason to open it again.
    P->Rec.Kind = KindJpegNoThumb;
    // A made-up size that a real read would replace.
    P->FileSize = 12345;
    UpdatePictInfo(Path, P.get(), false);
    EXPECT_EQ(P->Rec.Kind, KindJpegNoThumb);
    EXPECT_EQ(P->FileSize, 12345);
    // Set even though nothing was read, so InfoRead says that the update has run, not that the
    // file was opened.
    EXPECT_TRUE(P->InfoRead);
    // Kinds 0, 1 and 255 are read even without force.
    for (const std::uint8_t Kind : {KindNone, KindJpeg, KindUnknown}) {
        SCOPED_TRACE(int(Kind));
        const TPictInfoPtr Q = NewRecord(false);
        Q->Rec.Kind = Kind;
        UpdatePictInfo(Path, Q.get(), false);
        // The kind set by hand is replaced by what the file really is.
        EXPECT_EQ(Q->Rec.Kind, KindExifJpeg);
        EXPECT_NE(Q->ThumbData, nullptr);
    }
}

TEST_F(PictInfoFile, ViewerSettingsAreReadAgainOnlyFromAMarkedPhoto) {
    // Software is the tag that carries the viewer's mark, ReadAgain whether a second update may
    // replace settings the record already has.
    struct Case {
        const char* Software;
        bool ReadAgain;
    };
    const Case Cases[] = {{"", false}, {"@@PTVO0A", true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Software);
        ExifJpegBuilder B = FullExifPhoto();
        B.Software = C.Software;
        // Both photos carry the same settings, so only the Software tag decides the difference.
        B.MakerNote = SettingsNote(TwelveFields);
        const std::string Path = Write("marked.jpg", B);
        const TPictInfoPtr P = NewRecord(false);
        // Forced in both calls, so the second one differs only in that the record has been filled
        // before.
        UpdatePictInfo(Path, P.get(), true);
        // A fresh record takes the settings whatever the Software tag says.
        EXPECT_EQ(P->UserOrient, 6);
        EXPECT_EQ(P->Setting11, "eleven");
        EXPECT_EQ(P->Comment, "line one\x17line two");

        // The viewer turned the picture; a forced update of the same record.
        P->UserOrient = 3;
        P->Comment = "edited";
        UpdatePictInfo(Path, P.get(), true);
        // In an unmarked photo the changes made in the viewer survive a forced update; in a marked
        // one the file's values replace them, comment included.
        EXPECT_EQ(P->UserOrient, C.ReadAgain ? 6 : 3);
        EXPECT_EQ(P->Comment, C.ReadAgain ? "line one\x17line two" : "edited");
    }
}

// ---- The viewer's captions --------------------------------------------------

TEST(PictInfoTexts, SizeIsWholeKilobytesRoundedUp) {
    struct Case {
        std::int32_t Size;
        const char* Expected;
    };
    // 1025 bytes need a second kilobyte, and 2500000 / 1024 is 2441.4, shown as 2442. A negative
    // size counts as 0. The largest size must give 2097152, so rounding up by adding 1023 cannot
    // be done in 32 signed bits.
    const Case Cases[] = {
        {0, "0 KB"},    {1, "1 KB"},          {1024, "1 KB"}, {1025, "2 KB"},
        {2048, "2 KB"}, {2500000, "2442 KB"}, {-5, "0 KB"},   {0x7FFFFFFF, "2097152 KB"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Size);
        // A record on the stack with only the size set: the captions depend on no file and no
        // camera values.
        TPictInfo P;
        P.FileSize = C.Size;
        std::string Date, Size;
        PictInfoTexts(&P, Date, Size);
        EXPECT_EQ(Size, C.Expected);
    }
}

TEST(PictInfoTexts, DateIsTwoDigitYearToTheMinuteOrEmpty) {
    struct Case {
        std::uint32_t Date;
        const char* Expected;
    };
    // The year keeps its last two digits, so 1999 gives 99 and 2000 gives 00, and seconds are cut
    // off, not rounded: 23:59:58 stays 23:59. In the last case 41 counts from 1980, so year 2021
    // and day 1 are valid and the month alone makes the text empty.
    const Case Cases[] = {
        {DosDate(2021, 3, 4, 12, 34, 56), "21/03/04 12:34"},
        {DosDate(1999, 12, 31, 23, 59, 58), "99/12/31 23:59"},
        {DosDate(2000, 1, 1, 0, 0, 0), "00/01/01 00:00"},
        {0, ""},                                                    // month and day 0
        {(std::uint32_t(41) << 25) | (13u << 21) | (1u << 16), ""}, // month 13
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Expected);
        TPictInfo P;
        P.ShotFileDate = C.Date;
        // Date starts empty in each pass, so an expected empty text cannot come from clearing an
        // earlier one.
        std::string Date, Size;
        PictInfoTexts(&P, Date, Size);
        EXPECT_EQ(Date, C.Expected);
    }
}
