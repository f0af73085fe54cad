/*
 * Drives the picture loader from outside: a test writes files into a temporary folder, or passes
 * their bytes in memory, then checks the bitmap that comes back. Common formats are encoded by
 * QImageWriter, while GIF, icon and Targa data are assembled byte by byte so that frames,
 * directory entries and headers are known exactly. In LoadPictureFile the width and height
 * arguments carry the box to fit into on entry and the picture's own size on return, zero after a
 * failure, so the tests set them again before a call where the box matters. LastGifFrameCount is
 * shared by the loads, so it is read directly after the load it belongs to.
 */
#include "viewer/qt/PictLoad.h"

#include "platform/MaskImage.h"
#include "platform/Types.h"
#include "tests/support/CorpusDir.h"
#include "viewer/Orientation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ---- Pictures and files the tests write ---------------------------------

// A picture without symmetry, every pixel its own colour.
QImage Pattern(int W, int H) {
    // Red depends only on x and green only on y. Since 37 and 53 are odd, neither repeats within
    // 256 steps, so swapped axes, mirrored rows or shifted columns all show up. Pixel (1,0) is
    // (37, 0, 90), for example, while (0,1) is (0, 53, 90).
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y * 11 + 90) % 256));
    return image;
}

// Alpha is dropped here, so a picture with transparency needs its blended colours spelled out by
// the test instead.
TColor ColorOf(QRgb P) {
    return RGBColor(qRed(P), qGreen(P), qBlue(P));
}

// Lowest byte first: PutLE(b, 0x1234, 2) appends 0x34, then 0x12. Bytes may be at most 4, because
// shifting a 32-bit value by 32 or more is undefined.
void PutLE(QByteArray& B, std::uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
        B.append(char((V >> (8 * i)) & 0xFF));
}

