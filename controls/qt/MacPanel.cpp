/*
 * Builds a panel's face in a 24-bit buffer from a frame picture, the background behind the panel
 * and sometimes its children, then draws that buffer on demand. Compose is the centre: it prepares
 * the buffers, takes the opaque or the blended route and hands the face down to child panels,
 * which compose themselves in turn. A shared wall bitmap replaces all of this, and DrawOn then
 * copies straight from it. The sliding panel adds a timer and acts as the host of its slide state,
 * recomposing through ApplyAlpha.
 */
#include "controls/qt/MacPanel.h"

#include "controls/qt/ShadoLbl.h"

#include <QCursor>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {} // namespace

// ---- TMacPanel -----------------------------------------------------------

TMacPanel::TMacPanel(QWidget* Parent) : TMacCustom(Parent) {}

TMacPanel::~TMacPanel() {
    ReleaseBitmaps();
}

void TMacPanel::SetLanguage(unsigned char Value) {
    // The call that stores 255 still takes Hint_US; later calls end here. The face is not composed
    // again, so a caption in the other language appears only at the next Compose.
    if (FLanguage == 255)
        return;
    FLanguage = Value;
    SetHint(AtToLineBreaks(Value != 0 ? Hint_US : Hint_JP));
}

void TMacPanel::SetBackgroundBitmap(TBitmap* Bitmap) {
    // A background that cannot be taken leaves the panel as far as it got.
    try {
        AttachScan(FBackScan, Bitmap);
        if (Bitmap)
            FBackCanvas = nullptr;
        UpdateFace();
    } catch (...) {
    }
}

void TMacPanel::SetBackgroundCanvas(const TBmpScan* Canvas) {
    FBackCanvas = Canvas;
    // The bitmap is detached, not freed, because it belongs to the caller. From here on the canvas
    // is the only background.
    DetachScan(FBackScan);
    FBackScan.Bmp = nullptr;
    UpdateFace();
}

void TMacPanel::RefreshPanel() {
    if (!Visible())
        return;
    Compose();
    Repaint();
}

void TMacPanel::ReleaseBitmaps() {
    DetachScan(FBackScan);
    DetachScan(FBlendScan);
    DetachScan(FFaceScan);
    FreeScan(FBlendScan);
    FreeScan(FFaceScan);
    FreeScan(FPictScan);
    FreeScan(FCornerScan);
}

// Gathers the current scans for the free composing functions. It is built anew for each use
// because Picture and BackScan are null when their bitmap is missing. Bounds is the panel's place
// in its parent, which is also where its part of the background bitmap lies.
TPanelLayers TMacPanel::Layers() {
    TPanelLayers L;
    L.Picture = FPictScan.Bmp ? &FPictScan : nullptr;
    L.BackScan = FBackScan.Bmp ? &FBackScan : nullptr;
    L.BackCanvas = FBackCanvas;
    L.Face = &FFaceScan;
    L.Blend = &FBlendScan;
    L.Corner = &FCornerScan;
    L.Bounds = Bounds(Left(), Top(), Width(), Height());
    L.Margins = {MarginX0, MarginY0, MarginX1, MarginY1};
    L.TransColor = TransColor;
    L.SlideX = Slide.SlideX;
    L.SlideY = Slide.SlideY;
    return L;
}

void TMacPanel::EnsureFace() {
    EnsureScan24(FFaceScan, Width(), Height());
}

void TMacPanel::EnsureBlend() {
    if (!FAlphaBlend)
        FreeScan(FBlendScan);
    else
        EnsureScan24(FBlendScan, Width(), Height());
}

void TMacPanel::EnsureCornerBuffer() {
    // One buffer serves corners of different sizes, so it takes the larger margin each way: left
    // 8, right 12, top 6 and bottom 10 give 12 x 10.
    const int W = std::max(MarginX0, MarginX1);
    const int H = std::max(MarginY0, MarginY1);
    if (W <= 0 || H <= 0)
        FreeScan(FCornerScan);
    else
        EnsureScan24(FCornerScan, W, H);
}

void TMacPanel::Compose() {
    if (WallScan())
        return;
    SelectFaceBitmap();
    // The frame picture through a row table; a picture of another depth is
    // worked on as a 24-bit copy.
    if (CurrentFace && CurrentFace->PixelFormat() == pf24bit) {
        // An owned copy of an earlier picture is freed before the scan is attached to a bitmap it
        // does not own.
        if (FPictScan.Owned)
            FreeScan(FPictScan);
        AttachGraphic(FPictScan, CurrentFace);
    } else if (CurrentFace) {
        CopyGraphicToScan(CurrentFace, FPictScan);
    } else {
        FreeScan(FPictScan);
    }
    EnsureFace();
    EnsureBlend();
    EnsureCornerBuffer();
    // ComposeBlended may call Compose back at 255; this test then takes the opaque route, so the
    // two cannot call each other without end.
    if (FAlphaBlend && FAlphaBlendValue < 255)
        ComposeBlended(FAlphaBlendValue);
    else
        ComposeOpaque();
    PassBackgroundToChildren();
}

