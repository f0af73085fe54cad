// A light-weight picture control: owns a picture, draws it at its top-left
// corner, and takes the picture's size when AutoSize is set. An invisible
// one can simply carry a picture for other code (the main window's
// placeholder thumbnail).
#pragma once

#include "platform/qt/Controls.h"
#include "platform/qt/TPicture.h"

#include <memory>

class TMacImage : public TGraphicControl {
public:
    explicit TMacImage(QWidget* Parent = nullptr);
    ~TMacImage() override;

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // nullptr only after ReleasePicture.
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* Value) { AssignImagePicture(Value); }

    // Virtual operations, in slot order.
    virtual void AssignImagePicture(const TPicture* Value);
    virtual void ReleasePicture();

    void CreatePicture();
    void PictureChanged();

protected:
    void Paint() override;

private:
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = true;
};
