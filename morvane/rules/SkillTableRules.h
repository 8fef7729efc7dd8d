// The rules that every own function of the host's skill, missile and object
// tables shares: which ids are accepted, the acted mark, the two ways of
// reaching another entry, and the redirect of skills 142 and 131. The
// process-wide random source of these functions is NextRandom
// (morvane/core/Random.h), not a unit's own sequence.
//
// "The host's entry N" is the function the host's table held at N before
// start-up, reached through its accessor; "the table's entry N" is whatever
// the table holds at N when it runs, which may be an own function. The two
// are never mixed: an own entry that hands on to the host's entry N through
// the table would call itself.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// ---- ids taken from calls and records ------------------------------------------------

// A skill id is accepted only when the host's data has its record (id not
// negative and below the skill count); null otherwise.
const SkillRecord* AcceptedSkillRecord(int32_t skill);
// The record of an accepted skill copied whole (572 bytes) before use; false,
// with `copy` untouched, for any other id.
bool CopySkillRecord(int32_t skill, SkillRecord* copy);
// A missile or state id read from a record: one of the host's (0 up to its
// count); a negative id means none and is never one.
bool IsMissileId(int32_t missile);
bool IsStateId(int32_t state);

// ---- the acted mark (bit 0x40 of the unit's flag word) ------------------------------------
void MarkActed(Unit* unit);
void ClearActed(Unit* unit);

// ---- the host's entry N, through its accessor ------------------------------------------
// Server do entries 39, 47, 54, 56, 57, 113 and 143, client do entry 83 and
// object entries 4 and 15 have one; any other entry answers 0 without a call.
int32_t CallHostSkillDoEntry(uint32_t entry, GameInstance* game, Unit* caster, int32_t skill, int32_t level);
int32_t CallHostClientSkillDoEntry(uint32_t entry, Unit* caster, int32_t skill, int32_t level);
int32_t CallHostObjectOperateEntry(uint32_t entry, ObjectOperateRecord* operate, int32_t second);

// ---- the table's entry N, as it stands when called ------------------------------------------
// An index from data (a progress function number) is taken only below the
// table's bound, kSkillDoFunctions.
// 0 without a call when the entry is past the bound, empty, or `caller`
// itself (an entry that names its own function would recurse without end):
// `caller` is what the table holds for it, its edge (MrvnEdge_<function>).
int32_t CallSkillDoTableEntry(uint32_t entry, SkillFunction* caller, GameInstance* game, Unit* caster, int32_t skill,
                              int32_t level);
// The other skill tables are reached only at fixed entries of own functions
// (no index from data): the same refusals, without a bound of their own.
int32_t CallSkillStartTableEntry(uint32_t entry, SkillFunction* caller, GameInstance* game, Unit* caster, int32_t skill,
                                 int32_t level);
int32_t CallClientSkillDoTableEntry(uint32_t entry, ClientSkillFunction* caller, Unit* caster, int32_t skill,
                                    int32_t level);
int32_t CallClientSkillStartTableEntry(uint32_t entry, ClientSkillFunction* caller, Unit* caster, int32_t skill,
                                       int32_t level);

// ---- the redirect of skills 142 and 131 ---------------------------------------------------
// The caster's path target must exist, must not have an owner id without an
// owner type, and (except on the client's start side) must not be a special
// monster; then skill 142 and skill 131 run a fixed other entry of the same
// table and every other skill answers 0. Server do entry 168: do entries 72
// and 69; server start 70: start entries 34 and 33; client do 104: client do
// entries 40 and 38; client start 55: client start entries 28 and 26.
// DoRedirect142Or131Skill, StartRedirect142Or131Skill, DoClientRedirect142Or131Skill,
// StartClientRedirect142Or131Skill: declared from their rows in Bridges.table (HostEdges.h).

}   // namespace mrvn
