// The command table's rows. Host commands call the host's own routines
// through their accessors; the mod's hotkey commands (56..92) have their flags
// and get their handlers where those are built.
#include "morvane/client/CommandTable.h"
#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

void HotkeyCommand44() noexcept { D2CLIENT_Off90F60(); }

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
    /* 44 */ {&HotkeyCommand44, nullptr, 1},              /* 45 */ {&D2CLIENT_Off39D80, nullptr, 1},
    /* 46 */ {&D2CLIENT_Off3ABB0, nullptr, 0},           /* 47 */ {&D2CLIENT_Off3AB70, nullptr, 0},
    /* 48 */ {&D2CLIENT_Off3AB30, nullptr, 0},           /* 49 */ {&D2CLIENT_Off3AAF0, nullptr, 0},
    /* 50 */ {&D2CLIENT_Off3AAB0, nullptr, 0},           /* 51 */ {&D2CLIENT_Off3AA70, nullptr, 0},
    /* 52 */ {&D2CLIENT_Off3AA30, nullptr, 0},           /* 53 */ {&D2CLIENT_Off3A9F0, nullptr, 0},
    /* 54 */ {&D2CLIENT_Off3AEE0, nullptr, 0},           /* 55 */ {&D2CLIENT_Off39C80, nullptr, 1},
    // The mod's hotkey commands: flags only, until their handlers exist.
    /* 56 */ {nullptr, nullptr, 0}, /* 57 */ {nullptr, nullptr, 1}, /* 58 */ {nullptr, nullptr, 1},
    /* 59 */ {nullptr, nullptr, 0}, /* 60 */ {nullptr, nullptr, 0}, /* 61 */ {nullptr, nullptr, 1},
    /* 62 */ {nullptr, nullptr, 0}, /* 63 */ {nullptr, nullptr, 0}, /* 64 */ {nullptr, nullptr, 0},
    /* 65 */ {nullptr, nullptr, 0}, /* 66 */ {nullptr, nullptr, 1}, /* 67 */ {nullptr, nullptr, 1},
    /* 68 */ {nullptr, nullptr, 1}, /* 69 */ {nullptr, nullptr, 1}, /* 70 */ {nullptr, nullptr, 1},
    /* 71 */ {nullptr, nullptr, 1}, /* 72 */ {nullptr, nullptr, 1}, /* 73 */ {nullptr, nullptr, 1},
    /* 74 */ {nullptr, nullptr, 1}, /* 75 */ {nullptr, nullptr, 1}, /* 76 */ {nullptr, nullptr, 1},
    /* 77 */ {nullptr, nullptr, 1}, /* 78 */ {nullptr, nullptr, 1}, /* 79 */ {nullptr, nullptr, 1},
    /* 80 */ {nullptr, nullptr, 1}, /* 81 */ {nullptr, nullptr, 1}, /* 82 */ {nullptr, nullptr, 1},
    /* 83 */ {nullptr, nullptr, 1}, /* 84 */ {nullptr, nullptr, 1}, /* 85 */ {nullptr, nullptr, 1},
    /* 86 */ {nullptr, nullptr, 1}, /* 87 */ {nullptr, nullptr, 1}, /* 88 */ {nullptr, nullptr, 1},
    /* 89 */ {nullptr, nullptr, 1}, /* 90 */ {nullptr, nullptr, 1}, /* 91 */ {nullptr, nullptr, 1},
    /* 92 */ {nullptr, nullptr, 1},
};
// clang-format on

}   // namespace mrvn
