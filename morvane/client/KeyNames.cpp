// Display names of keys: the host's string table, by key range.
#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/KeyBindings.h"

namespace mrvn {
namespace {

// Keys first..last take strings firstString, firstString + 1, ...
struct NameRange {
    // Both bounds are inclusive.
    uint16_t first, last;
    int32_t firstString;
};

// A key outside every range has no string here and is shown as its own character. Worked example:
// key 18 lies in {16, 20, 0xED2}, so it takes string 0xED2 + 2.
constexpr NameRange kKeyNames[] = {
    {kUnboundKey, kUnboundKey, 3762},
    {1, 4, 0xEB3},
    {8, 8, 0xECE},
    {9, 9, 0xECF},
    {12, 12, 0xED0},
    {13, 13, 0xED1},
    {16, 20, 0xED2},
    {21, 21, 0xEBB},
    {23, 25, 0xEBC},
    {27, 31, 0xEBF},
    {32, 36, 0xED7},
    {37, 41, 0xEC4},
    {42, 42, 0xEDC},
    {43, 43, 0xEC9},
    {44, 47, 0xEDD},
    {91, 93, 0xECA},
    {96, 135, 0xEE1},
    {144, 144, 0xECD},
    {145, 145, 0xF09},
    {186, 192, 0xF0A},
    {219, 222, 0xF11},
    {kMiddleButtonKey, kWheelDownKey, 0xEB6},   // the middle button shares key 4's name
};

// Only some keys have a short name; any other key, such as 9 or unbound, falls back to its display
// name.
constexpr NameRange kShortNames[] = {
    {8, 8, 0xF2C},     {16, 16, 0xF2F},   {17, 17, 0xF30},   {27, 27, 0xF1E},
    {33, 33, 0xF34},   {34, 34, 0xF35},   {44, 44, 0xF37},   {45, 45, 0xF38},
    {46, 46, 0xF39},   {96, 107, 0xF3B},  {108, 108, 0xF48}, {109, 109, 0xF47},
    {111, 111, 0xF49}, {144, 144, 0xF2B}, {145, 145, 0xF4A}, {kMiddleButtonKey, kWheelDownKey, 0xF15},
};

template <size_t N>
int32_t StringOf(const NameRange (&ranges)[N], uint32_t key) {
    // The first range holding the key gives the string id, offset from firstString by the key's
    // distance from first; -1 means no range matched.
    for (const NameRange& range : ranges)
        if (key >= range.first && key <= range.last) return range.firstString + static_cast<int32_t>(key - range.first);
    return -1;
}

const char16_t* HostString(int32_t id) {
    // A null from the host's string table becomes an empty string, so callers can always measure
    // and draw the result.
    const char16_t* text = D2LANG_GetStringByIndex(id);
    return text != nullptr ? text : u"";
}

// The character of the key's low byte; the caller holds it until the next such name.
char16_t gCharacterName[3];

}   // namespace

const char16_t* KeyDisplayName(uint32_t key) {
    const int32_t id = StringOf(kKeyNames, key);
    if (id >= 0) return HostString(id);
    // Only the low byte is used: a key of 0x41 yields the single character 0x41. The buffer is
    // shared, so the next call for an unnamed key overwrites the text returned here.
    gCharacterName[0] = static_cast<char16_t>(key & 0xFF);
    gCharacterName[1] = 0;
    return gCharacterName;
}

const char16_t* KeyShortName(uint32_t key) {
    const int32_t id = StringOf(kShortNames, key);
    return id >= 0 ? HostString(id) : KeyDisplayName(key);
}

}   // namespace mrvn

const char16_t* MRVN_STDCALL GetKeyName(int32_t command, int32_t slot) {
    // GetBoundKey yields 0xFFFF for a missing record as well as an unbound one, and both get the
    // unbound string.
    return mrvn::KeyDisplayName(GetBoundKey(command, slot));
}

const char16_t* MRVN_STDCALL GetShortKeyName(int32_t command, int32_t slot) {
    return mrvn::KeyShortName(GetBoundKey(command, slot));
}

void MRVN_STDCALL DrawCommandKeyNames(int32_t command, int32_t x, int32_t y, int32_t colour) {
    uint32_t key = GetBoundKey(command, mrvn::kPrimarySlot);
    // The secondary key is used only when the primary slot is unbound; with both unbound nothing
    // is drawn.
    if (key == mrvn::kUnboundKey) key = GetBoundKey(command, mrvn::kSecondarySlot);
    if (key == mrvn::kUnboundKey) return;
    const char16_t* name = mrvn::KeyShortName(key);
    constexpr int32_t kLabelWidth = 13;
    const int32_t width = D2WIN_GetTextWidth(name);
    // A wider name starts left of x by its excess, so its right edge lands at x + 13. For example,
    // a width of 20 draws at x − 7, while a name 13 pixels wide or less starts at x.
    D2WIN_DrawText(name, width > kLabelWidth ? x - (width - kLabelWidth) : x, y, colour, 0);
}
