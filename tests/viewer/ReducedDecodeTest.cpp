// Decoding at a reduced scale for display: which scale is chosen, the size
// of the view at a scale, how far the reduced picture may differ from the
// full decode once both are scaled to the fitted size, and the turns and
// the crop on a reduced picture.
#include "viewer/ReducedDecode.h"

#include "exif/PictInfo.h"
#include "platform/TJPEGImage.h"
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"
#include "viewer/Orientation.h"
#include "viewer/Resample.h"
#include "viewer/Rotation.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string ScaleText(const TJpegScale& S) {
    return std::to_string(S.Num) + "/" + std::to_string(S.Denom);
}

// A picture with the detail of a photo (gradients, hard edges, a fine
// grid and noise), or four flat quadrants with a dark mark in the top-left
// one when Quadrants is set. Encoded 4:2:0 at quality 90.
std::unique_ptr<TJPEGImage> PhotoJpeg(int W, int H, bool Quadrants = false) {
    std::vector<std::uint8_t> rgb(std::size_t(W) * std::size_t(H) * 3);
    std::uint32_t seed = 7;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(W) + std::size_t(x)) * 3];
            if (Quadrants) {
                const bool right = x >= W / 2, bottom = y >= H / 2;
                const bool mark = x >= W / 8 && x < W / 4 && y >= H / 8 && y < H / 4;
                p[0] = mark ? 20 : right ? 230 : 40;
                p[1] = mark ? 20 : bottom ? 200 : 60;
                p[2] = mark ? 20 : (right != bottom) ? 220 : 30;
                continue;
            }
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const int edge = ((x / 53 + y / 31) & 1) ? 40 : 0;
            const int grid = (x % 7 == 0 || y % 5 == 0) ? -30 : 0;
            p[0] = std::uint8_t(std::clamp(x * 200 / W + edge + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(y * 220 / H + grid + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(((x + 2 * y) % 400) / 2 + noise + edge, 0, 255));
        }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0), 0);
    auto jpeg = std::make_unique<TJPEGImage>();
    EXPECT_TRUE(jpeg->LoadFromMemory(out, size));
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

struct TDifference {
    double Mean = 0; // mean absolute difference per channel
    int Max = 0;     // largest absolute difference of one channel
    double Psnr = 0; // peak signal-to-noise ratio in dB
    // Edge contrast of A against B's: the mean difference between
    // horizontal neighbours, A's over B's (1 when A is as sharp as B).
    double Contrast = 1;
};

TDifference Compare(const TBitmap& A, const TBitmap& B) {
    EXPECT_EQ(A.Width(), B.Width());
    EXPECT_EQ(A.Height(), B.Height());
    double sum = 0, squares = 0, edgesA = 0, edgesB = 0;
    int max = 0;
    for (int y = 0; y < A.Height(); ++y) {
        const std::uint8_t* a = A.ScanLine(y);
        const std::uint8_t* b = B.ScanLine(y);
        for (int i = 0; i < A.Width() * 3; ++i) {
            if (i >= 3) {
                edgesA += std::abs(int(a[i]) - int(a[i - 3]));
                edgesB += std::abs(int(b[i]) - int(b[i - 3]));
            }
            const int d = std::abs(int(a[i]) - int(b[i]));
            sum += d;
            squares += double(d) * d;
            max = std::max(max, d);
        }
    }
    const double n = double(A.Width()) * A.Height() * 3;
    TDifference r;
    r.Mean = sum / n;
    r.Max = max;
    r.Contrast = edgesB > 0 ? edgesA / edgesB : 1.0;
    r.Psnr = squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (squares / n));
    return r;
}

// The view as the viewer builds it from Jpeg decoded at Scale, scaled to
// W x H: turned, rotated, cropped, resampled.
TBitmap ShownAt(const TJPEGImage& Jpeg, TJpegScale Scale, const TViewEdits& Edits, int W, int H) {
    std::unique_ptr<TBitmap> view = DecodeUpright(Jpeg, Scale, Edits.Orientation);
    EXPECT_NE(view, nullptr);
    if (!view)
        return {};
    if (Edits.Angle != 0)
        view = RotateBitmap(*view, Edits.Angle);
    if (CropApplies(Edits.Crop))
        view = CropBitmap(*view, CropSourceRect(Edits.Crop, view->Width(), view->Height()));
    TBitmap shown;
    EXPECT_TRUE(ResampleInto(*view, shown, W, H));
    return shown;
}

TStoredCrop Crop(TRect R, int RefW, int RefH) {
    TStoredCrop crop;
    crop.Enabled = true;
    crop.Rect = R;
    crop.RefWidth = RefW;
    crop.RefHeight = RefH;
    return crop;
}

} // namespace