// A GIF89a whose frames each fill the whole W x H screen with one palette
// index per pixel (four colours). The LZW data sends a clear code before
// every pixel, so the code width stays 3 bits and no table is built.
QByteArray MakeGif(int W, int H, const std::vector<std::vector<int>>& Frames) {
    QByteArray b("GIF89a");
    PutLE(b, std::uint32_t(W), 2);
    PutLE(b, std::uint32_t(H), 2);
    // The top bit says that a global table follows; the low three bits hold 1, which means 2^(1+1)
    // = 4 entries.
    b.append(char(0x81)); // global colour table of 4 entries
    b.append('\0');
    b.append('\0');
    // Index 0 is black, 1 red, 2 green and 3 blue; the frame lists in the GIF test use these
    // numbers.
    const unsigned char palette[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    b.append(reinterpret_cast<const char*>(palette), 12);
    // The control block contains zero bytes, so its length has to be passed explicitly; as a plain
    // C string it would end at the first of them.
    for (const auto& frame : Frames) {
        // Graphic control extension: 10 ms delay.
        b.append("\x21\xF9\x04\x00\x01\x00\x00\x00", 8);
        // Image descriptor: placed at 0,0 and as large as the screen, so a frame replaces the
        // whole picture.
        b.append(',');
        PutLE(b, 0, 2);
        PutLE(b, 0, 2);
        PutLE(b, std::uint32_t(W), 2);
        PutLE(b, std::uint32_t(H), 2);
        // No local colour table and no interlacing, so the rows follow in order and use the global
        // palette.
        b.append('\0');
        // With two bits per index, 0 to 3 are pixels, 4 is the clear code and 5 the end code, and
        // codes start out 3 bits wide.
        b.append(char(2)); // minimum code size
        QByteArray codes;
        std::uint32_t acc = 0;
        int bits = 0;
        // Packs 3-bit codes from the low end of each byte and carries the rest over. Codes 4, 3, 4
        // give acc = 4 + 24 + 256 = 0x11C with 9 bits: 0x1C is written and one bit stays behind.
        auto put = [&](int code) {
            acc |= std::uint32_t(code) << bits;
            bits += 3;
            while (bits >= 8) {
                codes.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        for (int index : frame) {
            put(4); // clear
            put(index);
        }
        put(5); // end of information
        // The last codes rarely end on a byte boundary. Four pixels make 9 codes, or 27 bits:
        // three full bytes and 3 bits that would be lost without this.
        if (bits > 0)
            codes.append(char(acc & 0xFF));
        // A data block has a one-byte length, so longer code data is split into blocks of at most
        // 255 bytes.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, codes.size() - at);
            b.append(char(n));
            b.append(codes.mid(at, n));
        }
        // A block of length zero ends the frame's data; the next frame or the trailer follows.
        b.append('\0');
    }
    b.append(';');
    return b;
}

// An icon file of 32-bit images stored as bitmaps (rows bottom-up, blue,
// green, red, alpha, then an all-zero AND mask).
QByteArray MakeIco(const std::vector<QImage>& Images) {
    QByteArray b;
    PutLE(b, 0, 2);
    PutLE(b, 1, 2);
    PutLE(b, std::uint32_t(Images.size()), 2);
    // The bodies are built before the directory, because a directory entry states its image's size
    // and offset.
    std::vector<QByteArray> bodies;
    for (const QImage& image : Images) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const int w = argb.width(), h = argb.height();
        QByteArray body;
        PutLE(body, 40, 4);
        PutLE(body, std::uint32_t(w), 4);
        // The height in an icon's bitmap header counts the colour rows and the mask rows together,
        // hence twice the image height.
        PutLE(body, std::uint32_t(2 * h), 4);
        PutLE(body, 1, 2);
        PutLE(body, 32, 2);
        PutLE(body, 0, 4);
        // The mask has one bit per pixel, with rows padded to 32 bits: a width of 16 gives 47 / 32
        // * 4 = 4 bytes, a width of 48 gives 79 / 32 * 4 = 8.
        const int maskStride = (w + 31) / 32 * 4;
        PutLE(body, std::uint32_t(w * h * 4 + maskStride * h), 4);
        PutLE(body, 0, 4);
        PutLE(body, 0, 4);
        PutLE(body, 0, 4);
        PutLE(body, 0, 4);
        // Starts at the last row because the bitmap is stored bottom-up. Writing the 0xAARRGGBB
        // value low byte first yields the blue, green, red, alpha order.
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x)
                PutLE(body, argb.pixel(x, y), 4);
        body.append(QByteArray(maskStride * h, '\0'));
        bodies.push_back(body);
    }
    // The first body follows the 6-byte header and one 16-byte entry per image. Three images put
    // it at 54; a 16 x 16 body takes 40 + 1024 + 64 = 1128 bytes, so the second starts at 1182.
    std::uint32_t offset = 6 + 16 * std::uint32_t(Images.size());
    for (std::size_t i = 0; i < Images.size(); ++i) {
        // The side is stored in one byte, where 0 stands for 256; the mask turns 256 into exactly
        // that.
        b.append(char(Images[i].width() & 0xFF));
        b.append(char(Images[i].height() & 0xFF));
        b.append('\0');
        b.append('\0');
        PutLE(b, 1, 2);
        PutLE(b, 32, 2);
        PutLE(b, std::uint32_t(bodies[i].size()), 4);
        PutLE(b, offset, 4);
        offset += std::uint32_t(bodies[i].size());
    }
    for (const QByteArray& body : bodies)
        b.append(body);
    return b;
}

