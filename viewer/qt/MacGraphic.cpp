/*
 * Pictures reach the control through SetPicture, AssignGraphic or OpenPicture, and all three end
 * in AssignGraphic, which keeps its own 24-bit copy and points PictBitmap at it. Painting ends in
 * DrawOn, whether it starts from Paint, PaintNow or PaintInto, so an override of DrawOn changes
 * them all. Mouse and key events are passed on to virtual hooks, and the animation timer exists
 * only between StartTimer and StopTimer.
 */
#include "viewer/qt/MacGraphic.h"

#include "platform/MaskImage.h"
#include "viewer/qt/PictLoad.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The animation timer's period.
constexpr int AnimIntervalMs = 60;

} // namespace

TMacGraphic::TMacGraphic(QWidget* Parent)
    : TCustomControl(Parent), FPicture(std::make_unique<TPicture>()) {
    // Tab passes the control by; it takes the focus from a mouse press, in MouseDown.
    SetTabStop(false);
    resize(100, 100);
}

TMacGraphic::~TMacGraphic() {
    StopTimer();
}

void TMacGraphic::TimerTick() {
    if (AnimTimer)
        AnimTimer->setInterval(AnimIntervalMs);
}

bool TMacGraphic::HandleAccelerator(char32_t Char) {
    if (!IsAccel(Char, Caption()) || !isVisible() || !parentWidget() ||
        !parentWidget()->isVisible())
        return false;
    Click();
    return true;
}

bool TMacGraphic::HandleDialogKey(int Key, TShiftState) {
    if ((Key == VK_RETURN && Focused()) || (Key == VK_ESCAPE && CancelEnabled)) {
        // The key counts as taken even when no OnKeyPressed is set.
        if (OnKeyPressed)
            OnKeyPressed(this, std::uint16_t(Key));
        return true;
    }
    return false;
}

void TMacGraphic::MouseMoved(TShiftState, int, int) {}
void TMacGraphic::MousePressed(TMouseButton, TShiftState, int, int) {}
void TMacGraphic::MouseReleased(TMouseButton, TShiftState, int, int) {}
void TMacGraphic::MouseEntered() {}
void TMacGraphic::MouseLeft() {}

void TMacGraphic::EnsurePictBitmap() {
    // When Picture holds nothing to show, PictBitmap stays nullptr and the next call tries again.
    if (!PictBitmap)
        PictureChanged();
}

void TMacGraphic::PaintNow() {
    if (Canvas())
        DrawOn(*Canvas(), 0, 0);
    else
        Repaint();
}

