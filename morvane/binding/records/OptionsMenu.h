// The host's in-game menu records: a page (six int32) and its entries (1,360
// bytes each). Unlike the other host records the mod owns these: the pages
// are static data handed to the host's page set-up, so they are plain
// structs that can be written as constant initialisers, with every field's
// offset checked. Bytes that no field names stay zero.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

inline constexpr int32_t kMenuTitle = -1;
inline constexpr int32_t kMenuButton = 0;
inline constexpr int32_t kMenuChoice = 1;
inline constexpr int32_t kMenuSlider = 2;

inline constexpr size_t kMenuLabelBytes = 256;
inline constexpr size_t kMenuChoiceLabelBytes = 260;
inline constexpr int kMenuChoiceLabels = 4;

struct MenuItem {
    int32_t kind;       // kMenuTitle .. kMenuSlider
    int32_t hostFlag;   // 1 on the mod's two automap entries
    uint8_t unnamed08[4];
    char label[kMenuLabelBytes];   // a key of the string tables
    uint8_t unnamed10C[4];
    MenuEnableTest* enable;      // null: always selectable
    MenuEntryHandler* change;    // button: its action; choice, slider: after the value changed
    MenuEntryHandler* load;      // fills the value when the page opens
    MenuEntryHandler* refresh;   // fills it again while the page is shown
    int32_t count;               // choices, or slider positions (value 0 .. count - 1)
    int32_t value;
    int32_t hostSliderFlag;
    char choices[kMenuChoiceLabels][kMenuChoiceLabelBytes];   // string keys
    uint8_t unnamed53C[20];
};
static_assert(sizeof(MenuItem) == 1360);
static_assert(offsetof(MenuItem, kind) == 0x00 && offsetof(MenuItem, hostFlag) == 0x04);
static_assert(offsetof(MenuItem, label) == 0x0C);
static_assert(offsetof(MenuItem, enable) == 0x110 && offsetof(MenuItem, change) == 0x114);
static_assert(offsetof(MenuItem, load) == 0x118 && offsetof(MenuItem, refresh) == 0x11C);
static_assert(offsetof(MenuItem, count) == 0x120 && offsetof(MenuItem, value) == 0x124);
static_assert(offsetof(MenuItem, hostSliderFlag) == 0x128 && offsetof(MenuItem, choices) == 0x12C);

// {entry count, four layout values of the host, 0}.
struct MenuPage {
    int32_t count;
    int32_t layout[4];
    int32_t zero;
};
static_assert(sizeof(MenuPage) == 24 && offsetof(MenuPage, layout) == 4 && offsetof(MenuPage, zero) == 20);

// The host's panel records (D2CLIENT_OffE28F8): 12 bytes, the panel's state third.
struct PanelRecord {
    int32_t unnamed0;
    int32_t unnamed4;
    int32_t state;   // non-zero while the panel is open
};
static_assert(sizeof(PanelRecord) == 12 && offsetof(PanelRecord, state) == 8);
inline constexpr int kPanelCount = 38;

}   // namespace mrvn
