// The picture viewer of the preview window: TMacEffect and TMacPict.
//
// The viewer never draws a picture straight onto the screen. It composes
// into a *wall*: a screen-sized 24-bit bitmap that the owner hands in
// (SetWallBitmap) and shares with sibling controls. The viewer owns the
// rectangle of the wall that lies under it in the parent (ControlRect,
// kept in step with its position), composes background, picture and
// shadows there (ComposeWall, WallCompose.h), and paints by copying that
// one rectangle. A translucent sibling reads the same wall to blend itself
// over the picture; OnBmpDrawn tells the owner when the wall has changed.
//
// Opening a file (TMacPict::OpenPicture):
//
//   JPEG:  file (or the bytes read ahead) --decode at the covering scale
//          (in strips on every core where it has restart markers),
//          orientation--> SourceScan (reduced, upright)
//          With PlaceholderFirst, a photo of PlaceholderMinPixels and more
//          shows its EXIF thumbnail first (ThumbnailPlaceholder): the open
//          returns once that is composed and painted, and the decode at the
//          covering scale runs on a worker; its picture replaces the
//          placeholder as a decode at a larger scale does.
//   HEIF, PNG, WebP: file --LoadPictureFile into the screen--> upright,
//          no larger than the preview can show --orientation--> SourceScan
//   other: file --LoadPictureFile--> own size --orientation--> SourceScan
//   then   --free rotation / view of the source--> ViewScan = PictBitmap
//          --crop--> FitPicture (on the view's size at full scale) -->
//          PictRect --TDisplayScaler--> wall
//
// A JPEG is decoded at the smallest reduced scale whose view still covers
// twice the fitted size in device pixels (ReducedDecode.h). Its compressed
// bytes are not kept: a window grown past what the view covers (a larger
// window, a denser screen) reads the file again, unchanged since the open,
// and decodes it at a larger scale. That runs on a worker thread; until it
// is done the current view is shown scaled up.
// Other formats are decoded once per open at their own size. A resize
// otherwise only re-fits and scales the view again (from the scaler's
// reduced copy for a large picture); repaints and unchanged sizes never
// scale. PictSize, the fit and DisplayScale always refer to the picture at
// full scale, whatever scale the view was decoded at.
//
// On a screen with more device pixels than logical ones, painting draws the
// photo once more at device pixels over its place, shaded like the wall's
// copy (TSharpPicture).
//
// Zooming, selections, cropping by mouse, print layout and paper division,
// masks and composition, video, histograms, tone effects, date stamps,
// frame overlays and dragging the picture out are features of the class
// that this program leaves off: their operations exist in their slots and
// their properties are stored, and at their default values they do
// nothing.
#pragma once

#include "controls/MacShadow.h"
#include "exif/PictInfo.h"
#include "platform/MaskImage.h"
#include "platform/TJPEGImage.h"
#include "viewer/ReadAhead.h"
#include "viewer/ReducedDecode.h"
#include "viewer/WallCompose.h"
#include "viewer/qt/MacGraphic.h"

#include <QFutureWatcher>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSize>
#include <QWheelEvent>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum TCtrlMaxSize { Esm_None, Esm_Screen, Esm_Value };
enum TPictureEffect {
    Eft_None,
    Eft_Invert,
    Eft_AntiAlias,
    Eft_GrayScale,
    Eft_Emboss,
    Eft_ColorNoise,
    Eft_MonoNoise,
    Eft_Contrast,
    Eft_Lightness,
    Eft_Darkness,
    Eft_Saturation,
    Eft_SplitBlur,
    Eft_GaussianBlur,
    Eft_Tile,
    Eft_Trace,
    Eft_Solorize,
    Eft_Posterize,
    Eft_SmoothResize,
    Eft_AlphaBlend,
    Eft_Rotate,
    Eft_Brightness,
    Eft_RGB,
    Eft_Gamma,
    Eft_Unsharp,
    Eft_ToneCurve
};
enum TFitPrintType { Prn_NoBias, Prn_Bias, Prn_Measure, Prn_Frame };
enum THistGramType {
    CHT_NONE,
    CHT_WHITE,
    CHT_RGB,
    CHT_ALL,
    CHT_ALLMERGE,
    CHT_RED,
    CHT_GREEN,
    CHT_BLUE
};
enum THistAtWhere { CHT_TOPLEFT, CHT_BOTLEFT, CHT_TOPRIGHT, CHT_BOTRIGHT };

