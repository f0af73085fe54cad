/*
 * Holds at most one graphic: setting a bitmap drops the JPEG image and the other way round.
 * Loading builds the new graphic in a local object and swaps it in only when that worked, so a
 * failed load leaves the old picture and sends no notification. Changed comes last in each change,
 * when a handler can already read the new state. Files go through the memory loader, which picks
 * the form by the leading bytes.
 */
#include "platform/qt/TPicture.h"

#include "platform/qt/Exception.h"
#include "platform/qt/TCanvas.h"

#include <QFile>
#include <QImage>

#include <limits>

int TPicture::Width() const {
    if (FBitmap)
        return FBitmap->Width();
    return FJpeg ? FJpeg->Width() : 0;
}

int TPicture::Height() const {
    if (FBitmap)
        return FBitmap->Height();
    return FJpeg ? FJpeg->Height() : 0;
}

TBitmap* TPicture::GraphicAsBitmap() const {
    if (FJpeg)
        throw EInvalidCast();
    return FBitmap.get();
}

void TPicture::Changed() {
    if (OnChange)
        OnChange();
}

void TPicture::Assign(const TPicture* Source) {
    // Assigning a picture to itself does not call OnChange.
    if (Source == this)
        return;
    if (!Source || Source->Empty()) {
        Clear();
        return;
    }
    if (Source->FBitmap)
        AssignBitmap(*Source->FBitmap);
    else
        AssignJpeg(*Source->FJpeg);
}

void TPicture::AssignBitmap(const TBitmap& Source) {
    FJpeg.reset();
    FBitmap = std::make_unique<TBitmap>(Source);
    Changed();
}

bool TPicture::AssignJpeg(const TJPEGImage& Source) {
    // A new image is loaded from the source's compressed bytes, so the two pictures do not share
    // one object.
    auto jpeg = std::make_unique<TJPEGImage>();
    const auto data = Source.Data();
    if (!jpeg->LoadFromMemory(data.data(), data.size()))
        return false;
    FBitmap.reset();
    FJpeg = std::move(jpeg);
    Changed();
    return true;
}

void TPicture::Clear() {
    FBitmap.reset();
    FJpeg.reset();
    Changed();
}

bool TPicture::LoadFromMemory(const std::uint8_t* Data, std::size_t Size) {
    if (!Data || Size == 0)
        return false;
    // Data with this start is tried only as JPEG; if that fails there is no second try through
    // QImage.
    if (Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF) {
        auto jpeg = std::make_unique<TJPEGImage>();
        if (!jpeg->LoadFromMemory(Data, Size))
            return false;
        FBitmap.reset();
        FJpeg = std::move(jpeg);
        Changed();
        return true;
    }
    QImage image;
    // The size is checked before the cast to int, which a larger value would not survive.
    if (Size > std::size_t(std::numeric_limits<int>::max()) || !image.loadFromData(Data, int(Size)))
        return false;
    auto bmp = std::make_unique<TBitmap>();
    if (!BitmapFromImage(image, *bmp))
        return false;
    FJpeg.reset();
    FBitmap = std::move(bmp);
    Changed();
    return true;
}

bool TPicture::LoadFromFile(const std::string& FileName) {
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          std::size_t(bytes.size()));
}

void TPicture::Draw(TCanvas& Canvas, int X, int Y) const {
    if (FBitmap)
        Canvas.Draw(X, Y, *FBitmap);
    else if (FJpeg)
        Canvas.Draw(X, Y, *FJpeg);
}
