// The death hook: the prelude (owner, kill count, level, special class, drop
// factor), one rule per row of classes, then the tail of drops in its fixed
// order, and the host's death routine at the end of every path.
#include "morvane/events/MonsterDeath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/events/MapEvents.h"
#include "morvane/events/MonsterDeathParts.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn::death {

namespace {

// Rows with this map type run whatever game->mapType holds. RunClassRow checks for it before it
// compares the game's map type.
constexpr int kAnyMap = -1;

// ---- prelude ------------------------------------------------------------------------

constexpr int16_t kDelayedMonsterSound = 705;
// The callback is scheduled for game->frame + 85, so the delayed monster appears 85 frames after
// the death that scheduled it.
constexpr int32_t kDelayedMonsterFrames = 85;
constexpr uint32_t kTreasureBurstChance = 3;   // one time in three
// The count of the timed treasure drop is NextRandom() % 5 + 20, which gives 20 to 24 drops.
constexpr int32_t kTreasureBurstBase = 20;
constexpr int32_t kTreasureBurstSpread = 5;
// Goes through TreasureClassOf like every other monster number given to the timed treasure drop.
constexpr int32_t kTreasureBurstClass = 949;

// A class in any of these header sets is special. Special kills keep a drop factor of 1, skip the
// follow-up call in RunTail, and get only a one-in-four extra drop roll in MapLevelDrops.
constexpr int kSpecialClassSets[] = {11, 13, 15, 17, 18, 20};

// Stops at the first set that holds the class; the order of the sets does not change the result.
bool IsSpecialClass(int32_t monsterClass) {
    for (int set : kSpecialClassSets)
        if (IsInHeaderSet(set, monsterClass)) return true;
    return false;
}

// Every roll id and treasure monster in this file goes through this mapping before it reaches
// RollSpecialDrop, the timed treasure drop or TreasureClassRecordAt.
int32_t TreasureClassOf(int32_t k) { return GetMonsterClassOffsetFromTreasureBase(k); }

// ---- the rows of classes ---------------------------------------------------------------

// A row's rule gets the position of V's class in the row (0 to 2).
using ClassRule = Next (*)(const Death& death, int position);
// A class given as 0 never matches, because RunClassRow skips the zero padding. A class id of 0
// therefore cannot be put in a row.
struct ClassRow {
    std::array<int16_t, 3> classes;   // 0 where a row has fewer
    int32_t mapType;                  // kAnyMap, or the only map type it runs on
    ClassRule rule;
};

// These return references into the game, so a rule that writes through them changes the state
// every later death and map event sees.
int32_t& EventState(const Death& death) { return death.game->mapEventState; }
uint8_t& Stage(const Death& death) { return death.game->specialAreaStage; }

// Position 0 (class 156) counts Andariel; position 1 (class 211) counts Duriel.
Next CountActBoss12(const Death& death, int position) {
    Count(death, position == 0 ? kAndarielKills : kDurielKills);
    return Next::kTail;
}

// The position picks both the counter and the odds. Class 544 is position 2: it counts Baal and,
// on difficulty 2, drops "dcso" when the victim's draw % 22 is 0. The draw is taken only on
// difficulty 2, because && short-circuits.
Next CountActBoss345(const Death& death, int position) {
    constexpr int kSlots[] = {kMephistoKills, kDiabloKills, kBaalKills};
    constexpr uint32_t kOdds[] = {56, 37, 22};
    constexpr uint8_t kHardest = 2;
    Count(death, kSlots[position]);
    if (death.game->difficulty == kHardest && NextUnitRandom(death.victim) % kOdds[position] == 0)
        DropLow(death, ItemCode("dcso"));
    return Next::kTail;
}

// Each of 704, 705 and 709 sets its own bit in the event state, and the reward runs only while all
// three bits 0x70 are set. Example: 704 then 705 die, giving 0x30, so the tail runs. Then 709
// dies, giving 0x70, so the two items drop and the portal opens.
Next TriadGuardian(const Death& death, int position) {
    constexpr int32_t kBits[] = {0x10, 0x20, 0x40};
    constexpr int32_t kAll = 0x10 | 0x20 | 0x40;
    constexpr int32_t kPortalClass = 60;
    EventState(death) |= kBits[position];
    if ((EventState(death) & kAll) != kAll) return Next::kTail;
    DropLow(death, ItemCode("cm2 "));
    DropLow(death, ItemCode("dcho"));
    Count(death, kUberTristramKills);
    int32_t x = 0, y = 0;
    GetUnitPosition(death.victim, &x, &y);
    // Portal class 60 to kMeetingLevel, opened at the victim's position.
    OpenPortalToLevel(death.game, death.victim, x, y, kMeetingLevel, kPortalClass);
    return Next::kTail;
}

// Minion 706 drops "mbr ", 707 drops "dhn " and 708 drops "bey ", one each, with no chance roll.
Next TriadMinion(const Death& death, int position) {
    constexpr uint32_t kCodes[] = {ItemCode("mbr "), ItemCode("dhn "), ItemCode("bey ")};
    DropLow(death, kCodes[position]);
    return Next::kTail;
}

// Acts only when the victim is the unit stored as the game's guardian. Clearing that slot first
// means a later death of the same class does nothing. The position sets how many barrier slots are
// walked. Slots that are empty or hold a non-object are skipped and left as they are; activated
// ones are cleared.
Next SpecialAreaGuardian(const Death& death, int position) {
    constexpr int kBarriers[] = {kGameBarrierSlots, 2, 1};   // 743, 1104, 1105
    GameInstance* game = death.game;
    if (game->guardian != death.victim) return Next::kTail;
    game->guardian = nullptr;
    for (int i = 0; i < kBarriers[position]; ++i) {
        Unit* barrier = KeptBarrierSlot(game, i);
        if (barrier == nullptr || barrier->type != kUnitObject) continue;
        ActivateObjectDelayed(game, barrier);
        game->barriers[i] = nullptr;
    }
    return Next::kTail;
}

// Returns whatever the minion guardian's rewards decide, so those rewards can end the death before
// the tail.
Next MinionGuardian(const Death& death, int) { return RunMinionGuardianRewards(death); }
// kHost makes RunDeath skip the whole tail. Classes 881 and 1095 get no set drops, bursts, chance
// drops or map drops.
Next StraightToHost(const Death&, int) { return Next::kHost; }

// Runs only while the event state is exactly 1. Any other state, including a state with extra bits
// set, goes to the tail.
Next MapPortalEvent(const Death& death, int) {
    constexpr int32_t kEventRunning = 1;
    return EventState(death) == kEventRunning ? RunMapPortalEvent(death) : Next::kTail;
}

// The way from one stage level to the next: object 585 at a point of the
// earlier level, 587 at preset 0 of the later one, linked one way.
struct StageWay {
    uint8_t stage;   // the stage it moves below-stage games to
    // Object 585 is spawned in fromLevel at (x, y). toLevel gets object 587 at its preset 0.
    int32_t fromLevel, x, y, toLevel;
};
// Stage only rises. A game already at or past way.stage opens nothing. If 933 dies first (stage
// 4), a later death of 934 (stage 2) finds 4 >= 2 and opens no way from 161.
Next OpenStageWay(const Death& death, const StageWay& way) {
    constexpr int32_t kWayIn = 585;
    constexpr int32_t kWayOut = 587;
    constexpr int32_t kLinkOneWay = 1;
    if (Stage(death) >= way.stage) return Next::kTail;
    // Set before spawning, so the same way is never opened twice, even by two deaths of the class.
    Stage(death) = way.stage;
    Unit* in = SpawnUnitAt(death.game, way.fromLevel, way.x, way.y, kWayIn, kUnitObject, true);
    Unit* out = SpawnUnitInLevel(death.game, way.toLevel, 0, kWayOut, 1, 0, 0);
    LinkPortalPair(death.game, in, out, kLinkOneWay);
    return Next::kTail;
}
// Moves the game to stage 4 and links level 162 at (18387, 14667) to level 163.
Next StageWay162(const Death& death, int) { return OpenStageWay(death, {4, 162, 18387, 14667, 163}); }
// Moves the game to stage 2 and links level 161 at (18284, 13759) to level 162.
Next StageWay161(const Death& death, int) { return OpenStageWay(death, {2, 161, 18284, 13759, 162}); }

Next StageGuardians(const Death& death, int) { return RunStageGuardians(death); }

// Tops the monster's drop rolls up to nine; a count read as negative is 0, so
// a death never rolls more than nine times.
Next DropRollsUpToNine(const Death& death, int) {
    constexpr int32_t kRolls = 9;
    MonsterData* data = MonsterDataOf(death.victim);
    // Without monster data or its AI control there is no roll count to read, and no rolls are
    // made.
    if (data == nullptr || data->aiControl == nullptr) return Next::kTail;
    // state14 counts the rolls already made. With 3, six more are made; with 9 or more, none are
    // made.
    const int32_t done = std::max(data->aiControl->state14, 0);
    for (int32_t i = done; i < kRolls; ++i) {
        // Each roll gets a fresh request that holds only the monster.
        MonsterDropRequest request{};
        request.monster = death.victim;
        RunMonsterDropRoll(&request, death.game);
    }
    return Next::kTail;
}

// Masking with 0x110 means the puzzle runs only when bit 0x10 is set and bit 0x100 is clear. State
// 0x13 masks to 0x10 and runs; state 0x111 masks to 0x110 and does not.
Next LeverPuzzle(const Death& death, int) {
    constexpr int32_t kMask = 0x110;
    constexpr int32_t kOpenUnsolved = 0x10;
    return (EventState(death) & kMask) == kOpenUnsolved ? RunLeverPuzzle(death) : Next::kTail;
}

// The pack rule runs on the half-open range of states [kTaintedPacksFirst, kTaintedFinished); the
// finished state itself is outside it.
Next TaintedPack(const Death& death, int) {
    const int32_t state = EventState(death);
    return state >= kTaintedPacksFirst && state < kTaintedFinished ? RunTaintedPack(death) : Next::kTail;
}

// Any stage up to 3 lets the kill count. Setting stage 4 makes later kills of class 1058 go
// straight to the tail.
Next BossMap176(const Death& death, int) {
    constexpr uint8_t kLastStage = 3;
    constexpr uint8_t kDone = 4;
    constexpr int32_t kItemLevel = 99;
    if (Stage(death) > kLastStage) return Next::kTail;
    Count(death, kMapBossKills);
    Stage(death) = kDone;
    PortalToMeeting(death);
    // The first affix set is drawn from header set 32. Both other affix triples stay zero.
    const AffixValues first = {DrawFromHeaderSet(32), 0, 0};
    const AffixValues second = {0, 0, 0};
    SpawnItemByCode(death.game, death.victim, ItemCode("cm3 "), kItemQualityMagic, kItemLevel, &first, &second, 0,
                    kDropCreationKind);
    return Next::kTail;
}

// This rule has no stage guard, so every kill of 1060 counts, opens a portal to the meeting level
// and runs the uniques.
Next BossMap181(const Death& death, int) {
    Count(death, kMapBossKills);
    PortalToMeeting(death);
    return RunBossMapUniques(death);
}

// Only state 2 runs this rule. With no room, the death goes to the host with the state unchanged
// and the tail skipped. Otherwise the sound plays, the state becomes 3, and 1065 minions near the
// room are removed.
Next ShardEvent(const Death& death, int) {
    constexpr int32_t kShardRunning = 2;
    constexpr int32_t kShardDone = 3;
    constexpr int16_t kShardSound = 621;
    constexpr int32_t kShardMinion = 1065;
    if (EventState(death) != kShardRunning) return Next::kTail;
    Room* room = D2COMMON_GetUnitRoom(death.victim);
    if (room == nullptr) return Next::kHost;
    PlaySoundToPlayers(death.game, kShardSound, death.victim, 0);
    EventState(death) = kShardDone;
    RemoveClassNear(death.game, room, kShardMinion);
    return Next::kTail;
}

Next BossMap183(const Death& death, int) {
    Count(death, kMapBossKills);
    PortalToMeeting(death);
    return RunBossMapUnique(death);
}

// Unlike 1094, the side boss opens a portal of class 584 to level 184 at its own position rather
// than to the meeting level.
Next BossMap183Side(const Death& death, int) {
    constexpr int32_t kSideLevel = 184;
    constexpr int32_t kSideLevelPortalClass = 584;
    Count(death, kMapBossKills);
    int32_t x = 0, y = 0;
    GetUnitPosition(death.victim, &x, &y);
    OpenPortalToLevel(death.game, death.victim, x, y, kSideLevel, kSideLevelPortalClass);
    return Next::kTail;
}

// clang-format off
constexpr ClassRow kClassRows[] = {
    {{156, 211},         kAnyMap,                    &CountActBoss12},
    {{242, 243, 544},    kAnyMap,                    &CountActBoss345},
    {{704, 705, 709},    kAnyMap,                    &TriadGuardian},
    {{706, 707, 708},    kAnyMap,                    &TriadMinion},
    {{743, 1104, 1105},  kAnyMap,                    &SpecialAreaGuardian},
    {{789},              kAnyMap,                    &MinionGuardian},
    {{881, 1095},        kAnyMap,                    &StraightToHost},
    {{919},              kMapTypeHorazon,            &MapPortalEvent},
    {{933},              kMapTypeThreeStageArea,     &StageWay162},
    {{934},              kMapTypeThreeStageArea,     &StageWay161},
    {{935, 936},         kMapTypeThreeStageArea,     &StageGuardians},
    {{945},              kAnyMap,                    &DropRollsUpToNine},
    {{989, 990, 991},    kMapTypeSpecialArea168,     &LeverPuzzle},
    {{993, 994, 995},    kMapTypeTainted,            &TaintedPack},
    {{1058},             kMapTypeBossMap176,         &BossMap176},
    {{1060},             kMapTypeBossMap181,         &BossMap181},
    {{1064},             kMapTypeShard,              &ShardEvent},
    {{1094},             kMapTypeBossMap183,         &BossMap183},
    {{1096},             kMapTypeBossMap183,         &BossMap183Side},
};
// clang-format on

Next RunClassRow(const Death& death) {
    const int32_t monsterClass = death.victim->classId;
    // Rows are searched in table order, and the first matching class decides.
    for (const ClassRow& row : kClassRows)
        for (int position = 0; position < static_cast<int>(row.classes.size()); ++position) {
            if (row.classes[position] == 0 || row.classes[position] != monsterClass) continue;
            // A class found on the wrong map type ends the search with kTail; later rows are not
            // tried.
            if (row.mapType != kAnyMap && death.game->mapType != row.mapType) return Next::kTail;
            return row.rule(death, position);
        }
    // A class in no row goes straight to the tail.
    return Next::kTail;
}

// ---- the tail ---------------------------------------------------------------------------

// Set drops: the first row whose header set holds V's class.
struct SetDrop {
    int set;
    int counter;                              // kNoCounter for none
    uint32_t blueOdds, scrollOdds;            // one in n; 0 for none
    int32_t treasureCount, treasureMonster;   // the timed treasure drop; 0 for none
};
// Marks a set row that counts nothing. DropBySet tests for it before calling Count.
constexpr int kNoCounter = -1;
// clang-format off
constexpr SetDrop kSetDrops[] = {
    {11, kMapBossKills,     11, 0,  0,  0},
    {13, kMapBossKills,     25, 15, 0,  0},
    {15, kMapBossKills,     15, 15, 0,  0},
    {17, kDungeonBossKills, 20, 6,  60, 1034},
    {18, kNoCounter,        0,  0,  30, 1033},
};
// clang-format on

void DropBySet(const Death& death) {
    // Only the first set row holding the class acts. Class draws happen only for nonzero odds, so
    // rows consume different numbers of random draws. Row 17 counts dungeon bosses, drops "dcbl"
    // one time in 20 and "scrb" one in 6, and schedules 60 treasure drops of 1034's class from the
    // next frame.
    const int32_t monsterClass = death.victim->classId;
    for (const SetDrop& row : kSetDrops) {
        if (!IsInHeaderSet(row.set, monsterClass)) continue;
        if (row.counter != kNoCounter) Count(death, row.counter);
        if (row.blueOdds != 0 && NextUnitRandom(death.victim) % row.blueOdds == 0) DropLow(death, ItemCode("dcbl"));
        if (row.scrollOdds != 0 && NextUnitRandom(death.victim) % row.scrollOdds == 0) DropLow(death, ItemCode("scrb"));
        if (row.treasureCount != 0)
            ScheduleTimedTreasureDrop(death.game, death.victim, death.game->frame + 1, row.treasureCount,
                                      TreasureClassOf(row.treasureMonster));
        return;
    }
}

// Float to int32 by truncation, saturating (NaN gives 0).
int32_t SaturatingTrunc(float value) {
    // NaN is tested first: comparisons with NaN are false, so it would otherwise fall through to
    // the cast, whose result is undefined for NaN.
    if (std::isnan(value)) return 0;
    // 2147483648.0f is exactly 2^31, the first float past INT32_MAX. Example: 3e9 saturates to
    // INT32_MAX, and -7.9 truncates to -7.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The burst skill of a state V carries: its level and its caster.
struct BurstSource {
    int32_t level;
    Unit* owner;
};
// Needs the state to be set, a stat list for it with a positive skill level, and its owner found
// by id and type. The source is written only when all of these hold.
bool FindBurstSource(const Death& death, int32_t state, BurstSource* source) {
    if (D2COMMON_GetUnitState(death.victim, state) == 0) return false;
    const StatList* list = D2COMMON_GetStatListByState(death.victim, state);
    if (list == nullptr || list->skillLevel <= 0) return false;
    Unit* owner = FindGameUnit(death.game, list->ownerId, list->ownerType);
    if (owner == nullptr) return false;
    *source = {list->skillLevel, owner};
    return true;
}

constexpr int32_t kBurstSkillA = 73;
constexpr int32_t kBurstSkillB = 230;
constexpr uint32_t kBurstDamageWeight = 128;
constexpr int32_t kSkillValueKind = 1;
// The skill record's parameter words used by the bursts: +0x150 and +0x154
// (the ring's counts) and +0x15C (a factor, an integer read as float).
constexpr int kRingCountA = (0x150 - 0x148) / 4;
// The parameters start at +0x148 in 4-byte words: 0x150 is index 2, 0x154 index 3 and 0x15C index
// 5.
constexpr int kRingCountB = (0x154 - 0x148) / 4;
constexpr int kBurstFactor = (0x15C - 0x148) / 4;
// Factors not strictly between 0 and 65536 become 0, which makes the ring's damage 0. A NaN fails
// the test too.
constexpr float kBurstFactorLimit = 65536.0f;
// The factor is divided by 128. A factor of 256 doubles the cold damage.
constexpr float kBurstFactorScale = 128.0f;

// A victim without a path fires nothing. The ring is centred on the victim and cast as the owner,
// at the source's skill level.
void FireRing(const Death& death, const BurstSource& source, int32_t missile, int32_t skill, int32_t levelValue,
              int32_t count, const MissileDamageRecord& ring) {
    if (death.victim->path == nullptr) return;
    int32_t x = 0, y = 0;
    GetUnitPosition(death.victim, &x, &y);
    SpawnMissileRingServer(death.game, source.owner, missile, skill, source.level, levelValue, count, x, y, &ring, true,
                           false);
}

void BurstOfDeathBurstA(const Death& death, const BurstSource& source) {
    const SkillRecord* skill = GetSkillRecord(kBurstSkillA);
    if (skill == nullptr) return;
    const int32_t missile = skill->serverMissiles[0];
    // Burst A uses the skill's first server missile at half its level value.
    const int32_t levelValue = D2COMMON_GetMissileLevelValue(missile, source.level) / 2;
    const int32_t q = D2COMMON_Ord10510(source.owner, kBurstSkillA, source.level, kSkillValueKind);
    DamageRecord damage{};
    damage.hitFlags = 1;
    MrvnOut_D2GAME_PrepareSkillDamage(source.owner, kBurstDamageWeight, &damage, death.game, death.victim);
    MissileDamageRecord ring{};
    // With q = 0, field28 is used as it is. Otherwise it is scaled by poisonLength / q: field28
    // 100, poisonLength 50 and q 25 give 200. Both element bounds get the same amount.
    const int32_t amount = q == 0 ? damage.field28
                                  : SaturatingTrunc(static_cast<float>(damage.field28) *
                                                    (static_cast<float>(damage.poisonLength) / static_cast<float>(q)));
    ring.elementMinimum = amount;
    ring.elementMaximum = amount;
    FireRing(death, source, missile, kBurstSkillA, levelValue, skill->parameters[kRingCountA], ring);
}

void BurstOfDeathBurstB(const Death& death, const BurstSource& source) {
    const SkillRecord* skill = GetSkillRecord(kBurstSkillB);
    if (skill == nullptr) return;
    // Burst B uses the second server missile at its full level value.
    const int32_t missile = skill->serverMissiles[1];
    const int32_t levelValue = D2COMMON_GetMissileLevelValue(missile, source.level);
    const int32_t q = D2COMMON_Ord10510(source.owner, kBurstSkillB, source.level, kSkillValueKind);
    float factor = static_cast<float>(skill->parameters[kBurstFactor]);
    if (!(factor > 0.0f && factor < kBurstFactorLimit)) factor = 0.0f;
    DamageRecord damage{};
    damage.hitFlags = 1;
    MrvnOut_D2GAME_AddSkillDamage(kBurstSkillB, source.owner, &damage, static_cast<uint32_t>(source.level));
    MissileDamageRecord ring{};
    // Example: factor 256 and cold 40 give 256 / 128 * 40 = 80, written to both fields; q goes to
    // field30.
    const int32_t amount = SaturatingTrunc(factor / kBurstFactorScale * static_cast<float>(damage.cold));
    ring.field28 = amount;
    ring.field2C = amount;
    ring.field30 = q;
    FireRing(death, source, missile, kBurstSkillB, levelValue, skill->parameters[kRingCountB], ring);
}

// A takes precedence. B is tried only when A's source is not found, which includes A's state being
// set but without a usable stat list or owner.
void DeathBursts(const Death& death) {
    BurstSource source{};
    if (FindBurstSource(death, kStateDeathBurstA, &source))
        BurstOfDeathBurstA(death, source);
    else if (FindBurstSource(death, kStateDeathBurstB, &source))
        BurstOfDeathBurstB(death, source);
}

// roll is the base id; RunTail adds the game's difficulty to it before rolling.
struct ChanceDrop {
    int32_t roll;
    uint32_t code;
    bool onlyWithUnitCheck;   // D2Common ordinal 10239 of V must hold
};
// clang-format off
constexpr ChanceDrop kChanceDrops[] = {
    {1020, ItemCode("rtmo"), true},
    {996,  ItemCode("lbox"), false},
    {999,  ItemCode("lpp "), false},
    {1002, ItemCode("rkey"), false},
    {1008, ItemCode("rtp "), false},
    {1005, ItemCode("rid "), false},
    {1011, ItemCode("llmr"), false},
    {1014, ItemCode("lsvl"), false},
};
// Only the first token whose header set holds the level is rolled.
struct TierToken {
    int set;
    int32_t roll;
    uint32_t code;
};
constexpr TierToken kTierTokens[] = {
    {10, 1023, ItemCode("ubaa")},
    {12, 1024, ItemCode("ubab")},
    {14, 1025, ItemCode("ubac")},
};
// The game drop flag is cleared before the token item is spawned.
struct MapToken {
    int32_t dropFlag;
    uint32_t code;
};
constexpr MapToken kMapTokens[] = {{432, ItemCode("t51 ")}, {433, ItemCode("t52 ")}, {436, ItemCode("t53 ")}};
// The victim's value of stat is the percent chance, times the drop factor, of dropping monster's
// treasure class.
struct StatTreasure {
    int32_t stat, monster;
};
constexpr StatTreasure kStatTreasures[] = {{494, 980}, {495, 981}, {496, 982}, {497, 983}, {502, 984}, {506, 986}};
// clang-format on

constexpr int kMapTokenSets[] = {11, 13, 15, 17};
constexpr int32_t kMapTokenRollSpecial = 1019;
constexpr int32_t kMapTokenRoll = 1018;
constexpr int32_t kZoneRoll = 1017;
// A monster with this bit in its data flags gets none of MapLevelDrops.
constexpr uint8_t kMonsterNoExtraDrops = 0x10;
// Out of 100, so special classes get their stat-493 roll when r is below 25, a one-in-four chance.
constexpr uint32_t kSpecialDropRollChance = 25;
// Death levels in this header set get one more drop roll on top of the others.
constexpr int kExtraRollSet = 16;

// Rolls the mapped roll id with the death's drop factor and the capped player count; any nonzero
// result counts as a hit.
bool Roll(const Death& death, int32_t roll, int32_t players) {
    return RollSpecialDrop(death.victim, TreasureClassOf(roll), death.dropFactor, players) != 0;
}

void MapLevelDrops(const Death& death, Unit* victim) {
    GameInstance* game = death.game;
    MonsterData* data = MonsterDataOf(victim);
    if (victim->type != kUnitMonster || data == nullptr || (data->flags & kMonsterNoExtraDrops) != 0) return;
    const int32_t itemLevel = CallUnitMethodIfSet(game, victim);
    // Drawn for every qualifying victim, even when unused, so it always advances the victim's
    // random sequence once.
    const uint32_t r = NextUnitRandom(victim) % 100;
    auto* request = reinterpret_cast<MonsterDropRequest*>(death.record);   // V at +4, as the request holds it
    // A positive stat 493 gives non-special classes a sure roll and special ones a one-in-four
    // roll, with one extra draw taken first.
    if (death.stat493 > 0) {
        if (!death.special) {
            RunMonsterDropRoll(request, game);
        } else if (r < kSpecialDropRollChance) {
            NextUnitRandom(victim);
            RunMonsterDropRoll(request, game);
        }
    }
    if (IsInHeaderSet(kExtraRollSet, death.level)) RunMonsterDropRoll(request, game);
    DataTables* tables = GameDataTables();
    for (const StatTreasure& pair : kStatTreasures) {
        // Drawn before the stat check, so each of the six pairs consumes one draw even when it
        // cannot drop.
        const int64_t roll = NextUnitRandom(victim) % 100;
        const int64_t w = D2COMMON_GetUnitStat(victim, pair.stat, 0);
        // Kept in 64 bits for the product. Example: stat value 10 and drop factor 2 drop when the
        // roll is below 20, a 20 percent chance.
        if (w <= 0 || roll >= w * death.dropFactor) continue;
        TreasureClassRecord* record = TreasureClassRecordAt(tables, TreasureClassOf(pair.monster));
        if (record == nullptr) continue;
        D2GAME_DropTreasureClass(tables, game, victim, death.owner, record, 0, itemLevel, 0, nullptr, nullptr, 0);
    }
}

// Steps after the class's rule, in order; kHost when the unit was already
// handed to the host for removal.
Next RunTail(const Death& death) {
    GameInstance* game = death.game;
    Unit* victim = death.victim;
    // Set drops and bursts come first and run even when removal was requested.
    DropBySet(death);
    DeathBursts(death);
    // Needs a positive stat 493, a non-special class, the skip flag clear and an owner.
    if (death.stat493 > 0 && !death.special && (victim->flags & kUnitFlagSkipDeathFollowUp) == 0 &&
        death.owner != nullptr)
        MrvnOut_D2GAME_Off777F0(victim, death.owner, game);
    // Once removal is requested, the remaining drops are skipped and the unit goes to the host.
    if ((victim->flags & kUnitFlagRemovalRequested) != 0) return Next::kHost;

    if (D2COMMON_GetStatListByState(victim, kStateStrengthened) != nullptr) {
        // (draw & 3) + 2 gives 2 to 5 "wss " drops.
        const uint32_t drops = (NextUnitRandom(victim) & 3) + 2;
        for (uint32_t i = 0; i < drops; ++i) DropHigh(death, ItemCode("wss "));
    }

    constexpr int32_t kMostPlayers = 8;
    // More than eight players count as one: 10 players roll as 1, while 5 players roll as 5.
    const int32_t players = game->playerCount > kMostPlayers ? 1 : game->playerCount;
    MrvnOut_D2GAME_OffF2F0(death.owner);

    const int32_t difficulty = game->difficulty;
    for (const ChanceDrop& drop : kChanceDrops) {
        // Only "rtmo" needs the check; the other rolls run on every death that reaches here.
        if (drop.onlyWithUnitCheck && D2COMMON_Ord10239(victim) == 0) continue;
        // On difficulty 2, "lbox" rolls 998 and "rtp " rolls 1010.
        if (Roll(death, drop.roll + difficulty, players)) DropHigh(death, drop.code);
    }
    for (const TierToken& token : kTierTokens) {
        if (!IsInHeaderSet(token.set, death.level)) continue;
        if (Roll(death, token.roll, players)) DropHigh(death, token.code);
        // The break comes after the first matching set whether its roll hit or not.
        break;
    }
    if (IsMapLevel(death.level)) {
        bool tokenClass = false;
        // The || short-circuits, so the sets are no longer tested once one holds the class.
        for (int set : kMapTokenSets) tokenClass = tokenClass || IsInHeaderSet(set, victim->classId);
        if (Roll(death, tokenClass ? kMapTokenRollSpecial : kMapTokenRoll, players)) {
            // The draw % 3 picks one of the three tokens.
            const MapToken& token = kMapTokens[NextUnitRandom(victim) % std::size(kMapTokens)];
            ClearGameDropFlag(game, token.dropFlag);
            SpawnItemByCode(game, victim, token.code, kItemQualityUnique, kDropLevelHigh, nullptr, nullptr, 1,
                            kDropCreationKind);
        }
        MapLevelDrops(death, victim);
    }
    if (IsLevelInGroup(game->corruptedZoneIndex, death.level) && Roll(death, kZoneRoll, players))
        DropHigh(death, ItemCode("wss "));
    // The tail always ends with the unit handed to the host.
    return Next::kHost;
}

void RunDeath(GameInstance* game, DeathRecord* record) {
    // With a null game, record or victim, nothing is counted or dropped; the hook still calls the
    // host.
    if (game == nullptr || record == nullptr || record->victim == nullptr) return;
    Unit* victim = record->victim;
    Death death{};
    death.game = game;
    death.record = record;
    death.victim = victim;
    death.owner = GetOwnerUnit(record->killer, true);
    // player data is filled only when the owner is a player unit.
    death.player = death.owner != nullptr && death.owner->type == kUnitPlayer ? PlayerDataOf(death.owner) : nullptr;

    if (victim->classId == kMonsterClassDelayedDeath) {
        PlaySoundToPlayers(game, kDelayedMonsterSound, victim, 0);
        // The callback runs at frame + 85 with MrvnEdge_SpawnDelayedEventMonster.
        ScheduleUnitEvent(game, victim, kTimedEventCallback, static_cast<int32_t>(game->frame + kDelayedMonsterFrames),
                          &MrvnEdge_SpawnDelayedEventMonster, 0, 0);
    } else if (victim->classId == kMonsterClassTreasureBurst) {
        // A one-in-three draw drops "rtmv". The 20 to 24 timed drops are scheduled every time.
        if (NextUnitRandom(victim) % kTreasureBurstChance == 0) DropHigh(death, ItemCode("rtmv"));
        ScheduleTimedTreasureDrop(game, victim, game->frame + 1,
                                  NextRandom() % kTreasureBurstSpread + kTreasureBurstBase,
                                  TreasureClassOf(kTreasureBurstClass));
    }
    // Counted before level, special class and drop factor are set in death.
    Count(death, kEveryDeath);

    death.level = LevelIdOfRoom(D2COMMON_GetUnitRoom(victim));
    death.special = IsSpecialClass(victim->classId);
    death.stat493 = D2COMMON_GetUnitStat(victim, kStatSpecialDrops, 0);
    // The factor is 2 only for a non-special class with stat 493 at 1 or more; otherwise it is 1.
    death.dropFactor = death.stat493 >= 1 && !death.special ? 2 : 1;

    // The guardian and barrier slots stay as they are (only the special
    // areas' guardians clear theirs, above): the rules that read a slot look
    // at its unit's mode, and a unit that left the game is no unit to them.
    if (RunClassRow(death) == Next::kHost) return;
    // The tail's kHost result needs no handling, because the hook calls the host routine after
    // every path.
    RunTail(death);
}

}   // namespace

}   // namespace mrvn::death

// The rules run inside GuardedStep, and the host routine is called afterwards on every path.
int32_t MRVN_FASTCALL mrvn::MonsterDeathHook(mrvn::GameInstance* game, mrvn::DeathRecord* record) {
    // The death still goes to the host, once: what the mod did stays done.
    mrvn::edge::GuardedStep("MonsterDeathHook: the death rules", [&] { mrvn::death::RunDeath(game, record); });
    // The hook returns whatever the host routine returns.
    return D2GAME_Off76270(game, record);
}
