#include "launcher/src/bridge/BodyCheck.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "launcher/src/bridge/Bridge.h"

namespace mrvn::launcher {
namespace {

enum class Kind { Archive, Library, Manifest };

struct Known {
    std::string_view name;
    Kind kind;
    std::string_view what;   // for the player
};

constexpr Known kKnown[] = {
    {"mrvndata.mpq", Kind::Archive, "the game archive"},
    {"BH.dll", Kind::Library, "the item-display plug-in"},
    {"mrvn-emberfall.json", Kind::Manifest, "the release information"},
};

std::string Head(const std::filesystem::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

// The manifest as the page reads it: a JSON object (a byte-order mark
// allowed) whose "version" is a text.
bool IsManifest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return false;
    const auto version = doc.find("version");
    return version != doc.end() && version->is_string();
}

}   // namespace

std::optional<std::string> WhyBodyIsNotTheFile(const std::string& name, const std::filesystem::path& body) {
    const Known* known = nullptr;
    for (const auto& k : kKnown)
        if (k.name == name) known = &k;
    if (!known) return std::nullopt;
    const std::string what(known->what);

    std::error_code ec;
    const auto size = std::filesystem::file_size(body, ec);
    if (ec) return "the downloaded copy of " + what + " could not be read back";
    if (size == 0) return "the server sent an empty file instead of " + what + " (" + name + ")";

    const std::string notIt = "the server sent something that is not " + what + " (" + name + ")";
    const std::string portal = notIt + "; is a Wi-Fi login page in the way?";
    switch (known->kind) {
        case Kind::Archive: {
            // The archive header, or the user-data header that precedes one.
            const std::string head = Head(body, 4);
            if (head == std::string("MPQ\x1A", 4) || head == std::string("MPQ\x1B", 4)) return std::nullopt;
            return portal;
        }
        case Kind::Library:
            if (Head(body, 2) == "MZ") return std::nullopt;
            return portal;
        case Kind::Manifest:
            if (size > kMaxDocument) return notIt + ": it is far too large";
            if (IsManifest(body)) return std::nullopt;
            return portal;
    }
    return portal;
}

}   // namespace mrvn::launcher
