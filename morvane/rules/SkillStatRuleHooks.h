// Small replacements around the host's stat and state routines: stat
// additions that bring a second stat with them, the item stat-change
// callback of stat 191, a monster refreshed after the host's routine, a call
// gated by a unit-hash slot, and the states of classes 704 to 709.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The record the host hands to the class 704-709 rule: the game at +0 and
// the class at +0x0C (the mod's reading of it).
#define MRVN_CLASS_STATE_RECORD_ROWS(X) \
    X(game, 0x00, GameInstance*)        \
    X(classId, 0x0C, int32_t)
MRVN_HOST_VIEW(ClassStateRecord, MRVN_CLASS_STATE_RECORD_ROWS)

// The value added to stat 105 beside a cast-rate stat: the value while
// -value < r (the owner's stat 105), else -r.
int32_t CastRatePenalty(int32_t value, int32_t ownerFasterCastRate);

// The class-704 rule's skill level: monster level / 7, at least 1, at most 13.
int32_t Class704SkillLevel(int32_t monsterLevel);

}   // namespace mrvn

// Entered from host code, nothing thrown. Through the inbound bridge (eax the
// record, ecx the unit):
// StateClassesRuleHook: declared from its bridge row in morvane/binding/Bridges.h.

// Through the inbound bridge (eax the skill, esi the unit, two stack values):
// a class-704 monster gets skill 123, any other monster its own skill at a
// level from its monster level, each prepared for use; other units are left
// alone (0). Otherwise PrepareUnitSkillUse's answer (what the host's caller
// does with the result is not confirmed against the host).
// Class704SkillRuleHook: declared from its bridge row in morvane/binding/Bridges.h.

// Direct hooks, each in the convention of the host routine whose calls it
// takes over (not confirmed against the host).
// Stdcall, as D2COMMON_AddStatListStat: the stat, then stat 423 with three
// times the value, then stat 105 for a list with an owner whose stat 105 is
// not negative. The first addition's answer.
// AddStatWithCastRatePenalty: declared from its row in Bridges.table (HostEdges.h).
// Stdcall, as D2COMMON_AddStatListStat: stat 67 with 35, then the stat; the
// second addition's answer.
// AddStatWithSpeedBonus: declared from its row in Bridges.table (HostEdges.h).
// Stdcall with three stack values, as the site passes them: the host's
// routine, then a monster's refresh; the host's answer.
// RefreshMonsterAfterHostRoutine: declared from its row in Bridges.table (HostEdges.h).
// Thiscall (ecx, four stack values): 0 when the table's word at +0x1320 +
// 4 x (b & 0x7F) is zero (or there is no table), else the host's routine
// with all five values.
// GateByUnitHashSlot: declared from its row in Bridges.table (HostEdges.h).
// The host's function pointer of item stat changes, stdcall (game, unit,
// item, packed stat, two values).
// ItemStatChangeCallback: declared from its row in Bridges.table (HostEdges.h).
