// Draws the program's icon: a photo print with a calendar page laid over its
// lower right corner, the page's header red and one day marked in blue.
//
//   make_icon <folder>
//
// writes into <folder>
//   hicolor/<N>x<N>/apps/datrelle.png   for N = 16, 24, 32, 48, 64, 128, 256
//   hicolor/scalable/apps/datrelle.svg
// The PNGs are painted with QPainter and the SVG is written from the same
// list of shapes, so the two never drift apart. Shapes that would only be
// noise at a small size (the calendar's grid, the hills' outline) carry the
// smallest size they are drawn at.
//
// The artwork lives on a 256 x 256 canvas:
//
//      +------------------+           photo print: 18..206 x 30..190
//      | sky         (o)  |           (white border, sky, sun, two hills)
//      |    /\    /\      |
//      |  _/  \__/  +-----------+     calendar page: 112..240 x 104..240
//      +-----------|  o     o  |     (red header with two rings,
//                  |-----------|      a 4 x 3 grid of days, one blue)
//                  |  # # # #  |
//                  |  # # # #  |
//                  +-----------+
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

enum class ShapeKind { RoundRect, Ellipse, Polygon };

struct Shape {
    ShapeKind Kind = ShapeKind::RoundRect;
    QRectF Box;        // RoundRect, Ellipse
    double Radius = 0; // RoundRect corner radius
    QPolygonF Points;  // Polygon
    QColor Fill;       // invalid: no fill
    QColor FillBottom; // valid: a vertical gradient from Fill to FillBottom
    QColor Stroke;     // invalid: no outline
    double StrokeWidth = 0;
    int MinSize = 0; // drawn only at this pixel size and above
};

// The two hills as one closed outline: sine bumps along the photo's lower
// edge, closed along the bottom of the photo area.
QPolygonF Hills(double Left, double Right, double Base, double Top) {
    QPolygonF P;
    constexpr int Steps = 24;
    for (int I = 0; I <= Steps; ++I) {
        const double T = double(I) / Steps;
        const double X = Left + (Right - Left) * T;
        // Two bumps, the left one higher and narrower.
        const double Bump = std::exp(-std::pow((T - 0.28) / 0.16, 2.0)) +
                            0.6 * std::exp(-std::pow((T - 0.62) / 0.2, 2.0));
        P << QPointF(X, Base - (Base - Top) * Bump * 0.9 - 6.0);
    }
    P << QPointF(Right, Base) << QPointF(Left, Base);
    return P;
}

std::vector<Shape> Artwork() {
    std::vector<Shape> S;
    auto RoundRect = [&](QRectF Box, double Radius, QColor Fill, QColor Stroke = QColor(),
                         double Width = 0, int MinSize = 0) {
        Shape X;
        X.Kind = ShapeKind::RoundRect;
        X.Box = Box;
        X.Radius = Radius;
        X.Fill = Fill;
        X.Stroke = Stroke;
        X.StrokeWidth = Width;
        X.MinSize = MinSize;
        S.push_back(X);
        return S.size() - 1;
    };

    // The photo print: a soft shadow, the white border, the picture.
    RoundRect(QRectF(22, 36, 188, 160), 10, QColor(0, 0, 0, 60), QColor(), 0, 32);
    RoundRect(QRectF(18, 30, 188, 160), 10, QColor(0xFA, 0xFA, 0xF7), QColor(0x8A, 0x8F, 0x96), 3);
    const std::size_t Sky = RoundRect(QRectF(32, 44, 160, 132), 4, QColor(0x4F, 0x9D, 0xE8));
    S[Sky].FillBottom = QColor(0xB9, 0xDE, 0xFA);
    {
        Shape Sun;
        Sun.Kind = ShapeKind::Ellipse;
        Sun.Box = QRectF(140, 56, 34, 34);
        Sun.Fill = QColor(0xFF, 0xC8, 0x2E);
        S.push_back(Sun);
    }
    {
        Shape H;
        H.Kind = ShapeKind::Polygon;
        H.Points = Hills(32, 192, 176, 92);
        H.Fill = QColor(0x4C, 0xA6, 0x3C);
        H.FillBottom = QColor(0x2D, 0x73, 0x26);
        S.push_back(H);
    }

    // The calendar page: shadow, page, red header, rings, days.
    RoundRect(QRectF(117, 110, 124, 130), 10, QColor(0, 0, 0, 70), QColor(), 0, 32);
    RoundRect(QRectF(112, 104, 124, 130), 10, QColor(0xFF, 0xFF, 0xFF), QColor(0x5C, 0x62, 0x6B),
              4);
    const std::size_t Header = RoundRect(QRectF(114, 106, 120, 36), 8, QColor(0xE0, 0x3C, 0x31));
    S[Header].FillBottom = QColor(0xB8, 0x24, 0x1C);
    // The header's lower corners are square: a plain band over them.
    RoundRect(QRectF(114, 126, 120, 16), 0, QColor(0xB8, 0x24, 0x1C));
    for (double X : {140.0, 196.0})
        RoundRect(QRectF(X, 96, 12, 26), 6, QColor(0x3A, 0x3F, 0x47));
    // Days: a 4 x 3 grid; the marked day is the new date.
    constexpr double GridLeft = 128, GridTop = 154, Cell = 26, Gap = 4;
    for (int Row = 0; Row < 3; ++Row)
        for (int Col = 0; Col < 4; ++Col) {
            const QRectF Box(GridLeft + Col * Cell + Gap / 2, GridTop + Row * Cell + Gap / 2,
                             Cell - Gap, Cell - Gap);
            const bool Marked = Row == 1 && Col == 2;
            RoundRect(Box, 3, Marked ? QColor(0x23, 0x6F, 0xD6) : QColor(0xC9, 0xCE, 0xD6),
                      QColor(), 0, Marked ? 0 : 32);
        }
    return S;
}

