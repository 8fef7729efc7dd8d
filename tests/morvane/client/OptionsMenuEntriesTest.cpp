// The options menu's own entries: settings written and saved, the host
// applied, the auras told to the server, and the plug-ins' options with the
// plug-ins present and absent.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/records/PlayerData.h"
#include "morvane/client/OptionsMenuEntries.h"
#include "morvane/client/SettingsPush.h"
#include "platform/Platform.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/client/OptionsMenuTestSupport.h"

namespace mrvn::testing {
namespace {

// A setting's value in the saved file, found by its key.
nlohmann::ordered_json Saved(const char* key) {
    // The saved file is read by group and key, so the field's group is looked up from
    // kSettingFields before its value is read.
    for (const SettingField& field : kSettingFields)
        if (std::strcmp(field.key, key) == 0) return test::SettingsFolder::Value("Morvane.json", field.group, key);
    // An unknown key fails the test and yields a null value, so the caller's comparison fails too.
    ADD_FAILURE() << "no setting " << key;
    return nullptr;
}

// Builds the 9 bytes the client is expected to send: the byte 0x5C, then kind and value copied as
// 4-byte words in host byte order; for example, OptionMessage(1, 1) is 5C 01 00 00 00 01 00 00 00
// on a little-endian host.
std::vector<uint8_t> OptionMessage(uint32_t kind, uint32_t value) {
    std::vector<uint8_t> bytes(9, 0);
    bytes[0] = 0x5C;
    std::memcpy(&bytes[1], &kind, 4);
    std::memcpy(&bytes[5], &value, 4);
    return bytes;
}

class MenuEntries : public MenuTest {
protected:
    // The aura test writes earnedAuras here to choose which auras the player has earned.
    PlayerData* Data() { return PlayerDataOf(player_); }
};

// Each entry is set to 1 and then to 0; the file is deleted before every change, so its existence
// proves that Change saved it straight away.
TEST_F(MenuEntries, EverySettingChoiceWritesAndSaves) {
    struct Case {
        int page;
        const char* label;
        const char* key;
        bool wide;
    };
    const Case cases[] = {
        {3, "ScreenShake", "screenshake", true}, {6, "DPSCounter", "dps", false},
        {6, "BeltStatus", "belt_status", false}, {7, "LevelAura", "max_level_aura", false},
        {7, "DcloneAura", "dclone_aura", false}, {7, "RathmaAura", "rathma_aura", false},
        {7, "TempAura", "lucion_aura", false},   {7, "PvpAura", "pvp_aura", false},
        {7, "DevAura", "dev_aura", false},       {8, "QuickCast", "quick_cast", false},
        {8, "SkillBar", "skill_bar", false},     {8, "BuffTimers", "buff_timers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MenuItem* entry = Find(c.page, c.label, c.wide);
        for (int32_t value : {1, 0}) {
            std::remove("Morvane.json");
            Change(entry, value);
            ASSERT_TRUE(test::SettingsFolder::Exists("Morvane.json")) << "saved at once";
            EXPECT_EQ(Saved(c.key).get<int>(), value);
            // 7 is neither value under test, so Load must overwrite it for the check below to
            // pass.
            entry->value = 7;
            Load(entry);
            EXPECT_EQ(entry->value, value) << "loaded back";
        }
    }
}

// Each aura change sends the whole chosen mask as kind 0, not only the changed bit: level on gives
// levelOnly, pvp on gives both, level off leaves pvpOnly. The DPS counter follows as kind 1 with
// value 1.
TEST_F(MenuEntries, AurasAreToldToTheServerAndDpsToo) {
    MenuItem* level = Find(7, "LevelAura");
    MenuItem* pvp = Find(7, "PvpAura");
    Change(level, 1);
    Change(pvp, 1);
    Change(level, 0);
    Change(Find(6, "DPSCounter"), 1);
    // The masks are derived through ChosenAuraMask from settings with a single aura on, so the
    // test does not hardcode their bits.
    const uint32_t levelOnly = ChosenAuraMask(AuraSettings{.max_level_aura = MakeIntSetting(1, 0, 1)});
    const uint32_t pvpOnly = ChosenAuraMask(AuraSettings{.pvp_aura = MakeIntSetting(1, 0, 1)});
    // A zero mask would make the first expected message indistinguishable from "no aura".
    ASSERT_NE(levelOnly, 0u);
    EXPECT_EQ(world().client().SentBytes(),
              (std::vector<std::vector<uint8_t>>{OptionMessage(0, levelOnly), OptionMessage(0, levelOnly | pvpOnly),
                                                 OptionMessage(0, pvpOnly), OptionMessage(1, 1)}));
}

// Each earned bit from 1 to 0x200 is tried on its own; the entry must be enabled exactly when that
// bit is in its mask. For example, LevelAura (0x6) is enabled for bits 2 and 4 and disabled for
// bit 1.
TEST_F(MenuEntries, EachAuraIsSelectableOnlyWhenEarned) {
    const struct {
        const char* label;
        uint32_t bits;
    } auras[] = {{"LevelAura", 0x6},  {"DcloneAura", 0x28}, {"RathmaAura", 0x50},
                 {"TempAura", 0x300}, {"PvpAura", 0x80},    {"DevAura", 0x1}};
    for (const auto& aura : auras) {
        SCOPED_TRACE(aura.label);
        const MenuItem* entry = Find(7, aura.label);
        for (uint32_t bit = 1; bit < 0x400; bit <<= 1) {
            Data()->earnedAuras = bit;
            EXPECT_EQ(Enabled(entry), (aura.bits & bit) != 0 ? 1 : 0) << std::hex << bit;
        }
        // Every other bit is set at once, which proves that no combination of foreign bits enables
        // the entry.
        Data()->earnedAuras = 0x3FF & ~aura.bits;
        EXPECT_EQ(Enabled(entry), 0);
    }
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(Enabled(Find(7, "DevAura")), 0) << "no player, no aura";
}

// The slider shows the setting divided by 4 with truncation, so 252 and 255 both load as 63; a
// change multiplies back by 4 (63 gives 252, 7 gives 28) and saves straight away.
TEST_F(MenuEntries, MenuMusicIsAQuarterOfTheSetting) {
    MenuItem* music = Find(2, "MenuMusic");
    gSettings.audio.options_music_volume.value = 252;
    Load(music);
    EXPECT_EQ(music->value, 63);
    gSettings.audio.options_music_volume.value = 255;
    Load(music);
    EXPECT_EQ(music->value, 63);
    Change(music, 63);
    EXPECT_EQ(gSettings.audio.options_music_volume.value, 252);
    EXPECT_EQ(Saved("options_music_volume"), 252);
    Change(music, 7);
    EXPECT_EQ(Saved("options_music_volume"), 28);
}

TEST_F(MenuEntries, LightQualityIsAppliedAndForcedHighByD2glMotion) {
    MenuItem* light = Find(3, "LightQuality");
    struct Case {
        int32_t setting;
        const char* gfx;
        int32_t high;
    };
    // host_ records host calls as text. Quality 0 sends Ord10062 with 1 and clears OffDD854;
    // quality 1 sends it with 0; quality 2 sends it with 0 and sets OffDD854 to 1.
    const Case cases[] = {{0, "Ord10062 1", 0}, {1, "Ord10062 0", 0}, {2, "Ord10062 0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        host_.clear();
        gSettings.video.light_quality.value = c.setting;
        Load(light);
        EXPECT_EQ(light->value, c.setting);
        EXPECT_EQ(host_, (std::vector<std::string>{c.gfx}));
        EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_OffDD854), c.high);
        EXPECT_EQ(Enabled(light), 1);

        host_.clear();
        // For 0 and 2 the setting starts at the opposite end, so the change must write it as well
        // as apply it.
        gSettings.video.light_quality.value = 2 - c.setting;
        Change(light, c.setting);
        EXPECT_EQ(gSettings.video.light_quality.value, c.setting);
        EXPECT_EQ(Saved("light_quality"), c.setting);
        EXPECT_EQ(host_, (std::vector<std::string>{c.gfx}));
        EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_OffDD854), c.high);
    }

