/*
 * Draws on a bitmap, a widget or a borrowed painter, with FPainter as the single way to the
 * target. Pen, Brush and Font are plain state read at each call, and system colours are resolved
 * at that moment. Bitmaps reach Qt as QImage views over their own pixels, so drawing on a bitmap's
 * canvas changes the bitmap directly, and a bitmap drawn onto itself has to be copied first. Text
 * calls load Font into the painter before they measure or draw. While the canvas is not Active(),
 * drawing does nothing and text measures 0.
 */
#include "platform/qt/TCanvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cstring>

// The image borrows the bitmap's pixels, so the bitmap must keep its buffer as long as the view is
// in use. An empty bitmap or another pixel format gives a null image, which callers test for.
QImage BitmapImageView(TBitmap& Bitmap) {
    if (Bitmap.Empty() || !Bitmap.Bits())
        return {};
    switch (Bitmap.PixelFormat()) {
    case pf24bit:
        // The row length is passed explicitly, since rows may be longer than their pixels.
        return QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerLine(),
                      QImage::Format_BGR888);
    case pf32bit:
        // Blue, green, red, unused in memory is 0xXXRRGGBB little-endian.
        return QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerLine(),
                      QImage::Format_RGB32);
    default:
        return {};
    }
}

// The same view for a bitmap that serves as a source, as in ImageOf.
QImage BitmapImageView(const TBitmap& Bitmap) {
    if (Bitmap.Empty() || !Bitmap.Bits())
        return {};
    switch (Bitmap.PixelFormat()) {
    case pf24bit:
        return QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerLine(),
                      QImage::Format_BGR888);
    case pf32bit:
        return QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerLine(),
                      QImage::Format_RGB32);
    default:
        return {};
    }
}

bool BitmapFromImage(const QImage& Image, TBitmap& Bitmap) {
    if (Image.isNull())
        return false;
    const QImage rgb = Image.convertToFormat(QImage::Format_BGR888);
    // Filled separately and moved at the end, so a failure leaves the caller's bitmap untouched.
    TBitmap result(0, 0, pf24bit);
    if (!result.SetSize(rgb.width(), rgb.height()))
        return false;
    // Only pixel bytes are copied, row by row, because the padding of the two images may differ: 5
    // pixels take 15 bytes, but a QImage row takes 16.
    const std::size_t rowBytes = std::size_t(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(result.ScanLine(y), rgb.constScanLine(y), rowBytes);
    Bitmap = std::move(result);
    return true;
}

TCanvas::TCanvas(TBitmap& Bitmap) : FBitmap(&Bitmap) {
    // Kept as a member because the painter refers to the image for as long as it draws. With a
    // null view no painter is created.
    FImage = BitmapImageView(Bitmap);
    if (FImage.isNull())
        return;
    FOwnPainter = std::make_unique<QPainter>(&FImage);
    FPainter = FOwnPainter.get();
}

TCanvas::TCanvas(QWidget* Widget) : FWidget(Widget) {
    if (!Widget)
        return;
    FOwnPainter = std::make_unique<QPainter>(Widget);
    FPainter = FOwnPainter.get();
    Font.Color = clWindowText;
}

TCanvas::TCanvas(QPainter& Painter, QWidget* Widget) : FWidget(Widget), FPainter(&Painter) {}

TCanvas::~TCanvas() {
    // Only a painter created here is ended, before the members it draws on go away; a borrowed one
    // stays active for its owner.
    if (FOwnPainter && FOwnPainter->isActive())
        FOwnPainter->end();
}

void TCanvas::FillRect(const TRect& R) {
    if (!Active() || R.IsEmpty())
        return;
    FPainter->fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), ToQColor(Brush.Color));
}

void TCanvas::FrameRect(const TRect& R) {
    if (!Active() || R.IsEmpty())
        return;
    // The frame takes the brush colour, not the pen's, and lies one pixel wide just inside R.
    const QColor c = ToQColor(Brush.Color);
    FPainter->fillRect(QRect(R.Left, R.Top, R.Width(), 1), c);
    FPainter->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), c);
    FPainter->fillRect(QRect(R.Left, R.Top, 1, R.Height()), c);
    FPainter->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), c);
}