TEST(ReducedDecode, ChoosesTheSmallestScaleThatCoversTwiceTheFittedSizeInDevicePixels) {
    TViewEdits smallCrop; // a tenth of the picture's width and height
    smallCrop.Crop = Crop({0, 0, 100, 100}, 1000, 1000);
    TViewEdits halfCrop; // its left half
    halfCrop.Crop = Crop({0, 0, 500, 1000}, 1000, 1000);
    TViewEdits turned; // turned a quarter: 6000 x 4000 shown 4000 x 6000
    turned.Orientation = 8;
    struct Case {
        int PhotoW, PhotoH, FitW, FitH;
        double Ratio;
        TViewEdits Edits;
        TJpegScale Expected;
    };
    const Case cases[] = {
        // The preview at its design size, a 24-megapixel photo.
        {6000, 4000, 437, 291, 1.0, {}, {1, 4}}, // 874 x 582: 1500 x 1000
        {6000, 4000, 437, 291, 2.0, {}, {1, 2}}, // 1748 x 1164: 3000 x 2000
        {6000, 4000, 437, 291, 1.5, {}, {1, 4}}, // 1312 x 874
        {6000, 4000, 375, 250, 1.0, {}, {1, 8}}, // 750 x 500, exactly covered
        {6000, 4000, 376, 250, 1.0, {}, {1, 4}}, // one pixel wider
        {6000, 4000, 1500, 1000, 1.0, {}, {1, 2}},
        {6000, 4000, 1501, 1000, 1.0, {}, {1, 1}},
        {6000, 4000, 1620, 1080, 1.0, {}, {1, 1}}, // 3240 x 2160 > 3000 x 2000
        // A 12-megapixel phone photo.
        {4000, 3000, 437, 328, 1.0, {}, {1, 4}},  // 874 x 656: 1000 x 750
        {4000, 3000, 437, 328, 1.25, {}, {1, 2}}, // 1092 x 820
        {4000, 3000, 200, 150, 1.0, {}, {1, 8}},  // 400 x 300: 500 x 375
        {4000, 3000, 200, 150, 0.5, {}, {1, 8}},  // a ratio below 1 counts as 1
        // Small photos are shown at their own size, or nearly.
        {640, 480, 437, 328, 1.0, {}, {1, 1}},
        {300, 200, 300, 200, 1.0, {}, {1, 1}},
        {300, 200, 300, 200, 2.0, {}, {1, 1}}, // nothing beyond the full scale
        // The view decides: turned, 1/8 gives a 500 x 750 view, which covers
        // 374 x 560; unturned it would be 750 x 500, too low.
        {6000, 4000, 187, 280, 1.0, turned, {1, 8}},
        {6000, 4000, 187, 280, 1.0, {}, {1, 4}},
        // A crop of a small region needs the full picture (600 x 400)...
        {6000, 4000, 437, 291, 1.0, smallCrop, {1, 1}},
        // ... a crop of half of it does not (750 x 1000 at 1/4).
        {6000, 4000, 305, 407, 1.0, halfCrop, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PhotoW) + " x " + std::to_string(c.PhotoH) + " into " +
                     std::to_string(c.FitW) + " x " + std::to_string(c.FitH) + " at " +
                     std::to_string(c.Ratio));
        const TJpegScale got = DecodeScaleFor(c.PhotoW, c.PhotoH, c.FitW, c.FitH, c.Ratio, c.Edits);
        EXPECT_EQ(ScaleText(got), ScaleText(c.Expected));
    }
}

TEST(ReducedDecode, TheViewSizeFollowsTheTurnTheRotationAndTheCrop) {
    TViewEdits e;
    EXPECT_EQ(ViewSizeOf(400, 300, e), (TViewSize{400, 300}));
    e.Orientation = 6;
    EXPECT_EQ(ViewSizeOf(400, 300, e), (TViewSize{300, 400}));
    e.Orientation = 3;
    EXPECT_EQ(ViewSizeOf(400, 300, e), (TViewSize{400, 300}));
    e.Angle = 90;
    EXPECT_EQ(ViewSizeOf(400, 300, e), (TViewSize{300, 400}));
    e.Angle = 0;
    // Crop (100, 50, 300, 250) of a 400 x 300 reference on 4000 x 3000:
    // 2000 x 2000; on the picture at 1/8 (500 x 375): 250 x 250.
    e.Crop = Crop({100, 50, 300, 250}, 400, 300);
    EXPECT_EQ(ViewSizeOf(4000, 3000, e), (TViewSize{2000, 2000}));
    EXPECT_EQ(ViewSizeOf(500, 375, e), (TViewSize{250, 250}));
    e.Crop.Enabled = false;
    EXPECT_EQ(ViewSizeOf(500, 375, e), (TViewSize{500, 375}));
    EXPECT_EQ(DeviceSize(437, 291, 2.0), (TViewSize{874, 582}));
    EXPECT_EQ(DeviceSize(437, 291, 1.25), (TViewSize{546, 364}));
    EXPECT_EQ(DeviceSize(0, 0, 1.0), (TViewSize{1, 1}));
}

