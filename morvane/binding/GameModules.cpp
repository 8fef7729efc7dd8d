/*
 * Holds the names of the modules that patch records number and fills in their handles once at
 * start-up.
 */
#include "morvane/binding/GameModules.h"

namespace mrvn {

// Rows follow the order of the GameModule values, so kD2Game (3) names D2Game.dll. Inserting a row
// means renumbering the enum to match.
GameModuleRow gModuleTable[kGameModuleCount] = {
    {"D2Client.dll", nullptr},    {"D2CMP.dll", nullptr},
    {"D2Common.dll", nullptr},    {"D2Game.dll", nullptr},
    {"D2Gfx.dll", nullptr},       {"D2Lang.dll", nullptr},
    {"D2MCPClient.dll", nullptr}, {"D2Net.dll", nullptr},
    {"D2Sound.dll", nullptr},     {"D2Win.dll", nullptr},
    {"Fog.dll", nullptr},         {"Ijl11.dll", nullptr},
    {"Storm.dll", nullptr},       {"D2Gdi.dll", nullptr},
    {"D2DDraw.dll", nullptr},     {"D2Direct3D.dll", nullptr},
    {"D2Glide.dll", nullptr},     {"D2Multi.dll", nullptr},
    {"D2Launch.dll", nullptr},    {"SmackW32.dll", nullptr},
    {"Binkw32.dll", nullptr},     {"Bnclient.dll", nullptr},
    {"BH.dll", nullptr},          {"ddraw.dll", nullptr},
    {"glide3x.dll", nullptr},     {"SGD2FreeDisplayFix.dll", nullptr},
    {"SGD2FreeRes.dll", nullptr},
};

int LoadGameModules() {
    for (GameModuleRow& row : gModuleTable) {
        plat::ModuleHandle handle = plat::GetModule(row.name);
        // A module not yet in the process is loaded here. If that also fails, the handle stays
        // null and the loop moves on to the next row.
        if (!handle) handle = plat::LoadModule(row.name);
        row.handle = handle;
    }
    // The result is 1 even when some handles stayed null.
    return 1;
}

}   // namespace mrvn
