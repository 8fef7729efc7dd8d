// Shared set-up of the key tests: a world with fresh binding tables, and the
// host's variables the key code reads and writes.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/CommandTable.h"
#include "morvane/client/KeyBindings.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

// A game folder and a save folder in a fresh temporary folder, and the host's
// file routines answering with them: the save and game paths (read at each
// call, so a test may change them), directory creation (refused while
// failDirectories is set) and file opening. Lives as long as the world's
// stand-ins use it.
struct KeyFileFolders {
    std::string root, game, save;
    bool failDirectories = false;

    void Install(World& world) {
        char pattern[] = "/tmp/mrvn-keys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        game = root + "/game/";
        save = root + "/save/";
        mkdir(game.c_str(), 0755);
        mkdir(save.c_str(), 0755);
        MRVN_STAND_IN(world, FOG_GetSavePath, [this](char* buffer, int32_t size) {
            std::snprintf(buffer, static_cast<size_t>(size), "%s", save.c_str());
        });
        MRVN_STAND_IN(world, FOG_GetGamePath, [this](char* buffer, int32_t size) {
            std::snprintf(buffer, static_cast<size_t>(size), "%s", game.c_str());
        });
        MRVN_STAND_IN(world, FOG_CreateDirectory, [this](const char* path) {
            if (failDirectories) return 0;
            return mkdir(sim::LocalPath(path).c_str(), 0755) == 0 || errno == EEXIST ? 1 : 0;
        });
        MRVN_STAND_IN(world, FOG_OpenFile,
                      [](const char* path, uint32_t access, uint32_t, void*, uint32_t creation, uint32_t, void*) {
                          return sim::OpenFile(path, access, creation);
                      });
    }
    // Every file closed; the folders go.
    void Remove() {
        EXPECT_EQ(sim::OpenFileCount(), 0u) << "a key file was left open";
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

class KeyTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        AllocateKeyBindingTables();
        gCurrentBindingSlot = kPrimarySlot;
    }
    void TearDown() override {
        AllocateKeyBindingTables();
        gCurrentBindingSlot = kPrimarySlot;
        WorldTest::TearDown();
    }

    // The live record of (command, slot); fails the test when there is none.
    static KeyBinding& Live(int32_t command, int32_t slot) {
        const int32_t index = FindKeyBinding(command, slot);
        EXPECT_GE(index, 0) << "no record for command " << command << " slot " << slot;
        return gKeyBindings[index < 0 ? 0 : index];
    }
    static void Bind(int32_t command, int32_t slot, uint16_t key) { Live(command, slot).key = key; }
    static void UnbindAll() {
        for (KeyBinding& record : gKeyBindings) record.key = kUnboundKey;
    }

    template <class T>
    static T& HostVariable(const uintptr_t* (*cell)()) {
        return *reinterpret_cast<T*>(*cell());
    }
    static void SetHostText(const uintptr_t* (*cell)(), const char* text) {
        std::strcpy(reinterpret_cast<char*>(*cell()), text);
    }
};

}   // namespace mrvn::testing
