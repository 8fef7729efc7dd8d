// What the death rules share: the death being handled, how it goes on after
// a class's rule, and the small steps every block uses (counters, the
// two drop levels, the portal to the meeting point). Internal to the
// monster-death files.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn::death {

// After a class's rule: on with the tail, or straight to the host's routine.
enum class Next { kTail, kHost };

struct Death {
    GameInstance* game;
    DeathRecord* record;
    Unit* victim;         // V
    Unit* owner;          // P: the player behind a summon or pet, else the killer (may be null)
    PlayerData* player;   // P's player data when P is a player, else null: only then is anything counted
    int32_t level;        // L: the level of V's room, -1 without one
    bool special;         // S: V's class is in header set 11, 13, 15, 17, 18 or 20
    int32_t stat493;      // s
    int32_t dropFactor;   // d: 2 or 1
};

inline constexpr int32_t kDropLevelLow = 130;
inline constexpr int32_t kDropLevelHigh = 131;
inline constexpr int32_t kMeetingLevel = 109;
inline constexpr int32_t kPortalToMeeting = 586;

// The 16-bit counter of the slot (KillCounterSlot), or with kEveryDeath the
// 32-bit count of every death handled here; only when P is a player.
inline constexpr int kEveryDeath = -1;
void Count(const Death& death, int slot);
// The code dropped as unique at V, level 130 or 131; the item or null.
Unit* DropLow(const Death& death, uint32_t code);
Unit* DropHigh(const Death& death, uint32_t code);
// A portal at V's position to level 109 (class 586).
void PortalToMeeting(const Death& death);
// The tier-2 solo rewards of blocks A and C: earned bit, aura bit, refreshed.
void RewardSoloTier2(const Death& death, uint32_t earnedBit, uint32_t auraBit);
// Whether exactly one player was moved in by the map (the run is solo).
bool IsSoloRun(const GameInstance* game);
// Requests the host's removal of every monster of the class standing in V's
// room or a room adjacent to it (the next unit read before each request).
void RemoveClassNear(GameInstance* game, Room* room, int32_t monsterClass);

// The longer rules of single classes (MonsterDeathEvents.cpp).
Next RunMinionGuardianRewards(const Death& death);
Next RunMapPortalEvent(const Death& death);   // class 919
Next RunStageGuardians(const Death& death);   // classes 935 and 936
Next RunLeverPuzzle(const Death& death);      // classes 989 to 991
Next RunTaintedPack(const Death& death);      // classes 993 to 995
Next RunBossMapUniques(const Death& death);   // class 1060
Next RunBossMapUnique(const Death& death);    // class 1094

}   // namespace mrvn::death