// An uncompressed true-colour Targa 2.0, top row first.
QByteArray MakeTga(const QImage& Image) {
    QByteArray b;
    // The header is 18 bytes long. These two zeros say that there is no identification text and no
    // colour map, so the pixels begin right after the header.
    b.append(QByteArray(2, '\0'));
    b.append(char(2)); // uncompressed true colour
    // Covers the unused colour map description (5 bytes) and the picture's x and y origin (4
    // bytes).
    b.append(QByteArray(9, '\0'));
    PutLE(b, std::uint32_t(Image.width()), 2);
    PutLE(b, std::uint32_t(Image.height()), 2);
    b.append(char(24));
    b.append(char(0x20)); // origin at the top left
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QRgb p = Image.pixel(x, y);
            b.append(char(qBlue(p)));
            b.append(char(qGreen(p)));
            b.append(char(qRed(p)));
        }
    // The TrueVision 2.0 footer, without which Qt's reader refuses the file.
    PutLE(b, 0, 4);
    // Both offsets are zero, meaning no extension area and no developer area. With the signature,
    // its dot and the closing zero the footer has 26 bytes.
    PutLE(b, 0, 4);
    b.append("TRUEVISION-XFILE.", 17);
    b.append('\0');
    return b;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own, and QTemporaryDir deletes it afterwards. File names can therefore repeat between tests.
class PictLoad : public ::testing::Test {
protected:
    std::string PathOf(const std::string& Name) const {
        return (FDir.path() + QLatin1Char('/') + QString::fromStdString(Name)).toStdString();
    }
    std::string WriteBytes(const std::string& Name, const QByteArray& Bytes) const {
        const std::string path = PathOf(Name);
        // The file is closed when this function returns, so the bytes are on disk before the
        // caller uses the path. The check below is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    std::string WriteImage(const std::string& Name, const QImage& Image, const char* Format,
                           int Quality = -1) const {
        const std::string path = PathOf(Name);
        // The format is given explicitly and does not come from the name, so a test can write a
        // file without an extension. A quality of -1 leaves the choice to the format's writer.
        QImageWriter writer(QString::fromStdString(path), Format);
        writer.setQuality(Quality);
        EXPECT_TRUE(writer.write(Image)) << writer.errorString().toStdString();
        return path;
    }
    static bool CanWrite(const char* Format) {
        // The list depends on the installed image plugins and holds lower-case names, so Format
        // must be lower case too.
        return QImageWriter::supportedImageFormats().contains(Format);
    }

    QTemporaryDir FDir;
};

void ExpectSamePicture(const TBitmap& Bmp, const QImage& Image, int Tolerance = 0) {
    // The size is compared before any pixel so that the loops stay inside the bitmap. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(Bmp.PixelFormat(), pf24bit);
    ASSERT_EQ(Bmp.Width(), Image.width());
    ASSERT_EQ(Bmp.Height(), Image.height());
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            // Channels are compared one by one, since a tolerance means nothing on the packed
            // value: a difference of 1 in the top channel is 65536 there.
            const TColor got = Bmp.Pixel(x, y), want = ColorOf(Image.pixel(x, y));
            for (int shift : {0, 8, 16})
                ASSERT_NEAR((got >> shift) & 0xFF, (want >> shift) & 0xFF, Tolerance)
                    << "pixel " << x << "," << y;
        }
}

} // namespace

TEST_F(PictLoad, ReadsEachFormatBackAsTwentyFourBits) {
    // A row of 7 pixels takes 21 bytes, not a multiple of four, so a mistake with padded rows
    // would shift the lines.
    const QImage picture = Pattern(7, 5);
    struct Case {
        std::string Name;
        const char* Format; // written by QImageWriter; nullptr: built here
        QImage Expected;
    };
    // PGM holds only grey and PBM only black and white, so the expected pictures are reduced first
    // and the round trip can then be exact.
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const Case cases[] = {
        {"a.png", "png", picture},   {"b.BMP", "bmp", picture},   {"c.tif", "tiff", picture},
        {"d.tiff", "tiff", picture}, {"e.ppm", "ppm", picture},   {"f.pgm", "pgm", grey},
        {"g.pbm", "pbm", mono},      {"h.tga", nullptr, picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A missing writer counts as a failure, not a skip, but the remaining formats are still
        // tried.
        if (c.Format && !CanWrite(c.Format)) {
            ADD_FAILURE() << "no writer for " << c.Format;
            continue;
        }
        const std::string path = c.Format ? WriteImage(c.Name, c.Expected, c.Format)
                                          : WriteBytes(c.Name, MakeTga(c.Expected));
        // A value no load here would produce: the 0 expected below shows that the load itself
        // reset the counter.
        LastGifFrameCount = 7;
        auto bmp = LoadFullPicture(path);
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(LastGifFrameCount, 0);
        ExpectSamePicture(*bmp, c.Expected);
    }
}

TEST_F(PictLoad, ReadsJpegThroughTheJpegImageAtFullSize) {
    QImage picture(640, 480, QImage::Format_RGB32);
    // A single flat colour survives JPEG compression almost unchanged, which is why a tolerance of
    // 3 is enough.
    picture.fill(qRgb(40, 160, 220));
    const std::string path = WriteImage("photo.jpg", picture, "jpeg", 95);
    // A box of 0 x 0 sets no limit, so the picture comes back at full size.
    int w = 0, h = 0;
    auto bmp = LoadPictureFile(path, w, h);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ExpectSamePicture(*bmp, picture, 3);
    // The other JPEG extensions read the same bytes.
    for (const char* name : {"x.jpeg", "x.JPE", "x.jfif"}) {
        SCOPED_TRACE(name);
        QFile::copy(QString::fromStdString(path), QString::fromStdString(PathOf(name)));
        auto again = LoadFullPicture(PathOf(name));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Width(), 640);
    }
}

