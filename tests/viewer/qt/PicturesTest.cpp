// The pictures of HEIC, HEIF, AVIF, PNG and WebP photos: decoded upright,
// no larger than the box they are drawn in, and a file that does not decode
// gives nothing, never a crash. The HEIF pictures are the corpus's real
// ones (read in place, or copied into a scratch folder), skipped without it.
#include "viewer/qt/HeifPicture.h"
#include "viewer/qt/PictLoad.h"

#include "platform/MaskImage.h"
#include "platform/Types.h"
#include "tests/support/CorpusDir.h"
#include "tests/support/ImageBuilder.h"
#include "tests/support/RawBuilder.h"
#include "viewer/qt/MacEffect.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Four quadrants of four far-apart colours, a white dot at the top left:
// a picture turned or mirrored shows it at once.
constexpr QRgb TopLeft = qRgb(220, 30, 30), TopRight = qRgb(30, 200, 40),
               BottomLeft = qRgb(30, 50, 220), BottomRight = qRgb(230, 210, 30);

QImage Quadrants(int W, int H) {
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y,
                           y < H / 2 ? (x < W / 2 ? TopLeft : TopRight)
                                     : (x < W / 2 ? BottomLeft : BottomRight));
    return image;
}

std::vector<std::uint8_t> Encode(const QImage& Image, const char* Format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, Format);
    writer.setQuality(100); // WebP: lossless
    EXPECT_TRUE(writer.write(Image)) << writer.errorString().toStdString();
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> ExifChunk() {
    std::vector<std::uint8_t> tiff = TiffWithDates("2019:06:15 10:20:30", "2019:06:16 08:00:00");
    return tiff;
}

// An EXIF block of IFD0 {Orientation, DateTime}.
std::vector<std::uint8_t> OrientationExif(int Orientation) {
    RawTiff T;
    T.Ifds[0].Entries = {RawEntry::Short(0x0112, std::uint64_t(Orientation)),
                         RawEntry::Ascii(0x0132, "2019:06:15 10:20:30")};
    T.Tail = 0;
    return T.Build();
}

// The picture a camera stores for Upright under EXIF orientation O (Exif
// 2.3, 4.6.4 A, Orientation): where the stored 0th row and 0th column lie
// in the picture as seen. 5 to 8 store it on its side, H x W.
QImage StoredFor(const QImage& Upright, int O) {
    const int W = Upright.width(), H = Upright.height();
    const bool side = O >= 5 && O <= 8;
    QImage stored(side ? H : W, side ? W : H, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            int ux = x, uy = y;
            switch (O) {
            case 2:
                ux = W - 1 - x;
                break;
            case 3:
                ux = W - 1 - x, uy = H - 1 - y;
                break;
            case 4:
                uy = H - 1 - y;
                break;
            case 5:
                ux = y, uy = x;
                break;
            case 6:
                ux = W - 1 - y, uy = x;
                break;
            case 7:
                ux = W - 1 - y, uy = H - 1 - x;
                break;
            case 8:
                ux = y, uy = H - 1 - x;
                break;
            default:
                break;
            }
            stored.setPixel(x, y, Upright.pixel(ux, uy));
        }
    return stored;
}

// Qt's TIFF writer writes its transformation as the TIFF Orientation.
QImageIOHandler::Transformations QtTransformationOf(int O) {
    switch (O) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// A TIFF of Stored with Orientation O in IFD0; empty where Qt's writer
// cannot say an orientation.
std::vector<std::uint8_t> TiffOriented(const QImage& Stored, int O) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        return {};
    writer.setTransformation(QtTransformationOf(O));
    if (!writer.write(Stored))
        return {};
    return {bytes.begin(), bytes.end()};
}

bool Write(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
    QFile file(QString::fromStdString(Path));
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size())) ==
               qint64(Bytes.size());
}

