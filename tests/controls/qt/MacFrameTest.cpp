#include "controls/qt/MacFrame.h"
#include "ControlTestSupport.h"
#include "controls/qt/MacArtwork.h"
#include "controls/qt/MacBasis.h"
#include "controls/qt/MacCustom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Gray(const TBitmap& B, int X, int Y) {
    return B.Pixel(X, Y) & 0xFF;
}

// A JPEG of one colour decodes to nearly that colour.
bool Near(TColor C, QColor Q, int Tolerance = 8) {
    return std::abs(GetRValue(C) - Q.red()) <= Tolerance &&
           std::abs(GetGValue(C) - Q.green()) <= Tolerance &&
           std::abs(GetBValue(C) - Q.blue()) <= Tolerance;
}

bool IsGray(TColor C) {
    return GetRValue(C) == GetGValue(C) && GetGValue(C) == GetBValue(C);
}

// The main window's card: 255 x 155, bitmap 263 x 163, margins 10.
class TMacFrameTest : public testing::Test {
protected:
    TMacFrame Frame;
    const QColor Photo{40, 90, 160};

    void SetUp() override {
        Frame.resize(255, 155);
        Frame.SetMaxWidth(263);
        Frame.SetMaxHeight(163);
    }
    const TBitmap& Card() const { return *Frame.FrameBitmap(); }
};

} // namespace

TEST_F(TMacFrameTest, ThumbnailLandsCentredWithItsShadowOnTheCard) {
    auto thumb = SolidJpeg(160, 120, Photo);
    ASSERT_TRUE(thumb);
    Frame.ShowJpeg(thumb.get());
    ASSERT_NE(Frame.FrameBitmap(), nullptr);
    EXPECT_EQ(Card().Width(), 263);
    EXPECT_EQ(Frame.PictureBox, Rect(10, 10, 245, 145));
    // The picture covers (47, 17) - (207, 137).
    EXPECT_TRUE(Near(Card().Pixel(47, 17), Photo));
    EXPECT_TRUE(Near(Card().Pixel(206, 136), Photo));
    EXPECT_TRUE(IsGray(Card().Pixel(46, 77)));
    EXPECT_TRUE(IsGray(Card().Pixel(127, 16)));
    // Right of it the drop shadow on plain white card: its profile exactly.
    EXPECT_EQ(Gray(Card(), 207, 77), 183);
    EXPECT_EQ(Gray(Card(), 213, 77), 255);
    EXPECT_EQ(Gray(Card(), 46, 77), 255);
    // Below it the bottom strip, over the frame shadow's lower edge.
    EXPECT_TRUE(IsGray(Card().Pixel(127, 137)));
    EXPECT_LT(Gray(Card(), 127, 137), 183);
    // The card's own frame shadow.
    EXPECT_EQ(Gray(Card(), 0, 0), 120);
    EXPECT_EQ(Gray(Card(), 254, 154), 82);
    EXPECT_EQ(Gray(Card(), 127, 0), 178);

    Frame.grab().save(ScreenshotDir() + "/MacFrame-thumbnail.png");
}

TEST_F(TMacFrameTest, FitsLargePicturesWithRoundedOffsetsAndNeverEnlarges) {
    // Exactly as wide as the box: scale 1, the offset (135 - 100) / 2 = 17.5
    // rounds to 18 (halves to even) instead of truncating to 17.
    auto wide = SolidJpeg(235, 100, Photo);
    Frame.ShowJpeg(wide.get());
    EXPECT_TRUE(IsGray(Card().Pixel(127, 27)));
    EXPECT_TRUE(Near(Card().Pixel(127, 28), Photo));
    EXPECT_TRUE(Near(Card().Pixel(127, 127), Photo));
    EXPECT_TRUE(IsGray(Card().Pixel(127, 128)));
    // Larger than the box: shrunk to 180 x 135 and centred.
    auto large = SolidJpeg(640, 480, Photo);
    Frame.ShowJpeg(large.get());
    EXPECT_TRUE(IsGray(Card().Pixel(37, 77)));
    EXPECT_TRUE(Near(Card().Pixel(38, 77), Photo));
    EXPECT_TRUE(Near(Card().Pixel(217, 77), Photo));
    EXPECT_EQ(Gray(Card(), 218, 77), 183);
    // Small: kept at its size.
    auto small = SolidJpeg(20, 10, Photo);
    Frame.ShowJpeg(small.get());
    EXPECT_TRUE(Near(Card().Pixel(117, 72), Photo));
    EXPECT_EQ(Gray(Card(), 137, 80), 183); // right of 10 + 107 + 20, below the start piece
    // nullptr leaves the card as it was.
    const TBitmap before = Card();
    Frame.ShowJpeg(nullptr);
    EXPECT_EQ(std::memcmp(before.Bits(), Card().Bits(), before.SizeBytes()), 0);
}

