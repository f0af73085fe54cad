// Shots and XMP sidecars in the core: which files make one shot, when a
// member's dates agree with the file it belongs to, what a sidecar is and
// where its dates lie, and the date job giving the members of a shot the
// place of their file in a set's run of steps.
#include "exif/Shots.h"
#include "exif/DateJob.h"
#include "exif/PhotoScan.h"
#include "exif/XmpSidecar.h"
#include "tests/exif/ExifTestFiles.h"
#include "tests/support/RawBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The key is cut from the path as text and the path is not normalised: "./a/b/IMG_0001" keeps its
// "./", so the same file named with and without that prefix gets two keys. A path loses its last
// extension, and the second extension goes only when the last was .xmp and the one before it is a
// media extension. So "a/DSC_0001.NEF.xmp" sheds both, while "a/IMG_0001.JPG.jpg" sheds just
// ".jpg". A name with nothing before its extension gives an empty key, folder and all.
TEST(ShotsTest, TheKeyOfAFileIsItsFolderAndItsBaseName) {
    const struct {
        const char* Path;
        const char* Key;
    } Cases[] = {
        {"IMG_0001.JPG", "IMG_0001"},
        {"a/IMG_0001.CR2", "a/IMG_0001"},
        {"./a/b/IMG_0001.heic", "./a/b/IMG_0001"},
        // A sidecar's name holds the name of the file beside it, in any case.
        {"a/DSC_0001.NEF.xmp", "a/DSC_0001"},
        {"a/DSC_0001.nef.XMP", "a/DSC_0001"},
        {"a/DSC_0001.xmp", "a/DSC_0001"},
        // An extension no --media scan takes stays part of the base.
        {"a/DSC_0001.edit.xmp", "a/DSC_0001.edit"},
        {"a/photo.2020.jpg", "a/photo.2020"},
        {"a/IMG_0001.JPG.jpg", "a/IMG_0001.JPG"},
        // Letter case of the base counts.
        {"a/img_0001.JPG", "a/img_0001"},
        {"a/.jpg", ""},
        {"noext", "noext"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ShotKeyOf(C.Path), C.Key) << C.Path;
}

// The result runs parallel to the input and holds, for each path, the index of the first path with
// the same key. An entry equal to its own index therefore starts a shot. IMG_2.MOV at index 4 gets
// 2, the index of IMG_2.JPG, although files of other shots lie between them; b/IMG_1.JPG and
// a/img_1.jpg keep 3 and 6 because folder and letter case are part of the key.
TEST(ShotsTest, FilesAreGroupedByShotUnderTheFirstOfEach) {
    const std::vector<std::string> Paths = {"a/IMG_1.CR2", "a/IMG_1.JPG", "a/IMG_2.JPG",
                                            "b/IMG_1.JPG", "a/IMG_2.MOV", "a/IMG_1.CR2.xmp",
                                            "a/img_1.jpg"};
    EXPECT_EQ(ShotsOf(Paths), (std::vector<std::size_t>{0, 0, 2, 3, 2, 0, 6}));
}

// The tolerance is the distance the change would move the named file, in either direction, with
// the limit itself included. A shift of 1 accepts a member one second away and refuses one two
// seconds away; a shift of -2 accepts a member two seconds earlier. A restore has no such
// distance, so even a member eighteen years off agrees.
TEST(ShotsTest, AMemberAgreesWhileItsDateLiesNoFurtherThanTheChangeMovesTheFile) {
    const auto Texts = [](const std::string& Original, const std::string& DateTime = {}) {
        TDateTexts T;
        T.Original = Original;
        T.DateTime = DateTime;
        return T;
    };
    // Each row measures its member against this one date. For the set to 2020:06:15 the file moves
    // 366 days, across a 29 February, and the member of 2018 lies 365 days off, so it still
    // agrees.
    const TDateTexts Named = Texts("2019:06:15 10:20:30");
    const struct {
        TDateTexts Member;
        TDateChange Change;
        // Counts from zero and multiplies the step of a set. With the text 10:20:00 and a step of
        // 60, place 0 moves the file 30 seconds, too little for a member 60 seconds away; place 2
        // aims at 10:22:00, a move of 90 seconds, and the same member agrees.
        std::size_t Place;
        bool Agrees;
    } Cases[] = {
        {Texts("2019:06:15 10:20:30"), ShiftDates(1), 0, true},
        {Texts("2019:06:15 10:20:31"), ShiftDates(1), 0, true},
        {Texts("2019:06:15 10:20:32"), ShiftDates(1), 0, false},
        {Texts("2019:06:15 10:20:28"), ShiftDates(-2), 0, true},
        {Texts("2019:06:15 10:20:28"), ShiftDates(-1), 0, false},
        // DateTime stands in for a missing DateTimeOriginal.
        {Texts("", "2019:06:15 11:20:30"), ShiftDates(3600), 0, true},
        {Texts("", "2019:06:15 11:20:31"), ShiftDates(3600), 0, false},
        // Without a date to compare there is nothing to tell them apart.
        {Texts("", ""), ShiftDates(1), 0, true},
        {Texts("    :  :     :  :  "), ShiftDates(1), 0, true},
        // A set moves the file from its date to the text (and its step).
        {Texts("2018:06:15 10:20:30"), SetDates("2020:06:15 10:20:30"), 0, true},
        {Texts("2018:06:15 10:20:30"), SetDates("2019:06:15 10:20:31"), 0, false},
        {Texts("2019:06:15 10:21:30"), SetDates("2019:06:15 10:20:00", 60), 0, false},
        {Texts("2019:06:15 10:21:30"), SetDates("2019:06:15 10:20:00", 60), 2, true},
        {Texts("2001:01:01 00:00:00"), RestoreDates(), 0, true},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ShotMemberAgrees(Named, C.Member, C.Change, C.Place), C.Agrees)
            << C.Member.Original << "|" << C.Member.DateTime << " " << C.Change.Offset << " "
            << C.Change.Text;
}

TEST(XmpSidecarTest, ASidecarIsAFileOfOneXmpPacket) {
    // Holds no date, so the accepted rows cannot ask for TSidecarRead::Ok; the loop asks just that
    // the result is not NotSidecar.
    const std::string Meta = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
    // The closing instruction and the newline before it take 20 characters. The row that cuts 22
    // therefore also takes the last two of Meta, leaving its end tag open as well.
    const std::string Packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" + Meta +
        "\n<?xpacket end=\"w\"?>";
    const struct {
        // A std::string and not a C string, because the row with four zero bytes after the packet
        // would otherwise end at the first of them and test nothing new.
        std::string Text;
        bool Sidecar;
    } Cases[] = {
        {Meta, true},
        {Meta + "\n\n", true},
        {"\xEF\xBB\xBF" + Meta, true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Meta + "\n", true},
        {Packet, true},
        {Packet + std::string(4, '\0'), true},
        {"<x:xapmeta xmlns:x=\"adobe:ns:meta/\"></x:xapmeta>", true},
        // Not one packet: cut short, more after it, something else.
        {Meta.substr(0, Meta.size() - 3), false},
        {Meta + "<x:xmpmeta/>junk", false},
        {Packet.substr(0, Packet.size() - 22), false},
        {"<?xpacket end=\"w\"?>", false},
        {"<html><x:xmpmeta></x:xmpmeta></html>", false},
        {"<?xml version=\"1.0\"?><svg/>", false},
        {"\xFF\xD8\xFF\xE1", false},
        {"", false},
    };
    for (const auto& C : Cases) {
        // Two ways in must give one verdict: the check on a text held in memory and the reader
        // working through a source. Were they to differ, a file could pass as a sidecar in one
        // place and be refused in another.
        EXPECT_EQ(IsXmpPacketText(C.Text), C.Sidecar) << C.Text;
        const std::vector<std::uint8_t> Bytes(C.Text.begin(), C.Text.end());
        // Bytes is declared before Source and so outlives it, whatever the source keeps of the
        // vector.
        TMemorySource Source(Bytes);
        TDateCopies Copies;
        EXPECT_EQ(ReadSidecarCopies(Source, Copies) != TSidecarRead::NotSidecar, C.Sidecar)
            << C.Text;
    }
    // The name alone decides here, in any letter case, and no file needs to exist. The ending must
    // belong to the last part of the path and include the dot, so a folder called a.xmp does not
    // make "a.xmp/b" a sidecar.
    for (const auto& [Path, Xmp] : std::vector<std::pair<std::string, bool>>{{"a/b.xmp", true},
                                                                             {"B.XMP", true},
                                                                             {"a.nef.Xmp", true},
                                                                             {"a.xmpp", false},
                                                                             {"xmp", false},
                                                                             {"a.xmp/b", false}})
        EXPECT_EQ(IsXmpPath(Path), Xmp) << Path;
}

// The text mixes the two ways XMP writes a simple property, as an attribute and as an element, and
// mixes ISO dates with the Exif form. Offsets are counted from the first byte of the file, the XML
// declaration included, since a date is later replaced where it lies.
TEST(XmpSidecarTest, TheDatesOfASidecarLieWhereItsPropertiesHoldThem) {
    const std::string Text =
        "<?xml version=\"1.0\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
        "xmp:CreateDate=\"2019-06-15T10:20:30+02:00\" xmp:MetadataDate=\"2024-01-01\">"
        "<exif:DateTimeOriginal>2019:06:15 10:20:31</exif:DateTimeOriginal>"
        "<xmp:ModifyDate>not a date</xmp:ModifyDate>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n";
    const std::vector<std::uint8_t> Bytes(Text.begin(), Text.end());
    TMemorySource Source(Bytes);
    TDateCopies Copies;
    ASSERT_EQ(ReadSidecarCopies(Source, Copies), TSidecarRead::Ok);
    // Four, because the ModifyDate that is no date is listed too. The count is asserted before the
    // loop, which would pass without checking anything if the list were empty.
    ASSERT_EQ(Copies.Copies.size(), 4u);
    for (const TDateCopy& C : Copies.Copies) {
        SCOPED_TRACE(C.Place);
        // Must come before the cast below: a negative offset would turn into a huge unsigned one
        // and substr would throw.
        ASSERT_GE(C.Offset, 0);
        EXPECT_EQ(Text.substr(std::size_t(C.Offset), C.Length), C.Value);
        // A value that cannot be read as a date is reported with the reason it is kept. The other
        // three are free to be written, in spite of their differing forms: one with a zone, one a
        // bare day, one with colons.
        EXPECT_EQ(C.Kept, C.Value == "not a date" ? TCopyKept::NotAText : TCopyKept::No);
    }

    // A packet whose only date is no text of the form holds nothing to write.
    const std::string None = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" "
                             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                             "xmp:CreateDate=\"someday\"></x:xmpmeta>";
    const std::vector<std::uint8_t> NoneBytes(None.begin(), None.end());
    TMemorySource NoneSource(NoneBytes);
    // Copies still holds the four entries of the first read when it is passed in again; the status
    // is all that is asserted here.
    EXPECT_EQ(ReadSidecarCopies(NoneSource, Copies), TSidecarRead::NoDates);
}

TEST(XmpSidecarTest, ARowShowsTheBestPropertyOfEachCellAndItsNewDatesAfterAWrite) {
    // Each new text has the precision of the one it replaces: seconds, minutes or just the day.
    std::vector<TFieldWrite> Fields = {
        {TFieldKind::XmpCreateDate, 10, "2019-06-15T10:20:30", "2020-01-02T03:04:05"},
        {TFieldKind::XmpModifyDate, 40, "2019-06-15T10:21", "2020-01-02T03:05"},
        {TFieldKind::XmpMetadataDate, 70, "2019-06-15", "2020-01-02"},
    };
    TDateTexts Before;
    // The cells as they stand before the write: CreateDate fills both Original and Digitized as
    // long as no better property exists, and ModifyDate fills DateTime.
    Before.Original = Before.Digitized = "2019:06:15 10:20:30";
    Before.DateTime = "2019:06:15 10:21:00";
    // New values are turned into the Exif form, with missing seconds as zero: "2020-01-02T03:05"
    // becomes "2020:01:02 03:05:00". The new MetadataDate shows in none of the three cells, as
    // ModifyDate is there for DateTime.
    const TDateTexts After = SidecarTextsAfter(Before, Fields);
    EXPECT_EQ(After.Original, "2020:01:02 03:04:05");
    EXPECT_EQ(After.DateTime, "2020:01:02 03:05:00");
    EXPECT_EQ(After.Digitized, "2020:01:02 03:04:05");
    // exif:DateTimeOriginal outranks xmp:CreateDate for the first cell.
    Fields.push_back(
        {TFieldKind::XmpDateTimeOriginal, 99, "2019:06:15 10:20:30", "2021:01:01 00:00:00"});
    // The better property was added last, so rank decides and not the order of the list. Digitized
    // stays with CreateDate.
    EXPECT_EQ(SidecarTextsAfter(Before, Fields).Original, "2021:01:01 00:00:00");
    EXPECT_EQ(SidecarTextsAfter(Before, Fields).Digitized, "2020:01:02 03:04:05");
}

class ShotFilesTest : public ExifFilesTest {};

// Membership is read from the disk: the answer is the scan's listing of the folder, narrowed to
// the files with the same key, without the file asked about.
TEST_F(ShotFilesTest, TheMembersOfAShotAreTheFilesAMediaScanListsBesideIt) {
    const std::vector<std::uint8_t> Raw =
        CameraRaw(false, RawTiff::TMagic::Tiff, "2019:06:15 10:20:30", "+02:00").Build();
    const std::string Xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>";
    const std::vector<std::uint8_t> XmpBytes(Xmp.begin(), Xmp.end());
    ExifJpegBuilder B;
    // IMG_1.JPG and img_1.jpg must be two files, so this needs a file system that tells letter
    // case apart; elsewhere the second write would land on the first.
    for (const char* Name : {"IMG_1.JPG", "IMG_2.JPG", "img_1.jpg", "IMG_1.THM"})
        Write(Name, B);
    Write("IMG_1.CR2", Raw);
    Write("IMG_1.CR2.xmp", XmpBytes);
    Write("IMG_1.xmp", XmpBytes);
    Write("IMG_1.txt", XmpBytes);
    Write("LONE.xmp", XmpBytes);
    ::mkdir(PathOf("sub").c_str(), 0700);
    Write("sub/IMG_1.JPG", B);

    // The THM beside no video is not listed, so it is no member; nor are a
    // text file, another letter case or a sub-folder's file.
    const std::string Dot = Dir + "/";
    EXPECT_EQ(
        ShotMembersOf(Dot + "IMG_1.JPG"),
        (std::vector<std::string>{Dot + "IMG_1.CR2", Dot + "IMG_1.CR2.xmp", Dot + "IMG_1.xmp"}));
    // Keeps folder listings between calls. Both calls that get it ask about the same folder, so
    // one entry at the end shows that the second call added no further listing.
    std::vector<TFolderListing> Folders;
    EXPECT_EQ(
        ShotMembersOf(Dot + "IMG_1.xmp", &Folders),
        (std::vector<std::string>{Dot + "IMG_1.CR2", Dot + "IMG_1.CR2.xmp", Dot + "IMG_1.JPG"}));
    // A file alone in its shot gives an empty list, not a list of itself.
    EXPECT_EQ(ShotMembersOf(Dot + "IMG_2.JPG", &Folders), std::vector<std::string>{});
    EXPECT_EQ(Folders.size(), 1u);
    // A lone sidecar is listed by no scan.
    const std::vector<std::string> Found = FindPhotoFiles(Dir, 1, nullptr, true);
    EXPECT_EQ(std::count(Found.begin(), Found.end(), Dot + "LONE.xmp"), 0);
    EXPECT_EQ(std::count(Found.begin(), Found.end(), Dot + "IMG_1.xmp"), 1);
    // Without --media there are no sidecars.
    EXPECT_EQ(FindPhotoFiles(Dir, 1, nullptr, false),
              (std::vector<std::string>{Dot + "IMG_1.JPG", Dot + "img_1.jpg", Dot + "IMG_2.JPG"}));
}

// Members share the place of their file and use up none of their own. The files get places 0, 1
// and 2, so C lands at two minutes; if each row counted, it would be the fifth and land at four.
TEST_F(ShotFilesTest, TheMembersOfAShotTakeThePlaceOfTheirFileInASetsRunOfSteps) {
    ::setenv("DATRELLE_JOURNAL", "off", 1);
    std::vector<std::string> Paths;
    for (const char* Name : {"A.JPG", "A2.JPG", "B.JPG", "B2.JPG", "C.JPG"}) {
        ExifJpegBuilder B;
        Paths.push_back(Write(Name, B));
    }
    struct TScanned {
        TDatenOffset Rec;
        TDateTexts Texts;
    };
    // Sized once and never grown afterwards: the rows below hold pointers to its elements, which a
    // reallocation would leave dangling.
    std::vector<TScanned> Scanned(Paths.size());
    for (std::size_t I = 0; I < Paths.size(); ++I)
        ASSERT_TRUE(ReadPhotoFile(Paths[I], Info, Scanned[I].Rec, Scanned[I].Texts));
    // A2 moves with A, B2 with B; C is a file of its own.
    const std::size_t Own = TJobRow{}.Shot;
    const std::size_t Shot[] = {Own, 0, Own, 2, Own};
    std::vector<TJobRow> Rows;
    for (std::size_t I = 0; I < Paths.size(); ++I)
        Rows.push_back(TJobRow{&Scanned[I].Rec, &Scanned[I].Texts, nullptr, Shot[I]});
    TDateJob Job(SetDates("2020:01:01 00:00:00", 60), {}, "test", Info);
    ASSERT_EQ(Job.Run(Rows).Status, TJobStatus::Done);
    const char* Want[] = {"2020:01:01 00:00:00", "2020:01:01 00:00:00", "2020:01:01 00:01:00",
                          "2020:01:01 00:01:00", "2020:01:01 00:02:00"};
    for (std::size_t I = 0; I < Paths.size(); ++I) {
        TDatenOffset Rec;
        TDateTexts Texts;
        // Read again from disk into fresh variables, since the point is what the job wrote to the
        // files and not what the scan had found.
        ASSERT_TRUE(ReadPhotoFile(Paths[I], Info, Rec, Texts));
        EXPECT_EQ(Texts.Original, Want[I]) << Paths[I];
    }
    ::unsetenv("DATRELLE_JOURNAL");
}

} // namespace
