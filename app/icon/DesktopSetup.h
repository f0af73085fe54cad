// What the program sets up on the desktop before its first window: the name
// of its desktop entry, the window icon, the font under a Japanese locale,
// and Qt's own texts (the folder dialog's buttons, "OK" of a message box) in
// the user's language.
#pragma once

// Call once, after the QApplication exists and before any window is made.
void SetUpDesktop();

#include <QString>

// Under a Japanese locale: the proportional gothic IPAPGothic as the font
// of the whole program, when it is installed. Part of SetUpDesktop.
void ChooseProgramFont();

// The family name under which Qt knows the font that fontconfig names
// FontconfigName (a font has a name per language, and Qt lists one of them:
// under Japanese, IPAPGothic is "IPA Pゴシック"), and in File the font file
// fontconfig has for it. Empty when fontconfig has no font of that name or
// Qt knows it by none of its names.
QString FamilyOfFontconfigName(const QString& FontconfigName, QString* File = nullptr);