TEST_F(PictLoad, FitsIntoABoxWithoutEnlarging) {
    struct Case {
        int W, H, BoxW, BoxH, OutW, OutH;
    };
    // The tighter side sets the scale and the proportions are kept. For 3000 x 1000 the width
    // decides: 1000 * 1024 / 3000 = 341.3, giving 341. The 1024 x 500 picture already fits and
    // stays as it is.
    const Case cases[] = {
        {640, 480, 1024, 768, 640, 480},   {2048, 1536, 1024, 768, 1024, 768},
        {1024, 500, 1024, 768, 1024, 500}, {3000, 1000, 1024, 768, 1024, 341},
        {300, 200, 0, 0, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H);
        QImage picture(c.W, c.H, QImage::Format_RGB32);
        // One flat colour, so scaling cannot change the pixel checked in the middle.
        picture.fill(qRgb(10, 200, 30));
        const std::string path = WriteImage("box.png", picture, "png");
        // Has to be set in every round, because the load overwrites both values with the picture's
        // size.
        int w = c.BoxW, h = c.BoxH;
        auto bmp = LoadPictureFile(path, w, h);
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->Width(), c.OutW);
        EXPECT_EQ(bmp->Height(), c.OutH);
        EXPECT_EQ(bmp->PixelFormat(), pf24bit);
        EXPECT_EQ(bmp->Pixel(c.OutW / 2, c.OutH / 2), RGBColor(10, 200, 30));
        // The picture's own size comes back, not the result's.
        EXPECT_EQ(w, c.W);
        EXPECT_EQ(h, c.H);
    }
}

