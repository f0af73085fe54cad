#include "controls/PanelBlend.h"
#include "viewer/PanelFace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 24-bit bitmap with its row table.
struct TPic {
    TBitmap Bmp;
    TBmpScan Scan;
    TPic(int W, int H, TColor Fill = clBlack) : Bmp(W, H) {
        Bmp.Fill(Fill);
        AttachGraphic(Scan, &Bmp);
    }
    TPic(const TPic&) = delete;
    TPic& operator=(const TPic&) = delete;
    TColor At(int X, int Y) const { return Bmp.Pixel(X, Y); }
};

// A colour that tells where it came from: red = x, green = y, blue = Tag.
TColor Coded(int X, int Y, int Tag) {
    return RGBColor(X, Y, Tag);
}

void FillCoded(TPic& P, int Tag) {
    for (int y = 0; y < P.Bmp.Height(); ++y)
        for (int x = 0; x < P.Bmp.Width(); ++x)
            P.Bmp.SetPixel(x, y, Coded(x, y, Tag));
}

constexpr TColor Sentinel = RGBColor(1, 2, 3);
constexpr int PicTag = 100;
constexpr int BackTag = 200;

// ---- BlendOver ---------------------------------------------------------

struct TBlendCase {
    int Alpha;
    int B, G, R; // expected blue, green, red
};

TEST(BlendOverTest, BlendsEachChannelWithTruncatingIntegerArithmetic) {
    // P = (blue 200, green 100, red 0) over Q = (10, 20, 255).
    const TBlendCase Cases[] = {
        // (150*200 + 106*10) div 256 = 31060 div 256 = 121;
        // (150*100 + 106*20) div 256 = 17120 div 256 = 66;
        // (150*0 + 106*255) div 256 = 27030 div 256 = 105.
        {150, 121, 66, 105},
        // Alpha 1 is not the background: 65025 div 256 = 254 in red.
        {1, 10, 20, 254},
        // 50820 div 256 = 198, 25440 div 256 = 99, 510 div 256 = 1.
        {254, 198, 99, 1},
        {255, 200, 100, 0},
        {0, 10, 20, 255},
        // Taken modulo 256: 256 is 0, 300 is 44:
        // (8800 + 2120) div 256 = 42, (4400 + 4240) div 256 = 33,
        // 54060 div 256 = 211.
        {256, 10, 20, 255},
        {300, 42, 33, 211},
        {-5, 10, 20, 255},
    };
    for (const TBlendCase& C : Cases) {
        SCOPED_TRACE(C.Alpha);
        TPic Src(2, 1, RGBColor(0, 100, 200));
        Src.Bmp.SetPixel(1, 0, clWhite); // the transparent colour
        TPic Back(2, 1, RGBColor(255, 20, 10));
        TPic Target(2, 1, Sentinel);
        BlendOver(Src.Scan, Back.Scan, Target.Scan, C.Alpha, clWhite, 0, 0, Rect(0, 0, 2, 1),
                  Rect(0, 0, 2, 1));
        EXPECT_EQ(Target.At(0, 0), RGBColor(C.R, C.G, C.B));
        EXPECT_EQ(Target.At(1, 0), Sentinel); // transparent source pixel
    }
}

TEST(BlendOverTest, ComparesTheTransparentColourByteByByte) {
    // TransColor is $00BBGGRR; the pixel bytes are blue, green, red.
    const TColor Trans = RGBColor(10, 20, 30);
    TPic Src(3, 1);
    Src.Bmp.SetPixel(0, 0, RGBColor(10, 20, 30));
    Src.Bmp.SetPixel(1, 0, RGBColor(30, 20, 10)); // bytes swapped: not transparent
    Src.Bmp.SetPixel(2, 0, RGBColor(10, 20, 31));
    TPic Back(3, 1, clBlack);
    TPic Target(3, 1, Sentinel);
    BlendOver(Src.Scan, Back.Scan, Target.Scan, 255, Trans, 0, 0, Rect(0, 0, 3, 1),
              Rect(0, 0, 3, 1));
    EXPECT_EQ(Target.At(0, 0), Sentinel);
    EXPECT_EQ(Target.At(1, 0), RGBColor(30, 20, 10));
    EXPECT_EQ(Target.At(2, 0), RGBColor(10, 20, 31));
}

