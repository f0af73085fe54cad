/*
 * Checks that the eight orientation codes mean the same thing wherever they are used: in the
 * pixels OrientBitmap moves, in the arithmetic of ComposeOrientation, and in the conversions from
 * Exif values, names and matrices. Small bitmaps are built from text pictures or numbered pixels,
 * turned, and compared with written-out results or with SourceOf, which states separately where a
 * result pixel comes from. The codes have their own numbering, which differs from Exif for 5 to 8,
 * so an Exif value goes through ExifToOrientation before it is applied or combined.
 */
#include "viewer/Orientation.h"

#include "exif/PictInfo.h"
#include "platform/Types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The letter F, three pixels wide and five high: '#' white, ' ' black.
const std::vector<std::string> LetterF = {"###", "#  ", "## ", "#  ", "#  "};

TBitmap FromPicture(const std::vector<std::string>& Rows) {
    // The first row sets the width, so Rows must not be empty and no later row may be shorter.
    // LetterF gives a bitmap 3 wide and 5 high.
    TBitmap bmp(int(Rows[0].size()), int(Rows.size()));
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, Rows[std::size_t(y)][std::size_t(x)] == '#' ? clWhite : clBlack);
    return bmp;
}

std::vector<std::string> ToPicture(const TBitmap& Bmp) {
    std::vector<std::string> rows;
    for (int y = 0; y < Bmp.Height(); ++y) {
        std::string row;
        // Any colour other than clWhite turns into a blank, and blanks at the end of a row stay,
        // so each string is as long as the bitmap is wide.
        for (int x = 0; x < Bmp.Width(); ++x)
            row += Bmp.Pixel(x, y) == clWhite ? '#' : ' ';
        rows.push_back(row);
    }
    return rows;
}

// Every pixel of a W x H bitmap at the given depth gets its own raw value,
// so a pixel moved to a wrong place cannot go unseen.
TBitmap Numbered(int W, int H, TPixelFormat Format) {
    TBitmap bmp(W, H, Format);
    // Whole bytes only, so this suits depths of 8 bits and up. In a 3 x 2 bitmap at 24 bits, pixel
    // (2, 1) gets 1 + 3 + 2 = 6, then 70 and 134; the step of 64 also shows up swapped bytes. The
    // largest size used, 5 x 7, reaches 35 + 192 = 227 and does not wrap.
    const int bytes = bmp.BitsPerPixel() / 8;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int b = 0; b < bytes; ++b)
                bmp.ScanLine(y)[x * bytes + b] = std::uint8_t(1 + y * W + x + 64 * b);
    return bmp;
}

// The source pixel of result pixel (x, y), W x H the source size.
TPoint SourceOf(int Code, int X, int Y, int W, int H) {
    // For codes 5 to 8 the result is H wide and W high, so X runs below H and Y below W. With the
    // 3 x 5 letter and code 6, result (0, 0) comes from source (2, 0): the top right corner moves
    // to the top left.
    switch (Code) {
    case 2:
        return {W - 1 - X, Y};
    case 3:
        return {W - 1 - X, H - 1 - Y};
    case 4:
        return {X, H - 1 - Y};
    case 5:
        return {W - 1 - Y, H - 1 - X};
    case 6:
        return {W - 1 - Y, X};
    case 7:
        return {Y, X};
    case 8:
        return {Y, H - 1 - X};
    default:
        return {X, Y};
    }
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
    // Must come first, since the loops use A's size to read B as well. What follows compares
    // colours, not raw bytes or palettes.
    if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y))
                return false;
    return true;
}

} // namespace

TEST(OrientBitmap, TurnsTheLetterFByEachCode) {
    const std::vector<std::vector<std::string>> expected = {
        {"###", "#  ", "## ", "#  ", "#  "}, // 1 none
        {"###", "  #", " ##", "  #", "  #"}, // 2 mirror left-right
        {"  #", "  #", " ##", "  #", "###"}, // 3 turn 180
        {"#  ", "#  ", "## ", "#  ", "###"}, // 4 mirror top-bottom
        {"    #", "  # #", "#####"},         // 5 transverse
        {"#    ", "# #  ", "#####"},         // 6 turn counter-clockwise
        {"#####", "# #  ", "#    "},         // 7 transpose
        {"#####", "  # #", "    #"},         // 8 turn clockwise
    };
    // The letter has no symmetry, so the eight expected pictures all differ and no code can pass
    // for another.
    const TBitmap f = FromPicture(LetterF);
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        auto turned = OrientBitmap(f, code);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(ToPicture(*turned), expected[std::size_t(code - 1)]);
    }
}

