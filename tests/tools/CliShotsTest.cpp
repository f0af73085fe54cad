// The files of one shot through the CLI with --media: a folder holding a
// RAW and its JPEG, a JPEG and a MOV, a HEIC and the MOV of its moving
// picture, and a NEF with
// a darktable sidecar (DSC_0001.NEF.xmp) and a Lightroom one (DSC_0001.xmp).
// Naming one file of a shot changes every file of it in one batch, each
// with its line; one undo gives every byte back; --no-pairs keeps to the
// files named; a member whose date lies further from the named file's than
// the change moves it is named on standard error and keeps every byte.
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/ImageBuilder.h"
#include "tests/support/QuickTimeBuilder.h"
#include "tests/support/RawBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Shot = "2019:06:15 10:20:30";

// A darktable sidecar: attributes, EXIF's own form of the date.
const std::string Darktable =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
    "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
    "   exif:DateTimeOriginal=\"2019:06:15 10:20:30\"\n"
    "   darktable:xmp_version=\"5\"/>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// A Lightroom sidecar: elements, ISO 8601 with a fraction and a zone.
const std::string Lightroom =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">\n"
    "   <xmp:ModifyDate>2019-06-15T10:20:30.00+02:00</xmp:ModifyDate>\n"
    "   <exif:DateTimeOriginal>2019-06-15T10:20:30.00+02:00</exif:DateTimeOriginal>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

std::vector<std::uint8_t> Bytes(const std::string& S) {
    return std::vector<std::uint8_t>(S.begin(), S.end());
}

std::vector<std::uint8_t> Jpeg(const std::string& Date) {
    ExifJpegBuilder B;
    B.DateTime = Date;
    B.DateTimeOriginal = Date;
    B.DateTimeDigitized = Date;
    return B.Build();
}

// A phone's HEIC: its EXIF item holds the dates.
std::vector<std::uint8_t> Heic(const std::string& Date) {
    THeifRecipe H;
    H.Items.push_back(THeifItemRecipe::Exif(1, TiffWithDates(Date, Date)));
    return HeifFile(H);
}

// A MOV whose box times are local time (no zone stated, no phone's make).
std::vector<std::uint8_t> Mov(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    const std::uint64_t C = QtCount(Year, Month, Day, Hour, Minute, Second);
    return QtFile({QtBox::Ftyp("qt  "), QtBox("moov", {QtBox::Mvhd(0, C, C), QtBox::Trak(0, C, C)}),
                   QtBox::Mdat(64)});
}

class CliShotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (fs::temp_directory_path() / "clishots.XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        fs::create_directories(Dir + "/p");
        Files = {
            {"IMG_0001.CR2", CameraRaw(false, RawTiff::TMagic::Tiff, Shot, "+02:00").Build()},
            {"IMG_0001.JPG", Jpeg(Shot)},
            {"IMG_0002.JPG", Jpeg("2019:06:15 10:25:00")},
            {"IMG_0002.MOV", Mov(2019, 6, 15, 10, 25, 1)},
            {"IMG_0003.HEIC", Heic("2019:06:15 10:30:00")},
            {"IMG_0003.MOV", Mov(2019, 6, 15, 10, 30, 0)},
            {"DSC_0001.NEF", CameraRaw(true, RawTiff::TMagic::Tiff, Shot, "+02:00").Build()},
            {"DSC_0001.NEF.xmp", Bytes(Darktable)},
            {"DSC_0001.xmp", Bytes(Lightroom)},
            // A sidecar beside no file of its shot, and a photo of its own.
            {"LONE.xmp", Bytes(Darktable)},
            {"IMG_0009.JPG", Jpeg(Shot)},
        };
        for (const auto& [Name, B] : Files)
            ASSERT_TRUE(WriteBytes(Path(Name), B));
    }
    void TearDown() override {
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
    std::string Path(const std::string& Name) const { return Dir + "/p/" + Name; }
    TRun Run(const std::vector<std::string>& Args) { return RunCli(Dir, Args, {}, Dir + "/state"); }
    // The files whose bytes differ from what SetUp wrote.
    std::set<std::string> Changed() const {
        std::set<std::string> Out;
        for (const auto& [Name, B] : Files)
            if (ReadBytes(Path(Name)) != B)
                Out.insert(Name);
        return Out;
    }
    // The first path field of each line.
    static std::set<std::string> Lines(const std::string& Out) {
        std::set<std::string> S;
        std::istringstream In(Out);
        for (std::string Line; std::getline(In, Line);)
            S.insert(fs::path(Line.substr(0, Line.find('\t'))).filename().string());
        return S;
    }
    // PATH -> the line of list --media.
    std::map<std::string, std::string> Listed() {
        const TRun L = Run({"list", "--media", "p"});
        std::map<std::string, std::string> Out;
        std::istringstream In(L.Out);
        for (std::string Line; std::getline(In, Line);) {
            const std::size_t Tab = Line.find('\t');
            Out[fs::path(Line.substr(0, Tab)).filename().string()] = Line.substr(Tab + 1);
        }
        return Out;
    }
    std::string Dir;
    std::map<std::string, std::vector<std::uint8_t>> Files;
};

} // namespace

