// The three binding tables, their defaults, the look-ups and the binding rules.
#include <utility>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/CommandTable.h"
#include "morvane/client/KeyBindings.h"

namespace mrvn {
namespace {

// U marks an unbound slot and keeps each row of the default table short.
constexpr uint16_t U = kUnboundKey;

// Default (primary, secondary) key of each command.
// clang-format off
constexpr std::pair<uint16_t, uint16_t> kDefaultKeys[kCommandCount] = {
    {0x41, 0x43}, {0x49, 0x42}, {0x50, U}, {0x4D, U}, {0x51, U}, {0x0D, U}, {0x48, U},      // 0..6
    {0x09, kMiddleButtonKey}, {0x78, U}, {0x79, U}, {0x7A, U}, {0x7B, U}, {0x54, U},        // 7..12
    {0x53, U},                                                                              // 13
    {0x70, U}, {0x71, U}, {0x72, U}, {0x73, U}, {0x74, U}, {0x75, U}, {0x76, U}, {0x77, U},  // 14..21
    {0xC0, U}, {0x31, U}, {0x32, U}, {0x33, U}, {0x34, U},                                  // 22..26
    {0x60, U}, {0x61, U}, {0x62, U}, {0x63, U}, {0x64, U}, {0x65, U}, {0x66, U},            // 27..33
    {U, U}, {0x52, kButton5Key}, {0x10, U}, {0x12, kButton4Key}, {0x20, U},                 // 34..38
    {kWheelUpKey, U}, {kWheelDownKey, U}, {0x4E, U}, {kPrintScreenKey, U}, {0x5A, U},       // 39..43
    {0x57, U}, {0x56, U},                                                                   // 44, 45
    {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U},                         // 46..53
    {0x4F, U}, {0x67, U}, {0x1B, U},                                                        // 54..56
    {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U},                                 // 57..63
    {0x30, U}, {0x39, U}, {0x38, U}, {U, U}, {0x68, U},                                     // 64..68
    {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U},         // 69..78
    {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U}, {U, U},         // 79..88
    {U, U}, {0x11, U}, {U, U}, {U, U},                                                      // 89..92
};
// clang-format on

constexpr KeyBindingTable MakeDefaults() {
    KeyBindingTable table{};
    // Record 2c holds command c's primary key and record 2c + 1 its secondary. For example,
    // command 7 fills records 14 and 15 with 0x09 and the middle button. CompleteFromDefaults
    // relies on this layout when it reads a default by record index.
    for (int32_t c = 0; c < kCommandCount; ++c) {
        table[2 * c] = {c, kDefaultKeys[c].first, kPrimarySlot};
        table[2 * c + 1] = {c, kDefaultKeys[c].second, kSecondarySlot};
    }
    return table;
}

// Scans every record. Asking for the unbound key also matches any record that holds it.
bool Holds(const KeyBindingTable& table, uint16_t key) {
    for (const KeyBinding& record : table)
        if (record.key == key) return true;
    return false;
}

bool IsWheelKey(uint32_t key) { return key == kWheelUpKey || key == kWheelDownKey; }

using HandlerCell = const uintptr_t* (*)();

void SetHandler(HandlerCell cell, CommandHandler handler) {
    // All eight variables share the row type of the first.
    *CellTarget<host_types::D2CLIENT_WheelUpHandler>(cell) = handler;
}

}   // namespace

// The defaults never change. The other three tables start as copies of them, and
// AllocateKeyBindingTables resets all three to them again.
const KeyBindingTable gDefaultKeyBindings = MakeDefaults();
KeyBindingTable gKeyBindings = MakeDefaults();
KeyBindingTable gKeyBindingsSnapshot = MakeDefaults();
KeyBindingTable gKeyBindingsStaging = MakeDefaults();
// The slot that AssignKeyToCommand and UnbindCurrentSlot act on.
int32_t gCurrentBindingSlot = kPrimarySlot;

void AllocateKeyBindingTables() {
    gKeyBindings = gDefaultKeyBindings;
    gKeyBindingsSnapshot = gDefaultKeyBindings;
    gKeyBindingsStaging = gDefaultKeyBindings;
}

// Linear search by command and slot. When no record matches it returns -1, which callers treat as
// nothing to do.
int32_t FindKeyBinding(int32_t command, int32_t slot) {
    for (int32_t i = 0; i < kKeyBindingCount; ++i)
        if (gKeyBindings[i].command == command && gKeyBindings[i].slot == slot) return i;
    return -1;
}

bool IsValidBindingKey(uint32_t key) {
    // Accepts keyboard codes 1 to 254, every code from the middle button key to the wheel-down
    // key, and the unbound marker. Code 0 is refused.
    return (key >= 0x01 && key <= 0xFE) || (key >= kMiddleButtonKey && key <= kWheelDownKey) || key == kUnboundKey;
}

bool CheckWheelBinding(int32_t command) {
    // A wheel key is allowed only when one of the two host checks answers non-zero and the command
    // has no release handler, since the wheel sends a press alone.
    const bool hostHasWheel = D2CLIENT_Off420E0() != 0 || D2CLIENT_Off42090() != 0;
    return hostHasWheel && gCommandTable[command].release == nullptr;
}

int32_t AssignKeyToCommand(int32_t command, uint32_t key, int32_t* error) {
    *error = 0;
    // An out-of-range command or the menu command returns 0 with the error left at 0.
    if (command < 0 || command >= kCommandCount || command == kMenuCommand) return 0;
    // A key no record may hold (the files would refuse it) is refused like one the host does not allow.
    if (key == kUnboundKey || !IsValidBindingKey(key) || MrvnOut_D2CLIENT_Off38CD0(key) == 0) {
        *error = kKeyNotAllowed;
        return 0;
    }
    if (IsWheelKey(key) && !CheckWheelBinding(command)) {
        *error = kWheelBindingRefused;
        return 0;
    }
    // Print Screen may go only to a command with no press handler.
    if (key == kPrintScreenKey && gCommandTable[command].press != nullptr) {
        *error = kKeyNotAllowed;
        return 0;
    }
    const int32_t target = FindKeyBinding(command, gCurrentBindingSlot);
    // With no record for the current slot, nothing changes and no error is set.
    if (target < 0) return 0;
    // The key is cleared from every record first, so afterwards only the target record holds it.
    // For example, giving 0x41 to another command leaves command 0's primary unbound.
    for (KeyBinding& record : gKeyBindings)
        if (record.key == key) record.key = kUnboundKey;
    gKeyBindings[target].key = static_cast<uint16_t>(key);
    return 1;
}

void UnbindCurrentSlot(int32_t command) {
    const int32_t index = FindKeyBinding(command, gCurrentBindingSlot);
    if (index >= 0) gKeyBindings[index].key = kUnboundKey;
}

void ResetKeyBindingsToDefaults() {
    gKeyBindings = gDefaultKeyBindings;
    // The mouse handler variables follow the bindings, so they are rebuilt after the reset.
    RebuildMouseKeyHandlers();
}

void ApplyStagedKeyBindings() { gKeyBindings = gKeyBindingsStaging; }

// For each record marked in replace, the command and slot come from the default record at the same
// index. The record gets the default key unless another record already holds that key, in which
// case it stays unbound.
void CompleteFromDefaults(KeyBindingTable& table, const std::array<bool, kKeyBindingCount>& replace) {
    for (int32_t i = 0; i < kKeyBindingCount; ++i) {
        if (!replace[i]) continue;
        const KeyBinding& fallback = gDefaultKeyBindings[i];
        table[i].command = fallback.command;
        table[i].slot = fallback.slot;
        table[i].key = kUnboundKey;
        // The record was just cleared to unbound, so it cannot block its own default key.
        if (!Holds(table, fallback.key)) table[i].key = fallback.key;
    }
}

void RebuildMouseKeyHandlers() {
    const HandlerCell all[] = {D2CLIENT_WheelUpHandler,          D2CLIENT_WheelDownHandler,
                               D2CLIENT_MiddleButtonDownHandler, D2CLIENT_MiddleButtonUpHandler,
                               D2CLIENT_Button4DownHandler,      D2CLIENT_Button4UpHandler,
                               D2CLIENT_Button5UpHandler,        D2CLIENT_Button5DownHandler};
    // All eight handler variables are cleared first, so a mouse key that is no longer bound loses
    // its handler.
    for (HandlerCell cell : all) SetHandler(cell, nullptr);
    for (const KeyBinding& record : gKeyBindings) {
        // Keyboard keys below the first mouse key, and commands outside the table, are skipped.
        if (record.key < kFirstMouseKey || record.command < 0 || record.command >= kCommandCount) continue;
        const CommandEntry& entry = gCommandTable[record.command];
        // The wheel has no release: only a command that acts on its press alone may sit on it.
        const CommandHandler wheel = entry.press != nullptr && entry.release == nullptr ? entry.press : nullptr;
        // Each button sets its down and up handlers from the command's press and release. Each
        // wheel direction sets only its one handler, which is null for a command with a release.
        switch (record.key) {
            case kMiddleButtonKey:
                SetHandler(D2CLIENT_MiddleButtonDownHandler, entry.press);
                SetHandler(D2CLIENT_MiddleButtonUpHandler, entry.release);
                break;
            case kButton4Key:
                SetHandler(D2CLIENT_Button4DownHandler, entry.press);
                SetHandler(D2CLIENT_Button4UpHandler, entry.release);
                break;
            case kButton5Key:
                SetHandler(D2CLIENT_Button5DownHandler, entry.press);
                SetHandler(D2CLIENT_Button5UpHandler, entry.release);
                break;
            case kWheelUpKey: SetHandler(D2CLIENT_WheelUpHandler, wheel); break;
            case kWheelDownKey: SetHandler(D2CLIENT_WheelDownHandler, wheel); break;
            default: break;   // 0xE0..0xFF and anything else: not a mouse key
        }
    }
}

}   // namespace mrvn

uint32_t MRVN_STDCALL GetBoundKey(int32_t command, int32_t slot) {
    const int32_t index = mrvn::FindKeyBinding(command, slot);
    // An unknown command or slot reads as unbound, which FormatHotkeyHint skips.
    return index < 0 ? mrvn::kUnboundKey : mrvn::gKeyBindings[index].key;
}

uint32_t MRVN_STDCALL IsCommandKeyBound(int32_t command, int32_t slot) {
    return GetBoundKey(command, slot) != mrvn::kUnboundKey ? 1 : 0;
}
