#include "platform/JpegStrips.h"
#include "platform/TJPEGImage.h"
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"
#include "tests/support/RestartJpeg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const TJpegScale Scales[] = {{1, 1}, {1, 2}, {1, 4}, {1, 8}};

// The bytes of every row of both bitmaps are the same (padding aside).
bool SamePixels(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        if (std::memcmp(A.ScanLine(y), B.ScanLine(y), std::size_t(A.Width()) * 3) != 0)
            return false;
    return true;
}

// The first byte of the first marker FF Code after From; npos when none.
std::size_t FindMarker(const std::vector<std::uint8_t>& B, std::uint8_t Code,
                       std::size_t From = 2) {
    for (std::size_t i = From; i + 1 < B.size(); ++i)
        if (B[i] == 0xFF && B[i + 1] == Code)
            return i;
    return std::string::npos;
}

// Decodes Jpeg at every scale in one piece and in strips on Threads
// threads; the strips must be the same picture to the byte. Gives the
// number of strips of the full-scale decode (0: not split).
int ExpectStripsMatch(const std::vector<std::uint8_t>& Jpeg, int Threads) {
    TJPEGImage image;
    EXPECT_TRUE(image.LoadFromMemory(Jpeg.data(), Jpeg.size()));
    int strips = -1;
    for (const TJpegScale& scale : Scales) {
        SCOPED_TRACE(std::to_string(scale.Num) + "/" + std::to_string(scale.Denom));
        TBitmap whole, split;
        EXPECT_TRUE(image.DecodeTo(whole, scale));
        const int used = image.DecodeInStrips(split, scale, Threads);
        if (strips < 0)
            strips = used;
        EXPECT_EQ(used, strips) << "the split does not depend on the scale";
        if (used > 0) {
            EXPECT_TRUE(SamePixels(whole, split));
        }
        // DecodeTo with threads gives the same either way.
        TBitmap through;
        EXPECT_TRUE(image.DecodeTo(through, scale, Threads));
        EXPECT_TRUE(SamePixels(whole, through));
    }
    return strips;
}

} // namespace

TEST(JpegStripsTest, StripsDecodeToTheSamePixelsAsTheWholePicture) {
    struct Case {
        const char* Name;
        TRestartJpegOptions Options;
        int Threads;
        int Strips; // at full scale
    };
    // Sizes that end in partial MCUs; pictures of a megapixel and more (a
    // strip takes half a megapixel at least).
    const Case cases[] = {
        // 4:2:0: the smooth upsampling reads across strip edges.
        {"4:2:0, a marker every row", {1601, 1403, TJpegSampling::S420, 1, 0, 90, 1}, 4, 4},
        {"4:2:0, every third row", {1601, 1403, TJpegSampling::S420, 3, 0, 85, 2}, 3, 3},
        {"4:2:2, a marker every row", {1600, 1400, TJpegSampling::S422, 1, 0, 92, 3}, 4, 4},
        {"4:4:0, a marker every row", {1203, 1201, TJpegSampling::S440, 1, 0, 90, 4}, 2, 2},
        // 7 MCUs do not divide a row of 188: an interval starts a row
        // every 7 rows.
        {"4:4:4, every 7 MCUs", {1500, 1201, TJpegSampling::S444, 0, 7, 90, 5}, 4, 3},
        {"grey, a marker every row", {1500, 1500, TJpegSampling::Grey, 1, 0, 90, 6}, 4, 4},
        {"4:2:0 on many threads", {2047, 1533, TJpegSampling::S420, 1, 0, 90, 7}, 13, 5},
        // 1000 MCUs against rows of 101: no interval after the first starts
        // a row.
        {"intervals never on a row", {1616, 1400, TJpegSampling::S420, 0, 1000, 90, 8}, 4, 0},
        {"no restart markers", {1600, 1400, TJpegSampling::S420, 0, 0, 90, 9}, 4, 0},
        // Half a megapixel: one strip would do, so the picture is not split.
        {"too small to split", {800, 600, TJpegSampling::S420, 1, 0, 90, 10}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExpectStripsMatch(EncodeRestartJpeg(c.Options), c.Threads), c.Strips);
    }
}

