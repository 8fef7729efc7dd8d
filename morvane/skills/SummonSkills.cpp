// Server do entries that make pets and summons: the carrier that lets its
// item go (4), the unit that walks from in front of the caster (44), the pet
// with level, aura and expiry (49), the pet-limited host entry (57), the
// host's spawn on the target (104), the summons around a point (114), at the
// caster (115, 119) and the stored-class summon of a monster (181).
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

// Forwards to the host's calc evaluator; every count, level, pet maximum and duration below is
// read through it at the call's skill and level.
int32_t CasterCalc(Unit* caster, int32_t calc, int32_t skill, int32_t level) {
    return D2COMMON_EvaluateSkillCalc(caster, calc, skill, level);
}

// Callers differ in order: entries 114, 115 and 119 test the pet type before marking the caster
// acted, entry 49 marks first.
bool IsKnownPetType(const SkillRecord* record) { return record->petType < PetTypeCount(); }

// The request starts zeroed, so flags and position stay 0 (summon at the caster) unless the caller
// sets flag 1 and x and y, as entry 114 does; the class is cut to 16 bits.
SummonRecord SummonRequest(Unit* caster, const SkillRecord* record, int32_t skill, int32_t level, int32_t mode) {
    SummonRecord request{};
    request.owner = caster;
    request.monsterClass = static_cast<uint16_t>(record->summonClass);
    request.mode = mode;
    request.petType = record->petType;
    request.petMaximum = CasterCalc(caster, record->petMaximumCalc, skill, level);
    return request;
}

// Every caller treats a null result as a refusal and returns 0.
Unit* CreateSummon(GameInstance* game, SummonRecord* request) { return MrvnOut_D2GAME_CreateSummon(game, request); }

// The host takes caster, x, game, y in that order; a nonzero result means a point was stored.
bool SkillTarget(GameInstance* game, Unit* caster, int32_t* x, int32_t* y) {
    return MrvnOut_D2GAME_GetSkillTargetXY(caster, x, game, y) != 0;
}

// The alignment goes to the host as an unsigned word, followed by a fixed 1.
void GiveAlignment(Unit* monster, int32_t alignment) {
    MrvnOut_D2GAME_OffE0460(monster, static_cast<uint32_t>(alignment), 1);
}