std::vector<std::uint8_t> Read(const fs::path& Path) {
    QFile file(QString::fromStdString(Path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

bool Near(TColor Got, QRgb Want, int Tolerance = 12) {
    return std::abs(int(GetRValue(Got)) - qRed(Want)) <= Tolerance &&
           std::abs(int(GetGValue(Got)) - qGreen(Want)) <= Tolerance &&
           std::abs(int(GetBValue(Got)) - qBlue(Want)) <= Tolerance;
}

// The mean difference per channel of two bitmaps of one size.
double MeanDifference(const TBitmap& A, const TBitmap& B) {
    double sum = 0;
    for (int y = 0; y < A.Height(); ++y) {
        const std::uint8_t* a = A.ScanLine(y);
        const std::uint8_t* b = B.ScanLine(y);
        for (int x = 0; x < A.Width() * 3; ++x)
            sum += std::abs(int(a[x]) - int(b[x]));
    }
    return sum / (double(A.Width()) * A.Height() * 3);
}

// The real HEIF pictures of the corpus with their upright sizes, as the
// files' ispe and irot give them: the phones' pictures are stored on their
// side, and the iPhone's EXIF orientation 6 says what irot already does.
struct THeifSample {
    const char* Path;
    int Width, Height;
};
const THeifSample HeifSamples[] = {
    {"media/heic/IMG_5195.HEIC", 2566, 3313},
    {"media/heic/samplefilehub.heif", 640, 426},
    {"media/more/Stonehenge.heic", 300, 200},
    {"media/more/heic.heic", 1280, 854},
    {"media/more/avif.avif", 1920, 1080},
    {"media/more/avif_exif_xmp.avif", 120, 120},
    {"media/heic/mobile/iphone_13_pro_max.HEIC", 3024, 4032},
};

class Pictures : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    std::string PathOf(const char* Name) const { return Dir.filePath(Name).toStdString(); }

    QTemporaryDir Dir;
};

TEST_F(Pictures, PngAndWebpPhotosLoadAtTheSizeTheirBoxShows) {
    const QImage picture = Quadrants(400, 300);
    const std::vector<std::uint8_t> png =
        PngWithChunks(Encode(picture, "png"), {{"eXIf", ExifChunk()}});
    ASSERT_TRUE(PngCrcsHold(png));
    ASSERT_TRUE(Write(PathOf("photo.png"), png));
    const std::vector<std::uint8_t> webp =
        WebpWithChunks(Encode(picture, "webp"), 400, 300, {{"EXIF", ExifChunk()}});
    ASSERT_FALSE(webp.empty());
    ASSERT_TRUE(Write(PathOf("photo.WEBP"), webp));

    for (const char* name : {"photo.png", "photo.WEBP"}) {
        SCOPED_TRACE(name);
        // A 100 x 100 box shows the picture at 100 x 75: that, no larger.
        int w = 100, h = 100;
        auto small = LoadPictureFile(PathOf(name), w, h);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->Width(), 100);
        EXPECT_EQ(small->Height(), 75);
        EXPECT_EQ(small->PixelFormat(), pf24bit);
        EXPECT_EQ(w, 400); // the picture's own size comes back
        EXPECT_EQ(h, 300);
        EXPECT_TRUE(Near(small->Pixel(25, 18), TopLeft));
        EXPECT_TRUE(Near(small->Pixel(75, 18), TopRight));
        EXPECT_TRUE(Near(small->Pixel(25, 56), BottomLeft));
        EXPECT_TRUE(Near(small->Pixel(75, 56), BottomRight));
        // A box larger than the picture never enlarges it.
        w = 1000, h = 1000;
        auto own = LoadPictureFile(PathOf(name), w, h);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->Width(), 400);
        EXPECT_EQ(own->Height(), 300);
        EXPECT_TRUE(Near(own->Pixel(399, 299), BottomRight, 2));
        EXPECT_TRUE(Near(own->Pixel(0, 0), TopLeft, 2));
    }
}

