#include "launcher/src/bridge/BodyCheck.h"

#include <cstdint>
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

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::string_view(bytes).substr(0, prefix.size()) == prefix;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A web page, as a Wi-Fi login page is: markup with an HTML element near the
// start (an XML error document is not one).
bool IsWebPage(const std::string& head) {
    std::size_t at = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) ++at;
    if (at >= head.size() || head[at] != '<') return false;
    const std::string text = Lower(head.substr(at));
    for (const char* tag : {"<!doctype html", "<html", "<head", "<body", "<title", "<meta", "<form", "<script"})
        if (text.find(tag) != std::string::npos) return true;
    return false;
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}

// What a Windows library is built for, when its headers say: null for the
// game's own kind (32-bit x86) or headers that cannot be read.
const char* ForeignLibrary(const std::string& head) {
    if (head.size() < 0x40) return nullptr;
    const std::size_t pe = Little(head, 0x3C, 4);
    if (pe > head.size() - 6 || head.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return nullptr;
    switch (Little(head, pe + 4, 2)) {
        case 0x014C: return nullptr;
        case 0x8664: return "a 64-bit Windows library";
        case 0xAA64:
        case 0x01C4: return "a Windows library for ARM computers";
        default: return "a Windows library for another kind of computer";
    }
}

// The kind of a file that is not the one expected, told from its first
// bytes; null when it is none of those.
const char* KindOf(const std::string& head) {
    struct Signature {
        std::string_view bytes;
        const char* kind;
    };
    static constexpr Signature kSignatures[] = {
        {"PK\x03\x04", "a ZIP archive"},
        {"Rar!", "a RAR archive"},
        {"7z\xBC\xAF", "a 7-Zip archive"},
        {"\x1F\x8B", "a gzip-compressed file"},
        {"MZ", "a Windows program"},
        {"\x7F"
         "ELF",
         "a Linux program"},
        {"%PDF", "a PDF document"},
        {"<?xml", "an XML document"},
    };
    for (const auto& s : kSignatures)
        if (StartsWith(head, s.bytes)) return s.kind;
    return nullptr;
}

// The manifest as the page reads it: a JSON object (a byte-order mark
// allowed) whose "version" is a text. Null: it is; otherwise whether it is
// JSON at all.
std::optional<bool> ManifestProblem(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return false;
    if (!doc.is_object()) return true;
    const auto version = doc.find("version");
    if (version != doc.end() && version->is_string()) return std::nullopt;
    return true;
}

}   // namespace

std::optional<std::string> WhyBodyIsNotTheFile(const std::string& name, const std::filesystem::path& body) {
    const Known* known = nullptr;
    for (const auto& k : kKnown)
        if (k.name == name) known = &k;
    if (!known) return std::nullopt;
    const std::string what(known->what);
    const std::string file = what + " (" + name + ")";
    const std::string tell = "; please tell the pack's makers";

    std::error_code ec;
    const auto size = std::filesystem::file_size(body, ec);
    if (ec) return "the downloaded copy of " + what + " could not be read back";
    // A login page is the network's doing; anything else that is not the file
    // is the release's, and its makers are the ones to mend it.
    if (size == 0) return "the server sent an empty file instead of " + file + tell;
    const std::string head = Head(body, 4096);
    if (IsWebPage(head)) return "the server sent a web page instead of " + file + "; is a Wi-Fi login page in the way?";
    const char* kind = KindOf(head);
    const std::string wrong =
        (kind ? "the server sent " + std::string(kind) + " instead of " : "the server sent something that is not ") +
        file + tell;
    switch (known->kind) {
        case Kind::Archive:
            // The archive header, or the user-data header that precedes one.
            if (StartsWith(head, std::string_view("MPQ\x1A", 4)) || StartsWith(head, std::string_view("MPQ\x1B", 4)))
                return std::nullopt;
            return wrong;
        case Kind::Library:
            if (!StartsWith(head, "MZ")) return wrong;
            if (const char* foreign = ForeignLibrary(head))
                return "the server sent " + std::string(foreign) + " instead of " + file + tell;
            return std::nullopt;
        case Kind::Manifest: {
            if (size > kMaxDocument) return "the server sent something that is not " + file + ": it is far too large";
            const auto problem = ManifestProblem(body);
            if (!problem) return std::nullopt;
            if (*problem) return "the release information on the server (" + name + ") is damaged" + tell;
            return wrong;
        }
    }
    return wrong;
}

}   // namespace mrvn::launcher