namespace {

// Handed to the host when the item leaves the carrier, before it is dropped.
constexpr int32_t kItemTakenOut = 1;
// The drop spot is tested at size 1, then searched at size 2 within radius 7, both under this
// mask.
constexpr uint32_t kDropSpotMask = 0x805;
constexpr int32_t kDropSpotSize = 1;
constexpr int32_t kNearSpotSize = 2;
constexpr int32_t kNearSpotRadius = 7;
constexpr int32_t kReleaseFlag = 1;

// Entry 44 moves its start and end points to a size-2 free spot within radius 2 under this mask.
constexpr uint32_t kWalkSpotMask = 0x405;
constexpr int32_t kWalkSpotSize = 2;
constexpr int32_t kWalkSpotRadius = 2;
// A target whose signed dx + dy falls below this is pushed two steps further along the direction.
constexpr int64_t kNearTargetSum = 6;
constexpr int32_t kPathBlockWords = 7;
constexpr uint32_t kUnitFlag8 = 0x8;
constexpr uint32_t kUnitFlag4 = 0x4;
constexpr uint32_t kStoredSummonFlags = 0x4020000;

// Start delays in frames, added to the game's current frame when the AI step is scheduled.
constexpr int32_t kWalkStartDelay = 1;
constexpr int32_t kPetStartDelay = 20;
constexpr int32_t kPetEndRoutineValue = 21;

// Entries 115 and 119 summon with this mode; the other entries use the record's summon mode.
constexpr int32_t kAtCasterMode = 8;
constexpr int32_t kSummonAtPosition = 1;
// Entry 119 skips the summon setup for this pet type.
constexpr uint8_t kPetTypeWithoutSetup = 13;

constexpr int32_t kStoredSpotSize = 1;
constexpr int32_t kStoredSpotMask = 256;
constexpr int32_t kStoredSpawnValue = 1;
// A summon overlay at or above this, taken as 16 bits, means none is set.
constexpr uint16_t kNoOverlay = 0x8000;

// The host's pet-level cap is asked with 0.
constexpr int32_t kPetLevelCapQuery = 0;

// Layer 0 of the level stat; entries 44 and 49 copy it onto what they make.
int32_t CasterLevel(Unit* caster) { return D2COMMON_GetUnitStat(caster, kStatLevel, 0); }

// The caster's summonSetupValue leads the host call; entry 49 runs this last, and entry 119 runs
// it before setting the level.
void FinishSummon(GameInstance* game, Unit* caster, Unit* summon) {
    MrvnOut_D2GAME_OffEFE40(static_cast<uint32_t>(caster->summonSetupValue), game, summon, 0);
}

// The host's summon setup, leading values as the server-game functions pass them.
void SetSummonLevel(GameInstance* game, Unit* caster, Unit* summon, int32_t level) {
    // Callers clamp the level to at least 1 before this.
    MrvnOut_D2GAME_SetSummonLevel(caster, 0, game, summon, static_cast<uint32_t>(level));
}

// ---- 4 --------------------------------------------------------------------------------

// The carrier's item to the ground at (or near) its position; false when no
// spot could be had.
bool DropCarriedItem(GameInstance* game, Unit* carrier, Unit* item) {
    // Without a room there is nothing to search, so the drop fails.
    Room* room = D2COMMON_GetUnitRoom(carrier);
    if (room == nullptr) return false;
    int32_t x = 0, y = 0;
    GetUnitPosition(carrier, &x, &y);
    // A carrier at a non-positive coordinate yields success with nothing placed, so the release
    // still follows.
    if (x <= 0 || y <= 0) return true;
    // The nearest search runs only when the spot is blocked; the drop fails only when it is
    // blocked and nothing near is found. Example: (10,10) blocked, search finds (12,9), and that
    // point goes on.
    if (IsPositionBlocked(&room, &x, &y, kDropSpotSize, kDropSpotMask, false) != 0 &&
        FindNearestFreePosition(&room, &x, &y, kNearSpotSize, kDropSpotMask, kNearSpotRadius, false) == 0)
        return false;
    // The final fit may move room, x and y through the pointers; the drop uses whatever it leaves.
    if (FindFreePositionInRoom(&room, &x, &y, kDropSpotSize) == 0) return false;
    // The host drop takes x first and y last, with room, item, game and carrier between.
    MrvnOut_D2GAME_OffE990(static_cast<uint32_t>(x), room, item, game, carrier, static_cast<uint32_t>(y));
    return true;
}

// The active skill's target X holds the unit id that both the check and the release use.
int32_t ReleaseItemSummon(GameInstance* game, Unit* caster) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(caster);
    if (active == nullptr) return 0;
    const int32_t id = D2COMMON_GetSkillTargetX(active);
    // The carrier's item is dropped only when this host check passes; otherwise the release runs
    // directly.
    if (MrvnOut_D2GAME_Off96600(caster, static_cast<uint32_t>(id)) != 0) {
        Unit* carrier = MrvnOut_D2GAME_FindUnit(game, static_cast<uint32_t>(id), kUnitMonster);
        // Only an item-carrier monster with an inventory gives an item, and only its first one.
        Unit* item = carrier == nullptr || carrier->classId != kMonsterClassItemCarrier || carrier->inventory == nullptr
                         ? nullptr
                         : D2COMMON_GetFirstInventoryItem(carrier->inventory);
        if (item != nullptr && item->type == kUnitItem) {
            MrvnOut_D2GAME_Off107E0(game, item, kItemTakenOut);
            // A failed drop returns 0 before the release, so the unit is not released.
            if (!DropCarriedItem(game, carrier, item)) return 0;
        }
    }
    // Runs with flag 1 whether or not the check passed.
    D2GAME_Off97B50(game, caster, id, kReleaseFlag);
    return 1;
}

// ---- 44 -------------------------------------------------------------------------------

// The point moves to the nearest free spot of its room; it stays where no room holds it.
void ToFreeSpot(GameInstance* game, int32_t levelId, int32_t* x, int32_t* y) {
    // The level id is 0 when the caster has no room.
    Room* room = FindRoomAt(game, *x, *y, levelId);
    if (room != nullptr) FindNearestFreePosition(&room, x, y, kWalkSpotSize, kWalkSpotMask, kWalkSpotRadius, false);
}

