// Monster AI: the mod's turn functions in the host's AI table, their common
// frame, the orders they give and the routines they share.
//
// Every turn function has the host's shape (MonsterAiFunction): it acts for
// the monsters it recognises and hands every other one to the function its
// row held before, through that function's accessor, with the same three
// values. Per-monster state lives in host memory only: stats 446 to 448 and
// the AI control record, which count AI turns, not frames.
#pragma once
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- the common frame ------------------------------------------------------------

enum class AiTurn { kDone, kHandOver };

// One row's rule: the monster, its class record (never null here) and the
// context. kHandOver runs the row's host function after whatever it did.
using AiRule = AiTurn (*)(GameInstance* game, Unit* monster, MonsterAiContext* context,
                          const MonsterClassRecord* record);

// Reads the class record through monster data +0x00; without one the host
// function runs alone. A row without a host function (rows 102 and 106)
// passes null: kHandOver then does nothing more. A turn that throws ends at
// the row's entry edge: nothing of it reaches the host, and the monster
// decides again on its next turn.
void RunAiTurn(AiRule rule, MonsterAiFunction* host, GameInstance* game, Unit* monster, MonsterAiContext* context);

// Defines MonsterAiOverride<row>: the row's rule around its host function.
#define MRVN_AI_TURN(row, rule)                                                                               \
    void MRVN_FASTCALL MonsterAiOverride##row(GameInstance* game, Unit* monster, MonsterAiContext* context) { \
        RunAiTurn(rule, &D2GAME_MonsterAiEntry##row, game, monster, context);                                 \
    }

// ---- orders and reads --------------------------------------------------------------

inline constexpr int32_t kMoveWalk = 2;

// The class record's AI parameter word at a fixed offset (+0x56 to +0x84).
template <uint32_t Offset>
int32_t AiWord(const MonsterClassRecord* record) {
    static_assert(Offset >= kMonsterAiParametersAt && Offset % 2 == 0 &&
                  Offset < kMonsterAiParametersAt + 2 * kMonsterAiParameterWords);
    return record->aiParameters[(Offset - kMonsterAiParametersAt) / 2];
}
// The AI delay most functions use: the entry for difficulty 2 (+0x51).
inline int32_t AiDelay(const MonsterClassRecord* record) { return record->aiDelays[2]; }

int32_t AiStat(Unit* monster, int32_t stat);
void SetAiStat(Unit* monster, int32_t stat, int32_t value);

// Skill slot k of the class record, with the slot's mode byte: on a target
// (x = y = 0), or at a point without one.
void UseSlotSkill(GameInstance* game, Unit* monster, const MonsterClassRecord* record, int slot, Unit* target);
void UseSlotSkillAt(GameInstance* game, Unit* monster, const MonsterClassRecord* record, int slot, int32_t x, int32_t y,
                    int32_t mode);
void IdleFor(GameInstance* game, Unit* monster, int32_t frames);
void DelayAi(GameInstance* game, Unit* monster, int32_t frames);
// Walks to the target; non-zero when a move started.
int32_t WalkTo(GameInstance* game, Unit* monster, Unit* target, int32_t pathFlags);
// Walks to a point without a target; `value7` is the host's seventh value
// (1 for most rows). Non-zero when a move started.
int32_t WalkToPoint(GameInstance* game, Unit* monster, int32_t x, int32_t y, int32_t value7, int32_t pathFlags);
// "roll": a value below 100 from the unit's seed (D2GAME_SeedRandomPercent).
int32_t RollPercent(Unit* monster);
// Whether a state id read from host data is one of the host's states.
bool IsKnownState(int32_t state);

// ---- shared routines -----------------------------------------------------------------

// The gathering point of the special area by its stage byte; a null game
// leaves the outputs as they are.
void GetSafePoint(GameInstance* game, int32_t* x, int32_t* y);

// The summoned minions around a monster (its room and the rooms adjacent to
// it): classes 725 to 730, class 712, classes 731 and 732. Dead minions the
// host lets go are removed from the game on the way.
struct MinionCounts {
    int32_t summoned725To730;
    int32_t summoned712;
    int32_t summoned731And732;
};
MinionCounts CountSummonedMinions(GameInstance* game, Unit* monster);

