// The program's font under Japanese: the proportional gothic found by the
// name fontconfig gives it, whatever name Qt lists it under, and checked by
// the font file it really draws with.
#include "app/icon/DesktopSetup.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <gtest/gtest.h>

namespace {

// The tables that make a font file: the same bytes, the same font.
bool SameFontFile(const QRawFont& A, const QRawFont& B) {
    if (!A.isValid() || !B.isValid())
        return false;
    for (const char* Table : {"head", "hmtx", "name"})
        if (A.fontTable(Table) != B.fontTable(Table))
            return false;
    return true;
}

} // namespace

TEST(DesktopFont, TheProportionalGothicIsFoundByItsFontconfigNameAndDrawsFromItsFile) {
    QString File;
    const QString Family = FamilyOfFontconfigName(QStringLiteral("IPAPGothic"), &File);
    if (Family.isEmpty())
        GTEST_SKIP() << "IPAPGothic is not installed (fonts-ipafont-gothic)";
    // Qt knows it under one of its names: "IPAPGothic", or in a Japanese
    // session "IPA Pゴシック".
    EXPECT_TRUE(QFontDatabase::hasFamily(Family)) << Family.toStdString();
    EXPECT_TRUE(Family == QStringLiteral("IPAPGothic") || Family == QStringLiteral("IPA Pゴシック"))
        << Family.toStdString();
    EXPECT_TRUE(File.endsWith(QStringLiteral("ipagp.ttf"))) << File.toStdString();

    // A font of that family draws from that very file, not from the
    // fixed-width IPAGothic beside it.
    QFont Font;
    Font.setFamilies({Family});
    Font.setPixelSize(13);
    const QRawFont Drawn = QRawFont::fromFont(Font);
    const QRawFont FromFile(File, 13);
    EXPECT_TRUE(SameFontFile(Drawn, FromFile));
    QString Fixed;
    if (!FamilyOfFontconfigName(QStringLiteral("IPAGothic"), &Fixed).isEmpty()) {
        EXPECT_FALSE(SameFontFile(Drawn, QRawFont(Fixed, 13))) << Fixed.toStdString();
    }

    // Names fontconfig does not know give nothing.
    EXPECT_TRUE(FamilyOfFontconfigName(QStringLiteral("No Such Font Family 42"), &File).isEmpty());
    EXPECT_TRUE(File.isEmpty());
}
