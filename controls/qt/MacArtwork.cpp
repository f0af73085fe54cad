#include "controls/qt/MacArtwork.h"

#include "platform/qt/TCanvas.h"

#include <QImage>

// The library is static: its resources are registered on first use, which
// also keeps the linker from dropping them.
static void InitControlResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    (void)done;
}

std::unique_ptr<TBitmap> LoadResourceBitmap(const std::string& Path) {
    InitControlResources();
    QImage image(QString::fromStdString(Path));
    auto bmp = std::make_unique<TBitmap>();
    if (!BitmapFromImage(image, *bmp))
        return nullptr;
    return bmp;
}

bool LoadResourcePicture(TPicture& Picture, const std::string& Path) {
    InitControlResources();
    return Picture.LoadFromFile(Path);
}
