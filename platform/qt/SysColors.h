// System colours: TColor values with the top byte set, numbered like the
// classic system colour indexes, resolved from the application palette when
// something is drawn. Plain colours (clWhite, clGray, ...) are in Types.h.
#pragma once

#include "platform/Types.h"

#include <QColor>

constexpr TColor SysColor(int Index) {
    return static_cast<TColor>(0x80000000u | unsigned(Index));
}

constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);

constexpr bool IsSysColor(TColor Color) {
    return (static_cast<unsigned>(Color) >> 24) == 0x80;
}

// The $00BBGGRR value of a colour; system colours from the application
// palette (the classic defaults when no application object exists).
TColor ColorToRGB(TColor Color);
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);