// Margins of the print layout (stored only).
struct TRectBias {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

// The scan records the viewer shares with its effect routines. WallView
// covers the wall, with the picture's rectangle as its working area after
// each drawing.
class TScanBase {
public:
    TBmpScan WorkScan;
    TBmpScan WallView;
    TBmpScan BackScan;
};

// Events. Sender is the viewer.
using TMpOnBmpDrawn = std::function<void(TMacGraphic* Sender, TBmpScan& Bsp)>;
using TMpOnPictShown = std::function<void(TMacGraphic* Sender, PPictInfo& PInfo, bool Success)>;
using TMpOnBeforeLoad = std::function<void(TMacGraphic* Sender, PPictInfo& PInfo)>;
using TMeOnCopyBaseBmp = std::function<void(TMacGraphic* Sender, bool Flag)>;
using TMpOnChangePInfo = std::function<void(TMacGraphic* Sender, PPictInfo Prev, PPictInfo New)>;
using TMPGetCacheDir = std::function<void(TMacGraphic* Sender, const std::string& AFileName,
                                          PPictInfo& APInfo, std::string& CacheDir)>;

class TMacEffect : public TMacGraphic {
public:
    explicit TMacEffect(QWidget* Parent = nullptr);
    ~TMacEffect() override;

    // ---- State ----
    TBmpScan SourceScan;  // the picture as loaded and turned upright; owned
    TBmpScan RotatedScan; // the freely rotated picture, only with an angle; owned
    TBmpScan ViewScan;    // the picture as displayed: its bitmap is PictBitmap
    TBmpScan WallScan;    // the wall; working area = the control's rectangle
    std::unique_ptr<TScanBase> ScanBase;
    // The wall: the owner's (ExternalWall) or, without one, the control's
    // own (made by PrepareWall).
    TBitmap* WallBitmap = nullptr;
    // The owner's wall as handed to SetWallBitmap; never freed or resized
    // here.
    TBitmap* ExternalWall = nullptr;
    // The control's rectangle within the wall as last applied.
    TRect WallArea;
    int WallTag = 0; // stored only
    // The current picture's record; not owned.
    PPictInfo PictInfo = nullptr;

    // ---- Properties ----
    TColor ShadowColor = 0xFFFFFF;
    bool ImposeDate = false;
    bool HistGramOn = false;
    THistGramType HistGramType = CHT_WHITE;
    THistAtWhere HistAtWhere = CHT_TOPLEFT;
    bool HistVertical = true;
    int HistSize = 1;
    // 0: plain viewing; 2: the mouse wheel zooms (TMacPict).
    int MouseMode = 0;
    TPictureEffect PictureEffect = Eft_None;
    int PictureEffectAmount = 5;
    // Size of the control's own wall (no effect while an external wall is set).
    TCtrlMaxSize CtrlMaxSize = Esm_None;
    int CtrlMaxWidth = 1280;
    int CtrlMaxHeight = 1024;
    // The control draws into a sibling panel's face instead of a wall.
    bool PanelMode = false;
    // Resize composes nothing while set.
    bool ProtectRedraw = false;
    std::string TempFolder; // drag-out of the picture; empty: off

    TMeOnCopyBaseBmp OnCopyBaseBmp;
    std::function<void()> OnResize;

