/*
 * Defines the one settings object and the table of 51 rows that ties each file group and key to a
 * field of it, flagged by whether the host's registry calls reach it. The two key maps are built
 * from the registry rows: one for numbers, one for texts. Static asserts pin their counts at 27
 * and 8. The object is defined first, so the table's pointers and the maps' entries always refer
 * to an object that already exists.
 */
#include "morvane/core/Settings.h"

// Built during static initialisation: the object first, then the key maps,
// which point into it (definition order in this unit).
Settings gSettings;

namespace {

// JSON pointers of the file's groups. kAuras lies under kMod, so the mod's group object holds the
// switches beside an "auras" object.
constexpr const char* kAudio = "/classic_game_settings/audio";
constexpr const char* kVideo = "/classic_game_settings/video";
constexpr const char* kMap = "/classic_game_settings/map";
constexpr const char* kUi = "/classic_game_settings/ui";
constexpr const char* kBnet = "/classic_game_settings/bnet";
constexpr const char* kOther = "/classic_game_settings/other";
constexpr const char* kMod = "/mrvn_game_settings";
constexpr const char* kAuras = "/mrvn_game_settings/auras";

// Only rows marked kReg enter the key maps; a kOwn row is still loaded and saved, but a registry
// read or write of its name finds no key.
constexpr bool kReg = true;    // answered by the registry emulation
constexpr bool kOwn = false;   // the mod's own: the host cannot reach it

// Each helper sets exactly one of the three pointers, as SettingField requires. Bool fixes kOwn,
// so the mod's switches can never enter either map.
constexpr SettingField Int(const char* group, const char* key, IntSetting& s, bool registry) {
    return SettingField{group, key, registry, &s, nullptr, nullptr};
}
constexpr SettingField Str(const char* group, const char* key, StringSetting& s, bool registry) {
    return SettingField{group, key, registry, nullptr, &s, nullptr};
}
constexpr SettingField Bool(const char* group, const char* key, BoolSetting& s) {
    return SettingField{group, key, kOwn, nullptr, nullptr, &s};
}

// A reference to an object with static storage, so the addresses of its members are constants and
// the table below can be constexpr.
constexpr Settings& s = gSettings;

}   // namespace

