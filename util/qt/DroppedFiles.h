// Dropped files: the local paths that a drag from the desktop carries.
//
// A file manager drops a list of URLs. Only "file:" URLs name something on
// this machine; anything else (a web address, a remote share that the
// desktop did not mount) is left out, so every path handed back can be
// opened by name. Paths come back in the order the source listed them, as
// the file system's byte names (UTF-8 on this system).
#pragma once

#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class QPoint;

// The local paths among Data's URLs, in order; empty for a null Data or a
// drop without file URLs.
std::vector<std::string> GetDroppedFiles(const QMimeData* Data);
// The same for a drop event; Point receives the drop position in the
// receiving widget's coordinates.
std::vector<std::string> GetDroppedFiles(const QDropEvent& Event, QPoint& Point);
