// The common frame of the AI turn functions, their orders and the routines
// they share.

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// SummonAround returns null when game->difficulty is 3 or more, because the difficulty indexes
// aiDistances, which is read only below this bound.
constexpr int32_t kDifficulties = 3;
constexpr int32_t kSummonRadiusLeast = 3;
constexpr int32_t kSummonRadiusMost = 20;
constexpr int32_t kSummonFreeSpotSize = 3;
// SummonAtPoint ORs these bits into each unit it makes, keeping the unit's other flag bits.
constexpr uint32_t kUnitFlagsSummoned = 0x4020000;
constexpr int32_t kSpawnValue7 = -1;   // the spawn routine's last two values
constexpr int32_t kSpawnLast = 0;

// These request kinds go into HostRequest.kind; kRequestActionValue fills byte15 only for the
// act-on-target request.
constexpr int32_t kRequestRemoval = 0;
constexpr int32_t kRequestActOnTarget = 4;
constexpr uint8_t kRequestActionValue = 100;

// CastHirelingBuff searches party and pets only when frame % 100 is 0 to 4, so 5 frames in every
// 100; for example, frame 1203 searches and frame 1210 does not.
constexpr uint32_t kFramesPerBuffSearch = 100;
constexpr uint32_t kBuffSearchFrames = 4;   // frame mod 100 at most this
// If the owner is more than 29 away, the buff goes to the search. A party member or pet must be at
// most 30 away to be found.
constexpr int32_t kBuffOwnerFar = 29;
constexpr int32_t kBuffReach = 30;
// This caps the relation walk at 50 entries, so the walk ends even on a list that is long or leads
// back on itself.
constexpr int32_t kPartyListMost = 50;
// This is the bit of a skill's flagsByte5 that lets the buff be cast while the hireling's room is
// in town.
constexpr uint8_t kSkillCastsInTown = 0x1;
constexpr uint8_t kPetKindSkipped = 11;

// GetSafePoint takes the first entry whose stageAtMost is at least the game's stage, so the order
// matters. For example, stage 3 passes over the first entry and takes the second.
struct SafePoint {
    uint8_t stageAtMost;
    int32_t x, y;
};
// clang-format off
constexpr SafePoint kSafePoints[] = {
    {2,    18284, 13759},
    {4,    18387, 14667},
    {0xFF, 20122, 5123},
};
// clang-format on

// Calls `visit` for the units of the monster's room, then of each adjacent
// room (the room itself is not walked twice when the host lists it there);
// `visit` answers true to stop. The next unit is read before each visit.
template <class Visit>
void ForUnitsAround(Unit* monster, Visit&& visit) {
    // With no room, visit is never called and nothing is walked.
    Room* room = D2COMMON_GetUnitRoom(monster);
    if (room == nullptr) return;
    auto walk = [&](Room* in) {
        for (Unit* unit = in->firstUnit; unit != nullptr;) {
            // Reading the next unit first lets visit remove the current unit, as
            // CountSummonedMinions does, without cutting the walk short.
            Unit* next = unit->roomNext;
            if (visit(unit)) return true;
            unit = next;
        }
        return false;
    };
    // A stop inside the monster's own room returns before the adjacent rooms are fetched.
    if (walk(room)) return;
    Room** rooms = nullptr;
    int32_t count = 0;
    D2COMMON_GetAdjacentRooms(room, &rooms, &count);
    // If rooms stays null, the loop body does not run.
    for (int32_t i = 0; rooms != nullptr && i < count; ++i)
        if (rooms[i] != nullptr && rooms[i] != room && walk(rooms[i])) return;
}

// Only units with a path get their position read: SummonAround and ScanLevelPlayers check this
// before calling GetUnitPosition.
bool HasPosition(const Unit* unit) { return unit != nullptr && unit->path != nullptr; }

void SendRequest(GameInstance* game, Unit* monster, HostRequest* request) {
    // Every request makes both calls, in this order, with the monster as both unit arguments.
    D2COMMON_Ord11103(game, monster, monster, 0);
    D2GAME_Off75E10(game, request, 1);
}

