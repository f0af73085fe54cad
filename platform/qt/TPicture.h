// A picture holder: empty, a bitmap or a JPEG image, with a change
// notification. Controls keep their pictures in one; the JPEG form keeps the
// compressed bytes so it can be handed on as a JPEG image.
#pragma once

#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCanvas;

class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    std::function<void()> OnChange;

    bool Empty() const { return !FBitmap && !FJpeg; }
    int Width() const;
    int Height() const;

    // The graphic in its own form; nullptr when it is of the other kind.
    TBitmap* Bitmap() const { return FBitmap.get(); }
    TJPEGImage* Jpeg() const { return FJpeg.get(); }
    // The graphic as a bitmap: nullptr when empty; a JPEG image raises
    // EInvalidCast (a checked conversion, as for any other class).
    TBitmap* GraphicAsBitmap() const;

    // Each of these changes the picture and then calls OnChange.
    void Assign(const TPicture* Source); // nullptr empties
    void AssignBitmap(const TBitmap& Source);
    bool AssignJpeg(const TJPEGImage& Source);
    void Clear();
    // JPEG bytes are kept as a JPEG image; other formats Qt can read become
    // a 24-bit bitmap. False (picture unchanged) when nothing could be read.
    bool LoadFromMemory(const std::uint8_t* Data, std::size_t Size);
    // A file or a Qt resource path (":/...").
    bool LoadFromFile(const std::string& FileName);

    // Draws the graphic at its own size.
    void Draw(TCanvas& Canvas, int X, int Y) const;

private:
    void Changed();

    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TJPEGImage> FJpeg;
};