void TCanvas::Rectangle(const TRect& R) {
    if (!Active() || R.IsEmpty())
        return;
    if (Brush.Style != bsClear)
        FPainter->fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), ToQColor(Brush.Color));
    if (Pen.Style == psClear)
        return;
    QPen pen(ToQColor(Pen.Color));
    pen.setWidth(std::max(1, Pen.Width));
    pen.setStyle(Pen.Style == psDot ? Qt::DotLine : Qt::SolidLine);
    FPainter->save();
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    // Qt's outline covers one pixel more than the size it is given. For R from 0 to 10 the size 9
    // puts the far edges at 9, inside R.
    FPainter->drawRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    FPainter->restore();
}

void TCanvas::MoveTo(int X, int Y) {
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y) {
    const TPoint from = FPenPos;
    // The pen position moves even when nothing is drawn, so a chain of LineTo calls stays
    // connected.
    FPenPos = {X, Y};
    if (!Active() || Pen.Style == psClear || from == FPenPos)
        return;
    const QColor c = ToQColor(Pen.Color);
    const int w = std::max(1, Pen.Width);
    if (Pen.Style == psSolid && from.Y == Y) {
        // Straight lines as fills: exact pixels, end point excluded.
        const int x0 = from.X < X ? from.X : X + 1;
        const int x1 = from.X < X ? X : from.X + 1;
        // A width of 3 starts one row above Y and is centred; a width of 2 covers Y and the row
        // below.
        FPainter->fillRect(QRect(x0, Y - (w - 1) / 2, x1 - x0, w), c);
        return;
    }
    if (Pen.Style == psSolid && from.X == X) {
        const int y0 = from.Y < Y ? from.Y : Y + 1;
        const int y1 = from.Y < Y ? Y : from.Y + 1;
        FPainter->fillRect(QRect(X - (w - 1) / 2, y0, w, y1 - y0), c);
        return;
    }
    // Dotted and slanting lines need the painter's own line drawing; save and restore keep this
    // pen from staying set.
    QPen pen(c);
    pen.setWidth(w);
    pen.setStyle(Pen.Style == psDot ? Qt::DotLine : Qt::SolidLine);
    FPainter->save();
    FPainter->setPen(pen);
    FPainter->drawLine(from.X, from.Y, X, Y);
    FPainter->restore();
}

QImage TCanvas::ImageOf(const TBitmap& Graphic) const {
    return BitmapImageView(Graphic);
}

void TCanvas::Draw(int X, int Y, const TBitmap& Graphic) {
    if (!Active())
        return;
    const QImage image = ImageOf(Graphic);
    if (image.isNull())
        return;
    // Drawing a bitmap onto itself would read pixels while they are being overwritten, so a deep
    // copy is the source.
    if (&Graphic == FBitmap)
        FPainter->drawImage(X, Y, image.copy());
    else
        FPainter->drawImage(X, Y, image);
}

void TCanvas::Draw(int X, int Y, TJPEGImage& Graphic) {
    if (const TBitmap* bmp = Graphic.Bitmap())
        Draw(X, Y, *bmp);
}

