/*
 * Callbacks the options menu's entries hold: enable tests that tell the host whether an entry can
 * be used, Load handlers filling an entry's value, Change handlers writing the chosen value back,
 * and button actions. Each Load handler writes through SetEntryValue, which clamps into the
 * entry's 0..count-1 positions. Mod settings are written to gSettings and mostly saved at once; BH
 * and D2GL options go straight to their config calls. Light quality and automap mode are also
 * pushed into host variables as they change, and the D2GL motion and automap choices constrain
 * those two entries.
 */
#include "morvane/client/OptionsMenuEntries.h"

#include "morvane/binding/Accessor.h"
#include "morvane/client/OptionsMenu.h"

namespace mrvn {
namespace {

// Light quality positions: low 0 and high 2; position 1 clears both host switches in
// ApplyLightQuality.
constexpr int32_t kLightLow = 0;
constexpr int32_t kLightHigh = 2;
// Mode 1 gets scale 20, any other mode scale 10.
constexpr int32_t kAutoMapMini = 1;
constexpr int32_t kAutoMapFullScale = 10;
constexpr int32_t kAutoMapMiniScale = 20;
// The menu music slider's positions.
constexpr int32_t kMenuMusicPositions = 64;

// The motion option is only queried when D2GL is ready.
bool D2glMotionOn() { return IsD2glReady() != 0 && D2glConfigQuery(kD2glMotionOption) != 0; }

// The setting's range in slider positions: (max + 1) / 64 setting steps per position.
int32_t MenuMusicStep() {
    // Example: max 255 gives (255 + 1) / 64 = 4; a max below 63 gives 0, raised to 1 so
    // LoadMenuMusic never divides by zero.
    const int32_t step = (gSettings.audio.options_music_volume.max + 1) / kMenuMusicPositions;
    return step > 0 ? step : 1;
}

// Low (0) sets the D2GFX switch to 1, high (2) sets the client variable to 1; quality 1 leaves
// both at 0.
void ApplyLightQuality(int32_t quality) {
    D2GFX_Ord10062(quality == kLightLow ? 1 : 0);
    MRVN_HOST_VARIABLE(D2CLIENT_OffDD854) = quality == kLightHigh ? 1 : 0;
}

// An unchanged mode returns before any host call; otherwise the scale is written before the mode,
// and both host routines run only after both values are in place.
void ApplyAutoMapMode(int32_t mode) {
    int32_t& hostMode = MRVN_HOST_VARIABLE(D2CLIENT_Off11C1B0);
    if (mode == hostMode) return;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF16B0) = mode == kAutoMapMini ? kAutoMapMiniScale : kAutoMapFullScale;
    hostMode = mode;
    D2CLIENT_Off5FB50();
    D2CLIENT_Off608D0(1);
}

// Any nonzero setting shows as 1, and a change stores exactly 0 or 1.
void LoadSwitch(MenuItem* entry, BoolSetting ModSettings::*setting) {
    SetEntryValue(entry, (gSettings.mod.*setting).value != 0 ? 1 : 0);
}
void ChangeSwitch(MenuItem* entry, BoolSetting ModSettings::*setting) {
    (gSettings.mod.*setting).value = entry->value != 0 ? 1 : 0;
    SaveSettings();
}

// 1 when any of `bits` is set in the local player's earned-aura mask, 0 without player data.
int32_t AuraEarned(uint32_t bits) {
    const PlayerData* data = PlayerDataOf(MenuPlayer());
    return data != nullptr && (data->earnedAuras & bits) != 0 ? 1 : 0;
}
void LoadAura(MenuItem* entry, IntSetting AuraSettings::*setting) {
    SetEntryValue(entry, (gSettings.auras.*setting).value);
}
void ChangeAura(MenuItem* entry, IntSetting AuraSettings::*setting) {
    IntSetting& aura = gSettings.auras.*setting;
    // The entry value is clamped into the setting's min..max before saving, then the flags are
    // sent with the saved value; e.g. min 0, max 3 and value 5 store 3.
    aura.value = entry->value < aura.min ? aura.min : entry->value > aura.max ? aura.max : entry->value;
    SaveSettings();
    SendAuraFlags(MenuPlayer());
}

// The Change side hands the raw entry value to the plug-in without clamping.
void LoadBhOption(MenuItem* entry, int32_t option) { SetEntryValue(entry, BhGetConfig(option)); }
void ChangeBhOption(MenuItem* entry, int32_t option) { BhSetConfig(option, entry->value); }
void LoadD2glOption(MenuItem* entry, int32_t option) { SetEntryValue(entry, D2glConfigQuery(option)); }
void ChangeD2glOption(MenuItem* entry, int32_t option) { D2glConfigSet(option, entry->value); }

}   // namespace

