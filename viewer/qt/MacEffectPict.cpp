// TMacPict: opening a file, fitting and composing the wall, painting.
#include "viewer/qt/MacEffect.h"

#include "platform/qt/SysColors.h"
#include "util/MyFileUty.h"
#include "viewer/Orientation.h"
#include "viewer/Rotation.h"
#include "viewer/qt/PictLoad.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// The picture's drop shadow: 11 pixels wide, lightened by 10.
constexpr int PictShadowSize = 11;
constexpr int PictShadowLightening = 10;
// Zoom step of one wheel notch (mouse mode 2).
constexpr double WheelZoomStep = 0.2;

bool FileExists(const std::string& FileName) {
    std::error_code ec;
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

} // namespace

TMacPict::TMacPict(QWidget* Parent) : TMacEffect(Parent) {
    PictureAlign |= AlignFlag(mgpScale);
}

TMacPict::~TMacPict() {
    OwnPictInfo.reset();
    PictInfo = nullptr;
    ClearPicture(true);
    if (PictShadow)
        PictShadow->ReleaseMasks();
}

bool TMacPict::HasPicture() const {
    return PictBitmap && !PictBitmap->Empty();
}

// ---- Opening ------------------------------------------------------------

bool TMacPict::OpenPicture(const std::string& FileName) {
    // A missing file changes nothing: picture, record and wall stay.
    if (!FileExists(FileName))
        return false;

    PPictInfo fresh = nullptr;
    NewPictInfo(fresh);
    TPictInfoPtr holder(fresh);
    UpdatePictInfo(FileName, fresh, true);
    if (OwnPictInfo && OnChangePInfo)
        OnChangePInfo(this, OwnPictInfo.get(), fresh);
    PictInfo = nullptr;
    OwnPictInfo = std::move(holder);

    ClearPicture(false);
    PictInfo = OwnPictInfo.get();
    PictFileName = FileName;
    if (OnFeedMeCacheDir) {
        std::string cacheDir;
        PPictInfo info = PictInfo;
        OnFeedMeCacheDir(this, FileName, info, cacheDir);
    }

    // Always the picture's own size, whatever LoadPictSize says.
    SetView(nullptr, nullptr);
    int w = 0, h = 0;
    std::unique_ptr<TBitmap> loaded = LoadPictureFile(FileName, w, h);
    AnimatedGif = LastGifFrameCount > 1;

    const int kind = PictInfo->Rec.Kind;
    if (kind >= 1 && kind <= 3 && !PictInfo->InfoRead)
        UpdatePictInfo(FileName, PictInfo, true);
    if (loaded && FlameOnlyMode == 0) {
        const auto lw = std::uint16_t(loaded->Width()), lh = std::uint16_t(loaded->Height());
        if (PictInfo->Rec.Width != lw || PictInfo->Rec.Height != lh) {
            PictInfo->Rec.Width = lw;
            PictInfo->Rec.Height = lh;
            PictInfo->Modified = true;
        }
    }
    ZoomFactor = 1.0;

    if (loaded) {
        // A turn that cannot be made (no memory) leaves the picture as stored.
        OrientInPlace(loaded, PictOrientation(*PictInfo));
        AdoptScanBitmap(SourceScan, std::move(loaded));
    }
    if (PictInfo->ShotFileDate == 0) {
        std::uint32_t created = 0, written = 0;
        std::int64_t size = 0;
        if (GetFileDatesAndSize(FileName, created, written, size)) {
            PictInfo->ShotFileDate = created;
            PictInfo->UpdFileDate = written;
            PictInfo->FileSize = std::int32_t(std::min<std::int64_t>(size, INT32_MAX));
        }
    }
    PictInfoTexts(PictInfo, DateText, SizeText);
    ApplyTone();

    const bool shown = ShowLoaded();
    // An undecodable file leaves no picture: the next paint shows the
    // empty-state face.
    if (!shown)
        Invalidate();
    return shown;
}

