/*
 * Lets the user pick a folder in a modal Qt dialog and keeps the accepted path. Execute sets the
 * dialog up from Title and Options, has CenterDialogWindow place it, then blocks until it closes.
 * CenterDialogWindow finds the screen and leaves the arithmetic to CenterPosition. Folder is both
 * input and output: without sfoUseInitialFolder, the last choice is where the next run starts.
 */
#include "util/qt/SelectFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>

TSelectFolder::TSelectFolder(QWidget* Owner) : FOwner(Owner) {}

TPoint TSelectFolder::CenterPosition(const TRect& Monitor, int W, int H) {
    // On a 1920 x 1080 monitor at (0, 0), an 800 x 600 dialog goes to (560, 160): 1120 / 2 and 480
    // / 3.
    return {Monitor.Left + (Monitor.Width() - W) / 2, Monitor.Top + (Monitor.Height() - H) / 3};
}

void TSelectFolder::CenterDialogWindow(QWidget* Dialog) const {
    if (!Dialog)
        return;
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow(); active && active != Dialog)
        screen = active->screen();
    else if (FOwner)
        screen = FOwner->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect g = screen->geometry();
    const TPoint p = CenterPosition(Bounds(g.x(), g.y(), g.width(), g.height()), Dialog->width(),
                                    Dialog->height());
    Dialog->move(p.X, p.Y);
}

bool TSelectFolder::Execute() {
    try {
        QWidget* parent = FOwner ? FOwner->window() : QApplication::activeWindow();
        QPointer<QFileDialog> dialog = new QFileDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Qt's own dialog: a native one could not be placed.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setWindowTitle(QString::fromStdString(Title));
        const bool newStyle = Options.count(sfoUseNewStyle) != 0;
        dialog->setOption(QFileDialog::ReadOnly, !newStyle);
        dialog->setSizeGripEnabled(newStyle);

        const std::string start = Options.count(sfoUseInitialFolder) ? InitialFolder : Folder;
        const QString startDir = QString::fromStdString(start);
        if (!start.empty() && QFileInfo(startDir).isDir())
            dialog->setDirectory(startDir);

        // The size must be settled before placing, because CenterDialogWindow reads the dialog's
        // width and height.
        dialog->resize(dialog->sizeHint());
        if (!newStyle)
            dialog->setFixedSize(dialog->size());
        CenterDialogWindow(dialog);

        const int result = dialog->exec();
        // exec runs an event loop in which the parent can be destroyed, and the dialog with it;
        // the QPointer is then null, and deleting null does nothing.
        const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
        delete dialog;
        if (result != QDialog::Accepted || chosen.isEmpty())
            return false;

        QFileInfo info(chosen.front());
        // A link to a folder stands for the folder itself.
        const QString path = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
        // A link whose target is gone has an empty canonical path and ends here, before Folder is
        // touched.
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return false;
        Folder = QDir::cleanPath(path).toStdString();
        return true;
    } catch (...) {
        // Nothing is shown to the user: the choice simply failed.
        return false;
    }
}
