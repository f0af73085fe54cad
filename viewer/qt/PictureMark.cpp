/*
 * Draws a small scene with QPainter into a QImage, then copies the pixels row by row into a
 * TBitmap the caller owns. All sizes derive from the shorter side, so the drawing keeps its
 * proportions in a box of whatever shape. Failure at a step, lack of memory included, comes back
 * as nullptr.
 */
#include "viewer/qt/PictureMark.h"

#include "platform/MaskImage.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int MinMarkSide = 8;
const QColor MarkBackground(232, 232, 232);
const QColor MarkInk(150, 150, 150);

} // namespace

std::unique_ptr<TBitmap> PictureMarkBitmap(int W, int H) {
    if (W < MinMarkSide || H < MinMarkSide)
        return nullptr;
    try {
        // BGR888 has the byte order of the 24-bit bitmap, so the rows can be copied below without
        // conversion.
        QImage image(W, H, QImage::Format_BGR888);
        if (image.isNull())
            return nullptr;
        image.fill(MarkBackground);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const qreal side = std::min(W, H);
            // For 400 x 300, side is 300, the pen 7.5 wide and the frame 200 x 150 at (100, 75).
            // Below a side of 40 the pen stays at 1.
            const qreal pen = std::max<qreal>(1, side / 40);
            // The frame: half the shorter side high, four thirds as wide.
            const qreal fh = side / 2, fw = fh * 4 / 3;
            const QRectF frame((W - fw) / 2, (H - fh) / 2, fw, fh);
            painter.setPen(QPen(MarkInk, pen));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(frame);
            // A mountain from the frame's bottom, and the sun above its right.
            QPainterPath mountain;
            mountain.moveTo(frame.left() + fw * 0.1, frame.bottom() - fh * 0.1);
            mountain.lineTo(frame.left() + fw * 0.4, frame.top() + fh * 0.35);
            mountain.lineTo(frame.left() + fw * 0.6, frame.top() + fh * 0.65);
            mountain.lineTo(frame.left() + fw * 0.72, frame.top() + fh * 0.5);
            mountain.lineTo(frame.right() - fw * 0.1, frame.bottom() - fh * 0.1);
            mountain.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(MarkInk);
            painter.drawPath(mountain);
            const qreal r = fh * 0.1;
            painter.drawEllipse(QPointF(frame.right() - fw * 0.22, frame.top() + fh * 0.25), r, r);
        }
        auto out = CreateBitmap(W, H, 24);
        if (!out)
            return nullptr;
        // Copied by row because the two images may pad their rows differently.
        for (int y = 0; y < H; ++y)
            std::memcpy(out->ScanLine(y), image.constScanLine(y), std::size_t(W) * 3);
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
