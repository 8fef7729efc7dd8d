#include "launcher/src/config/AppConfig.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "launcher/src/bridge/HttpScope.h"

#ifndef MRVN_LAUNCHER_RELEASE_URL
#error "the build sets the default remote locations"
#endif

namespace mrvn::launcher {
namespace {

// The player reads these on the notice line; the address itself is not
// repeated there (it may be long).
const char* KeyWhat(const char* key) {
    const std::string_view k = key;
    return k == "release" ? "release" : k == "manifest" ? "manifest" : "links list";
}

void Warn(std::string* warning, const std::string& line) {
    if (!warning) return;
    if (!warning->empty()) *warning += "\n";
    *warning += line;
}

// A value that is not a web address (an ftp: or file: one, say) would only
// be refused at the first download; it is refused here, where it can be said.
bool IsWebAddress(const std::string& value) { return NormaliseWebAddress(value).has_value(); }

void OverrideFromJson(const nlohmann::json& doc, const char* key, std::string& target, std::string* warning) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return;
    const std::string where = std::string("The ") + KeyWhat(key) + " address in " + kRemotesFileName;
    if (!it->is_string()) {
        Warn(warning, where + " (\"" + key +
                          "\") is not written as an address in quotes, so the launcher uses its own; " +
                          "correct it in the file");
        return;
    }
    const std::string value = it->get<std::string>();
    if (value.empty()) return;
    if (!IsWebAddress(value)) {
        Warn(warning, where + " is not a web address (http:// or https://), so the launcher uses its own; " +
                          "correct it in the file");
        return;
    }
    target = value;
}

void OverrideFromEnv(const EnvLookup& env, const char* name, const char* key, std::string& target,
                     std::string* warning) {
    if (!env) return;
    auto value = env(name);
    if (!value || value->empty()) return;
    if (!IsWebAddress(*value)) {
        Warn(warning, std::string("The ") + KeyWhat(key) + " address in " + name +
                          " is not a web address (http:// or https://), so the launcher does not use it");
        return;
    }
    target = *value;
}

// A whole number of seconds from 1 to `max`, else nothing.
std::optional<long> Seconds(const EnvLookup& env, const char* name, long max) {
    auto text = env ? env(name) : std::nullopt;
    if (!text) return std::nullopt;
    long seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (error != std::errc() || end != text->data() + text->size() || seconds < 1 || seconds > max) return std::nullopt;
    return seconds;
}

}   // namespace

RemoteLocations BuiltInRemoteLocations() {
    return {MRVN_LAUNCHER_RELEASE_URL, MRVN_LAUNCHER_MANIFEST_URL, MRVN_LAUNCHER_LINKS_URL};
}

RemoteLocations LoadRemoteLocations(const RemoteLocations& builtIn, const std::filesystem::path& programDir,
                                    const EnvLookup& env, std::string* warning) {
    RemoteLocations result = builtIn;
    const auto file = programDir / kRemotesFileName;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
        if (doc.is_object()) {
            OverrideFromJson(doc, "release", result.release, warning);
            OverrideFromJson(doc, "manifest", result.manifest, warning);
            OverrideFromJson(doc, "links", result.links, warning);
        } else {
            Warn(warning, std::string(kRemotesFileName) +
                              " beside the launcher is not a valid JSON object, so the built-in server addresses are "
                              "used");
        }
    }
    OverrideFromEnv(env, "MRVN_LAUNCHER_RELEASE_URL", "release", result.release, warning);
    OverrideFromEnv(env, "MRVN_LAUNCHER_MANIFEST_URL", "manifest", result.manifest, warning);
    OverrideFromEnv(env, "MRVN_LAUNCHER_LINKS_URL", "links", result.links, warning);
    // Asset addresses are built as release + "/" + name.
    while (!result.release.empty() && result.release.back() == '/') result.release.pop_back();
    return result;
}

AppConfig MakeAppConfig(const std::filesystem::path& programDir, const EnvLookup& env) {
    AppConfig config;
    config.programDir = programDir;
    config.remotes = LoadRemoteLocations(BuiltInRemoteLocations(), programDir, env, &config.remotesWarning);
    // The floor's window and the watch of a started game can be shortened
    // (tests need not wait a minute); anything but a whole number of seconds
    // up to the default is ignored.
    if (auto seconds = Seconds(env, kDownloadWindowVariable, config.downloadFloor.seconds))
        config.downloadFloor.seconds = *seconds;
    const long wholeWatch = long(config.startWatch.whole.count() / 1000);
    if (auto seconds = Seconds(env, kStartWatchVariable, wholeWatch)) {
        config.startWatch.whole = std::chrono::seconds(*seconds);
        config.startWatch.first = std::min(config.startWatch.first, config.startWatch.whole);
    }
    return config;
}

std::filesystem::path CurrentProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return exe.parent_path();
}

}   // namespace mrvn::launcher
