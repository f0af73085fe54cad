#include "app/icon/DesktopSetup.h"

#include "app/icon/AppIcon.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

void SetUpDesktop() {
    // The desktop entry's name (io.github.datrelle.Datrelle.desktop, the
    // same id as the AppStream metadata): the desktop matches the running
    // windows to the launcher and its icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.datrelle.Datrelle"));
    QGuiApplication::setWindowIcon(DatrelleIcon());
    ChooseProgramFont();

    // The windows' own texts follow the locale (app/WindowLanguage.h); Qt's
    // dialogs follow the user's language too (qtbase_ja.qm from
    // qt6-translations-l10n). Without a translation for the language they
    // stay English.
    static QTranslator QtTexts;
    if (QtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&QtTexts);
}

QString FamilyOfFontconfigName(const QString& FontconfigName, QString* File) {
    if (File != nullptr)
        File->clear();
    FcPattern* Want = FcPatternCreate();
    if (Want == nullptr)
        return QString();
    const QByteArray Name = FontconfigName.toUtf8();
    FcPatternAddString(Want, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.constData()));
    FcObjectSet* What = FcObjectSetBuild(FC_FAMILY, FC_FILE, static_cast<char*>(nullptr));
    FcFontSet* Found = What != nullptr ? FcFontList(nullptr, Want, What) : nullptr;
    QString Family;
    for (int I = 0; Found != nullptr && I < Found->nfont && Family.isEmpty(); ++I) {
        // Each of the font's names, in every language it has one for: the
        // one Qt lists is the family to ask for.
        FcChar8* Text = nullptr;
        for (int N = 0; FcPatternGetString(Found->fonts[I], FC_FAMILY, N, &Text) == FcResultMatch;
             ++N) {
            const QString Candidate = QString::fromUtf8(reinterpret_cast<const char*>(Text));
            if (QFontDatabase::hasFamily(Candidate)) {
                Family = Candidate;
                break;
            }
        }
        if (!Family.isEmpty() && File != nullptr &&
            FcPatternGetString(Found->fonts[I], FC_FILE, 0, &Text) == FcResultMatch)
            *File = QString::fromUtf8(reinterpret_cast<const char*>(Text));
    }
    if (Found != nullptr)
        FcFontSetDestroy(Found);
    if (What != nullptr)
        FcObjectSetDestroy(What);
    FcPatternDestroy(Want);
    return Family;
}

void ChooseProgramFont() {
    // Under Japanese, fontconfig's first choice for the default font is the
    // fixed-width IPAGothic, whose Latin letters and digits look typed. The
    // windows are designed in a proportional Japanese gothic: IPAPGothic
    // (fonts-ipafont-gothic) has the same glyphs, proportionally spaced. Qt
    // lists it by its Japanese name there, so it is found by fontconfig's.
    if (QLocale::system().language() != QLocale::Japanese)
        return;
    const QString Family = FamilyOfFontconfigName(QStringLiteral("IPAPGothic"));
    if (Family.isEmpty())
        return;
    QFont Font = QGuiApplication::font();
    Font.setFamilies({Family});
    QGuiApplication::setFont(Font);
}
