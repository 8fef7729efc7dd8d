#pragma once
// Confines the page's file operations to the program's folder.

#include <filesystem>
#include <optional>
#include <string>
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

    // Why Resolve refused `requested`, in words for the player: a name in the
    // folder that is a link to elsewhere is named as such.
    std::string RefusalReason(std::string_view requested) const;

private:
    // The requested path made absolute and normal, when it lies inside the
    // folder by its name alone.
    std::optional<std::filesystem::path> Lexical(std::string_view requested) const;

    std::filesystem::path root_;
};

}   // namespace mrvn::launcher
