// The folder of real camera photos, as the build was configured
// (DATRELLE_CORPUS_DIR, by default ../shared/corpus beside the source tree).
// Tests read the photos in place or copy them into a scratch folder; none is
// ever added to the repository. Tests skip when the folder is not there.
#pragma once

#include <filesystem>

inline std::filesystem::path CorpusDir() {
    std::filesystem::path Dir = std::filesystem::path(DATRELLE_CORPUS_DIR).lexically_normal();
    return Dir.has_filename() ? Dir : Dir.parent_path();
}
