// Datrelle: starts the application and runs the main window until it closes.
#include "app/Unit1.h"
#include "app/UnitPict.h"
#include "app/icon/AppIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Datrelle"));
    // The desktop entry's name (datrelle.desktop): the desktop matches the
    // running windows to the launcher and its icon through it.
    QApplication::setDesktopFileName(QStringLiteral("datrelle"));
    QApplication::setWindowIcon(DatrelleIcon());
    TForm1 Form1;
    // A click on the thumbnail opens the preview window beside the main one.
    Form1.PreviewFactory = CreateFrmPict;
    Form1.show();
    return App.exec();
}