TEST(OrientBitmap, MovesEveryPixelAtEveryDepthAndOddWidth) {
    const TPixelFormat formats[] = {pf8bit, pf16bit, pf24bit, pf32bit};
    for (TPixelFormat format : formats)
        for (int w : {1, 3, 5})
            for (int h : {1, 2, 7})
                for (int code = 1; code <= 8; ++code) {
                    SCOPED_TRACE(::testing::Message() << "format " << int(format) << " " << w << "x"
                                                      << h << " code " << code);
                    const TBitmap src = Numbered(w, h, format);
                    auto out = OrientBitmap(src, code);
                    ASSERT_NE(out, nullptr);
                    ASSERT_EQ(out->PixelFormat(), src.PixelFormat());
                    // At 8 bits the pixels are palette indexes, which keep their colours only if
                    // the palette comes along.
                    ASSERT_EQ(out->Palette(), src.Palette());
                    const bool swap = code >= 5;
                    // The sizes are settled before any pixel is read, as the loops below derive
                    // source positions from them.
                    ASSERT_EQ(out->Width(), swap ? h : w);
                    ASSERT_EQ(out->Height(), swap ? w : h);
                    const int bytes = src.BitsPerPixel() / 8;
                    for (int y = 0; y < out->Height(); ++y)
                        for (int x = 0; x < out->Width(); ++x) {
                            const TPoint s = SourceOf(code, x, y, w, h);
                            // Raw bytes are compared so that the fourth byte of a 32-bit pixel
                            // counts too. Going through ScanLine for each row avoids relying on
                            // the row length in memory.
                            ASSERT_EQ(std::memcmp(out->ScanLine(y) + x * bytes,
                                                  src.ScanLine(s.Y) + s.X * bytes, bytes),
                                      0)
                                << "pixel " << x << "," << y;
                        }
                }
}

TEST(OrientBitmap, MovesPaletteIndexesOfOneAndFourBitPictures) {
    for (TPixelFormat format : {pf1bit, pf4bit}) {
        // Five pixels end in the middle of a byte at both depths, so pixels are compared through
        // Pixel instead of memcmp. The white ones are x 0 and 3 in the first row, 1 and 4 in the
        // second, 2 in the third, a pattern that each of the codes 2 to 8 changes.
        TBitmap src(5, 3, format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                src.SetPixel(x, y, (x + 2 * y) % 3 == 0 ? clWhite : clBlack);
        for (int code = 2; code <= 8; ++code) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format) << " code " << code);
            auto out = OrientBitmap(src, code);
            ASSERT_NE(out, nullptr);
            for (int y = 0; y < out->Height(); ++y)
                for (int x = 0; x < out->Width(); ++x) {
                    const TPoint s = SourceOf(code, x, y, 5, 3);
                    ASSERT_EQ(out->Pixel(x, y), src.Pixel(s.X, s.Y));
                }
        }
    }
}

TEST(OrientBitmap, CodeOutsideTheTableGivesAPlainCopy) {
    const TBitmap src = Numbered(3, 2, pf24bit);
    for (int code : {0, 9, -1}) {
        auto out = OrientBitmap(src, code);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(SamePixels(*out, src));
    }
}

