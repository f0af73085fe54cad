/*
 * Paints controls and turns their input into clicks, hints and redraws. Paint runs PaintNow, which
 * hands the control's canvas to the virtual DrawOn; parents can call DrawOn with their own canvas
 * and offset instead. The protected event handlers pass mouse, focus and key events on to virtual
 * operations that derived controls override. Face, wall, base and tile bitmaps are borrowed
 * pointers, so their owners must keep them alive while a control may draw. The progress bar
 * composes itself in a bitmap of its own and then copies that to the target.
 */
#include "controls/qt/MacCustom.h"

#include <algorithm>

// ---- Drawing routines ------------------------------------------------------

std::string AtToLineBreaks(std::string Text) {
    std::replace(Text.begin(), Text.end(), '@', '\r');
    return Text;
}

void DrawEmbossedText(TCanvas& Canvas, TRect& R, const std::string& Text, bool Enabled,
                      bool Highlight, unsigned Format, TColor HighlightColor, const TFont* Font) {
    const TFont saved = Canvas.Font;
    if (Font)
        Canvas.Font = *Font;
    const TColor mainColor = Canvas.Font.Color;
    const unsigned flags = Format | DT_END_ELLIPSIS | DT_EXPANDTABS;

    // Measuring works on a copy because DT_CALCRECT overwrites the rectangle it is given, and R is
    // still needed for centring. With R 20 high and text 12 high, the text moves down (20 - 12) /
    // 2 = 4; text taller than R gives a negative shift and moves up.
    TRect measured = R;
    const int textHeight = Canvas.DrawText(Text, measured, flags | DT_CALCRECT);
    TRect d = R;
    const int down = (R.Height() - textHeight) / 2;
    d.Top += down;
    d.Bottom += down;

    Canvas.Brush.Style = bsClear;
    if (Enabled && Highlight) {
        Canvas.Font.Color = HighlightColor;
        TRect shadow{d.Left + 1, d.Top + 1, d.Right + 1, d.Bottom + 1};
        Canvas.DrawText(Text, shadow, flags);
    }
    Canvas.Font.Color = Enabled ? mainColor : clBtnShadow;
    Canvas.DrawText(Text, d, flags);

    // The returned rectangle comes from the measurement, so it does not include the vertical
    // centring shift.
    R = {measured.Left, measured.Top, measured.Right + 1, measured.Bottom + 1};
    // The caller's font comes back, but the colour last drawn with stays on the canvas, just as it
    // does when no Font is given.
    if (Font) {
        const TColor last = Canvas.Font.Color;
        Canvas.Font = saved;
        Canvas.Font.Color = last;
    }
}

void DrawEtchedFrame(TCanvas& Canvas, const TRect& E) {
    const TBrush saved = Canvas.Brush;
    Canvas.Brush = {clBtnHighlight, bsSolid};
    // The light frame goes first so that the dark one covers it where they cross. For E = (0, 0,
    // 10, 10) they are (1, 1, 10, 10) and (0, 0, 9, 9), so both stay inside E.
    Canvas.FrameRect({E.Left + 1, E.Top + 1, E.Right, E.Bottom});
    Canvas.Brush.Color = cl3DDkShadow;
    Canvas.FrameRect({E.Left, E.Top, E.Right - 1, E.Bottom - 1});
    Canvas.Brush = saved;
}

void DrawEtchedLine(TCanvas& Canvas, const TRect& E) {
    const TPen saved = Canvas.Pen;
    Canvas.Pen = {clWhite, psSolid, 1};
    Canvas.MoveTo(E.Left, E.Top);
    Canvas.LineTo(E.Right, E.Top);
    Canvas.Pen.Color = cl3DDkShadow;
    Canvas.MoveTo(E.Left - 1, E.Top - 1);
    Canvas.LineTo(E.Right - 1, E.Top - 1);
    Canvas.Pen = saved;
}

// ---- TMacCustom -------------------------------------------------------------