    // ---- Virtual operations, in slot order ----
    // Makes the control's own wall when there is no external one.
    virtual void PrepareWall();
    // The view attached, the wall prepared, the picture drawn into it.
    virtual void PictureReady();
    // WallScan and WallView attached to WallBitmap.
    virtual void AttachWall();
    virtual void RenderToWork();
    virtual void DrawPictureTo(TBmpScan& Scan);
    virtual void ApplyTone();
    virtual void SetInnerShadowColor(TColor Value);
    virtual void SetInnerShadowOn(bool Value);
    virtual void SetImposeDate(bool Value);
    virtual void DecoratePicture(TBmpScan& Scan);
    virtual void DrawPictureToWall();
    // Bmp: the owner's wall (nullptr only stores Tag); Rect: the control's
    // rectangle in it, applied with SetWallArea.
    virtual void SetWallBitmap(TBitmap* Bmp, const TRect& Rect, int Tag);
    // R ∩ the wall becomes WallArea and the working area of WallScan and
    // WallView; nothing when that is empty or unchanged.
    virtual void SetWallArea(const TRect& R);
    virtual void GetRubberRect(TRect& R);
    virtual void LoadFromPicture(const TPicture* Value);
    virtual bool SetBackgroundGraphic(const TBitmap* Graphic);
    // Composes and shows at once.
    virtual void Redraw();
    virtual bool LoadBackgroundFile(const std::string& FileName, int Mode, bool Keep);
    virtual void BlendWork(int Amount);
    virtual void RotateBy(double Angle);
    virtual bool ApplyEffectStep(int Step);
    virtual bool ResetRotation();
    virtual void RebuildEffects();
    virtual void RefreshEffects();
    virtual bool LoadWithOrientation(const std::string& FileName, int Code);

    // Overrides of TMacGraphic.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void TimerTick() override;
    void MouseMoved(TShiftState Shift, int X, int Y) override;
    void MousePressed(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DrawOn(TCanvas& Canvas, int X, int Y) override;
    void AssignGraphic(const TBitmap* Graphic) override;
    void PictureChanged() override;
    bool OpenPicture(const std::string& FileName) override;

protected:
    void Resize() override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // The control's place in the parent applied to the wall (external wall
    // only); true when WallArea changed.
    bool FollowPlacement();
    // The view replaced: ViewScan and PictBitmap follow Bmp (owned when
    // Owned is set, else a bitmap someone else keeps).
    void SetView(TBitmap* Bmp, std::unique_ptr<TBitmap> Owned);

private:
    std::unique_ptr<TBitmap> FOwnWall;
    QSize FComposedSize; // the size of the last resize event
};

class TMacPict : public TMacEffect {
public:
    explicit TMacPict(QWidget* Parent = nullptr);
    ~TMacPict() override;

    // ---- State ----
    TPictInfoPtr OwnPictInfo; // the record made by OpenPicture
    std::unique_ptr<TMacRectShadow> PictShadow;
    TRect ControlRect;      // the control's rectangle in wall coordinates
    TFrameSpace FrameSpace; // 0 in this program
    TRect InnerRect;        // ControlRect shrunk by FrameSpace
    TRect PictRect;         // where the picture is drawn in the wall
    double DisplayScale = 1.0;
    double ZoomFactor = 1.0;
    bool AnimatedGif = false;
    bool CropEnabled = false;
    TRect CropRect;
    int CropRefWidth = 0;
    int CropRefHeight = 0;
    // "yy/mm/dd hh:mm" and "%d KB" of the record, for the date frame.
    std::string DateText;
    std::string SizeText;

