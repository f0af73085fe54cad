// Datrelle: starts the application and runs the main window until it closes.
#include "app/Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Datrelle"));
    TForm1 Form1;
    Form1.show();
    return App.exec();
}