TEST_F(Pictures, PngWebpAndTiffPhotosStandUprightByTheirOrientation) {
    // The upright picture stored as a camera stores it under each of the
    // eight orientations, the orientation in the file's EXIF chunk (a TIFF:
    // its IFD0): the card and the full picture show it upright, at the
    // upright size.
    const QImage upright = Quadrants(400, 300);
    int tiffs = 0;
    for (int o = 1; o <= 8; ++o) {
        const QImage stored = StoredFor(upright, o);
        const std::string png = PathOf(("o" + std::to_string(o) + ".png").c_str());
        ASSERT_TRUE(
            Write(png, PngWithChunks(Encode(stored, "png"), {{"eXIf", OrientationExif(o)}})));
        const std::string webp = PathOf(("o" + std::to_string(o) + ".webp").c_str());
        ASSERT_TRUE(Write(webp, WebpWithChunks(Encode(stored, "webp"), stored.width(),
                                               stored.height(), {{"EXIF", OrientationExif(o)}})));
        std::vector<std::string> paths = {png, webp};
        if (const std::vector<std::uint8_t> tiff = TiffOriented(stored, o); !tiff.empty()) {
            paths.push_back(PathOf(("o" + std::to_string(o) + ".tif").c_str()));
            ASSERT_TRUE(Write(paths.back(), tiff));
            ++tiffs;
        }
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            int w = 100, h = 100;
            auto card = LoadPictureFile(path, w, h);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(w, 400);
            EXPECT_EQ(h, 300);
            ASSERT_EQ(card->Width(), 100);
            ASSERT_EQ(card->Height(), 75);
            EXPECT_TRUE(Near(card->Pixel(25, 18), TopLeft));
            EXPECT_TRUE(Near(card->Pixel(75, 18), TopRight));
            EXPECT_TRUE(Near(card->Pixel(25, 56), BottomLeft));
            EXPECT_TRUE(Near(card->Pixel(75, 56), BottomRight));
            auto full = LoadFullPicture(path);
            ASSERT_NE(full, nullptr);
            ASSERT_EQ(full->Width(), 400);
            ASSERT_EQ(full->Height(), 300);
            EXPECT_TRUE(Near(full->Pixel(100, 75), TopLeft, 2));
            EXPECT_TRUE(Near(full->Pixel(300, 75), TopRight, 2));
            EXPECT_TRUE(Near(full->Pixel(100, 225), BottomLeft, 2));
            EXPECT_TRUE(Near(full->Pixel(300, 225), BottomRight, 2));
        }
    }
    if (tiffs == 0)
        std::printf("note: Qt's TIFF writer says no orientation; the TIFF rows were left out\n");
}

TEST_F(Pictures, ThePreviewShowsAPngUprightAndTurnsItOnce) {
    // A portrait picture stored on its side with EXIF orientation 6: the
    // loader stands it upright, and the viewer, whose record now holds the
    // orientation read from the same EXIF block, does not turn it again.
    const QImage upright = Quadrants(120, 160);
    const std::string path = PathOf("side.png");
    ASSERT_TRUE(Write(
        path, PngWithChunks(Encode(StoredFor(upright, 6), "png"), {{"eXIf", OrientationExif(6)}})));
    TBitmap wall(800, 600);
    wall.Fill(RGBColor(1, 2, 3));
    QWidget parent;
    parent.resize(800, 600);
    auto* pict = new TMacPict(&parent);
    pict->PictMargin = {10, 10, 10, 10};
    pict->BaseColor = clWhite;
    pict->SetWallBitmap(&wall, Rect(0, 0, 800, 600), 0);
    pict->SetBounds(0, 0, 457, 427);
    parent.show();
    ASSERT_TRUE(pict->OpenPicture(path));
    const TRect r = pict->PictRect;
    ASSERT_EQ(r.Width(), 120);
    ASSERT_EQ(r.Height(), 160);
    EXPECT_TRUE(Near(wall.Pixel(r.Left + 30, r.Top + 40), TopLeft));
    EXPECT_TRUE(Near(wall.Pixel(r.Left + 90, r.Top + 40), TopRight));
    EXPECT_TRUE(Near(wall.Pixel(r.Left + 30, r.Top + 120), BottomLeft));
    EXPECT_TRUE(Near(wall.Pixel(r.Left + 90, r.Top + 120), BottomRight));
}

