/*
 * Encodes small JPEGs in memory with TurboJPEG and checks how TJPEGImage reads, scales and refuses
 * them. A test loads bytes first, then asks for the cached full-size bitmap or decodes into a
 * bitmap of its own at one of the offered scales. Pixel checks rely on the two-colour picture from
 * EncodeHalves and leave a tolerance, since JPEG is lossy. The choice of a scale is checked as
 * plain arithmetic and then against the size of a real decode.
 */
#include "platform/TJPEGImage.h"
#include "platform/Types.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <vector>

namespace {

// A W x H JPEG whose left half is red and right half blue.
std::vector<std::uint8_t> EncodeHalves(int W, int H) {
    // Starts zeroed, so the green byte of a pixel never needs writing.
    std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * W + x) * 3];
            // With W = 33 the edge is at 16: columns 0 to 15 are red, 16 to 32 blue.
            p[0] = x < W / 2 ? 255 : 0;
            p[2] = x < W / 2 ? 0 : 255;
        }
    tjhandle h = tjInitCompress();
    // Left null so that TurboJPEG allocates the output; it has to go back through tjFree once
    // copied.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows. 4:4:4 keeps colour at full resolution, so red and blue do
    // not mix through shared chroma samples.
    EXPECT_EQ(tjCompress2(h, rgb.data(), W, 0, H, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0), 0);
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

} // namespace

TEST(TJPEGImage, DecodesAtFullScaleIntoBlueGreenRedRows) {
    const auto jpeg = EncodeHalves(33, 17);
    TJPEGImage img;
    ASSERT_TRUE(img.LoadFromMemory(jpeg.data(), jpeg.size()));
    EXPECT_EQ(img.Width(), 33);
    EXPECT_EQ(img.Height(), 17);
    const TBitmap* bmp = img.Bitmap();
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Width(), 33);
    EXPECT_EQ(bmp->PixelFormat(), pf24bit);
    const std::int32_t left = bmp->Pixel(2, 8), right = bmp->Pixel(30, 8);
    EXPECT_GT(GetRValue(left), 240);
    EXPECT_LT(GetBValue(left), 20);
    EXPECT_GT(GetBValue(right), 240);
    EXPECT_EQ(img.Bitmap(), bmp); // decoded once
}

TEST(TJPEGImage, MalformedStreamsFailCleanly) {
    const auto good = EncodeHalves(64, 64);
    // The headers at the front survive the cut, so the load is expected to succeed and only the
    // decode to fail.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 200);
    std::vector<std::uint8_t> garbage(200, 0x5A);
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 2);
    // SOF0 that claims 65500 x 65500: over the 1 GiB bitmap limit.
    std::vector<std::uint8_t> huge = good;
    // Behind the two marker bytes come length (2) and precision (1), so height sits at i + 5 and
    // width at i + 7, high byte first; 0xFFDC is 65500. The bound i + 8 keeps the writes inside
    // the buffer.
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFF;
            huge[i + 6] = huge[i + 8] = 0xDC;
            break;
        }
    // Loads is only what LoadFromMemory returns; Bitmap() has to be null in every case, loaded or
    // not.
    struct Case {
        const char* Name;
        const std::vector<std::uint8_t>* Bytes;
        bool Loads;
    };
    const Case cases[] = {{"truncated", &truncated, true},
                          {"garbage", &garbage, false},
                          {"two bytes", &headerOnly, false},
                          {"too large", &huge, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJPEGImage img;
        EXPECT_EQ(img.LoadFromMemory(c.Bytes->data(), c.Bytes->size()), c.Loads);
        EXPECT_EQ(img.Bitmap(), nullptr);
    }
    TJPEGImage empty;
    EXPECT_FALSE(empty.LoadFromMemory(nullptr, 10));
    EXPECT_EQ(empty.Bitmap(), nullptr);
}

