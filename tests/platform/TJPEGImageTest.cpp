#include "platform/TJPEGImage.h"
#include "platform/Types.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <vector>

namespace {

// A W x H JPEG whose left half is red and right half blue.
std::vector<std::uint8_t> EncodeHalves(int W, int H) {
    std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * W + x) * 3];
            p[0] = x < W / 2 ? 255 : 0;
            p[2] = x < W / 2 ? 0 : 255;
        }
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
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
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 200);
    std::vector<std::uint8_t> garbage(200, 0x5A);
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 2);
    // SOF0 that claims 65500 x 65500: over the 1 GiB bitmap limit.
    std::vector<std::uint8_t> huge = good;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFF;
            huge[i + 6] = huge[i + 8] = 0xDC;
            break;
        }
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
