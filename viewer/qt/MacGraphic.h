// TMacGraphic: the base of the picture viewer controls. It holds one
// picture as a 24-bit bitmap (PictBitmap), routes the control's events to
// the hooks the viewers override, and draws either the picture or, without
// one, the empty-state face: a push-button face with the caption centred
// on it.
//
// Class tree of the viewer: TCustomControl -> TMacGraphic -> TMacEffect ->
// TMacPict (MacEffect.h). Each class lists its virtual operations in slot
// order; the operations of features this program leaves off (animation
// timer aside) exist so the tree is complete, and do nothing.
#pragma once

#include "platform/TBitmap.h"
#include "platform/Types.h"
#include "platform/qt/Controls.h"
#include "platform/qt/TCanvas.h"
#include "platform/qt/TPicture.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// How TMacGraphic places its picture: a set of these flags.
enum TAlignPictureItem { mgpScale, mgpCenter, mgpScaleNoLarge };
using TAlignPicture = unsigned;
constexpr TAlignPicture AlignFlag(TAlignPictureItem Item) {
    return 1u << unsigned(Item);
}
// The size at which the base classes load a file.
enum TLoadPictSize { Lpt_ImageSize, Lpt_ScreenSize, Lpt_ControlSize };

class TMacGraphic;
using TMPKeyPressed = std::function<void(TMacGraphic* Sender, std::uint16_t KeyCode)>;

class TMacGraphic : public TCustomControl {
public:
    explicit TMacGraphic(QWidget* Parent = nullptr);
    ~TMacGraphic() override;

    // Design-time picture; not used by this program's windows.
    TPicture* Picture() const { return FPicture.get(); }
    TAlignPicture PictureAlign = 0;
    TLoadPictSize LoadPictSize = Lpt_ScreenSize;
    // The picture as displayed (24 bits); nullptr without one. Owned by the
    // class that set it.
    TBitmap* PictBitmap = nullptr;
    // (0, 0, width, height) of the picture.
    TRect PictSize;
    std::string PictFileName;
    // Timer of animated loading and video; nullptr unless started.
    std::unique_ptr<QTimer> AnimTimer;
    // Esc reports a key press (HandleDialogKey).
    bool CancelEnabled = false;
    // Enter and Esc go to the control before the window's default handling.
    bool KeyEnabled = false;
    TMPKeyPressed OnKeyPressed;

    // Virtual operations, in slot order.
    // OnTimer of AnimTimer; the interval returns to 60 ms.
    virtual void TimerTick();
    // Alt+accelerator of the caption while visible in a showing parent:
    // Click, true (the key is taken).
    virtual bool HandleAccelerator(char32_t Char);
    // Enter while focused, or Esc with CancelEnabled: OnKeyPressed, true.
    virtual bool HandleDialogKey(int Key, TShiftState Shift);
    virtual void MouseMoved(TShiftState Shift, int X, int Y);
    virtual void MousePressed(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseReleased(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEntered();
    virtual void MouseLeft();
    // PictureChanged when there is no PictBitmap.
    virtual void EnsurePictBitmap();
    // Draws at once: inside a paint on its canvas, otherwise through an
    // immediate repaint.
    virtual void PaintNow();
    // The whole drawing at an offset on any canvas.
    virtual void DrawOn(TCanvas& Canvas, int X, int Y);
    // Picture := Value, PictureChanged, Invalidate.
    virtual void SetPicture(const TPicture* Value);
    // PictBitmap := a 24-bit copy (nullptr empties), PictSize, Invalidate.
    virtual void AssignGraphic(const TBitmap* Graphic);
    // PictBitmap made from Picture.
    virtual void PictureChanged();
    // The widget's own rendering, then DrawOn.
    virtual void PaintInto(TCanvas& Canvas, int X, int Y);
    // Loads a file at the size LoadPictSize asks for; true when shown.
    virtual bool OpenPicture(const std::string& FileName);
    // AnimTimer made when missing, TimerTick every 60 ms.
    virtual void StartTimer();
    virtual void StopTimer();

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;
    void EnabledChanged() override;
    bool DialogKey(int Key, TShiftState Shift) override;
    bool DialogChar(char32_t Char, TShiftState Shift) override;

    // The empty-state face over the client rectangle moved by (X, Y): the
    // push-button face (pressed while the mouse is captured) and the
    // caption centred on one line, moved by (2, 2) while pressed.
    void DrawEmptyFace(TCanvas& Canvas, int X, int Y);

private:
    std::unique_ptr<TPicture> FPicture;
    std::unique_ptr<TBitmap> FOwnBitmap; // PictBitmap while this class set it
};
