/*
 * Draws a shadowed text label onto white bitmaps and measures where its colours end up. Text and
 * shadow get two pure colours, so a test can find the bounding box of each one and compare the
 * boxes with each other and with the label's bounds. The fixture's label is drawn straight through
 * DrawLabel at a chosen offset and does not need to be shown. Separate tests check the choice of
 * caption and hint by language, and the values a new label starts with.
 */
#include "controls/qt/ShadoLbl.h"

#include "platform/qt/TCanvas.h"
#include "platform/qt/TFont.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr TColor Paper = clWhite;
constexpr TColor Ink = RGBColor(0, 0, 255);
constexpr TColor Shade = RGBColor(255, 0, 0);

// Bounding box of the pixels of exactly colour C, if any.
std::optional<TRect> BoxOf(const TBitmap& B, TColor C) {
    // Right and Bottom are exclusive: a single pixel at (5, 7) gives (5, 7, 6, 8). Softened glyph
    // edges are not exactly C and do not count, and a colour that does not occur gives an empty
    // optional.
    std::optional<TRect> Box;
    for (int y = 0; y < B.Height(); ++y) {
        for (int x = 0; x < B.Width(); ++x) {
            if (B.Pixel(x, y) != C)
                continue;
            if (!Box)
                Box = Rect(x, y, x + 1, y + 1);
            Box->Left = std::min(Box->Left, x);
            Box->Top = std::min(Box->Top, y);
            Box->Right = std::max(Box->Right, x + 1);
            Box->Bottom = std::max(Box->Bottom, y + 1);
        }
    }
    return Box;
}

// Bounding box of everything that is not the paper.
std::optional<TRect> InkedBox(const TBitmap& B) {
    // Unlike BoxOf this counts blended edge pixels too, which makes it the one to use for checking
    // that nothing was drawn outside the label.
    std::optional<TRect> Box;
    for (int y = 0; y < B.Height(); ++y) {
        for (int x = 0; x < B.Width(); ++x) {
            if (B.Pixel(x, y) == Paper)
                continue;
            if (!Box)
                Box = Rect(x, y, x + 1, y + 1);
            Box->Left = std::min(Box->Left, x);
            Box->Top = std::min(Box->Top, y);
            Box->Right = std::max(Box->Right, x + 1);
            Box->Bottom = std::max(Box->Bottom, y + 1);
        }
    }
    return Box;
}

// Shared edges count as inside, so a box that fills the label exactly passes.
bool Inside(const TRect& Inner, const TRect& Outer) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

// A label with a large bold font, so that glyph stems have solid pixels
// of the exact colours.
class ShadowLabelTest : public ::testing::Test {
protected:
    TShadowLabel Label;
    // Larger than the label, so that anything drawn past the label's edges lands on the bitmap and
    // can be seen.
    TBitmap Bmp{200, 140};

    void SetUp() override {
        Label.SetBounds(0, 0, 80, 60);
        TFont F;
        F.Name = "DejaVu Sans";
        F.Height = -40;
        F.Style = fsBold;
        Label.SetFont(F);
        Label.SetCaption("H");
        Label.ColorText = Ink;
        Label.ColorShadow = Shade;
        Bmp.Fill(Paper);
    }
    void DrawAt(int X, int Y) {
        TCanvas C(Bmp);
        Label.DrawLabel(C, X, Y);
    }
};

TEST_F(ShadowLabelTest, DrawsTheShadowMovedByItsOffsetThenTheTextInsideTheLabelAtTheOffset) {
    Label.ShadowOfX = 2;
    Label.ShadowOfY = 3;
    DrawAt(50, 30);
    const auto Text = BoxOf(Bmp, Ink);
    const auto Shadow = BoxOf(Bmp, Shade);
    ASSERT_TRUE(Text && Shadow);
    // The text covers most of the shadow, but the box keeps its full size: the shadow sticks out
    // in the 3 rows below the text and the 2 columns to its right.
    EXPECT_EQ(*Shadow, Rect(Text->Left + 2, Text->Top + 3, Text->Right + 2, Text->Bottom + 3));
    EXPECT_TRUE(Inside(*InkedBox(Bmp), Bounds(50, 30, 80, 60)));
    // tlTop: the text starts near the label's top, not below its middle.
    EXPECT_LT(Text->Top, 30 + 30);

    // The same label at the origin draws the same picture moved back.
    TBitmap Again(200, 140);
    Again.Fill(Paper);
    {
        TCanvas C(Again);
        Label.DrawLabel(C, 0, 0);
    }
    const auto Text0 = BoxOf(Again, Ink);
    ASSERT_TRUE(Text0);
    EXPECT_EQ(*Text0, Rect(Text->Left - 50, Text->Top - 30, Text->Right - 50, Text->Bottom - 30));
}