TEST_F(Pictures, RealHeifAndAvifPhotosDecodeUprightAtACoveringSize) {
    int found = 0;
    for (const THeifSample& sample : HeifSamples) {
        const fs::path path = CorpusDir() / sample.Path;
        if (!fs::exists(path))
            continue;
        ++found;
        SCOPED_TRACE(sample.Path);
        int w = 160, h = 120;
        auto card = LoadPictureFile(path.string(), w, h);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(w, sample.Width);
        EXPECT_EQ(h, sample.Height);
        // Exactly the fit into the box: covers what is drawn, no larger.
        const TRect fit = FitInBox(sample.Width, sample.Height, 160, 120);
        EXPECT_EQ(card->Width(), fit.Width());
        EXPECT_EQ(card->Height(), fit.Height());
        // The same picture as the whole one scaled down, upright alike: a
        // thumbnail item or a picture turned otherwise would differ widely.
        auto whole = LoadFullPicture(path.string());
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->Width(), sample.Width);
        EXPECT_EQ(whole->Height(), sample.Height);
        const QImage wholeImage(whole->Bits(), whole->Width(), whole->Height(),
                                qsizetype(whole->BytesPerLine()), QImage::Format_BGR888);
        const QImage scaled = wholeImage.scaled(card->Width(), card->Height(),
                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        TBitmap reference(scaled.width(), scaled.height());
        for (int y = 0; y < scaled.height(); ++y)
            std::memcpy(reference.ScanLine(y), scaled.constScanLine(y),
                        std::size_t(scaled.width()) * 3);
        EXPECT_LT(MeanDifference(*card, reference), 12.0);
        // Mirrored left to right, the picture is no longer alike.
        TBitmap mirrored(reference.Width(), reference.Height());
        for (int y = 0; y < reference.Height(); ++y)
            for (int x = 0; x < reference.Width(); ++x)
                mirrored.SetPixel(x, y, reference.Pixel(reference.Width() - 1 - x, y));
        EXPECT_GT(MeanDifference(*card, mirrored), MeanDifference(*card, reference) + 4.0);
    }
    if (found == 0)
        GTEST_SKIP() << "no HEIF pictures in " << CorpusDir();
}

