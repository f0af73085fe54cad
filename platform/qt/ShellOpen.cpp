/*
 * Turns the target into a URL, taking a leading slash as a local file, and hands it to the
 * desktop; an invalid URL gives false.
 */
#include "platform/qt/ShellOpen.h"

#include "platform/qt/Exception.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

bool ShellOpen(const std::string& Target, QWidget* Parent) {
    if (Target.empty())
        return false;
    // Tested after the empty case, so an empty target never raises.
    if (!Parent)
        throw Exception("THyperlinkLabel.Navigate() Parent must be assigned.");
    const QString text = QString::fromStdString(Target);
    // A path is a file, never a search term or a host name.
    const QUrl url = text.startsWith('/')
                         ? QUrl::fromLocalFile(QDir::cleanPath(text))
                         : QUrl::fromUserInput(text, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