void TCanvas::StretchDraw(const TRect& R, const TBitmap& Graphic) {
    if (!Active() || R.IsEmpty())
        return;
    QImage image = ImageOf(Graphic);
    if (image.isNull())
        return;
    // Equal sizes skip the scaling and keep the pixels exact.
    if (image.width() == R.Width() && image.height() == R.Height()) {
        FPainter->drawImage(R.Left, R.Top, &Graphic == FBitmap ? image.copy() : image);
        return;
    }
    // QImage::scaled averages the source pixels when it shrinks, which a
    // thumbnail needs; the painter's own smooth path only interpolates.
    const QImage scaled =
        image.scaled(R.Width(), R.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FPainter->drawImage(R.Left, R.Top, scaled);
}

void TCanvas::StretchDraw(const TRect& R, TJPEGImage& Graphic) {
    if (const TBitmap* bmp = Graphic.Bitmap())
        StretchDraw(R, *bmp);
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& SourceRect) {
    // Only a canvas over a bitmap can be a source; for a widget or a borrowed painter nothing is
    // copied.
    if (Source.FBitmap)
        CopyRect(Dest, *Source.FBitmap, SourceRect);
}

void TCanvas::CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect) {
    if (!Active() || Dest.IsEmpty() || SourceRect.IsEmpty())
        return;
    const QImage image = ImageOf(Source);
    if (image.isNull())
        return;
    // The copy has its own pixels, so source and target may overlap in the same bitmap. Where
    // SourceRect reaches beyond the image, Qt fills the copy with zero pixels.
    const QImage part =
        image.copy(QRect(SourceRect.Left, SourceRect.Top, SourceRect.Width(), SourceRect.Height()));
    if (part.width() == Dest.Width() && part.height() == Dest.Height())
        FPainter->drawImage(Dest.Left, Dest.Top, part);
    else
        FPainter->drawImage(Dest.Left, Dest.Top,
                            part.scaled(Dest.Width(), Dest.Height(), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation));
}

// Run before measuring as well as drawing, because the painter's metrics follow the font set on it
// and Font can change between calls.
void TCanvas::ApplyFont() {
    FPainter->setFont(ToQFont(Font));
    FPainter->setPen(ToQColor(Font.Color));
}

namespace {

// Path ellipsis: the last path element stays whole and the front gives
// way, "/home/me/…/photos/IMG_0001.JPG" style; when even the last element
// does not fit, its front is elided as well.
QString ElidePath(const QFontMetrics& Metrics, const QString& Line, int Width, int Flags) {
    if (Metrics.horizontalAdvance(Line) <= Width)
        return Line;
    const qsizetype sep = std::max(Line.lastIndexOf('/'), Line.lastIndexOf('\\'));
    // No separator, or only a leading one, leaves no front part to shorten.
    if (sep <= 0)
        return Metrics.elidedText(Line, Qt::ElideLeft, Width, Flags);
    // The tail keeps its separator. With a Width of 200 and a tail of 80, the front is cut to 120;
    // if no more than the ellipsis fits there, the whole line is elided from the left.
    const QString tail = Line.mid(sep);
    const int room = Width - Metrics.horizontalAdvance(tail);
    if (room <= Metrics.horizontalAdvance(QStringLiteral("…")))
        return Metrics.elidedText(Line, Qt::ElideLeft, Width, Flags);
    return Metrics.elidedText(Line.left(sep), Qt::ElideRight, room, Flags) + tail;
}

} // namespace

