// The folder dialog: Qt's own directory dialog with a title and a starting
// folder, placed on the monitor of the program's active window, a third of
// the way down. A chosen symbolic link to a folder gives the folder it
// points to.
#pragma once

#include "platform/Types.h"

#include <set>
#include <string>

class QWidget;

enum TSelectFolderOption { sfoUseNewStyle, sfoUseInitialFolder };
using TSelectFolderOptions = std::set<TSelectFolderOption>;

class TSelectFolder {
public:
    // Owner: the window the dialog belongs to (may be nullptr).
    explicit TSelectFolder(QWidget* Owner = nullptr);

    std::string Title;
    // The folder shown first when sfoUseInitialFolder is set.
    std::string InitialFolder;
    // The folder chosen by the last successful Execute; the folder shown
    // first when sfoUseInitialFolder is not set.
    std::string Folder;
    // sfoUseNewStyle: resizable, with the new-folder button; without it a
    // fixed-size dialog that creates no folders.
    TSelectFolderOptions Options = {sfoUseNewStyle, sfoUseInitialFolder};

    // Runs the dialog modally. True, and Folder set, when the user chose an
    // existing folder; false and nothing changed on cancel or when the
    // choice is no folder. A starting folder that does not exist opens the
    // dialog without a preselected folder.
    bool Execute();

    // Where a W x H dialog goes on a monitor: centred horizontally, a third
    // of the free height from the top (both divisions truncating).
    static TPoint CenterPosition(const TRect& Monitor, int W, int H);
    // Moves Dialog there on the monitor of the active window (else of the
    // owner's window, else the primary monitor) without resizing it.
    void CenterDialogWindow(QWidget* Dialog) const;

private:
    QWidget* FOwner;
};