TEST(BlendOverTest, ReadsSourceAndBackgroundFromTheirRectanglesAndClipsTheTarget) {
    TPic Src(6, 4);
    FillCoded(Src, PicTag);
    TPic Back(8, 6);
    FillCoded(Back, BackTag);
    TPic Target(5, 3, Sentinel);
    // Source from (2, 1), background from (3, 2), written at (1, 1); the
    // target clips the 4 x 3 block to 4 x 2.
    BlendOver(Src.Scan, Back.Scan, Target.Scan, 255, clWhite, 1, 1, Rect(3, 2, 7, 5),
              Rect(2, 1, 6, 4));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const bool Inside = x >= 1 && y >= 1;
            EXPECT_EQ(Target.At(x, y), Inside ? Coded(x + 1, y, PicTag) : Sentinel);
        }
    }
    // Alpha 128 mixes the right background pixel in: source (2, 1) is
    // (blue 100, green 1, red 2), background (3, 2) is (200, 2, 3):
    // (128*100 + 128*200) div 256 = 150, (128 + 256) div 256 = 1,
    // (256 + 384) div 256 = 2.
    BlendOver(Src.Scan, Back.Scan, Target.Scan, 128, clWhite, 1, 1, Rect(3, 2, 7, 5),
              Rect(2, 1, 6, 4));
    EXPECT_EQ(Target.At(1, 1), RGBColor(2, 1, 150));
}

