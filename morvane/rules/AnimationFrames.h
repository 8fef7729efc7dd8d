// A unit's animation as timed events: the action-frame and end events laid out
// when a mode starts (whole, from a later start, rescanned or shortened), the
// per-step advance of the animation, the removal of pending animation events,
// and the host's rule that answers a player's command type by its mode. A
// player's clock is a full 32-bit value in player data; every routine here
// reads and writes the clock through the two accessors below.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Positions, lengths and rates are in 1/256 frame; game frames wrap as the
// host's 32-bit counter does.
uint32_t GetUnitAnimationClock(Unit* unit);   // player data's clock when set, else unit +0x44
void SetUnitAnimationClock(Unit* unit, uint32_t value);

// Lays out the action events of the animation from its first frame and the
// end event, and sets the clock to the current frame. Clears nothing itself.
void UpdateUnitAnimationFrames(Unit* unit, GameInstance* game);
// The same from frame n, with the clock put n frames back; pending action
// and end events are removed first.
void SetUnitAnimationStart(GameInstance* game, Unit* unit, int32_t n);
// Lays the animation out again from the frames elapsed on the clock.
void ScanAnimationEvents(GameInstance* game, Unit* unit);
// Lays out what is left of the animation after keeping `percent` (0 to 100)
// of the elapsed frames.
void ShortenUnitAnimation(Unit* unit, GameInstance* game, int32_t percent);

// One step of a unit's animation: the action code of the frames passed goes
// to unit +0x4E. With a sequence record, the host's sequence answer (0 for
// a unit without one).
// AdvanceUnitAnimationFrame: declared from its row in Bridges.table (HostEdges.h).
void NoteFrameEventCode(Unit* unit, int64_t frame);

// Removes every pending action event of the unit, then every end event.
void RemovePendingAnimationEvents(GameInstance* game, Unit* unit);

// Whether a player may take a command of this type in its current mode (the
// host's own routine answers for other units).
uint32_t TargetTypeRuleHook(Unit* unit, GameInstance* game, uint32_t commandType);

// A monster of class 991 charging with skill 143 (flag 0x100): its mode
// answer is 0, and at sequence position 2048 its frame answer is the skill's
// flags. Every other unit gets the host's answers.
// ChargerSkillModeHook, ChargerFrameHook: declared from their rows in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The first four come through their
// inbound bridges (values in the bridges' order).
// UpdateUnitAnimationFrames, ShortenUnitAnimation, RemovePendingAnimationEvents, TargetTypeRuleHook: declared from
// their bridge rows in morvane/binding/Bridges.h.
// The host's call of its routine at D2Game+0x782F0 with the second and third
// stack values zeroed in place; every register and the other values as the
// caller left them, so whatever the routine's convention, it removes its own
// arguments and returns to the caller. An asm routine: no C++ signature.
extern "C" void ForwardOff782F0Hook() asm("ForwardOff782F0Hook");