// The state a buff skill grants, when it is one of the host's states.
bool BuffState(const SkillRecord* record, int32_t* state) {
    *state = record->auraState;
    // The state is written out even when the table has no record for it, so callers act only on a
    // true result.
    return IsKnownState(*state);
}

// A unit counts as lacking the state exactly when GetUnitState returns 0.
bool Lacks(Unit* unit, int32_t state) { return D2COMMON_GetUnitState(unit, state) == 0; }

bool NearHireling(Unit* unit, Unit* hireling) { return D2COMMON_GetUnitDistance(unit, hireling) <= kBuffReach; }

// This returns the first relation entry that passes every check: it resolves to a player unit,
// passes the host check against the owner, lacks the state, is on the hireling's level and is
// within reach.
Unit* PartyMemberToBuff(GameInstance* game, Unit* hireling, Unit* owner, int32_t state) {
    const PlayerData* data = PlayerDataOf(owner);
    if (data == nullptr) return nullptr;
    const int32_t level = UnitLevelId(hireling);
    int32_t entries = 0;
    for (const RelationEntry* entry = data->relations; entry != nullptr && entries < kPartyListMost;
         entry = entry->next, ++entries) {
        Unit* member = FindGameUnit(game, entry->unitId, kUnitPlayer);
        // Skipped entries still count toward the 50-entry cap.
        if (member == nullptr || MrvnOut_D2GAME_OffE0570(member, owner) == 0) continue;
        if (Lacks(member, state) && UnitLevelId(member) == level && NearHireling(member, hireling)) return member;
    }
    return nullptr;
}

// Pet lists are walked in pet-type order and the first match wins; the hireling itself is never
// chosen.
Unit* PetToBuff(GameInstance* game, Unit* hireling, Unit* owner, int32_t state) {
    const PlayerData* data = PlayerDataOf(owner);
    const DataTables* tables = GameDataTables();
    if (data == nullptr || data->petLists == nullptr || tables == nullptr || tables->petTypes == nullptr)
        return nullptr;
    for (int32_t type = 0; type < tables->petTypeCount; ++type)
        for (const PetNode* node = data->petLists[type].first; node != nullptr; node = node->next) {
            Unit* pet = FindGameUnit(game, node->unitId, kUnitMonster);
            if (pet == nullptr || pet == hireling || pet->monsterKind == kPetKindSkipped) continue;
            if (Lacks(pet, state) && NearHireling(pet, hireling)) return pet;
        }
    return nullptr;
}

}   // namespace

// ---- the common frame ------------------------------------------------------------

void RunAiTurn(AiRule rule, MonsterAiFunction* host, GameInstance* game, Unit* monster, MonsterAiContext* context) {
    const MonsterData* data = MonsterDataOf(monster);
    const MonsterClassRecord* record = data != nullptr ? data->classRecord : nullptr;
    // The rule runs only when both the rule and the class record exist. The host function runs
    // when either is missing or the rule answers kHandOver, and only if host is non-null. So
    // Row102 paired with a null host never falls back.
    if ((rule == nullptr || record == nullptr || rule(game, monster, context, record) == AiTurn::kHandOver) &&
        host != nullptr)
        host(game, monster, context);
}

// ---- orders and reads --------------------------------------------------------------

int32_t AiStat(Unit* monster, int32_t stat) { return D2COMMON_GetUnitStat(monster, stat, 0); }
void SetAiStat(Unit* monster, int32_t stat, int32_t value) { D2COMMON_SetUnitStat(monster, stat, value, 0); }

// The slot indexes both skills and skillModes, so the mode comes from the class record.
// UseSlotSkillAt takes its mode from the caller instead.
void UseSlotSkill(GameInstance* game, Unit* monster, const MonsterClassRecord* record, int slot, Unit* target) {
    MrvnOut_D2GAME_MonsterUseSkill(game, monster, static_cast<uint32_t>(record->skills[slot]), target, 0, 0,
                                   record->skillModes[slot]);
}

