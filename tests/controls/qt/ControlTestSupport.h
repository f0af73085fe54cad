// Small helpers of the control tests: an active window, JPEG images made in
// memory, and the folder the rendered controls are saved into.
#pragma once

#include "platform/TJPEGImage.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>

// Shows Window and makes it the active window, so focus and keys work on
// the offscreen platform.
inline bool ShowActive(QWidget& Window) {
    Window.show();
    Window.activateWindow();
    return QTest::qWaitForWindowActive(&Window);
}

// A JPEG image of one colour, W x H.
inline std::unique_ptr<TJPEGImage> SolidJpeg(int W, int H, QColor Color) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    auto jpeg = std::make_unique<TJPEGImage>();
    if (!jpeg->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              std::size_t(bytes.size())))
        return nullptr;
    return jpeg;
}

// $DATRELLE_BINARY_DIR/screenshots (the temporary folder when unset).
inline QString ScreenshotDir() {
    const char* bin = std::getenv("DATRELLE_BINARY_DIR");
    QDir dir(bin && *bin ? QString::fromLocal8Bit(bin) : QDir::tempPath());
    dir.mkpath("screenshots");
    return dir.filePath("screenshots");
}
