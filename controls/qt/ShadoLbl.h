// A label that draws its text twice: a shadow copy in ColorShadow moved by
// (ShadowOfX, ShadowOfY), then the text in ColorText. DrawLabel paints the
// whole label into any canvas at any offset, which lets a panel carry its
// labels into its own composed face while it slides.
#pragma once

#include "platform/qt/Controls.h"

#include <string>

enum TEllipsis { elNone, elEnd, elPath };

class TShadowLabel : public TCustomLabel {
public:
    explicit TShadowLabel(QWidget* Parent = nullptr);

    TTextLayout Layout() const { return FLayout; }
    // Stores, and repaints when the value changes.
    void SetLayout(TTextLayout Value);
    TEllipsis Ellipsis = elNone;
    // 0 Japanese (Caption), other English (Caption_US), 255 fixed: once
    // 255, the language cannot be changed again.
    unsigned char Language() const { return FLanguage; }
    void SetLanguage(unsigned char Value);
    std::string Caption_US;
    std::string Hint_US;
    // Line-broken drawing: lines filling the width, stopping at the bottom.
    bool ShowPath = false;
    int ShadowOfX = 1;
    int ShadowOfY = 1;
    TColor ColorText = clBlack; // the font colour is not used
    TColor ColorShadow = clWhite;

    // The text for the current language. For an English label a non-empty
    // Hint_US also becomes the hint. An empty result falls back to
    // Caption_US, then Caption.
    std::string LabelText();

    // The whole label drawn on Canvas with its top-left at (X, Y).
    void DrawLabel(TCanvas& Canvas, int X, int Y);

protected:
    void Paint() override;

private:
    bool OwnEnabled() const;
    void DrawBrokenLines(TCanvas& Canvas, const std::string& Text, const TRect& R);

    TTextLayout FLayout = tlTop;
    unsigned char FLanguage = 0;
};
