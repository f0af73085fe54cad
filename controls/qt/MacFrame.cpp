/*
 * Composes a picture or a flat colour, with two shadows, into an off-screen bitmap and copies that
 * bitmap out when the control paints. ShowJpeg decodes and shrinks an image, then hands it to
 * ShowGraphic, which draws the card and invalidates; Paint goes through PaintNow to DrawOn, which
 * composes nothing. The steps share FrameScan, ViewRect and PictureBox, which depend on each other
 * in that order: a new bitmap needs a new view, and a new view a new picture box.
 */
#include "controls/qt/MacFrame.h"

#include "platform/qt/TCanvas.h"

#include <algorithm>

TMacFrame::TMacFrame(QWidget* Parent) : TCustomControl(Parent) {
    SetYohakuV(10);
    SetYohakuH(10);
    SetTabStop(false);
    resize(100, 70);
}

TMacFrame::~TMacFrame() {
    FreeScan(FrameScan);
}

void TMacFrame::SetYohakuH(std::uint16_t Value) {
    FYohakuH = Value;
    // The inset is measured from ViewRect, so this must run again after a change of the view. A
    // 100 x 70 view at (0, 0) with margins of 10 gives (10, 10, 90, 60), a box of 80 x 50.
    PictureBox = {ViewRect.Left + FYohakuH, ViewRect.Top + FYohakuV, ViewRect.Right - FYohakuH,
                  ViewRect.Bottom - FYohakuV};
}

void TMacFrame::SetYohakuV(std::uint16_t Value) {
    FYohakuV = Value;
    // Passing the unchanged horizontal margin makes SetYohakuH work out PictureBox with the new
    // vertical one.
    SetYohakuH(FYohakuH);
}

void TMacFrame::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    if (FShowColor)
        ShowGraphic(nullptr, true);
}

void TMacFrame::SetShowColor(bool Value) {
    if (Value == FShowColor)
        return;
    FShowColor = Value;
    if (FShowColor)
        SetColor(FColor);
}

void TMacFrame::SetFrameSize(int W, int H) {
    FreeScan(FrameScan);
    // A bitmap that cannot be made leaves the scan without one; the card
    // then stays empty.
    NewScanBitmap(FrameScan, W, H, 24);
    SetViewRect(0, 0, Width(), Height());
    FMaxWidth = W;
    FMaxHeight = H;
}

void TMacFrame::SetViewRect(int X, int Y, int W, int H) {
    const int bw = FrameScan.Bmp ? FrameScan.Bmp->Width() : 0;
    const int bh = FrameScan.Bmp ? FrameScan.Bmp->Height() : 0;
    // X and Y are clamped first so that bw - X and bh - Y, the upper limits below, cannot be
    // negative. In a bitmap 108 wide, X = 100 with W = 50 leaves W = 8; without a bitmap all four
    // become 0.
    X = std::clamp(X, 0, bw);
    Y = std::clamp(Y, 0, bh);
    W = std::clamp(W, 0, bw - X);
    H = std::clamp(H, 0, bh - Y);
    FrameScan.X = X;
    FrameScan.Y = Y;
    FrameScan.Width = W;
    FrameScan.Height = H;
    ViewRect = Bounds(X, Y, W, H);
    SetYohakuH(FYohakuH);
}

// The frame bitmap must hold the control with 8 pixels to spare, and the
// view must be the control's size. ShowJpeg runs this before it fits the
// picture, so a control resized since its bitmap was made fits into the
// box it will really show.
void TMacFrame::EnsureFrameBitmap() {
    // A bitmap that is too large is kept, so shrinking the control changes only the view. A 100 x
    // 70 control needs 108 x 78; at 101 wide it needs 109, and the bitmap is made again.
    if (!FrameScan.Bmp || FrameScan.Bmp->Width() < Width() + 8 ||
        FrameScan.Bmp->Height() < Height() + 8)
        SetFrameSize(Width() + 8, Height() + 8);
    if (ViewRect.Width() != Width() || ViewRect.Height() != Height())
        SetViewRect(0, 0, Width(), Height());
}

void TMacFrame::ShowJpeg(TJPEGImage* Image) {
    if (!Image)
        return;
    EnsureFrameBitmap();
    const int w = Image->Width();
    const int h = Image->Height();
    const int bw = PictureBox.Width();
    const int bh = PictureBox.Height();
    TRect size = Rect(0, 0, w, h);
    if (w > bw || h > bh)
        size = FitSize(w, h, bw, bh);
    // A thumbnail decodes at full size; a whole photo (for a photo without
    // one) only as large as the fitted picture needs, which is several
    // times faster and uses a fraction of the memory.
    TBitmap decoded;
    if (!Image->DecodeTo(decoded, CoveringJpegScale(w, h, size.Width(), size.Height())))
        return;
    std::unique_ptr<TBitmap> temp = CreateBitmap(size.Width(), size.Height(), 24);
    if (!temp || temp->Empty())
        return;
    {
        TCanvas canvas(*temp);
        canvas.StretchDraw(size, decoded);
    }
    // ShowGraphic draws temp into the frame bitmap before it returns, so temp can be freed here.
    ShowGraphic(temp.get(), true);
}