QColor Opaque(const QColor& C) {
    QColor O = C;
    O.setAlpha(255);
    return O;
}

void Paint(QPainter& P, const std::vector<Shape>& Shapes, int Size) {
    P.setRenderHint(QPainter::Antialiasing);
    P.scale(Size / 256.0, Size / 256.0);
    for (const Shape& X : Shapes) {
        if (Size < X.MinSize)
            continue;
        QPainterPath Path;
        switch (X.Kind) {
        case ShapeKind::RoundRect:
            Path.addRoundedRect(X.Box, X.Radius, X.Radius);
            break;
        case ShapeKind::Ellipse:
            Path.addEllipse(X.Box);
            break;
        case ShapeKind::Polygon:
            Path.addPolygon(X.Points);
            Path.closeSubpath();
            break;
        }
        if (X.Fill.isValid()) {
            if (X.FillBottom.isValid()) {
                const QRectF B = Path.boundingRect();
                QLinearGradient G(B.topLeft(), B.bottomLeft());
                G.setColorAt(0, X.Fill);
                G.setColorAt(1, X.FillBottom);
                P.fillPath(Path, G);
            } else {
                P.fillPath(Path, X.Fill);
            }
        }
        if (X.Stroke.isValid() && X.StrokeWidth > 0) {
            // Outlines stay at least one pixel wide at the small sizes.
            const double Width = std::max(X.StrokeWidth, 256.0 / Size);
            P.strokePath(Path, QPen(X.Stroke, Width));
        }
    }
}

QString SvgColor(const QColor& C) {
    return C.name(QColor::HexRgb);
}

QString SvgPaint(const QColor& C) {
    QString S = QStringLiteral("\"%1\"").arg(SvgColor(C));
    if (C.alpha() != 255)
        S += QStringLiteral(" fill-opacity=\"%1\"").arg(C.alphaF(), 0, 'g', 3);
    return S;
}

QString Svg(const std::vector<Shape>& Shapes) {
    QString Defs, Body;
    int Gradients = 0;
    for (const Shape& X : Shapes) {
        QString Fill = QStringLiteral("fill=\"none\"");
        if (X.Fill.isValid() && X.FillBottom.isValid()) {
            const QString Id = QStringLiteral("g%1").arg(++Gradients);
            Defs += QStringLiteral("    <linearGradient id=\"%1\" x1=\"0\" y1=\"0\" x2=\"0\" "
                                   "y2=\"1\"><stop offset=\"0\" stop-color=\"%2\"/><stop "
                                   "offset=\"1\" stop-color=\"%3\"/></linearGradient>\n")
                        .arg(Id, SvgColor(X.Fill), SvgColor(X.FillBottom));
            Fill = QStringLiteral("fill=\"url(#%1)\"").arg(Id);
        } else if (X.Fill.isValid()) {
            Fill = QStringLiteral("fill=") + SvgPaint(X.Fill);
        }
        QString Stroke;
        if (X.Stroke.isValid() && X.StrokeWidth > 0)
            Stroke = QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"")
                         .arg(SvgColor(Opaque(X.Stroke)))
                         .arg(X.StrokeWidth);
        switch (X.Kind) {
        case ShapeKind::RoundRect:
            Body += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                   "rx=\"%5\" %6%7/>\n")
                        .arg(X.Box.x())
                        .arg(X.Box.y())
                        .arg(X.Box.width())
                        .arg(X.Box.height())
                        .arg(X.Radius)
                        .arg(Fill, Stroke);
            break;
        case ShapeKind::Ellipse:
            Body += QStringLiteral("  <ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5%6/>\n")
                        .arg(X.Box.center().x())
                        .arg(X.Box.center().y())
                        .arg(X.Box.width() / 2)
                        .arg(X.Box.height() / 2)
                        .arg(Fill, Stroke);
            break;
        case ShapeKind::Polygon: {
            QString Points;
            for (const QPointF& Pt : X.Points)
                Points += QStringLiteral("%1,%2 ").arg(Pt.x(), 0, 'f', 1).arg(Pt.y(), 0, 'f', 1);
            Body += QStringLiteral("  <polygon points=\"%1\" %2%3/>\n")
                        .arg(Points.trimmed(), Fill, Stroke);
            break;
        }
        }
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" "
                          "height=\"256\" viewBox=\"0 0 256 256\">\n"
                          "  <defs>\n%1  </defs>\n%2</svg>\n")
        .arg(Defs, Body);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <folder>\n");
        return 2;
    }
    const QString Out = QString::fromLocal8Bit(argv[1]);
    const std::vector<Shape> Shapes = Artwork();
    for (int Size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString Dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(Out).arg(Size);
        QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::transparent);
        {
            QPainter P(&Image);
            Paint(P, Shapes, Size);
        }
        if (!QDir().mkpath(Dir) || !Image.save(Dir + QStringLiteral("/datrelle.png"), "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s/datrelle.png\n", qPrintable(Dir));
            return 1;
        }
    }
    const QString SvgDir = Out + QStringLiteral("/hicolor/scalable/apps");
    QFile F(SvgDir + QStringLiteral("/datrelle.svg"));
    if (!QDir().mkpath(SvgDir) || !F.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "make_icon: cannot write %s/datrelle.svg\n", qPrintable(SvgDir));
        return 1;
    }
    F.write(Svg(Shapes).toUtf8());
    return F.error() == QFile::NoError ? 0 : 1;
}
