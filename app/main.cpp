// Datrelle: starts the application and runs the main window until it closes.
#include "app/Unit1.h"
#include "app/UnitPict.h"
#include "app/WindowLanguage.h"
#include "app/icon/DesktopSetup.h"
#include "exif/UnitMsg.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

#ifndef DATRELLE_VERSION
#define DATRELLE_VERSION "unknown"
#endif

namespace {

// --version and --help are answered before Qt starts, so they work without
// a display (package checks, scripts). Every other argument is Qt's.
bool AnswerInfoOption(int argc, char** argv) {
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--version") == 0) {
            std::printf("datrelle %s\n", DATRELLE_VERSION);
            return true;
        }
        if (std::strcmp(argv[I], "--help") == 0) {
            std::fputs("Usage: datrelle [QT-OPTION...]\n"
                       "Opens the window that changes the recorded date and time of camera\n"
                       "photos. See datrelle(1); datrelle-cli does the same from a terminal.\n"
                       "  --help      shows this text\n"
                       "  --version   shows the version\n",
                       stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerInfoOption(argc, argv))
        return 0;
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Datrelle"));
    SetUpDesktop();
    // Japanese under a Japanese locale and without any, English under every
    // other (exif/UnitMsg.h, UserLanguage), before the first window is made.
    SetWindowLanguage(UserLanguage(),
                      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    TForm1 Form1;
    // A click on the thumbnail opens the preview window beside the main one.
    Form1.PreviewFactory = CreateFrmPict;
    Form1.show();
    return App.exec();
}
