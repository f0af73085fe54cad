#include "viewer/qt/PictLoad.h"

#include "exif/ImageDates.h"
#include "exif/QuickTimeDates.h"
#include "exif/RawDates.h"
#include "platform/MaskImage.h"
#include "platform/TFileHandle.h"
#include "platform/Types.h"
#include "viewer/Orientation.h"
#include "viewer/ReducedDecode.h"
#include "viewer/Resample.h"
#include "viewer/qt/HeifPicture.h"
#include "viewer/qt/VideoFrame.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

int LastGifFrameCount = 0;

namespace {

// The snapshot of an HTML page: a fixed 800 x 800 picture of its top.
constexpr int HtmlSnapshotSize = 800;
// Pages longer than this are not laid out: the layout would hold the user
// interface for seconds, and no page a thumbnail is wanted of is that long.
constexpr std::int64_t MaxHtmlBytes = std::int64_t(16) << 20;
// The background of the icon strip.
constexpr TColor IconStripColor = RGBColor(0, 128, 128);
// Qt refuses to decode images beyond an allocation limit (256 MB by
// default, counted in the decoder's own format, often 4 bytes a pixel).
// Our own limit is MaxBitmapBytes of 24-bit pixels, checked before
// decoding; Qt's must let such a picture through.
constexpr int QtAllocationLimitMB = 1536;

enum class TReader { None, Jpeg, Qt, Gif, Icon, Html, Heif };

struct TFormatEntry {
    std::string_view Ext;
    TReader Reader;
    const char* QtFormat;
};

// The readers of files by extension. Extensions with no reader on this
// platform (metafiles, EPS, Autodesk and Kodak formats, PSP, ...) are not
// listed and give nullptr.
constexpr TFormatEntry FileFormats[] = {
    {".jpg", TReader::Jpeg, nullptr},  {".jpeg", TReader::Jpeg, nullptr},
    {".jpe", TReader::Jpeg, nullptr},  {".jfif", TReader::Jpeg, nullptr},
    {".gif", TReader::Gif, "gif"},     {".ico", TReader::Icon, "ico"},
    {".htm", TReader::Html, nullptr},  {".html", TReader::Html, nullptr},
    {".png", TReader::Qt, "png"},      {".bmp", TReader::Qt, "bmp"},
    {".rle", TReader::Qt, "bmp"},      {".dib", TReader::Qt, "bmp"},
    {".tif", TReader::Qt, "tiff"},     {".tiff", TReader::Qt, "tiff"},
    {".fax", TReader::Qt, "tiff"},     {".tga", TReader::Qt, "tga"},
    {".win", TReader::Qt, "tga"},      {".vst", TReader::Qt, "tga"},
    {".vda", TReader::Qt, "tga"},      {".icb", TReader::Qt, "tga"},
    {".ppm", TReader::Qt, "ppm"},      {".pgm", TReader::Qt, "pgm"},
    {".pbm", TReader::Qt, "pbm"},      {".psd", TReader::Qt, "psd"},
    {".pdd", TReader::Qt, "psd"},      {".pcx", TReader::Qt, "pcx"},
    {".pcc", TReader::Qt, "pcx"},      {".sgi", TReader::Qt, "rgb"},
    {".rgba", TReader::Qt, "rgb"},     {".rgb", TReader::Qt, "rgb"},
    {".bw", TReader::Qt, "rgb"},       {".webp", TReader::Qt, "webp"},
    {".heic", TReader::Heif, nullptr}, {".heif", TReader::Heif, nullptr},
    {".hif", TReader::Heif, nullptr},  {".avif", TReader::Heif, nullptr},
};

// The readers of streams by extension; first match wins.
constexpr TFormatEntry StreamFormats[] = {
    {".bmp", TReader::Qt, "bmp"},      {".jpg", TReader::Jpeg, nullptr},
    {".jpe", TReader::Jpeg, nullptr},  {".jpeg", TReader::Jpeg, nullptr},
    {".jfif", TReader::Jpeg, nullptr}, {".png", TReader::Qt, "png"},
    {".gif", TReader::Gif, "gif"},     {".tif", TReader::Qt, "tiff"},
    {".tiff", TReader::Qt, "tiff"},    {".psd", TReader::Qt, "psd"},
    {".tga", TReader::Qt, "tga"},      {".ppm", TReader::Qt, "ppm"},
    {".pgm", TReader::Qt, "pgm"},      {".pbm", TReader::Qt, "pbm"},
    {".pcx", TReader::Qt, "pcx"},      {".pcc", TReader::Qt, "pcx"},
    {".sgi", TReader::Qt, "rgb"},      {".rgba", TReader::Qt, "rgb"},
    {".rgb", TReader::Qt, "rgb"},      {".ico", TReader::Icon, "ico"},
};

template <std::size_t N>
const TFormatEntry* FindFormat(const TFormatEntry (&Table)[N], const std::string& Ext) {
    for (const TFormatEntry& e : Table)
        if (e.Ext == Ext)
            return &e;
    return nullptr;
}

std::string LowerAscii(std::string S) {
    for (char& c : S)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return S;
}

// ".ext" of the file name (the last dot after the last slash), lower case;
// empty when there is none.
std::string ExtensionOf(const std::string& FileName) {
    const std::size_t slash = FileName.find_last_of('/');
    const std::size_t dot = FileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return LowerAscii(FileName.substr(dot));
}

// The TIFF orientation of a TIFF file (IFD0's, as the RAW reader walks
// it); 1 when it has none or cannot be read.
int ReadTiffOrientation(const std::string& FileName) {
    TFileHandle file;
    TFileStamp stamp;
    if (!file.Open(FileName, TFileMode::Read) || !file.Stamp(stamp) || stamp.Size < 0)
        return 1;
    TFileSource source(file, std::uint64_t(stamp.Size));
    TRawDates dates;
    (void)ReadRawDates(source, TVideoClock::Auto, dates);
    return dates.Orientation;
}

// The turn that stands a PNG, WebP or TIFF picture upright: its EXIF (or
// TIFF) orientation as an orientation code (viewer/Orientation.h); 1 for
// every other file. Qt's readers are asked not to turn anything themselves
// (autoTransform off), so this is the only turn made.
int UprightCodeOf(const std::string& FileName) {
    const std::string Ext = ExtensionOf(FileName);
    if (Ext == ".png" || Ext == ".webp")
        return ExifToOrientation(ReadPngWebpOrientation(FileName));
    if (Ext == ".tif" || Ext == ".tiff")
        return ExifToOrientation(ReadTiffOrientation(FileName));
    return 1;
}

bool Turns(int Code) {
    return Code >= 5 && Code <= 8;
}

bool FitsLimit(std::int64_t W, std::int64_t H) {
    if (W <= 0 || H <= 0 || W > INT_MAX || H > INT_MAX)
        return false;
    return TBitmap::StrideFor(int(W), pf24bit) * std::uint64_t(H) <= MaxBitmapBytes;
}

bool HasQtReader(const char* Format) {
    static const bool limitSet = [] {
        if (QImageReader::allocationLimit() < QtAllocationLimitMB)
            QImageReader::setAllocationLimit(QtAllocationLimitMB);
        return true;
    }();
    (void)limitSet;
    return QImageReader::supportedImageFormats().contains(QByteArray(Format));
}

// Draws Image with its alpha over the pixels of Dst at (X, Y), clipped to
// Dst. Premultiplied colour c over background d: c + (255 - a) * d / 255,
// which over white is exactly c + 255 - a.
void DrawOver(TBitmap& Dst, int X, int Y, const QImage& Image) {
    const QImage src = Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull())
        return;
    const int w = std::min(src.width(), Dst.Width() - X);
    const int h = std::min(src.height(), Dst.Height() - Y);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        std::uint8_t* d = Dst.ScanLine(Y + y) + std::size_t(X) * 3;
        for (int x = 0; x < w; ++x, d += 3) {
            const QRgb p = s[x];
            const unsigned back = 255 - unsigned(qAlpha(p));
            d[0] = std::uint8_t(std::min(255u, qBlue(p) + (back * d[0] + 127) / 255));
            d[1] = std::uint8_t(std::min(255u, qGreen(p) + (back * d[1] + 127) / 255));
            d[2] = std::uint8_t(std::min(255u, qRed(p) + (back * d[2] + 127) / 255));
        }
    }
}

