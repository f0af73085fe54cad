// A fresh folder under the temporary folder for one test, removed with
// everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "datrelle-util-XXXXXX");
        if (mkdtemp(pattern.data()))
            FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        if (!FPath.empty()) {
            // Give back permissions a test took away, so everything goes.
            for (auto it = std::filesystem::recursive_directory_iterator(
                     FPath, std::filesystem::directory_options::skip_permission_denied, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (!it->is_symlink(ec))
                    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                 std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(FPath, ec);
        }
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    bool Valid() const { return !FPath.empty(); }
    // The folder without a trailing '/'.
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};
