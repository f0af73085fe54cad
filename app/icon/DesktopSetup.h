// What the program sets up on the desktop before its first window: the name
// of its desktop entry, the window icon, the font under a Japanese locale,
// and Qt's own texts (the folder dialog's buttons, "OK" of a message box) in
// the user's language.
#pragma once

// Call once, after the QApplication exists and before any window is made.
void SetUpDesktop();

// Under a Japanese locale: the proportional gothic IPAPGothic as the font
// of the whole program, when it is installed. Part of SetUpDesktop.
void ChooseProgramFont();