// Example: count 3 and value 7 give 2, value -1 gives 0; a count of 0 or less allows only 0. A
// null entry is ignored.
void SetEntryValue(MenuItem* entry, int32_t value) noexcept {
    if (entry == nullptr) return;
    const int32_t last = entry->count > 0 ? entry->count - 1 : 0;
    entry->value = value < 0 ? 0 : value > last ? last : value;
}

// Reads the host's player cell at each call, so it follows the player current at that moment.
Unit* MenuPlayer() noexcept { return *CellTarget<Unit*>(D2CLIENT_PlayerUnit); }

// ---- enable tests ---------------------------------------------------------------

int32_t MRVN_STDCALL BhReadyTest() { return IsBhReady() != 0 ? 1 : 0; }
// Each test returns 1 to enable its entry, 0 to grey it.
int32_t MRVN_STDCALL D2glReadyTest() { return IsD2glReady() != 0 ? 1 : 0; }
// Disabled while D2GL motion is on, since LoadLightQuality then pins the quality to high.
int32_t MRVN_STDCALL LightQualityEnabled() { return D2glMotionOn() ? 0 : 1; }
// The cached readiness, as it stands: a D2GL never asked (-1) counts.
int32_t MRVN_STDCALL AutoMapTypeEnabled() { return gD2glReady != 0 ? 1 : 0; }
// Disabled while D2GL draws the automap; ChangeAutoMapType sets that flag.
int32_t MRVN_STDCALL AutoMapModeEnabled() { return gAutoMapUsesD2gl == 0 ? 1 : 0; }
// The filter's dependent entries follow BH's filter option.
int32_t MRVN_STDCALL FilterOnTest() { return BhGetConfig(kBhFilterOption) != 0 ? 1 : 0; }
// Each aura entry while the local player has earned it (player data +0x1B0).
int32_t MRVN_STDCALL LevelAuraEarned() { return AuraEarned(kLevelAuraBits); }
int32_t MRVN_STDCALL DcloneAuraEarned() { return AuraEarned(kDcloneAuraBits); }
int32_t MRVN_STDCALL RathmaAuraEarned() { return AuraEarned(kRathmaAuraBits); }
int32_t MRVN_STDCALL TempAuraEarned() { return AuraEarned(kTempAuraBits); }
int32_t MRVN_STDCALL PvpAuraEarned() { return AuraEarned(kPvpAuraBits); }
int32_t MRVN_STDCALL DevAuraEarned() { return AuraEarned(kDevAuraBits); }

// ---- settings of the mod ----------------------------------------------------------

void MRVN_STDCALL LoadScreenShakeSwitch(MenuItem* entry) { LoadSwitch(entry, &ModSettings::screenshake); }
// Each switch is saved as soon as it changes.
void MRVN_STDCALL ChangeScreenShakeSwitch(MenuItem* entry) { ChangeSwitch(entry, &ModSettings::screenshake); }
void MRVN_STDCALL LoadBeltStatusSwitch(MenuItem* entry) { LoadSwitch(entry, &ModSettings::belt_status); }
void MRVN_STDCALL ChangeBeltStatusSwitch(MenuItem* entry) { ChangeSwitch(entry, &ModSettings::belt_status); }
void MRVN_STDCALL LoadQuickCastSwitch(MenuItem* entry) { LoadSwitch(entry, &ModSettings::quick_cast); }
void MRVN_STDCALL ChangeQuickCastSwitch(MenuItem* entry) { ChangeSwitch(entry, &ModSettings::quick_cast); }
void MRVN_STDCALL LoadSkillBarSwitch(MenuItem* entry) { LoadSwitch(entry, &ModSettings::skill_bar); }
void MRVN_STDCALL ChangeSkillBarSwitch(MenuItem* entry) { ChangeSwitch(entry, &ModSettings::skill_bar); }
void MRVN_STDCALL LoadBuffTimersSwitch(MenuItem* entry) { LoadSwitch(entry, &ModSettings::buff_timers); }
void MRVN_STDCALL ChangeBuffTimersSwitch(MenuItem* entry) { ChangeSwitch(entry, &ModSettings::buff_timers); }
void MRVN_STDCALL LoadDpsSwitch(MenuItem* entry) { LoadSwitch(entry, &ModSettings::dps); }
// After saving, the new DPS choice is sent for the menu's player.
void MRVN_STDCALL ChangeDpsSwitch(MenuItem* entry) {
    ChangeSwitch(entry, &ModSettings::dps);
    SendDpsSetting(MenuPlayer());
}

