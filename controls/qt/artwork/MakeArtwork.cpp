// Draws the artwork of the main window and writes it beside this file:
//   ProgBase.png   36 x 13  the progress bar's trough
//   ProgBlue.png   36 x 12  the progress bar's tile
//   MacImage1.jpg 128 x 128 the placeholder thumbnail
// Build and run once when the artwork changes:
//   cmake --build <build> --target make_artwork && <build>/controls/qt/make_artwork
//   controls/qt/artwork
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

int Mix(int A, int B, double T) {
    return int(std::lround(A + (B - A) * T));
}

QColor MixColor(const QColor& A, const QColor& B, double T) {
    return QColor(Mix(A.red(), B.red(), T), Mix(A.green(), B.green(), T),
                  Mix(A.blue(), B.blue(), T));
}

// The trough: a light grey that darkens gently downward, closed by a dark
// line at the bottom.
QImage ProgBase() {
    QImage img(36, 13, QImage::Format_RGB888);
    for (int y = 0; y < 13; ++y) {
        QColor c = MixColor(QColor(250, 250, 250), QColor(214, 216, 219), y / 11.0);
        if (y == 0)
            c = QColor(236, 237, 239); // a faint inner top edge
        if (y == 12)
            c = QColor(132, 135, 140);
        for (int x = 0; x < 36; ++x)
            img.setPixelColor(x, y, c);
    }
    return img;
}

// The glossy blue tile: a light upper half with a gloss, a deeper lower
// half that brightens again at the bottom, and three soft darker bands.
QImage ProgBlue() {
    QImage img(36, 12, QImage::Format_RGB888);
    const QColor top(160, 207, 250), mid(88, 160, 236), low(30, 110, 214), bottom(82, 158, 240);
    for (int y = 0; y < 12; ++y) {
        QColor c;
        if (y < 6)
            c = MixColor(top, mid, y / 5.0);
        else
            c = MixColor(low, bottom, (y - 6) / 5.0);
        for (int x = 0; x < 36; ++x) {
            // Period 12: the bands repeat three times and join seamlessly.
            const double band = 0.5 - 0.5 * std::cos(2.0 * M_PI * (x + 0.5) / 12.0);
            const double k = 1.0 - 0.16 * band;
            img.setPixelColor(
                x, y, QColor(Mix(0, c.red(), k), Mix(0, c.green(), k), Mix(0, c.blue(), k)));
        }
    }
    return img;
}

// A photo-card pictogram: a white print with a soft shadow on a pale
// ground, showing a sky, a sun and two hills.
QImage Placeholder() {
    QImage img(128, 128, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, 128);
    ground.setColorAt(0, QColor(255, 255, 255));
    ground.setColorAt(1, QColor(242, 244, 247));
    p.fillRect(img.rect(), ground);

    const QRectF card(18, 24, 92, 76);
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 50, 70, 10));
        p.drawRoundedRect(card.translated(2, 3).adjusted(-i, -i, i, i), 4 + i, 4 + i);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(200, 205, 212), 1));
    p.drawRoundedRect(card, 3, 3);

    const QRectF photo = card.adjusted(7, 7, -7, -15);
    p.save();
    p.setClipRect(photo);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(96, 160, 226));
    sky.setColorAt(1, QColor(190, 222, 246));
    p.fillRect(photo, sky);
    QRadialGradient sun(photo.left() + 56, photo.top() + 14, 9);
    sun.setColorAt(0, QColor(255, 244, 200));
    sun.setColorAt(0.6, QColor(255, 214, 110));
    sun.setColorAt(1, QColor(255, 214, 110, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(photo.left() + 56, photo.top() + 14), 9, 9);
    QPainterPath far;
    far.moveTo(photo.left(), photo.bottom());
    far.cubicTo(photo.left() + 20, photo.top() + 18, photo.left() + 38, photo.top() + 24,
                photo.left() + 56, photo.top() + 36);
    far.lineTo(photo.right(), photo.top() + 30);
    far.lineTo(photo.right(), photo.bottom());
    far.closeSubpath();
    p.setBrush(QColor(92, 150, 120));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(photo.left(), photo.bottom() - 10);
    near.cubicTo(photo.left() + 24, photo.bottom() - 22, photo.left() + 50, photo.bottom() - 4,
                 photo.right(), photo.bottom() - 16);
    near.lineTo(photo.right(), photo.bottom());
    near.lineTo(photo.left(), photo.bottom());
    near.closeSubpath();
    p.setBrush(QColor(58, 122, 84));
    p.drawPath(near);
    p.restore();
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(photo);
    p.end();
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = ProgBase().save(dir + "/ProgBase.png") &&
                    ProgBlue().save(dir + "/ProgBlue.png") &&
                    Placeholder().save(dir + "/MacImage1.jpg", "JPG", 92);
    if (!ok)
        std::fprintf(stderr, "make_artwork: could not write into %s\n", qPrintable(dir));
    return ok ? 0 : 1;
}