// A 24-bit copy of a decoded image; transparent parts over white.
std::unique_ptr<TBitmap> ToBitmap24(const QImage& Image) {
    if (Image.isNull() || !FitsLimit(Image.width(), Image.height()))
        return nullptr;
    auto out = CreateBitmap(Image.width(), Image.height(), 24);
    if (!out)
        return nullptr;
    if (Image.hasAlphaChannel()) {
        out->Fill(clWhite);
        DrawOver(*out, 0, 0, Image);
        return out;
    }
    const QImage bgr = Image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return nullptr;
    for (int y = 0; y < out->Height(); ++y)
        std::memcpy(out->ScanLine(y), bgr.constScanLine(y), std::size_t(out->Width()) * 3);
    return out;
}

// The first image of Device through Qt's reader of Format, which alone is
// asked (the extension chooses the reader, not the content). Frames, when
// given, receives the number of images in the file.
std::unique_ptr<TBitmap> ReadWithQt(QIODevice& Device, const char* Format, int* Frames) {
    if (!HasQtReader(Format))
        return nullptr;
    QImageReader reader(&Device, Format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return nullptr;
    // The header's size decides before any pixel memory is taken.
    const QSize size = reader.size();
    if (size.isValid() && !FitsLimit(size.width(), size.height()))
        return nullptr;
    const int count = Frames ? reader.imageCount() : 0;
    auto out = ToBitmap24(reader.read());
    if (out && Frames)
        *Frames = std::max(count, 1);
    return out;
}

// Every image of an icon file side by side, in file order from x = 0, each
// at the top edge, on a teal background: (sum of widths) x (largest height).
std::unique_ptr<TBitmap> IconStrip(QIODevice& Device) {
    if (!HasQtReader("ico"))
        return nullptr;
    QImageReader reader(&Device, "ico");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return nullptr;
    const int count = reader.imageCount();
    std::vector<QImage> images;
    std::int64_t width = 0;
    int height = 0;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            return nullptr;
        QImage image = reader.read();
        if (image.isNull())
            return nullptr;
        width += image.width();
        height = std::max(height, image.height());
        if (!FitsLimit(width, height))
            return nullptr;
        images.push_back(std::move(image));
    }
    if (images.empty())
        return nullptr;
    auto strip = CreateBitmap(int(width), height, 24);
    if (!strip)
        return nullptr;
    strip->Fill(IconStripColor);
    int x = 0;
    for (const QImage& image : images) {
        DrawOver(*strip, x, 0, image);
        x += image.width();
    }
    return strip;
}

