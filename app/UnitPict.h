// The preview window: the main window's current photo fitted into the
// window, with a translucent information panel over its top-left corner that
// lists the photo's EXIF summary (fifteen field names beside fifteen values;
// a video's seven: its dates, size, running time, maker and model).
//
//   +-- TFrmPict --------------------------------------------+
//   |+- PnlAlphaMsg (275 x 201) -+                           |
//   || LbExifHeader | VLbExifText |        MacPict1           |
//   ||  86 wide     |  174 wide   |   (fills the window: the  |
//   |+----------------------------+    photo with a margin    |
//   |                                   and a drop shadow)    |
//   +--------------------------------------------------------+
//
// The viewer and the panel share one screen-sized 24-bit bitmap, FBackBmp
// (the wall): the viewer composes the photo into the part that lies under
// it, the panel blends its face over the part that lies under the panel.
// Both sit at the window's origin, so a window point is the same point of
// the wall for both.
//
// The panel slides in whenever a photo is shown and when the mouse moves
// into its rectangle while it is hidden, holds five seconds, and slides out
// unless the mouse is over it; leaving it hides it. A left click on the photo
// steps to the next row of the main window's list, a right click to the
// previous one (the main window wraps around and shows the row here again).
//
// The keys of a viewer: Left / PageUp step to the previous row, Right /
// PageDown to the next, Home and End to the first and the last; Esc closes
// the window, F11 shows it full screen (and back), Space shows or hides the
// panel.
//
// Closing the window only hides it; the main window owns it and destroys it
// with itself.
#pragma once

#include "app/Unit1.h"
#include "platform/TBitmap.h"
#include "platform/Types.h"
#include "platform/qt/VirtualKeys.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class TMacAlphaPanel;
class TMacPict;
class TShadowLabel;

// Client size of the window as designed (a 465 x 461 frame less its borders
// and title bar).
constexpr int FrmPictClientWidth = 457;
constexpr int FrmPictClientHeight = 427;
// Frame width the placement assumes while the window has no frame yet.
constexpr int FrmPictDesignWidth = 465;
// The information panel at the window's top-left corner.
constexpr int PnlAlphaMsgWidth = 275;
constexpr int PnlAlphaMsgHeight = 201;
// Gap between the main window and the preview.
constexpr int FrmPictGap = 4;

// Top-left of the preview's frame when it opens: beside the main window's
// right edge (MainFrame: its frame rectangle), or, when the preview would
// pass the screen's right edge, beside its left edge, and never left of the
// screen. Screen is the rectangle of the main window's screen.
QPoint PlacePreview(const QRect& MainFrame, int PreviewWidth, const QRect& Screen);

class TFrmPict : public QWidget, public TPreviewWindow {
public:
    using TStepItem = std::function<void(int Direction)>;
    // The Directions of StepItem beyond -1 and +1: to the first and the
    // last row.
    static constexpr int StepFirst = -2;
    static constexpr int StepLast = 2;

    // Owner: the main window; the preview opens beside it and stays above
    // it. StepItem: the main window's stepping through its list, -1
    // previous, +1 next, StepFirst, StepLast. The window is created hidden.
    TFrmPict(QWidget* Owner, TStepItem StepItem);
    ~TFrmPict() override;

    // ---- Controls ----
    TMacPict* MacPict1 = nullptr;
    TMacAlphaPanel* PnlAlphaMsg = nullptr;
    TShadowLabel* LbExifHeader = nullptr; // the field names
    TShadowLabel* VLbExifText = nullptr;  // the values of the shown photo
    // The panel's frame picture (32 x 24, 24-bit); the panel only refers
    // to it.
    std::unique_ptr<TBitmap> StrPanelImage1;
    // The wall shared by the viewer and the panel, screen-sized; nullptr
    // when it cannot be made, and then both draw without it.
    std::unique_ptr<TBitmap> FBackBmp;

    // ---- TPreviewWindow ----
    bool PreviewVisible() const override;
    // Opens FileName in the viewer; when it loads, the caption becomes the
    // path, the panel takes the photo's summary and slides in, and the
    // window shows itself. When it does not load, nothing changes. A large
    // JPEG shows its EXIF thumbnail at once and its own picture once that
    // is decoded (the thumbnail stays when the photo itself does not
    // decode).
    void ShowPicture(const std::string& FileName) override;
    void HidePreview() override;
    // The viewer reads FileName's bytes ahead (one photo ahead).
    void ReadAhead(const std::string& FileName) override;

    // ---- Event handlers ----
    // The viewer drew a picture into the wall: the visible panel recomposes.
    void MacPict1BmpDrawn();
    // Mouse over the viewer, in its client coordinates (= the window's).
    void MacPict1MouseMove(TShiftState Shift, int X, int Y);
    void MacPict1MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void PnlAlphaMsgMouseLeave();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormDestroy();
    // The label font and the two columns.
    void LayoutLabels();
    QRect ScreenRect() const;

    TStepItem FStepItem;
};

// The preview factory of the main window: a TFrmPict beside Owner that steps
// through Owner's list.
std::unique_ptr<TPreviewWindow> CreateFrmPict(TForm1& Owner);
