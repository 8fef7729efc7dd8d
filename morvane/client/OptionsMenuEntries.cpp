#include "morvane/client/OptionsMenuEntries.h"

#include "morvane/binding/Accessor.h"
#include "morvane/client/OptionsMenu.h"

namespace mrvn {
namespace {

constexpr int32_t kLightLow = 0;
constexpr int32_t kLightHigh = 2;
constexpr int32_t kAutoMapMini = 1;
constexpr int32_t kAutoMapFullScale = 10;
constexpr int32_t kAutoMapMiniScale = 20;
constexpr int32_t kMenuMusicPositions = 64;

bool D2glMotionOn() { return IsD2glReady() != 0 && D2glConfigQuery(kD2glMotionOption) != 0; }

// The setting's range in slider positions: (max + 1) / 64 setting steps per position.
int32_t MenuMusicStep() {
    const int32_t step = (gSettings.audio.options_music_volume.max + 1) / kMenuMusicPositions;
    return step > 0 ? step : 1;
}

void ApplyLightQuality(int32_t quality) {
    D2GFX_Ord10062(quality == kLightLow ? 1 : 0);
    MRVN_HOST_VARIABLE(D2CLIENT_OffDD854) = quality == kLightHigh ? 1 : 0;
}

void ApplyAutoMapMode(int32_t mode) {
    int32_t& hostMode = MRVN_HOST_VARIABLE(D2CLIENT_Off11C1B0);
    if (mode == hostMode) return;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF16B0) = mode == kAutoMapMini ? kAutoMapMiniScale : kAutoMapFullScale;
    hostMode = mode;
    D2CLIENT_Off5FB50();
    D2CLIENT_Off608D0(1);
}

}   // namespace

void SetEntryValue(MenuItem* entry, int32_t value) noexcept {
    if (entry == nullptr) return;
    const int32_t last = entry->count > 0 ? entry->count - 1 : 0;
    entry->value = value < 0 ? 0 : value > last ? last : value;
}

Unit* MenuPlayer() noexcept { return *CellTarget<Unit*>(D2CLIENT_PlayerUnit); }

// ---- enable tests ---------------------------------------------------------------

int32_t MRVN_STDCALL BhReadyTest() noexcept { return IsBhReady() != 0 ? 1 : 0; }
int32_t MRVN_STDCALL D2glReadyTest() noexcept { return IsD2glReady() != 0 ? 1 : 0; }
int32_t MRVN_STDCALL LightQualityEnabled() noexcept { return D2glMotionOn() ? 0 : 1; }
// The cached readiness, as it stands: a D2GL never asked (-1) counts.
int32_t MRVN_STDCALL AutoMapTypeEnabled() noexcept { return gD2glReady != 0 ? 1 : 0; }
int32_t MRVN_STDCALL AutoMapModeEnabled() noexcept { return gAutoMapUsesD2gl == 0 ? 1 : 0; }
int32_t MRVN_STDCALL FilterOnTest() noexcept { return BhGetConfig(kBhFilterOption) != 0 ? 1 : 0; }

// ---- settings of the mod ----------------------------------------------------------

void MRVN_STDCALL ChangeDpsSwitch(MenuItem* entry) noexcept {
    ChangeModSwitch<&ModSettings::dps>(entry);
    SendDpsSetting(MenuPlayer());
}

void MRVN_STDCALL LoadMenuMusic(MenuItem* entry) noexcept {
    SetEntryValue(entry, gSettings.audio.options_music_volume.value / MenuMusicStep());
}

void MRVN_STDCALL ChangeMenuMusic(MenuItem* entry) noexcept {
    IntSetting& volume = gSettings.audio.options_music_volume;
    const int32_t value = entry->value * MenuMusicStep();
    volume.value = value < volume.min ? volume.min : value > volume.max ? volume.max : value;
    SaveSettings();
}

// LoadLightQuality, ChangeLightQuality, LoadAutoMapMode, ChangeAutoMapMode,
// ShowHelpFromMenu and ToggleD2glInterfaceFromMenu reach the host (and own
// plug-in and settings code that may throw) and are entered through their
// rows' edges: what throws ends at the edge, logged with the entry's name.
void MRVN_STDCALL LoadLightQuality(MenuItem* entry) {
    IntSetting& quality = gSettings.video.light_quality;
    if (D2glMotionOn()) {
        // D2GL's motion prediction needs the high quality: shown, applied and kept.
        quality.value = kLightHigh;
        SetEntryValue(entry, kLightHigh);
        ApplyLightQuality(kLightHigh);
        SaveSettings();
        return;
    }
    SetEntryValue(entry, quality.value);
    ApplyLightQuality(entry->value);
}

void MRVN_STDCALL ChangeLightQuality(MenuItem* entry) {
    IntSetting& quality = gSettings.video.light_quality;
    SetEntryValue(entry, entry->value);
    quality.value = entry->value;
    SaveSettings();
    ApplyLightQuality(entry->value);
}

void MRVN_STDCALL LoadAutoMapType(MenuItem* entry) noexcept {
    SetEntryValue(entry, IsD2glReady() != 0 && D2glConfigQuery(kD2glAutomapOption) == 1 ? 1 : 0);
}

void MRVN_STDCALL ChangeAutoMapType(MenuItem* entry) noexcept {
    const int32_t d2gl = entry->value == 1 ? 1 : 0;
    D2glConfigSet(kD2glAutomapOption, d2gl);
    gAutoMapUsesD2gl = d2gl;
}

// On load only the host's mode follows; the setting keeps what it holds.
void MRVN_STDCALL LoadAutoMapMode(MenuItem* entry) {
    SetEntryValue(entry, gAutoMapUsesD2gl != 0 ? 0 : gSettings.map.automapmode.value);
    ApplyAutoMapMode(entry->value);
}

// The setting is saved with the next change of another one.
void MRVN_STDCALL ChangeAutoMapMode(MenuItem* entry) {
    SetEntryValue(entry, entry->value);
    ApplyAutoMapMode(entry->value);
    gSettings.map.automapmode.value = entry->value;
}

// ---- plug-in options ----------------------------------------------------------------

void MRVN_STDCALL ChangeHdText(MenuItem* entry) noexcept {
    D2glConfigSet(kD2glHdTextOption, entry->value);
    BhSetConfig(kBhHdTextOption, entry->value);
}

void MRVN_STDCALL LoadFilterLevel(MenuItem* entry) noexcept {
    const int32_t positions = BhGetConfig(kBhFilterLevelCountOption);
    entry->count = positions > 0 ? positions : 1;
    SetEntryValue(entry, BhGetConfig(kBhFilterLevelOption));
}

void MRVN_STDCALL LoadLootNotify(MenuItem* entry) noexcept {
    SetEntryValue(entry, BhGetConfig(kBhFilterOption) != 0 ? BhGetConfig(kBhLootNotifyOption) : 0);
}

// ---- buttons ----------------------------------------------------------------------

void MRVN_STDCALL ShowHelpFromMenu(MenuItem*) {
    D2CLIENT_Off656B0(0);
    D2CLIENT_Off3BA70();
}

void MRVN_STDCALL ToggleD2glInterfaceFromMenu(MenuItem*) { CloseMenuAndToggleD2glInterface(); }
void MRVN_STDCALL ResolveD2glForMenu(MenuItem*) noexcept { EnsureD2glResolved(); }
void MRVN_STDCALL ResolveBhForMenu(MenuItem*) noexcept { EnsureBhResolved(); }

}   // namespace mrvn