TEST_F(ShadowLabelTest, AShortenedLineKeepsItsShadowWholeInsideTheLabel) {
    // "HH" just fits the label's width, but not with its shadow beside it:
    // it is shortened, and the shadow is not cut at the label's edge.
    constexpr int Offset = 8;
    Label.ShadowOfX = Offset;
    Label.ShadowOfY = 2;
    Label.Ellipsis = elEnd;
    Label.SetCaption("HH");
    // Measured with the label's own font. The extra pixel lets "HH" fit by itself, while the
    // shadow's 8 pixels do not, which forces the shortening.
    const int Width = QFontMetrics(ToQFont(Label.Font())).horizontalAdvance("HH") + 1;
    Label.SetBounds(0, 0, Width, 60);
    DrawAt(0, 0);
    const auto Text = BoxOf(Bmp, Ink);
    const auto Shadow = BoxOf(Bmp, Shade);
    ASSERT_TRUE(Text && Shadow);
    EXPECT_TRUE(Inside(*InkedBox(Bmp), Bounds(0, 0, Width, 60)));
    // A shadow cut off at the label's edge would end less than 8 pixels after the text.
    EXPECT_EQ(Shadow->Right, Text->Right + Offset);
}

TEST_F(ShadowLabelTest, LayoutMovesTheTextDownByTheFreeHeight) {
    TBitmap Probe(1, 1);
    int th = 0;
    {
        TCanvas C(Probe);
        C.Font = Label.Font();
        TRect R = Rect(0, 0, 80, 60);
        // DT_CALCRECT only measures, so a bitmap of one pixel is enough.
        th = C.DrawText("H", R, DT_LEFT | DT_CALCRECT);
    }
    ASSERT_GT(th, 0);
    ASSERT_LT(th, 60);
    int Tops[3] = {};
    // tlTop comes first because the other two are measured against it. With a text height of 47,
    // the centre lies (60 - 47) / 2 = 6 pixels lower and the bottom 13.
    const TTextLayout Layouts[] = {tlTop, tlCenter, tlBottom};
    for (int i = 0; i < 3; ++i) {
        // Without a fresh background the text of the previous layout would stay and pull the box
        // upward.
        Bmp.Fill(Paper);
        Label.SetLayout(Layouts[i]);
        DrawAt(10, 10);
        const auto Text = BoxOf(Bmp, Ink);
        ASSERT_TRUE(Text);
        Tops[i] = Text->Top;
    }
    EXPECT_EQ(Tops[1] - Tops[0], (60 - th) / 2);
    EXPECT_EQ(Tops[2] - Tops[0], 60 - th);
}

TEST_F(ShadowLabelTest, TallTextAtTheBottomMovesUpAndStaysInsideTheLabel) {
    // The text (about 47 pixels) starts 17 pixels above a label 30 high;
    // its lower part shows, down to the label's bottom edge.
    Label.SetBounds(0, 0, 80, 30);
    Label.SetLayout(tlBottom);
    DrawAt(40, 40);
    const auto Box = InkedBox(Bmp);
    ASSERT_TRUE(Box);
    EXPECT_TRUE(Inside(*Box, Bounds(40, 40, 80, 30)));
    // The text starts at 40 + 30 - 47 = 23. Ink beginning exactly at 40 shows that the part above
    // is clipped and not pushed down into the label.
    EXPECT_EQ(Box->Top, 40); // the stems are cut at the top
    EXPECT_TRUE(BoxOf(Bmp, Ink));
}

TEST_F(ShadowLabelTest, EmptyTransparentLabelLeavesTheBackgroundAndAnOpaqueOneFillsItsColour) {
    Label.SetCaption("");
    DrawAt(10, 10);
    EXPECT_FALSE(InkedBox(Bmp));

    Label.Transparent = false;
    Label.Color = RGBColor(0, 200, 0);
    DrawAt(10, 10);
    // The first check wants the fill to reach all four edges, the second that nothing lies outside
    // them.
    EXPECT_EQ(BoxOf(Bmp, RGBColor(0, 200, 0)), std::optional<TRect>(Bounds(10, 10, 80, 60)));
    EXPECT_EQ(InkedBox(Bmp), std::optional<TRect>(Bounds(10, 10, 80, 60)));
}

TEST_F(ShadowLabelTest, LoneAmpersandIsDrawn) {
    Label.SetCaption("&");
    // With accelerators on, '&' normally marks the next character and is not drawn itself; here no
    // character follows it.
    ASSERT_TRUE(Label.ShowAccelChar);
    DrawAt(10, 10);
    EXPECT_TRUE(BoxOf(Bmp, Ink));
}