void TMacGraphic::DrawEmptyFace(TCanvas& Canvas, int X, int Y) {
    const bool pushed = MouseCapture();
    Canvas.DrawButtonFace(Bounds(X, Y, Width(), Height()), pushed);
    if (Caption().empty())
        return;
    const int shift = pushed ? 2 : 0;
    // The whole rectangle moves and keeps its size, so the centred caption moves by exactly 2
    // pixels each way.
    TRect r = Bounds(X + shift, Y + shift, Width(), Height());
    Canvas.Font = Font();
    // A clear brush lets the button face show behind the letters; the brush is left solid
    // afterwards, whatever style it had before.
    Canvas.Brush.Style = bsClear;
    Canvas.DrawText(Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Canvas.Brush.Style = bsSolid;
}

void TMacGraphic::DrawOn(TCanvas& Canvas, int X, int Y) {
    if (!PictBitmap || PictBitmap->Empty()) {
        DrawEmptyFace(Canvas, X, Y);
        return;
    }
    const TRect client = Bounds(X, Y, Width(), Height());
    const int w = PictBitmap->Width(), h = PictBitmap->Height();
    // The flags can be combined, and the first match wins: mgpScaleNoLarge, then mgpScale, then
    // mgpCenter. Centring a picture 300 wide in a control 100 wide starts it at X - 100, which
    // cuts both sides equally. With no flag it is drawn unscaled from the top left corner.
    if (PictureAlign & AlignFlag(mgpScaleNoLarge))
        Canvas.StretchDraw(FitInArea(w, h, client), *PictBitmap);
    else if (PictureAlign & AlignFlag(mgpScale))
        Canvas.StretchDraw(FitAlways(w, h, client), *PictBitmap);
    else if (PictureAlign & AlignFlag(mgpCenter))
        Canvas.Draw(X + (Width() - w) / 2, Y + (Height() - h) / 2, *PictBitmap);
    else
        Canvas.Draw(X, Y, *PictBitmap);
}

void TMacGraphic::SetPicture(const TPicture* Value) {
    FPicture->Assign(Value);
    PictureChanged();
    Invalidate();
}

void TMacGraphic::AssignGraphic(const TBitmap* Graphic) {
    // The copy is finished before the old bitmap is freed, so Graphic may be the current
    // PictBitmap. The free leaves PictBitmap dangling until the next line sets it again.
    FOwnBitmap = CopyToBitmap24(Graphic);
    PictBitmap = FOwnBitmap.get();
    PictSize = PictBitmap ? Rect(0, 0, PictBitmap->Width(), PictBitmap->Height()) : TRect{};
    Invalidate();
}

void TMacGraphic::PictureChanged() {
    // A bitmap in Picture goes before a JPEG, which is decoded only when there is no bitmap. The
    // decoded image need only live until AssignGraphic has copied it.
    const TBitmap* graphic = FPicture->Bitmap();
    std::unique_ptr<TBitmap> decoded;
    if (!graphic && FPicture->Jpeg())
        decoded = CopyToBitmap24(FPicture->Jpeg());
    AssignGraphic(graphic ? graphic : decoded.get());
}

void TMacGraphic::PaintInto(TCanvas& Canvas, int X, int Y) {
    // DrawChildren alone leaves out the window background that render would otherwise paint.
    if (QPainter* p = Canvas.Painter())
        render(p, QPoint(X, Y), QRegion(), QWidget::DrawChildren);
    DrawOn(Canvas, X, Y);
}

bool TMacGraphic::OpenPicture(const std::string& FileName) {
    int w = 0, h = 0;
    // A width of 0 makes LoadPictureFile keep the picture's own size. That is the case for
    // Lpt_ImageSize, and also when there is no primary screen.
    if (LoadPictSize == Lpt_ControlSize) {
        w = Width();
        h = Height();
    } else if (LoadPictSize == Lpt_ScreenSize) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            w = screen->size().width();
            h = screen->size().height();
        }
    }
    std::unique_ptr<TBitmap> bmp = LoadPictureFile(FileName, w, h);
    // A file that can't be loaded leaves the previous picture and PictFileName in place.
    if (!bmp)
        return false;
    PictFileName = FileName;
    AssignGraphic(bmp.get());
    return PictBitmap != nullptr;
}

void TMacGraphic::StartTimer() {
    // The timer is connected once, when it is made, so repeated calls don't add ticks; they only
    // start the 60 ms period again.
    if (!AnimTimer) {
        AnimTimer = std::make_unique<QTimer>();
        QObject::connect(AnimTimer.get(), &QTimer::timeout, this, [this] { TimerTick(); });
    }
    AnimTimer->setInterval(AnimIntervalMs);
    AnimTimer->start();
}

void TMacGraphic::StopTimer() {
    if (!AnimTimer)
        return;
    AnimTimer->stop();
    AnimTimer.reset();
}

void TMacGraphic::Paint() {
    PaintNow();
}

void TMacGraphic::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Focus is taken first, so MousePressed already finds the control focused if it can be. The
    // hook runs before the inherited handler here, but after it in MouseMove and MouseUp.
    if (!Focused() && CanFocus())
        SetFocus();
    MousePressed(Button, Shift, X, Y);
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TMacGraphic::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    MouseMoved(Shift, X, Y);
}

void TMacGraphic::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    MouseReleased(Button, Shift, X, Y);
}

void TMacGraphic::MouseEnter() {
    MouseEntered();
}

void TMacGraphic::MouseLeave() {
    MouseLeft();
}

void TMacGraphic::TextChanged() {
    // The caption is part of the empty face, so a new text needs a repaint.
    Invalidate();
}

void TMacGraphic::EnabledChanged() {
    Invalidate();
}

bool TMacGraphic::DialogKey(int Key, TShiftState Shift) {
    return HandleDialogKey(Key, Shift);
}

bool TMacGraphic::DialogChar(char32_t Char, TShiftState Shift) {
    (void)Shift;
    return HandleAccelerator(Char);
}
