/*
 * Holds one owned picture and listens to its OnChange: PictureChanged first fits the control to
 * the picture when auto-size is on, then invalidates it, and Paint draws whatever is there. The
 * callback captures the control, so ReleasePicture clears it before letting the picture go.
 */
#include "controls/qt/MacBasis.h"

TMacImage::TMacImage(QWidget* Parent) : TGraphicControl(Parent) {
    CreatePicture();
    FAutoSize = true;
    resize(64, 64);
}

TMacImage::~TMacImage() {
    ReleasePicture();
}

void TMacImage::SetAutoSize(bool Value) {
    FAutoSize = Value;
    if (Value && FPicture)
        PictureChanged();
}

void TMacImage::AssignImagePicture(const TPicture* Value) {
    if (!FPicture)
        CreatePicture();
    FPicture->Assign(Value);
}

void TMacImage::ReleasePicture() {
    if (FPicture)
        FPicture->OnChange = nullptr;
    FPicture.reset();
}

void TMacImage::CreatePicture() {
    ReleasePicture();
    FPicture = std::make_unique<TPicture>();
    FPicture->OnChange = [this] { PictureChanged(); };
}

void TMacImage::PictureChanged() {
    if (FAutoSize && FPicture && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TMacImage::Paint() {
    if (!isVisible() && !Designing())
        return;
    TCanvas& canvas = *Canvas();
    if (FPicture && FPicture->Width() > 0 && FPicture->Height() > 0) {
        FPicture->Draw(canvas, 0, 0);
        return;
    }
    // Without a picture of positive size, a white box with a dotted outline marks the control's
    // area.
    canvas.Pen = {clBlack, psDot, 1};
    canvas.Brush = {clWhite, bsSolid};
    canvas.Rectangle(ClientRect());
}
