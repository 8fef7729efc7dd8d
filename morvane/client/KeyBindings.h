// Key bindings: every bindable command has a primary and a secondary key,
// held in one live table that key dispatch, the host's own key look-ups and
// the panels read. Keys are Windows virtual-key codes, mouse buttons and wheel
// directions above them, or unbound.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kCommandCount = 93;
inline constexpr int32_t kKeyBindingCount = 2 * kCommandCount;
inline constexpr int32_t kPrimarySlot = 1;
inline constexpr int32_t kSecondarySlot = 0;

inline constexpr uint16_t kUnboundKey = 0xFFFF;
inline constexpr uint16_t kMiddleButtonKey = 0x100;
inline constexpr uint16_t kButton4Key = 0x101;
inline constexpr uint16_t kButton5Key = 0x102;
inline constexpr uint16_t kWheelUpKey = 0x103;
inline constexpr uint16_t kWheelDownKey = 0x104;
inline constexpr uint16_t kFirstMouseKey = 0xE0;   // keys from here on never act as keyboard keys
inline constexpr uint16_t kPrintScreenKey = 0x2C;

// Error string ids a refused binding gives the Controls screen.
inline constexpr int32_t kWheelBindingRefused = 3978;
inline constexpr int32_t kKeyNotAllowed = 3979;

// One record, the same in memory and in the key files.
#pragma pack(push, 1)
struct KeyBinding {
    int32_t command;   // 0..92, a row of the command table
    uint16_t key;
    int32_t slot;   // kPrimarySlot or kSecondarySlot
};
#pragma pack(pop)
static_assert(sizeof(KeyBinding) == 10 && offsetof(KeyBinding, key) == 4 && offsetof(KeyBinding, slot) == 6,
              "the key files' record");

using KeyBindingTable = std::array<KeyBinding, kKeyBindingCount>;

// The live table; the Controls screen's copy taken when it opens; where a
// global key file is read before it is taken over. All three hold the
// defaults from load on, so no reader ever meets uninitialised records.
extern KeyBindingTable gKeyBindings;
extern KeyBindingTable gKeyBindingsSnapshot;
extern KeyBindingTable gKeyBindingsStaging;
// Command order, primary slot first (record 2c primary, 2c + 1 secondary).
extern const KeyBindingTable gDefaultKeyBindings;
// The slot the Controls screen assigns (kPrimarySlot or kSecondarySlot).
extern int32_t gCurrentBindingSlot;

// Puts the defaults into the three tables (start-up).
void AllocateKeyBindingTables();

// ---- look-ups (live table) ----------------------------------------------------
// Index of the record for (command, slot), -1 when none.
int32_t FindKeyBinding(int32_t command, int32_t slot);
// True for a key a record may hold: 0x01..0xFE, the five mouse keys, unbound.
bool IsValidBindingKey(uint32_t key);

// The names GetKeyName and GetShortKeyName give, by key.
const char16_t* KeyDisplayName(uint32_t key);
const char16_t* KeyShortName(uint32_t key);

// ---- changes ------------------------------------------------------------------
// Binds `key` to (command, gCurrentBindingSlot) and takes it from whatever held
// it. 0 with *error = 0 when the command cannot be rebound (outside 0..92, the
// menu command, no record), 0 with *error = an error string id when the key is
// not allowed there, 1 when bound.
int32_t AssignKeyToCommand(int32_t command, uint32_t key, int32_t* error);
// Wheel keys only where the host has a wheel and the command no release handler.
bool CheckWheelBinding(int32_t command);
void UnbindCurrentSlot(int32_t command);
void ResetKeyBindingsToDefaults();
void ApplyStagedKeyBindings();
// Points the host's mouse-button and wheel handler variables at the commands
// bound to those keys.
void RebuildMouseKeyHandlers();
// Each record of `table` marked in `replace` takes the default record's
// command and slot, and its key unless `table` already holds that key
// elsewhere (then it stays unbound). Marked records are taken in order.
void CompleteFromDefaults(KeyBindingTable& table, const std::array<bool, kKeyBindingCount>& replace);

}   // namespace mrvn

// Entered from host code through inbound bridges as well (command, slot in
// the host's registers); nothing is thrown.
extern "C" {
// The key of (command, slot); 0xFFFF when unbound or when there is no such record.
// GetBoundKey: declared from its bridge row in morvane/binding/Bridges.h.
// 1 when (command, slot) has a record holding a key.
// IsCommandKeyBound: declared from its bridge row in morvane/binding/Bridges.h.
// Display names of the key of (command, slot), from the host's string table;
// a key without a name of its own is its character in a static buffer that
// the next such call overwrites.
// GetKeyName, GetShortKeyName: declared from their bridge rows in morvane/binding/Bridges.h.
// Draws the short name of the command's primary key at (x, y), else that of
// its secondary key; a name wider than 13 pixels ends at x + 13.
// DrawCommandKeyNames: declared from its bridge row in morvane/binding/Bridges.h.
}