void MRVN_STDCALL LoadLevelAura(MenuItem* entry) { LoadAura(entry, &AuraSettings::max_level_aura); }
void MRVN_STDCALL ChangeLevelAura(MenuItem* entry) { ChangeAura(entry, &AuraSettings::max_level_aura); }
void MRVN_STDCALL LoadDcloneAura(MenuItem* entry) { LoadAura(entry, &AuraSettings::dclone_aura); }
void MRVN_STDCALL ChangeDcloneAura(MenuItem* entry) { ChangeAura(entry, &AuraSettings::dclone_aura); }
void MRVN_STDCALL LoadRathmaAura(MenuItem* entry) { LoadAura(entry, &AuraSettings::rathma_aura); }
void MRVN_STDCALL ChangeRathmaAura(MenuItem* entry) { ChangeAura(entry, &AuraSettings::rathma_aura); }
// The Temp entries read and write the lucion_aura setting.
void MRVN_STDCALL LoadTempAura(MenuItem* entry) { LoadAura(entry, &AuraSettings::lucion_aura); }
void MRVN_STDCALL ChangeTempAura(MenuItem* entry) { ChangeAura(entry, &AuraSettings::lucion_aura); }
void MRVN_STDCALL LoadPvpAura(MenuItem* entry) { LoadAura(entry, &AuraSettings::pvp_aura); }
void MRVN_STDCALL ChangePvpAura(MenuItem* entry) { ChangeAura(entry, &AuraSettings::pvp_aura); }
void MRVN_STDCALL LoadDevAura(MenuItem* entry) { LoadAura(entry, &AuraSettings::dev_aura); }
void MRVN_STDCALL ChangeDevAura(MenuItem* entry) { ChangeAura(entry, &AuraSettings::dev_aura); }

// Integer division drops the remainder: with step 4, a value of 130 shows position 32.
void MRVN_STDCALL LoadMenuMusic(MenuItem* entry) {
    SetEntryValue(entry, gSettings.audio.options_music_volume.value / MenuMusicStep());
}

void MRVN_STDCALL ChangeMenuMusic(MenuItem* entry) {
    IntSetting& volume = gSettings.audio.options_music_volume;
    // Position times step, clamped to the setting's range: with step 4, position 32 stores 128, so
    // a value of 130 becomes 128 after any change.
    const int32_t value = entry->value * MenuMusicStep();
    volume.value = value < volume.min ? volume.min : value > volume.max ? volume.max : value;
    SaveSettings();
}

void MRVN_STDCALL LoadLightQuality(MenuItem* entry) {
    IntSetting& quality = gSettings.video.light_quality;
    // While motion is on, every load overwrites and saves the setting, whatever the user chose
    // before.
    if (D2glMotionOn()) {
        // D2GL's motion prediction needs the high quality: shown, applied and kept.
        quality.value = kLightHigh;
        SetEntryValue(entry, kLightHigh);
        ApplyLightQuality(kLightHigh);
        SaveSettings();
        return;
    }
    // The clamped entry value, not the raw setting, is applied to the host; the stored setting is
    // not corrected.
    SetEntryValue(entry, quality.value);
    ApplyLightQuality(entry->value);
}

void MRVN_STDCALL ChangeLightQuality(MenuItem* entry) {
    IntSetting& quality = gSettings.video.light_quality;
    // Clamped first, so the setting only receives a position of the entry.
    SetEntryValue(entry, entry->value);
    quality.value = entry->value;
    SaveSettings();
    ApplyLightQuality(entry->value);
}

void MRVN_STDCALL LoadAutoMapType(MenuItem* entry) {
    // Shows 1 only when D2GL is ready and its automap option is exactly 1.
    SetEntryValue(entry, IsD2glReady() != 0 && D2glConfigQuery(kD2glAutomapOption) == 1 ? 1 : 0);
}

void MRVN_STDCALL ChangeAutoMapType(MenuItem* entry) {
    // Any position other than 1 means 0; the mirror in gAutoMapUsesD2gl toggles
    // AutoMapModeEnabled, and nothing is written to the mod's settings.
    const int32_t d2gl = entry->value == 1 ? 1 : 0;
    D2glConfigSet(kD2glAutomapOption, d2gl);
    gAutoMapUsesD2gl = d2gl;
}

// On load only the host's mode follows; the setting keeps what it holds.
void MRVN_STDCALL LoadAutoMapMode(MenuItem* entry) {
    // While D2GL draws the automap the entry shows 0 and mode 0 is applied to the host.
    SetEntryValue(entry, gAutoMapUsesD2gl != 0 ? 0 : gSettings.map.automapmode.value);
    ApplyAutoMapMode(entry->value);
}

// The setting is saved with the next change of another one.
void MRVN_STDCALL ChangeAutoMapMode(MenuItem* entry) {
    // Clamped, applied to the host, then stored in gSettings.
    SetEntryValue(entry, entry->value);
    ApplyAutoMapMode(entry->value);
    gSettings.map.automapmode.value = entry->value;
}

// ---- plug-in options ----------------------------------------------------------------

