#include "loader/Bootstrap.h"

#include <cstring>

#include "loader/CodePatch.h"
#include "loader/HostSites.h"
#include "loader/ModuleImage.h"
#include "loader/SeparatorSearch.h"
#include "platform/Platform.h"

extern "C" {
uintptr_t gPreviousStartupTarget = 0;
uintptr_t gPreviousDataLoadTarget = 0;
}

namespace loader {
namespace {

// The two Game.exe calls the loader takes over, with their hooks and the
// slots that keep what they called before.
struct GameCallHook {
    CodeRange site;
    uint32_t (*hook)();
    uintptr_t* previous;
};
const GameCallHook kGameCallHooks[] = {
    {kStartupCallSite, &StartupCallHook, &gPreviousStartupTarget},
    {kDataLoadCallSite, &GameDataLoadHook, &gPreviousDataLoadTarget},
};
const GameCallHook& kStartupHook = kGameCallHooks[0];
const GameCallHook& kDataLoadHook = kGameCallHooks[1];

uint8_t* GameBase() { return static_cast<uint8_t*>(plat::GetExecutableModule()); }

// Both sites must hold a call inside the image: otherwise this is not the
// executable the offsets belong to, and nothing of it may be touched.
bool IsExpectedGame(const uint8_t* game) {
    if (!game) return false;
    for (const GameCallHook& entry : kGameCallHooks) {
        if (!ImageHolds(game, EndOf(entry.site)) || game[entry.site.offset] != kCallOpcode) return false;
    }
    return ImageHolds(game, EndOf(kStartupFill));
}

bool Install(uint8_t* game, const GameCallHook& entry) {
    return PatchCall(game + entry.site.offset, reinterpret_cast<const void*>(entry.hook), entry.previous);
}

bool FogMatches(const uint8_t* fog) {
    if (!ImageHolds(fog, EndOf(kFogPathCallSite))) return false;
    for (const ByteSignature& signature : kFogSignature) {
        if (!ImageHolds(fog, EndOf(signature)) ||
            std::memcmp(fog + signature.offset, signature.bytes, sizeof signature.bytes) != 0)
            return false;
    }
    return true;
}

}   // namespace

bool HookStartup() {
    uint8_t* game = GameBase();
    if (!IsExpectedGame(game)) return false;
    return Install(game, kStartupHook);
}

void RunStartupPatches() {
    uint8_t* game = GameBase();
    if (!game) return;
    // Reached only through the hooked start-up call, so the sites were checked.
    if (game[kDataLoadCallSite.offset] == kCallOpcode) Install(game, kDataLoadHook);
    FillCode(game + kStartupFill.offset, kStartupFill.size, kNop);

    auto* fog = static_cast<uint8_t*>(plat::GetModule(kFogModule));
    if (fog && FogMatches(fog))
        PatchCall(fog + kFogPathCallSite.offset, reinterpret_cast<const void*>(&FindSeparatorBeforeLast), nullptr);
}

uint32_t FinishDataLoad(uint32_t result) {
    if (result == 0) {
        plat::ShowMessageBox(kDataLoadFailedText, kDataLoadFailedCaption, plat::kMbOk);
        return 0;
    }
    if (!plat::LoadModule(kModLibrary)) {
        plat::ShowMessageBox(kModLoadFailedText, kModLoadFailedCaption, plat::kMbOk);
        return 0;
    }
    return result;
}

int OnLibraryEntry(uint32_t reason) noexcept {
    if (reason != kProcessAttach) return 1;
    try {
        HookStartup();
    } catch (...) {
        // The game starts without the mod rather than not at all.
    }
    return 1;
}

}   // namespace loader

extern "C" void LoaderRunStartupPatches() {
    try {
        loader::RunStartupPatches();
    } catch (...) {
    }
}

extern "C" uint32_t LoaderFinishDataLoad(uint32_t result) {
    try {
        return loader::FinishDataLoad(result);
    } catch (...) {
        return 0;
    }
}
