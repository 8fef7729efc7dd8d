// The module table of the patch records: 27 host modules and optional
// plug-ins, found or loaded once at start-up. This numbering is the patch
// tables' own and is never mixed with the resolver's module list.
#pragma once
#include <cstdint>

#include "platform/Platform.h"

namespace mrvn {

enum GameModule : int32_t {
    kD2Client = 0,
    kD2CMP = 1,
    kD2Common = 2,
    kD2Game = 3,
    kD2Gfx = 4,
    kD2Lang = 5,
    kD2MCPClient = 6,
    kD2Net = 7,
    kD2Sound = 8,
    kD2Win = 9,
    kFog = 10,
    kIjl11 = 11,
    kStorm = 12,
    kD2Gdi = 13,
    kD2DDraw = 14,
    kD2Direct3D = 15,
    kD2Glide = 16,
    kD2Multi = 17,
    kD2Launch = 18,
    kSmackW32 = 19,
    kBinkw32 = 20,
    kBnclient = 21,
    kBH = 22,
    kDDraw = 23,
    kGlide3x = 24,
    kSGD2FreeDisplayFix = 25,
    kSGD2FreeRes = 26,
    kEndOfPatchTable = 27,   // not a row: ends a patch table
};
inline constexpr int kGameModuleCount = 27;

struct GameModuleRow {
    const char* name;
    plat::ModuleHandle handle;   // null until loaded, and for an absent module
};

extern GameModuleRow gModuleTable[kGameModuleCount];

// Fills every row's handle: the module already loaded, else loaded now; a
// module that is neither stays null. Returns 1.
int LoadGameModules();

}   // namespace mrvn