bool TMacPict::ShowLoaded() {
    if (!SourceScan.Bmp || !PictInfo)
        return false;
    FScaler.Clear();
    FSharpScaler.Clear();
    FCropApplied = false;
    SetView(nullptr, nullptr);
    FreeScan(RotatedScan);

    const double angle = FreeAngleOf(*PictInfo);
    if (angle != 0) {
        if (std::unique_ptr<TBitmap> rotated = RotateBitmap(*SourceScan.Bmp, angle)) {
            AdoptScanBitmap(RotatedScan, std::move(rotated));
            SetView(RotatedScan.Bmp, nullptr);
        }
    } else if (SourceScan.Bmp->BitsPerPixel() == 24) {
        // The view shares the source instead of holding a 24-bit copy of
        // it: nothing draws into the view, and a camera photo's copy would
        // cost as much time as a good part of its decoding.
        SetView(SourceScan.Bmp, nullptr);
    } else {
        SetView(nullptr, CopyToBitmap24(SourceScan.Bmp));
    }
    if (!PictBitmap)
        return false;

    if (OnBeforeLoad)
        OnBeforeLoad(this, PictInfo);
    const TStoredCrop crop = StoredCropOf(*PictInfo);
    CropEnabled = crop.Enabled;
    CropRect = crop.Rect;
    CropRefWidth = crop.RefWidth;
    CropRefHeight = crop.RefHeight;
    if (CropApplies(crop)) {
        const TBitmap& base = RotatedScan.Bmp ? *RotatedScan.Bmp : *SourceScan.Bmp;
        SetView(nullptr, CropBitmap(base, CropSourceRect(crop, base.Width(), base.Height())));
        if (!PictBitmap)
            return false;
        FCropApplied = true;
    }

    PictureReady();
    if (FCropApplied)
        RecomposeAll();
    else
        Redraw();
    if (OnPictShown)
        OnPictShown(this, PictInfo, true);
    if (AnimatedGif && OnLoadAnimeGIF)
        OnLoadAnimeGIF(this);

    if (LoadPictSize == Lpt_ControlSize) {
        // The view keeps the pixels it shares with the source.
        if (ViewScan.Bmp == SourceScan.Bmp && !ViewScan.Owned)
            ViewScan.Owned = std::move(SourceScan.Owned);
        FreeScan(SourceScan);
    }
    return true;
}

void TMacPict::ClearPicture(bool FreeDisplay) {
    if (!FreeDisplay) {
        // A view that shares the source or the rotated copy takes its bitmap
        // over before those go.
        if (ViewScan.Bmp && !ViewScan.Owned) {
            if (ViewScan.Bmp == SourceScan.Bmp)
                ViewScan.Owned = std::move(SourceScan.Owned);
            else if (ViewScan.Bmp == RotatedScan.Bmp)
                ViewScan.Owned = std::move(RotatedScan.Owned);
        }
    } else {
        FScaler.Clear();
        FSharpScaler.Clear();
        SetView(nullptr, nullptr);
    }
    FreeScan(SourceScan);
    FreeScan(RotatedScan);
    FreeScan(ScanBase->WorkScan);
    FreeScan(ScanBase->BackScan);
    FCropApplied = false;
}

void TMacPict::AssignGraphic(const TBitmap* Graphic) {
    ClearPicture(true);
    std::unique_ptr<TBitmap> copy = CopyToBitmap24(Graphic);
    if (copy && !copy->Empty()) {
        AdoptScanBitmap(SourceScan, std::move(copy));
        SetView(SourceScan.Bmp, nullptr);
        PictureReady();
        Redraw();
    }
    Invalidate();
}

void TMacPict::RotateBy(double Angle) {
    if (!PictInfo)
        return;
    PictInfo->FreeAngle = std::int32_t(std::nearbyint(Angle * 10000.0));
    ShowLoaded();
}

bool TMacPict::ResetRotation() {
    if (!PictInfo)
        return false;
    PictInfo->FreeAngle = 0;
    PictInfo->Modified = true;
    return ShowLoaded();
}

// ---- The wall ---------------------------------------------------------