int32_t SummonInFront(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // Marked before the target check, so a cast refused for want of a point still counts as acted.
    MarkActed(caster);
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;
    int32_t cx = 0, cy = 0;
    GetUnitPosition(caster, &cx, &cy);
    Room* casterRoom = D2COMMON_GetUnitRoom(caster);
    const int32_t levelId = casterRoom == nullptr ? 0 : D2COMMON_GetLevelIdFromRoom(casterRoom);

    // Unit steps toward the target. Example: caster (10,10), target (15,8) gives sx 1, sy -1 and a
    // start at (11,9).
    const int32_t sx = Sign(tx - cx), sy = Sign(ty - cy);
    int32_t startX = cx + sx, startY = cy + sy;
    ToFreeSpot(game, levelId, &startX, &startY);
    // A signed sum, so a target up or left of the caster always counts as near.
    if (int64_t{tx} - cx + (int64_t{ty} - cy) < kNearTargetSum) tx += 2 * sx, ty += 2 * sy;
    // With a path target the end goes one step further and is snapped to a free spot: (18,5) in
    // the example.
    if (PathTargetOf(caster) != nullptr) {
        tx += sx, ty += sy;
        ToFreeSpot(game, levelId, &tx, &ty);
    }

    // The unit is made at the start point, not at the caster.
    Unit* unit = MrvnOut_D2GAME_Off95D50(caster, game, static_cast<uint32_t>(startX), static_cast<uint32_t>(startY),
                                         record, static_cast<uint32_t>(skill), static_cast<uint32_t>(level));
    if (unit == nullptr) return 0;
    D2COMMON_SetUnitStat(unit, kStatLevel, CasterLevel(caster), 0);
    // The path block's first three words are zero; start and end fill words 3 to 6.
    int32_t walk[kPathBlockWords] = {0, 0, 0, startX, startY, tx, ty};
    MrvnOut_D2GAME_Off21290(game, unit, walk);
    HasUnitEventOfKind2(game, unit, true);
    // The first AI step comes one frame later.
    ScheduleUnitEvent(game, unit, kTimedEventAiStep, static_cast<int32_t>(game->frame + kWalkStartDelay), nullptr, 0,
                      0);
    // Flag 8 is cleared only after the walk and the event are in place.
    unit->flags &= ~kUnitFlag8;
    return 1;
}

// ---- 49 -------------------------------------------------------------------------------

int32_t PetLevel(const SkillRecord* record, int32_t level) {
    // Base parameters[4] plus parameters[5] per level above 1, in 64 bits so a large product
    // cannot wrap. Example: 5 and 2 at level 4 give 11; the host cap lowers it, and anything below
    // 1 becomes 1.
    const int64_t wanted = int64_t{record->parameters[4]} + (int64_t{level} - 1) * record->parameters[5];
    const int64_t cap = D2COMMON_Ord10066(kPetLevelCapQuery);
    return static_cast<int32_t>(std::max<int64_t>(1, std::min(wanted, cap)));
}

int32_t SummonPet(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // Marked before the pet-type check, so an unknown type still counts as acted.
    MarkActed(caster);
    if (!IsKnownPetType(record)) return 0;
    SummonRecord request = SummonRequest(caster, record, skill, level, record->summonMode);
    Unit* pet = CreateSummon(game, &request);
    if (pet == nullptr) return 0;
    D2COMMON_SetUnitStat(pet, kStatLevel, CasterLevel(caster), 0);
    ApplySkillEffectToTarget(record, game, pet, caster, skill, level);
    // The host gets the skill level and the derived pet level separately.
    MrvnOut_D2GAME_Off92ED0(static_cast<uint32_t>(level), pet, game, caster,
                            static_cast<uint32_t>(PetLevel(record, level)), 0);
    HasUnitEventOfKind2(game, pet, true);
    ScheduleUnitEvent(game, pet, kTimedEventAiStep, static_cast<int32_t>(game->frame + kPetStartDelay), nullptr, 0, 0);
    // A zero or non-state aura is skipped rather than set.
    if (record->auraState != 0 && IsStateId(record->auraState)) D2COMMON_SetUnitState(pet, record->auraState, 1);
    D2COMMON_LinkUnitToUnit(pet, caster);
    const int32_t duration = CasterCalc(caster, record->auraLengthCalc, skill, level);
    // Only a positive duration schedules the expiry; the callback receives the caster's type and
    // id, and the routine value 21 follows.
    if (duration > 0) {
        ScheduleUnitEvent(game, pet, kTimedEventCallback, static_cast<int32_t>(game->frame + uint32_t(duration)),
                          &MrvnEdge_PetExpiryCallback, caster->type, caster->unitId);
        MrvnOut_D2GAME_Off232B0(kPetEndRoutineValue, game, pet, 0);
    }
    // Setup runs after link, aura and expiry are in place.
    FinishSummon(game, caster, pet);
    return 1;
}