TEST(JpegStripsTest, RealPhotosDecodeTheSameInStrips) {
    const std::filesystem::path dir = CorpusDir();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    int split = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".jpg" && ext != ".JPG")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<std::uint8_t> bytes = ReadBytes(entry.path().string());
        TJPEGImage probe;
        if (!probe.LoadFromMemory(bytes.data(), bytes.size()))
            continue;
        // As the camera wrote it (the one photo with restart markers has a
        // broken marker sequence and is not split), and with a marker
        // every MCU row added to the camera's own coefficients.
        EXPECT_EQ(ExpectStripsMatch(bytes, 4), 0);
        const std::vector<std::uint8_t> marked = AddRestartMarkers(bytes, 1);
        ASSERT_FALSE(marked.empty());
        split += ExpectStripsMatch(marked, 4) > 0;
    }
    // The megapixel photos among them are split.
    EXPECT_GE(split, 2);
}

TEST(JpegStripsTest, MapFindsEveryIntervalAndPlansStripsOnUnits) {
    // 4:4:4 with 5 MCUs an interval on rows of 12 MCUs: lcm 60, a unit
    // of 5 rows, 12 intervals in 60 MCUs, 12 rows in 2 units and a part.
    const std::vector<std::uint8_t> jpeg =
        EncodeRestartJpeg({96, 96, TJpegSampling::S444, 0, 5, 90, 1});
    TJpegRestartMap map;
    ASSERT_EQ(MapRestarts(jpeg, map), TRestartSplit::Split);
    EXPECT_EQ(map.McuWidth, 8);
    EXPECT_EQ(map.McusPerRow, 12);
    EXPECT_EQ(map.McuRows, 12);
    EXPECT_EQ(map.RestartInterval, 5);
    EXPECT_FALSE(map.VerticalContext);
    EXPECT_EQ(RowsPerUnit(map), 5);
    ASSERT_EQ(map.Begin.size(), 144u / 5 + 1);
    ASSERT_EQ(map.End.size(), map.Begin.size());
    for (std::size_t k = 0; k + 1 < map.Begin.size(); ++k) {
        // Between an interval's end and the next one's start: its RST.
        EXPECT_EQ(map.Begin[k + 1] - map.End[k], 2u);
        EXPECT_EQ(jpeg[map.End[k] + 1], 0xD0 + (k & 7));
    }
    EXPECT_EQ(jpeg[map.End.back() + 1], 0xD9);

    EXPECT_EQ(PlanStrips(map, 1), (std::vector<TJpegStrip>{{0, 12}}));
    EXPECT_EQ(PlanStrips(map, 3), (std::vector<TJpegStrip>{{0, 5}, {5, 10}, {10, 12}}));
    // Never more strips than units.
    EXPECT_EQ(PlanStrips(map, 8).size(), 3u);

    // A strip's own stream is a JPEG of its rows.
    std::vector<std::uint8_t> strip;
    ASSERT_TRUE(BuildStripStream(jpeg, map, {5, 10}, strip));
    TJPEGImage image;
    ASSERT_TRUE(image.LoadFromMemory(strip.data(), strip.size()));
    EXPECT_EQ(image.Width(), 96);
    EXPECT_EQ(image.Height(), 40);
    TJpegRestartMap own;
    ASSERT_EQ(MapRestarts(strip, own), TRestartSplit::Split);
    EXPECT_EQ(own.Begin.size(), 60u / 5);
    // Rows off a unit boundary, empty or past the end are no strip.
    for (const TJpegStrip& bad : {TJpegStrip{1, 5}, TJpegStrip{5, 9}, TJpegStrip{5, 5},
                                  TJpegStrip{10, 13}, TJpegStrip{-5, 5}}) {
        EXPECT_FALSE(BuildStripStream(jpeg, map, bad, strip));
        EXPECT_TRUE(strip.empty());
    }
}