TEST_F(ShadowLabelTest, DisabledLabelUsesGrayShadowAndButtonShadowText) {
    Label.SetEnabled(false);
    DrawAt(10, 10);
    EXPECT_FALSE(BoxOf(Bmp, Ink));
    EXPECT_FALSE(BoxOf(Bmp, Shade));
    EXPECT_TRUE(BoxOf(Bmp, ColorToRGB(clBtnShadow)));
    // Where both colours are the same, the check above has already covered this one.
    if (ColorToRGB(clBtnShadow) != clGray) {
        EXPECT_TRUE(BoxOf(Bmp, clGray));
    }
}

TEST_F(ShadowLabelTest, LabelInADisabledParentKeepsItsColours) {
    // A sliding panel disables itself and paints its labels into its face.
    QWidget Parent;
    // Qt reports a child of a disabled parent as disabled as well, so the label has to go by its
    // own setting to keep its colours.
    Label.setParent(&Parent);
    Parent.setEnabled(false);
    DrawAt(10, 10);
    // Detached before Parent is destroyed: a Qt parent deletes its children, and Label is a member
    // of the fixture, not a heap object.
    Label.setParent(nullptr);
    EXPECT_TRUE(BoxOf(Bmp, Ink));
    EXPECT_TRUE(BoxOf(Bmp, Shade));
}

struct TLanguageCase {
    const char* Name;
    unsigned char Language;
    const char* Caption;
    const char* CaptionUS;
    const char* HintUS;
    const char* Text;
    const char* Hint; // after LabelText, starting from "hint"
};

// An empty text falls back to the other caption, even under 255. The hint changes only for
// language 1 with a Hint_US; otherwise the one from SetHint stays.
TEST(ShadowLabelLanguageTest, ChoosesTheCaptionByLanguageWithFallbacks) {
    const TLanguageCase Cases[] = {
        {"Japanese", 0, "日付", "Date", "English hint", "日付", "hint"},
        {"English", 1, "日付", "Date", "English hint", "Date", "English hint"},
        {"English without a text", 1, "日付", "", "", "日付", "hint"},
        {"Japanese without a text", 0, "", "Date", "", "Date", "hint"},
        {"fixed", 255, "日付", "Date", "English hint", "日付", "hint"},
        {"fixed and empty", 255, "", "Date", "", "Date", "hint"},
    };
    for (const TLanguageCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TShadowLabel L;
        L.SetCaption(C.Caption);
        L.Caption_US = C.CaptionUS;
        L.Hint_US = C.HintUS;
        L.SetHint("hint");
        L.SetLanguage(C.Language);
        // The expected hint is the one after LabelText, so this call has to stay ahead of the
        // check on Hint.
        EXPECT_EQ(L.LabelText(), C.Text);
        EXPECT_EQ(L.Hint(), C.Hint);
    }
}

TEST(ShadowLabelLanguageTest, FixedLanguageCannotBeLeft) {
    TShadowLabel L;
    EXPECT_EQ(L.Language(), 0);
    L.SetLanguage(1);
    EXPECT_EQ(L.Language(), 1);
    L.SetLanguage(255);
    L.SetLanguage(0);
    EXPECT_EQ(L.Language(), 255);
}

TEST(ShadowLabelDefaultsTest, StartsTransparentWithAWhiteShadowOnePixelAway) {
    TShadowLabel L;
    EXPECT_TRUE(L.Transparent);
    EXPECT_FALSE(L.AutoSize);
    EXPECT_FALSE(L.ShowPath);
    EXPECT_EQ(L.ColorText, clBlack);
    EXPECT_EQ(L.ColorShadow, clWhite);
    EXPECT_EQ(L.ShadowOfX, 1);
    EXPECT_EQ(L.ShadowOfY, 1);
    EXPECT_EQ(L.Layout(), tlTop);
    EXPECT_EQ(L.Ellipsis, elNone);
}

TEST_F(ShadowLabelTest, ShowPathBreaksLinesToTheWidthAndStopsAtTheBottom) {
    Label.ShowPath = true;
    // There is no space to break at, so the lines have to be broken inside the word.
    Label.SetCaption("HHHHHHHHHHHH");
    Label.SetBounds(0, 0, 80, 100);
    DrawAt(10, 10);
    const auto Text = BoxOf(Bmp, Ink);
    ASSERT_TRUE(Text);
    EXPECT_TRUE(Inside(*InkedBox(Bmp), Bounds(10, 10, 80, 100)));
    // Two lines of 40-pixel text fit into 100 pixels, more than one line
    // of "H" does not fit into 80 pixels.
    EXPECT_GT(Text->Height(), 40);
}

} // namespace