// ---- 57 -------------------------------------------------------------------------------

int32_t PetLimitedEntry57(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    const PlayerData* data = PlayerDataOf(caster);
    // A caster without player data or pet lists is refused before any limit is applied.
    if (data == nullptr || data->petLists == nullptr) return 0;
    // The pet limit is enforced before the host's own entry 57 runs with the same arguments.
    EnforcePetLimit(game, caster, 1, 0);
    return CallHostSkillDoEntry(57, game, caster, skill, level);
}

// ---- 104 ------------------------------------------------------------------------------

int32_t TargetSpawn(GameInstance* game, Unit* caster, const SkillRecord* record) {
    // The path target is refreshed before it is read.
    MrvnOut_D2GAME_RefreshPathTarget(caster, game);
    Unit* target = PathTargetOf(caster);
    // A path aimed at an object is not followed: the ordinal that would name
    // its id is bound with another argument list (see the catalogue row).
    if (target == nullptr || target == caster) return 0;
    Room* room = D2COMMON_GetUnitRoom(target);
    // Nothing spawns in a town room.
    if (room == nullptr || D2COMMON_IsRoomInTown(room) != 0) return 0;
    // The spawn is placed in the target's room with the record's summon class.
    MrvnOut_D2GAME_OffEFB80(target, static_cast<uint16_t>(record->summonClass), game, room, 0, 0, 0);
    return 1;
}

// ---- 114 ------------------------------------------------------------------------------

int32_t Draw(int32_t bound) { return NextRandom() % bound; }

// Around the target point: above, lower right, lower left, then anywhere within 4.
void MultiSummonPosition(int32_t i, int32_t tx, int32_t ty, int32_t* x, int32_t* y) {
    // Example for target (50,50): slot 0 gives x 50, y 46 to 49; slot 1 gives x and y 51 to 54;
    // slot 2 gives x 46 to 49, y 51 to 54; later slots give 46 to 53 on both axes.
    switch (i) {
        case 0: *x = tx, *y = ty - Draw(4) - 1; return;
        case 1: *x = tx + Draw(4) + 1, *y = ty + Draw(4) + 1; return;
        case 2: *x = tx - Draw(4) - 1, *y = ty + Draw(4) + 1; return;
        default: *x = tx + Draw(8) - 4, *y = ty + Draw(8) - 4; return;
    }
}

int32_t MultiSummon(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (!IsKnownPetType(record)) return 0;
    MarkActed(caster);
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;
    // A monster caster under an AI control with a positive owner id is refused, after being marked
    // acted.
    if (caster->type == kUnitMonster) {
        const MonsterData* data = MonsterDataOf(caster);
        if (data != nullptr && data->aiControl != nullptr && data->aiControl->ownerId > 0) return 0;
    }
    // A count of zero or less makes no summon yet still returns 1.
    const int32_t count = CasterCalc(caster, record->calcs[2], skill, level);
    for (int32_t i = 0; i < count; ++i) {
        int32_t x = 0, y = 0;
        MultiSummonPosition(i, tx, ty, &x, &y);
        SummonRecord request = SummonRequest(caster, record, skill, level, record->summonMode);
        request.flags = kSummonAtPosition;
        request.x = x, request.y = y;
        Unit* summon = CreateSummon(game, &request);
        // A failure partway stops the loop with 0; summons already made stay.
        if (summon == nullptr) return 0;
        summon->flags &= ~kUnitFlag4;
        D2COMMON_SetUnitStat(summon, kStatLifePerFrame, 0, 0);
        // Calc 1 is evaluated again for each summon and clamped to at least 1.
        SetSummonLevel(game, caster, summon, std::max(1, CasterCalc(caster, record->calcs[1], skill, level)));
        AddPetAndRecordSkill(game, caster, summon, skill, level, 0);
    }
    return 1;
}

// ---- 115 and 119 ------------------------------------------------------------------------