TMacCustom::TMacCustom(QWidget* Parent) : TCustomControl(Parent) {
    SetTabStop(true);
    resize(100, 100);
    FPicture = std::make_unique<TPicture>();
    FPicture->OnChange = [this] { PictureChanged(); };
}

TMacCustom::~TMacCustom() {
    FPicture->OnChange = nullptr;
    FPicture.reset();
}

// Returning false leaves the key unhandled. The checks come before SetFocus, so a disabled control
// neither takes the focus nor clicks.
bool TMacCustom::HandleAccelerator(char32_t Char) {
    if (!IsAccel(Char, Caption()) || !Enabled() || !CanFocus())
        return false;
    SetFocus();
    DoClick();
    return true;
}

bool TMacCustom::HandleDialogKey(int Key, TShiftState Shift) {
    (void)Shift;
    // Enter needs the focus, while Esc works from anywhere once Cancel is set. Any other key is
    // tried as an accelerator.
    if ((Key == VK_RETURN && Focused()) || (Key == VK_ESCAPE && Cancel)) {
        DoClick();
        return true;
    }
    return HandleAccelerator(char32_t(Key));
}

void TMacCustom::HandleCommand(int NotifyCode) {
    if (NotifyCode == 0)
        Click();
}

void TMacCustom::DoClick() {
    Click();
}

void TMacCustom::PictureChanged() {}

void TMacCustom::MouseMoved(TShiftState, int, int) {}

void TMacCustom::MousePressed(TMouseButton Button, TShiftState, int, int) {
    // DrawOn shows the pressed look from MouseCapture, so press and release both need a redraw.
    if (Button == mbLeft)
        Invalidate();
}

void TMacCustom::MouseReleased(TMouseButton Button, TShiftState, int, int) {
    if (Button == mbLeft)
        Invalidate();
}

void TMacCustom::MouseEntered() {}

void TMacCustom::MouseLeft() {}

void TMacCustom::SelectFaceBitmap() {
    // The reference is followed again on each drawing, so its owner can swap the bitmap without
    // telling the control; when it becomes null, the control's own face is used again.
    if (FFaceBitmapRef && *FFaceBitmapRef) {
        CurrentFace = *FFaceBitmapRef;
        return;
    }
    // The picture's bitmap is fetched once and kept in FFaceBitmap until SetFaceBitmap replaces
    // it.
    if (!FFaceBitmap && !FPicture->Empty())
        FFaceBitmap = FPicture->GraphicAsBitmap();
    CurrentFace = FFaceBitmap;
}

void TMacCustom::UpdateFace() {
    Invalidate();
}

void TMacCustom::PaintNow() {
    if (Canvas())
        DrawOn(*Canvas(), 0, 0);
    else
        Repaint();
}

