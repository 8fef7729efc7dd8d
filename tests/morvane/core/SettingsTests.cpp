/*
 * These tests check the static shape of the settings registry. The name lookup maps must expose
 * exactly the listed host-visible int and string settings, each pointing at its field in
 * gSettings, while the mod's own settings stay unlisted. Selected defaults and limits, and which
 * text settings carry defaults, are pinned to fixed values. The last test proves that
 * kSettingFields names every setting in the groups exactly once. The tests only read the globals,
 * so they need no SettingsFolder.
 */
#include "morvane/core/Settings.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(Settings, KeyMapsHoldExactlyTheRegistryNames) {
    const std::vector<std::pair<std::string, IntSetting*>> ints = {
        {"sound_mixer", &gSettings.audio.sound_mixer},
        {"master_volume", &gSettings.audio.master_volume},
        {"music_volume", &gSettings.audio.music_volume},
        {"positional_bias", &gSettings.audio.positional_bias},
        {"npc_speech", &gSettings.audio.npc_speech},
        {"options_music", &gSettings.audio.options_music},
        {"contrast", &gSettings.video.contrast},
        {"gamma", &gSettings.video.gamma},
        {"perspective", &gSettings.video.perspective},
        {"light_quality", &gSettings.video.light_quality},
        {"blended_shadows", &gSettings.video.blended_shadows},
        {"automapfade", &gSettings.map.automapfade},
        {"automap_centers", &gSettings.map.automap_centers},
        {"automap_party", &gSettings.map.automap_party},
        {"automap_party_names", &gSettings.map.automap_party_names},
        {"automap_left", &gSettings.map.automap_left},
        {"automapmode", &gSettings.map.automapmode},
        {"show_hp_text", &gSettings.ui.show_hp_text},
        {"show_mp_text", &gSettings.ui.show_mp_text},
        {"help_menu", &gSettings.ui.help_menu},
        {"popuphireling", &gSettings.ui.popuphireling},
        {"always_run", &gSettings.ui.always_run},
        {"mini_panel", &gSettings.ui.mini_panel},
        {"skip_to_open", &gSettings.bnet.skip_to_open},
        {"max_player", &gSettings.bnet.max_player},
        {"diff_level", &gSettings.bnet.diff_level},
        {"lvl_rest", &gSettings.bnet.lvl_rest},
    };
    // The size check comes first, so a name in the map that is missing from this list fails the
    // test even when every listed name is found.
    ASSERT_EQ(gIntSettingsByName.size(), ints.size());
    for (const auto& [key, setting] : ints) {
        auto it = gIntSettingsByName.find(key);
        // ASSERT stops here, so it->second is never read from end(). The next check compares
        // pointers, so the map must reach this exact object, not an equal one.
        ASSERT_NE(it, gIntSettingsByName.end()) << key;
        EXPECT_EQ(it->second, setting) << key;
    }

    const std::vector<std::pair<std::string, StringSetting*>> strings = {
        {"lng_file", &gSettings.other.lng_file},   {"aux_battle_net", &gSettings.bnet.aux_battle_net},
        {"lasttcpip", &gSettings.bnet.lasttcpip},  {"preferred_realm", &gSettings.bnet.preferred_realm},
        {"last_bnet", &gSettings.bnet.last_bnet},  {"installpath", &gSettings.other.installpath},
        {"save_path", &gSettings.other.save_path}, {"default_channel", &gSettings.bnet.default_channel},
    };
    ASSERT_EQ(gStringSettingsByName.size(), strings.size());
    for (const auto& [key, setting] : strings) {
        auto it = gStringSettingsByName.find(key);
        ASSERT_NE(it, gStringSettingsByName.end()) << key;
        EXPECT_EQ(it->second, setting) << key;
    }

    // The mod's own settings are out of the host's reach.
    for (const char* own : {"options_music_volume", "selected_game_server", "loot_alloc", "equipment_lock", "dps",
                            "dev_aura", "lucion_aura"}) {
        EXPECT_EQ(gIntSettingsByName.count(own), 0u) << own;
        EXPECT_EQ(gStringSettingsByName.count(own), 0u) << own;
    }
}

