// Key-down and key-up dispatch through the command table, and the host's
// reads of the keys of commands 7, 36 and 38.
#include "morvane/client/KeyDispatch.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/CommandTable.h"
#include "morvane/client/KeyBindings.h"
#include "platform/Platform.h"

namespace mrvn {
namespace {

constexpr uint32_t kF4Key = 0x73;
constexpr int kAltKey = 0x12;
constexpr int32_t kRestrictedInputMode = 2;

using HandlerOf = CommandHandler CommandEntry::*;

// The first live record holding `key` whose command has the handler; null when none.
const CommandEntry* CommandForKey(uint32_t key, HandlerOf handler) {
    // The scan follows table order, so when more than one live record holds the key, the lowest
    // index whose command has the handler wins. Records with a command outside 0..92 are skipped
    // before they could index past the command table.
    for (const KeyBinding& record : gKeyBindings) {
        if (record.key != key || record.command < 0 || record.command >= kCommandCount) continue;
        const CommandEntry& entry = gCommandTable[record.command];
        if (entry.*handler != nullptr) return &entry;
    }
    return nullptr;
}

// In any mode other than kRestrictedInputMode every command passes; in that mode only entries with
// a nonzero flag run.
bool AllowedInInputMode(const CommandEntry& entry) {
    return *CellTarget<host_types::D2CLIENT_KeyInputMode>(D2CLIENT_KeyInputMode) != kRestrictedInputMode ||
           entry.flag != 0;
}

// The handler runs first, then the message is marked handled with result 0 and given to
// STORM_StopMessageDispatch.
void RunAndStop(GameMessage* message, CommandHandler handler) {
    handler();
    message->handled = 1;
    message->result = 0;
    STORM_StopMessageDispatch(message);
}

// Unbound is ruled out before asking, and the key counts as down only when the async state is
// negative (its high bit set).
bool HeldNow(uint32_t key) { return key != kUnboundKey && plat::GetAsyncKeyState(static_cast<int>(key)) < 0; }

}   // namespace
}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::DispatchCommandKeyDown(GameMessage* message) {
    // Repeats of a held key are dropped, so a press handler runs once per press; key-up has no
    // such check.
    if (message->flags & kKeyRepeatFlag) return;
    const CommandEntry* entry = CommandForKey(message->key, &CommandEntry::press);
    if (entry == nullptr) return;
    // This test comes after the look-up, so Alt+F4 is left alone only when F4 is bound to a press
    // command; otherwise the earlier return already passed it on.
    if (message->key == kF4Key && plat::GetKeyState(kAltKey) < 0) return;   // Alt+F4 stays the host's
    if (!AllowedInInputMode(*entry)) return;
    RunAndStop(message, entry->press);
}

void MRVN_STDCALL mrvn::DispatchCommandKeyUp(GameMessage* message) {
    const CommandEntry* entry = CommandForKey(message->key, &CommandEntry::release);
    if (entry == nullptr || !AllowedInInputMode(*entry)) return;
    RunAndStop(message, entry->release);
}

void MRVN_STDCALL mrvn::FilterCommand7Key(GameMessage* message) {
    for (int32_t slot : {kPrimarySlot, kSecondarySlot}) {
        const uint32_t key = GetBoundKey(kCommand7, slot);
        // Only keyboard keys below kFirstMouseKey can match, so an unbound slot (0xFFFF) or a
        // mouse key never drops a message.
        if (key < kFirstMouseKey && key == message->key) return;
    }
    // A message whose key matches neither slot reaches the host routine unchanged.
    D2CLIENT_Off7E840(message);
}

void MRVN_STDCALL mrvn::UpdateHoldCommandState() {
    // The flag is 1 while either slot's key is down; the secondary is asked only when the primary
    // is not down.
    const bool held =
        HeldNow(GetBoundKey(kHoldCommand, kPrimarySlot)) || HeldNow(GetBoundKey(kHoldCommand, kSecondarySlot));
    *CellTarget<host_types::D2CLIENT_Off11C3F0>(D2CLIENT_Off11C3F0) = held ? 1 : 0;
}

void MRVN_STDCALL mrvn::CopyCommand38Keys() {
    const uint32_t primary = GetBoundKey(kCommand38, kPrimarySlot);
    const uint32_t secondary = GetBoundKey(kCommand38, kSecondarySlot);
    // Each slot is copied only when it holds a keyboard key; for an unbound or mouse key, that
    // host variable keeps its previous value.
    if (primary < kFirstMouseKey) *CellTarget<host_types::D2CLIENT_OffDE85C>(D2CLIENT_OffDE85C) = primary;
    if (secondary < kFirstMouseKey) *CellTarget<host_types::D2CLIENT_OffDE868>(D2CLIENT_OffDE868) = secondary;
}
