// The longer death rules of single classes: the rewards of class 789, the
// portal event of map type 12, the guardians of the three-stage area, the
// lever puzzle, the tainted packs and the boss maps' unique drops; and the
// steps every rule shares.
#include <array>
#include <bit>
#include <initializer_list>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/events/MapEvents.h"
#include "morvane/events/MonsterDeathParts.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/functions/Portals.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/shared/TimedStates.h"

namespace mrvn::death {

// ---- shared steps -----------------------------------------------------------------------

void Count(const Death& death, int slot) {
    // Nothing is counted unless P is a player, so callers may pass any death here.
    if (death.player == nullptr) return;
    // kEveryDeath bumps the 32-bit total; any other slot must lie in 0 to kKillDeathCounters - 1,
    // and a slot outside that range is dropped without a count.
    if (slot == kEveryDeath) {
        ++death.player->monsterKills;
    } else if (slot >= 0 && slot < kKillDeathCounters) {
        ++death.player->killDeathCounters[slot];
    }
}

// DropLow and DropHigh differ only in the drop level handed to the host (130 against 131); both
// make a unique of the code at V and return null when nothing is made.
Unit* DropLow(const Death& death, uint32_t code) {
    return SpawnItemByCode(death.game, death.victim, code, kItemQualityUnique, kDropLevelLow, nullptr, nullptr, 0,
                           kDropCreationKind);
}

Unit* DropHigh(const Death& death, uint32_t code) {
    return SpawnItemByCode(death.game, death.victim, code, kItemQualityUnique, kDropLevelHigh, nullptr, nullptr, 0,
                           kDropCreationKind);
}

void PortalToMeeting(const Death& death) {
    int32_t x = 0, y = 0;
    GetUnitPosition(death.victim, &x, &y);
    OpenPortalToLevel(death.game, death.victim, x, y, kMeetingLevel, kPortalToMeeting);
}

// The aura bit goes into both the earned and the chosen masks, so the aura is switched on at once;
// the refresh makes the owner's aura state follow the changed masks, and a repeat call only sets
// bits already set.
void RewardSoloTier2(const Death& death, uint32_t earnedBit, uint32_t auraBit) {
    if (death.player == nullptr) return;
    death.player->earnedFlags |= earnedBit;
    death.player->earnedAuras |= auraBit;
    death.player->chosenAuras |= auraBit;
    RefreshPlayerAuraState(death.owner);
}

// Solo means the map moved exactly one player in; a game with none moved in is not solo either.
bool IsSoloRun(const GameInstance* game) { return game->playersMovedIn == 1; }

void RemoveClassNear(GameInstance* game, Room* room, int32_t monsterClass) {
    if (room == nullptr) return;
    auto walk = [&](Room* in) {
        for (Unit* unit = in->firstUnit; unit != nullptr;) {
            Unit* next = unit->roomNext;   // the removal request may unlink the unit
            if (unit->type == kUnitMonster && unit->classId == monsterClass) RequestHostRemoval(game, unit);
            unit = next;
        }
    };
    walk(room);
    Room** rooms = nullptr;
    int32_t count = 0;
    // The adjacent list may name the room itself, which is skipped so that no unit gets a second
    // removal request; a null list or a count of 0 ends the work after the first room.
    D2COMMON_GetAdjacentRooms(room, &rooms, &count);
    for (int32_t i = 0; rooms != nullptr && i < count; ++i)
        if (rooms[i] != nullptr && rooms[i] != room) walk(rooms[i]);
}

namespace {

int32_t TreasureClassOf(int32_t k) { return GetMonsterClassOffsetFromTreasureBase(k); }

// A chance of one in 340 - 120 x E, computed unsigned: a bonus above 2 makes
// the divisor huge (the drop practically never comes), and it is never 0.
bool RareBonusChance(Unit* victim, uint8_t bonus) {
    // With E = 1 the divisor is 220 and with E = 2 it is 100; with E = 0 the short-circuit leaves
    // the unit's random number unused.
    return bonus != 0 && NextUnitRandom(victim) % static_cast<uint32_t>(340 - 120 * static_cast<int32_t>(bonus)) == 0;
}

template <size_t N>
void DropHighOneOf(const Death& death, const std::array<uint32_t, N>& codes) {
    // Each code is equally likely: the unit's random number modulo N picks the index, so five
    // codes give an index of 0 to 4.
    DropHigh(death, codes[NextUnitRandom(death.victim) % N]);
}

}   // namespace

// ---- class 789 -----------------------------------------------------------------------

Next RunMinionGuardianRewards(const Death& death) {
    constexpr std::array kRareCodes = {ItemCode("utb "), ItemCode("uhl "), ItemCode("uth "), ItemCode("7qr "),
                                       ItemCode("7bs ")};
    constexpr uint32_t kDcloneTier2Aura = 0x8;
    constexpr uint8_t kTier2Bonus = 2;
    // The portal and the low drop come with every kill; the counters and the tier-2 rewards only
    // when P is a player in a solo run.
    PortalToMeeting(death);
    DropLow(death, ItemCode("cm1 "));
    const uint8_t bonus = death.game->partyLevelBonus;
    if (RareBonusChance(death.victim, bonus)) DropHighOneOf(death, kRareCodes);
    if (death.player == nullptr || !IsSoloRun(death.game)) return Next::kTail;
    Count(death, kSoloDcloneKills);
    // Tier 2 is exactly a party level bonus of 2; a solo kill at any other bonus counts only the
    // solo kill.
    if (bonus == kTier2Bonus) {
        Count(death, kDcloneTier2Kills);
        RewardSoloTier2(death, kEarnedDcloneTier2, kDcloneTier2Aura);
    }
    return Next::kTail;
}

// ---- class 919: a portal to another map level of the tier or the next --------------------

Next RunMapPortalEvent(const Death& death) {
    constexpr uint16_t kResistanceCap = 75;
    constexpr int32_t kPortalClass = 60;
    constexpr int16_t kPortalSound = 2556;
    struct Reach {
        int set, nextSet;   // 0: none
    };
    // A level in set 10 draws from sets 10 and 12, one in set 12 from 12 and 14, one in set 14
    // from 14 alone; only the first matching reach counts, and a level in none of them leaves no
    // candidates.
    constexpr Reach kReaches[] = {{10, 12}, {12, 14}, {14, 0}};
    std::array<int32_t, 32> candidates{};
    size_t count = 0;
    const auto add = [&](int set) {
        // At most 32 levels are taken; any further levels of the sets are dropped.
        for (int32_t level : HeaderSet(set))
            if (count < candidates.size()) candidates[count++] = level;
    };
    for (const Reach& reach : kReaches)
        if (IsInHeaderSet(reach.set, death.level)) {
            add(reach.set);
            if (reach.nextSet != 0) add(reach.nextSet);
            break;
        }
    // Redraws skip L; when no candidate differs from it there is nothing to draw.
    bool other = false;
    for (size_t i = 0; i < count; ++i) other = other || candidates[i] != death.level;
    if (!other) return Next::kTail;
    // The loop ends because at least one candidate differs from L, and count is above 0 here, so
    // the modulo is defined.
    int32_t target = death.level;
    while (target == death.level) target = candidates[static_cast<size_t>(NextRandom()) % count];

    GameInstance* game = death.game;
    // The resistance cap of 75 is appended for the target level before the modifiers are applied,
    // so the new entry is part of what ApplyAreaModifiers sets up.
    AppendAreaModifier(game, AreaModifierTable::C, kResistanceCap, kAreaKindResistanceCap, target);
    ApplyAreaModifiers(game, target, false);
    // The sound comes from the portal; without one there is nothing to hear.
    if (Unit* portal = OpenPortalToLevel(game, death.victim, 0, 0, target, kPortalClass))
        PlaySoundToPlayers(game, kPortalSound, portal, LevelIdOfRoom(D2COMMON_GetUnitRoom(portal)));
    // The event state advances once per drawn target, whether or not the portal itself was made.
    ++game->mapEventState;
    return Next::kTail;
}

// ---- classes 935 and 936: the guardians of the three-stage area ------------------------

namespace {

// Values of the game's special-area stage byte: 5 before either guardian's death, 6 after the
// first, 7 after the second; any other value makes these deaths do nothing.
constexpr uint8_t kGuardiansAwake = 5;
constexpr uint8_t kGuardiansHalf = 6;
constexpr uint8_t kGuardiansDone = 7;

bool IsLivingMonsterOf(const Unit* unit, std::initializer_list<int32_t> classes) {
    if (unit == nullptr || unit->type != kUnitMonster || unit->mode == kMonsterModeDead) return false;
    for (int32_t monsterClass : classes)
        if (unit->classId == monsterClass) return true;
    return false;
}

void StrengthenOtherGuardian(const Death& death) {
    const SkillRecord* skill = GetSkillRecord(kStrengthenSkill);
    if (skill == nullptr) return;
    for (Unit* head : death.game->monsterBuckets) {
        // The state is cast from V onto every living 935 or 936 found at a bucket head, at skill
        // level 1; without the skill record nothing is applied.
        if (!IsLivingMonsterOf(head, {935, 936})) continue;
        ApplySkillRecordState(death.victim, head, kStrengthenSkill, 1, skill);
    }
}

void EndStageGuardians(const Death& death) {
    constexpr std::array kKeyCodes = {ItemCode("rid "), ItemCode("rtp "), ItemCode("rkey")};
    constexpr std::array kRareCodes = {ItemCode("ram "), ItemCode("rar "), ItemCode("rbe ")};
    constexpr uint32_t kRathmaTier2Aura = 0x10;
    constexpr uint8_t kTier2Bonus = 2;
    // Monsters of the listed classes still alive at bucket heads are removed before the portal and
    // the rewards.
    for (Unit* head : death.game->monsterBuckets)
        if (IsLivingMonsterOf(head, {937, 938, 939, 968, 969, 1106, 1107})) RequestHostRemoval(death.game, head);
    PortalToMeeting(death);
    DropLow(death, ItemCode("cwss"));
    const uint8_t bonus = death.game->partyLevelBonus;
    // 50 - 2 x E is 0 or less from E = 25 on: no drop then, and no draw.
    const int32_t keyOdds = 50 - 2 * static_cast<int32_t>(bonus);
    if (keyOdds > 0 && NextUnitRandom(death.victim) % static_cast<uint32_t>(keyOdds) == 0)
        DropHighOneOf(death, kKeyCodes);
    if (RareBonusChance(death.victim, bonus)) DropHighOneOf(death, kRareCodes);
    if (death.player == nullptr || !IsSoloRun(death.game)) return;
    Count(death, kSoloRathmaKills);
    if (bonus == kTier2Bonus) {
        Count(death, kRathmaTier2Kills);
        RewardSoloTier2(death, kEarnedRathmaTier2, kRathmaTier2Aura);
    }
}

}   // namespace

Next RunStageGuardians(const Death& death) {
    // The stage is changed before the work, so each of the two deaths runs only its own branch; a
    // death at stage 7 does nothing.
    uint8_t& stage = death.game->specialAreaStage;
    if (stage == kGuardiansAwake) {
        stage = kGuardiansHalf;
        StrengthenOtherGuardian(death);
    } else if (stage == kGuardiansHalf) {
        stage = kGuardiansDone;
        EndStageGuardians(death);
    }
    return Next::kTail;
}

// ---- classes 989 to 991: the lever puzzle of level 168 ----------------------------------

Next RunLeverPuzzle(const Death& death) {
    constexpr uint32_t kGuardianBits[] = {0x20, 0x40, 0x80};   // 989, 990, 991
    constexpr uint32_t kGuardiansDead = 0x20 | 0x40 | 0x80;
    constexpr uint32_t kLeversPulled = 0x2 | 0x4 | 0x8;
    // Bit 0x100 lies in the byte of the party level bonus: the event word covers it.
    constexpr int32_t kSolved = 0x100;
    constexpr int32_t kChestClass = 592;
    constexpr int32_t kChestTreasure = 948;
    constexpr int32_t kPortalLevel = 168, kPortalX = 20045, kPortalY = 14085;
    GameInstance* game = death.game;
    // Position 0 to 2 is the guardian's place among classes 989 to 991; any other class leaves the
    // event state untouched.
    const int position = death.victim->classId - kMonsterClassFirstLeverGuardian;
    if (position < 0 || position > 2) return Next::kTail;
    game->mapEventState |= static_cast<int32_t>(kGuardianBits[position]);
    const auto state = static_cast<uint32_t>(game->mapEventState);
    // b counts dead guardians and a pulled levers, and the puzzle is solved once at least as many
    // guardians are dead as levers are pulled; b is at least 1 because V's own bit was just set,
    // e.g. levers 0x2 and 0x4 with guardian 0x20 give b = 1 < a = 2 and nothing more happens.
    const int b = std::popcount(state & kGuardiansDead);
    const int a = std::popcount(state & kLeversPulled);
    if (b < a) return Next::kTail;
    game->mapEventState |= kSolved;

    for (Unit* head : game->objectBuckets) {
        if (head == nullptr || head->type != kUnitObject || head->classId != kChestClass) continue;
        // The treasure count grows with b: b = 1 gives 20 to 29, b = 2 gives 32 to 47, b = 3 gives
        // 44 to 65, and the divisor 6b + 4 is never 0; the drop is due next frame, and b uniques
        // of the fixed code follow, at the first matching chest only.
        const int32_t count = NextRandom() % (6 * b + 4) + 12 * b + 8;
        ScheduleTimedTreasureDrop(game, head, game->frame + 1, count, TreasureClassOf(kChestTreasure));
        for (int i = 0; i < b; ++i)
            SpawnItemByCode(game, head, ItemCode("std "), kItemQualityUnique, kDropLevelLow, nullptr, nullptr, 0,
                            kDropCreationKind);
        break;
    }
    // Without a room at the fixed point the host's routine runs next; with a room but no free spot
    // the tail still runs, no portal opens and nothing is counted.
    Room* room = FindRoomAt(game, kPortalX, kPortalY, kPortalLevel);
    if (room == nullptr) return Next::kHost;
    int32_t x = kPortalX, y = kPortalY;
    if (FindFreePositionInRoom(&room, &x, &y, 1) == 0) return Next::kTail;
    OpenPortalToLevel(game, death.victim, x, y, kMeetingLevel, kPortalToMeeting);
    // The kill count needs all three guardians dead and comes only after the portal opened.
    if (b == 3) Count(death, kUberAncientsKills);
    return Next::kTail;
}

// ---- classes 993 to 995: the tainted packs' keys ---------------------------------------

Next RunTaintedPack(const Death& death) {
    constexpr uint32_t kKeyCodes[] = {ItemCode("pk2 "), ItemCode("pk1 "), ItemCode("pk3 ")};   // 993, 994, 995
    constexpr uint32_t kDraws = 2400;
    constexpr int32_t kThresholdBase = 1000;
    constexpr int32_t kKeysToEnd = 6;
    GameInstance* game = death.game;
    // The class position picks the key code: 993 the first entry, 994 the second, 995 the third.
    const int position = death.victim->classId - 993;
    if (position < 0 || position > 2) return Next::kTail;
    const MonsterData* data = MonsterDataOf(death.victim);
    const MonsterClassRecord* record = data != nullptr ? data->classRecord : nullptr;
    // A larger group lowers the odds: a minimum of 3 and a maximum of 5 give 8, so a key drops
    // when the roll of 0 to 2399 is below 125; a group of 0 counts as 1, giving 1000 in 2400.
    int32_t group = record != nullptr ? record->groupMinimum + record->groupMaximum : 0;
    if (group == 0) group = 1;
    if (NextUnitRandom(death.victim) % kDraws < static_cast<uint32_t>(kThresholdBase / group) &&
        DropLow(death, kKeyCodes[position]) != nullptr)
        ++game->mapEventState;
    // The completion check runs on every pack death, so the event ends on the death that brings
    // the state to 6 past kTaintedPacksFirst or on any later one.
    if (game->mapEventState - kTaintedPacksFirst >= kKeysToEnd) CompleteTaintedEvent(game, death.level);
    return Next::kTail;
}

// ---- classes 1060 and 1094: unique items on the boss maps ------------------------------

namespace {

constexpr int32_t kUniqueItemLevel = 99;
constexpr int32_t kUniqueDraws = 20;
constexpr int32_t kUniqueMaxLevel = 99;
constexpr uint32_t kItemFlagCleared = 0x10;
constexpr uint32_t kPlaceMask = 0x805;

enum class Placed { kYes, kSkipped, kFailed };

// A drawn unique record that may drop: enabled, a count of at least 1 and a
// level of 1 to 99; -1 after 20 failed draws or with no uniques at all.
int32_t DrawUnique(const DataTables* tables) {
    // Draws are with replacement, so one index can come up more than once within the 20.
    const int32_t count = tables->uniqueItemCount;
    if (count <= 0) return -1;
    for (int32_t draw = 0; draw < kUniqueDraws; ++draw) {
        const int32_t index = NextRandom() % count;
        const UniqueItemRecord* record = UniqueItemRecordAt(tables, index);
        if (record != nullptr && record->enabled != 0 && record->dropCount >= 1 && record->level >= 1 &&
            record->level <= kUniqueMaxLevel)
            return index;
    }
    return -1;
}

// The unique's item made at V (its game drop flag cleared first), or null.
Unit* MakeUnique(const Death& death, const DataTables* tables, int32_t uniqueIndex) {
    const UniqueItemRecord* record = UniqueItemRecordAt(tables, uniqueIndex);
    if (record == nullptr) return nullptr;
    // The item index comes from the record's code; a negative one returns before the game drop
    // flag is touched.
    const int32_t itemIndex = D2COMMON_Ord10814(record->code);
    if (itemIndex < 0) return nullptr;
    // The flag is cleared only for a record that is about to be made, right before creation.
    ClearGameDropFlag(death.game, uniqueIndex);
    constexpr uint32_t kByRecordValue = 1;
    return MrvnOut_D2GAME_CreateItemByRecord(kUniqueItemLevel, kByRecordValue, 0, death.victim,
                                             static_cast<uint32_t>(itemIndex), death.game, kDropCreationKind,
                                             kItemQualityUnique, 0, 0, 0);
}

// Puts the item on the ground at a free spot near V.
Placed PlaceAtVictim(const Death& death, Unit* item) {
    Room* room = D2COMMON_GetUnitRoom(death.victim);
    int32_t x = 0, y = 0;
    GetUnitPosition(death.victim, &x, &y);
    // No room or a non-positive coordinate skips placing; callers stop only on kFailed, so a
    // skipped item does not end their loop.
    if (room == nullptr || x <= 0 || y <= 0) return Placed::kSkipped;
    // A blocked spot at V is replaced by the nearest free one the host search finds, and only when
    // that search finds none does placing fail; both searches may move the room through the
    // pointer.
    if (IsPositionBlocked(&room, &x, &y, 1, kPlaceMask, false) != 0 &&
        FindNearestFreePosition(&room, &x, &y, 2, kPlaceMask, 7, false) == 0)
        return Placed::kFailed;
    if (FindFreePositionInRoom(&room, &x, &y, 1) == 0) return Placed::kFailed;
    MrvnOut_D2GAME_OffE990(static_cast<uint32_t>(x), room, item, death.game, death.victim, static_cast<uint32_t>(y));
    return Placed::kYes;
}

}   // namespace

Next RunBossMapUniques(const Death& death) {
    constexpr int32_t kGuardMinion = 1057;
    const DataTables* tables = GameDataTables();
    Room* room = D2COMMON_GetUnitRoom(death.victim);
    if (tables == nullptr || room == nullptr) return Next::kHost;
    // Two or three items are drawn; a record that yields no item still uses up its turn.
    const int32_t items = NextRandom() % 2 + 2;
    for (int32_t i = 0; i < items; ++i) {
        const int32_t unique = DrawUnique(tables);
        // A failed draw or placement hands over to the host at once; items already placed stay,
        // and the guard minions are not removed.
        if (unique < 0) return Next::kHost;
        Unit* item = MakeUnique(death, tables, unique);
        if (item == nullptr) continue;
        GiveSocketFillerProperty(item);
        D2COMMON_SetItemFlag(item, kItemFlagCleared, 0);
        if (PlaceAtVictim(death, item) == Placed::kFailed) return Next::kHost;
    }
    // Only after every item went through are the guard minions in V's room and the adjacent rooms
    // removed.
    RemoveClassNear(death.game, room, kGuardMinion);
    return Next::kTail;
}

Next RunBossMapUnique(const Death& death) {
    constexpr int32_t kFirstUnique = 392;
    constexpr int32_t kUniques = 8;
    const DataTables* tables = GameDataTables();
    if (tables == nullptr || D2COMMON_GetUnitRoom(death.victim) == nullptr) return Next::kHost;
    // One of the eight uniques at indices 392 to 399, each equally likely.
    Unit* item = MakeUnique(death, tables, kFirstUnique + NextRandom() % kUniques);
    // No item made still goes on with the tail, unlike a failed placement.
    if (item == nullptr) return Next::kTail;
    D2COMMON_SetItemFlag(item, kItemFlagCleared, 0);
    return PlaceAtVictim(death, item) == Placed::kFailed ? Next::kHost : Next::kTail;
}

}   // namespace mrvn::death