void TMacCustom::DrawOn(TCanvas& Canvas, int X, int Y) {
    TRect r = Bounds(X, Y, Width(), Height());
    SelectFaceBitmap();
    // The first available background wins: face bitmap, then the wall section starting at
    // FWallOrigin, then a plain button face.
    if (CurrentFace) {
        Canvas.Draw(X, Y, *CurrentFace);
    } else if (FWallScan && FWallScan->Bmp) {
        Canvas.CopyRect(r, *FWallScan->Bmp,
                        Bounds(FWallOrigin.X, FWallOrigin.Y, Width(), Height()));
    } else {
        Canvas.DrawButtonFace(r, MouseCapture());
    }
    const std::string caption = GetDisplayCaption();
    if (caption.empty())
        return;
    Canvas.Brush.Style = bsClear;
    Canvas.Font = Font();
    // While the mouse is held, the whole text rectangle moves two pixels right and down, so the
    // caption appears pushed in without changing size.
    if (MouseCapture())
        r = {r.Left + 2, r.Top + 2, r.Right + 2, r.Bottom + 2};
    if (!Enabled())
        Canvas.Font.Color = clBtnShadow;
    Canvas.DrawText(caption, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void TMacCustom::AssignPicture(const TPicture* Value) {
    FPicture->Assign(Value);
    // The face is borrowed from the picture, so it must be fetched anew after each Assign.
    SetFaceBitmap(FPicture->GraphicAsBitmap());
}

void TMacCustom::SetFaceBitmap(TBitmap* Value) {
    FFaceBitmap = Value;
    UpdateFace();
}

void TMacCustom::SetFaceBitmapRef(TBitmap** Ref) {
    // A reference that holds no bitmap at this moment is dropped, not remembered for later.
    FFaceBitmapRef = (Ref && *Ref) ? Ref : nullptr;
    UpdateFace();
}

void TMacCustom::DrawAtPosition(TCanvas& Canvas) {
    DrawOn(Canvas, Left(), Top());
}

void TMacCustom::DrawAt(TCanvas& Canvas, int X, int Y) {
    DrawOn(Canvas, X, Y);
}

std::string TMacCustom::GetDisplayCaption() const {
    if (NoShowCaption && !Designing())
        return AltCaption;
    return Caption();
}

void TMacCustom::SetWallScan(TBmpScan* Scan, TPoint Origin) {
    if (Scan && Scan->Bmp) {
        FWallScan = Scan;
        FWallOrigin = Origin;
    } else {
        FWallScan = nullptr;
    }
}

void TMacCustom::Paint() {
    PaintNow();
}

void TMacCustom::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!Focused() && focusPolicy() != Qt::NoFocus)
        SetFocus();
    MousePressed(Button, Shift, X, Y);
}

void TMacCustom::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    MouseMoved(Shift, X, Y);
}

void TMacCustom::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    MouseReleased(Button, Shift, X, Y);
}

void TMacCustom::MouseEnter() {
    MouseEntered();
}

void TMacCustom::MouseLeave() {
    MouseLeft();
}

void TMacCustom::FocusChanged(bool HasFocus) {
    FocusLevel = HasFocus ? -60 : 255;
    Invalidate();
}

bool TMacCustom::DialogKey(int Key, TShiftState Shift) {
    return HandleDialogKey(Key, Shift);
}

bool TMacCustom::DialogChar(char32_t Char, TShiftState) {
    return HandleAccelerator(Char);
}

void TMacCustom::Resize() {
    if (OnResize)
        OnResize();
}

void TMacCustom::TextChanged() {
    Invalidate();
}

void TMacCustom::EnabledChanged() {
    Invalidate();
}

// ---- TMacCustomBil ----------------------------------------------------------

TMacCustomBil::TMacCustomBil(QWidget* Parent) : TMacCustom(Parent) {}

std::string TMacCustomBil::GetDisplayCaption() const {
    if (NoShowCaption && !Designing())
        return AltCaption;
    // A fixed caption is returned untouched, so an "@" in it stays an "@". Otherwise an empty text
    // falls back to the other language: Language 0 with an empty Caption shows Caption_US.
    if (FLanguage == 255)
        return Caption();
    std::string s = FLanguage != 0 ? Caption_US : Caption();
    if (s.empty())
        s = !Caption_US.empty() ? Caption_US : Caption();
    return AtToLineBreaks(s);
}

void TMacCustomBil::ApplyLanguage(std::uint8_t Value) {
    // Once 255 is stored, this test blocks every later change. The call that stores 255 still runs
    // to the end and sets the English hint.
    if (FLanguage == 255)
        return;
    FLanguage = Value;
    std::string h = Value != 0 ? Hint_US : Hint_JP;
    if (h.empty())
        h = !Hint_US.empty() ? Hint_US : Hint_JP;
    SetHint(AtToLineBreaks(h));
    Invalidate();
}

// ---- TMacProgress -----------------------------------------------------------

TMacProgress::TMacProgress(QWidget* Parent) : TMacCustomBil(Parent) {
    resize(100, 12);
}

TMacProgress::~TMacProgress() {
    // Only the composing bitmap is freed; the tile belongs to the caller and is merely detached.
    FreeScan(CanvasScan);
    DetachScan(BarScan);
}