void TMacPanel::ComposeOpaque() {
    if (::ComposeOpaque(Layers()))
        return;
    if (FFaceScan.Bmp && !FFaceScan.Bmp->Empty())
        DrawPlainFace(*FFaceScan.Bmp);
}

// Without a frame picture: the background under the panel (or the button
// face), then a group-box caption or the etched frame or line.
void TMacPanel::DrawPlainFace(TBitmap& Face) {
    const TPanelLayers L = Layers();
    const TBmpScan* B = L.Background();
    const int W = Width(), H = Height();
    if (B)
        CopyScanRect(*B, L.Bounds, FFaceScan, Point(0, 0));
    // The language picks the caption; when that one is empty the other stands in, so one filled
    // caption is enough.
    std::string Text = FLanguage != 0 ? Caption_US : Caption();
    if (Text.empty())
        Text = !Caption_US.empty() ? Caption_US : Caption();
    const bool GroupBox = !Text.empty() && !NoShowCaption;
    TRect T = Rect(20, 0, 20, 0);
    {
        TCanvas C(Face);
        if (!B) {
            C.Brush.Color = clBtnFace;
            C.FillRect(Rect(0, 0, W, H));
        }
        if (GroupBox) {
            C.Font = CaptionFont;
            // Measuring grows T from its empty start at 20 to the size of the text. Text 16 high
            // puts the top line of the frame at 8, through the middle of the caption.
            C.DrawText(Text, T, DT_CALCRECT | DT_CENTER);
            DrawEtchedFrame(C, Rect(0, T.Height() / 2, W, H));
        } else if (!WithNoFrame || Designing()) {
            if (Separator == 0)
                DrawEtchedFrame(C, Rect(0, 0, W, H));
            else if (Separator == 1)
                DrawEtchedLine(C, Rect(0, H - 1, W, H));
            else if (Separator == 2)
                DrawEtchedLine(C, Rect(0, 0, W, H));
        }
    }
    if (!GroupBox)
        return;
    // The caption sits on the frame line: the background comes back
    // behind it before the text is drawn.
    T.Right += 30;
    if (B)
        CopyScanRect(*B, Bounds(T.Left + Left(), T.Top + Top(), T.Width(), T.Height()), FFaceScan,
                     Point(T.Left, T.Top));
    TCanvas C(Face);
    C.Font = CaptionFont;
    DrawEmbossedText(C, T, Text, true, true, DT_CENTER, ShadowColor, nullptr);
}

// Stores the opacity, then goes on only when a usable background bitmap and a face exist. Below
// 255 or while sliding, the order matters: an opaque face first, the children painted into it,
// then the blend. At 255 and at rest, hidden children come back and Compose makes an opaque face.
void TMacPanel::ComposeBlended(int Alpha) {
    FAlphaBlendValue = Alpha;
    if (!FBackScan.Bmp || !ScanUsable(FBackScan) || !FFaceScan.Bmp)
        return;
    if (Alpha < 255 || Slide.Sliding()) {
        ComposeOpaque();
        EnsureBlend();
        // The flag keeps visibility from being saved twice; a second save would record the
        // children as hidden and lose their real state.
        if (!ChildrenHidden && (DisableCtrlAtAlpha || Slide.Sliding())) {
            SaveChildrenVisible();
            SetChildrenVisible(false);
            ChildrenHidden = true;
        }
        PaintChildrenIntoFace();
        BlendFace(Layers(), Alpha);
    } else {
        if (ChildrenHidden) {
            RestoreChildrenVisible();
            ChildrenHidden = false;
        }
        Compose();
    }
}

void TMacPanel::ApplyAlphaBlendValue(int Value) {
    ComposeBlended(Value);
}

void TMacPanel::ApplyAlpha(int Alpha) {
    ComposeBlended(Alpha);
    const bool Still = !(DisableCtrlAtAlpha || Slide.Sliding());
    // This must follow ComposeBlended, which records which children were visible before they are
    // hidden.
    SetChildrenVisible(Still);
    if (Still)
        SetVisible(true);
    SetEnabled(Still);
    Invalidate();
}

void TMacPanel::SetAlphaBlend(bool Value) {
    FAlphaBlend = Value;
    // Until both bitmaps exist only the flag is stored, as when the constructor of TMacAlphaPanel
    // calls this.
    if (!FBackScan.Bmp || !FFaceScan.Bmp)
        return;
    EnsureBlend();
    if (Value) {
        PaintChildrenIntoFace();
        CopyScanRect(FFaceScan, Rect(0, 0, Width(), Height()), FBlendScan, Point(0, 0));
    } else {
        Compose();
        SetChildrenVisible(true);
    }
}

