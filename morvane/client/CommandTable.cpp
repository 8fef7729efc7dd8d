// The command table's rows. Host commands call the host's own routines
// through their accessors; the mod's hotkey commands (56..92) are its own.
#include "morvane/client/CommandTable.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/HotkeyCommands.h"

namespace mrvn {

// It takes no arguments and returns nothing, matching CommandHandler, so the host can call it from
// row 44's press slot. The row's flag 1 also lets it run while key input mode is 2.
void HotkeyCommand44() { D2CLIENT_Off90F60(); }

// clang-format off
const CommandEntry gCommandTable[kCommandCount] = {
    /*  0 */ {&D2CLIENT_Off3C5B0, nullptr, 0},           /*  1 */ {&D2CLIENT_Off3C2A0, nullptr, 0},
    /*  2 */ {&D2CLIENT_Off3BFC0, nullptr, 0},           /*  3 */ {&D2CLIENT_Off3BEB0, nullptr, 0},
    /*  4 */ {&D2CLIENT_Off3C8C0, nullptr, 0},           /*  5 */ {&D2CLIENT_Off3BC10, nullptr, 1},
    /*  6 */ {&D2CLIENT_Off3BA70, nullptr, 0},           /*  7 */ {&D2CLIENT_Off3B8B0, nullptr, 0},
    /*  8 */ {&D2CLIENT_Off3A690, nullptr, 0},           /*  9 */ {&D2CLIENT_Off39E20, nullptr, 0},
    /* 10 */ {&D2CLIENT_Off39DF0, nullptr, 0},           /* 11 */ {&D2CLIENT_Off39DC0, nullptr, 0},
    /* 12 */ {&D2CLIENT_Off3B5B0, nullptr, 0},           /* 13 */ {&D2CLIENT_Off3B470, nullptr, 0},
    /* 14 */ {&D2CLIENT_Off3ADB0, nullptr, 0},           /* 15 */ {&D2CLIENT_Off3AD70, nullptr, 0},
    /* 16 */ {&D2CLIENT_Off3AD30, nullptr, 0},           /* 17 */ {&D2CLIENT_Off3ACF0, nullptr, 0},
    /* 18 */ {&D2CLIENT_Off3ACB0, nullptr, 0},           /* 19 */ {&D2CLIENT_Off3AC70, nullptr, 0},
    /* 20 */ {&D2CLIENT_Off3AC30, nullptr, 0},           /* 21 */ {&D2CLIENT_Off3ABF0, nullptr, 0},
    /* 22 */ {&D2CLIENT_Off3B300, nullptr, 1},           /* 23 */ {&D2CLIENT_Off3C9A0, nullptr, 0},
    /* 24 */ {&D2CLIENT_Off3C960, nullptr, 0},           /* 25 */ {&D2CLIENT_Off3C920, nullptr, 0},
    /* 26 */ {&D2CLIENT_Off3C8E0, nullptr, 0},           /* 27 */ {&D2CLIENT_Off39D60, nullptr, 1},
    /* 28 */ {&D2CLIENT_Off39D40, nullptr, 1},           /* 29 */ {&D2CLIENT_Off39D20, nullptr, 1},
    /* 30 */ {&D2CLIENT_Off39D00, nullptr, 1},           /* 31 */ {&D2CLIENT_Off39CE0, nullptr, 1},
    /* 32 */ {&D2CLIENT_Off39CC0, nullptr, 1},           /* 33 */ {&D2CLIENT_Off39CA0, nullptr, 1},
    /* 34 */ {&D2CLIENT_Off3AE40, &D2CLIENT_Off3ADF0, 0}, /* 35 */ {&D2CLIENT_Off39C60, nullptr, 0},
    /* 36 */ {&D2CLIENT_Off39C50, &D2CLIENT_Off39C20, 0}, /* 37 */ {&D2CLIENT_Off3B230, &D2CLIENT_Off3AEA0, 0},
    /* 38 */ {&D2CLIENT_Off3A900, nullptr, 0},           /* 39 */ {&D2CLIENT_Off3A8E0, nullptr, 0},
    /* 40 */ {&D2CLIENT_Off3A8C0, nullptr, 0},           /* 41 */ {&D2CLIENT_Off39C30, nullptr, 1},
    /* 42 */ {nullptr, &D2WIN_Ord10187, 1},               /* 43 */ {&D2CLIENT_Off5C3D0, nullptr, 0},
    /* 44 */ {&MrvnEdge_HotkeyCommand44, nullptr, 1},              /* 45 */ {&D2CLIENT_Off39D80, nullptr, 1},
    /* 46 */ {&D2CLIENT_Off3ABB0, nullptr, 0},           /* 47 */ {&D2CLIENT_Off3AB70, nullptr, 0},
    /* 48 */ {&D2CLIENT_Off3AB30, nullptr, 0},           /* 49 */ {&D2CLIENT_Off3AAF0, nullptr, 0},
    /* 50 */ {&D2CLIENT_Off3AAB0, nullptr, 0},           /* 51 */ {&D2CLIENT_Off3AA70, nullptr, 0},
    /* 52 */ {&D2CLIENT_Off3AA30, nullptr, 0},           /* 53 */ {&D2CLIENT_Off3A9F0, nullptr, 0},
    /* 54 */ {&D2CLIENT_Off3AEE0, nullptr, 0},           /* 55 */ {&D2CLIENT_Off39C80, nullptr, 1},
    // The mod's hotkey commands, each through its entry row's edge.
    /* 56 */ {&MrvnEdge_HotkeyOpenOptionsMenu, nullptr, 0},
    /* 57 */ {&MrvnEdge_HotkeyToggleD2glInterface, nullptr, 1},
    /* 58 */ {&MrvnEdge_HotkeyToggleD2glItemQuantity, nullptr, 1},
    /* 59 */ {&MrvnEdge_HotkeyToggleQuickCast, nullptr, 0},
    /* 60 */ {&MrvnEdge_HotkeyToggleSkillBar, nullptr, 0},
    /* 61 */ {&MrvnEdge_HotkeyToggleDps, nullptr, 1},
    /* 62 */ {&MrvnEdge_HotkeyToggleBuffTimers, nullptr, 0},
    /* 63 */ {&MrvnEdge_HotkeyToggleBhShowItems, nullptr, 0},
    /* 64 */ {&MrvnEdge_HotkeyBhShowPlayersGear, nullptr, 0},
    /* 65 */ {&MrvnEdge_HotkeySendSync, nullptr, 0},
    /* 66 */ {&MrvnEdge_HotkeyBhInteract1, nullptr, 1},
    /* 67 */ {&MrvnEdge_HotkeyBhInteract2, nullptr, 1},
    /* 68 */ {&MrvnEdge_HotkeyBhInteract0, nullptr, 1},
    /* 69 */ {&MrvnEdge_HotkeyToggleBhShowItemLevel, nullptr, 1},
    /* 70 */ {&MrvnEdge_HotkeyToggleBhShowStatRange, nullptr, 1},
    /* 71 */ {&MrvnEdge_HotkeyBhInteract10, nullptr, 1},
    /* 72 */ {&MrvnEdge_HotkeyBhInteract11, nullptr, 1},
    /* 73 */ {&MrvnEdge_HotkeyBhInteract12, nullptr, 1},
    /* 74 */ {&MrvnEdge_HotkeySetBhFilterLevel0, nullptr, 1},  /* 75 */ {&MrvnEdge_HotkeySetBhFilterLevel1, nullptr, 1},
    /* 76 */ {&MrvnEdge_HotkeySetBhFilterLevel2, nullptr, 1},  /* 77 */ {&MrvnEdge_HotkeySetBhFilterLevel3, nullptr, 1},
    /* 78 */ {&MrvnEdge_HotkeySetBhFilterLevel4, nullptr, 1},  /* 79 */ {&MrvnEdge_HotkeySetBhFilterLevel5, nullptr, 1},
    /* 80 */ {&MrvnEdge_HotkeySetBhFilterLevel6, nullptr, 1},  /* 81 */ {&MrvnEdge_HotkeySetBhFilterLevel7, nullptr, 1},
    /* 82 */ {&MrvnEdge_HotkeySetBhFilterLevel8, nullptr, 1},  /* 83 */ {&MrvnEdge_HotkeySetBhFilterLevel9, nullptr, 1},
    /* 84 */ {&MrvnEdge_HotkeySetBhFilterLevel10, nullptr, 1}, /* 85 */ {&MrvnEdge_HotkeySetBhFilterLevel11, nullptr, 1},
    /* 86 */ {&MrvnEdge_HotkeySetBhFilterLevel12, nullptr, 1},
    /* 87 */ {&MrvnEdge_HotkeyToggleBhLootFilter, nullptr, 1},
    /* 88 */ {&MrvnEdge_HotkeyTooltipAction, nullptr, 1},
    /* 89 */ {&MrvnEdge_HotkeyStoreRefresh, nullptr, 1},
    /* 90 */ {&MrvnEdge_HotkeyPushCommand90Keys, nullptr, 1},
    /* 91 */ {&MrvnEdge_HotkeyCopyD2glTooltipScreenShot, nullptr, 1},
    /* 92 */ {&MrvnEdge_HotkeyCycleBhNotifyLevel, nullptr, 1},
};
// clang-format on

}   // namespace mrvn