TEST_F(CliShotsTest, ListShowsSidecarsBesideAFileOfTheirShotWithTheirDates) {
    const std::map<std::string, std::string> L = Listed();
    EXPECT_EQ(L.count("LONE.xmp"), 0u);
    ASSERT_EQ(L.count("DSC_0001.NEF.xmp"), 1u);
    EXPECT_EQ(L.at("DSC_0001.NEF.xmp"), Shot + "\t\t");
    ASSERT_EQ(L.count("DSC_0001.xmp"), 1u);
    EXPECT_EQ(L.at("DSC_0001.xmp"), Shot + "\t" + Shot + "\t");
    // Without --media no sidecar, and nothing else, is new.
    const TRun Plain = Run({"list", "p"});
    EXPECT_EQ(Lines(Plain.Out),
              (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0009.JPG"}));
}

TEST_F(CliShotsTest, AShiftOfOneFileOfAShotMovesEveryFileOfItAndOneUndoPutsAllBack) {
    const struct {
        std::string Named;
        std::set<std::string> Shot;
    } Cases[] = {
        {"IMG_0001.JPG", {"IMG_0001.JPG", "IMG_0001.CR2"}},
        {"IMG_0001.CR2", {"IMG_0001.JPG", "IMG_0001.CR2"}},
        {"IMG_0002.MOV", {"IMG_0002.JPG", "IMG_0002.MOV"}},
        {"IMG_0003.HEIC", {"IMG_0003.HEIC", "IMG_0003.MOV"}},
        {"IMG_0003.MOV", {"IMG_0003.HEIC", "IMG_0003.MOV"}},
        {"DSC_0001.NEF", {"DSC_0001.NEF", "DSC_0001.NEF.xmp", "DSC_0001.xmp"}},
        {"DSC_0001.xmp", {"DSC_0001.NEF", "DSC_0001.NEF.xmp", "DSC_0001.xmp"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Named);
        const std::map<std::string, std::string> Before = Listed();
        const TRun S = Run({"shift", "--media", "--by", "+1:00", "p/" + C.Named});
        ASSERT_EQ(S.Status, 0) << S.Err;
        EXPECT_EQ(S.Err, "");
        // A line for every file of the shot, none for another.
        EXPECT_EQ(Lines(S.Out), C.Shot);
        EXPECT_EQ(Changed(), C.Shot);
        const std::map<std::string, std::string> After = Listed();
        for (const std::string& F : C.Shot) {
            SCOPED_TRACE(F);
            // Each date an hour later.
            const std::string Old = Before.at(F).substr(0, 19);
            ASSERT_EQ(Old.size(), 19u);
            std::string New = Old;
            New[11] = char(New[11] + (New[12] == '9' ? 1 : 0));
            New[12] = char(New[12] == '9' ? '0' : New[12] + 1);
            EXPECT_EQ(After.at(F).substr(0, 19), New);
        }
        // One batch: one undo gives every file every byte back.
        const TRun U = Run({"undo"});
        ASSERT_EQ(U.Status, 0) << U.Err;
        EXPECT_EQ(Lines(U.Out), C.Shot);
        EXPECT_EQ(Changed(), std::set<std::string>{});
    }
}

TEST_F(CliShotsTest, ASetWritesTheDateIntoEverySidecarPropertyInItsOwnForm) {
    const TRun S = Run({"set", "--media", "--date", "2020:01:02 03:04:05", "p/DSC_0001.NEF"});
    ASSERT_EQ(S.Status, 0) << S.Err;
    EXPECT_EQ(S.Out, "p/DSC_0001.NEF"
                     "\t2020:01:02 03:04:05\t2020:01:02 03:04:05\t2020:01:02 03:04:05\n"
                     "p/DSC_0001.NEF.xmp\t2020:01:02 03:04:05\t\t\n"
                     "p/DSC_0001.xmp\t2020:01:02 03:04:05\t2020:01:02 03:04:05\t\n");
    std::string D = Darktable, L = Lightroom;
    D.replace(D.find("2019:06:15 10:20:30"), 19, "2020:01:02 03:04:05");
    for (std::size_t At; (At = L.find("2019-06-15T10:20:30")) != std::string::npos;)
        L.replace(At, 19, "2020-01-02T03:04:05");
    EXPECT_EQ(ReadBytes(Path("DSC_0001.NEF.xmp")), Bytes(D));
    EXPECT_EQ(ReadBytes(Path("DSC_0001.xmp")), Bytes(L));
}

TEST_F(CliShotsTest, ASetWithAStepGivesEveryFileOfAShotTheDateOfTheFileNamed) {
    const TRun S = Run({"set", "--media", "--date", "2020:01:02 03:04:00", "--step", "60",
                        "p/IMG_0001.JPG", "p/IMG_0002.JPG", "p/IMG_0009.JPG"});
    ASSERT_EQ(S.Status, 0) << S.Err;
    const std::map<std::string, std::string> L = Listed();
    const std::map<std::string, std::string> Want = {{"IMG_0001.JPG", "2020:01:02 03:04:00"},
                                                     {"IMG_0001.CR2", "2020:01:02 03:04:00"},
                                                     {"IMG_0002.JPG", "2020:01:02 03:05:00"},
                                                     {"IMG_0002.MOV", "2020:01:02 03:05:00"},
                                                     {"IMG_0009.JPG", "2020:01:02 03:06:00"}};
    for (const auto& [F, Date] : Want)
        EXPECT_EQ(L.at(F).substr(0, 19), Date) << F;
}

TEST_F(CliShotsTest, NoPairsKeepsToTheFilesNamed) {
    for (const std::string Named : {"IMG_0001.CR2", "IMG_0002.MOV", "DSC_0001.NEF.xmp"}) {
        SCOPED_TRACE(Named);
        const TRun S = Run({"shift", "--media", "--no-pairs", "--by", "+0:10", "p/" + Named});
        ASSERT_EQ(S.Status, 0) << S.Err;
        EXPECT_EQ(Lines(S.Out), std::set<std::string>{Named});
        EXPECT_EQ(Changed(), std::set<std::string>{Named});
        ASSERT_EQ(Run({"undo"}).Status, 0);
        EXPECT_EQ(Changed(), std::set<std::string>{});
    }
    // Without --media a file is its own shot too.
    const TRun S = Run({"shift", "--by", "+0:10", "p/IMG_0001.JPG"});
    ASSERT_EQ(S.Status, 0) << S.Err;
    EXPECT_EQ(Changed(), std::set<std::string>{"IMG_0001.JPG"});
}

TEST_F(CliShotsTest, AMemberWhoseDateLiesFurtherThanTheChangeIsNamedAndLeftAlone) {
    // The MOV beside IMG_0002.JPG is 2019:06:15 10:25:01, a second off; a
    // sidecar of another day beside IMG_0001.
    std::string Other = Darktable;
    Other.replace(Other.find("2019:06:15"), 10, "2018:01:01");
    Files["IMG_0001.xmp"] = Bytes(Other);
    ASSERT_TRUE(WriteBytes(Path("IMG_0001.xmp"), Files["IMG_0001.xmp"]));
    const struct {
        std::vector<std::string> Change;
        std::set<std::string> Written;
        bool SidecarNamed;
    } Cases[] = {
        // An hour: the sidecar lies 530 days off, the MOV a second.
        {{"shift", "--by", "+1:00"}, {"IMG_0001.JPG", "IMG_0001.CR2"}, true},
        {{"shift", "--by", "-0:00:01"}, {"IMG_0001.JPG", "IMG_0001.CR2"}, true},
        // Further than the sidecar lies: it goes along.
        {{"shift", "--by", "+600d"}, {"IMG_0001.JPG", "IMG_0001.CR2", "IMG_0001.xmp"}, false},
        {{"set", "--date", "2024:01:01 00:00:00"},
         {"IMG_0001.JPG", "IMG_0001.CR2", "IMG_0001.xmp"},
         false},
        {{"set", "--date", "2019:06:15 10:20:31"}, {"IMG_0001.JPG", "IMG_0001.CR2"}, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Change[0] + " " + C.Change.back());
        std::vector<std::string> Args = C.Change;
        Args.insert(Args.begin() + 1, "--media");
        Args.push_back("p/IMG_0001.JPG");
        const TRun S = Run(Args);
        ASSERT_EQ(S.Status, 0) << S.Err;
        EXPECT_EQ(Changed(), C.Written);
        EXPECT_EQ(Lines(S.Out), C.Written);
        if (C.SidecarNamed)
            EXPECT_EQ(S.Err, "p/IMG_0001.xmp: left alone: its date 2018:01:01 10:20:30 lies "
                             "further from p/IMG_0001.JPG's 2019:06:15 10:20:30 than the "
                             "change moves that file (another shot?)\n");
        else
            EXPECT_EQ(S.Err, "");
        ASSERT_EQ(Run({"undo"}).Status, 0);
        EXPECT_EQ(Changed(), std::set<std::string>{});
    }
    // A second off: the MOV goes with a shift of a second.
    const TRun S = Run({"shift", "--media", "--by", "+0:00:01", "p/IMG_0002.JPG"});
    ASSERT_EQ(S.Status, 0) << S.Err;
    EXPECT_EQ(Changed(), (std::set<std::string>{"IMG_0002.JPG", "IMG_0002.MOV"}));
}

TEST_F(CliShotsTest, AFolderMovesEachFileOnceAndACameraTakesTheFilesOfItsShots) {
    const TRun S =
        Run({"shift", "--media", "--by", "+0:05", "--camera", "DATRELLE Raw Camera", "p"});
    ASSERT_EQ(S.Status, 0) << S.Err;
    // The RAW files are of that camera; their JPEG and sidecars go with
    // them; the other JPEGs and the MOV are not of it.
    const std::set<std::string> Want = {"IMG_0001.CR2", "IMG_0001.JPG", "DSC_0001.NEF",
                                        "DSC_0001.NEF.xmp", "DSC_0001.xmp"};
    EXPECT_EQ(Changed(), Want);
    EXPECT_EQ(Lines(S.Out), Want);
    // Each file once, though the folder and the shots both bring it.
    EXPECT_EQ(std::size_t(std::count(S.Out.begin(), S.Out.end(), '\n')), Want.size());
}
