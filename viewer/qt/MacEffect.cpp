/*
 * Shows a picture through a wall bitmap: pictures are copied into SourceScan, borrowed by
 * ViewScan, composed into the wall, and painted by copying the control's part of the wall to the
 * canvas. The wall is either made here or supplied by the owner, and WallScan and
 * ScanBase->WallView are kept on the same bitmap and area. A wall has to be attached before its
 * area is set, and both must be done before composing. Many of the remaining methods do nothing
 * here or just report false.
 */
#include "viewer/qt/MacEffect.h"

#include "viewer/qt/PictLoad.h"

#include <QGuiApplication>
#include <QScreen>

// ScanBase has to exist from construction on, since AttachWall and SetWallArea use it without a
// test.
TMacEffect::TMacEffect(QWidget* Parent)
    : TMacGraphic(Parent), ScanBase(std::make_unique<TScanBase>()) {}

TMacEffect::~TMacEffect() {
    // PictBitmap points into ViewScan, which goes with this object; the
    // external wall is the owner's and is only forgotten.
    PictBitmap = nullptr;
}

// ---- The wall ---------------------------------------------------------

void TMacEffect::PrepareWall() {
    if (ExternalWall || PanelMode)
        return;
    int w = Width(), h = Height();
    // In these two modes the wall's size does not depend on the control, so a resize finds a
    // bitmap of the right size and keeps it. Without a primary screen the control's own size
    // stands.
    if (CtrlMaxSize == Esm_Screen) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            w = screen->size().width();
            h = screen->size().height();
        }
    } else if (CtrlMaxSize == Esm_Value) {
        w = CtrlMaxWidth;
        h = CtrlMaxHeight;
    }
    if (w < 1 || h < 1)
        return;
    if (FOwnWall && FOwnWall->Width() == w && FOwnWall->Height() == h)
        return;
    FOwnWall = CreateBitmap(w, h, 24);
    // Replacing FOwnWall frees the former bitmap, so WallBitmap and both scans must be moved to
    // the new one before anything draws.
    WallBitmap = FOwnWall.get();
    AttachWall();
    SetWallArea(Rect(0, 0, w, h));
}

void TMacEffect::AttachWall() {
    // A new wall: the area is applied again whatever it was before.
    WallArea = {};
    AttachGraphic(WallScan, WallBitmap);
    AttachGraphic(ScanBase->WallView, WallBitmap);
}

void TMacEffect::SetWallBitmap(TBitmap* Bmp, const TRect& Rect, int Tag) {
    WallTag = Tag;
    // Without a bitmap just the tag changes; the wall in use stays.
    if (!Bmp)
        return;
    // From here on PrepareWall makes no wall of its own.
    ExternalWall = Bmp;
    WallBitmap = Bmp;
    FOwnWall.reset();
    AttachWall();
    SetWallArea(Rect);
}

void TMacEffect::SetWallArea(const TRect& R) {
    if (!WallBitmap)
        return;
    // Clipped to the wall: on a wall 1920 wide, an area from 1800 to 2000 becomes 1800 to 1920,
    // width 120. If nothing is left, the previous area is kept.
    const TRect r = IntersectRects(R, ::Rect(0, 0, WallBitmap->Width(), WallBitmap->Height()));
    if (r.IsEmpty() || r == WallArea)
        return;
    WallArea = r;
    SetScanArea(WallScan, r.Left, r.Top, r.Width(), r.Height());
    SetScanArea(ScanBase->WallView, r.Left, r.Top, r.Width(), r.Height());
}

bool TMacEffect::FollowPlacement() {
    if (!ExternalWall)
        return false;
    const TRect before = WallArea;
    // The widget's position in its parent serves directly as its position in the external wall.
    SetWallArea(Bounds(x(), y(), width(), height()));
    return WallArea != before;
}

void TMacEffect::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TMacGraphic::SetBounds(ALeft, ATop, AWidth, AHeight);
    FollowPlacement();
}

void TMacEffect::Resize() {
    // One of these two takes effect: the first needs an external wall, the second returns when
    // there is one. OnResize comes last, so its handler finds the wall ready.
    FollowPlacement();
    PrepareWall();
    if (OnResize)
        OnResize();
}

// Qt moves a child without calling SetBounds when its parent lays it out;
// a move alone sends no resize, so the composition follows here. A change
// of size comes with a move event first and a resize event after it; the
// resize composes.
void TMacEffect::moveEvent(QMoveEvent* Event) {
    TMacGraphic::moveEvent(Event);
    if (size() != FComposedSize)
        return;
    if (FollowPlacement()) {
        Resize();
        Invalidate();
    }
}

void TMacEffect::resizeEvent(QResizeEvent* Event) {
    // Recorded so that a later move without a change of size passes the test in moveEvent.
    FComposedSize = size();
    TMacGraphic::resizeEvent(Event);
}

// ---- The picture ------------------------------------------------------