void MRVN_STDCALL LoadBhAdvancedStats(MenuItem* entry) { LoadBhOption(entry, kBhAdvancedStatsOption); }
void MRVN_STDCALL ChangeBhAdvancedStats(MenuItem* entry) { ChangeBhOption(entry, kBhAdvancedStatsOption); }
void MRVN_STDCALL LoadBhExpMeter(MenuItem* entry) { LoadBhOption(entry, kBhExpMeterOption); }
void MRVN_STDCALL ChangeBhExpMeter(MenuItem* entry) { ChangeBhOption(entry, kBhExpMeterOption); }
void MRVN_STDCALL LoadBhFilter(MenuItem* entry) { LoadBhOption(entry, kBhFilterOption); }
void MRVN_STDCALL ChangeBhFilter(MenuItem* entry) { ChangeBhOption(entry, kBhFilterOption); }
// Filter level and loot notify load through their own handlers below but change through the shared
// one.
void MRVN_STDCALL ChangeBhFilterLevel(MenuItem* entry) { ChangeBhOption(entry, kBhFilterLevelOption); }
void MRVN_STDCALL ChangeBhLootNotify(MenuItem* entry) { ChangeBhOption(entry, kBhLootNotifyOption); }
void MRVN_STDCALL LoadBhShowItemLevel(MenuItem* entry) { LoadBhOption(entry, kBhShowItemLevelOption); }
void MRVN_STDCALL ChangeBhShowItemLevel(MenuItem* entry) { ChangeBhOption(entry, kBhShowItemLevelOption); }
void MRVN_STDCALL LoadBhShowStatRange(MenuItem* entry) { LoadBhOption(entry, kBhShowStatRangeOption); }
void MRVN_STDCALL ChangeBhShowStatRange(MenuItem* entry) { ChangeBhOption(entry, kBhShowStatRangeOption); }
void MRVN_STDCALL LoadBhShowItems(MenuItem* entry) { LoadBhOption(entry, kBhShowItemsOption); }
void MRVN_STDCALL ChangeBhShowItems(MenuItem* entry) { ChangeBhOption(entry, kBhShowItemsOption); }

void MRVN_STDCALL LoadD2glItemQuantity(MenuItem* entry) { LoadD2glOption(entry, kD2glItemQuantityOption); }
void MRVN_STDCALL ChangeD2glItemQuantity(MenuItem* entry) { ChangeD2glOption(entry, kD2glItemQuantityOption); }
void MRVN_STDCALL LoadD2glHdCursor(MenuItem* entry) { LoadD2glOption(entry, kD2glHdCursorOption); }
void MRVN_STDCALL ChangeD2glHdCursor(MenuItem* entry) { ChangeD2glOption(entry, kD2glHdCursorOption); }
void MRVN_STDCALL LoadD2glHdText(MenuItem* entry) { LoadD2glOption(entry, kD2glHdTextOption); }
void MRVN_STDCALL LoadD2glMotion(MenuItem* entry) { LoadD2glOption(entry, kD2glMotionOption); }
void MRVN_STDCALL ChangeD2glMotion(MenuItem* entry) { ChangeD2glOption(entry, kD2glMotionOption); }

// HD text goes to both plug-ins, while its Load handler reads D2GL's value only.
void MRVN_STDCALL ChangeHdText(MenuItem* entry) {
    D2glConfigSet(kD2glHdTextOption, entry->value);
    BhSetConfig(kBhHdTextOption, entry->value);
}

void MRVN_STDCALL LoadFilterLevel(MenuItem* entry) {
    const int32_t positions = BhGetConfig(kBhFilterLevelCountOption);
    // The count is set before clamping, so the value lands within BH's current level count; a
    // count of 0 or less gives one position.
    entry->count = positions > 0 ? positions : 1;
    SetEntryValue(entry, BhGetConfig(kBhFilterLevelOption));
}

void MRVN_STDCALL LoadLootNotify(MenuItem* entry) {
    // Shows 0 while the filter is off, without changing BH's stored option.
    SetEntryValue(entry, BhGetConfig(kBhFilterOption) != 0 ? BhGetConfig(kBhLootNotifyOption) : 0);
}

// ---- buttons ----------------------------------------------------------------------

void MRVN_STDCALL ShowHelpFromMenu(MenuItem*) {
    // The two host calls run in this order.
    D2CLIENT_Off656B0(0);
    D2CLIENT_Off3BA70();
}

// The button handlers ignore their entry and forward to the shared routines.
void MRVN_STDCALL ToggleD2glInterfaceFromMenu(MenuItem*) { CloseMenuAndToggleD2glInterface(); }
void MRVN_STDCALL ResolveD2glForMenu(MenuItem*) { EnsureD2glResolved(); }
void MRVN_STDCALL ResolveBhForMenu(MenuItem*) { EnsureBhResolved(); }

}   // namespace mrvn