    // With D2GL present and option 4 off, the entry stays selectable; with option 4 on, Load
    // forces quality 2, writes and saves the setting, applies the high path, and disables the
    // entry.
    ForgetPlugins();
    world().plugins().AddD2gl("glide3x.dll");
    world().plugins().SetOption("glide3x.dll", 4, 0);
    EXPECT_EQ(Enabled(light), 1) << "motion prediction off";
    world().plugins().SetOption("glide3x.dll", 4, 1);
    gSettings.video.light_quality.value = 0;
    std::remove("Morvane.json");
    host_.clear();
    Load(light);
    EXPECT_EQ(light->value, 2);
    EXPECT_EQ(gSettings.video.light_quality.value, 2);
    EXPECT_EQ(Saved("light_quality"), 2);
    EXPECT_EQ(host_, (std::vector<std::string>{"Ord10062 0"}));
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_OffDD854), 1);
    EXPECT_EQ(Enabled(light), 0);
}

// gD2glReady at 0 disables the type and makes it load 0. ForgetPlugins makes the entry selectable
// again before any plug-in has been queried. ddraw.dll option 5 holds the automap type.
TEST_F(MenuEntries, AutoMapTypeAndModeFollowD2glAndTheHostsMode) {
    MenuItem* type = Find(4, "AutoMapType", true);
    MenuItem* mode = Find(4, "AutoMapMode", true);
    gD2glReady = 0;
    EXPECT_EQ(Enabled(type), 0) << "D2GL not ready";
    Load(type);
    EXPECT_EQ(type->value, 0);

    ForgetPlugins();
    EXPECT_EQ(Enabled(type), 1) << "never asked yet";
    world().plugins().AddD2gl("ddraw.dll");
    world().plugins().SetOption("ddraw.dll", 5, 1);
    Load(type);
    EXPECT_EQ(type->value, 1);
    EXPECT_EQ(Enabled(type), 1);
    // Loading the type alone leaves gAutoMapUsesD2gl unset; only Change sets it, and only then is
    // the mode disabled.
    EXPECT_EQ(Enabled(mode), 1) << "only the change marks the automap as D2GL's";

    Change(type, 0);
    EXPECT_EQ(world().plugins().Option("ddraw.dll", 5), 0);
    EXPECT_EQ(gAutoMapUsesD2gl, 0);
    Change(type, 1);
    EXPECT_EQ(world().plugins().Option("ddraw.dll", 5), 1);
    EXPECT_EQ(gAutoMapUsesD2gl, 1);
    EXPECT_EQ(Enabled(mode), 0);

    // The mode: the host's mode, scale and redraws only when it changes.
    gAutoMapUsesD2gl = 0;
    // OffF16B0 starts at 3, so the values 20 for mode 1 and 10 for mode 0 come from the change
    // itself.
    HostVariable<int32_t>(D2CLIENT_Off11C1B0) = 0;
    HostVariable<int32_t>(D2CLIENT_OffF16B0) = 3;
    host_.clear();
    Change(mode, 1);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C1B0), 1);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_OffF16B0), 20);
    // Unlike the settings in the first test, the mode is written to gSettings but not saved to the
    // file.
    EXPECT_EQ(host_, (std::vector<std::string>{"Off5FB50", "Off608D0 1"}));
    EXPECT_EQ(gSettings.map.automapmode.value, 1);
    EXPECT_FALSE(test::SettingsFolder::Exists("Morvane.json")) << "not saved at once";
    host_.clear();
    // Setting the mode it already has leaves the host untouched.
    Change(mode, 1);
    EXPECT_TRUE(host_.empty());
    Change(mode, 0);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_OffF16B0), 10);
    EXPECT_EQ(gSettings.map.automapmode.value, 0);

    // Loaded from the setting, or 0 while D2GL draws the automap; applied the same way.
    gSettings.map.automapmode.value = 1;
    Load(mode);
    EXPECT_EQ(mode->value, 1);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C1B0), 1);
    gAutoMapUsesD2gl = 1;
    Load(mode);
    EXPECT_EQ(mode->value, 0);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C1B0), 0);
    EXPECT_EQ(gSettings.map.automapmode.value, 1);
}