TEST(BlendOverTest, EmptyAreasTouchNothing) {
    TPic Src(4, 4, clBlack);
    TPic Back(4, 4, clBlack);
    TPic Target(4, 4, Sentinel);
    // Source area wholly right of the bitmap, target outside, background outside.
    BlendOver(Src.Scan, Back.Scan, Target.Scan, 255, clWhite, 0, 0, Rect(0, 0, 4, 4),
              Rect(4, 0, 8, 4));
    BlendOver(Src.Scan, Back.Scan, Target.Scan, 255, clWhite, 4, 0, Rect(0, 0, 4, 4),
              Rect(0, 0, 4, 4));
    BlendOver(Src.Scan, Back.Scan, Target.Scan, 255, clWhite, 0, 0, Rect(0, 9, 4, 13),
              Rect(0, 0, 4, 4));
    // A row table that no longer matches its bitmap.
    TBmpScan Stale;
    AttachGraphic(Stale, &Src.Bmp);
    Src.Bmp.SetSize(2, 9);
    BlendOver(Stale, Back.Scan, Target.Scan, 255, clWhite, 0, 0, Rect(0, 0, 4, 4),
              Rect(0, 0, 4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(Target.At(x, y), Sentinel);
}

// ---- StretchCell -------------------------------------------------------

struct TStretchCase {
    const char* Name;
    int SrcW;
    TRect S;
    int DstW;
    TRect D;
    std::vector<int> Columns; // source column per target column, -1 = untouched
};

TEST(StretchCellTest, PicksNearestSourceColumnsWithHalvesToEven) {
    const TStretchCase Cases[] = {
        // 3 -> 5: 0, 0.6, 1.2, 1.8, 2.4 round to 0 1 1 2 2.
        {"3 to 5", 3, Rect(0, 0, 3, 1), 5, Rect(0, 0, 5, 1), {0, 1, 1, 2, 2}},
        // 2 -> 4: 0, 0.5, 1, 1.5 round to 0 0 1 2; column 2 lies past the
        // cell but inside the bitmap, and is read.
        {"halves to even", 3, Rect(0, 0, 2, 1), 4, Rect(0, 0, 4, 1), {0, 0, 1, 2}},
        // The same at the bitmap's right edge: column 3 does not exist.
        {"past the bitmap", 3, Rect(1, 0, 3, 1), 4, Rect(0, 0, 4, 1), {1, 1, 2, -1}},
        // 5 -> 3: 0, 1.67, 3.33 round to 0 2 3.
        {"shrink", 5, Rect(0, 0, 5, 1), 3, Rect(1, 0, 4, 1), {-1, 0, 2, 3, -1}},
        // Equal size: a straight copy.
        {"equal", 4, Rect(1, 0, 4, 1), 5, Rect(2, 0, 5, 1), {-1, -1, 1, 2, 3}},
        // The destination clipped to its bitmap first: 3 -> 4 columns.
        {"clipped", 3, Rect(0, 0, 3, 1), 4, Rect(0, 0, 9, 1), {0, 1, 2, 2}},
    };
    for (const TStretchCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPic Src(C.SrcW, 1);
        FillCoded(Src, PicTag);
        TPic Dst(C.DstW, 1, Sentinel);
        StretchCell(Src.Scan, C.S, Dst.Scan, C.D);
        for (int j = 0; j < C.DstW; ++j) {
            const int Want = j < int(C.Columns.size()) ? C.Columns[std::size_t(j)] : -1;
            EXPECT_EQ(Dst.At(j, 0), Want < 0 ? Sentinel : Coded(Want, 0, PicTag)) << "column " << j;
        }
    }
}

TEST(StretchCellTest, StretchesRowsTheSameWay) {
    TPic Src(2, 3);
    FillCoded(Src, PicTag);
    TPic Dst(3, 5, Sentinel);
    // Rows 0, 0.6, 1.2, 1.8, 2.4 -> 0 1 1 2 2; columns 2 -> 3: 0, 0.67, 1.33 -> 0 1 1.
    ASSERT_TRUE(StretchCell(Src.Scan, Rect(0, 0, 2, 3), Dst.Scan, Rect(0, 0, 3, 5)));
    const int Rows[] = {0, 1, 1, 2, 2};
    const int Cols[] = {0, 1, 1};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Dst.At(j, i), Coded(Cols[j], Rows[i], PicTag)) << j << "," << i;
    EXPECT_FALSE(StretchCell(Src.Scan, Rect(2, 0, 4, 3), Dst.Scan, Rect(0, 0, 3, 5)));
}

// ---- Nine-patch --------------------------------------------------------

// A 7 x 5 frame picture with margins left 2, top 2, right 2, bottom 1:
// columns [0,2) [2,5) [5,7), rows [0,2) [2,4) [4,5).
class NinePatchTest : public ::testing::Test {
protected:
    TPic Picture{7, 5};
    TPic Corner{2, 2};
    TPic Back{40, 30};
    TPic Face{11, 9, Sentinel};
    TNineMargins M{2, 2, 2, 1};

    void SetUp() override {
        FillCoded(Picture, PicTag);
        FillCoded(Back, BackTag);
    }
};

TEST_F(NinePatchTest, KeepsCornersAndStretchesEdgesOnAnOddSizedFace) {
    DrawNinePatch(Picture.Scan, &Corner.Scan, Face.Scan, false, 0, 0, nullptr, clWhite, M,
                  Rect(0, 0, 11, 9));
    // Face columns [0,2) [2,9) [9,11), rows [0,2) [2,8) [8,9).
    // Middle column: 3 -> 7: round(3/7 * j) = 0 0 1 1 2 2 3 (+2).
    const int MidCols[] = {2, 2, 3, 3, 4, 4, 5};
    // Middle row: 2 -> 6: round(1/3 * i) = 0 0 1 1 1 2 (+2); row 4 is the
    // first row of the bottom cell, read because it is inside the picture.
    const int MidRows[] = {2, 2, 3, 3, 3, 4};
    auto SrcCol = [&](int x) { return x < 2 ? x : x >= 9 ? x - 4 : MidCols[x - 2]; };
    auto SrcRow = [&](int y) { return y < 2 ? y : y >= 8 ? 4 : MidRows[y - 2]; };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(Face.At(x, y), Coded(SrcCol(x), SrcRow(y), PicTag)) << x << "," << y;
}

TEST_F(NinePatchTest, TransparentCornerPixelsShowTheBackgroundUnderThePanel) {
    Picture.Bmp.SetPixel(6, 4, clWhite); // bottom-right corner, its last pixel
    Picture.Bmp.SetPixel(0, 0, clWhite); // top-left
    Picture.Bmp.SetPixel(3, 0, clWhite); // top edge: stretched as it is
    // The panel lies at (Left 5, Top 7) in the background.
    DrawNinePatch(Picture.Scan, &Corner.Scan, Face.Scan, false, 7, 5, &Back.Scan, clWhite, M,
                  Rect(0, 0, 11, 9));
    EXPECT_EQ(Face.At(10, 8), Coded(15, 15, BackTag));
    EXPECT_EQ(Face.At(0, 0), Coded(5, 7, BackTag));
    EXPECT_EQ(Face.At(9, 8), Coded(5, 4, PicTag));
    EXPECT_EQ(Face.At(1, 0), Coded(1, 0, PicTag));
    EXPECT_EQ(Face.At(4, 0), clWhite);

    // Without a background the corner is copied as it is, white included.
    DrawNinePatch(Picture.Scan, &Corner.Scan, Face.Scan, false, 7, 5, nullptr, clWhite, M,
                  Rect(0, 0, 11, 9));
    EXPECT_EQ(Face.At(10, 8), clWhite);
    EXPECT_EQ(Face.At(0, 0), clWhite);
}

TEST_F(NinePatchTest, ZeroMarginsDropCornersButKeepEdges) {
    // No corner buffer (both horizontal margins 0): no corners drawn.
    const TNineMargins NoX{0, 2, 0, 1};
    DrawNinePatch(Picture.Scan, nullptr, Face.Scan, false, 0, 0, &Back.Scan, clWhite, NoX,
                  Rect(0, 0, 11, 9));
    EXPECT_EQ(Face.At(5, 0), Coded(3, 0, PicTag)); // top edge, 7 -> 11
    EXPECT_EQ(Face.At(5, 3), Coded(3, 2, PicTag)); // centre

    // A buffer and a single zero margin: only that side's corners go.
    TPic Fresh(11, 9, Sentinel);
    const TNineMargins LeftZero{0, 2, 2, 1};
    DrawNinePatch(Picture.Scan, &Corner.Scan, Fresh.Scan, false, 0, 0, nullptr, clWhite, LeftZero,
                  Rect(0, 0, 11, 9));
    EXPECT_EQ(Fresh.At(10, 0), Coded(6, 0, PicTag)); // top-right corner
    EXPECT_EQ(Fresh.At(10, 8), Coded(6, 4, PicTag)); // bottom-right corner
    EXPECT_EQ(Fresh.At(0, 0), Coded(0, 0, PicTag));  // top edge now starts at 0
}

TEST_F(NinePatchTest, CornersOnlyLeavesEdgesAndFollowsTheBackground) {
    DrawNinePatch(Picture.Scan, &Corner.Scan, Face.Scan, true, 0, 0, &Back.Scan, clWhite, M,
                  Rect(0, 0, 11, 9));
    EXPECT_EQ(Face.At(0, 0), Coded(0, 0, PicTag));
    EXPECT_EQ(Face.At(5, 0), Sentinel);
    EXPECT_EQ(Face.At(5, 4), Sentinel);
}

// ---- Composition of a whole panel --------------------------------------

// The preview's information panel: the drawn face picture, margins 10, a
// 275 x 201 panel at (Left, Top) over a wall.
class PanelComposeTest : public ::testing::Test {
protected:
    std::unique_ptr<TBitmap> FacePicture = CreatePanelFaceBitmap();
    TBmpScan PictScan, FaceScan, BlendScan, CornerScan;
    TPic Wall{400, 300};
    TPanelLayers L;

    void SetUp() override {
        ASSERT_TRUE(FacePicture);
        FillCoded(Wall, BackTag);
        AttachGraphic(PictScan, FacePicture.get());
        Place(Bounds(20, 30, 275, 201));
    }
    void Place(TRect R) {
        ASSERT_TRUE(EnsureScan24(FaceScan, R.Width(), R.Height()));
        ASSERT_TRUE(EnsureScan24(BlendScan, R.Width(), R.Height()));
        ASSERT_TRUE(EnsureScan24(CornerScan, 10, 10));
        L.Picture = &PictScan;
        L.BackScan = &Wall.Scan;
        L.Face = &FaceScan;
        L.Blend = &BlendScan;
        L.Corner = &CornerScan;
        L.Bounds = R;
        L.Margins = {10, 10, 10, 10};
        L.TransColor = clWhite;
    }
    TColor FaceAt(int X, int Y) const { return FaceScan.Bmp->Pixel(X, Y); }
    TColor WallUnder(int X, int Y) const { return Wall.At(L.Bounds.Left + X, L.Bounds.Top + Y); }
    // Face colour C blended at alpha A over wall colour W, as BlendOver does.
    static TColor Mix(TColor C, TColor W, int A) {
        auto Ch = [A](int P, int Q) { return (A * P + (256 - A) * Q) / 256; };
        return RGBColor(Ch(GetRValue(C), GetRValue(W)), Ch(GetGValue(C), GetGValue(W)),
                        Ch(GetBValue(C), GetBValue(W)));
    }
};

TEST_F(PanelComposeTest, OpaqueFaceCutsItsCornerToTheWall) {
    ASSERT_TRUE(ComposeOpaque(L));
    EXPECT_EQ(FaceAt(137, 100), PanelFaceColor);
    EXPECT_EQ(FaceAt(0, 100), PanelFaceEdgeColor);
    EXPECT_EQ(FaceAt(274, 100), PanelFaceEdgeColor);
    EXPECT_EQ(FaceAt(274, 200), WallUnder(274, 200)); // the cut corner
    EXPECT_EQ(FaceAt(0, 200), PanelFaceEdgeColor);
    EXPECT_EQ(FaceAt(274, 0), PanelFaceEdgeColor);

    // Without a frame picture there is nothing for the pixel routine to do.
    TPanelLayers Plain = L;
    Plain.Picture = nullptr;
    EXPECT_FALSE(ComposeOpaque(Plain));
}

TEST_F(PanelComposeTest, BlendedFaceMixesWithTheWallAndLetsTransparentPixelsThrough) {
    ASSERT_TRUE(ComposeOpaque(L));
    BlendFace(L, 150);
    for (const TPoint P : {Point(137, 100), Point(0, 0), Point(100, 200)}) {
        SCOPED_TRACE(std::to_string(P.X) + "," + std::to_string(P.Y));
        EXPECT_EQ(FaceAt(P.X, P.Y),
                  Mix(P.X == 0 ? PanelFaceEdgeColor : PanelFaceColor, WallUnder(P.X, P.Y), 150));
    }
    // The corner already holds the wall; mixing the wall with itself keeps it.
    EXPECT_EQ(FaceAt(274, 200), WallUnder(274, 200));
    // The blend bitmap keeps the opaque composition.
    EXPECT_EQ(BlendScan.Bmp->Pixel(137, 100), PanelFaceColor);
}

TEST_F(PanelComposeTest, SlidingFaceIsDisplacedAndAFullSlideShowsOnlyTheWall) {
    // Sliding: every cell stretched, the white corner dropped by the blend.
    L.SlideX = -275;
    ASSERT_TRUE(ComposeOpaque(L));
    BlendFace(L, 150);
    for (int y = 0; y < 201; y += 8)
        for (int x = 0; x < 275; x += 3)
            ASSERT_EQ(FaceAt(x, y), WallUnder(x, y)) << x << "," << y;

    // Three columns in: the face's last three columns at the panel's left.
    L.SlideX = -272;
    ASSERT_TRUE(ComposeOpaque(L));
    EXPECT_EQ(FaceScan.Bmp->Pixel(272, 200), clWhite); // stretched, not cut
    BlendFace(L, 150);
    EXPECT_EQ(FaceAt(0, 100), Mix(PanelFaceColor, WallUnder(0, 100), 150));
    EXPECT_EQ(FaceAt(1, 100), Mix(PanelFaceEdgeColor, WallUnder(1, 100), 150));
    EXPECT_EQ(FaceAt(2, 100), Mix(PanelFaceEdgeColor, WallUnder(2, 100), 150));
    EXPECT_EQ(FaceAt(3, 100), WallUnder(3, 100));
    EXPECT_EQ(FaceAt(2, 200), WallUnder(2, 200)); // white corner dropped

    // Sliding in from the right: the face's left part from column SlideX on,
    // blended over the wall moved by the same amount (the same wall pixels).
    L.SlideX = 270;
    ASSERT_TRUE(ComposeOpaque(L));
    BlendFace(L, 150);
    EXPECT_EQ(FaceAt(269, 100), WallUnder(269, 100));
    EXPECT_EQ(FaceAt(270, 100), Mix(PanelFaceEdgeColor, WallUnder(270, 100), 150));
    EXPECT_EQ(FaceAt(272, 100), Mix(PanelFaceColor, WallUnder(272, 100), 150));
}

TEST_F(PanelComposeTest, RedrawCornersFollowsAChangedWallOnlyWhenStillAndOpaque) {
    ASSERT_TRUE(ComposeOpaque(L));
    Wall.Bmp.Fill(RGBColor(9, 8, 7));
    RedrawCorners(L, true);
    EXPECT_NE(FaceAt(274, 200), RGBColor(9, 8, 7));
    L.SlideX = -10;
    RedrawCorners(L, false);
    EXPECT_NE(FaceAt(274, 200), RGBColor(9, 8, 7));
    L.SlideX = 0;
    RedrawCorners(L, false);
    EXPECT_EQ(FaceAt(274, 200), RGBColor(9, 8, 7));
    EXPECT_EQ(FaceAt(137, 100), PanelFaceColor);
}

TEST(PanelFaceTest, IsAGreyFaceWithDarkerSidesAndAWhiteCutCorner) {
    const auto Bmp = CreatePanelFaceBitmap();
    ASSERT_TRUE(Bmp);
    EXPECT_EQ(Bmp->Width(), 32);
    EXPECT_EQ(Bmp->Height(), 24);
    EXPECT_EQ(Bmp->PixelFormat(), pf24bit);
    EXPECT_EQ(Bmp->Pixel(16, 12), PanelFaceColor);
    EXPECT_EQ(Bmp->Pixel(0, 12), PanelFaceEdgeColor);
    EXPECT_EQ(Bmp->Pixel(31, 12), PanelFaceEdgeColor);
    EXPECT_EQ(Bmp->Pixel(31, 23), clWhite);
    for (const TPoint P : {Point(0, 0), Point(31, 0), Point(0, 23), Point(16, 23), Point(31, 14)})
        EXPECT_NE(Bmp->Pixel(P.X, P.Y), clWhite) << P.X << "," << P.Y;
    // The cut lies inside the bottom-right corner cell (margins 10).
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (Bmp->Pixel(x, y) == clWhite) {
                ASSERT_TRUE(x >= 22 && y >= 14) << x << "," << y;
            }
        }
    }
}

} // namespace
