// The Takeout sidecar beside a photo: the names the export gives it, the
// JSON reader's verdict on well-formed and malformed texts, and the files
// found or not found.
#include "exif/TakeoutSidecar.h"
#include "tests/exif/ExifTestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

const std::string Taken = R"({
  "title": "IMG_1234.jpg",
  "creationTime": {"timestamp": "1600000000", "formatted": "13 Sept 2020, 12:26:40 UTC"},
  "photoTakenTime": {
    "timestamp": "1560594030",
    "formatted": "15 Jun 2019, 10:20:30 UTC"
  },
  "geoData": {"latitude": 35.0, "longitude": 139.5, "altitude": 0.0},
  "people": [{"name": "A \u00e9 \ud83d\ude00"}],
  "url": "https:\/\/photos.google.com\/photo\/x"
})";

// Well-formedness comes first: a good timestamp early in the text counts for nothing if a stray
// comma, a second value or too deep a nesting follows, so the reader has to reach the end before
// it can say Found. After that, a missing timestamp is NoTakenTime, while one that is present but
// unusable, null included, is BadTimestamp.
TEST(TakeoutSidecarTest, TheJsonReaderTakesPhotoTakenTimeAndNothingElse) {
    struct TCase {
        const char* Name;
        // A std::string with an explicit length can carry the zero byte of the last row: {"a":1}
        // is 7 characters and the zero is the eighth.
        std::string Text;
        TSidecarStatus Status;
        // Compared for Found alone; the zeros in the other rows are fillers. The upper limit,
        // 253402300799, is the last second of the year 9999 in UTC, and one second more is
        // refused. That limit also catches a time in milliseconds, such as the one of thirteen
        // digits.
        std::int64_t Seconds;
    } const Cases[] = {
        {"a Takeout sidecar", Taken, TSidecarStatus::Found, 1560594030},
        {"a number", R"({"photoTakenTime":{"timestamp":1560594030}})", TSidecarStatus::Found,
         1560594030},
        {"zero", R"({"photoTakenTime":{"timestamp":"0"}})", TSidecarStatus::Found, 0},
        {"the last second", R"({"photoTakenTime":{"timestamp":"253402300799"}})",
         TSidecarStatus::Found, 253402300799},
        {"the first member of a name",
         R"({"photoTakenTime":{"timestamp":"1","timestamp":"2"},"photoTakenTime":{"timestamp":"3"}})",
         TSidecarStatus::Found, 1},
        {"an escaped key", R"({"photo\u0054akenTime":{"timestamp":"5"}})", TSidecarStatus::Found,
         5},
        {"a nested look-alike", R"({"x":{"photoTakenTime":{"timestamp":"5"}}})",
         TSidecarStatus::NoTakenTime, 0},
        {"no photoTakenTime", R"({"creationTime":{"timestamp":"5"}})", TSidecarStatus::NoTakenTime,
         0},
        {"no timestamp", R"({"photoTakenTime":{"formatted":"x"}})", TSidecarStatus::NoTakenTime, 0},
        {"photoTakenTime not an object", R"({"photoTakenTime":"1560594030"})",
         TSidecarStatus::NoTakenTime, 0},
        {"a fraction", R"({"photoTakenTime":{"timestamp":1560594030.5}})",
         TSidecarStatus::BadTimestamp, 0},
        {"an exponent", R"({"photoTakenTime":{"timestamp":1.5e9}})", TSidecarStatus::BadTimestamp,
         0},
        {"negative", R"({"photoTakenTime":{"timestamp":"-5"}})", TSidecarStatus::BadTimestamp, 0},
        {"past the calendar", R"({"photoTakenTime":{"timestamp":"253402300800"}})",
         TSidecarStatus::BadTimestamp, 0},
        {"thirteen digits", R"({"photoTakenTime":{"timestamp":"1560594030000"}})",
         TSidecarStatus::BadTimestamp, 0},
        {"empty", R"({"photoTakenTime":{"timestamp":""}})", TSidecarStatus::BadTimestamp, 0},
        {"letters", R"({"photoTakenTime":{"timestamp":"15605x"}})", TSidecarStatus::BadTimestamp,
         0},
        {"null", R"({"photoTakenTime":{"timestamp":null}})", TSidecarStatus::BadTimestamp, 0},
        {"an object", R"({"photoTakenTime":{"timestamp":{}}})", TSidecarStatus::BadTimestamp, 0},
        // Malformed: nothing of it is trusted.
        {"nothing", "", TSidecarStatus::Malformed, 0},
        {"blanks", "  \n ", TSidecarStatus::Malformed, 0},
        {"an array", R"([{"photoTakenTime":{"timestamp":"5"}}])", TSidecarStatus::Malformed, 0},
        {"cut short", Taken.substr(0, Taken.size() / 2), TSidecarStatus::Malformed, 0},
        {"a trailing comma", R"({"photoTakenTime":{"timestamp":"5"},})", TSidecarStatus::Malformed,
         0},
        {"two values", R"({"photoTakenTime":{"timestamp":"5"}} {})", TSidecarStatus::Malformed, 0},
        {"a single quote", R"({'photoTakenTime':{"timestamp":"5"}})", TSidecarStatus::Malformed, 0},
        {"a bad escape", R"({"a":"\x41","photoTakenTime":{"timestamp":"5"}})",
         TSidecarStatus::Malformed, 0},
        {"a lone surrogate", R"({"a":"\ud83d","photoTakenTime":{"timestamp":"5"}})",
         TSidecarStatus::Malformed, 0},
        {"a control byte", "{\"a\":\"x\ny\",\"photoTakenTime\":{\"timestamp\":\"5\"}}",
         TSidecarStatus::Malformed, 0},
        {"a bare word", R"({"a":nope,"photoTakenTime":{"timestamp":"5"}})",
         TSidecarStatus::Malformed, 0},
        {"a leading zero", R"({"a":01,"photoTakenTime":{"timestamp":"5"}})",
         TSidecarStatus::Malformed, 0},
        {"no colon", R"({"photoTakenTime" {"timestamp":"5"}})", TSidecarStatus::Malformed, 0},
        {"an open string", R"({"photoTakenTime":{"timestamp":"5)", TSidecarStatus::Malformed, 0},
        {"too deep", std::string(100, '[') + std::string(100, ']'), TSidecarStatus::Malformed, 0},
        {"too deep in an object",
         R"({"photoTakenTime":{"timestamp":"5"},"a":)" + std::string(100, '[') +
             std::string(100, ']') + "}",
         TSidecarStatus::Malformed, 0},
        {"a zero byte", std::string("{\"a\":1}\0", 8), TSidecarStatus::Malformed, 0},
    };
    for (const TCase& C : Cases) {
        // Starts at a value no row expects. With 0 here, the "zero" row would pass even if the
        // reader never stored a result.
        std::int64_t Seconds = -1;
        EXPECT_EQ(TakenTimeOfJson(C.Text, Seconds), C.Status) << C.Name;
        if (C.Status == TSidecarStatus::Found) {
            EXPECT_EQ(Seconds, C.Seconds) << C.Name;
        }
    }
}