void UseSlotSkillAt(GameInstance* game, Unit* monster, const MonsterClassRecord* record, int slot, int32_t x, int32_t y,
                    int32_t mode) {
    // No target unit is passed; the point's coordinates go through as unsigned with their bits
    // unchanged.
    MrvnOut_D2GAME_MonsterUseSkill(game, monster, static_cast<uint32_t>(record->skills[slot]), 0,
                                   static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(mode));
}

void IdleFor(GameInstance* game, Unit* monster, int32_t frames) {
    MrvnOut_D2GAME_MonsterIdle(game, monster, static_cast<uint32_t>(frames));
}

void DelayAi(GameInstance* game, Unit* monster, int32_t frames) {
    MrvnOut_D2GAME_MonsterSetAiDelay(game, monster, static_cast<uint32_t>(frames));
}

int32_t WalkTo(GameInstance* game, Unit* monster, Unit* target, int32_t pathFlags) {
    // WalkTo differs from WalkToPoint only in passing a target unit, a 0,0 point and value7 of 1.
    return D2GAME_MonsterMoveTo(game, monster, target, kMoveWalk, 0, 0, 1, pathFlags);
}

int32_t WalkToPoint(GameInstance* game, Unit* monster, int32_t x, int32_t y, int32_t value7, int32_t pathFlags) {
    return D2GAME_MonsterMoveTo(game, monster, nullptr, kMoveWalk, x, y, value7, pathFlags);
}

// The result is 0..99, drawn from the monster's own seed, so a test of RollPercent < 25 passes on
// 25 of the 100 values.
int32_t RollPercent(Unit* monster) { return static_cast<int32_t>(SeedRandomBelow(&monster->seedLow, 100)); }

bool IsKnownState(int32_t state) { return StateRecordAt(GameDataTables(), state) != nullptr; }

// ---- shared routines -----------------------------------------------------------------

void GetSafePoint(GameInstance* game, int32_t* x, int32_t* y) {
    // With a null game, or a stage above every entry, x and y are left as the caller set them.
    if (game == nullptr) return;
    for (const SafePoint& point : kSafePoints)
        if (game->specialAreaStage <= point.stageAtMost) {
            *x = point.x;
            *y = point.y;
            return;
        }
}

MinionCounts CountSummonedMinions(GameInstance* game, Unit* monster) {
    MinionCounts counts{};
    ForUnitsAround(monster, [&](Unit* unit) {
        if (unit == monster || unit->type != kUnitMonster) return false;
        // Dead monsters that pass the host check and have a nonzero ownerType are removed from the
        // game and not counted.
        if (unit->mode == kMonsterModeDead && D2COMMON_Ord11157(unit) != 0 && unit->ownerType != 0) {
            RemoveUnitFromGame(game, unit);
            return false;
        }
        // Only these class ids are counted, and the monster itself is skipped.
        if (unit->classId == 712)
            ++counts.summoned712;
        else if (unit->classId >= 725 && unit->classId <= 730)
            ++counts.summoned725To730;
        else if (unit->classId == 731 || unit->classId == 732)
            ++counts.summoned731And732;
        return false;
    });
    return counts;
}

Unit* SummonAtPoint(GameInstance* game, Unit* summoner, int32_t monsterClass, int32_t mode, int32_t x, int32_t y) {
    Room* room = D2COMMON_GetUnitRoom(summoner);
    if (room == nullptr) return nullptr;
    // The room is passed by address, so the spawn below uses whichever room the free spot was
    // found in.
    FindFreePositionInRoom(&room, &x, &y, kSummonFreeSpotSize);   // the point as it is when none is free
    Unit* made = D2GAME_OffEF650(monsterClass, mode, game, room, x, y, kSpawnValue7, kSpawnLast);
    if (made == nullptr) return nullptr;
    // The new unit is flagged first and then linked to its summoner; a failed spawn gets neither
    // step.
    made->flags |= kUnitFlagsSummoned;
    D2COMMON_LinkUnitToUnit(made, summoner);
    return made;
}

