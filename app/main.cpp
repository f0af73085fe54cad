// Datrelle: starts the application and runs the main window until it closes.
#include "app/Unit1.h"
#include "app/UnitPict.h"
#include "app/icon/DesktopSetup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Datrelle"));
    SetUpDesktop();
    TForm1 Form1;
    // A click on the thumbnail opens the preview window beside the main one.
    Form1.PreviewFactory = CreateFrmPict;
    Form1.show();
    return App.exec();
}