// Each row asks that one name is among the candidates, not where it stands; the order matters to
// ReadTakeoutSidecar, which takes the first that exists. The limit of 51 includes ".json", leaving
// 46 for the rest: the 29 characters of "PXL_20190615_102030123.MP.jpg" leave room for 17, which
// is ".supplemental-met".
TEST(TakeoutSidecarTest, TheNamesTakeoutGives) {
    struct TCase {
        const char* Photo;
        const char* Sidecar; // one of the candidates, as Takeout names it
    } const Cases[] = {
        {"d/IMG_1234.jpg", "d/IMG_1234.jpg.json"},
        {"d/IMG_1234.jpg", "d/IMG_1234.jpg.supplemental-metadata.json"},
        {"d/IMG_1234.jpg", "d/IMG_1234.json"},
        {"d/IMG_1234(1).jpg", "d/IMG_1234.jpg(1).json"},
        {"d/IMG_1234(1).jpg", "d/IMG_1234.jpg.supplemental-metadata(1).json"},
        {"d/IMG_1234(1).jpg", "d/IMG_1234(1).json"},
        {"d/IMG_1234-edited.jpg", "d/IMG_1234.jpg.json"},
        {"d/IMG_1234-edited.jpg", "d/IMG_1234.jpg.supplemental-metadata.json"},
        // 51 characters at most: "supplemental-metadata" cut short.
        {"d/PXL_20190615_102030123.MP.jpg",
         "d/PXL_20190615_102030123.MP.jpg.supplemental-met.json"},
        {"d/IMG_20190615_102030_BURST001_COVER.jpg",
         "d/IMG_20190615_102030_BURST001_COVER.jpg.supplem.json"},
        // The older exports: the name itself cut to 46.
        {"d/a_very_long_file_name_from_some_camera_app_2019.jpg",
         "d/a_very_long_file_name_from_some_camera_app_201.json"},
        // Characters, not bytes: 46 of them, "é" being one.
        {"d/éééééééééééééééééééééééééééééééééééééééééééééééé.jpg",
         "d/éééééééééééééééééééééééééééééééééééééééééééééé.json"},
        {"IMG_1234.jpg", "IMG_1234.jpg.json"},
    };
    for (const TCase& C : Cases) {
        const std::vector<std::string> Names = SidecarCandidates(C.Photo);
        EXPECT_NE(std::find(Names.begin(), Names.end(), C.Sidecar), Names.end())
            << C.Photo << " lacks " << C.Sidecar;
        for (const std::string& N : Names) {
            // The limit holds for the file name, so the folder is cut off first. Without a slash
            // the name starts at 0, as for the last row.
            const std::string File =
                N.substr(N.rfind('/') == std::string::npos ? 0 : N.rfind('/') + 1);
            std::size_t Chars = 0;
            // Counts UTF-8 characters by leaving out continuation bytes, those of the form
            // 10xxxxxx. "é" is C3 A9: C3 counts and A9 does not, so 46 of them and ".json" make 51
            // characters out of 97 bytes.
            for (const char Ch : File)
                Chars += (static_cast<unsigned char>(Ch) & 0xC0) != 0x80;
            // Within Takeout's 51, but for a second copy's own name.
            EXPECT_TRUE(Chars <= 51 || File.find('(') != std::string::npos) << File;
        }
    }
    EXPECT_TRUE(SidecarCandidates("").empty());
    // A path that ends in a slash has no file name to build on and gives no candidates, just like
    // the empty one.
    EXPECT_TRUE(SidecarCandidates("d/").empty());
}

