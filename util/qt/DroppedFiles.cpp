/*
 * Turns the URLs of a drop into local byte paths; the event overload adds only the position and
 * leaves the filtering to the other one.
 */
#include "util/qt/DroppedFiles.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPoint>
#include <QUrl>

std::vector<std::string> GetDroppedFiles(const QMimeData* Data) {
    std::vector<std::string> List;
    if (Data == nullptr || !Data->hasUrls())
        return List;
    for (const QUrl& Url : Data->urls()) {
        if (!Url.isLocalFile())
            continue;
        const QString Path = Url.toLocalFile();
        if (Path.isEmpty())
            continue;
        // encodeName gives the bytes the file system stores for the name.
        List.push_back(QFile::encodeName(Path).toStdString());
    }
    return List;
}

std::vector<std::string> GetDroppedFiles(const QDropEvent& Event, QPoint& Point) {
    Point = Event.position().toPoint();
    // Event data without URLs, or none at all, gives an empty list there.
    return GetDroppedFiles(Event.mimeData());
}