// Plug-in options present and absent: read, written, and selectable only with their plug-in.
TEST_F(MenuEntries, PluginOptionsGoThroughTheirPlugins) {
    struct Case {
        int page;
        const char* label;
        const char* module;
        int32_t option;
    };
    // Each case names the module and option index the entry reads and writes.
    const Case cases[] = {
        {6, "ItemQuant", "glide3x.dll", 6}, {6, "AdvStats", "BH.dll", 1},       {6, "ExpMeter", "BH.dll", 0},
        {9, "HDCursor", "glide3x.dll", 2},  {9, "MotionPre", "glide3x.dll", 4}, {10, "EnableFilter", "BH.dll", 3},
        {10, "ShowItemLevel", "BH.dll", 7}, {10, "ShowStatRange", "BH.dll", 8}, {10, "ShowItems", "BH.dll", 9},
    };
    // Absent: not selectable, and each loads 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MenuItem* entry = Find(c.page, c.label);
        EXPECT_EQ(Enabled(entry), 0);
        // Setting 1 first proves that Load, with the plug-in absent, clears the value to 0.
        entry->value = 1;
        Load(entry);
        EXPECT_EQ(entry->value, 0);
    }
    EXPECT_EQ(Enabled(Find(5, "LootFilter")), 0);
    EXPECT_EQ(Enabled(Find(3, "D2GL", true)), 0);
    EXPECT_EQ(Enabled(Find(9, "AdvOptions")), 0);

    ForgetPlugins();
    world().plugins().AddBh();
    world().plugins().AddD2gl("glide3x.dll");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MenuItem* entry = Find(c.page, c.label);
        EXPECT_EQ(Enabled(entry), 1);
        world().plugins().SetOption(c.module, c.option, 1);
        Load(entry);
        EXPECT_EQ(entry->value, 1);
        Change(entry, 0);
        EXPECT_EQ(world().plugins().Option(c.module, c.option), 0);
        Change(entry, 1);
        EXPECT_EQ(world().plugins().Option(c.module, c.option), 1);
    }
    EXPECT_EQ(Enabled(Find(5, "LootFilter")), 1);
    EXPECT_EQ(Enabled(Find(3, "D2GL", true)), 1);

    // A plug-in's answer outside the choices is held within them.
    world().plugins().SetOption("BH.dll", 1, 9);
    MenuItem* stats = Find(6, "AdvStats");
    Load(stats);
    EXPECT_EQ(stats->value, 1);

    // "HDText" is D2GL's option 3, mirrored to BH's option 15.
    MenuItem* text = Find(9, "HDText");
    world().plugins().SetOption("glide3x.dll", 3, 1);
    Load(text);
    EXPECT_EQ(text->value, 1);
    Change(text, 0);
    EXPECT_EQ(world().plugins().Option("glide3x.dll", 3), 0);
    EXPECT_EQ(world().plugins().Option("BH.dll", 15), 0);
    Change(text, 1);
    EXPECT_EQ(world().plugins().Option("BH.dll", 15), 1);
}