int32_t SummonAtCaster(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (!IsKnownPetType(record)) return 0;
    MarkActed(caster);
    SummonRecord request = SummonRequest(caster, record, skill, level, kAtCasterMode);
    Unit* summon = CreateSummon(game, &request);
    if (summon == nullptr) return 0;
    D2COMMON_SetUnitState(summon, kStateSummonAtCaster, 1);
    // Here the level is written as a stat directly instead of through the host setup.
    D2COMMON_SetUnitStat(summon, kStatLevel, std::max(1, CasterCalc(caster, record->calcs[1], skill, level)), 0);
    AddPetAndRecordSkill(game, caster, summon, skill, level, 0);
    return 1;
}

int32_t TargetedSummon(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (!IsKnownPetType(record)) return 0;
    MarkActed(caster);
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;   // required, not used
    SummonRecord request = SummonRequest(caster, record, skill, level, record->summonMode);
    Unit* summon = CreateSummon(game, &request);
    if (summon == nullptr) return 0;
    // Pet type 13 skips the summon setup but still gets its level and pet record.
    if (record->petType != kPetTypeWithoutSetup) FinishSummon(game, caster, summon);
    SetSummonLevel(game, caster, summon, std::max(1, CasterCalc(caster, record->calcs[1], skill, level)));
    AddPetAndRecordSkill(game, caster, summon, skill, level, 0);
    return 1;
}

// ---- 181 ------------------------------------------------------------------------------

int32_t StoredSummon(GameInstance* game, Unit* caster, const SkillRecord* record) {
    // Animation-end events are removed first, even when the summon is then refused.
    RemoveTimedEventsOfKind(game, caster, kTimedEventAnimationEnd);
    const MonsterData* data = caster->type == kUnitMonster ? MonsterDataOf(caster) : nullptr;
    MonsterAiControl* control = data == nullptr ? nullptr : data->aiControl;
    // Non-monster casters and those whose control count has reached parameters[0] are refused.
    if (control == nullptr || control->state1C >= record->parameters[0]) return 0;
    D2GAME_OffE2240(caster, 0);
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(caster);
    if (active == nullptr) return 0;
    // The active skill stores the class in its target X, the position in its target Y and
    // Ord10179, and the mode in Ord10631.
    const int32_t monsterClass = D2COMMON_GetSkillTargetX(active);
    const int32_t x = D2COMMON_GetSkillTargetY(active);
    const int32_t y = D2COMMON_Ord10179(active);
    const int32_t mode = D2COMMON_Ord10631(active);
    // A zero coordinate means no stored position.
    if (x == 0 || y == 0) return 0;
    // The room is looked up starting from the caster's room.
    Room* room =
        MrvnOut_D2GAME_FindRoomAt(D2COMMON_GetUnitRoom(caster), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    if (room == nullptr) return 0;
    D2COMMON_Ord11073(room, x, y, kStoredSpotSize, kStoredSpotMask);
    Unit* monster = D2GAME_OffEF650(monsterClass, mode, game, room, x, y, kStoredSpawnValue, 0);
    if (monster == nullptr) return 0;
    // The count rises only after a monster exists, so the limit counts spawned monsters only.
    ++control->state1C;
    monster->flags |= kStoredSummonFlags;
    // The overlay is set only below 0x8000.
    if (static_cast<uint16_t>(record->summonOverlay) < kNoOverlay) D2COMMON_Ord10689(monster, record->summonOverlay, 0);
    return 1;
}

}   // namespace

// Each entry wraps its body in SkillEntry, so the null and record checks come first; entries 4,
// 104 and 181 ignore the level.
int32_t MRVN_FASTCALL DoReleaseItemSummonSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord*) { return ReleaseItemSummon(game, caster); });
}

int32_t MRVN_FASTCALL DoSummonInFrontSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SummonInFront(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoSummonPetSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SummonPet(game, caster, record, skill, level); });
}

// The record is checked but unused here; the host entry does the work.
int32_t MRVN_FASTCALL DoPetLimitedEntry57Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return PetLimitedEntry57(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoTargetSpawnSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return TargetSpawn(game, caster, record); });
}

int32_t MRVN_FASTCALL DoMultiSummonSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return MultiSummon(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoSummonAtCasterSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SummonAtCaster(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoTargetedSummonSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return TargetedSummon(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoStoredSummonSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return StoredSummon(game, caster, record); });
}

}   // namespace mrvn
