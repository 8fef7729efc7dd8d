#pragma once
// Confines the page's file operations to the program's folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace mrvn::launcher {

class PathScope {
public:
    explicit PathScope(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    // The page writes Windows-style paths ("C:\x\y", "\\?\C:\x"); here a
    // backslash is a separator too. Returns the normalised path when it names
    // something strictly inside the folder (after following symbolic links),
    // nothing otherwise.
    std::optional<std::filesystem::path> Resolve(std::string_view requested) const;

private:
    std::filesystem::path root_;
};

}   // namespace mrvn::launcher