int TCanvas::DrawText(const std::string& Text, TRect& R, unsigned Format) {
    if (!Active())
        return 0;
    ApplyFont();
    QString s = QString::fromUtf8(Text.data(), qsizetype(Text.size()));
    const bool single = (Format & DT_SINGLELINE) != 0;
    if (single) {
        // The pair is replaced first, so one line end becomes one space and not two.
        s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        s.replace(QChar('\r'), QChar(' '));
        s.replace(QChar('\n'), QChar(' '));
    } else {
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(QChar('\r'), QChar('\n'));
    }
    int flags = 0;
    // Unless DT_NOPREFIX is given, '&' underlines the next character instead of being drawn.
    if (!(Format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    if (Format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    const bool wrap = (Format & DT_WORDBREAK) && !single;
    if (wrap)
        flags |= Qt::TextWordWrap;
    if (Format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    const QFontMetrics metrics = FPainter->fontMetrics();

    // Each line is shortened by itself and before DT_CALCRECT, so the measured size is that of the
    // shortened text. A rectangle without width is taken as unlimited, not as room for nothing.
    if ((Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) && !wrap && R.Width() > 0) {
        QStringList lines = s.split(QChar('\n'));
        for (QString& line : lines)
            line = (Format & DT_PATH_ELLIPSIS)
                       ? ElidePath(metrics, line, R.Width(), flags)
                       : metrics.elidedText(line, Qt::ElideRight, R.Width(), flags);
        s = lines.join(QChar('\n'));
    }

    if (Format & DT_CALCRECT) {
        // 1 << 20 (1048576) stands for no limit. Only wrapped text keeps the width of R as its
        // bound.
        const int limit = 1 << 20;
        const QRect box(R.Left, R.Top, wrap ? std::max(1, R.Width()) : limit, limit);
        // Empty text measures no width but one line of height.
        const QRect bound = s.isEmpty() ? QRect(R.Left, R.Top, 0, metrics.height())
                                        : metrics.boundingRect(box, flags, s);
        // Left and Top stay; only the far edges move to fit the text, and nothing is drawn.
        R.Right = R.Left + bound.width();
        R.Bottom = R.Top + bound.height();
        return bound.height();
    }

    int align = Qt::AlignLeft;
    if (Format & DT_CENTER)
        align = Qt::AlignHCenter;
    else if (Format & DT_RIGHT)
        align = Qt::AlignRight;
    int valign = Qt::AlignTop;
    // Vertical placement applies to single-line text only; other text starts at the top.
    if (single && (Format & DT_VCENTER))
        valign = Qt::AlignVCenter;
    else if (single && (Format & DT_BOTTOM))
        valign = Qt::AlignBottom;
    flags |= align | valign;

    const QRect box(R.Left, R.Top, R.Width(), R.Height());
    // The background is filled behind the text's bounds only, cut to the rectangle unless
    // DT_NOCLIP is set, and must come before the text.
    if (Brush.Style != bsClear) {
        const QRect bound = metrics.boundingRect(box, flags, s);
        FPainter->fillRect((Format & DT_NOCLIP) ? bound : bound & box, ToQColor(Brush.Color));
    }
    QRect drawn;
    FPainter->drawText(box, flags, s, &drawn);
    return drawn.height();
}

int TCanvas::TextWidth(const std::string& Text) {
    if (!Active())
        return 0;
    ApplyFont();
    // Measures the raw string: '&' counts as a character here, unlike in DrawText without
    // DT_NOPREFIX.
    return FPainter->fontMetrics().horizontalAdvance(QString::fromStdString(Text));
}

int TCanvas::TextHeight(const std::string& Text) {
    if (!Active())
        return 0;
    ApplyFont();
    const QString s = QString::fromStdString(Text);
    // The huge box and flags of 0 mean no wrapping; line breaks in Text still add height.
    return FPainter->fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, s).height();
}

void TCanvas::DrawButtonFace(const TRect& R, bool Pushed) {
    if (!Active() || R.IsEmpty())
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No style without an application: the classic raised face.
        const TBrush saved = Brush;
        Brush = {clBtnFace, bsSolid};
        FillRect(R);
        Brush.Color = Pushed ? clBtnShadow : clBtnHighlight;
        FillRect({R.Left, R.Top, R.Right, R.Top + 1});
        FillRect({R.Left, R.Top, R.Left + 1, R.Bottom});
        // Drawn after the top and left edges, so the bottom and right colour wins the corners they
        // share. Pushed puts the shadow at the top left and the highlight at the bottom right.
        Brush.Color = Pushed ? clBtnHighlight : cl3DDkShadow;
        FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
        FillRect({R.Right - 1, R.Top, R.Right, R.Bottom});
        Brush = saved;
        return;
    }
    QStyleOptionButton option;
    if (FWidget)
        option.initFrom(FWidget);
    else
        option.palette = QApplication::palette();
    // initFrom also fills in the rectangle and state of the whole widget, so both are set after
    // it. Without a widget the button counts as enabled.
    option.rect = QRect(R.Left, R.Top, R.Width(), R.Height());
    option.state = Pushed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!FWidget || FWidget->isEnabled())
        option.state |= QStyle::State_Enabled;
    QStyle* style = FWidget ? FWidget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButtonBevel, &option, FPainter, FWidget);
}