TEST_F(MenuEntries, FilterLevelAndLootNotifyFollowTheFilter) {
    world().plugins().AddBh();
    MenuItem* level = Find(10, "FilterLevel");
    MenuItem* notify = Find(10, "LootNotify");
    struct Case {
        const char* what;
        int32_t filter, positions, level, notify;
        int32_t count, value, notifyValue, enabled;
    };
    // Fields are BH's filter, positions, level and notify, followed by the expected count, level
    // value, notify value and enabled state. Positions at 0 or below still give one choice. A
    // level of 9 with 5 positions is held to 4. Notify loads 0 whenever the filter is off, and
    // both entries are enabled only with the filter on.
    const Case cases[] = {
        {"filter off", 0, 4, 2, 2, 4, 2, 0, 0},
        {"filter on", 1, 4, 2, 2, 4, 2, 2, 1},
        {"no positions from BH: still one", 1, 0, 3, 1, 1, 0, 1, 1},
        {"negative positions", 1, -3, 0, 0, 1, 0, 0, 1},
        {"a level past the positions is held", 1, 5, 9, 1, 5, 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().plugins().SetOption("BH.dll", 3, c.filter);
        world().plugins().SetOption("BH.dll", 5, c.positions);
        world().plugins().SetOption("BH.dll", 4, c.level);
        world().plugins().SetOption("BH.dll", 6, c.notify);
        // The level's choice count comes from BH's positions, so refresh has to run before count
        // and value are read.
        level->refresh(level);
        EXPECT_EQ(level->count, c.count);
        EXPECT_EQ(level->value, c.value);
        Load(notify);
        EXPECT_EQ(notify->value, c.notifyValue);
        EXPECT_EQ(Enabled(level), c.enabled);
        EXPECT_EQ(Enabled(notify), c.enabled);
    }
    Change(level, 3);
    EXPECT_EQ(world().plugins().Option("BH.dll", 4), 3);
    Change(notify, 2);
    EXPECT_EQ(world().plugins().Option("BH.dll", 6), 2) << "the third choice is kept, not made 1";
}

TEST_F(MenuEntries, ButtonsOfTheSystemsPages) {
    // HelpOpt calls the host's Off656B0 with 0 and then Off3BA70. AdvOptions makes the same first
    // call and then toggles D2GL's interface once.
    MenuItem* help = Find(5, "HelpOpt");
    help->change(help);
    EXPECT_EQ(host_, (std::vector<std::string>{"Off656B0 0", "Off3BA70"}));

    world().plugins().AddD2gl("ddraw.dll");
    host_.clear();
    MenuItem* advanced = Find(9, "AdvOptions");
    advanced->change(advanced);
    EXPECT_EQ(host_, (std::vector<std::string>{"Off656B0 0"}));
    EXPECT_EQ(world().plugins().CountCalls("ddraw.dll", "d2glToggleInterface"), 1u);

    // The plug-in buttons' load handlers look a plug-in up again once it is there.
    ForgetPlugins();
    // BH is registered but not loaded, so the first Load finds no plug-in. After BH is loaded, the
    // same handler finds it and enables the entry.
    world().plugins().AddBh(/*loaded*/ false);
    MenuItem* filter = Find(5, "LootFilter");
    Load(filter);
    EXPECT_EQ(Enabled(filter), 0);
    world().plugins().Load("BH.dll");
    Load(filter);
    EXPECT_EQ(Enabled(filter), 1);
}

// An entry whose handler throws (here the host's menu close both buttons ask
// for first) stops at the edge the page holds: the menu code goes on, and
// each entry's name is logged once however often it fails.
TEST_F(MenuEntries, AButtonThatThrowsStopsAtItsEdgeAndIsLoggedOnce) {
    // Off656B0 is the first host step of both buttons, so making it throw stops each button before
    // anything else is recorded or toggled. Two rounds show that the log line per entry does not
    // repeat.
    world().plugins().AddD2gl("ddraw.dll");
    int thrown = 0;
    MRVN_STAND_IN(world(), D2CLIENT_Off656B0, [&thrown](int32_t) {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    MenuItem* help = Find(5, "HelpOpt");
    MenuItem* advanced = Find(9, "AdvOptions");
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        host_.clear();
        help->change(help);
        advanced->change(advanced);
        EXPECT_EQ(thrown, 2 * call) << "both buttons reached the routine";
        EXPECT_EQ(host_, std::vector<std::string>{}) << "nothing after the failed step";
    }
    EXPECT_EQ(world().plugins().CountCalls("ddraw.dll", "d2glToggleInterface"), 0u);
    EXPECT_EQ(capture.Text(),
              "error|ShowHelpFromMenu: the hook failed; the host gets its fallback (later failures are not logged)\n"
              "error|ToggleD2glInterfaceFromMenu: the hook failed; the host gets its fallback (later failures are "
              "not logged)\n");
}

// The pages hold every own handler's edge: a handler that throws (at the first
// host routine it reaches) is logged once by its own name, and the menu code
// that called it through the entry's slot goes on.
TEST_F(MenuEntries, EachHandlerThatThrowsIsLoggedByItsNameThroughItsSlot) {
    int thrown = 0;
    const auto fail = [&thrown] {
        ++thrown;
        throw std::runtime_error("the routine failed");
    };
    MRVN_STAND_IN(world(), D2CLIENT_GetPlayerUnit, [&fail]() -> Unit* {
        fail();
        return nullptr;
    });
    MRVN_STAND_IN(world(), D2GFX_Ord10062, [&fail](int32_t) { fail(); });
    MRVN_STAND_IN(world(), D2CLIENT_Off5FB50, [&fail] { fail(); });
    struct Case {
        int page;
        const char* label;
        bool wide;
        bool load;          // the load slot, else the change slot
        const char* name;   // what its edge logs
    };
    const Case cases[] = {
        {0, "Options", false, false, "OpenMenuPage1"},          // the page opens: who the player is
        {1, "SoundOptions", false, false, "OpenMenuPage2"},     // the same
        {3, "LightQuality", false, true, "LoadLightQuality"},   // the quality applied
        {4, "AutoMapMode", true, false, "ChangeAutoMapMode"},   // the host's automap redone
    };
    test::LogCapture capture;
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItem* entry = Find(c.page, c.label, c.wide);
        for (int call = 1; call <= 2; ++call) {                              // logged once however often it fails
            // Setting OffFAD50 to the current tick and Off11C1B0 to 0, with the entry's value at
            // 1, lets every call get past the menu timer and, for the automap mode, see a real
            // change. A call that sets the same mode reaches no host routine.
            HostVariable<uint32_t>(D2CLIENT_OffFAD50) = plat::TickCount();   // the host's menu timer has passed
            HostVariable<int32_t>(D2CLIENT_Off11C1B0) = 0;
            entry->value = 1;
            const int before = thrown;
            // EXPECT_NO_THROW shows that the entry's edge catches the throw instead of letting it
            // reach the menu code.
            EXPECT_NO_THROW(c.load ? entry->load(entry) : entry->change(entry));
            EXPECT_EQ(thrown, before + 1) << "the handler reached the failing routine";
        }
        expected += std::string("error|") + c.name +
                    ": the hook failed; the host gets its fallback (later failures are not logged)\n";
    }
    EXPECT_EQ(capture.Text(), expected);
}

}   // namespace
}   // namespace mrvn::testing
