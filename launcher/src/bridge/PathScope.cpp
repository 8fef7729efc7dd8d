/*
 * Keeps file paths inside the root in two stages. Lexical works on the text alone: it treats
 * backslashes as separators, strips a "//?/" prefix, refuses drive letters, joins relative paths
 * onto the root, normalises, and demands strict containment. Resolve then follows links with
 * weakly_canonical and checks again. RefusalReason walks the same path one component at a time to
 * name the first link that leads out.
 */
#include "launcher/src/bridge/PathScope.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace mrvn::launcher {
namespace {

// Root "/a/b/" contains "/a/b/c", but not "/a/b" (nothing past the root) or "/a/bc" ("b" differs
// from "bc").
bool IsStrictlyInside(const std::filesystem::path& root, const std::filesystem::path& p) {
    auto r = root.begin(), c = p.begin();
    for (; r != root.end(); ++r, ++c) {
        if (r->empty()) continue;   // a trailing separator of the root
        if (c == p.end() || *r != *c) return false;
    }
    for (; c != p.end(); ++c)
        if (!c->empty() && *c != ".") return true;
    return false;
}

}   // namespace

PathScope::PathScope(const std::filesystem::path& root) {
    std::error_code ec;
    // Canonicalising the root lets it compare equal to the canonical paths checked later; on error
    // the plain absolute form is used.
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(root), ec);
    root_ = (ec ? std::filesystem::absolute(root) : canonical).lexically_normal();
}

std::optional<std::filesystem::path> PathScope::Lexical(std::string_view requested) const {
    if (requested.empty() || requested.find('\0') != std::string_view::npos) return std::nullopt;
    std::string text(requested);
    std::replace(text.begin(), text.end(), '\\', '/');
    // "\\?\C:\x" becomes "C:/x" here and is then refused as a drive path.
    if (text.rfind("//?/", 0) == 0) text.erase(0, 4);
    // A drive letter names a place that is never this folder.
    if (text.size() >= 2 && text[1] == ':') return std::nullopt;

    std::filesystem::path p(text);
    if (p.is_relative()) p = root_ / p;
    p = p.lexically_normal();
    if (!IsStrictlyInside(root_, p)) return std::nullopt;
    return p;
}

std::string PathScope::RefusalReason(std::string_view requested) const {
    constexpr const char* kOutside = "path outside the program folder";
    const auto p = Lexical(requested);
    if (!p) return kOutside;
    // The first step below the folder that leads out of it.
    std::filesystem::path walked = root_;
    auto c = p->begin();
    for (auto r = root_.begin(); r != root_.end() && c != p->end(); ++r, ++c) {
    }
    for (; c != p->end(); ++c) {
        walked /= *c;
        std::error_code ec;
        auto real = std::filesystem::weakly_canonical(walked, ec);
        if (ec) return kOutside;
        if (!IsStrictlyInside(root_, real))
            return walked.filename().string() +
                   " in the launcher's folder is a link to a place outside it, which the launcher does not use";
    }
    return kOutside;
}

std::optional<std::filesystem::path> PathScope::Resolve(std::string_view requested) const {
    auto lexical = Lexical(requested);
    if (!lexical) return std::nullopt;
    const std::filesystem::path& p = *lexical;

    // A link inside the folder must not lead out of it.
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(p, ec);
    if (ec || !IsStrictlyInside(root_, real)) return std::nullopt;
    // The named path is returned, not its link-resolved form.
    return p;
}

}   // namespace mrvn::launcher
