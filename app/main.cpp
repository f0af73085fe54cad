// Datrelle: starts the application and shows the main window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Datrelle");
    QLabel placeholder("Datrelle: the main window is being built.");
    placeholder.setWindowTitle("Datrelle");
    placeholder.setMinimumSize(480, 160);
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.show();
    return app.exec();
}
