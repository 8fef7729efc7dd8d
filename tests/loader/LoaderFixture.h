// A stand-in Game.exe in the simulated host, laid out as the loader expects:
// PE headers, a `call; ret` at each of the two sites reaching a recorder, the
// run that start-up fills marked with 0xCC (one byte either side too), code
// pages execute-read. Fog.dll can be added with or without its signature.
#pragma once
#include <cstdint>
#include <cstring>

#include "loader/HostSites.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"
#include "simhost/SimHostTest.h"

namespace loader_test {

inline constexpr uint32_t kGameImageSize = 0x10000;
inline constexpr uint32_t kFogImageSize = 0x20000;
inline constexpr uint32_t kStartupResult = 0x5747;
inline constexpr uint32_t kDataLoadResult = 0x51;

// The two headers a loaded module starts with, as far as the loader reads them.
inline void WriteImageHeaders(uint8_t* base, uint32_t sizeOfImage) {
    const uint32_t peOffset = 0x80;
    base[0] = 'M';
    base[1] = 'Z';
    std::memcpy(base + 0x3C, &peOffset, 4);
    std::memcpy(base + peOffset, "PE\0\0", 4);
    std::memcpy(base + peOffset + 0x50, &sizeOfImage, 4);
}

inline void WriteCall(uint8_t* site, const void* target) {
    const uint32_t displacement =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target) - (reinterpret_cast<uintptr_t>(site) + 5));
    site[0] = 0xE8;
    std::memcpy(site + 1, &displacement, 4);
}

inline uintptr_t CallTargetAt(const uint8_t* site) {
    int32_t displacement;
    std::memcpy(&displacement, site + 1, 4);
    return reinterpret_cast<uintptr_t>(site) + 5 + static_cast<uintptr_t>(displacement);
}

inline uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

class LoaderTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        game = sim::AddModule("Game.exe", kGameImageSize).base;
        sim::SetExecutable("Game.exe");
        WriteImageHeaders(game, kGameImageSize);
        PlaceSite(loader::kStartupCallSite.offset, startupTarget.entry());
        PlaceSite(loader::kDataLoadCallSite.offset, dataLoadTarget.entry());
        std::memset(game + loader::kStartupFill.offset - 1, 0xCC, loader::kStartupFill.size + 2);
    }

    // Makes the code pages execute-read, as in the running game; call after
    // the test has changed whatever bytes it wants.
    void SealGame() { sim::SetPageProtection(game + 0x1000, kGameImageSize - 0x1000, plat::kPageExecuteRead); }

    void PlaceSite(uint32_t offset, const void* target) {
        WriteCall(game + offset, target);
        game[offset + 5] = 0xC3;   // ret
    }

    uint8_t* AddFog(bool withSignature, uint32_t sizeOfImage = kFogImageSize) {
        uint8_t* fog = sim::AddModule("Fog.dll", kFogImageSize).base;
        WriteImageHeaders(fog, sizeOfImage);
        if (withSignature) {
            for (const auto& signature : loader::kFogSignature)
                std::memcpy(fog + signature.offset, signature.bytes, sizeof signature.bytes);
        }
        WriteCall(fog + loader::kFogPathCallSite.offset, fog + 0x100);
        sim::SetPageProtection(fog + 0x1000, kFogImageSize - 0x1000, plat::kPageExecuteRead);
        return fog;
    }

    uint8_t* Site(loader::CodeRange range) const { return game + range.offset; }

    uint8_t* game = nullptr;
    sim::Recorder startupTarget{kStartupResult};
    sim::Recorder dataLoadTarget{kDataLoadResult};
};

}   // namespace loader_test
