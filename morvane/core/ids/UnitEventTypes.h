// Unit-event types: the 16-bit type of the host's event nodes on a unit (unit
// +0x90), which the host hands to each node's callback, and by which the host's
// table of monster-modifier events is indexed (six types per modifier). Another
// id space than the timed-event kinds of TimedEventKinds.h (the unit's +0xDC
// list). One name per type; every use goes through this header
// (scripts/check-layers.py refuses a unit-event type constant defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

// The type of the unit event a skill's record names, looked up and added when
// the skill starts (so named from that use; not confirmed against the host).
inline constexpr int32_t kUnitEventSkillStart = 2;
// Not confirmed against the host: before a monster's modifier events of this
// type run, the monster is marked with state 86 for one frame; the host's
// meaning is not known, so it keeps its number.
inline constexpr int32_t kUnitEventType4 = 4;
// A hit: the one type the mod's own walk of a unit's events runs, and the type
// whose monster-modifier events run on the other party of the hit (that the
// modifier table shares the node types is not confirmed against the host).
inline constexpr int32_t kUnitEventHit = 5;

}   // namespace mrvn
