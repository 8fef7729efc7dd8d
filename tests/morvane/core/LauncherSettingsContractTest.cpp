// The "Morvane.json" files that the launcher's Settings dialog writes
// (compact, its own default tree or a tree it read) load here with the
// values the launcher wrote. The fixtures are checked against the launcher's
// code by its own tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"
#include "tests/morvane/core/SettingsFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContract = fs::path(MRVN_SOURCE_ROOT) / "tests" / "launcher" / "contract";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LauncherSettingsContract : public testing::Test {
protected:
    // Loads the launcher's file as the game finds it; it must be taken as it
    // is, not restored or reset.
    void LoadLauncherFile(const char* fixture) {
        const std::string written = ReadFile(kContract / fixture);
        ASSERT_FALSE(written.empty());
        std::ofstream("Morvane.json", std::ios::binary) << written;
        LoadSettings();
        EXPECT_EQ(gSettingsFileCreated, 0);
        EXPECT_EQ(ReadFile("Morvane.json"), written);
    }

    mrvn::test::SettingsFolder folder_;
};

TEST_F(LauncherSettingsContract, TheLaunchersDefaultTreeWithItsChosenSaveFolder) {
    LoadLauncherFile("Morvane.first-save.json");

    // Texts arrive in the host's code page.
    EXPECT_EQ(gSettings.other.save_path.value, "D:\\Jeux\\\xC9mberfall\\Save");
    EXPECT_EQ(gSettings.other.installpath.value, "C:\\Program Files (x86)\\MRVN-Emberfall\\");
    EXPECT_EQ(gSettings.other.lng_file.value, "");
    EXPECT_EQ(gSettings.bnet.preferred_realm.value, "MorvaneRealm");
    EXPECT_EQ(gSettings.bnet.aux_battle_net.value, "");

    // The launcher's numbers, not the game's defaults.
    EXPECT_EQ(gSettings.audio.master_volume.value, 0);
    EXPECT_EQ(gSettings.audio.music_volume.value, 0);
    EXPECT_EQ(gSettings.audio.options_music.value, 0);
    EXPECT_EQ(gSettings.video.contrast.value, 34);
    EXPECT_EQ(gSettings.video.gamma.value, 155);
    EXPECT_EQ(gSettings.ui.help_menu.value, 1);
    EXPECT_EQ(gSettings.ui.mini_panel.value, 0);
    EXPECT_EQ(gSettings.bnet.selected_game_server.value, 1);
    EXPECT_EQ(gSettings.bnet.lvl_rest.value, 666);

    // What the launcher's tree leaves out, or gives another type, takes the default.
    EXPECT_EQ(gSettings.audio.options_music_volume.value, 28);
    EXPECT_EQ(gSettings.bnet.loot_alloc.value, 0);
    EXPECT_EQ(gSettings.mod.equipment_lock.value, 0);
    EXPECT_EQ(gSettings.mod.screenshake.value, 1);
}

TEST_F(LauncherSettingsContract, AGameFileResavedByTheLauncherKeepsItsValues) {
    LoadLauncherFile("Morvane.resaved.json");

    EXPECT_EQ(gSettings.other.save_path.value, "E:\\Saves");
    EXPECT_EQ(gSettings.video.gamma.value, 200);
    EXPECT_EQ(gSettings.mod.quick_cast.value, 1);
    EXPECT_EQ(gSettings.bnet.default_channel.value, "Morvane");
    EXPECT_EQ(gSettings.video.contrast.value, 75);
    EXPECT_EQ(gSettings.bnet.selected_game_server.value, 10);
    EXPECT_EQ(gSettings.mod.belt_status.value, 1);

    // Saved again by the game, the launcher's choice stays.
    SaveSettings();
    EXPECT_NE(ReadFile("Morvane.json").find("\"save_path\": \"E:\\\\Saves\""), std::string::npos);
}

}   // namespace