void TMacPict::AttachWall() {
    TMacEffect::AttachWall();
    // The picture is never shown larger than the wall, nor than the
    // screen when the control makes walls of its own size.
    int limitW = WallBitmap ? WallBitmap->Width() : 0;
    int limitH = WallBitmap ? WallBitmap->Height() : 0;
    if (!ExternalWall)
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            limitW = std::max(limitW, screen->size().width());
            limitH = std::max(limitH, screen->size().height());
        }
    FScaler.SetLimit(limitW, limitH);
    UpdateControlRect();
    if (PictShadow)
        PictShadow->ReleaseMasks();
    PictShadow = std::make_unique<TMacRectShadow>(PictShadowSize, PictShadowLightening);
    PictShadow->BindScan(&WallScan);
}

void TMacPict::SetWallBitmap(TBitmap* Bmp, const TRect& Rect, int Tag) {
    // The preview's viewer has no child controls to hand the wall on to.
    TMacEffect::SetWallBitmap(Bmp, Rect, Tag);
}

void TMacPict::UpdateControlRect() {
    ControlRect = Bounds(WallArea.Left, WallArea.Top, Width(), Height());
    InnerRect = ShrinkRect(ControlRect, FrameSpace.Left, FrameSpace.Top, FrameSpace.Right,
                           FrameSpace.Bottom);
    if (!WallBitmap)
        return;
    SetScanArea(WallScan, ControlRect.Left, ControlRect.Top, ControlRect.Width(),
                ControlRect.Height());
    if (HasPicture()) {
        FitPicture(PictBitmap->Width(), PictBitmap->Height());
        SetScanArea(ScanBase->WallView, PictRect.Left, PictRect.Top, PictRect.Width(),
                    PictRect.Height());
    }
}

void TMacPict::FitPicture(int W, int H) {
    if (W >= 1 && H >= 1 && FlameOnlyMode == 0)
        PictRect = FitPictRect(W, H, InnerRect, PictMargin);
}

void TMacPict::DrawPictureInWall(TBmpScan& Scan) {
    if (!WallBitmap || !Scan.Bmp || Scan.Bmp->Width() <= 0 || PanelMode)
        return;
    FitPicture(Scan.Bmp->Width(), Scan.Bmp->Height());
    // Out of memory for the scaled copy: this drawing step is skipped.
    if (const TBitmap* shown = FScaler.Get(*Scan.Bmp, PictRect.Width(), PictRect.Height()))
        CopyToWall(WallScan, *shown, PictRect.Left, PictRect.Top, ControlRect);
    SetScanArea(ScanBase->WallView, PictRect.Left, PictRect.Top, PictRect.Width(),
                PictRect.Height());
    if (OnBmpDrawn)
        OnBmpDrawn(this, ScanBase->WallView);
    DisplayScale = double(PictRect.Width()) / Scan.Bmp->Width();
}

void TMacPict::DrawPictureToWall() {
    DrawPictureInWall(ViewScan);
}

void TMacPict::PictureReady() {
    TMacEffect::PictureReady();
}

void TMacPict::ComposeWall(TBmpScan& Scan, int Part) {
    (void)Part; // every part: the print skin is not used
    if (!WallBitmap)
        return;
    FillWallRect(WallScan, ControlRect, ControlRect, ColorToRGB(BaseColor));
    const bool picture = Scan.Bmp && !Scan.Bmp->Empty() && !PanelMode;
    DrawPictureInWall(Scan);
    // No drop shadow without a picture: the rectangle of the last one may
    // be stale.
    TMacRectShadow* dropShadow =
        picture && PictShadow && PictShadowOn && PictInfo ? PictShadow.get() : nullptr;
    DrawWallShadows(WallScan, dropShadow, MacFrameShadow(), PictRect, InnerRect);
}

void TMacPict::Recompose(TBmpScan& Scan) {
    ComposeWall(Scan, cwAllParts);
}

void TMacPict::Resize() {
    if (ProtectRedraw)
        return;
    FollowPlacement();
    PrepareWall();
    UpdateControlRect();
    LayoutPaperDivisions(false);
    if (!PanelMode)
        Recompose(ViewScan);
    if (OnResize)
        OnResize();
}

void TMacPict::Redraw() {
    TMacEffect::Redraw();
}

void TMacPict::RecomposeAll() {
    Resize();
    Invalidate();
}

void TMacPict::RecomposeWall() {
    RecomposeAll();
}