// ---- Children ------------------------------------------------------------

void TMacPanel::SetChildrenVisible(bool Visible) {
    // Only TMacCustom children and shadow labels are switched; other objects, and controls marked
    // DoNotCopyMe, stay as they are.
    for (QObject* O : children()) {
        if (auto* M = dynamic_cast<TMacCustom*>(O)) {
            if (!M->DoNotCopyMe)
                M->SetVisible(Visible);
        } else if (auto* L = dynamic_cast<TShadowLabel*>(O)) {
            L->SetVisible(Visible);
        }
    }
}

void TMacPanel::SaveChildrenVisible() {
    for (QObject* O : children()) {
        auto* M = dynamic_cast<TMacCustom*>(O);
        if (!M || M->DoNotCopyMe)
            continue;
        M->SavedVisible = M->Visible();
        if (auto* P = dynamic_cast<TMacPanel*>(M))
            P->SaveChildrenVisible();
    }
}

void TMacPanel::RestoreChildrenVisible() {
    for (QObject* O : children()) {
        auto* M = dynamic_cast<TMacCustom*>(O);
        if (!M || M->DoNotCopyMe)
            continue;
        M->SetVisible(M->SavedVisible);
        if (auto* P = dynamic_cast<TMacPanel*>(M))
            P->RestoreChildrenVisible();
    }
}

void TMacPanel::PaintChildrenIntoFace() {
    if (!(DisableCtrlAtAlpha || Slide.Sliding()) || !FFaceScan.Bmp || FFaceScan.Bmp->Empty())
        return;
    {
        TCanvas C(*FFaceScan.Bmp);
        for (QObject* O : children()) {
            if (auto* M = dynamic_cast<TMacCustom*>(O)) {
                // Children already hidden for the slide still count through SavedVisible; without
                // it they would vanish from the face.
                if (M->DoNotCopyMe || !(M->Visible() || M->SavedVisible))
                    continue;
                // A nested panel must finish its own face before DrawAtPosition copies it into
                // this one.
                if (auto* P = dynamic_cast<TMacPanel*>(M)) {
                    P->Compose();
                    P->PaintChildrenIntoFace();
                }
                M->DrawAtPosition(C);
            } else if (auto* L = dynamic_cast<TShadowLabel*>(O)) {
                L->DrawLabel(C, L->Left(), L->Top());
            }
        }
    }
    PassBackgroundToChildren();
}

void TMacPanel::PassBackgroundToChildren() {
    for (QObject* O : children()) {
        if (auto* P = dynamic_cast<TMacPanel*>(O)) {
            // The child gets the address of the scan, not of its bitmap, so it still finds the
            // face after EnsureFace has remade it. The call also drops any background bitmap of
            // the child's own and makes it compose, which carries the change down to its own child
            // panels.
            P->SetBackgroundCanvas(&FFaceScan);
            P->Invalidate();
        }
    }
}

// ---- Drawing -------------------------------------------------------------

void TMacPanel::UpdateFace() {
    Compose();
    Invalidate();
}

void TMacPanel::PaintNow() {
    if (TCanvas* C = Canvas())
        DrawOn(*C, 0, 0);
    else
        Repaint();
}

void TMacPanel::DrawAtPosition(TCanvas& Canvas) {
    DrawOn(Canvas, Left(), Top());
}

void TMacPanel::DrawOn(TCanvas& Canvas, int X, int Y) {
    const int W = Width(), H = Height();
    TBmpScan* Wall = WallScan();
    // A composed face is drawn after its corners are redone, a wall is copied from WallOrigin, and
    // a panel with neither gets the button colour and an etched frame.
    if (FFaceScan.Bmp && !FFaceScan.Bmp->Empty() && !Wall) {
        RedrawCorners(Layers(), FaceIsBlended());
        Canvas.Draw(X, Y, *FFaceScan.Bmp);
    } else if (Wall && Wall->Bmp) {
        Canvas.CopyRect(Bounds(X, Y, W, H), *Wall->Bmp,
                        Bounds(WallOrigin().X, WallOrigin().Y, W, H));
    } else {
        Canvas.Brush.Color = clBtnFace;
        Canvas.Brush.Style = bsSolid;
        Canvas.FillRect(Bounds(X, Y, W, H));
        DrawEtchedFrame(Canvas, Bounds(X, Y, W, H));
    }
}