// Composes the colour card at a fixed size and copies its 64 x 64 area onto the whole view, so
// margins and shadows scale with the control. With margins of 10 the coloured box runs from 10 to
// 54, 44 pixels each way. The caller must have checked that the frame bitmap exists.
void TMacFrame::ComposeSmallColourCard() {
    TBmpScan card;
    if (!NewScanBitmap(card, 72, 72, 24))
        return;
    card.Bmp->Fill(clWhite);
    const TRect area = Rect(0, 0, 64, 64);
    FrameShadowOn(MacFrameShadow(), card, area, clBlack, 0);
    const TRect box = {area.Left + FYohakuH, area.Top + FYohakuV, area.Right - FYohakuH,
                       area.Bottom - FYohakuV};
    {
        TCanvas canvas(*card.Bmp);
        canvas.Brush.Color = FColor;
        canvas.FillRect(box);
    }
    DropShadowOn(MacRectShadow(), card, box, 0);
    {
        TCanvas frame(*FrameScan.Bmp);
        frame.CopyRect(ViewRect, *card.Bmp, area);
    }
    FreeScan(card);
}

void TMacFrame::ShowGraphic(const TBitmap* Graphic, bool NoEnlarge) {
    EnsureFrameBitmap();
    if (!FrameScan.Bmp || FrameScan.Bmp->Empty())
        return;
    // One side of 63 or less is enough: 200 x 63 takes this path, 64 x 64 does not. Graphic is not
    // used here.
    if (FShowColor && (Width() <= 63 || Height() <= 63)) {
        ComposeSmallColourCard();
        Invalidate();
        return;
    }
    {
        TCanvas canvas(*FrameScan.Bmp);
        canvas.Brush.Color = clWhite;
        canvas.FillRect(ViewRect);
    }
    FrameShadowOn(MacFrameShadow(), FrameScan, ViewRect, clBlack, 0);
    if (Graphic && !Graphic->Empty()) {
        const TRect d = NoEnlarge ? FitInArea(Graphic->Width(), Graphic->Height(), PictureBox)
                                  : FitAlways(Graphic->Width(), Graphic->Height(), PictureBox);
        // The shadow goes down before the picture, so the picture covers any part of it that falls
        // inside d.
        DropShadowOn(MacRectShadow(), FrameScan, d, 0);
        TCanvas canvas(*FrameScan.Bmp);
        canvas.StretchDraw(d, *Graphic);
    } else if (FShowColor) {
        {
            TCanvas canvas(*FrameScan.Bmp);
            canvas.Brush.Color = FColor;
            canvas.FillRect(PictureBox);
        }
        DropShadowOn(MacRectShadow(), FrameScan, PictureBox, 0);
    }
    Invalidate();
}

bool TMacFrame::HandleAccelerator(char32_t Char) {
    if (!IsAccel(Char, Caption()) || !isVisible() || !parentWidget() ||
        !parentWidget()->isVisible())
        return false;
    Click();
    return true;
}

bool TMacFrame::HandleDialogKey(int Key, TShiftState) {
    // Return counts only with the focus, Esc only with CancelEnabled, focused or not. Either key
    // is reported as handled even when OnKeyPressed is empty.
    if ((Key == VK_RETURN && Focused()) || (Key == VK_ESCAPE && CancelEnabled)) {
        if (OnKeyPressed)
            OnKeyPressed(this, std::uint16_t(Key));
        return true;
    }
    return false;
}

void TMacFrame::MouseMoved(TShiftState, int, int) {}
void TMacFrame::MousePressed(TMouseButton, TShiftState, int, int) {}
void TMacFrame::MouseReleased(TMouseButton, TShiftState, int, int) {}
void TMacFrame::MouseEntered() {}
void TMacFrame::MouseLeft() {}

void TMacFrame::PaintNow() {
    if (Canvas())
        DrawOn(*Canvas(), 0, 0);
    else
        Repaint();
}

void TMacFrame::DrawOn(TCanvas& Canvas, int X, int Y) {
    // r follows the control's present size, while ViewRect dates from the last time the view was
    // set; after a resize the two can differ until the next card is composed.
    const TRect r = Bounds(X, Y, Width(), Height());
    if (FrameScan.Bmp && !ViewRect.IsEmpty())
        Canvas.CopyRect(r, *FrameScan.Bmp, ViewRect);
}

void TMacFrame::PaintToWithFace(TCanvas& Canvas, int X, int Y) {
    if (QPainter* p = Canvas.Painter())
        render(p, QPoint(X, Y), QRegion(), QWidget::DrawChildren);
    DrawOn(Canvas, X, Y);
}

void TMacFrame::ReleaseFrameBitmap() {
    FreeScan(FrameScan);
}

void TMacFrame::Paint() {
    PaintNow();
}

void TMacFrame::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Focus is taken before the hook runs, and the hook before the inherited handler; for moves
    // and releases the inherited handler comes first.
    if (!Focused() && focusPolicy() != Qt::NoFocus)
        SetFocus();
    MousePressed(Button, Shift, X, Y);
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TMacFrame::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    MouseMoved(Shift, X, Y);
}

void TMacFrame::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    MouseReleased(Button, Shift, X, Y);
}

void TMacFrame::MouseEnter() {
    MouseEntered();
}
void TMacFrame::MouseLeave() {
    MouseLeft();
}

void TMacFrame::Resize() {
    // The bitmap and view are left alone here; EnsureFrameBitmap adapts them when the next card is
    // composed.
    if (OnResize)
        OnResize();
}

void TMacFrame::TextChanged() {
    Invalidate();
}
void TMacFrame::EnabledChanged() {
    Invalidate();
}

bool TMacFrame::DialogKey(int Key, TShiftState Shift) {
    return HandleDialogKey(Key, Shift);
}

bool TMacFrame::DialogChar(char32_t Char, TShiftState) {
    return HandleAccelerator(Char);
}