TEST_F(PictLoad, FailuresGiveNothingAndAZeroSize) {
    const QImage picture = Pattern(8, 8);
    const std::string png = WriteImage("good.png", picture, "png");
    // The content is a valid PNG in these copies, so only the name can cause the failure.
    QFile::copy(QString::fromStdString(png), QString::fromStdString(PathOf("good.xyz")));
    QFile::copy(QString::fromStdString(png), QString::fromStdString(PathOf("noext")));
    // A PNG named .bmp: the extension chooses the reader, which fails.
    QFile::copy(QString::fromStdString(png), QString::fromStdString(PathOf("png.bmp")));
    QByteArray truncated;
    {
        QFile file(QString::fromStdString(png));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes still tell the
        // picture's size but contain no pixel data.
        truncated = file.readAll().left(40);
    }
    WriteBytes("cut.png", truncated);
    WriteBytes("junk.jpg", QByteArray(300, 'x'));
    WriteBytes("junk.gif", QByteArray("GIF89a") + QByteArray(20, '\xFF'));
    WriteBytes("junk.ico", QByteArray(30, '\x01'));
    WriteBytes("empty.png", QByteArray());
    WriteBytes("picture.wmf", QByteArray(100, 'w'));
    const char* names[] = {"missing.png", "good.xyz", "noext",    "png.bmp",   "cut.png",
                           "junk.jpg",    "junk.gif", "junk.ico", "empty.png", "picture.wmf"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Starting from 100 shows that a failed load writes the zeros itself.
        int w = 100, h = 100;
        EXPECT_EQ(LoadPictureFile(PathOf(name), w, h), nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        // The second call has no box, since h is already 0 from the first, so the full-size path
        // must fail as well.
        w = 0;
        EXPECT_EQ(LoadPictureFile(PathOf(name), w, h), nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(LoadFullPicture(PathOf(name)), nullptr);
    }
    // A folder named like a picture is no picture either.
    QDir(FDir.path()).mkdir("folder.png");
    EXPECT_EQ(LoadFullPicture(PathOf("folder.png")), nullptr);
}

TEST_F(PictLoad, RefusesAPictureWhoseBitmapWouldExceedOneGibibyte) {
    // 19000 x 19000 at three bytes a pixel is about 1.08 GB. As one bit a
    // pixel the PNG is small and decodes, so only the size check stops it.
    QImage mono(19000, 19000, QImage::Format_Mono);
    // At one bit a pixel the image takes about 45 MB; this confirms that it could be allocated
    // before it is filled and written.
    ASSERT_FALSE(mono.isNull());
    mono.fill(0);
    const std::string path = WriteImage("huge.png", mono, "png");
    // Frees those 45 MB before the loader decodes the file again.
    mono = QImage();
    int w = 0, h = 0;
    EXPECT_EQ(LoadPictureFile(path, w, h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(LoadFullPicture(path), nullptr);
    // A JPEG header claiming 20000 x 20000.
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    const std::string jpg = WriteImage("small.jpg", small, "jpeg");
    QFile file(QString::fromStdString(jpg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // Finds the baseline frame header. After the two marker bytes come a two-byte length and one
    // byte of precision, so the height is at +5 and the width at +7, both high byte first.
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(0x4E); // height 0x4E20 = 20000
    bytes[sof + 6] = char(0x20);
    bytes[sof + 7] = char(0x4E); // width
    bytes[sof + 8] = char(0x20);
    // The claimed size needs 20000 * 20000 * 3 = 1.2 billion bytes, above the limit of 1073741824,
    // although the file itself is tiny.
    EXPECT_EQ(LoadFullPicture(WriteBytes("huge.jpg", bytes)), nullptr);
}

TEST_F(PictLoad, GifGivesItsFirstFrameAndItsFrameCount) {
    // Frame 1: red, green / blue, black. Frame 2: all green.
    const std::string path = WriteBytes("anim.gif", MakeGif(2, 2, {{1, 2, 3, 0}, {2, 2, 2, 2}}));
    // A single blue frame, so the count of 1 can be told apart from the reset value 0.
    const std::string still = WriteBytes("still.gif", MakeGif(2, 2, {{3, 3, 3, 3}}));
    const std::string png = WriteImage("after.png", Pattern(3, 3), "png");
    auto bmp = LoadFullPicture(path);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(LastGifFrameCount, 2);
    EXPECT_EQ(bmp->Pixel(0, 0), clRed);
    EXPECT_EQ(bmp->Pixel(1, 0), RGBColor(0, 255, 0));
    EXPECT_EQ(bmp->Pixel(0, 1), RGBColor(0, 0, 255));
    EXPECT_EQ(bmp->Pixel(1, 1), clBlack);
    // Any later load starts again from 0.
    ASSERT_NE(LoadFullPicture(png), nullptr);
    EXPECT_EQ(LastGifFrameCount, 0);
    // The box is larger than the 2 x 2 picture, so nothing is scaled; the frame count must come
    // through this entry point too.
    int w = 10, h = 10;
    ASSERT_NE(LoadPictureFile(still, w, h), nullptr);
    EXPECT_EQ(LastGifFrameCount, 1);
    // A failed load also clears the count; otherwise the 1 from the still picture would remain.
    EXPECT_EQ(LoadPictureFile(PathOf("missing.gif"), w, h), nullptr);
    EXPECT_EQ(LastGifFrameCount, 0);
}

TEST_F(PictLoad, IconFileBecomesAStripOfAllItsImages) {
    std::vector<QImage> images;
    const QRgb colours[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        // Sides of 16, 32 and 48: side by side they are 96 wide, and the tallest makes the strip
        // 48 high.
        QImage image(16 * (i + 1), 16 * (i + 1), QImage::Format_ARGB32);
        image.fill(colours[i]);
        image.setPixel(0, 0, qRgba(0, 0, 0, 0)); // a transparent corner
        images.push_back(image);
    }
    const std::string path = WriteBytes("three.ico", MakeIco(images));
    auto strip = LoadFullPicture(path);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Width(), 96);
    EXPECT_EQ(strip->Height(), 48);
    // The colour expected wherever no icon pixel covers the strip: in transparent corners and
    // below the shorter images.
    const TColor teal = RGBColor(0, 128, 128);
    EXPECT_EQ(strip->Pixel(0, 0), teal); // transparent: the background shows
    EXPECT_EQ(strip->Pixel(8, 8), clRed);
    EXPECT_EQ(strip->Pixel(8, 20), teal); // below the 16 x 16 image
    // The second image starts at x = 16, so this is its own transparent corner, while (17,1) is
    // its first opaque pixel on the diagonal.
    EXPECT_EQ(strip->Pixel(16, 0), teal);
    EXPECT_EQ(strip->Pixel(17, 1), RGBColor(0, 255, 0));
    // The second image covers x from 16 to 47 and y from 0 to 31, so this is its last pixel; at y
    // = 40 the same column shows the background again.
    EXPECT_EQ(strip->Pixel(47, 31), RGBColor(0, 255, 0));
    EXPECT_EQ(strip->Pixel(47, 40), teal);
    EXPECT_EQ(strip->Pixel(95, 47), RGBColor(0, 0, 255));
    // The same bytes as a stream.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Must stay alive during the call below, which receives only a view of these bytes.
    const QByteArray bytes = file.readAll();
    auto fromStream = LoadPictureStream(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())},
        ".ICO");
    ASSERT_NE(fromStream, nullptr);
    EXPECT_EQ(fromStream->Width(), 96);
}

TEST_F(PictLoad, TransparentPartsAreDrawnOverWhite) {
    QImage image(3, 1, QImage::Format_ARGB32);
    // Red with zero alpha: if the loader ignored alpha, this pixel would come out red instead of
    // white.
    image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 0, 255, 128));
    auto bmp = LoadFullPicture(WriteImage("alpha.png", image, "png"));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Pixel(0, 0), clWhite);
    EXPECT_EQ(bmp->Pixel(1, 0), clRed);
    // Half-covered blue over white: red and green become 255 * (255 - 128) / 255 = 127, and blue
    // is 128 + 127 = 255.
    EXPECT_EQ(bmp->Pixel(2, 0), RGBColor(127, 127, 255));
}

