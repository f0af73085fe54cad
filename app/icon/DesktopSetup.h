// What the program sets up on the desktop before its first window: the name
// of its desktop entry, the window icon, and Qt's own texts (the folder
// dialog's buttons, "OK" of a message box) in the user's language.
#pragma once

// Call once, after the QApplication exists and before any window is made.
void SetUpDesktop();
