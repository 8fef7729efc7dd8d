// The map events' objects: the three-lever puzzle, the event shrine of map
// types 16 and 19, and the gate lever with its two gates.
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/skills/ObjectFunctions.h"
#include "morvane/skills/ObjectFunctionsParts.h"

namespace mrvn {

namespace {

// The lever puzzle: each lever's bit in the map-event state and the guardian
// that replaces a pulled lever once the activator is used.
struct Lever {
    int32_t classId;
    int32_t bit;
    int32_t guardian;
};
// LeverOfClass returns the first entry whose class matches, and each class here is distinct, so
// each lever maps to exactly one bit and one guardian.
constexpr Lever kLevers[] = {{589, 0x2, kMonsterClassFirstLeverGuardian},
                             {590, 0x4, kMonsterClassSecondLeverGuardian},
                             {591, 0x8, kMonsterClassCharger}};
// Union of the three lever bits. The activator does anything only while at least one of them is
// set.
constexpr int32_t kLeverBits = 0x2 | 0x4 | 0x8;
// Set when the activator fires. From then on OperateLeverPuzzle returns 1 at once for every
// object, so levers stop toggling and the activator cannot fire twice.
constexpr int32_t kPuzzleSolved = 0x10;
constexpr int32_t kPuzzleActivator = 592;
// Mode given at activation to each lever whose bit is clear; that lever stays in the game instead
// of being replaced.
constexpr int32_t kUnpulledLeverMode = 5;
// Update code marked on the player after the activator is operated (fired or not) and for other
// non-lever objects. Lever toggles return before reaching it.
constexpr int16_t kPuzzleUpdate = 29;

// The event shrine.
constexpr int32_t kShrineAwake = 1;
// Written by the tainted branch and by a successful shard spawn. OperateEventShrine refuses every
// later use while the state holds this value.
constexpr int32_t kShrineUsed = 2;
// The shard shrine hands out its reward only when mapEventState equals this value.
constexpr int32_t kShrineRewardReady = 3;
// Final state written by RewardShard; every later operation is refused.
constexpr int32_t kShrineRewarded = 4;
// Both sounds play in this order when the tainted shrine is used.
constexpr int16_t kTaintedShrineSounds[] = {2680, 36};
// Game frames until the action-frame timed event queued on the shrine when the shard monster is
// woken.
constexpr uint32_t kShardTimerFrames = 13;
// The value the object's timed events carry (not confirmed against the host).
constexpr int32_t kObjectTimerValue = 2;
constexpr int32_t kShardMonster = 1064;
// Random spawn points tried before WakeShardMonster gives up for this operation.
constexpr int32_t kShardSpawnAttempts = 40;
// Each axis offset is NextRandom() % 20 + 10; a draw of 47 adds 47 % 20 + 10 = 17. For a
// non-negative draw the offset is 10 to 29, always on the positive side of the shrine.
constexpr int32_t kShardSpawnSpread = 20;
constexpr int32_t kShardSpawnOffset = 10;
constexpr int32_t kShardSpawnSize = 2;
constexpr int16_t kShardSpawnSound = 668;
constexpr int32_t kShardRewardMode = 3;
// Item code of the reward items. Each one is spawned at normal quality and item level 90.
constexpr uint32_t kShardRewardCode = ItemCode("iwss");
constexpr int32_t kShardRewardLevel = 90;
constexpr int16_t kShardRewardSound = 35;

// The gate lever.
constexpr int32_t kGateA = 598;
constexpr int32_t kGateB = 599;
constexpr int32_t kGateLever = 600;
// Mode a pulled lever takes, and the mode a gate must be in before it acts as a portal.
constexpr int32_t kGateOpenMode = 2;
constexpr int16_t kGateAFirstSound = 4704;
constexpr int16_t kGateASecondSound = 4705;
constexpr int16_t kGateBSound = 4706;
constexpr int16_t kGateLeverSound = 4707;
// Gate A's lever only moves the stage 0 → 1 → 2, while gate B's lever jumps it to 3. Once the
// stage is 3, neither lever plays a stage sound again.
constexpr uint8_t kGateBStage = 3;
// Frames before the action-frame timed event queued on the opened gate.
constexpr uint32_t kGateTimerFrames = 30;

// Linear search over the three levers. It returns null for any other class, which is how
// OperateLeverPuzzle tells a lever from the activator.
const Lever* LeverOfClass(int32_t classId) {
    for (const Lever& lever : kLevers)
        if (lever.classId == classId) return &lever;
    return nullptr;
}

// Follows roomNext from the room's first unit and returns the first object-type unit of the class.
// It returns null for a null room or when nothing matches.
Unit* FirstObjectOfClassIn(Room* room, int32_t classId) {
    if (room == nullptr) return nullptr;
    for (Unit* unit = room->firstUnit; unit != nullptr; unit = unit->roomNext)
        if (unit->type == kUnitObject && unit->classId == classId) return unit;
    return nullptr;
}

// The activator turns each pulled lever of its level into its guardian and
// sets the others aside. A lever is removed (and freed) while the hash is
// walked: the next link is read first.
void TurnLeversIntoGuardians(GameInstance* game, int32_t level, int32_t bits) {
    // Visits every bucket of the game's object hash. Units that are not levers, have a null path,
    // or stand on another level are left untouched.
    for (Unit* head : game->objectBuckets) {
        for (Unit* unit = head; unit != nullptr;) {
            Unit* next = unit->hashNext;
            const Lever* lever = LeverOfClass(unit->classId);
            if (lever != nullptr && unit->path != nullptr && UnitLevelId(unit) == level) {
                if ((bits & lever->bit) != 0) {
                    int32_t x = 0, y = 0;
                    // The position is read before removal because the unit is freed by
                    // RemoveUnitFromGame; the guardian then appears on the same spot.
                    GetUnitPosition(unit, &x, &y);
                    RemoveUnitFromGame(game, unit);
                    SpawnUnitAt(game, level, x, y, lever->guardian, kUnitMonster, true);
                } else {
                    // An unpulled lever is switched to kUnpulledLeverMode and stays in the game.
                    D2COMMON_SetUnitMode(unit, kUnpulledLeverMode);
                    D2COMMON_Ord10408(unit);
                }
            }
            unit = next;
        }
    }
}

void PlayObjectSound(GameInstance* game, int16_t sound, Unit* object) {
    PlaySoundToPlayers(game, sound, object, UnitLevelId(object));
}

// The shrine is set to operated and its timed event is queued before any spawn attempt. Both
// therefore happen even when all 40 attempts fail and 0 is returned.
int32_t WakeShardMonster(GameInstance* game, Unit* object) {
    D2COMMON_SetUnitMode(object, kObjectModeOperated);
    D2GAME_AddTimedEvent(game, object, kTimedEventActionFrame, game->frame + kShardTimerFrames, nullptr,
                         kObjectTimerValue, 0);
    Room* room = D2COMMON_GetUnitRoom(object);
    const int32_t level = UnitLevelId(object);
    int32_t ox = 0, oy = 0;
    GetUnitPosition(object, &ox, &oy);
    Unit* monster = nullptr;
    // Stops at the first non-null spawn or after kShardSpawnAttempts tries.
    for (int32_t attempt = 0; attempt < kShardSpawnAttempts && monster == nullptr; ++attempt) {
        int32_t x = ox + NextRandom() % kShardSpawnSpread + kShardSpawnOffset;
        int32_t y = oy + NextRandom() % kShardSpawnSpread + kShardSpawnOffset;
        monster = SpawnUnitNearPosition(game, room, level, &x, &y, kShardMonster, kUnitMonster, kShardSpawnSize, true);
    }
    if (monster == nullptr) return 0;   // no update code: the shrine stays awake for another try
    PlayObjectSound(game, kShardSpawnSound, object);
    game->mapEventState = kShrineUsed;
    return 1;
}

int32_t RewardShard(GameInstance* game, Unit* object) {
    D2COMMON_SetUnitMode(object, kShardRewardMode);
    // (r & 1) | 2 gives 2 when the low bit is 0 and 3 when it is 1, so the reward is always 2 or 3
    // items.
    const uint32_t count = (NextUnitRandom(object) & 1) | 2;
    for (uint32_t i = 0; i < count; ++i)
        SpawnItemByCode(game, object, kShardRewardCode, kItemQualityNormal, kShardRewardLevel, nullptr, nullptr, 0,
                        kDropCreationKind);
    PlayObjectSound(game, kShardRewardSound, object);
    game->mapEventState = kShrineRewarded;
    return 1;
}

}   // namespace

Unit* FindNearbyObjectOfClass(Unit* unit, int32_t classId) {
    Room* room = unit == nullptr ? nullptr : D2COMMON_GetUnitRoom(unit);
    if (room == nullptr) return nullptr;
    // The unit's own room is checked first, then each adjacent room in the order the host lists
    // them; the first match wins.
    if (Unit* found = FirstObjectOfClassIn(room, classId)) return found;
    Room** rooms = nullptr;
    int32_t count = 0;
    D2COMMON_GetAdjacentRooms(room, &rooms, &count);
    // A null list means no adjacent rooms were reported, and count is not read then.
    if (rooms == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (Unit* found = FirstObjectOfClassIn(rooms[i], classId)) return found;
    return nullptr;
}

int32_t OperateLeverPuzzle(ObjectOperateRecord* operate) {
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    Unit* player = operate->player;
    // The puzzle runs only in the special-area map type; anywhere else every object is refused.
    if (game == nullptr || object == nullptr || game->mapType != kMapTypeSpecialArea168) return RefuseOperation(player);
    int32_t& state = game->mapEventState;
    // Once the puzzle is solved, every object answers 1 with no effect and no update mark.
    if ((state & kPuzzleSolved) != 0) return 1;
    if (const Lever* lever = LeverOfClass(object->classId)) {
        // Toggle example: with state 0x6, the lever with bit 0x4 finds wasPulled true. The state
        // becomes 0x2 and the lever goes back to idle.
        const bool wasPulled = (state & lever->bit) != 0;
        state ^= lever->bit;
        D2COMMON_SetUnitMode(object, wasPulled ? kObjectModeIdle : kObjectModeOperated);
        return 1;
    }
    // With state & 0xE equal to zero, the activator does nothing except mark the player below.
    if (object->classId == kPuzzleActivator && (state & kLeverBits) != 0) {
        D2COMMON_SetUnitMode(object, kObjectModeOperated);
        D2COMMON_Ord10408(object);
        // Solved is set first and the whole state is passed on. Only 0x2, 0x4 and 0x8 match a
        // lever, so the extra 0x10 is ignored.
        state |= kPuzzleSolved;
        TurnLeversIntoGuardians(game, UnitLevelId(object), state);
    }
    if (player != nullptr) MarkUnitForUpdate(player, kPuzzleUpdate, nullptr);
    return 1;
}

int32_t OperateEventShrine(ObjectOperateRecord* operate) {
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    Unit* player = operate->player;
    if (game == nullptr || object == nullptr) return RefuseOperation(player);
    // The state is read once, and every branch below compares this copy.
    const int32_t state = game->mapEventState;
    if (game->mapType == kMapTypeTainted && state == kShrineAwake) {
        SendMessage83(game, GetLevelAct(UnitLevelId(player)), true);
        D2COMMON_SetUnitMode(object, kObjectModeOperated);
        for (int16_t sound : kTaintedShrineSounds) PlayObjectSound(game, sound, object);
        game->mapEventState = kShrineUsed;
        return 1;
    }
    // Each branch is chosen by the pair of map type and state; any other pair falls through to the
    // refusal.
    if (game->mapType == kMapTypeShard && state == kShrineAwake) return WakeShardMonster(game, object);
    if (game->mapType == kMapTypeShard && state == kShrineRewardReady) return RewardShard(game, object);
    return RefuseOperation(player);
}

int32_t OperateGateLever(ObjectOperateRecord* operate) {
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    Unit* player = operate->player;
    if (game == nullptr || object == nullptr || game->mapType != kMapTypeBossMap176) return RefuseOperation(player);
    // Gates are operated through this entry too. An opened gate hands the operation to
    // OperatePortal, and a closed one refuses.
    if (object->classId == kGateA || object->classId == kGateB)
        return object->mode == kGateOpenMode ? OperatePortal(operate) : RefuseOperation(player);
    if (object->classId != kGateLever) return RefuseOperation(player);
    // A lever that is already pulled returns 0 without the refusal mark.
    if (object->mode == kGateOpenMode) return 0;   // already pulled: no update code

    uint8_t& stage = game->specialAreaStage;
    int16_t sound = 0;
    // The nearby gate is found from the player's room and its adjacent rooms, gate A first. When
    // both gates are near, the lever opens gate A.
    Unit* gate = FindNearbyObjectOfClass(player, kGateA);
    if (gate != nullptr) {
        if (stage == 0) {
            stage = 1;
            sound = kGateAFirstSound;
        } else if (stage == 1) {
            stage = 2;
            sound = kGateASecondSound;
        }
    } else if ((gate = FindNearbyObjectOfClass(player, kGateB)) != nullptr) {
        if (stage < kGateBStage) {
            stage = kGateBStage;
            sound = kGateBSound;
        }
    } else {
        return RefuseOperation(player);
    }
    // sound stays 0 when the stage did not advance, so then only the lever sound plays.
    if (sound != 0) PlayObjectSound(game, sound, object);
    D2COMMON_SetUnitMode(object, kGateOpenMode);
    PlayObjectSound(game, kGateLeverSound, object);
    // The chosen gate becomes operated, and its timed event fires kGateTimerFrames later.
    D2COMMON_SetUnitMode(gate, kObjectModeOperated);
    D2GAME_AddTimedEvent(game, gate, kTimedEventActionFrame, game->frame + kGateTimerFrames, nullptr, kObjectTimerValue,
                         0);
    return 1;
}

}   // namespace mrvn