TEST_F(PictLoad, StreamsAreReadByTheirExtensionInAnyCase) {
    const QImage picture = Pattern(6, 4);
    struct Case {
        const char* Format;
        const char* Ext;
        int Tolerance;
    };
    // The pattern changes sharply from pixel to pixel, which JPEG blurs even at quality 100, so
    // its cases allow 40 per channel; the lossless formats must match exactly.
    const Case cases[] = {{"jpeg", ".JPG", 40}, {"jpeg", ".jfif", 40}, {"png", ".Png", 0},
                          {"bmp", ".bmp", 0},   {"tiff", ".tif", 0},   {"ppm", ".ppm", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ext);
        // The file is called "s", without an extension, and is written anew in each round. Only
        // the extension passed with the stream can select the reader.
        QFile file(QString::fromStdString(WriteImage("s", picture, c.Format, 100)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::span<const std::uint8_t> span(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        auto bmp = LoadPictureStream(span, c.Ext);
        ASSERT_NE(bmp, nullptr);
        ExpectSamePicture(*bmp, picture, c.Tolerance);
        // Good bytes with an unknown or empty extension give nothing: the content is not used to
        // guess the format.
        EXPECT_EQ(LoadPictureStream(span, ".xyz"), nullptr);
        EXPECT_EQ(LoadPictureStream(span, ""), nullptr);
        // Each format must reject its first third and not return a partly filled picture.
        EXPECT_EQ(LoadPictureStream(span.first(span.size() / 3), c.Ext), nullptr);
    }
    EXPECT_EQ(LoadPictureStream({}, ".png"), nullptr);
}

TEST_F(PictLoad, HtmlPageBecomesAnEightHundredPixelSnapshot) {
    // The escaped bytes are one three-byte UTF-8 character, matching the charset declared in the
    // head.
    const std::string page = WriteBytes(
        "page.html",
        QByteArray("<html><head><meta charset=\"utf-8\"></head><body>"
                   "<p style=\"background-color:#ff0000; font-size:120px\">\xE6\x97\xA5</p>"
                   "</body></html>"));
    // The box of 100 x 100 does not shrink a page: both the bitmap and the returned size are 800 x
    // 800.
    int w = 100, h = 100;
    auto bmp = LoadPictureFile(page, w, h);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Width(), 800);
    EXPECT_EQ(bmp->Height(), 800);
    EXPECT_EQ(bmp->PixelFormat(), pf24bit);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 800);
    // One character at 120 pixels stays near the left edge, so x = 700 hits only the paragraph's
    // background. The point checked next lies far below the paragraph, on the bare page.
    EXPECT_EQ(bmp->Pixel(700, 40), clRed); // the paragraph's background
    EXPECT_EQ(bmp->Pixel(400, 700), clWhite);
    EXPECT_EQ(LoadFullPicture(PathOf("missing.htm")), nullptr);
}

TEST_F(PictLoad, ResourcesAreReadFromTheProgramsResources) {
    // Builds a resource file with Qt's resource compiler and registers it,
    // as the program's own resources would be.
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/rcc";
    if (!QFile::exists(rcc))
        GTEST_SKIP() << "no resource compiler at " << rcc.toStdString();
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(200, 50, 50));
    WriteImage("splash.jpg", picture, "jpeg", 95);
    WriteImage("logo.png", Pattern(5, 5), "png");
    // The prefix becomes part of the resource path, so splash.jpg is found as :/rcdata/splash.jpg.
    WriteBytes("test.qrc", "<RCC><qresource prefix=\"/rcdata\"><file>splash.jpg</file>"
                           "<file>logo.png</file></qresource></RCC>");
    QProcess process;
    // The names in the .qrc file and on the command line are relative and resolve against this
    // folder.
    process.setWorkingDirectory(FDir.path());
    process.start(rcc, {"--binary", "test.qrc", "-o", "test.rcc"});
    // Gives false if the compiler did not start or took longer than 30 seconds, so the exit code
    // is read only after a finished run.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString rccFile = QString::fromStdString(PathOf("test.rcc"));
    ASSERT_TRUE(QResource::registerResource(rccFile));

    auto jpeg = LoadResourceJpeg(":/rcdata/splash.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 20);
    // The same resource without the leading ":/" must be found as well.
    auto viaStream = LoadResourcePicture("rcdata/splash.jpg", ".jpg");
    ASSERT_NE(viaStream, nullptr);
    EXPECT_EQ(viaStream->Height(), 10);
    auto logo = LoadResourcePicture(":/rcdata/logo.png", ".png");
    ASSERT_NE(logo, nullptr);
    ExpectSamePicture(*logo, Pattern(5, 5));
    EXPECT_EQ(LoadResourcePicture(":/rcdata/missing.png", ".png"), nullptr);
    // The resource exists but holds a PNG, which the JPEG-only function must turn down.
    EXPECT_EQ(LoadResourceJpeg(":/rcdata/logo.png"), nullptr);
    EXPECT_EQ(LoadResourceJpeg("rcdata/none.jpg"), nullptr);
    // Registration applies to the whole process, so it is undone before the fixture deletes the
    // folder with the file.
    QResource::unregisterResource(rccFile);
}

// The corpus holds one landscape photo stored in each of the eight EXIF
// orientations (landscape_N.jpg has Orientation N). Turned by its code,
// every one must show the same upright picture as landscape_1.jpg. The
// upright Orientation 6 photo is saved for a look as
// viewer_orientation6.png in the build folder.
TEST_F(PictLoad, CameraPhotosInAllEightOrientationsTurnUpright) {
    const std::string corpus = (CorpusDir() / "orientation").string() + "/";
    auto upright = LoadFullPicture(corpus + "landscape_1.jpg");
    // Without the first photo there is nothing to compare with, so the test is skipped; if a later
    // one is missing, it fails.
    if (!upright)
        GTEST_SKIP() << "no orientation photos in " << corpus;
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        auto bmp = LoadFullPicture(corpus + "landscape_" + std::to_string(n) + ".jpg");
        ASSERT_NE(bmp, nullptr);
        // Codes 5 to 8 swap width and height, so the sizes are compared only after the turn.
        ASSERT_TRUE(OrientInPlace(bmp, ExifToOrientation(n)));
        ASSERT_EQ(bmp->Width(), upright->Width());
        ASSERT_EQ(bmp->Height(), upright->Height());
        // Each file was compressed on its own and shows its number in the
        // middle: compare the average difference outside the middle. Turned
        // right it is about 13 (compression noise and the labels' edges); a
        // wrong turn or flip gives 48 or more.
        const int w = bmp->Width(), h = bmp->Height();
        double diff = 0;
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Leaves out the middle third of the width and the middle half of the height. In a
                // 600 x 400 picture that is x from 201 to 399 and y from 101 to 299.
                if (x > w / 3 && x < 2 * w / 3 && y > h / 4 && y < 3 * h / 4)
                    continue;
                // Both bitmaps have the same three-byte layout, so bytes can be compared without
                // knowing which channel they belong to.
                for (int c = 0; c < 3; ++c)
                    diff += std::abs(int(bmp->ScanLine(y)[3 * x + c]) -
                                     int(upright->ScanLine(y)[3 * x + c]));
                // Counts channel values, not pixels, so the quotient below is the mean difference
                // per channel on the 0 to 255 scale.
                count += 3;
            }
        EXPECT_LT(diff / count, 25.0);
        if (n == 6) {
            // The picture is saved only when this variable is set; the checks above do not depend
            // on it.
            if (const char* binary = std::getenv("DATRELLE_BINARY_DIR")) {
                // The QImage uses the bitmap's memory without copying it, so bmp must outlive the
                // save. The row length is passed because rows may be padded.
                QImage view(bmp->Bits(), bmp->Width(), bmp->Height(), bmp->BytesPerLine(),
                            QImage::Format_BGR888);
                view.save(QString::fromStdString(std::string(binary) + "/viewer_orientation6.png"));
            }
        }
    }
}

// A corrupt JPEG must not spoil the one read after it (the JPEG library
// keeps a handle between files).
TEST_F(PictLoad, AGoodJpegAfterACorruptOneStillLoads) {
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string path = WriteImage("good.jpg", picture, "jpeg", 100);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Only a view: bytes has to live through all the rounds below.
    const std::span<const std::uint8_t> span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    // Repeating the pair puts a corrupt stream after good loads as well as before them, so state
    // left behind by either kind would show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(LoadPictureStream(span.first(span.size() / 3), ".jpg"), nullptr);
        auto bmp = LoadPictureStream(span, ".jpg");
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->Width(), 6);
        // The file route must recover as well as the stream route.
        EXPECT_NE(LoadFullPicture(path), nullptr);
    }
}
