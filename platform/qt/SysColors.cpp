#include "platform/qt/SysColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct TSysEntry {
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
    TColor Fallback; // the classic value, for a process without a GUI application
};

// Which palette role stands for which system colour. The button shadow is
// the palette's Dark (the mid grey under a raised face), the 3D dark shadow
// its Shadow (the darkest line of an etched edge).
constexpr TSysEntry SysTable[] = {
    {5, QPalette::Active, QPalette::Base, RGBColor(255, 255, 255)},
    {8, QPalette::Active, QPalette::Text, RGBColor(0, 0, 0)},
    {13, QPalette::Active, QPalette::Highlight, RGBColor(0, 120, 215)},
    {14, QPalette::Active, QPalette::HighlightedText, RGBColor(255, 255, 255)},
    {15, QPalette::Active, QPalette::Button, RGBColor(240, 240, 240)},
    {16, QPalette::Active, QPalette::Dark, RGBColor(160, 160, 160)},
    {17, QPalette::Disabled, QPalette::Text, RGBColor(109, 109, 109)},
    {18, QPalette::Active, QPalette::ButtonText, RGBColor(0, 0, 0)},
    {20, QPalette::Active, QPalette::Light, RGBColor(255, 255, 255)},
    {21, QPalette::Active, QPalette::Shadow, RGBColor(105, 105, 105)},
    {22, QPalette::Active, QPalette::Midlight, RGBColor(227, 227, 227)},
};

} // namespace

TColor ColorToRGB(TColor Color) {
    if (!IsSysColor(Color))
        return Color & 0xFFFFFF;
    const int index = Color & 0xFF;
    for (const TSysEntry& e : SysTable) {
        if (e.Index != index)
            continue;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return e.Fallback;
        return FromQColor(QGuiApplication::palette().color(e.Group, e.Role));
    }
    return clBlack;
}

QColor ToQColor(TColor Color) {
    const TColor c = ColorToRGB(Color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& Color) {
    return RGBColor(Color.red(), Color.green(), Color.blue());
}