// ---- Painting and input -------------------------------------------------

// Painting never composes: it copies what the composition left in the wall.
void TMacPict::DrawOn(TCanvas& Canvas, int X, int Y) {
    if (!HasPicture() || !WallBitmap) {
        DrawEmptyFace(Canvas, X, Y);
        return;
    }
    const TRect src =
        IntersectRects(ControlRect, Rect(0, 0, WallBitmap->Width(), WallBitmap->Height()));
    if (!src.IsEmpty())
        Canvas.CopyRect(Bounds(X + src.Left - ControlRect.Left, Y + src.Top - ControlRect.Top,
                               src.Width(), src.Height()),
                        *WallBitmap, src);
    DrawSharpPicture(Canvas, X, Y);
}

// The wall holds the photo at logical pixels. On a screen with more device
// pixels than logical ones, that copy would be enlarged and look soft, so
// the photo is drawn once more over its own rectangle at device pixels. The
// shadows and the panel stay those of the wall.
void TMacPict::DrawSharpPicture(TCanvas& Canvas, int X, int Y) {
    QPainter* painter = Canvas.Painter();
    if (!painter || !painter->device() || !ViewScan.Bmp || ViewScan.Bmp->Empty() || PanelMode)
        return;
    const qreal dpr = painter->device()->devicePixelRatioF();
    const TRect shown = IntersectRects(PictRect, ControlRect);
    if (dpr <= 1.0 || shown.IsEmpty())
        return;
    const int w = int(std::lround(PictRect.Width() * dpr));
    const int h = int(std::lround(PictRect.Height() * dpr));
    const TBitmap* sharp = FSharpScaler.Get(*ViewScan.Bmp, w, h);
    if (!sharp)
        return;
    QImage image = BitmapImageView(*sharp);
    image.setDevicePixelRatio(qreal(w) / PictRect.Width());
    painter->save();
    painter->setClipRect(QRect(X + shown.Left - ControlRect.Left, Y + shown.Top - ControlRect.Top,
                               shown.Width(), shown.Height()));
    painter->drawImage(
        QPointF(X + PictRect.Left - ControlRect.Left, Y + PictRect.Top - ControlRect.Top), image);
    painter->restore();
}

void TMacPict::MouseReleased(TMouseButton, TShiftState, int, int) {
    unsetCursor();
}

void TMacPict::wheelEvent(QWheelEvent* Event) {
    if (MouseMode != 2) {
        TMacEffect::wheelEvent(Event);
        return;
    }
    const double notches = Event->angleDelta().y() / 120.0;
    ZoomFactor = std::clamp(ZoomFactor + WheelZoomStep * notches, WheelZoomStep, MaxMagRatio);
    Event->accept();
}

// ---- The features left off ---------------------------------------------

void TMacPict::SetWallOrigin(int, int) {}
void TMacPict::MoveAndRecompose(TBmpScan& Scan, int, int) {
    Recompose(Scan);
}
void TMacPict::SetMinWindowMode(int Value) {
    MinWindowMode = Value;
}
bool TMacPict::DrawFrameOverlay(const TBitmap*) {
    return false;
}
void TMacPict::LayoutPaperDivisions(bool) {}
void TMacPict::SetNotShowDotLine(bool Value) {
    NotShowDotLine = Value;
}
bool TMacPict::SavePictureAs(const std::string&) {
    return false;
}
void TMacPict::SetPictShadowOn(bool Value) {
    PictShadowOn = Value;
}
void TMacPict::SetFrameSpaceRect(TBmpScan*, const TRect&) {}
void TMacPict::SetFrameSpace(TBmpScan*, int, int, int, int) {}
void TMacPict::StopAnimation() {
    StopTimer();
}
void TMacPict::SetVideoPlaying(bool) {}
void TMacPict::ShowVideoFrame(int) {}
void TMacPict::ExportSnapshot(bool) {}
bool TMacPict::SetPrintLayout(int) {
    return false;
}
void TMacPict::PrinterChanged() {}
void TMacPict::LeavePrintPreview() {}
void TMacPict::EnterPrintPreview() {}
void TMacPict::SetPaperDivisions(const TRect&, bool) {}
