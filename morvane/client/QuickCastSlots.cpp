/*
 * Maps a skill-hotkey slot to its key command, then looks up the short name of the key bound to
 * that command in the primary binding slot and shortens the two wheel names.
 */
#include "morvane/client/QuickCastSlots.h"

#include "morvane/client/KeyBindings.h"

namespace mrvn {

namespace {

constexpr int32_t kFirstSlotCommands = 14;    // slots 0-7
constexpr int32_t kSecondSlotCommands = 46;   // slots 8-15
constexpr int32_t kSlotsPerGroup = 8;

// Equal only when both texts stop at the same point with every character matching; both must be
// non-null and zero-terminated.
bool SameText(const char16_t* a, const char16_t* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

}   // namespace

int32_t SkillHotkeyCommand(int32_t slot) noexcept {
    if (slot < 0 || slot >= kSkillHotkeySlots) return -1;
    // Slot 3 gives command 14 + 3 = 17; slot 10 gives 46 + 10 - 8 = 48.
    return slot < kSlotsPerGroup ? kFirstSlotCommands + slot : kSecondSlotCommands + slot - kSlotsPerGroup;
}

const char16_t* GetSkillHotkeyLabel(int32_t slot) noexcept {
    const int32_t command = SkillHotkeyCommand(slot);
    if (command < 0) return nullptr;
    const char16_t* name = GetShortKeyName(command, kPrimarySlot);
    if (name == nullptr) return nullptr;
    if (SameText(name, u"mwu")) return u"mu";
    if (SameText(name, u"mwd")) return u"md";
    return name;
}

}   // namespace mrvn
