#include "launcher/src/config/AppConfig.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#ifndef MRVN_LAUNCHER_RELEASE_URL
#error "the build sets the default remote locations"
#endif

namespace mrvn::launcher {
namespace {

void OverrideFromJson(const nlohmann::json& doc, const char* key, std::string& target) {
    auto it = doc.find(key);
    if (it != doc.end() && it->is_string() && !it->get<std::string>().empty()) target = it->get<std::string>();
}

void OverrideFromEnv(const EnvLookup& env, const char* name, std::string& target) {
    if (!env) return;
    if (auto value = env(name); value && !value->empty()) target = *value;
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
            OverrideFromJson(doc, "release", result.release);
            OverrideFromJson(doc, "manifest", result.manifest);
            OverrideFromJson(doc, "links", result.links);
        } else if (warning) {
            *warning = std::string(kRemotesFileName) +
                       " beside the launcher is not a valid JSON object, so the built-in server addresses are used";
        }
    }
    OverrideFromEnv(env, "MRVN_LAUNCHER_RELEASE_URL", result.release);
    OverrideFromEnv(env, "MRVN_LAUNCHER_MANIFEST_URL", result.manifest);
    OverrideFromEnv(env, "MRVN_LAUNCHER_LINKS_URL", result.links);
    // Asset addresses are built as release + "/" + name.
    while (!result.release.empty() && result.release.back() == '/') result.release.pop_back();
    return result;
}

AppConfig MakeAppConfig(const std::filesystem::path& programDir, const EnvLookup& env) {
    AppConfig config;
    config.programDir = programDir;
    config.remotes = LoadRemoteLocations(BuiltInRemoteLocations(), programDir, env, &config.remotesWarning);
    // The floor's window can be shortened (tests of a slow server need not
    // wait a minute); anything but a whole number of 1 to 60 seconds is ignored.
    if (auto window = env ? env(kDownloadWindowVariable) : std::nullopt) {
        long seconds = 0;
        const auto [end, error] = std::from_chars(window->data(), window->data() + window->size(), seconds);
        if (error == std::errc() && end == window->data() + window->size() && seconds >= 1 && seconds <= 60)
            config.downloadFloor.seconds = seconds;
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
