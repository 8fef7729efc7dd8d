// The sixteen skill-hotkey slots of the host (its arrays at D2CLIENT_Off119D30
// and beside it) and the key commands that select them: slots 0-7 are
// commands 14-21, slots 8-15 commands 46-53. Shared by the skill bar and
// quick casting.
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kSkillHotkeySlots = 16;

// The key command of a slot; -1 for a slot outside 0..15.
int32_t SkillHotkeyCommand(int32_t slot) noexcept;

// The short name of the key bound to the slot's command in the primary
// binding slot, the wheel's "mwu" and "mwd" shortened to "mu" and "md"; null
// for a slot outside 0..15. The text may be a static buffer that the next key
// name overwrites.
const char16_t* GetSkillHotkeyLabel(int32_t slot) noexcept;

}   // namespace mrvn
