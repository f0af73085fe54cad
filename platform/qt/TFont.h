// A font as the controls describe it: family, pixel height, colour, style.
#pragma once

#include "platform/Types.h"
#include "platform/qt/SysColors.h"

#include <QFont>

#include <string>

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string Name; // empty: the application font's family
    // Character height in pixels (the em height without internal leading);
    // the sign is ignored, so -12 and 12 both mean 12 pixels.
    int Height = -12;
    TColor Color = clWindowText;
    unsigned Style = 0; // TFontStyle bits

    // Size in points at 96 dots per inch, the screen resolution the
    // controls were laid out for: 8 points are 11 pixels, 9 points 12.
    int Size() const;
    void SetSize(int Points);
    friend bool operator==(const TFont&, const TFont&) = default;
};

QFont ToQFont(const TFont& Font);
