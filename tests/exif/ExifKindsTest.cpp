// File kinds by extension, the byte and string copies, and the number reader.
#include "exif/MyExif.h"

#include <gtest/gtest.h>

#include <array>

// Only the last dot of the last component counts, so "a.tar.jpg" is 1 while "dir.jpg/file" has no
// extension. 255 is the answer for none or an unknown one, and letter case is ignored.
TEST(GetFileKind, TakesTheExtensionOfTheLastPathComponent) {
    struct {
        const char* Name;
        int Kind;
    } Cases[] = {{"IMG_0001.JPG", 1},   {"a.jpeg", 1},    {"a.Jpe", 1},   {"a.jfif", 16},
                 {"a.htm", 23},         {"a.HTML", 23},   {"a.xyz", 255}, {"noext", 255},
                 {"dir.jpg/file", 255}, {"a.tar.jpg", 1}, {"a.TIFF", 15}, {"a.dng", 22},
                 {"clip.MOV", 69},      {"clip.amc", 73}, {"a.", 255}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(GetFileKind(C.Name), C.Kind);
    }
}

TEST(GetExtKind, CoversEveryTableExtension) {
    ASSERT_EQ(ExtentTypes().size(), 30u);
    int Extensions = 0;
    for (const TExtentType& Row : ExtentTypes()) {
        std::string Rest = Row.Exts;
        std::size_t Start = 0;
        // With no further semicolon, Semi is clamped to the size and Start moves one past it,
        // ending the loop. ".jpg;.jpeg" has size 10: Start goes 0, 5, 11.
        while (Start <= Rest.size()) {
            const std::size_t Semi = std::min(Rest.find(';', Start), Rest.size());
            const std::string Ext = Rest.substr(Start, Semi - Start);
            SCOPED_TRACE(Ext);
            EXPECT_EQ(GetExtKind(Ext), Row.Kind);
            ++Extensions;
            Start = Semi + 1;
        }
    }
    // The loop checks just what the table holds, so a dropped extension would go unnoticed without
    // this total.
    EXPECT_EQ(Extensions, 44);
    EXPECT_EQ(GetExtKind(""), 255);
    EXPECT_EQ(GetExtKind("jpg"), 255); // the dot belongs to the extension
}

TEST(BytesToStr, CopiesEveryByteIncludingZeros) {
    const std::array<std::uint8_t, 6> Buf = {'a', 0, 'b', 'c', 'd', 'e'};
    std::string S = "old";
    BytesToStr(Buf, 0, 3, S);
    EXPECT_EQ(S, std::string("a\0b", 3));
    BytesToStr(Buf, 4, 2, S);
    EXPECT_EQ(S, "de");
    // A bad range empties the string rather than leaving "de" from the call before, and is never
    // cut down to the bytes that exist: 5 + 2 is past the six held.
    for (auto [Pos, Count] : {std::pair{0, 0}, {0, -1}, {5, 2}, {-1, 2}, {0, 7}}) {
        BytesToStr(Buf, Pos, Count, S);
        EXPECT_EQ(S, "");
    }
}

TEST(StrToBytes, CopiesUpToTheFirstZeroAndPadsWithBlanks) {
    std::array<std::uint8_t, 8> Buf;
    Buf.fill('#');
    // Exactly five bytes from offset 1 are written; the '#' bytes around them must survive.
    StrToBytes(Buf, 1, std::string("ab\0c", 4), 5);
    EXPECT_EQ(std::string(Buf.begin(), Buf.end()), "#ab   ##");
    StrToBytes(Buf, 0, "123456789", 3);
    EXPECT_EQ(std::string(Buf.begin(), Buf.end()), "123   ##");
    StrToBytes(Buf, 6, "xyz", 3); // would end past the buffer: nothing written
    EXPECT_EQ(std::string(Buf.begin(), Buf.end()), "123   ##");
}

// A short of 0xFFFE stays 65534, not -2, but a four-byte value is returned as a signed 32-bit
// number and may be negative. A size of 3 gives 0.
TEST(GetExifValue, ReadsBothByteOrdersWithoutSignExtendingShorts) {
    const std::array<std::uint8_t, 5> Buf = {0xFF, 0xFE, 0x00, 0x80, 0x12};
    const ByteReader R(Buf);
    EXPECT_EQ(GetExifValue(R, 0, 2, true), 0xFFFE);
    EXPECT_EQ(GetExifValue(R, 0, 2, false), 0xFEFF);
    EXPECT_EQ(GetExifValue(R, 0, 4, true), static_cast<std::int32_t>(0xFFFE0080));
    EXPECT_EQ(GetExifValue(R, 1, 4, false), 0x128000FE);
    EXPECT_EQ(GetExifValue(R, 2, 4, true), 0); // one byte short
    EXPECT_EQ(GetExifValue(R, 0, 3, true), 0);
}

TEST(ByteReader, NeverReadsOutsideItsSpan) {
    const std::array<std::uint8_t, 4> Buf = {1, 2, 3, 4};
    // The span leaves out a byte that really exists, so an over-read would show up as the value 4
    // in a result.
    const ByteReader R(std::span<const std::uint8_t>(Buf).first(3), true);
    EXPECT_EQ(R.U16(1), 0x0203);
    EXPECT_EQ(R.U16(2), 0);
    EXPECT_EQ(R.U32(0), 0u); // the fourth byte lies outside the span
    EXPECT_EQ(R.U8(3), 0);
    EXPECT_TRUE(R.Bytes(0, 4).empty());
    EXPECT_EQ(R.Bytes(3, 0).size(), 0u);
    // UINT64_MAX + 2 wraps to 1, which would pass a check that compares offset plus count with the
    // size.
    EXPECT_TRUE(R.Bytes(UINT64_MAX, 2).empty());
    EXPECT_TRUE(R.Bytes(1, UINT64_MAX).empty());
    EXPECT_FALSE(R.Has(0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_TRUE(R.Equals(0, "\x01\x02"));
    EXPECT_FALSE(R.Equals(2, "\x03\x04"));
}