bool ReadWholeFile(const std::string& FileName, std::int64_t Limit, QByteArray& Bytes) {
    TFileHandle file;
    if (!file.Open(FileName, TFileMode::Read))
        return false;
    const std::int64_t size = file.Size();
    if (size < 0 || size > Limit)
        return false;
    Bytes.resize(qsizetype(size));
    return size == 0 || file.ReadAt(0, Bytes.data(), std::size_t(size));
}

// The top of an HTML page as Qt's rich-text engine lays it out 800 pixels
// wide. The text's encoding comes from a byte order mark or the page's
// charset declaration (UTF-8 when there is none or it is unknown).
// Relative image references resolve against the page's folder; nothing is
// fetched from the network.
std::unique_ptr<TBitmap> HtmlSnapshot(const std::string& FileName) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QByteArray bytes;
    if (!ReadWholeFile(FileName, MaxHtmlBytes, bytes))
        return nullptr;
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QString text =
        decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes);
    QImage page(HtmlSnapshotSize, HtmlSnapshotSize, QImage::Format_RGB32);
    if (page.isNull())
        return nullptr;
    page.fill(Qt::white);
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
    document.setTextWidth(HtmlSnapshotSize);
    document.setHtml(text);
    {
        QPainter painter(&page);
        document.drawContents(&painter, QRectF(0, 0, HtmlSnapshotSize, HtmlSnapshotSize));
    }
    return ToBitmap24(page);
}