    // ---- Properties ----
    TFlameSpace PictMargin; // between InnerRect and the fitting area
    TColor BaseColor = clWhite;
    bool PictShadowOn = true;
    double MaxMagRatio = 64.0;
    // Both settings scale with the area-averaging resampler.
    bool EnableSmoothResize = false;
    TColor InnerShadowColor = 0;
    bool InnerShadowOn = false;
    int LimitToneTime = 2000;
    bool UseOpenGL = false;
    bool AlphaLoad = false;
    bool ZoomerLoad = false;
    int AlphaLoadStep = 40;
    int VideoFrameNumber = 100;
    int VideoWaitCount = 0;
    // A large JPEG is opened with its thumbnail as a placeholder, its sharp
    // picture decoded on a worker (the preview window's way: the click
    // answers within a frame). Off: every open decodes before it returns.
    bool PlaceholderFirst = false;
    TFitPrintType FitPrintType = Prn_NoBias;
    TRectBias FitPrintMargin;
    TRectBias FitPaperBias;
    int FlameAlpha = 255;
    int FlameOnlyMode = 0;
    int FlameOnlyWd = 0;
    int FlameOnlyHt = 0;
    int DivXNum = 2;
    int DivYNum = 2;
    int MinWindowMode = 0;
    int ShowDateFrame = 0;
    bool NotShowDotLine = false;
    bool SelectMode = false;
    int Language = 0;

    TMpOnBmpDrawn OnBmpDrawn;
    TMpOnPictShown OnPictShown;
    TMpOnBeforeLoad OnBeforeLoad;
    TMpOnBeforeLoad OnAfterLoad;
    TMpOnChangePInfo OnChangePInfo;
    TMPGetCacheDir OnFeedMeCacheDir;
    std::function<void(TMacGraphic* Sender)> OnLoadAnimeGIF;

    // Shows the loaded source: the view rebuilt (rotation, crop), fitted,
    // composed and painted. False without a source or record.
    bool ShowLoaded();
    // The scaler of the displayed picture (for tests and the benchmark).
    const TDisplayScaler& DisplayScaler() const { return FScaler; }
    // The photo at device pixels of the last paint on a dense screen.
    const TSharpPicture& SharpPicture() const { return FSharp; }

    // The scale the current JPEG is decoded at; full for other pictures.
    TJpegScale DecodedScale() const { return FDecodedScale; }
    // True while a decode at a larger scale runs (the view no longer
    // covers DecodeTarget of the fitted size, or a placeholder is shown);
    // the view is replaced when it is done.
    bool RedecodePending() const { return FPendingScale.Num != 0; }
    // True while the view is a placeholder for the photo's own picture.
    bool ShowsPlaceholder() const { return FJpeg && FDecodedScale == PlaceholderScale; }
    // The view's size at full scale: what is fitted into the control.
    TViewSize FullViewSize() const { return FFullView; }
    // Starts reading a JPEG file's bytes for a coming OpenPicture of it
    // (the photo a step would show next). One file ahead: a later call
    // drops what an earlier one read. Other formats are not read ahead.
    void ReadAhead(const std::string& FileName);
    const TReadAhead& ReadAheadState() const { return FReadAhead; }

    // ---- Virtual operations, in slot order ----
    virtual void SetWallOrigin(int X, int Y);
    // ComposeWall with every part.
    virtual void Recompose(TBmpScan& Scan);
    // The scan's bitmap fitted into the wall, OnBmpDrawn.
    virtual void DrawPictureInWall(TBmpScan& Scan);
    virtual void MoveAndRecompose(TBmpScan& Scan, int X, int Y);
    // ControlRect, InnerRect and the working areas from WallArea and the
    // control's size.
    virtual void UpdateControlRect();
    // PictRect for a W x H displayed bitmap.
    virtual void FitPicture(int W, int H);
    virtual void SetMinWindowMode(int Value);
    virtual bool DrawFrameOverlay(const TBitmap* Frame);
    virtual void LayoutPaperDivisions(bool DoRedraw);
    virtual void SetNotShowDotLine(bool Value);
    virtual bool SavePictureAs(const std::string& FileName);
    virtual void SetPictShadowOn(bool Value);
    // Drops the state of the current picture; the view too with
    // FreeDisplay.
    virtual void ClearPicture(bool FreeDisplay);
    virtual void SetFrameSpaceRect(TBmpScan* Scan, const TRect& R);
    virtual void SetFrameSpace(TBmpScan* Scan, int Left, int Top, int Right, int Bottom);
    virtual void StopAnimation();
    virtual void RecomposeWall();
    // Composes and invalidates.
    virtual void RecomposeAll();
    virtual void SetVideoPlaying(bool Playing);
    virtual void ShowVideoFrame(int Index);
    virtual void ExportSnapshot(bool Flag);
    virtual bool SetPrintLayout(int Layout);
    virtual void PrinterChanged();
    // Background, picture (OnBmpDrawn), drop and frame shadows into the
    // wall. Part: the parts to compose (cwAllParts).
    virtual void ComposeWall(TBmpScan& Scan, int Part);
    virtual void LeavePrintPreview();
    virtual void EnterPrintPreview();
    virtual void SetPaperDivisions(const TRect& R, bool DoRedraw);

