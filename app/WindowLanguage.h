// The language of the windows: Japanese, the language they are written in,
// or English through Qt's translation (translations/datrelle_en.ts in the
// sources, datrelle_en.qm beside the built program and in the package's
// share folder). The words the windows take from the core's tables (the
// date words of exif/DateWords.h, the scan summary) are asked for in the
// same language, so a window never mixes the two.
#pragma once

#include <string>

// The windows' language: LangJapanese or LangEnglish (exif/UnitMsg.h).
// LangJapanese until SetWindowLanguage chose another.
int WindowLanguage();

// The English translation for a program in ProgramFolder:
// translations/datrelle_en.qm beside the program (the build tree), else
// share/datrelle/translations/datrelle_en.qm under the folder above it (an
// installed program: /usr/bin and /usr/share/datrelle). Empty when neither
// exists.
std::string FindTranslation(const std::string& ProgramFolder);

// Makes Language the windows' language for the windows made from now on:
// LangEnglish installs the English translation (FindTranslation), any
// other value removes it. Returns the language in force, which stays
// Japanese when the translation cannot be found or loaded.
int SetWindowLanguage(int Language, const std::string& ProgramFolder);
