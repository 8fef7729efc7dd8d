/*
 * Finds the two optional plug-ins by module name and caches the module, the exports and the
 * readiness answer in plain globals. The export tables are built from the header's row macros, so
 * each row yields both a field and its lookup. Readiness -1 means not asked yet. BH calls are
 * refused while BH answered 0; D2GL calls only require that their export resolved. ForgetPlugins
 * returns everything to -1 and null, so the next use looks the modules up again.
 */
#include "morvane/client/PluginBridges.h"

#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

plat::ModuleHandle gBhModule = nullptr;
BhExports gBhExports;
int32_t gBhReady = -1;
plat::ModuleHandle gD2glModule = nullptr;
D2glExports gD2glExports;
int32_t gD2glReady = -1;

namespace {

// Each row assigns the export found by name, cast to its field's type. A name the module lacks
// leaves that field null.
#define MRVN_RESOLVE_EXPORT(field, name, type) \
    exports.field = reinterpret_cast<decltype(exports.field)>(plat::GetProcByName(module, name));

void ResolveAll(plat::ModuleHandle module, BhExports& exports) { MRVN_BH_EXPORTS(MRVN_RESOLVE_EXPORT) }
void ResolveAll(plat::ModuleHandle module, D2glExports& exports) { MRVN_D2GL_EXPORTS(MRVN_RESOLVE_EXPORT) }

#undef MRVN_RESOLVE_EXPORT

// The BH calls: nothing while BH answered "not ready", an export resolved when
// still null; the readiness is looked at again after a resolve, so an export
// is only ever called while BH said it is ready (or was never asked).
template <class Export>
Export* BhExport(Export* BhExports::*field) {
    // Readiness -1 still allows the call, so an export can be used before BH was ever asked.
    if (gBhReady == 0) return nullptr;
    if (gBhExports.*field == nullptr) {
        ResolveBhExports();
        if (gBhReady == 0) return nullptr;
    }
    return gBhExports.*field;
}

template <class Export>
Export* D2glExport(Export* D2glExports::*field) {
    // Once d2glIsReady has resolved, a resolve only re-asks readiness, so an export still null
    // after that stays null.
    if (gD2glExports.*field == nullptr) ResolveD2glExports();
    return gD2glExports.*field;
}

}   // namespace

// Reset to -1, so the next IsBhReady or IsD2glReady call resolves again.
void ForgetPlugins() {
    gBhModule = nullptr;
    gBhExports = {};
    gBhReady = -1;
    gD2glModule = nullptr;
    gD2glExports = {};
    gD2glReady = -1;
}

// ---- BH --------------------------------------------------------------------------

void ResolveBhExports() noexcept {
    // With the ready export known, only readiness is refreshed; exports that failed to resolve are
    // not looked up again.
    if (gBhExports.isReady != nullptr) {
        gBhReady = gBhExports.isReady();
        return;
    }
    if (gBhModule == nullptr) gBhModule = plat::GetModule(kBhModuleName);
    // A miss leaves isReady null, so later calls look the module up again.
    if (gBhModule == nullptr) {
        gBhReady = 0;
        return;
    }
    ResolveAll(gBhModule, gBhExports);
    // Exports that did resolve are kept even when readiness becomes 0 for lack of the ready
    // export.
    gBhReady = gBhExports.isReady != nullptr ? gBhExports.isReady() : 0;
}

int32_t IsBhReady() noexcept {
    // After any answer, including 0, this returns the cache without resolving.
    if (gBhReady == -1 && gBhExports.isReady == nullptr) ResolveBhExports();
    return gBhReady;
}

void EnsureBhResolved() noexcept {
    if (gBhExports.isReady == nullptr) ResolveBhExports();
}

void BhShowPlayersGear() noexcept {
    if (auto* show = BhExport(&BhExports::showPlayersGear)) show();
}

int32_t BhGetConfig(int32_t option) noexcept {
    auto* get = BhExport(&BhExports::getConfig);
    return get != nullptr ? get(option) : 0;
}

void BhSetConfig(int32_t option, int32_t value) noexcept {
    if (auto* set = BhExport(&BhExports::setConfig)) set(option, value);
}

void BhInteract(int32_t action) noexcept {
    if (auto* interact = BhExport(&BhExports::interact)) interact(action);
}

// ---- D2GL ------------------------------------------------------------------------

void ResolveD2glExports() noexcept {
    if (gD2glExports.isReady != nullptr) {
        gD2glReady = gD2glExports.isReady();
        return;
    }
    // Stops at the first module found, trying glide3x.dll before ddraw.dll.
    for (const char* name : kD2glModuleNames) {
        if (gD2glModule != nullptr) break;
        gD2glModule = plat::GetModule(name);
    }
    if (gD2glModule == nullptr) {
        gD2glReady = 0;
        return;
    }
    ResolveAll(gD2glModule, gD2glExports);
    gD2glReady = gD2glExports.isReady != nullptr ? gD2glExports.isReady() : 0;
}

int32_t IsD2glReady() noexcept {
    if (gD2glReady == -1 && gD2glExports.isReady == nullptr) ResolveD2glExports();
    return gD2glReady;
}

void EnsureD2glResolved() noexcept {
    if (gD2glExports.isReady == nullptr) ResolveD2glExports();
}

int32_t D2glConfigQuery(int32_t option) noexcept {
    auto* query = D2glExport(&D2glExports::configQuery);
    return query != nullptr ? query(option) : 0;
}

void D2glConfigSet(int32_t option, int32_t value) noexcept {
    if (auto* set = D2glExport(&D2glExports::configSet)) set(option, value);
}

void CallD2glToggleInterface() noexcept {
    if (auto* toggle = D2glExport(&D2glExports::toggleInterface)) toggle();
}

void CallD2glCopyTooltipScreenShot() noexcept {
    if (auto* copy = D2glExport(&D2glExports::copyTooltipScreenShot)) copy();
}

void CloseMenuAndToggleD2glInterface() {
    D2CLIENT_Off656B0(0);
    CallD2glToggleInterface();
}

}   // namespace mrvn
