// Level-type names and numbers; see LevelTypeNames.h.
#include "morvane/rules/LevelTypeNames.h"

namespace mrvn {

// Keys are matched by exact text, case and spaces included. Each key views a string literal, which
// has static storage, so the views stay valid for the whole run.
const std::map<std::string_view, int32_t> LevelTypeNames = {
    {"None", 0},         {"1 Town", 1},       {"1 Wilderness", 2}, {"1 Cave", 3},    {"1 Crypt", 4},
    {"1 Monestary", 5},  {"1 Courtyard", 6},  {"1 Barracks", 7},   {"1 Jail", 8},    {"1 Cathedral", 9},
    {"1 Catacombs", 10}, {"1 Tristram", 11},  {"2 Town", 12},      {"2 Sewer", 13},  {"2 Harem", 14},
    {"2 Basement", 15},  {"2 Desert", 16},    {"2 Tomb", 17},      {"2 Lair", 18},   {"2 Arcane", 19},
    {"3 Town", 20},      {"3 Jungle", 21},    {"3 Kurast", 22},    {"3 Spider", 23}, {"3 Dungeon", 24},
    {"3 Sewer", 25},     {"4 Town", 26},      {"4 Mesa", 27},      {"4 Lava", 28},   {"5 Town", 29},
    {"5 Siege", 30},     {"5 Barricade", 31}, {"5 Temple", 32},    {"5 Ice", 33},    {"5 Baal", 34},
    {"5 Lava", 35},
};

namespace {

// Returned for null text and for text that is neither a name nor a number; it is also the id of "1
// Town".
constexpr int32_t kNotALevelType = 1;

// An optional minus and at least one decimal digit, nothing else, within 32
// bits; the text comes from a data file, so anything else is no number.
bool ParseStrictInt32(std::string_view text, int32_t* value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return false;
    int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so a long run of digits stops before the 64-bit sum can
        // overflow. The bound INT32_MAX + 1 lets "-2147483648" through.
        if (magnitude > int64_t{INT32_MAX} + 1) return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // Only a positive value can exceed the range here: "2147483648" passes the loop but is refused
    // here, while "-2147483648" becomes INT32_MIN. A lone "-" or empty text was already refused.
    // Leading zeros are accepted, so "007" gives 7.
    if (signedValue > INT32_MAX) return false;
    *value = static_cast<int32_t>(signedValue);
    return true;
}

}   // namespace

int32_t ParseLevelTypeName(const char* text) {
    if (text == nullptr) return kNotALevelType;
    const std::string_view view(text);
    // Names are tried before numbers, so text that is a name never reaches the number parser.
    if (auto it = LevelTypeNames.find(view); it != LevelTypeNames.end()) return it->second;
    int32_t number = 0;
    return ParseStrictInt32(view, &number) ? number : kNotALevelType;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL ParseLevelTypeName(const char* text) {
    // The signed id is passed through bit for bit, so "-1" reaches the host as 0xFFFFFFFF.
    return static_cast<uint32_t>(mrvn::ParseLevelTypeName(text));
}
