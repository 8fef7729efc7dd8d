// Server do entries that put states and curses on units, strike an area or
// decide whether the host's own function for the entry runs. Each refuses (0)
// a null game or caster or a skill without its record before anything is
// touched, and throws nothing back into the host.
#pragma once
#include <cstdint>

#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- states, curses and areas --------------------------------------------------------

// Do entry 6: the skill's aura (its target state) on every unit in its range.
int32_t MRVN_FASTCALL DoAreaStateSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 25: the same aura on the caster first, then on the units in
// range, its values shared out between players (divisor 2).
int32_t MRVN_FASTCALL DoSelfAndAreaStateSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 71: the aura as a curse through the taunting curse callback.
int32_t MRVN_FASTCALL DoAreaCurseSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 112: one of the host's four curses, drawn from the caster's seed,
// laid through the host's own area routine; answers what that routine answers.
int32_t MRVN_FASTCALL DoRandomCurseSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 155: a teleport, a missile ring at the arrival and a state that
// lowers four of the caster's stats.
int32_t MRVN_FASTCALL DoTeleportNovaSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 157: a teleport paid in life, the life paid coming back as a timed
// state; refused when the caster could not pay and live.
int32_t MRVN_FASTCALL DoLifeCostStateSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 160: the host's area hit with a value of the game's difficulty,
// then the skill's aura on the same units.
int32_t MRVN_FASTCALL DoDifficultyAreaSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 165: state 104 on the path target, the skill's aura on the caster.
int32_t MRVN_FASTCALL DoMarkAndBuffSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 55: a burst around the path target drawn from its life, handed to
// the host's area callback.
int32_t MRVN_FASTCALL DoTargetBurstSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 113: the caster's portal item ("rid ", "rtp ") for this skill is
// used; without one the host's entry 113 runs.
int32_t MRVN_FASTCALL DoPortalItemSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);

// ---- gates and pass-throughs ------------------------------------------------------------

// Do entry 39: the host's routine 0x93340, then the host's entry 39.
int32_t MRVN_FASTCALL DoChainedEntry39Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 47: the host's entry 47 outside the levels of header sets 22 and 16.
int32_t MRVN_FASTCALL DoLevelRestrictedEntry47Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 54: for a caster with the skill (or stat 191 for it), the host's
// entry 54 outside town; in town it answers 1 without acting.
int32_t MRVN_FASTCALL DoOutsideTownEntry54Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 56: the host's entry 56 for a player with pet lists, else 0.
int32_t MRVN_FASTCALL DoGatedEntry56Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 173: the table's entry 22, then its entry 84 with skill 159.
int32_t MRVN_FASTCALL DoEntry22And84Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);

}   // namespace mrvn