void TMacPanel::SetWallScan(TBmpScan* Scan, TPoint Origin) {
    TMacCustom::SetWallScan(Scan, Origin);
    if (!WallScan())
        return;
    // The panel's own buffers are not needed while the wall is used. Each child's origin moves by
    // its position: origin (100, 40) and a child at (10, 5) give (110, 45).
    ReleaseBitmaps();
    for (QObject* O : children())
        if (auto* M = dynamic_cast<TMacCustom*>(O))
            M->SetWallScan(WallScan(),
                           Point(WallOrigin().X + M->Left(), WallOrigin().Y + M->Top()));
}

void TMacPanel::Paint() {
    PaintNow();
}

void TMacPanel::Resize() {
    Compose();
    TMacCustom::Resize();
}

// ---- Mouse ---------------------------------------------------------------

void TMacPanel::MouseMoved(TShiftState Shift, int X, int Y) {
    // Adding the panel's position turns (5, 5) in a panel at (30, 20) into (35, 25). One level is
    // added, so these are window coordinates for a panel placed directly on OwnerForm.
    if (OwnerForm && OwnerForm->OnMouseMove)
        OwnerForm->OnMouseMove(Shift, X + Left(), Y + Top());
    else
        TMacCustom::MouseMoved(Shift, X, Y);
}

void TMacPanel::MousePressed(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OwnerForm && OwnerForm->OnMouseDown)
        OwnerForm->OnMouseDown(Button, Shift, X + Left(), Y + Top());
    else
        TMacCustom::MousePressed(Button, Shift, X, Y);
}

void TMacPanel::MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OwnerForm && OwnerForm->OnMouseUp)
        OwnerForm->OnMouseUp(Button, Shift, X + Left(), Y + Top());
    else
        TMacCustom::MouseReleased(Button, Shift, X, Y);
}

void TMacPanel::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter();
}

void TMacPanel::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave();
}

// ---- TMacAlphaPanel ------------------------------------------------------

TMacAlphaPanel::TMacAlphaPanel(QWidget* Parent) : TMacPanel(Parent) {
    ShadowColor = clWhite;
    SetAlphaBlend(true);
    Slide.SetHost(this);
    Slide.AutoEraseTimerInterval = 100;
    Slide.AutoErase = aesForward;
    Slide.AutoEraseStep = 0;
    Slide.AutoEraseStepX = 0;
    Slide.AutoEraseStepY = 0;
    GlobalCursorPos = [] { return QCursor::pos(); };
}

TMacAlphaPanel::~TMacAlphaPanel() {
    // Slide belongs to the base class and outlives this part of the object, so it must let go of
    // the host first.
    Slide.SetHost(nullptr);
}

void TMacAlphaPanel::ShowPanel(bool Restart) {
    Slide.ShowPanel(Restart);
}

void TMacAlphaPanel::HidePanel() {
    Slide.HidePanel();
}

void TMacAlphaPanel::ShowNow() {
    Slide.ShowNow();
}

void TMacAlphaPanel::HideNow() {
    Slide.HideNow();
}

void TMacAlphaPanel::TimerTick() {
    Slide.TimerFired();
}

int TMacAlphaPanel::PanelWidth() const {
    return Width();
}

int TMacAlphaPanel::PanelHeight() const {
    return Height();
}

bool TMacAlphaPanel::PanelVisible() const {
    return Visible();
}

void TMacAlphaPanel::SetPanelVisible(bool Visible) {
    SetVisible(Visible);
}

void TMacAlphaPanel::ApplyPanelAlpha() {
    // The stored opacity is used again; the slide's offset reaches the picture through SlideX and
    // SlideY in Layers.
    ApplyAlpha(AlphaBlendValue());
}

void TMacAlphaPanel::RepaintPanel() {
    Repaint();
}

void TMacAlphaPanel::PanelShown() {
    if (OnPanelShown)
        OnPanelShown(this);
}

bool TMacAlphaPanel::CursorOverPanel() const {
    const QPoint P = mapFromGlobal(GlobalCursorPos ? GlobalCursorPos() : QCursor::pos());
    return rect().contains(P);
}

// The machine's timer as a QTimer: created when the machine has one, and
// restarted whenever its handler or interval is set, as a window timer is.
// An interval of 0 never fires, as with a window timer.
void TMacAlphaPanel::TimerChanged() {
    if (Slide.Timer == stNone) {
        // The handler may be running right now: let the event loop free it.
        if (FTimer) {
            FTimer->stop();
            // release gives up ownership, so the smart pointer does not delete the timer as well
            // and is empty for the next TimerChanged.
            FTimer.release()->deleteLater();
        }
        return;
    }
    if (!FTimer) {
        FTimer = std::make_unique<QTimer>();
        QObject::connect(FTimer.get(), &QTimer::timeout, this, [this] { TimerTick(); });
    }
    FTimer->stop();
    // The check is needed because a QTimer started with 0 would fire on each pass of the event
    // loop.
    if (Slide.TimerInterval > 0)
        FTimer->start(Slide.TimerInterval);
}