std::unique_ptr<TBitmap> DecodeJpeg(TJPEGImage& Image) {
    auto out = std::make_unique<TBitmap>();
    if (!Image.DecodeTo(*out) || out->Empty())
        return nullptr;
    return out;
}

// Reads a file by the reader its extension names (Format is the entry).
std::unique_ptr<TBitmap> ReadFile(const std::string& FileName, const TFormatEntry& Format) {
    switch (Format.Reader) {
    case TReader::Jpeg: {
        TJPEGImage image;
        if (!image.LoadFromFile(FileName.c_str()))
            return nullptr;
        return DecodeJpeg(image);
    }
    case TReader::Html:
        return HtmlSnapshot(FileName);
    case TReader::Heif:
        return ToBitmap24(ReadHeifPicture(FileName, 0, 0));
    case TReader::Qt:
    case TReader::Gif:
    case TReader::Icon: {
        TFileHandle file;
        if (!file.Open(FileName, TFileMode::Read))
            return nullptr;
        QFile device;
        if (!device.open(file.Fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return nullptr;
        if (Format.Reader == TReader::Icon)
            return IconStrip(device);
        int frames = 0;
        auto out =
            ReadWithQt(device, Format.QtFormat, Format.Reader == TReader::Gif ? &frames : nullptr);
        if (out && Format.Reader == TReader::Gif)
            LastGifFrameCount = frames;
        // A turn that cannot be made (no memory) gives nothing rather than
        // a picture lying on its side.
        if (out && !OrientInPlace(out, UprightCodeOf(FileName)))
            return nullptr;
        return out;
    }
    case TReader::None:
        break;
    }
    return nullptr;
}

// A camera's RAW file (by RawExtensions), whose picture is shown through
// its largest embedded JPEG preview. TIFF files are pictures Qt's reader
// takes whole, as before.
bool IsCameraRawPath(const std::string& FileName) {
    const std::string ext = ExtensionOf(FileName);
    return ext != ".tif" && ext != ".tiff" && IsRawPath(FileName);
}

// The placeholder of a RAW file without a preview when no box is asked for.
constexpr int RawMarkWidth = 320;
constexpr int RawMarkHeight = 240;

// The mark a video's preview shows when none of its pictures can be had.
constexpr int VideoMarkWidth = 320;
constexpr int VideoMarkHeight = 240;

// BoxW x BoxH: the box a RAW file's preview is decoded for (0: full size);
// Own, when given, receives the size of the picture before it was reduced
// (left alone for every other file).
std::unique_ptr<TBitmap> ReadFileByExtension(const std::string& FileName, int BoxW = 0,
                                             int BoxH = 0, int* OwnW = nullptr,
                                             int* OwnH = nullptr) {
    if (IsVideoPath(FileName)) {
        auto picture = LoadVideoPicture(FileName, 0, 0, false);
        return picture ? std::move(picture) : VideoMarkBitmap(VideoMarkWidth, VideoMarkHeight);
    }
    if (IsCameraRawPath(FileName)) {
        try {
            auto picture = LoadRawPicture(FileName, BoxW, BoxH, OwnW, OwnH);
            if (picture)
                return picture;
            const bool box = BoxW > 0 && BoxH > 0;
            picture = RawMarkBitmap(box ? BoxW : RawMarkWidth, box ? BoxH : RawMarkHeight);
            if (picture && OwnW != nullptr && OwnH != nullptr) {
                *OwnW = picture->Width();
                *OwnH = picture->Height();
            }
            return picture;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const TFormatEntry* format = FindFormat(FileFormats, ExtensionOf(FileName));
    if (!format)
        return nullptr;
    try {
        return ReadFile(FileName, *format);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A file of a single-picture Qt format or of HEIF decoded straight into a
// box: no larger than the picture's fit into BoxW x BoxH (never enlarged).
// Qt's reader scales as it reads (WebP's decoder inside its decoding);
// libheif's picture is scaled once decoded, or its thumbnail serves. A PNG
// or WebP picture is turned upright by its EXIF orientation, its fit taken
// on the upright size. Own receives the picture's own size, upright.
std::unique_ptr<TBitmap> ReadFileInBox(const std::string& FileName, const TFormatEntry& Format,
                                       int BoxW, int BoxH, QSize& Own) {
    Own = {};
    if (Format.Reader == TReader::Heif)
        return ToBitmap24(ReadHeifPicture(FileName, BoxW, BoxH, &Own));
    if (!HasQtReader(Format.QtFormat))
        return nullptr;
    const int code = UprightCodeOf(FileName);
    TFileHandle file;
    if (!file.Open(FileName, TFileMode::Read))
        return nullptr;
    QFile device;
    if (!device.open(file.Fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    QImageReader reader(&device, Format.QtFormat);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return nullptr;
    const QSize size = reader.size();
    if (!size.isValid()) {
        // A reader that tells no size before decoding: decoded, turned, then
        // fitted.
        std::unique_ptr<TBitmap> picture = ToBitmap24(reader.read());
        if (!picture || !OrientInPlace(picture, code))
            return nullptr;
        Own = QSize(picture->Width(), picture->Height());
        const TRect fit = FitInBox(picture->Width(), picture->Height(), BoxW, BoxH);
        if (fit.Width() < picture->Width() || fit.Height() < picture->Height())
            return ResizeBitmap(picture.get(), fit.Width(), fit.Height());
        return picture;
    }
    if (!FitsLimit(size.width(), size.height()))
        return nullptr;
    // The fit of the upright picture, read at the stored picture's side of it.
    const QSize upright = Turns(code) ? size.transposed() : size;
    const TRect fit = FitInBox(upright.width(), upright.height(), BoxW, BoxH);
    const QSize stored =
        Turns(code) ? QSize(fit.Height(), fit.Width()) : QSize(fit.Width(), fit.Height());
    if (stored.width() < size.width() || stored.height() < size.height())
        reader.setScaledSize(stored);
    auto out = ToBitmap24(reader.read());
    if (!out || !OrientInPlace(out, code))
        return nullptr;
    Own = upright;
    return out;
}

bool ReadResource(const std::string& ResName, QByteArray& Bytes) {
    QString path = QString::fromStdString(ResName);
    if (!path.startsWith(QLatin1Char(':')))
        path = QStringLiteral(":/") + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Bytes = file.readAll();
    return !Bytes.isEmpty();
}

} // namespace

std::unique_ptr<TBitmap> LoadRawPicture(const std::string& FileName, int BoxWidth, int BoxHeight,
                                        int* OwnWidth, int* OwnHeight) {
    int exifOrientation = 1;
    std::vector<std::uint8_t> preview = LoadRawPreview(FileName, exifOrientation);
    TJPEGImage jpeg;
    if (preview.empty() || !jpeg.LoadFromBytes(std::move(preview)))
        return nullptr;
    TViewEdits edits;
    edits.Orientation = ExifToOrientation(exifOrientation);
    // The smallest scale whose upright picture still covers the box.
    const TJpegScale scale =
        BoxWidth > 0 && BoxHeight > 0
            ? CoveringScale(jpeg.Width(), jpeg.Height(), edits, BoxWidth, BoxHeight)
            : TJpegScale{};
    auto picture = DecodeUpright(jpeg, scale, edits.Orientation);
    if (picture && OwnWidth != nullptr && OwnHeight != nullptr) {
        const TViewSize own = ViewSizeOf(jpeg.Width(), jpeg.Height(), edits);
        *OwnWidth = own.Width;
        *OwnHeight = own.Height;
    }
    return picture;
}

std::unique_ptr<TBitmap> RawMarkBitmap(int Width, int Height) {
    if (!FitsLimit(Width, Height))
        return nullptr;
    QImage mark(Width, Height, QImage::Format_RGB32);
    if (mark.isNull())
        return nullptr;
    mark.fill(QColor(RawMarkGrey, RawMarkGrey, RawMarkGrey));
    // The word, where there are fonts to draw it with.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QPainter painter(&mark);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(1, std::min(Width, Height) / 4));
        painter.setFont(font);
        painter.setPen(QColor(235, 235, 235));
        painter.drawText(mark.rect(), Qt::AlignCenter, QStringLiteral("RAW"));
    }
    return ToBitmap24(mark);
}

bool HasJpegExtension(const std::string& FileName) {
    const TFormatEntry* format = FindFormat(FileFormats, ExtensionOf(FileName));
    return format && format->Reader == TReader::Jpeg;
}

std::unique_ptr<TBitmap> LoadFullPicture(const std::string& FileName) {
    LastGifFrameCount = 0;
    return ReadFileByExtension(FileName);
}

std::unique_ptr<TBitmap> LoadPictureFile(const std::string& FileName, int& Width, int& Height) {
    LastGifFrameCount = 0;
    const int boxW = Width, boxH = Height;
    Width = Height = 0;
    if (const TFormatEntry* format = FindFormat(FileFormats, ExtensionOf(FileName));
        format && boxW > 0 && boxH > 0 &&
        (format->Reader == TReader::Qt || format->Reader == TReader::Heif)) {
        try {
            QSize own;
            auto picture = ReadFileInBox(FileName, *format, boxW, boxH, own);
            if (picture) {
                Width = own.width();
                Height = own.height();
            }
            return picture;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    int ownW = 0, ownH = 0;
    auto picture = ReadFileByExtension(FileName, boxW, boxH, &ownW, &ownH);
    if (!picture)
        return nullptr;
    // A RAW file's preview may be decoded reduced: its own size is told.
    Width = ownW > 0 ? ownW : picture->Width();
    Height = ownH > 0 ? ownH : picture->Height();
    // The snapshot of a page keeps its size; so does every picture asked
    // for at its own size.
    if (boxW == 0 || ExtensionOf(FileName) == ".htm" || ExtensionOf(FileName) == ".html")
        return picture;
    const TRect fit = FitInBox(picture->Width(), picture->Height(), boxW, boxH);
    if (fit.Width() == picture->Width() && fit.Height() == picture->Height())
        return picture;
    auto resized = ResizeBitmap(picture.get(), fit.Width(), fit.Height());
    if (!resized)
        Width = Height = 0;
    return resized;
}

std::unique_ptr<TBitmap> LoadPictureStream(std::span<const std::uint8_t> Bytes,
                                           const std::string& Ext) {
    const TFormatEntry* format = FindFormat(StreamFormats, LowerAscii(Ext));
    if (!format || Bytes.empty())
        return nullptr;
    try {
        if (format->Reader == TReader::Jpeg) {
            TJPEGImage image;
            if (!image.LoadFromMemory(Bytes.data(), Bytes.size()))
                return nullptr;
            return DecodeJpeg(image);
        }
        const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()),
                                                        qsizetype(Bytes.size()));
        QBuffer device;
        device.setData(data);
        if (!device.open(QIODevice::ReadOnly))
            return nullptr;
        if (format->Reader == TReader::Icon)
            return IconStrip(device);
        return ReadWithQt(device, format->QtFormat, nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TBitmap> LoadResourcePicture(const std::string& ResName, const std::string& Ext) {
    QByteArray bytes;
    if (!ReadResource(ResName, bytes))
        return nullptr;
    return LoadPictureStream(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, Ext);
}

std::unique_ptr<TJPEGImage> LoadResourceJpeg(const std::string& ResName) {
    QByteArray bytes;
    if (!ReadResource(ResName, bytes))
        return nullptr;
    auto image = std::make_unique<TJPEGImage>();
    if (!image->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size())))
        return nullptr;
    return image;
}