// What the user sees must not get worse: the reduced decode scaled to the
// fitted size against the full decode scaled by the same resampler. The
// stated bound, for every channel of every pixel: a mean difference below
// 1.5 of 255, a PSNR above 42 dB, and edge contrast (the mean difference of
// neighbours) within 12 % of the full decode's, so the preview is neither
// softer nor harsher. Measured here: means 0.3-1.3, 43-53 dB, contrast
// 0.98-1.07; on the corpus's camera photos 0.2-0.9, 44-54 dB, 0.91-0.99.
namespace {

void ExpectWithinBound(const TDifference& D) {
    EXPECT_LT(D.Mean, 1.5);
    EXPECT_GT(D.Psnr, 42.0);
    EXPECT_GT(D.Contrast, 0.88);
    EXPECT_LT(D.Contrast, 1.12);
}

} // namespace

TEST(ReducedDecode, TheReducedPictureScaledToTheFittedSizeIsCloseToTheFullDecode) {
    const std::unique_ptr<TJPEGImage> photo = PhotoJpeg(2400, 1600);
    const TJPEGImage& jpeg = *photo;
    struct Case {
        int W, H;
        TJpegScale Scale;
    };
    for (const Case& c : {Case{150, 100, {1, 8}}, Case{297, 198, {1, 4}}, Case{437, 291, {1, 2}},
                          Case{600, 400, {1, 2}}}) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        ASSERT_EQ(ScaleText(DecodeScaleFor(2400, 1600, c.W, c.H, 1.0)), ScaleText(c.Scale));
        const TBitmap reduced = ShownAt(jpeg, c.Scale, {}, c.W, c.H);
        const TBitmap full = ShownAt(jpeg, {}, {}, c.W, c.H);
        const TDifference d = Compare(reduced, full);
        std::printf("  %d x %d at %s: mean %.2f, max %d, PSNR %.1f dB, edge contrast %.3f\n", c.W,
                    c.H, ScaleText(c.Scale).c_str(), d.Mean, d.Max, d.Psnr, d.Contrast);
        ExpectWithinBound(d);
    }
}

// The same on the corpus's camera photos, when the corpus is there.
TEST(ReducedDecode, CameraPhotosAtTheirReducedScaleStayCloseToTheFullDecode) {
    const std::string corpus = CorpusDir().string() + "/";
    int compared = 0;
    for (const char* name :
         {"tests/42_IndexError.jpg", "hdr/iphone_hdr_YES.jpg", "mobile/HMD_Nokia_8.3_5G.jpg"}) {
        SCOPED_TRACE(name);
        TJPEGImage jpeg;
        if (!jpeg.LoadFromFile((corpus + name).c_str()))
            continue;
        // The preview's fitting area, 437 x 407, at ratios 1 and 2.
        for (double ratio : {1.0, 2.0}) {
            const TRect fit = FitInBox(jpeg.Width(), jpeg.Height(), 437, 407);
            const TViewSize device = DeviceSize(fit.Width(), fit.Height(), ratio);
            const TJpegScale scale =
                DecodeScaleFor(jpeg.Width(), jpeg.Height(), fit.Width(), fit.Height(), ratio);
            if (scale.Full())
                continue; // the full decode itself
            const TDifference d = Compare(ShownAt(jpeg, scale, {}, device.Width, device.Height),
                                          ShownAt(jpeg, {}, {}, device.Width, device.Height));
            std::printf("  %s at %s: mean %.2f, max %d, PSNR %.1f dB, edge contrast %.3f\n", name,
                        ScaleText(scale).c_str(), d.Mean, d.Max, d.Psnr, d.Contrast);
            ExpectWithinBound(d);
            ++compared;
        }
    }
    if (compared == 0)
        GTEST_SKIP() << "no camera photos in " << corpus;
}

