/*
 * Converts font heights between pixels and points and builds the matching QFont.
 */
#include "platform/qt/TFont.h"

#include <QGuiApplication>

#include <cstdlib>

int TFont::Size() const {
    return (std::abs(Height) * 72 + 48) / 96;
}

void TFont::SetSize(int Points) {
    // Rounded and stored negative: 8 points give 804 / 72 = 11, so -11, which Size turns back into
    // 8.
    Height = -((Points * 96 + 36) / 72);
}

QFont ToQFont(const TFont& Font) {
    QFont f = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font()
                                                                           : QFont();
    if (!Font.Name.empty())
        f.setFamily(QString::fromStdString(Font.Name));
    // A height of 0 becomes 1, as Qt needs a positive pixel size.
    f.setPixelSize(std::max(1, std::abs(Font.Height)));
    f.setBold((Font.Style & fsBold) != 0);
    f.setItalic((Font.Style & fsItalic) != 0);
    f.setUnderline((Font.Style & fsUnderline) != 0);
    f.setStrikeOut((Font.Style & fsStrikeOut) != 0);
    return f;
}