TEST(OrientBitmap, ExifSixShowsTheTopRowAsTheRightColumnTopToBottom) {
    const TBitmap src = Numbered(4, 3, pf24bit);
    // Exif 6 becomes code 8, whose source for (2, i) is (i, 3 - 1 - 2), the top row.
    auto six = OrientBitmap(src, ExifToOrientation(6));
    ASSERT_NE(six, nullptr);
    ASSERT_EQ(six->Width(), 3);
    ASSERT_EQ(six->Height(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(six->Pixel(2, i), src.Pixel(i, 0));
    // Orientation 8: the former top row is the left column, bottom to top.
    auto eight = OrientBitmap(src, ExifToOrientation(8));
    ASSERT_NE(eight, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(eight->Pixel(0, 3 - i), src.Pixel(i, 0));
}

TEST(ComposeOrientation, MatchesTheExamples) {
    struct Case {
        int A, B, Result;
    };
    // A is applied first and the order matters: 2 then 6 gives 7, while 6 then 2 would give 5. A 0
    // counts as no turn, but 9 or -1 on either side makes the whole result 1, even when the other
    // code is a real turn.
    const Case cases[] = {
        {8, 8, 3}, {6, 8, 1}, {2, 2, 1}, {9, 1, 1}, {1, 9, 1}, {-1, 2, 1},
        {1, 8, 8}, {8, 1, 8}, {0, 6, 6}, {6, 0, 6}, {3, 3, 1}, {2, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.A << " then " << c.B);
        EXPECT_EQ(ComposeOrientation(c.A, c.B), c.Result);
    }
}

// Composing codes must agree with turning the pixels twice: the matrix
// arithmetic and the pixel tables describe the same eight transforms.
TEST(ComposeOrientation, AgreesWithTurningThePixelsTwice) {
    // Unequal sides and distinct pixels make a wrong code visible either in the size or in the
    // colours.
    const TBitmap src = Numbered(5, 3, pf24bit);
    for (int a = 1; a <= 8; ++a)
        for (int b = 1; b <= 8; ++b) {
            SCOPED_TRACE(::testing::Message() << a << " then " << b);
            auto first = OrientBitmap(src, a);
            ASSERT_NE(first, nullptr);
            auto twice = OrientBitmap(*first, b);
            auto once = OrientBitmap(src, ComposeOrientation(a, b));
            ASSERT_TRUE(twice && once);
            EXPECT_TRUE(SamePixels(*twice, *once));
        }
}

TEST(ExifToOrientation, MapsEveryValue) {
    // The index is the Exif value: 5 to 8 become 7, 8, 5 and 6, and values outside 1 to 8 become
    // 1.
    const int expected[] = {1, 1, 2, 3, 4, 7, 8, 5, 6, 1}; // values 0..9
    for (int v = 0; v <= 9; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ExifToOrientation(v), expected[v]);
    }
    EXPECT_EQ(ExifToOrientation(-6), 1);
    EXPECT_EQ(ExifToOrientation(65535), 1);
}

TEST(OrientationNames, MatricesAndNamesConvertBothWays) {
    const char* names[] = {"e", "h", "hv", "v", "vl", "l", "lv", "r"};
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(OrientationName(code), names[code - 1]);
        EXPECT_EQ(OrientationFromName(names[code - 1]), code);
        EXPECT_STREQ(MatrixName(OrientationMatrix(code)), names[code - 1]);
    }
    // Unknown input falls back to code 1 or its name "e", so a caller cannot tell it from a real
    // "e". The matrices below are neither turns nor mirrors.
    EXPECT_STREQ(OrientationName(0), "e");
    EXPECT_EQ(OrientationFromName("x"), 1);
    EXPECT_EQ(OrientationFromName(""), 1);
    EXPECT_STREQ(MatrixName({0, 0, 0, 0}), "e");
    EXPECT_STREQ(MatrixName({1, 0, 0, 2}), "e");
    EXPECT_STREQ(MatrixName({0, 2, 1, 0}), "e");
}

TEST(PictOrientation, CombinesExifAndUserOrientation) {
    TPictInfoPtr info;
    {
        // NewPictInfo returns the record through a raw pointer, which is handed to info at once
        // and goes out of scope here.
        PPictInfo p = nullptr;
        NewPictInfo(p);
        info.reset(p);
    }
    struct Case {
        int Exif, User, Code;
    };
    // The Exif value is converted first, then the user's code is added as it stands. Exif 6 with
    // user 8 is 8 then 8, giving 3; Exif 8 with user 8 is 6 then 8, which cancel out to 1.
    const Case cases[] = {{1, 1, 1}, {6, 1, 8}, {1, 8, 8}, {6, 8, 3}, {8, 8, 1}, {3, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Exif << " " << c.User);
        info->Rec.Orientation = std::uint8_t(c.Exif);
        info->UserOrient = std::uint8_t(c.User);
        EXPECT_EQ(PictOrientation(*info), c.Code);
    }
}

TEST(OrientInPlace, ReplacesTheBitmapOnlyForATurn) {
    auto bmp = std::make_unique<TBitmap>(Numbered(4, 2, pf24bit));
    // Used only to compare addresses after code 1; a real turn may put another bitmap in bmp.
    const TBitmap* before = bmp.get();
    EXPECT_TRUE(OrientInPlace(bmp, 1));
    EXPECT_EQ(bmp.get(), before);
    EXPECT_TRUE(OrientInPlace(bmp, 6));
    EXPECT_EQ(bmp->Width(), 2);
    EXPECT_EQ(bmp->Height(), 4);
    std::unique_ptr<TBitmap> none;
    // An empty pointer counts as success, with nothing to turn.
    EXPECT_TRUE(OrientInPlace(none, 6));
}
