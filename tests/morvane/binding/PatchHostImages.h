// Zeroed simulated images of the host modules that the patch tables write.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "simhost/SimHost.h"

namespace mrvn::testing {

// A simulated host module: its module id, the DLL file name the sim host registers, and the image
// size in bytes, which bounds every offset a patch may touch.
struct HostImage {
    GameModule module;
    const char* name;
    size_t size;
};

// Built once on first use and shared by every caller.
inline const std::vector<HostImage>& HostImages() {
    static const std::vector<HostImage> images = {
        {kD2Client, "D2CLIENT.dll", 0xF6000},
        {kD2Common, "D2COMMON.dll", 0xA0000},
        {kD2Game, "D2GAME.dll", 0x110000},
        {kD2Lang, "D2LANG.dll", 0x10000},
        {kD2MCPClient, "D2MCPCLIENT.dll", 0x10000},
        {kD2Win, "D2WIN.dll", 0x20000},
        {kD2Multi, "D2MULTI.dll", 0x20000},
        {kD2Launch, "D2LAUNCH.dll", 0x20000},
        {kBnclient, "BNCLIENT.dll", 0x20000},
        {kD2Sound, "D2SOUND.dll", 0x10000},
        {kFog, "FOG.dll", 0x20000},
        {kD2Gfx, "D2GFX.dll", 0x10000},
    };
    return images;
}

// Registers every image with the sim host, then loads the module table, so `gModuleTable` handles
// point at these zeroed images; call this before Base.
inline void AddHostImages() {
    for (const HostImage& image : HostImages()) sim::AddModule(image.name, image.size);
    LoadGameModules();
}

// The module's loaded handle, used as the start of its bytes; it is null for a module that is not
// loaded.
inline uint8_t* Base(GameModule module) { return static_cast<uint8_t*>(gModuleTable[module].handle); }

// Truncates to 32 bits, matching the width of host addresses and rel32 arithmetic.
inline uint32_t Address(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Uses memcpy so an unaligned site can be read; the bytes come back in host byte order.
inline uint32_t ReadDword(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

}   // namespace mrvn::testing
