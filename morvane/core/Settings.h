// The one settings object of the game-side code: the host's own options (which
// its registry calls read and write, see the registry emulation) and the mod's
// switches. Readers and writers use the fields directly; a writer calls
// SaveSettings afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

struct IntSetting {
    int32_t value;   // always within min..max after a load
    int32_t defaultValue;
    int32_t min;
    int32_t max;
};
static_assert(sizeof(IntSetting) == 16 && offsetof(IntSetting, value) == 0 && offsetof(IntSetting, defaultValue) == 4 &&
              offsetof(IntSetting, min) == 8 && offsetof(IntSetting, max) == 12);

// Text in code page 1252, as the host stores it.
struct StringSetting {
    std::string value;   // the default until the load gives it the file's text
    std::string defaultValue;
};

struct BoolSetting {
    uint8_t value;   // 0 or 1
    uint8_t defaultValue;
};
static_assert(sizeof(BoolSetting) == 2 && offsetof(BoolSetting, value) == 0 &&
              offsetof(BoolSetting, defaultValue) == 1);

constexpr IntSetting MakeIntSetting(int32_t defaultValue, int32_t min, int32_t max) {
    return IntSetting{defaultValue, defaultValue, min, max};
}
constexpr BoolSetting MakeBoolSetting(uint8_t defaultValue) { return BoolSetting{defaultValue, defaultValue}; }
// A text holds its default from the start, so a load that fails part-way
// never leaves it empty.
inline StringSetting MakeStringSetting(const char* defaultValue) { return StringSetting{defaultValue, defaultValue}; }

// Address of the mod's realm server, the default of aux_battle_net. It is
// configuration: change it here when the realm's address is known.
inline constexpr const char* kDefaultRealmServerAddress = "127.0.0.1";

// The settings file the start-up sequence creates just before the load.
struct SettingsFile {
    std::string fileName;
};

struct AudioSettings {
    IntSetting master_volume = MakeIntSetting(20, 0, 100);
    IntSetting music_volume = MakeIntSetting(50, 0, 100);
    IntSetting sound_mixer = MakeIntSetting(0, 0, 2);
    IntSetting positional_bias = MakeIntSetting(0, 0, 100);
    IntSetting npc_speech = MakeIntSetting(2, 0, 2);
    IntSetting options_music = MakeIntSetting(1, 0, 1);
    IntSetting options_music_volume = MakeIntSetting(28, 0, 255);
};

struct VideoSettings {
    IntSetting contrast = MakeIntSetting(75, 0, 100);
    IntSetting gamma = MakeIntSetting(105, 55, 255);
    IntSetting perspective = MakeIntSetting(0, 0, 1);
    IntSetting light_quality = MakeIntSetting(2, 0, 2);
    IntSetting blended_shadows = MakeIntSetting(1, 0, 1);
};

struct MapSettings {
    IntSetting automapfade = MakeIntSetting(3, 0, 3);
    IntSetting automap_centers = MakeIntSetting(1, 0, 1);
    IntSetting automap_party = MakeIntSetting(1, 0, 1);
    IntSetting automap_party_names = MakeIntSetting(1, 0, 1);
    IntSetting automap_left = MakeIntSetting(1, 0, 1);
    IntSetting automapmode = MakeIntSetting(0, 0, 1);
};

struct UiSettings {
    IntSetting show_hp_text = MakeIntSetting(1, 0, 1);
    IntSetting show_mp_text = MakeIntSetting(1, 0, 1);
    IntSetting help_menu = MakeIntSetting(0, 0, 1);
    IntSetting popuphireling = MakeIntSetting(1, 0, 1);
    IntSetting always_run = MakeIntSetting(1, 0, 1);
    IntSetting mini_panel = MakeIntSetting(1, 0, 1);
};

struct BnetSettings {
    IntSetting skip_to_open = MakeIntSetting(0, 0, 0);
    StringSetting aux_battle_net = MakeStringSetting(kDefaultRealmServerAddress);
    StringSetting lasttcpip = MakeStringSetting("");
    StringSetting preferred_realm = MakeStringSetting("MorvaneRealm");
    StringSetting default_channel = MakeStringSetting("");
    StringSetting last_bnet = MakeStringSetting("");
    IntSetting max_player = MakeIntSetting(8, 1, 8);
    IntSetting diff_level = MakeIntSetting(2, 0, 2);
    IntSetting lvl_rest = MakeIntSetting(666, 0, 666);
    IntSetting selected_game_server = MakeIntSetting(10, 1, 10);
    IntSetting loot_alloc = MakeIntSetting(0, 0, 1);
};

struct OtherSettings {
    StringSetting lng_file = MakeStringSetting("");
    StringSetting installpath = MakeStringSetting("");
    StringSetting save_path = MakeStringSetting("");
};

struct ModSettings {
    BoolSetting equipment_lock = MakeBoolSetting(0);
    BoolSetting buff_timers = MakeBoolSetting(0);
    BoolSetting quick_cast = MakeBoolSetting(0);
    BoolSetting skill_bar = MakeBoolSetting(0);
    BoolSetting screenshake = MakeBoolSetting(1);
    BoolSetting dps = MakeBoolSetting(0);
    BoolSetting belt_status = MakeBoolSetting(1);
};

struct AuraSettings {
    IntSetting dev_aura = MakeIntSetting(0, 0, 1);
    IntSetting max_level_aura = MakeIntSetting(0, 0, 1);
    IntSetting rathma_aura = MakeIntSetting(0, 0, 1);
    IntSetting dclone_aura = MakeIntSetting(0, 0, 1);
    IntSetting pvp_aura = MakeIntSetting(0, 0, 1);
    IntSetting lucion_aura = MakeIntSetting(0, 0, 1);
};

struct Settings {
    std::unique_ptr<SettingsFile> file;   // set by the start-up sequence before the load
    nlohmann::ordered_json document;      // the file as read; unknown top-level keys survive saves
    std::string fileName = "Morvane.json";
    std::string backupFileName = "Morvane.json.bak";
    AudioSettings audio;
    VideoSettings video;
    MapSettings map;
    UiSettings ui;
    BnetSettings bnet;
    OtherSettings other;
    ModSettings mod;
    AuraSettings auras;
};

extern Settings gSettings;

// Keys the host's registry calls can reach (non-owning; never changed after
// static initialisation).
using IntSettingMap = std::map<std::string, IntSetting*, std::less<>>;
using StringSettingMap = std::map<std::string, StringSetting*, std::less<>>;
extern const IntSettingMap gIntSettingsByName;
extern const StringSettingMap gStringSettingsByName;

// ---- the file layout ----------------------------------------------------------
// One row per setting, in the order the file holds them (which is also the
// order the load reads them). The key maps and both directions of the file
// are derived from these rows; exactly one of the three pointers is set.
struct SettingField {
    const char* group;   // JSON pointer of the object that holds the key
    const char* key;
    bool registry;   // the host's registry calls answer this name
    IntSetting* intSetting;
    StringSetting* stringSetting;
    BoolSetting* boolSetting;
};

inline constexpr size_t kSettingFieldCount = 51;
extern const SettingField kSettingFields[kSettingFieldCount];
