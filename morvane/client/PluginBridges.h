// Bridges to two optional plug-ins that may be in the game process: BH.dll
// (item display and loot filter) and the D2GL renderer (glide3x.dll, else
// ddraw.dll). They are never loaded by the mod: each is looked up by module
// name and a few exports are called by name. A missing module or export is
// never an error: the calls do nothing and answer 0, and the module is looked
// up again on later calls while it has not been found.
//
// Window thread only (hotkeys, options menu); the caches are plain integers.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"
#include "platform/Platform.h"

namespace mrvn {

// Each plug-in's exports, one row each: field, export name, type. The names
// are the plug-ins' own; the decorated ones are stdcall. The exports without
// arguments take none, so their convention does not matter.
// clang-format off
#define MRVN_BH_EXPORTS(X)                                                                                  \
    X(isReady,               "BHIsReady",                 int32_t())                                        \
    X(showPlayersGear,       "BHShowPlayersGear",         void())                                           \
    X(getConfig,             "_BHGetConfig@4",            int32_t MRVN_STDCALL(int32_t option))             \
    X(setConfig,             "_BHSetConfig@8",            void MRVN_STDCALL(int32_t option, int32_t value)) \
    X(interact,              "_BHInteract@4",             void MRVN_STDCALL(int32_t action))

#define MRVN_D2GL_EXPORTS(X)                                                                                \
    X(isReady,               "d2glIsReady",               int32_t())                                        \
    X(configQuery,           "_d2glConfigQueryImpl@4",    int32_t MRVN_STDCALL(int32_t option))             \
    X(configSet,             "_d2glConfigSetImpl@8",      void MRVN_STDCALL(int32_t option, int32_t value)) \
    X(toggleInterface,       "d2glToggleInterface",       void())                                           \
    X(copyTooltipScreenShot, "d2glCopyTooltipScreenShot", void())
// clang-format on

template <class Function>
using PluginExport = Function*;
#define MRVN_PLUGIN_EXPORT_FIELD(field, name, type) PluginExport<type> field = nullptr;
struct BhExports {
    MRVN_BH_EXPORTS(MRVN_PLUGIN_EXPORT_FIELD)
};
struct D2glExports {
    MRVN_D2GL_EXPORTS(MRVN_PLUGIN_EXPORT_FIELD)
};
#undef MRVN_PLUGIN_EXPORT_FIELD

inline constexpr const char* kBhModuleName = "BH.dll";
// D2GL is looked for under these names, in this order.
inline constexpr const char* kD2glModuleNames[] = {"glide3x.dll", "ddraw.dll"};

// Per plug-in: the module once found, the exports once resolved, and the
// readiness (-1 not asked yet, else the ready export's last answer).
extern plat::ModuleHandle gBhModule;
extern BhExports gBhExports;
extern int32_t gBhReady;
extern plat::ModuleHandle gD2glModule;
extern D2glExports gD2glExports;
extern int32_t gD2glReady;

// Back to the load state: nothing found, nothing asked.
void ForgetPlugins();

// ---- BH ------------------------------------------------------------------------
// Asks "BHIsReady" again once resolved; otherwise looks BH.dll up and resolves
// the five exports (readiness 0 without the module or its ready export).
void ResolveBhExports() noexcept;
// The cached readiness, resolving first only while it was never asked.
int32_t IsBhReady() noexcept;
// Resolves while "BHIsReady" is not resolved.
void EnsureBhResolved() noexcept;
// Nothing (0) while the readiness is 0 or the export cannot be resolved.
void BhShowPlayersGear() noexcept;
int32_t BhGetConfig(int32_t option) noexcept;
void BhSetConfig(int32_t option, int32_t value) noexcept;
void BhInteract(int32_t action) noexcept;

// ---- D2GL ----------------------------------------------------------------------
// Asks "d2glIsReady" again once resolved; otherwise looks up glide3x.dll, else
// ddraw.dll, and resolves the five exports (readiness 0 when neither is there
// or the module has no ready export).
void ResolveD2glExports() noexcept;
int32_t IsD2glReady() noexcept;
void EnsureD2glResolved() noexcept;
// Each resolves when its export is still null and calls it; unlike BH's they
// do not look at the readiness. A missing export: nothing, 0.
int32_t D2glConfigQuery(int32_t option) noexcept;
void D2glConfigSet(int32_t option, int32_t value) noexcept;
void CallD2glToggleInterface() noexcept;
void CallD2glCopyTooltipScreenShot() noexcept;
// Closes the options menu, then toggles D2GL's own interface (for the menu's
// "AdvOptions" entry, whose edge catches what this throws).
void CloseMenuAndToggleD2glInterface();

}   // namespace mrvn