TEST(Settings, LimitsThatMatter) {
    // The Case holds a reference, so the limits are read from the live setting objects, not from
    // copies.
    struct Case {
        const IntSetting& s;
        int32_t def, min, max;
        const char* name;
    };
    const Case cases[] = {
        {gSettings.bnet.skip_to_open, 0, 0, 0, "skip_to_open"},
        {gSettings.video.gamma, 105, 55, 255, "gamma"},
        {gSettings.bnet.lvl_rest, 666, 0, 666, "lvl_rest"},
        {gSettings.bnet.max_player, 8, 1, 8, "max_player"},
        {gSettings.bnet.selected_game_server, 10, 1, 10, "selected_game_server"},
        {gSettings.audio.options_music_volume, 28, 0, 255, "options_music_volume"},
        {gSettings.audio.master_volume, 20, 0, 100, "master_volume"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s.defaultValue, c.def) << c.name;
        EXPECT_EQ(c.s.min, c.min) << c.name;
        EXPECT_EQ(c.s.max, c.max) << c.name;
    }
}

TEST(Settings, OnlyTwoTextsHaveDefaults) {
    // The loop goes by the keys in the layout, so any string setting added later with a non-empty
    // default fails unless its key is named here.
    for (const SettingField& field : kSettingFields) {
        if (!field.stringSetting) continue;
        const std::string key = field.key;
        if (key == "aux_battle_net" || key == "preferred_realm")
            EXPECT_FALSE(field.stringSetting->defaultValue.empty()) << key;
        else
            EXPECT_TRUE(field.stringSetting->defaultValue.empty()) << key;
    }
    // Beyond being non-empty, preferred_realm's default is pinned to exact text.
    EXPECT_EQ(gSettings.bnet.preferred_realm.defaultValue, "MorvaneRealm");
}

// Every setting of the object is in the file exactly once.
TEST(Settings, FileLayoutNamesEverySettingOnce) {
    // Addresses are stored as void* so settings of all three kinds can share one duplicate check.
    std::set<const void*> seen;
    std::set<std::string> keys;
    for (const SettingField& field : kSettingFields) {
        // Each pointer test adds 0 or 1, so a field setting none or several kinds gives a count
        // other than 1.
        const int kinds =
            (field.intSetting != nullptr) + (field.stringSetting != nullptr) + (field.boolSetting != nullptr);
        ASSERT_EQ(kinds, 1) << field.key;
        const void* setting = field.intSetting      ? static_cast<const void*>(field.intSetting)
                              : field.stringSetting ? static_cast<const void*>(field.stringSetting)
                                                    : static_cast<const void*>(field.boolSetting);
        EXPECT_TRUE(seen.insert(setting).second) << field.key;
        EXPECT_TRUE(keys.insert(field.key).second) << field.key;
        // The span runs from the start of audio to one byte past auras. This relies on the groups
        // lying between those two members of gSettings.
        const auto* begin = reinterpret_cast<const char*>(&gSettings.audio);
        const auto* end = reinterpret_cast<const char*>(&gSettings.auras) + sizeof gSettings.auras;
        EXPECT_TRUE(static_cast<const char*>(setting) >= begin && static_cast<const char*>(setting) < end);
    }
    // Each setting is listed once and lies inside the groups, so the sizes can only sum to the
    // group bytes if nothing else is in them. For example, two unlisted IntSettings leave covered
    // short by 2 * sizeof(IntSetting). Padding inside a group also shows up as a shortfall.
    constexpr size_t kGroupBytes = sizeof(AudioSettings) + sizeof(VideoSettings) + sizeof(MapSettings) +
                                   sizeof(UiSettings) + sizeof(BnetSettings) + sizeof(OtherSettings) +
                                   sizeof(ModSettings) + sizeof(AuraSettings);
    size_t covered = 0;
    for (const SettingField& field : kSettingFields)
        covered += field.intSetting      ? sizeof(IntSetting)
                   : field.stringSetting ? sizeof(StringSetting)
                                         : sizeof(BoolSetting);
    EXPECT_EQ(covered, kGroupBytes) << "a setting of the object is missing from the file layout";
}