// Summons one monster near the summoner: within the radius of the class
// record's distance for the game's difficulty less the target's distance,
// clamped to 3..20. Null when none was made (or the difficulty is not 0..2).
Unit* SummonAround(GameInstance* game, Unit* summoner, MonsterAiContext* context, int32_t monsterClass, int32_t mode);
// The steps after the point: moved to a free spot of the summoner's room when
// there is one, spawned, marked as summoned and linked to the summoner.
Unit* SummonAtPoint(GameInstance* game, Unit* summoner, int32_t monsterClass, int32_t mode, int32_t x, int32_t y);

// The first monster of class 934 other than this one in its room or a room
// adjacent to it; null if none.
Unit* FindNearbyClass934Monster(Unit* monster);

// The map state's slots of the game record, which keep units by address:
// the guardian (+0x2600) and the barriers or the three-stage area's second
// guardian (+0x2604 on; the slot numbers run on through the two words after
// the barriers, which the map boss's rooms rule reads as nine minions). A
// slot is read through these only: the unit must still be in the game's
// hash chains and be what the mod keeps there (a monster of a guardian's
// class; a barrier object or the second guardian), so a unit that left the
// game, or a record the host reused for another unit, is no unit. A unit
// that died stays in its slot while its record is in the game: the rules
// that read a slot look at its mode. Only the special areas' guardians
// clear their slots, at their death.
Unit* KeptGuardian(GameInstance* game);
Unit* KeptBarrierSlot(GameInstance* game, int slot);

// Asks the host to take the monster away (1), or to act for it on a target
// (1); 0 for a null monster.
int32_t RequestHostRemoval(GameInstance* game, Unit* monster);
int32_t RequestHostActionOnTarget(GameInstance* game, Unit* monster, Unit* target);

// The players a scripted encounter sees: the player bucket heads of type 0
// whose flag 0x10000 is clear and that are not dead (mode 17). `counted`
// takes those in the monster's level and those without a path (which lie in
// no level); distances, squared in 64 bits, only those in the level with a
// path. `farthest` is the largest distance below the bound asked for (0 when
// none); `nearestDistance` is kNoPlayerNear when no player has a distance.
inline constexpr uint32_t kUnitFlagSkippedByScans = 0x10000;
inline constexpr int64_t kNoPlayerNear = INT64_MAX;
struct PlayerScan {
    Unit* nearest = nullptr;
    int64_t nearestDistance = kNoPlayerNear;
    int64_t farthest = 0;
    int32_t counted = 0;
};
PlayerScan ScanLevelPlayers(GameInstance* game, Unit* monster, int64_t farthestBelow = kNoPlayerNear);
// Squared distance between two points in 64 bits (no wrap for far points).
int64_t SquaredDistance64(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// A hireling casts its buff skill when its owner (or, now and then, a party
// member or a pet near it) lacks the skill's state. 1 if cast.
int32_t CastHirelingBuff(GameInstance* game, Unit* hireling, Unit* owner, int32_t skill, int32_t mode);

// ---- the turn functions (entries of the host's AI table, through their edges) -----------------
// MonsterAiOverride6, MonsterAiOverride7, MonsterAiOverride22, MonsterAiOverride25, MonsterAiOverride32,
// MonsterAiOverride35, MonsterAiOverride45, MonsterAiOverride47, MonsterAiOverride49, MonsterAiOverride50,
// MonsterAiOverride51, MonsterAiOverride53, MonsterAiOverride61, MonsterAiOverride71, MonsterAiOverride72,
// MonsterAiOverride87, MonsterAiOverride89, MonsterAiOverride93, MonsterAiOverride99, MonsterAiOverride114,
// MonsterAiOverride115, MonsterAiOverride120, MonsterAiOverride133, MonsterAiOverride135, MonsterAiOverride141:
// declared from their rows in Bridges.table (HostEdges.h).
// Units made by skills and summoned pets: every monster of their AI kinds, no
// host function behind them. Row 106's function sits at the row's field +4.
// MonsterAiOverride102, MonsterAiSetup106: declared from their rows in Bridges.table (HostEdges.h).

}   // namespace mrvn
