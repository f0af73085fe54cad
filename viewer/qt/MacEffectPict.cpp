// TMacPict: opening a file, fitting and composing the wall, painting.
#include "viewer/qt/MacEffect.h"

#include "exif/ImageDates.h"
#include "platform/JpegStrips.h"
#include "platform/qt/SysColors.h"
#include "util/MyFileUty.h"
#include "viewer/Orientation.h"
#include "viewer/Rotation.h"
#include "viewer/qt/PictLoad.h"
#include "viewer/qt/PictureMark.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPromise>
#include <QScreen>
#include <QThreadPool>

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
// The picture mark of a photo that does not decode.
constexpr int PictureMarkWidth = 320;
constexpr int PictureMarkHeight = 240;

bool FileExists(const std::string& FileName) {
    std::error_code ec;
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

} // namespace

TMacPict::TMacPict(QWidget* Parent) : TMacEffect(Parent) {
    PictureAlign |= AlignFlag(mgpScale);
    FRedecodeWatcher = new QFutureWatcher<TRedecoded>(this);
    connect(FRedecodeWatcher, &QFutureWatcherBase::finished, this, [this] { RedecodeFinished(); });
}

TMacPict::~TMacPict() {
    // A decode still running finishes on its own: it holds its bytes, and
    // its result goes nowhere once the watcher is gone.
    delete FRedecodeWatcher;
    FRedecodeWatcher = nullptr;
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
    // Orientation and camera values come from every EXIF JPEG, thumbnail or
    // not: the main window may list such photos, and a photo the thumbnail mode
    // accepts reads the same either way.
    UpdatePictInfo(FileName, fresh, true, TExifMode::AllExif);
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

    // Every other format at the picture's own size, whatever LoadPictSize
    // says; a JPEG at the scale it is shown at.
    SetView(nullptr, nullptr);
    int w = 0, h = 0;
    std::unique_ptr<TBitmap> loaded;
    // A placeholder shown: the decode that replaces it.
    std::shared_ptr<TJPEGImage> sharpJpeg;
    TJpegScale sharpScale;
    int sharpOrientation = 1;
    if (HasJpegExtension(FileName)) {
        LastGifFrameCount = 0;
        auto jpeg = std::make_shared<TJPEGImage>();
        TJpegFile file{FileName, {}, 0, 0, false};
        if (LoadJpegFile(FileName, &FReadAhead, *jpeg, &file.Stamp)) {
            const TViewEdits edits = ViewEditsOf(*PictInfo);
            const TViewSize full = ViewSizeOf(jpeg->Width(), jpeg->Height(), edits);
            UpdateControlRect();
            const TRect fit = FitPictRect(std::max(1, full.Width), std::max(1, full.Height),
                                          InnerRect, PictMargin);
            const TJpegScale scale = DecodeScaleFor(jpeg->Width(), jpeg->Height(), fit.Width(),
                                                    fit.Height(), devicePixelRatioF(), edits);
            TJpegScale shownScale = scale;
            if (PlaceholderFirst &&
                std::int64_t(jpeg->Width()) * jpeg->Height() >= PlaceholderMinPixels)
                loaded = ThumbnailPlaceholder(jpeg->Data(), jpeg->Width(), jpeg->Height(),
                                              edits.Orientation);
            if (loaded) {
                shownScale = PlaceholderScale;
                sharpJpeg = jpeg;
                sharpScale = scale;
                sharpOrientation = edits.Orientation;
            } else {
                // A turn that cannot be made (no memory) leaves the picture
                // as stored.
                loaded = DecodeUpright(*jpeg, scale, edits.Orientation, DecodeCores());
            }
            if (loaded) {
                w = file.Width = jpeg->Width();
                h = file.Height = jpeg->Height();
                FDecodedScale = shownScale;
                FJpeg = std::move(file);
                // Asked for before the view is fitted, so the fit asks for
                // no decode of its own.
                if (sharpJpeg)
                    FPendingScale = sharpScale;
            }
        }
        // The compressed bytes go here: a larger scale reads the file again.
    } else if (IsImagePath(FileName)) {
        // A HEIF, PNG or WebP photo is decoded no larger than the screen in
        // device pixels, the largest the preview grows to: never decoded
        // again on a resize. One that does not decode shows the picture mark
        // with its panel.
        const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
        const QSize screenSize = where ? where->size() : QSize(Width(), Height());
        const TViewSize box =
            DeviceSize(screenSize.width(), screenSize.height(), devicePixelRatioF());
        w = box.Width;
        h = box.Height;
        loaded = LoadPictureFile(FileName, w, h);
        if (loaded && (loaded->Width() < w || loaded->Height() < h))
            FReducedFrom = {w, h};
        if (!loaded) {
            loaded = PictureMarkBitmap(PictureMarkWidth, PictureMarkHeight);
            w = h = 0;
        }
    } else {
        loaded = LoadPictureFile(FileName, w, h);
    }
    AnimatedGif = LastGifFrameCount > 1;

    const int kind = PictInfo->Rec.Kind;
    if (kind >= 1 && kind <= 3 && !PictInfo->InfoRead)
        UpdatePictInfo(FileName, PictInfo, true, TExifMode::AllExif);
    if (loaded && w > 0 && h > 0 && FlameOnlyMode == 0) {
        // The picture's own size, not the size it was decoded at.
        const auto lw = std::uint16_t(w), lh = std::uint16_t(h);
        if (PictInfo->Rec.Width != lw || PictInfo->Rec.Height != lh) {
            PictInfo->Rec.Width = lw;
            PictInfo->Rec.Height = lh;
            PictInfo->Modified = true;
        }
    }
    ZoomFactor = 1.0;

    if (loaded) {
        if (!FJpeg)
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
    if (!shown) {
        FPendingScale = {0, 1};
        Invalidate();
    } else if (sharpJpeg) {
        StartDecode(std::move(sharpJpeg), sharpScale, sharpOrientation);
    }
    return shown;
}

bool TMacPict::BuildView() {
    FScaler.Clear();
    FSharp.Clear();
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
    if (!PictBitmap) {
        NoteFullView();
        return false;
    }

    if (OnBeforeLoad)
        OnBeforeLoad(this, PictInfo);
    const TStoredCrop crop = StoredCropOf(*PictInfo);
    CropEnabled = crop.Enabled;
    CropRect = crop.Rect;
    CropRefWidth = crop.RefWidth;
    CropRefHeight = crop.RefHeight;
    if (CropApplies(crop)) {
        // On a reduced picture the rectangle maps onto the reduced size.
        const TBitmap& base = RotatedScan.Bmp ? *RotatedScan.Bmp : *SourceScan.Bmp;
        SetView(nullptr, CropBitmap(base, CropSourceRect(crop, base.Width(), base.Height())));
        if (!PictBitmap) {
            NoteFullView();
            return false;
        }
        FCropApplied = true;
    }
    NoteFullView();
    return true;
}

void TMacPict::NoteFullView() {
    if (!PictBitmap)
        FFullView = {};
    else if (FJpeg && !FDecodedScale.Full() && PictInfo)
        FFullView = ViewSizeOf(FJpeg->Width, FJpeg->Height, ViewEditsOf(*PictInfo));
    else if (FReducedFrom.Width > 0 && PictInfo)
        FFullView = ViewSizeOf(FReducedFrom.Width, FReducedFrom.Height, ViewEditsOf(*PictInfo));
    else
        FFullView = {PictBitmap->Width(), PictBitmap->Height()};
    PictSize = PictBitmap ? Rect(0, 0, FFullView.Width, FFullView.Height) : TRect{};
}

TViewSize TMacPict::FittedSizeOf(const TBmpScan& Scan) const {
    if (&Scan == &ViewScan && Scan.Bmp == PictBitmap)
        return FFullView;
    return Scan.Bmp ? TViewSize{Scan.Bmp->Width(), Scan.Bmp->Height()} : TViewSize{};
}

void TMacPict::DropSourceIfAsked() {
    if (LoadPictSize != Lpt_ControlSize)
        return;
    // The view keeps the pixels it shares with the source.
    if (ViewScan.Bmp == SourceScan.Bmp && !ViewScan.Owned)
        ViewScan.Owned = std::move(SourceScan.Owned);
    FreeScan(SourceScan);
}

bool TMacPict::ShowLoaded() {
    if (!SourceScan.Bmp || !PictInfo)
        return false;
    if (!BuildView())
        return false;

    PictureReady();
    if (FCropApplied)
        RecomposeAll();
    else
        Redraw();
    if (OnPictShown)
        OnPictShown(this, PictInfo, true);
    if (AnimatedGif && OnLoadAnimeGIF)
        OnLoadAnimeGIF(this);
    DropSourceIfAsked();
    return true;
}

// ---- Decoding again at a larger scale -------------------------------------

void TMacPict::RequestSharperDecode(double Ratio) {
    if (!FJpeg || FJpeg->Changed || FDecodedScale.Full() || !PictInfo || !HasPicture() ||
        PictRect.IsEmpty())
        return;
    const TViewSize need = DecodeTarget(PictRect.Width(), PictRect.Height(), Ratio);
    if (Covers(PictBitmap->Width(), PictBitmap->Height(), need.Width, need.Height))
        return;
    const TViewEdits edits = ViewEditsOf(*PictInfo);
    const TJpegScale scale =
        CoveringScale(FJpeg->Width, FJpeg->Height, edits, need.Width, need.Height);
    if (!scale.Above(FDecodedScale) || (RedecodePending() && !scale.Above(FPendingScale)))
        return;
    StartDecode(nullptr, scale, edits.Orientation);
}

void TMacPict::StartDecode(std::shared_ptr<const TJPEGImage> Jpeg, TJpegScale Scale,
                           int Orientation) {
    if (!FJpeg)
        return;
    FPendingScale = Scale;
    // The worker holds what it needs (the bytes or the file, the scale, the
    // turn); a newer request replaces the watcher's future, and a result
    // that arrives after another open or a clear is dropped by its load
    // count.
    auto promise = std::make_shared<QPromise<TRedecoded>>();
    FRedecodeWatcher->setFuture(promise->future());
    promise->start();
    const TJpegFile file = *FJpeg;
    const unsigned load = FLoadCount;
    QThreadPool::globalInstance()->start([promise, Jpeg, file, Scale, Orientation, load] {
        TRedecoded result;
        result.Load = load;
        result.Scale = Scale;
        try {
            if (Jpeg) {
                result.Source = DecodeUpright(*Jpeg, Scale, Orientation, DecodeCores());
            } else {
                TJPEGImage jpeg;
                if (ReloadJpegFile(file.FileName, file.Stamp, jpeg))
                    result.Source = DecodeUpright(jpeg, Scale, Orientation, DecodeCores());
            }
        } catch (const std::exception&) {
            result.Source.reset();
        }
        promise->addResult(result);
        promise->finish();
    });
}

void TMacPict::RedecodeFinished() {
    const QFuture<TRedecoded> future = FRedecodeWatcher->future();
    if (future.resultCount() < 1)
        return;
    const TRedecoded result = future.result();
    if (result.Load != FLoadCount || !(result.Scale == FPendingScale))
        return;
    FPendingScale = {0, 1};
    if (!FJpeg || !PictInfo)
        return;
    if (!result.Source) {
        // The file changed or went since it was opened (or did not decode
        // again): the view stays as it is, and no larger scale is tried.
        FJpeg->Changed = true;
        return;
    }
    std::unique_ptr<TBitmap> source;
    try {
        source = std::make_unique<TBitmap>(std::move(*result.Source));
    } catch (const std::bad_alloc&) {
        return;
    }
    // The sharper source replaces the old one and everything made from it.
    SetView(nullptr, nullptr);
    FreeScan(RotatedScan);
    FreeScan(SourceScan);
    AdoptScanBitmap(SourceScan, std::move(source));
    FDecodedScale = result.Scale;
    if (!BuildView()) {
        Invalidate();
        return;
    }
    RecomposeAll();
    DropSourceIfAsked();
}

void TMacPict::ReadAhead(const std::string& FileName) {
    if (HasJpegExtension(FileName))
        FReadAhead.Start(FileName);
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
        FSharp.Clear();
        SetView(nullptr, nullptr);
        FFullView = {};
    }
    FJpeg.reset();
    FReducedFrom = {};
    FDecodedScale = {};
    FPendingScale = {0, 1};
    ++FLoadCount;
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
        NoteFullView();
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
        FitPicture(FFullView.Width, FFullView.Height);
        SetScanArea(ScanBase->WallView, PictRect.Left, PictRect.Top, PictRect.Width(),
                    PictRect.Height());
        RequestSharperDecode(devicePixelRatioF());
    }
}