// The turns and the crop work on the reduced picture as on the full one:
// the stored top-left quadrant (with its dark mark) ends where the turn
// puts it, and a crop of the top-right quadrant shows that quadrant only.
TEST(ReducedDecode, TurnsAndTheCropOnAReducedPictureMatchTheFullDecode) {
    const std::unique_ptr<TJPEGImage> photo = PhotoJpeg(1600, 1200, true);
    const TJPEGImage& jpeg = *photo;
    struct Case {
        const char* Name;
        int Orientation;
        TStoredCrop Crop;
        int W, H;            // shown size
        double MarkX, MarkY; // where the mark's middle lands, in parts of W and H
    };
    const Case cases[] = {
        {"as stored", 1, {}, 200, 150, 3 / 16.0, 3 / 16.0},
        {"turned clockwise", 8, {}, 150, 200, 13 / 16.0, 3 / 16.0},
        {"turned counter-clockwise", 6, {}, 150, 200, 3 / 16.0, 13 / 16.0},
        {"turned 180", 3, {}, 200, 150, 13 / 16.0, 13 / 16.0},
        // The top-left quadrant of the stored picture: the mark is at
        // (1/8 .. 1/4) of it, so in the middle of its second eighth x 2.
        {"cropped", 1, Crop({0, 0, 400, 300}, 800, 600), 100, 75, 3 / 8.0, 3 / 8.0},
        {"turned and cropped", 8, Crop({150, 0, 300, 200}, 300, 400), 100, 133, 5 / 8.0, 3 / 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewEdits edits;
        edits.Orientation = c.Orientation;
        edits.Crop = c.Crop;
        const TJpegScale scale = DecodeScaleFor(1600, 1200, c.W, c.H, 1.0, edits);
        EXPECT_FALSE(scale.Full()) << ScaleText(scale);
        const TBitmap reduced = ShownAt(jpeg, scale, edits, c.W, c.H);
        const TBitmap full = ShownAt(jpeg, {}, edits, c.W, c.H);
        const TDifference d = Compare(reduced, full);
        EXPECT_LT(d.Mean, 1.5) << ScaleText(scale);
        const int mx = int(c.MarkX * c.W), my = int(c.MarkY * c.H);
        EXPECT_LT(GetRValue(reduced.Pixel(mx, my)), 40) << mx << ", " << my;
        EXPECT_LT(GetGValue(reduced.Pixel(mx, my)), 40) << mx << ", " << my;
    }
}

namespace {

// A 160 x 120 thumbnail as cameras make them for a 3:2 photo: the picture
// red, with black bars of Bar rows above and below.
std::vector<std::uint8_t> BarredThumbnail(int Bar) {
    constexpr int W = 160, H = 120;
    std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3, 0);
    for (int y = Bar; y < H - Bar; ++y)
        for (int x = 0; x < W; ++x)
            rgb[(std::size_t(y) * W + x) * 3] = 255;
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &out, &size, TJSAMP_444, 100, 0), 0);
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

} // namespace

TEST(ThumbnailPlaceholderTest, TheThumbnailCutToThePhotosShapeAndTurnedUpright) {
    struct Case {
        const char* Name;
        int PhotoW, PhotoH, Orientation;
        int W, H; // the placeholder's size
    };
    const Case cases[] = {
        {"3:2, bars cut off", 6000, 4000, 1, 160, 107},
        {"3:2 turned a quarter", 6000, 4000, ExifToOrientation(6), 107, 160},
        {"4:3 as the thumbnail", 4000, 3000, 1, 160, 120},
        {"3:4: the sides cut", 3000, 4000, 1, 90, 120},
        {"16:9", 3840, 2160, 1, 160, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExifJpegBuilder b;
        b.ThumbnailBytes = BarredThumbnail((120 - 107) / 2);
        const std::vector<std::uint8_t> photo = b.Build();
        std::unique_ptr<TBitmap> p = ThumbnailPlaceholder(photo, c.PhotoW, c.PhotoH, c.Orientation);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Width(), c.W);
        EXPECT_EQ(p->Height(), c.H);
        // The 3:2 cut keeps the picture alone, none of the bars.
        if (c.PhotoW * 2 != c.PhotoH * 3)
            continue;
        for (const auto& [x, y] : {std::pair{c.W / 2, 0}, std::pair{c.W / 2, c.H - 1},
                                   std::pair{0, c.H / 2}, std::pair{c.W - 1, c.H / 2}})
            EXPECT_GT(GetRValue(p->Pixel(x, y)), 200) << x << "," << y;
    }
}

TEST(ThumbnailPlaceholderTest, APhotoWithoutAThumbnailThatDecodesHasNone) {
    ExifJpegBuilder none;
    none.WithThumbnail = false;
    ExifJpegBuilder broken;
    broken.ThumbnailBytes = std::vector<std::uint8_t>(300, 0x5A);
    for (const std::vector<std::uint8_t>& photo :
         {none.Build(), broken.Build(), MakePlainJpeg(64, 48), std::vector<std::uint8_t>{}})
        EXPECT_EQ(ThumbnailPlaceholder(photo, 6000, 4000, 1), nullptr);
    ExifJpegBuilder good;
    EXPECT_EQ(ThumbnailPlaceholder(good.Build(), 0, 4000, 1), nullptr);
}