class TakeoutFileTest : public ScratchFolderTest {
protected:
    // Binary mode writes the body byte for byte, so sizes and line ends are those of the string.
    // The stream is a temporary that closes at the end of the statement, so the content has been
    // flushed before a test reads the file.
    void Text(const std::string& Name, const std::string& Body) {
        std::ofstream(PathOf(Name), std::ios::binary) << Body;
    }
};

// Covers how the reader picks among candidates and what it reports for each outcome. Most of the
// photos named here are never created: the search goes by the photo's name and does not need the
// photo itself.
TEST_F(TakeoutFileTest, TheSidecarBesideThePhotoIsReadOrNamed) {
    Text("a.jpg", "x");
    Text("a.jpg.supplemental-metadata.json", Taken);
    TSidecarDate D = ReadTakeoutSidecar(PathOf("a.jpg"));
    EXPECT_EQ(D.Status, TSidecarStatus::Found);
    EXPECT_EQ(D.UnixSeconds, 1560594030);
    EXPECT_EQ(D.Path, PathOf("a.jpg.supplemental-metadata.json"));

    // The first candidate wins, also when it is malformed.
    Text("b.jpg.json", "{\"photoTakenTime\":");
    Text("b.json", Taken);
    D = ReadTakeoutSidecar(PathOf("b.jpg"));
    EXPECT_EQ(D.Status, TSidecarStatus::Malformed);
    // Path names the sidecar that was refused, so a caller can tell the user which file is at
    // fault; the good b.json is not used in its place.
    EXPECT_EQ(D.Path, PathOf("b.jpg.json"));

    D = ReadTakeoutSidecar(PathOf("none.jpg"));
    EXPECT_EQ(D.Status, TSidecarStatus::NoSidecar);
    EXPECT_TRUE(D.Path.empty());

    // A folder of that name is no sidecar.
    ASSERT_EQ(::mkdir(PathOf("c.jpg.json").c_str(), 0755), 0);
    // Something of the right name exists, yet the result is the same as for no file at all, and
    // not Unreadable.
    EXPECT_EQ(ReadTakeoutSidecar(PathOf("c.jpg")).Status, TSidecarStatus::NoSidecar);

    // Larger than 1 MiB: not read.
    Text("big.jpg.json", "{\"photoTakenTime\":{\"timestamp\":\"5\"},\"pad\":\"" +
                             std::string(1 << 20, 'x') + "\"}");
    // The padding alone is 1,048,576 bytes and the JSON around it adds 45. The text is well formed
    // and has a usable timestamp, so size is the one reason left to refuse it.
    EXPECT_EQ(ReadTakeoutSidecar(PathOf("big.jpg")).Status, TSidecarStatus::TooLarge);

    // A second copy's sidecar with its "(1)" moved.
    Text("d.jpg(1).json", R"({"photoTakenTime":{"timestamp":"86400"}})");
    // The copy number stands before the extension in the photo's name and after it in the
    // sidecar's, so "d(1).jpg" has to lead to "d.jpg(1).json".
    D = ReadTakeoutSidecar(PathOf("d(1).jpg"));
    EXPECT_EQ(D.Status, TSidecarStatus::Found);
    EXPECT_EQ(D.UnixSeconds, 86400);

    // One that cannot be opened.
    if (::geteuid() != 0) {
        // Skipped for root, who may open a file whatever its permission bits say, so the read
        // would succeed.
        Text("e.jpg.json", Taken);
        ASSERT_EQ(::chmod(PathOf("e.jpg.json").c_str(), 0), 0);
        D = ReadTakeoutSidecar(PathOf("e.jpg"));
        EXPECT_EQ(D.Status, TSidecarStatus::Unreadable);
        // The system's error code is handed on, which tells a sidecar that is there but closed to
        // the user from one that does not exist.
        EXPECT_EQ(D.Error, EACCES);
    }
}

} // namespace
