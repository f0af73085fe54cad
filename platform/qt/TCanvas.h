// A drawing surface over QPainter, in the terms the controls draw in:
// fill, frame, lines, bitmaps and JPEG images, rectangle copies between
// canvases, text with the DT_ format flags, and the push-button face.
//
// A canvas draws either on a TBitmap (24- or 32-bit) through a QImage view
// of the bitmap's own memory, so what is drawn is in the bitmap's rows at
// once and the row routines can work on it before and after, or on a widget
// while that widget paints. The bitmap must not change size or depth while
// a canvas is open on it.
#pragma once

#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "platform/Types.h"
#include "platform/qt/SysColors.h"
#include "platform/qt/TFont.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

class QWidget;

// Format flags of DrawText.
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004; // single line only
constexpr unsigned DT_BOTTOM = 0x0008;  // single line only
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

enum TBrushStyle { bsSolid, bsClear };
enum TPenStyle { psSolid, psDot, psClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int Width = 1;
};

class TCanvas {
public:
    // On a 24- or 32-bit bitmap; on other depths or an empty bitmap the
    // canvas is inactive and draws nothing.
    explicit TCanvas(TBitmap& Bitmap);
    // On a widget inside its paintEvent.
    explicit TCanvas(QWidget* Widget);
    // On a painter someone else opened (not ended by the canvas).
    explicit TCanvas(QPainter& Painter, QWidget* Widget = nullptr);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    bool Active() const { return FPainter && FPainter->isActive(); }
    // The bitmap under the canvas, nullptr on a widget.
    TBitmap* Bitmap() const { return FBitmap; }
    QPainter* Painter() const { return FPainter; }

    TFont Font;
    TBrush Brush;
    TPen Pen;

    // The rectangle in the brush colour (whatever the brush style).
    void FillRect(const TRect& R);
    // A 1-pixel frame just inside R in the brush colour.
    void FrameRect(const TRect& R);
    // Outline in the pen, inside filled by the brush (unless bsClear).
    void Rectangle(const TRect& R);
    // Lines in the pen from the current position; the end point itself is
    // not drawn.
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);

    // A 24- or 32-bit bitmap or a JPEG image at its own size, or stretched
    // into R (smoothly when the size changes).
    void Draw(int X, int Y, const TBitmap& Graphic);
    void Draw(int X, int Y, TJPEGImage& Graphic);
    void StretchDraw(const TRect& R, const TBitmap& Graphic);
    void StretchDraw(const TRect& R, TJPEGImage& Graphic);
    // Source's bitmap part SourceRect into Dest (stretched when the sizes
    // differ). Nothing when Source is not on a bitmap.
    void CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& SourceRect);
    void CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect);

    // Text in the font into R with the DT_ flags; returns the text height.
    // With DT_CALCRECT nothing is drawn and R's right and bottom edges are
    // set to the text's extent. "\r", "\n" and "\r\n" break lines, except
    // with DT_SINGLELINE, where each shows as a space. Unless the brush is
    // bsClear the text's background is filled with the brush colour.
    int DrawText(const std::string& Text, TRect& R, unsigned Format);
    int TextWidth(const std::string& Text);
    int TextHeight(const std::string& Text);

    // The push-button face of the Qt style over R, raised or pressed.
    void DrawButtonFace(const TRect& R, bool Pushed);

private:
    void ApplyFont();
    QImage ImageOf(const TBitmap& Graphic) const;

    TBitmap* FBitmap = nullptr;
    QWidget* FWidget = nullptr;
    QImage FImage;
    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FPainter = nullptr;
    TPoint FPenPos;
};

// A QImage that shares the bitmap's memory (24-bit as BGR888, 32-bit as
// RGB32); a null image for other depths or an empty bitmap.
QImage BitmapImageView(TBitmap& Bitmap);
QImage BitmapImageView(const TBitmap& Bitmap);
// A 24-bit copy of a QImage; false for a null image or a refused size.
bool BitmapFromImage(const QImage& Image, TBitmap& Bitmap);
