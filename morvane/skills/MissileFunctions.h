// The own entries of the host's four missile tables (the client's do and hit
// tables, the server's hit and damage tables) and the per-target hit
// cooldown that two retargeted calls in the host's server missile code reach.
// Each runs per frame or per hit: none allocates, none throws.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- the host's result codes of a server missile hit ----------------------------------
// What the host does with each is its own; the functions answer these values.
inline constexpr int32_t kMissileHitNone = 0;
inline constexpr int32_t kMissileHitDone = 1;
inline constexpr int32_t kMissileHitGoesOn = 2;
inline constexpr int32_t kMissileHitStops = 3;
inline constexpr int32_t kMissileHitResult4 = 4;
inline constexpr int32_t kMissileHitHealed = 5;

// The hit cooldown: a timed event of this kind on the target, tagged with the
// owner and the missile class (-1 for either where it does not count).
inline constexpr int32_t kNoCooldownTag = -1;

// Value x (100 + p) / 100 as unsigned 64-bit, capped at the int32 maximum so
// that no field wraps negative. The value is the host's 32-bit word taken as
// unsigned, as the host's own scaling does.
int32_t ScaleUpPercent(uint32_t value, uint32_t percent);

// D2Common ordinal 10534 of a missile. Its catalogue row takes a path (the
// wandering missiles' speed); the missile rules hand it the missile unit, as
// they state it. Not confirmed against the host.
int32_t MissileOrdinal10534(Unit* missile);

// The eight directions of a burst, as indexes of the host's 64-entry tables.
inline constexpr int32_t kEightBurstDirections[] = {8, 16, 24, 32, 40, 48, 56, 0};

// ---- client do (missile in ecx) ---------------------------------------------------------
// ClientMissileChanceDo, ClientMissileSubSpawnDo: declared from their rows in Bridges.table (HostEdges.h).

// ---- client hit (missile in ecx, the unit hit or a flag in edx) ------------------------
// ClientMissileEightBurstHit, ClientMissileRingHit, ClientMissileAreaHit, ClientMissileTargetHit: declared from their
// rows in Bridges.table (HostEdges.h).

// What ClientMissileAreaHit hands the client's radius walk with its callback.
#define MRVN_CLIENT_AREA_HIT_CONTEXT_ROWS(X) \
    X(owner, 0x00, Unit*)                    \
    X(hit, 0x04, Unit*)                      \
    X(missileClass, 0x08, int32_t)           \
    X(skill, 0x0C, int32_t)                  \
    X(level, 0x10, int32_t)
MRVN_HOST_RECORD(ClientAreaHitContext, 0x14, MRVN_CLIENT_AREA_HIT_CONTEXT_ROWS)

// ---- server damage (game, missile in ecx, edx; target and damage record on the stack) ----
void MRVN_FASTCALL MissileDamageFalloff(GameInstance* game, Unit* missile, Unit* target, DamageRecord* damage);
// MissileDamageFinalBonus, MissileDamageStackPenalty, MissileDamagePercentLife: declared from their rows in
// Bridges.table (HostEdges.h).

// ---- server hit (game, missile in ecx, edx; the unit hit or null on the stack) ---------
// MissileHitSpawnMonster, MissileHitHealAlly, MissileHitBounce, MissileHitAura, MissileHitEightBurst,
// MissileHitRingAndSpawn, MissileHitState: declared from their rows in Bridges.table (HostEdges.h).

// The search record the bounce hands the host's radius walk and its callback
// (D2GAME_Off9ED70): the best and second-best units found, and the unit just
// hit, named twice, which the callback passes over.
#define MRVN_BOUNCE_SEARCH_ROWS(X)    \
    X(best, 0x00, Unit*)              \
    X(bestValue, 0x04, int32_t)       \
    X(secondBest, 0x08, Unit*)        \
    X(excludedId, 0x0C, int32_t)      \
    X(excludedIdAgain, 0x10, int32_t) \
    X(field14, 0x14, int32_t)
MRVN_HOST_RECORD(BounceSearch, 0x18, MRVN_BOUNCE_SEARCH_ROWS)

}   // namespace mrvn

extern "C" {
// The client's area walk calls this for each unit it reaches, with its record
// (the context at +0x0C, as the server's area sweeps hand theirs): a client
// missile at every unit but the one hit. Its convention is the AreaCallback's
// (stdcall), not confirmed against the host. 1 for a unit it aimed at, 0 for
// the unit hit.
// ClientMissileAreaHitTarget: declared from its row in Bridges.table (HostEdges.h).

// Entered from host code at retargeted calls (stdcall, 8 bytes).
// 1 when the target still carries the cooldown of this missile's owner and class.
// HasMissileHitCooldown: declared from its row in Bridges.table (HostEdges.h).
// Puts the missile's cooldown on the target when its record asks for one.
// StartMissileHitCooldown: declared from its row in Bridges.table (HostEdges.h).
}