void TMacProgress::SetPosition(int Value) {
    FPosition = Value;
    PaintNow();
}

void TMacProgress::SetBarBitmap(TBitmap* Value) {
    if (Value && Value->PixelFormat() != pf24bit)
        Value = nullptr;
    BarScan.Bmp = Value;
    RefreshScan(BarScan);
}

void TMacProgress::StartProgress(int AMin, int AMax) {
    StepMode = false;
    PMax = AMax;
    PMin = AMin;
    // SetPosition draws at once, so the mode and the new range must be in place before it.
    SetPosition(AMin);
    StopRequested = false;
}

void TMacProgress::PaintNow() {
    if (Canvas())
        DrawOn(*Canvas(), 0, 0);
    else
        Repaint();
}

void TMacProgress::DrawOn(TCanvas& Canvas, int X, int Y) {
    if (!BarScan.Bmp) {
        Canvas.DrawButtonFace(Bounds(X, Y, Width(), Height()), false);
        return;
    }
    EnsureCanvasBitmap();
    DrawBar(Canvas, X, Y, FPosition, StepOffset);
}

void TMacProgress::Resize() {
    TMacCustomBil::Resize();
    EnsureCanvasBitmap();
}

void TMacProgress::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TMacCustomBil::MouseUp(Button, Shift, X, Y);
    StopRequested = !StopRequested;
}

void TMacProgress::EnsureCanvasBitmap() {
    // The bitmap is reused while the size matches. DrawOn calls this as well as Resize, so the
    // size is right whichever comes first.
    if (CanvasScan.Bmp && CanvasScan.Bmp->Width() == Width() &&
        CanvasScan.Bmp->Height() == Height())
        return;
    FreeScan(CanvasScan);
    // Refused for lack of memory: the scan stays empty and the bar draws
    // nothing.
    NewScanBitmap(CanvasScan, Width(), Height(), 24);
}

void TMacProgress::DrawBar(TCanvas& Canvas, int X, int Y, int Pos, int Offset) {
    if (!BarScan.Bmp || !CanvasScan.Bmp || CanvasScan.Bmp->Empty() || !Canvas.Active())
        return;
    TRect r = CanvasScan.BmpRect;
    TRect t = {};
    std::string s;
    {
        // The inner block ends this canvas's life before the finished bitmap is drawn to the
        // target.
        TCanvas bar(*CanvasScan.Bmp);
        bar.Font.Color = clWindowText;
        if (ShowPosition && FPosition > 0) {
            if (OnProgress)
                OnProgress(this, FPosition, s);
            else
                s = std::to_string(FPosition);
            bar.Font.SetSize(8);
            // The number's width is estimated at 7 pixels a character, and it is shown only if
            // more than 64 pixels remain for the bar. In a bar 100 wide, "50" takes 14, leaving 86
            // to fill; six characters need 42, which is not below 36, so the number is dropped and
            // the bar uses the full width.
            t = {r.Left, r.Top + 1, r.Left + 7 * int(s.size()), r.Bottom};
            if (t.Right < r.Right - 64)
                r.Left = t.Right;
            else
                t = {};
        }
        const int barWidth = r.Right - r.Left;
        const TProgressFill fill = ProgressFill(barWidth, Pos, PMin, PMax, StepMode, Offset);
        // The base covers the whole bitmap, including the part under the number, so it must come
        // before both text and tile.
        if (FBaseBitmap)
            bar.StretchDraw(CanvasScan.BmpRect, *FBaseBitmap);
        if (!t.IsEmpty())
            DrawEmbossedText(bar, t, s, true, true, DT_CENTER | DT_WORDBREAK, clWhite);
        if (bar.Painter())
            bar.Painter()->end(); // the tile goes into the rows directly
        CopyBarTile(CanvasScan, BarScan, r.Left, fill);
    }
    Canvas.Draw(X, Y, *CanvasScan.Bmp);
}