Unit* SummonAround(GameInstance* game, Unit* summoner, MonsterAiContext* context, int32_t monsterClass, int32_t mode) {
    const MonsterData* data = MonsterDataOf(summoner);
    if (game == nullptr || data == nullptr || data->classRecord == nullptr || context == nullptr ||
        game->difficulty >= kDifficulties || !HasPosition(summoner))
        return nullptr;
    // For example, an aiDistance of 15 minus a context distance of 5 gives 10. A result of 2 rises
    // to 3, and 25 drops to 20.
    const int32_t radius = std::clamp(data->classRecord->aiDistances[game->difficulty] - context->distance,
                                      kSummonRadiusLeast, kSummonRadiusMost);
    int32_t x = 0, y = 0;
    GetUnitPosition(summoner, &x, &y);
    // The random value modulo 2r lies in 0..2r-1, and subtracting r shifts it to -r..r-1. For
    // example, r = 3 and a draw of 7 give 7 % 6 = 1, an offset of -2.
    x += static_cast<int32_t>(NextUnitRandom(summoner) % static_cast<uint32_t>(2 * radius)) - radius;
    y += static_cast<int32_t>(NextUnitRandom(summoner) % static_cast<uint32_t>(2 * radius)) - radius;
    return SummonAtPoint(game, summoner, monsterClass, mode, x, y);
}

// This returns the first class-934 monster other than the caller, checking the caller's own room
// before the adjacent rooms.
Unit* FindNearbyClass934Monster(Unit* monster) {
    Unit* found = nullptr;
    ForUnitsAround(monster, [&](Unit* unit) {
        if (unit == monster || unit->type != kUnitMonster || unit->classId != 934) return false;
        found = unit;
        return true;
    });
    return found;
}

namespace {

// The classes the mod puts into the guardian slot: the preset guardians of
// the special areas, the guardian of the minions 790 to 794,
// the three-stage area's guardians of row 53 and the anchored guardian of
// row 72. Row 87's guardians are known by their class record's word +0x66,
// as that row knows them.
constexpr int32_t kGuardianClasses[] = {743, kMonsterClassMinionGuardian,   826,  933, 934,
                                        935, kMonsterClassAnchoredGuardian, 1104, 1105};
// The barrier objects of the preset areas, and the second guardian of row 53.
constexpr int32_t kBarrierClasses[] = {616, 617, 618};
constexpr int32_t kSecondGuardianClass = 936;

// The fixed list is checked first; only classes outside it are judged by the class record's word
// at +0x66.
bool IsGuardianClass(Unit* unit) {
    for (int32_t cls : kGuardianClasses)
        if (unit->classId == cls) return true;
    const MonsterData* data = MonsterDataOf(unit);
    return data != nullptr && data->classRecord != nullptr && AiWord<0x66>(data->classRecord) != 0;
}

}   // namespace

Unit* KeptGuardian(GameInstance* game) {
    // The slot is only read here, never cleared: a stale or foreign unit just yields null.
    Unit* unit = game != nullptr ? StillInGame(game, game->guardian) : nullptr;
    if (unit == nullptr || unit->game != game || unit->type != kUnitMonster || !IsGuardianClass(unit)) return nullptr;
    return unit;
}

Unit* KeptBarrierSlot(GameInstance* game, int slot) {
    // The slot range is checked before guardianMinions is indexed. A valid slot holds either the
    // second guardian monster or one of the barrier objects.
    if (game == nullptr || slot < 0 || slot >= kGuardianMinionSlots) return nullptr;
    Unit* unit = StillInGame(game, game->guardianMinions[slot]);
    if (unit == nullptr || unit->game != game) return nullptr;
    if (unit->type == kUnitMonster && unit->classId == kSecondGuardianClass) return unit;
    if (unit->type == kUnitObject)
        for (int32_t cls : kBarrierClasses)
            if (unit->classId == cls) return unit;
    return nullptr;
}

int32_t RequestHostRemoval(GameInstance* game, Unit* monster) {
    if (monster == nullptr) return 0;
    // The removal flag is set on the monster before the request is sent. The function returns 0
    // only for a null monster.
    monster->flags |= kUnitFlagRemovalRequested;
    HostRequest request{};
    request.kind = kRequestRemoval;
    request.unit = monster;
    SendRequest(game, monster, &request);
    return 1;
}