TEST(TJPEGImage, DecodesAtTheReducedScalesWithTheDecodersRounding) {
    const std::vector<TJpegScale> expected = {{1, 8}, {1, 4}, {1, 2}, {1, 1}};
    const auto scales = JpegDecodeScales();
    EXPECT_EQ(std::vector<TJpegScale>(scales.begin(), scales.end()), expected);
    EXPECT_TRUE(TJpegScale({1, 2}).Above({1, 4}));
    // Above is strict: a scale is not above itself.
    EXPECT_FALSE(TJpegScale({1, 8}).Above({1, 8}));

    // 67 x 35: each dimension reduced and rounded up.
    const auto jpeg = EncodeHalves(67, 35);
    TJPEGImage img;
    ASSERT_TRUE(img.LoadFromMemory(jpeg.data(), jpeg.size()));
    struct Case {
        TJpegScale Scale;
        int W, H;
    };
    // 67 / 8 is 8.375 and gives 9; 35 / 4 is 8.75 and gives 9. The same loaded image serves all
    // four decodes, so DecodeTo must leave its bytes usable.
    for (const Case& c :
         {Case{{1, 1}, 67, 35}, Case{{1, 2}, 34, 18}, Case{{1, 4}, 17, 9}, Case{{1, 8}, 9, 5}}) {
        SCOPED_TRACE(c.Scale.Denom);
        EXPECT_EQ(c.Scale.Apply(67), c.W);
        TBitmap bmp;
        ASSERT_TRUE(img.DecodeTo(bmp, c.Scale));
        ASSERT_EQ(bmp.Width(), c.W);
        ASSERT_EQ(bmp.Height(), c.H);
        // Red on the left, blue on the right, at every scale.
        const std::int32_t left = bmp.Pixel(0, c.H / 2), right = bmp.Pixel(c.W - 1, c.H / 2);
        EXPECT_GT(GetRValue(left), 200);
        EXPECT_LT(GetBValue(left), 60);
        EXPECT_GT(GetBValue(right), 200);
        EXPECT_LT(GetRValue(right), 60);
    }
    // A scale the decoder does not offer is refused, not approximated.
    TBitmap untouched(3, 3);
    EXPECT_FALSE(img.DecodeTo(untouched, {2, 5}));
    EXPECT_FALSE(img.DecodeTo(untouched, {2, 1}));
    // A refused decode leaves the target at its earlier size.
    EXPECT_EQ(untouched.Width(), 3);
}

TEST(TJPEGImage, TakesBytesOverWithoutCopyingAndRefusesNonJpegBytes) {
    std::vector<std::uint8_t> jpeg = EncodeHalves(16, 8);
    // Taken before the move: the vector hands its buffer over, so finding the same address in
    // Data() shows that nothing was copied.
    const std::uint8_t* data = jpeg.data();
    TJPEGImage img;
    ASSERT_TRUE(img.LoadFromBytes(std::move(jpeg)));
    EXPECT_EQ(img.Data().data(), data);
    EXPECT_EQ(img.Width(), 16);
    std::vector<std::uint8_t> noise(300, 0x5A);
    // A refused load also drops the picture loaded before it, hence Empty() below.
    EXPECT_FALSE(img.LoadFromBytes(std::move(noise)));
    EXPECT_TRUE(img.Empty());
}

TEST(TJPEGImage, CoveringScaleIsTheSmallestWhosePictureCoversTheNeed) {
    struct Case {
        int W, H, NeedW, NeedH;
        TJpegScale Scale;
    };
    // Both sides must reach the need. For 501 x 10 the height is ample at 1/8, but 500 columns are
    // one short, so 1/4 with 1000 x 750 is the answer.
    for (const Case& c : {
             Case{4000, 3000, 180, 135, {1, 8}}, // 500 x 375
             Case{4000, 3000, 501, 10, {1, 4}},  // 1/8 gives 500 wide
             Case{4000, 3000, 10, 376, {1, 4}},  // 1/8 gives 375 high
             Case{640, 480, 180, 135, {1, 2}},   // 1/4 gives 160 x 120
             Case{161, 121, 21, 16, {1, 8}},     // 1/8 rounds up: 21 x 16
             Case{160, 120, 160, 120, {1, 1}},   // a thumbnail shown as it is
             Case{100, 100, 200, 200, {1, 1}},   // nothing covers: full scale
         }) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " for " +
                     std::to_string(c.NeedW) + "x" + std::to_string(c.NeedH));
        EXPECT_EQ(CoveringJpegScale(c.W, c.H, c.NeedW, c.NeedH), c.Scale);
    }

    // The decode at that scale has at least the size asked for.
    const auto jpeg = EncodeHalves(400, 300);
    TJPEGImage img;
    ASSERT_TRUE(img.LoadFromMemory(jpeg.data(), jpeg.size()));
    // 1/8 would give 50 x 38, too small for 90 x 60; 1/4 gives 100 x 75.
    const TJpegScale scale = CoveringJpegScale(400, 300, 90, 60);
    EXPECT_EQ(scale, (TJpegScale{1, 4}));
    TBitmap bmp;
    ASSERT_TRUE(img.DecodeTo(bmp, scale));
    EXPECT_EQ(bmp.Width(), 100);
    EXPECT_EQ(bmp.Height(), 75);
    EXPECT_GT(GetRValue(bmp.Pixel(0, 30)), 200);
    EXPECT_GT(GetBValue(bmp.Pixel(99, 30)), 200);
}
