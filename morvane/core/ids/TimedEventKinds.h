// Timed-event kinds: the 16-bit kind (below 16) of the host's timed events on a
// unit (unit +0xDC), which pick the handler that runs them. One name per kind,
// named by what the event does; every use goes through this header
// (scripts/check-layers.py refuses a timed-event kind constant defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kTimedEventActionFrame = 0;    // the animation's action frame (an object's timer too)
inline constexpr int32_t kTimedEventAnimationEnd = 1;   // the end of an animation (an object's mode change too)
inline constexpr int32_t kTimedEventAiStep = 2;         // a monster's or pet's next AI step
inline constexpr int32_t kTimedEventItemRecharge = 3;   // an item's recharge; a monster's is restarted by poison
inline constexpr int32_t kTimedEventCallback = 7;       // calls the event's callback
inline constexpr int32_t kTimedEventSkillUpdate = 8;    // a running skill's (an aura's) event; value 1 is the skill
inline constexpr int32_t kTimedEventStateEnd = 12;      // ends a timed state; value 1 is the state
inline constexpr int32_t kTimedEventHitCooldown = 15;   // a missile's hit cooldown on its target

}   // namespace mrvn