void TMacEffect::SetView(TBitmap* Bmp, std::unique_ptr<TBitmap> Owned) {
    FreeScan(ViewScan);
    // Owned takes precedence over Bmp, which is merely attached and must outlive the view. With
    // neither, the view is empty and PictSize is zero.
    if (Owned)
        AdoptScanBitmap(ViewScan, std::move(Owned));
    else if (Bmp)
        AttachGraphic(ViewScan, Bmp);
    PictBitmap = ViewScan.Bmp;
    PictSize = PictBitmap ? Rect(0, 0, PictBitmap->Width(), PictBitmap->Height()) : TRect{};
}

void TMacEffect::PictureReady() {
    AttachGraphic(ViewScan, PictBitmap);
    PrepareWall();
    // There may be no wall yet, for instance in PanelMode or when the size is below 1.
    if (WallBitmap) {
        DrawPictureToWall();
        if (OnCopyBaseBmp)
            OnCopyBaseBmp(this, true);
    }
}

void TMacEffect::DrawPictureToWall() {}

void TMacEffect::Redraw() {
    Resize();
    if ((AnimTimer && AnimTimer->isActive()) || PanelMode)
        return;
    Repaint();
}

void TMacEffect::AssignGraphic(const TBitmap* Graphic) {
    FreeScan(RotatedScan);
    FreeScan(SourceScan);
    SetView(nullptr, nullptr);
    // With no copy the view stays empty, and the next paint shows the empty face.
    if (std::unique_ptr<TBitmap> copy = CopyToBitmap24(Graphic)) {
        AdoptScanBitmap(SourceScan, std::move(copy));
        SetView(SourceScan.Bmp, nullptr);
        PictureReady();
    }
    Invalidate();
}

void TMacEffect::PictureChanged() {
    const TPicture* picture = Picture();
    // Holds the decoded JPEG until AssignGraphic has taken its own copy. A picture with neither
    // form passes nullptr, which clears the view.
    std::unique_ptr<TBitmap> decoded;
    if (!picture->Bitmap() && picture->Jpeg())
        decoded = CopyToBitmap24(picture->Jpeg());
    AssignGraphic(picture->Bitmap() ? picture->Bitmap() : decoded.get());
}

bool TMacEffect::OpenPicture(const std::string& FileName) {
    std::unique_ptr<TBitmap> bmp = LoadFullPicture(FileName);
    // A failed load leaves the current picture and file name as they were.
    if (!bmp)
        return false;
    PictFileName = FileName;
    AssignGraphic(bmp.get());
    return PictBitmap != nullptr;
}

void TMacEffect::DrawOn(TCanvas& Canvas, int X, int Y) {
    if (!WallBitmap || !PictBitmap || PictBitmap->Empty()) {
        DrawEmptyFace(Canvas, X, Y);
        return;
    }
    const TRect wall = Rect(0, 0, WallBitmap->Width(), WallBitmap->Height());
    // The control's full size at the area's origin may reach past the wall. With origin 1800,
    // width 200 and a wall 1920 wide, columns 1800 to 1919 are copied to X through X + 119.
    const TRect control = Bounds(WallArea.Left, WallArea.Top, Width(), Height());
    const TRect src = IntersectRects(control, wall);
    if (!src.IsEmpty())
        Canvas.CopyRect(Bounds(X + src.Left - control.Left, Y + src.Top - control.Top, src.Width(),
                               src.Height()),
                        *WallBitmap, src);
}

// ---- Hooks and the features left off ------------------------------------

void TMacEffect::TimerTick() {
    TMacGraphic::TimerTick();
}

void TMacEffect::MouseMoved(TShiftState, int, int) {}
void TMacEffect::MousePressed(TMouseButton, TShiftState, int, int) {}
void TMacEffect::MouseReleased(TMouseButton, TShiftState, int, int) {}
void TMacEffect::RenderToWork() {}
void TMacEffect::DrawPictureTo(TBmpScan&) {}
// Tone curves need a tone component; this program has none.
void TMacEffect::ApplyTone() {}
void TMacEffect::SetInnerShadowColor(TColor) {}
void TMacEffect::SetInnerShadowOn(bool) {}
void TMacEffect::SetImposeDate(bool Value) {
    // Stores the flag without composing or repainting.
    ImposeDate = Value;
}
void TMacEffect::DecoratePicture(TBmpScan&) {}
// No selection rectangle in plain viewing.
void TMacEffect::GetRubberRect(TRect& R) {
    R = {};
}
void TMacEffect::LoadFromPicture(const TPicture* Value) {
    SetPicture(Value);
}
bool TMacEffect::SetBackgroundGraphic(const TBitmap*) {
    return false;
}
bool TMacEffect::LoadBackgroundFile(const std::string&, int, bool) {
    return false;
}
void TMacEffect::BlendWork(int) {}
void TMacEffect::RotateBy(double) {}
bool TMacEffect::ApplyEffectStep(int) {
    return false;
}
bool TMacEffect::ResetRotation() {
    return false;
}
void TMacEffect::RebuildEffects() {}
void TMacEffect::RefreshEffects() {}
bool TMacEffect::LoadWithOrientation(const std::string&, int) {
    return false;
}