int32_t RequestHostActionOnTarget(GameInstance* game, Unit* monster, Unit* target) {
    if (monster == nullptr) return 0;
    HostRequest request{};
    request.kind = kRequestActOnTarget;
    request.unit = monster;
    // The target goes into the request as given, null included.
    request.target = target;
    request.byte15 = kRequestActionValue;
    SendRequest(game, monster, &request);
    return 1;
}

// The squared distance is compared with other squared values, never rooted. For example, (0,0) to
// (3,4) gives 25.
int64_t SquaredDistance64(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t dx = int64_t{x1} - x2, dy = int64_t{y1} - y2;
    return dx * dx + dy * dy;
}

PlayerScan ScanLevelPlayers(GameInstance* game, Unit* monster, int64_t farthestBelow) {
    PlayerScan scan;
    if (game == nullptr || !HasPosition(monster)) return scan;
    const int32_t level = UnitLevelId(monster);
    // A negative level id returns the scan untouched.
    if (level < 0) return scan;
    int32_t mx = 0, my = 0;
    GetUnitPosition(monster, &mx, &my);
    for (Unit* player : game->playerSlots) {
        if (player == nullptr || player->type != kUnitPlayer || (player->flags & kUnitFlagSkippedByScans) != 0 ||
            player->mode == kPlayerModeDead)
            continue;
        if (!HasPosition(player)) {
            // A player without a position is counted whatever its level, but is never measured.
            ++scan.counted;
            continue;
        }
        if (UnitLevelId(player) != level) continue;
        ++scan.counted;
        int32_t px = 0, py = 0;
        GetUnitPosition(player, &px, &py);
        const int64_t d = SquaredDistance64(mx, my, px, py);
        // Because the test is strict, a tie keeps the player from the earlier slot. The farthest
        // value stays strictly below farthestBelow.
        if (d < scan.nearestDistance) {
            scan.nearest = player;
            scan.nearestDistance = d;
        }
        if (d < farthestBelow && d > scan.farthest) scan.farthest = d;
    }
    return scan;
}

int32_t CastHirelingBuff(GameInstance* game, Unit* hireling, Unit* owner, int32_t skill, int32_t mode) {
    const SkillRecord* record = GetSkillRecord(skill);
    if (game == nullptr || hireling == nullptr || owner == nullptr || record == nullptr) return 0;
    // A hireling whose level stat is below the skill's required level casts nothing.
    if (D2COMMON_GetUnitStat(hireling, kStatLevel, 0) < record->requiredLevel) return 0;
    Room* room = D2COMMON_GetUnitRoom(hireling);
    if (room == nullptr || (D2COMMON_IsRoomInTown(room) != 0 && (record->flagsByte5 & kSkillCastsInTown) == 0))
        return 0;
    int32_t state = 0;
    if (!BuffState(record, &state)) return 0;
    const bool bothHaveIt = !Lacks(hireling, state) && !Lacks(owner, state);
    // With the owner at most 29 away and either unit lacking the state, the buff is cast at once.
    // Otherwise it is cast only on a search frame when a party member or pet needs it. For
    // example, when both have the state at frame 1250, 50 > 4 gives 0.
    if (bothHaveIt || D2COMMON_GetUnitDistance(hireling, owner) > kBuffOwnerFar) {
        if (game->frame % kFramesPerBuffSearch > kBuffSearchFrames) return 0;
        if (PartyMemberToBuff(game, hireling, owner, state) == nullptr &&
            PetToBuff(game, hireling, owner, state) == nullptr)
            return 0;
    }
    // The cast passes no target unit, not even the member or pet that was found; it returns 1
    // after the cast.
    MrvnOut_D2GAME_MonsterUseSkill(game, hireling, static_cast<uint32_t>(skill), 0, 0, 0, static_cast<uint32_t>(mode));
    return 1;
}

}   // namespace mrvn