TEST_F(Pictures, ThePhonesTurnComesFromTheFileNotFromItsExifOrientation) {
    // The iPhone stores its picture on its side with irot and an EXIF
    // orientation of 6 that says the same: turned once, it stands upright
    // (taller than wide), its top the kitchen's white wall, its bottom the
    // dark blue cloth on the table.
    const fs::path path = CorpusDir() / "media/heic/mobile/iphone_13_pro_max.HEIC";
    if (!fs::exists(path))
        GTEST_SKIP() << "no " << path;
    QSize own;
    const QImage image = ReadHeifPicture(path.string(), 300, 400, &own);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(own, QSize(3024, 4032));
    EXPECT_EQ(image.size(), QSize(300, 400));
    const auto brightness = [&](int Top, int Bottom) {
        double sum = 0;
        for (int y = Top; y < Bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return sum / (double(Bottom - Top) * image.width());
    };
    EXPECT_GT(brightness(0, 40), brightness(360, 400) + 40);
}

TEST_F(Pictures, FilesThatDoNotDecodeGiveNothing) {
    // Dates without a picture: a HEIF file of an Exif item alone, a PNG
    // whose image data is cut, a WebP of a broken VP8 chunk; and noise, an
    // empty file and a missing one under each extension.
    THeifRecipe Recipe;
    Recipe.Items.push_back(THeifItemRecipe::Exif(1, ExifChunk()));
    ASSERT_TRUE(Write(PathOf("dates.heic"), HeifFile(Recipe)));
    ASSERT_TRUE(Write(PathOf("dates.avif"), HeifFile(Recipe)));
    std::vector<std::uint8_t> png =
        PngWithChunks(Encode(Quadrants(64, 48), "png"), {{"eXIf", ExifChunk()}});
    png.resize(png.size() - 40);
    ASSERT_TRUE(Write(PathOf("cut.png"), png));
    std::vector<std::uint8_t> webp =
        WebpWithChunks(Encode(Quadrants(64, 48), "webp"), 64, 48, {{"EXIF", ExifChunk()}});
    for (std::size_t i = 40; i < 80 && i < webp.size(); ++i)
        webp[i] = 0xA5;
    ASSERT_TRUE(Write(PathOf("broken.webp"), webp));
    // A real HEIC cut after its header: its boxes say more than is there.
    const fs::path real = CorpusDir() / "media/more/Stonehenge.heic";
    if (fs::exists(real)) {
        std::vector<std::uint8_t> cut = Read(real);
        cut.resize(cut.size() / 2);
        ASSERT_TRUE(Write(PathOf("cut.heic"), cut));
    }
    for (const char* ext : {".heic", ".heif", ".avif", ".png", ".webp"}) {
        ASSERT_TRUE(Write(PathOf((std::string("noise") + ext).c_str()),
                          std::vector<std::uint8_t>(5000, 0x5A)));
        ASSERT_TRUE(Write(PathOf((std::string("empty") + ext).c_str()), {}));
    }
    for (const QString& name : QDir(Dir.path()).entryList(QDir::Files) + QStringList{"gone.heic"}) {
        SCOPED_TRACE(name.toStdString());
        const std::string path = PathOf(name.toUtf8().constData());
        int w = 160, h = 120;
        EXPECT_EQ(LoadPictureFile(path, w, h), nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(LoadFullPicture(path), nullptr);
    }
}

#ifdef DATRELLE_CLI
TEST_F(Pictures, RealPhotosStillDecodeAfterTheirDatesAreShifted) {
    // Copies of the real pictures of every format, shifted by the CLI: each
    // decodes to the very pixels it decoded to before, through libheif and
    // through Qt alike.
    const char* samples[] = {
        "media/heic/IMG_5195.HEIC",      "media/heic/samplefilehub.heif",
        "media/more/Stonehenge.heic",    "media/more/heic.heic",
        "media/more/avif_exif_xmp.avif", "media/more/avif_metadata2.avif",
        "media/more/1343_exif.png",      "media/more/exiv2-bug922.png",
        "media/more/imagemagick.png",    "media/more/exiv2-bug1199.webp",
    };
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> copies;
    for (const char* sample : samples) {
        const fs::path from = CorpusDir() / sample;
        if (!fs::exists(from))
            continue;
        const std::string to = PathOf(from.filename().string().c_str());
        ASSERT_TRUE(Write(to, Read(from)));
        copies.emplace_back(to, Read(from));
    }
    if (copies.empty())
        GTEST_SKIP() << "no pictures in " << CorpusDir();
    std::vector<std::unique_ptr<TBitmap>> before;
    for (const auto& [path, bytes] : copies) {
        before.push_back(LoadFullPicture(path));
        ASSERT_NE(before.back(), nullptr) << path;
    }
    // The journal goes to a state folder of the test's own.
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", state.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(DATRELLE_CLI), {"shift", "--media", "--by", "+1:02:03", Dir.path()});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_NE(cli.exitCode(), 2) << cli.readAllStandardError().toStdString();
    const std::string listed = cli.readAllStandardOutput().toStdString();
    int moved = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const std::string& path = copies[i].first;
        SCOPED_TRACE(path);
        // A file the shift lists has its dates moved: other bytes than the
        // ones copied.
        if (listed.find(fs::path(path).filename().string() + "\t") != std::string::npos) {
            EXPECT_NE(Read(path), copies[i].second);
            ++moved;
        }
        auto after = LoadFullPicture(path);
        ASSERT_NE(after, nullptr);
        ASSERT_EQ(after->Width(), before[i]->Width());
        ASSERT_EQ(after->Height(), before[i]->Height());
        EXPECT_EQ(MeanDifference(*after, *before[i]), 0.0);
        int w = 160, h = 120;
        EXPECT_NE(LoadPictureFile(path, w, h), nullptr);
    }
    EXPECT_GE(moved, int(copies.size()) / 2) << listed;
}
#endif

} // namespace
