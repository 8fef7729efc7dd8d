/*
 * Reads Game.exe's file version, maps the exact text to a cached build index (0 or 1), and for any
 * other version shows a message and exits; GetGameVersion detects it on first use.
 */
#include "morvane/core/GameVersion.h"

#include <cstdio>

#include "platform/Platform.h"

namespace {
GameVersion gGameVersion = -1;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
}   // namespace

std::string GetGameFileVersion() {
    plat::FixedFileInfo info{};
    if (!plat::QueryFixedFileInfo("Game.exe", &info) || info.signature != kFixedInfoSignature) return {};
    char text[260];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", info.fileVersionMS >> 16, info.fileVersionMS & 0xFFFF,
                  info.fileVersionLS >> 16, info.fileVersionLS & 0xFFFF);
    return text;
}

void DetectGameVersion() {
    const std::string version = GetGameFileVersion();
    if (version == "1.0.13.60") {
        gGameVersion = 0;
    } else if (version == "1.0.13.64") {
        gGameVersion = 1;
    } else {
        gGameVersion = -1;
        plat::ShowMessageBox("Game version not detected or is unsupported!", "Failed to Detect Game Version",
                             plat::kMbOk);
        plat::ExitCurrentProcess(0);
    }
}

GameVersion GetGameVersion() {
    // -1 also means not yet detected, so a test that sets -1 makes the next call detect again.
    if (gGameVersion == -1) DetectGameVersion();
    return gGameVersion;
}

void SetGameVersionForTests(GameVersion version) { gGameVersion = version; }
