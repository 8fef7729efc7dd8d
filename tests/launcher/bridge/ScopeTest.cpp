// Path confinement and the download scope on their own.

#include <gtest/gtest.h>

#include "launcher/src/bridge/HttpScope.h"
#include "launcher/src/bridge/PathScope.h"
#include "tests/launcher/support/BridgeFixture.h"

namespace mrvn::launcher {
namespace {

// Resolve is expected to return the path inside the folder only for names that lie strictly below
// it. Both slash kinds, the "\\?\" form and names relative to the folder are accepted. The folder
// itself, its parent, a sibling, a link leading out, an embedded NUL and the empty text all give
// nothing.
TEST(PathScope, OnlyPathsStrictlyInsideTheFolder) {
    // MakeTempFolder returns a canonical path, so the expected values built from root can compare
    // equal to what Resolve returns even when the temporary folder is reached through a link.
    const auto root = testing::MakeTempFolder();
    std::filesystem::create_directory(root / "sub");
    // A link inside the folder that points outside it; the "link" case expects refusal, so a name
    // is not accepted only because its text lies inside the folder.
    std::filesystem::create_symlink("/etc/hostname", root / "link");
    const PathScope scope(root);
    const std::string r = root.string();
    struct Case {
        std::string path;
        std::optional<std::filesystem::path> expected;
    };
    // Worked case: with root at /tmp/mrvn-launcher-abc123, r + "x/a.json" is
    // /tmp/mrvn-launcher-abc123x/a.json, a sibling whose text starts with r; a plain prefix test
    // would take it, and nothing is expected. r + "/sub/../a.json" instead folds back to
    // root/a.json.
    const std::vector<Case> cases = {
        {r + "/a.json", root / "a.json"},
        {r + "\\a.json", root / "a.json"},
        {r + "/sub/../a.json", root / "a.json"},
        {r + "/./sub//b", root / "sub/b"},
        {"\\\\?\\" + r + "\\a.json", root / "a.json"},
        {"a.json", root / "a.json"},
        {r, std::nullopt},
        {r + "/", std::nullopt},
        {r + "/..", std::nullopt},
        {r + "/../" + root.filename().string() + "x/a", std::nullopt},
        {r + "x/a.json", std::nullopt},
        {"../a.json", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:\\Games\\a.json", std::nullopt},
        {"\\\\?\\C:\\Games\\a.json", std::nullopt},
        {r + "/link", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"", std::nullopt},
    };
    // Streaming the path names the failing case, since every case shares this one line.
    for (const auto& c : cases) EXPECT_EQ(scope.Resolve(c.path), c.expected) << c.path;
    // EXPECT_EQ does not abort the test, so this removal still runs after a failed case.
    std::filesystem::remove_all(root);
}

// Allow is expected to take addresses strictly below the release and the manifest itself, with a
// fragment but not a query, and to refuse the links list.
TEST(HttpScope, EverythingBelowTheReleaseAndTheManifestItself) {
    // The release is given here with a trailing slash; the next test gives it without one.
    const HttpScope scope("https://dl.example/rel/latest/", "https://cfg.example/m.json", "https://cfg.example/l.json");
    struct Case {
        const char* url;
        bool allowed;
    };
    // "latestX/BH.dll" shares the text prefix but not the path segment and is refused.
    // "a/../BH.dll" stays inside after dot segments are folded and is allowed, while "../other"
    // leaves and is refused. Percent-encoded dots or slashes are refused rather than decoded. A
    // different scheme, a longer host, user information or a space is refused.
    const Case cases[] = {
        {"https://dl.example/rel/latest/BH.dll", true},
        {"https://dl.example/rel/latest/sub/x.mpq", true},
        {"https://dl.example/rel/latest/a/../BH.dll", true},
        {"https://cfg.example/m.json", true},
        {"https://cfg.example/m.json#top", true},
        {"https://dl.example/rel/latest", false},
        {"https://dl.example/rel/latest/", false},
        {"https://dl.example/rel/latestX/BH.dll", false},
        {"https://dl.example/rel/latest/../other", false},
        {"https://dl.example/rel/latest/%2e%2e/other", false},
        {"https://dl.example/rel/latest/a%2Fb", false},
        {"http://dl.example/rel/latest/BH.dll", false},
        {"https://dl.example.evil/rel/latest/BH.dll", false},
        {"https://user:pw@dl.example/rel/latest/BH.dll", false},
        {"https://cfg.example/m.json?v=2", false},
        {"https://cfg.example/m.jsonx", false},
        {"file:///etc/passwd", false},
        {"data:text/plain,hi", false},
        {"dl.example/rel/latest/BH.dll", false},
        {"https://dl.example/rel/latest/a b", false},
        {"https://cfg.example/l.json", false},
        {"", false},
    };
    // Only whether Allow returns a value is checked, not the value itself.
    for (const auto& c : cases) EXPECT_EQ(scope.Allow(c.url).has_value(), c.allowed) << c.url;
}

// AllowDocument is expected to take exactly the manifest and the links list. A "./" segment and a
// fragment are tolerated, while a query, another case in the path, another scheme or a longer name
// are not.
TEST(HttpScope, DocumentsAreExactlyTheManifestAndTheLinksList) {
    const HttpScope scope("https://dl.example/rel/latest", "https://cfg.example/m.json", "https://cfg.example/l.json");
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cfg.example/m.json", true},     {"https://cfg.example/l.json", true},
        {"https://cfg.example/./l.json#x", true}, {"https://cfg.example/l.json?x=1", false},
        {"https://cfg.example/L.json", false},    {"http://cfg.example/l.json", false},
        {"https://cfg.example/l.jsonx", false},   {"https://dl.example/rel/latest/BH.dll", false},
        {"https://cfg.example/", false},          {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(scope.AllowDocument(c.url).has_value(), c.allowed) << c.url;

    // With no usable locations nothing is a document.
    const HttpScope none("", "", "not an address");
    // The same manifest address the scope above accepts is refused here.
    EXPECT_FALSE(none.AllowDocument("https://cfg.example/m.json").has_value());
    EXPECT_FALSE(none.AllowDocument("").has_value());
}

}   // namespace
}   // namespace mrvn::launcher
