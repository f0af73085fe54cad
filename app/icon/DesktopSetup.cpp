#include "app/icon/DesktopSetup.h"

#include "app/icon/AppIcon.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

void SetUpDesktop() {
    // The desktop entry's name (io.github.datrelle.Datrelle.desktop, the
    // same id as the AppStream metadata): the desktop matches the running
    // windows to the launcher and its icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.datrelle.Datrelle"));
    QGuiApplication::setWindowIcon(DatrelleIcon());
    ChooseProgramFont();

    // The windows' own texts are Japanese; Qt's dialogs follow the user's
    // language (qtbase_ja.qm from qt6-translations-l10n). Without a
    // translation for the language they stay English.
    static QTranslator QtTexts;
    if (QtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&QtTexts);
}

void ChooseProgramFont() {
    // Under Japanese, fontconfig's first choice for the default font is the
    // fixed-width IPAGothic, whose Latin letters and digits look typed. The
    // windows are designed in a proportional Japanese gothic: IPAPGothic
    // (fonts-ipafont-gothic) has the same glyphs, proportionally spaced.
    if (QLocale::system().language() != QLocale::Japanese)
        return;
    const QString Family = QStringLiteral("IPAPGothic");
    if (!QFontDatabase::hasFamily(Family))
        return;
    QFont Font = QGuiApplication::font();
    Font.setFamilies({Family});
    QGuiApplication::setFont(Font);
}