TEST_F(TMacFrameTest, ColourCardsAndTheSmallColourCard) {
    Frame.SetShowColor(true);
    Frame.SetColor(clRed);
    EXPECT_EQ(Card().Pixel(127, 77), clRed);
    EXPECT_EQ(Card().Pixel(10, 10), clRed);
    EXPECT_TRUE(IsGray(Card().Pixel(245, 77))); // the drop shadow over the frame shadow
    EXPECT_LT(Gray(Card(), 245, 77), 183);
    TMacFrame small;
    small.resize(60, 60);
    small.SetShowColor(true);
    small.SetColor(clRed); // 60 <= 63: the 64 x 64 card stretched into the view
    ASSERT_NE(small.FrameBitmap(), nullptr);
    EXPECT_EQ(small.FrameBitmap()->Pixel(30, 30), clRed);
    EXPECT_NE(small.FrameBitmap()->Pixel(2, 30), clRed);
}

TEST(TMacFrame, ClickAndDialogKeys) {
    QWidget window;
    window.resize(300, 200);
    auto* frame = new TMacFrame(&window);
    frame->resize(255, 155);
    int clicks = 0;
    std::vector<int> keys;
    frame->OnClick = [&] { ++clicks; };
    frame->OnKeyPressed = [&](TMacFrame*, std::uint16_t Key) { keys.push_back(Key); };
    ASSERT_TRUE(ShowActive(window));
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(100, 70));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(frame->Focused()); // a click focuses the frame
    QTest::keyClick(frame, Qt::Key_Return);
    QTest::keyClick(frame, Qt::Key_Escape); // CancelEnabled is off
    frame->CancelEnabled = true;
    QTest::keyClick(frame, Qt::Key_Escape);
    EXPECT_EQ(keys, (std::vector<int>{13, 27}));
}

TEST(TMacImage, TakesThePictureSizeAndCarriesThePlaceholder) {
    TMacImage image;
    EXPECT_EQ(image.size(), QSize(64, 64));
    image.grab(); // empty: the dotted outline
    ASSERT_TRUE(LoadResourcePicture(*image.Picture(), MacImage1Resource));
    ASSERT_NE(image.Picture()->Jpeg(), nullptr); // stays a JPEG image
    EXPECT_EQ(image.size(), QSize(128, 128));
    image.grab().save(ScreenshotDir() + "/MacImage1.png");
    TMacFrame card; // the main window at start-up
    card.resize(255, 155);
    card.ShowJpeg(image.Picture()->Jpeg());
    card.grab().save(ScreenshotDir() + "/MacFrame-placeholder.png");
    image.Picture()->Clear(); // an empty picture leaves the size alone
    EXPECT_EQ(image.size(), QSize(128, 128));
    image.hide(); // invisible, the picture stays available
    LoadResourcePicture(*image.Picture(), MacImage1Resource);
    EXPECT_FALSE(image.Picture()->Empty());
}

TEST(Artwork, ProgressBitmapsHaveTheirSizesAndLook) {
    auto base = LoadResourceBitmap(ProgBaseResource);
    auto blue = LoadResourceBitmap(ProgBlueResource);
    ASSERT_TRUE(base && blue);
    EXPECT_EQ(base->Width(), 36);
    EXPECT_EQ(base->Height(), 13);
    EXPECT_EQ(blue->Width(), 36);
    EXPECT_EQ(blue->Height(), 12);
    EXPECT_EQ(base->PixelFormat(), pf24bit);
    // Light grey, darkening downward, a dark bottom line.
    EXPECT_GT(Gray(*base, 5, 1), Gray(*base, 5, 11));
    EXPECT_LT(Gray(*base, 5, 12), 160);
    EXPECT_GT(Gray(*base, 5, 6), 200);
    // Blue dominates; darker bands along the tile.
    EXPECT_GT(GetBValue(blue->Pixel(0, 6)), GetRValue(blue->Pixel(0, 6)) + 60);
    EXPECT_LT(GetBValue(blue->Pixel(6, 3)), GetBValue(blue->Pixel(0, 3)));
    EXPECT_EQ(blue->Pixel(0, 3), blue->Pixel(12, 3)); // the bands repeat seamlessly

    // The bar as the main window shows it, half full with a number.
    TMacProgress bar;
    bar.resize(300, 12);
    bar.ShowPosition = true;
    bar.SetBaseBitmap(base.get());
    bar.SetBarBitmap(blue.get());
    bar.StartProgress(0, 99);
    bar.SetPosition(48);
    const QImage shot = bar.grab().toImage();
    shot.save(ScreenshotDir() + "/MacProgress.png");
    shot.scaled(shot.size() * 3).save(ScreenshotDir() + "/MacProgress-x3.png");
}