// File order. Audio is written with sound_mixer first, unlike the object.
constexpr SettingField kSettingFields[kSettingFieldCount] = {
    Int(kAudio, "sound_mixer", s.audio.sound_mixer, kReg),
    Int(kAudio, "master_volume", s.audio.master_volume, kReg),
    Int(kAudio, "music_volume", s.audio.music_volume, kReg),
    Int(kAudio, "positional_bias", s.audio.positional_bias, kReg),
    Int(kAudio, "npc_speech", s.audio.npc_speech, kReg),
    Int(kAudio, "options_music", s.audio.options_music, kReg),
    Int(kAudio, "options_music_volume", s.audio.options_music_volume, kOwn),

    Int(kVideo, "contrast", s.video.contrast, kReg),
    Int(kVideo, "gamma", s.video.gamma, kReg),
    Int(kVideo, "perspective", s.video.perspective, kReg),
    Int(kVideo, "light_quality", s.video.light_quality, kReg),
    Int(kVideo, "blended_shadows", s.video.blended_shadows, kReg),

    Int(kMap, "automapfade", s.map.automapfade, kReg),
    Int(kMap, "automap_centers", s.map.automap_centers, kReg),
    Int(kMap, "automap_party", s.map.automap_party, kReg),
    Int(kMap, "automap_party_names", s.map.automap_party_names, kReg),
    Int(kMap, "automap_left", s.map.automap_left, kReg),
    Int(kMap, "automapmode", s.map.automapmode, kReg),

    Int(kUi, "show_hp_text", s.ui.show_hp_text, kReg),
    Int(kUi, "show_mp_text", s.ui.show_mp_text, kReg),
    Int(kUi, "help_menu", s.ui.help_menu, kReg),
    Int(kUi, "popuphireling", s.ui.popuphireling, kReg),
    Int(kUi, "always_run", s.ui.always_run, kReg),
    Int(kUi, "mini_panel", s.ui.mini_panel, kReg),

    Int(kBnet, "skip_to_open", s.bnet.skip_to_open, kReg),
    Str(kBnet, "aux_battle_net", s.bnet.aux_battle_net, kReg),
    Str(kBnet, "lasttcpip", s.bnet.lasttcpip, kReg),
    Str(kBnet, "preferred_realm", s.bnet.preferred_realm, kReg),
    Str(kBnet, "default_channel", s.bnet.default_channel, kReg),
    Str(kBnet, "last_bnet", s.bnet.last_bnet, kReg),
    Int(kBnet, "max_player", s.bnet.max_player, kReg),
    Int(kBnet, "diff_level", s.bnet.diff_level, kReg),
    Int(kBnet, "lvl_rest", s.bnet.lvl_rest, kReg),
    Int(kBnet, "selected_game_server", s.bnet.selected_game_server, kOwn),
    Int(kBnet, "loot_alloc", s.bnet.loot_alloc, kOwn),

    Str(kOther, "lng_file", s.other.lng_file, kReg),
    Str(kOther, "installpath", s.other.installpath, kReg),
    Str(kOther, "save_path", s.other.save_path, kReg),

    Bool(kMod, "equipment_lock", s.mod.equipment_lock),
    Bool(kMod, "buff_timers", s.mod.buff_timers),
    Bool(kMod, "quick_cast", s.mod.quick_cast),
    Bool(kMod, "skill_bar", s.mod.skill_bar),
    Bool(kMod, "screenshake", s.mod.screenshake),
    Bool(kMod, "dps", s.mod.dps),
    Bool(kMod, "belt_status", s.mod.belt_status),

    Int(kAuras, "dev_aura", s.auras.dev_aura, kOwn),
    Int(kAuras, "max_level_aura", s.auras.max_level_aura, kOwn),
    Int(kAuras, "rathma_aura", s.auras.rathma_aura, kOwn),
    Int(kAuras, "dclone_aura", s.auras.dclone_aura, kOwn),
    Int(kAuras, "pvp_aura", s.auras.pvp_aura, kOwn),
    Int(kAuras, "lucion_aura", s.auras.lucion_aura, kOwn),
};

namespace {

// For example, audio adds 6 to the numeric count: options_music_volume is kOwn. Together with
// video 5, map 6, ui 6 and bnet 4, that makes 27.
constexpr size_t CountRegistryRows(bool wantInt) {
    size_t n = 0;
    for (const SettingField& f : kSettingFields)
        if (f.registry && (wantInt ? f.intSetting != nullptr : f.stringSetting != nullptr)) ++n;
    return n;
}
// Marking a row kReg or kOwn, or adding a host row, trips these asserts until the counts are
// brought in line.
static_assert(CountRegistryRows(true) == 27, "the host reaches 27 numeric settings");
static_assert(CountRegistryRows(false) == 8, "the host reaches 8 text settings");

// Keyed by the file key, which is the form NormaliseSettingName yields (e.g. "master_volume").
// emplace keeps the first row if a key ever repeats.
IntSettingMap BuildIntMap() {
    IntSettingMap map;
    for (const SettingField& f : kSettingFields)
        if (f.registry && f.intSetting) map.emplace(f.key, f.intSetting);
    return map;
}

StringSettingMap BuildStringMap() {
    StringSettingMap map;
    for (const SettingField& f : kSettingFields)
        if (f.registry && f.stringSetting) map.emplace(f.key, f.stringSetting);
    return map;
}

}   // namespace

// Built at static initialisation from the constant table, which is already complete then. Lookups
// take a string_view through std::less<>.
const IntSettingMap gIntSettingsByName = BuildIntMap();
const StringSettingMap gStringSettingsByName = BuildStringMap();
