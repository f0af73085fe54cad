#include "app/icon/DesktopSetup.h"

#include "app/icon/AppIcon.h"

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

    // The windows' own texts are Japanese; Qt's dialogs follow the user's
    // language (qtbase_ja.qm from qt6-translations-l10n). Without a
    // translation for the language they stay English.
    static QTranslator QtTexts;
    if (QtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&QtTexts);
}
