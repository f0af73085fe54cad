/*
 * Holds the windows' language and the translator behind it as one process-wide state.
 * SetWindowLanguage first falls back to Japanese, then finds, loads and installs the English file,
 * and switches the language only once all of that has succeeded.
 */
#include "app/WindowLanguage.h"

#include "exif/UnitMsg.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTranslator>

#include <filesystem>
#include <memory>

namespace {

int GWindowLanguage = LangJapanese;
// The translation in force, installed in the application; null under
// Japanese.
std::unique_ptr<QTranslator> GTranslation;

// Takes the translator out of the application before destroying it; does nothing when none is
// installed.
void RemoveTranslation() {
    if (GTranslation == nullptr)
        return;
    QCoreApplication::removeTranslator(GTranslation.get());
    GTranslation.reset();
}

} // namespace

int WindowLanguage() {
    return GWindowLanguage;
}

std::string FindTranslation(const std::string& ProgramFolder) {
    const std::filesystem::path Folder = std::filesystem::path(ProgramFolder).lexically_normal();
    // "/usr/bin/" names the folder bin, as "/usr/bin" does.
    const std::filesystem::path Program = Folder.has_filename() ? Folder : Folder.parent_path();
    const std::filesystem::path Candidates[] = {
        Program / "translations" / "datrelle_en.qm",
        Program.parent_path() / "share" / "datrelle" / "translations" / "datrelle_en.qm",
    };
    for (const std::filesystem::path& C : Candidates) {
        // With an error code, a folder that cannot be read counts as no match instead of throwing.
        std::error_code Ec;
        if (std::filesystem::is_regular_file(C, Ec))
            return C.string();
    }
    return std::string();
}

int SetWindowLanguage(int Language, const std::string& ProgramFolder) {
    RemoveTranslation();
    GWindowLanguage = LangJapanese;
    if (Language != LangEnglish)
        return GWindowLanguage;
    const std::string File = FindTranslation(ProgramFolder);
    if (File.empty())
        return GWindowLanguage;
    auto Translation = std::make_unique<QTranslator>();
    // On failure the local pointer destroys the translator, and Japanese stays in force.
    if (!Translation->load(QFile::decodeName(QByteArray::fromStdString(File))) ||
        !QCoreApplication::installTranslator(Translation.get()))
        return GWindowLanguage;
    // Qt does not take ownership, so the translator must live here while it is installed.
    GTranslation = std::move(Translation);
    GWindowLanguage = LangEnglish;
    return GWindowLanguage;
}
