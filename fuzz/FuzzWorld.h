// The simulated game and its world for a fuzz target, made once per process
// as the rule tests' fixture makes it (a fresh host, game version 1.0.13.60,
// no binding left), in a temporary working folder of its own.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/GameVersion.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/SimGame.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::fuzz {

[[noreturn]] inline void Fail(const char* reader, const char* what) {
    std::fprintf(stderr, "%s: %s\n", reader, what);
    std::abort();
}

// The working folder (current from then on) and the world.
inline testing::World& MakeWorld(const char* reader) {
    char folder[] = "/tmp/mrvn-fuzz-world-XXXXXX";
    if (mkdtemp(folder) == nullptr) Fail(reader, "no temporary folder");
    std::filesystem::current_path(folder);
    sim::Reset();
    UnbindAllForTests();
    SetGameVersionForTests(0);
    testing::AddSimulatedGame();
    static testing::World* world = new testing::World();   // lives as long as the process
    return *world;
}

// A game folder and a save folder under the working folder, and the host's
// file routines answering with them, as the key tests give them; the
// character is "Alice", without a save sub-folder.
struct KeyFileFolders {
    std::string game, save;
};
inline KeyFileFolders& StandKeyFileFolders(testing::World& world) {
    static KeyFileFolders folders;
    const std::string root = std::filesystem::current_path().string();
    folders.game = root + "/game/";
    folders.save = root + "/save/";
    std::filesystem::create_directory(folders.game);
    std::filesystem::create_directory(folders.save);
    MRVN_STAND_IN(world, FOG_GetSavePath, [](char* buffer, int32_t size) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", folders.save.c_str());
    });
    MRVN_STAND_IN(world, FOG_GetGamePath, [](char* buffer, int32_t size) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", folders.game.c_str());
    });
    MRVN_STAND_IN(world, FOG_CreateDirectory, [](const char* path) {
        return mkdir(sim::LocalPath(path).c_str(), 0755) == 0 || errno == EEXIST ? 1 : 0;
    });
    MRVN_STAND_IN(world, FOG_OpenFile,
                  [](const char* path, uint32_t access, uint32_t, void*, uint32_t creation, uint32_t, void*) {
                      return sim::OpenFile(path, access, creation);
                  });
    std::strcpy(reinterpret_cast<char*>(*D2CLIENT_PlayerName()), "Alice");
    std::strcpy(reinterpret_cast<char*>(*D2CLIENT_SaveSubFolder()), "");
    return folders;
}

}   // namespace mrvn::fuzz