    static constexpr int cwAllParts = 0xFF;

    // Overrides.
    bool OpenPicture(const std::string& FileName) override;
    void PictureReady() override;
    void AttachWall() override;
    void DrawPictureToWall() override;
    void SetWallBitmap(TBitmap* Bmp, const TRect& Rect, int Tag) override;
    void Redraw() override;
    void RotateBy(double Angle) override;
    bool ResetRotation() override;
    void AssignGraphic(const TBitmap* Graphic) override;
    void DrawOn(TCanvas& Canvas, int X, int Y) override;
    void DrawSharpPicture(TCanvas& Canvas, int X, int Y);
    void MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
    void Resize() override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    // What a decode at a larger scale hands back.
    struct TRedecoded {
        unsigned Load = 0; // FLoadCount when it was asked for
        TJpegScale Scale;
        std::shared_ptr<TBitmap> Source; // upright; nullptr when it failed
    };

    bool HasPicture() const;
    // The view from the source: rotated, a view of the source, or a
    // 24-bit copy; then the stored crop. False when no view could be made.
    bool BuildView();
    // FFullView and PictSize from the view just built.
    void NoteFullView();
    // The size a scan is fitted at: the full view for the view itself.
    TViewSize FittedSizeOf(const TBmpScan& Scan) const;
    // Lpt_ControlSize: the source is freed once the view is shown.
    void DropSourceIfAsked();
    // Decodes again at a larger scale when the view no longer covers
    // DecodeTarget of PictRect at Ratio device pixels to one.
    void RequestSharperDecode(double Ratio);
    // Decodes Jpeg (nullptr: the open file read again, while unchanged) at
    // Scale on a worker, on every core; FPendingScale becomes Scale.
    void StartDecode(std::shared_ptr<const TJPEGImage> Jpeg, TJpegScale Scale, int Orientation);
    void RedecodeFinished();

    bool FCropApplied = false;
    TDisplayScaler FScaler;
    TSharpPicture FSharp; // the photo at device pixels, for dense screens
    // The open JPEG, for decoding it again at a larger scale.
    struct TJpegFile {
        std::string FileName;
        TFileStamp Stamp; // as it was opened: a changed file is not read again
        int Width = 0;    // the photo's own size
        int Height = 0;
        bool Changed = false; // found changed when read again
    };
    std::optional<TJpegFile> FJpeg;
    TJpegScale FDecodedScale;
    TJpegScale FPendingScale{0, 1}; // Num 0: none
    TViewSize FFullView;
    // The own size of a HEIF, PNG or WebP picture decoded smaller than it
    // is (0 x 0: none), for FFullView as the JPEG's own size is.
    TViewSize FReducedFrom;
    unsigned FLoadCount = 0; // counts opens and clears: stale decodes are dropped
    QFutureWatcher<TRedecoded>* FRedecodeWatcher = nullptr; // a child
    TReadAhead FReadAhead;
};