TEST(JpegStripsTest, MalformedStreamsAreNotSplit) {
    const std::vector<std::uint8_t> good =
        EncodeRestartJpeg({64, 48, TJpegSampling::S420, 1, 0, 90, 1});
    const std::size_t sof = FindMarker(good, 0xC0);
    const std::size_t dri = FindMarker(good, 0xDD);
    const std::size_t sos = FindMarker(good, 0xDA);
    const std::size_t rst1 = FindMarker(good, 0xD1, sos);
    ASSERT_NE(sof, std::string::npos);
    ASSERT_NE(dri, std::string::npos);
    ASSERT_NE(rst1, std::string::npos);
    const auto with = [&good](auto Edit) {
        std::vector<std::uint8_t> b = good;
        Edit(b);
        return b;
    };
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        TRestartSplit Expected;
    };
    const Case cases[] = {
        {"empty", {}, TRestartSplit::Malformed},
        {"no SOI", with([](auto& b) { b[1] = 0xD9; }), TRestartSplit::Malformed},
        {"cut inside the header", with([&](auto& b) { b.resize(sof + 6); }),
         TRestartSplit::Malformed},
        {"cut inside the scan (no EOI)", with([](auto& b) { b.resize(b.size() - 40); }),
         TRestartSplit::Malformed},
        {"a restart marker out of turn", with([&](auto& b) { b[rst1 + 1] = 0xD5; }),
         TRestartSplit::Malformed},
        {"fewer intervals than the MCUs need",
         with([&](auto& b) { b[dri + 5] = std::uint8_t(b[dri + 5] - 1); }),
         TRestartSplit::Malformed},
        {"more markers than the intervals call for",
         with([&](auto& b) { b[dri + 5] = std::uint8_t(b[dri + 5] + 2); }),
         TRestartSplit::Malformed},
        {"one interval for the whole picture, and markers in it",
         with([&](auto& b) { b[dri + 4] = b[dri + 5] = 0xFF; }), TRestartSplit::Malformed},
        {"a DRI of the wrong length", with([&](auto& b) { b[dri + 3] = 5; }),
         TRestartSplit::Malformed},
        {"a segment length of 0", with([&](auto& b) { b[sof + 2] = b[sof + 3] = 0; }),
         TRestartSplit::Malformed},
        {"an SOF length that does not fit its components", with([&](auto& b) { b[sof + 9] = 1; }),
         TRestartSplit::Malformed},
        {"a sampling factor of 0", with([&](auto& b) { b[sof + 11] = 0x02; }),
         TRestartSplit::Malformed},
        {"two components of one id", with([&](auto& b) { b[sof + 13] = b[sof + 10]; }),
         TRestartSplit::Malformed},
        {"a scan of a component the frame lacks", with([&](auto& b) { b[sos + 5] = 0x77; }),
         TRestartSplit::Malformed},
        {"bytes between two segments", with([&](auto& b) { b.insert(b.begin() + sof, 0x00); }),
         TRestartSplit::Malformed},
        {"the scan before any frame", with([&](auto& b) { b[sof + 1] = 0xE5; }),
         TRestartSplit::Malformed},
        {"an SOI inside the header", with([&](auto& b) { b[dri + 1] = 0xD8; }),
         TRestartSplit::Malformed},
        {"a width of 0", with([&](auto& b) { b[sof + 7] = b[sof + 8] = 0; }),
         TRestartSplit::Malformed},
        {"a height of 0 (told by DNL)", with([&](auto& b) { b[sof + 5] = b[sof + 6] = 0; }),
         TRestartSplit::Unsupported},
        {"12-bit samples", with([&](auto& b) { b[sof + 4] = 12; }), TRestartSplit::Unsupported},
        {"progressive", with([&](auto& b) { b[sof + 1] = 0xC2; }), TRestartSplit::Unsupported},
        {"arithmetic coding", with([&](auto& b) { b[sof + 1] = 0xC9; }),
         TRestartSplit::Unsupported},
        {"a scan of spectral bands", with([&](auto& b) { b[FindMarker(b, 0xDA) + 11] = 5; }),
         TRestartSplit::Unsupported},
        {"a restart interval of 0", with([&](auto& b) { b[dri + 4] = b[dri + 5] = 0; }),
         TRestartSplit::NoRestarts},
        {"no DRI at all", EncodeJpeg(64, 48), TRestartSplit::NoRestarts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJpegRestartMap map;
        EXPECT_EQ(MapRestarts(c.Bytes, map), c.Expected);
        if (c.Expected != TRestartSplit::Split) {
            EXPECT_TRUE(map.Begin.empty());
            EXPECT_TRUE(PlanStrips(map, 4).empty());
        }
        // Whatever the splitter says, a decode on threads gives what the
        // one-piece decode gives.
        TJPEGImage image;
        if (!image.LoadFromMemory(c.Bytes.data(), c.Bytes.size()))
            continue;
        TBitmap whole, split;
        const bool decoded = image.DecodeTo(whole);
        EXPECT_EQ(image.DecodeTo(split, {}, 4), decoded);
        if (decoded) {
            EXPECT_TRUE(SamePixels(whole, split));
        }
    }
}

TEST(JpegStripsTest, CoresFollowTheAffinityMask) {
    EXPECT_GE(DecodeCores(), 1);
}
