// Decisions the host's monster code takes at fixed call sites, beside its AI
// table: the rule that keeps pets near their owners (reached from two places),
// an attack rule for two hireling classes, the filter that keeps units of a
// level's town area out of one host routine, and the picker of a monster's
// special command. Each hands every case it does not decide to the host
// routine its site reached before, with the same values.
//
// Distances are squared distances in the host's sub-tile units; positions
// with a 0 coordinate count as unknown.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- the pet rule ------------------------------------------------------------------------

inline constexpr int32_t kPetLeash = 289;
inline constexpr double kPetLeashFactorWithEnemy = 2.7;
inline constexpr double kPetEnemyReach = 780.3;
inline constexpr int32_t kPetFollowReach = 2304;   // farther, the host brings the pet back
inline constexpr int32_t kPetCloseToOwner = 6;     // nearer, the pet stays at its owner's side
inline constexpr int32_t kPetWanderOneIn = 12;
inline constexpr int32_t kPetWanderTries = 10;
inline constexpr int32_t kPetAtOwner = 3;

// What the rule decides on, once the pet, its owner and the game are known.
struct PetRuleInput {
    GameInstance* game;
    Unit* pet;
    Unit* owner;
    Unit* enemy;                    // the one the caller names, or null
    MonsterAiContext* context;      // may be null: the pet walks
    bool clearEventsBeforeWander;   // the attack rule's order
};
// Steps 2 to 6 of the rule: the enemy fallback, the leash, follow, return,
// stay and wander. 0 when nothing was ordered, else the order's answer.
int32_t ApplyPetRule(const PetRuleInput& in);

// The one-in-twelve wander: a point near the pet at a distance 6 <= e < 289
// from the owner, ten tries. 1 when a move was ordered.
int32_t WanderNearOwner(GameInstance* game, Unit* pet, Unit* owner);
// Sends the pet after its owner (its path target when moving). 1 when the pet
// is on its way; 0 after clearing its kind-2 timed events.
int32_t FollowOwner(GameInstance* game, Unit* pet, Unit* owner, bool run, bool moving);

// The host call's values at the target-rule site: the AI context, the pet,
// the game. The host routine D2GAME_Off9CB30 decides what the rule hands over.
int32_t MonsterTargetRule(MonsterAiContext* context, Unit* pet, GameInstance* game);

// The attack-rule site's values, in bridge order: its six stack values, esi
// and a value from the host's frame. Which of them are the game, pet, enemy,
// owner and context is not stated; PetAttackValuesOf maps them.
struct PetAttackSiteValues {
    uint32_t s1, s2, s3, s4, s5, s6, esi, frame;
};
PetRuleInput PetAttackValuesOf(const PetAttackSiteValues& site);
// The rule on given units without the owner lookup: 0 for a missing game,
// pet, owner, path or class record, or a class record whose +0x32 is 0.
int32_t MonsterAttackRule(const PetRuleInput& in);

// ---- hirelings, the town area, special commands -----------------------------------------

int32_t HirelingAttackRule(Unit* unit, GameInstance* game, int32_t classId, Unit* owner, Unit* target, int32_t sixth,
                           MonsterAiContext* context);

int32_t TownAreaUnitRule(uint32_t a, uint32_t b, Unit* unit, int32_t value);

// The holder's command list: its type data's +0x38 (not confirmed against
// the host). Null when the holder, its type data or the list is missing.
MonsterCommandList* MonsterCommandListOf(Unit* holder);
int32_t MonsterSpecialCommand(GameInstance* game, Unit* monster, Unit* holder);

}   // namespace mrvn

// Entered from host code; nothing thrown leaves them (a fault is logged and
// answered with the host routine's answer where the site has one, else 0).
// The three bridged rules take their bridge rows' values, in row order.
// MonsterTargetRuleHook, MonsterAttackRuleHook, HirelingAttackRuleHook: declared from their bridge rows in
// morvane/binding/Bridges.h.
// Written over the host's function pointer at D2Game+0xFB5B4, so it has that
// pointer's type: fastcall, a and b in ecx and edx, two stack values.
extern "C" mrvn::host_types::D2GAME_OffB1660 TownAreaUnitRuleHook;
// It replaces two host calls whose callee is not named and whose convention
// is not stated: stdcall, removing its three values (not confirmed against
// the host).
// MonsterSpecialCommandHook: declared from its row in Bridges.table (HostEdges.h).