void TMacPict::FitPicture(int W, int H) {
    if (W >= 1 && H >= 1 && FlameOnlyMode == 0)
        PictRect = FitPictRect(W, H, InnerRect, PictMargin);
}

void TMacPict::DrawPictureInWall(TBmpScan& Scan) {
    if (!WallBitmap || !Scan.Bmp || Scan.Bmp->Width() <= 0 || PanelMode)
        return;
    const TViewSize fitted = FittedSizeOf(Scan);
    FitPicture(fitted.Width, fitted.Height);
    // Out of memory for the scaled copy: this drawing step is skipped.
    if (const TBitmap* shown = FScaler.Get(*Scan.Bmp, PictRect.Width(), PictRect.Height()))
        CopyToWall(WallScan, *shown, PictRect.Left, PictRect.Top, ControlRect);
    SetScanArea(ScanBase->WallView, PictRect.Left, PictRect.Top, PictRect.Width(),
                PictRect.Height());
    if (OnBmpDrawn)
        OnBmpDrawn(this, ScanBase->WallView);
    DisplayScale = fitted.Width > 0 ? double(PictRect.Width()) / fitted.Width : 1.0;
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
// the photo is drawn once more over its own rectangle at device pixels,
// shaded by the wall's shadows as the wall's copy is. A view that does not
// cover the device size asks for a sharper decode; until it arrives the
// view is drawn enlarged.
void TMacPict::DrawSharpPicture(TCanvas& Canvas, int X, int Y) {
    QPainter* painter = Canvas.Painter();
    if (!painter || !painter->device() || !ViewScan.Bmp || ViewScan.Bmp->Empty() || PanelMode ||
        !WallBitmap)
        return;
    const qreal dpr = painter->device()->devicePixelRatioF();
    const TRect shown = IntersectRects(PictRect, ControlRect);
    if (dpr <= 1.0 || shown.IsEmpty())
        return;
    RequestSharperDecode(dpr);
    const TViewSize device = DeviceSize(PictRect.Width(), PictRect.Height(), dpr);
    const TRect wall = Rect(0, 0, WallBitmap->Width(), WallBitmap->Height());
    const TViewSize limit = DeviceSize(wall.Width(), wall.Height(), dpr);
    FSharp.SetLimit(limit.Width, limit.Height);
    TMacRectShadow* drop = PictShadow && PictShadowOn && PictInfo ? PictShadow.get() : nullptr;
    const TBitmap* sharp = FSharp.Get(*ViewScan.Bmp, device.Width, device.Height, PictRect,
                                      InnerRect, wall, drop, MacFrameShadow());
    if (!sharp)
        return;
    const QImage image = BitmapImageView(*sharp);
    painter->save();
    painter->setClipRect(QRect(X + shown.Left - ControlRect.Left, Y + shown.Top - ControlRect.Top,
                               shown.Width(), shown.Height()));
    painter->drawImage(QRectF(X + PictRect.Left - ControlRect.Left,
                              Y + PictRect.Top - ControlRect.Top, PictRect.Width(),
                              PictRect.Height()),
                       image, QRectF(0, 0, image.width(), image.height()));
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
