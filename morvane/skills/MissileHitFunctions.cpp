// The server's missile hit entries: what an impact does, answered with the
// host's result code. A null game or missile answers 0 (none of them acts
// without both); the other missing pieces answer what each function states.
#include <algorithm>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileFunctions.h"

namespace mrvn {

namespace {

// A mode below this count is taken from the record as it is; any other value falls back to
// kDefaultSpawnMode.
constexpr int32_t kSpawnModes = 16;
constexpr int32_t kDefaultSpawnMode = 1;
// These bits are ORed into the flags of the monster that RingAndSpawn spawns.
constexpr uint32_t kRingSpawnMonsterFlags = 0x4020010;
// The unit filter handed to the radius walk that Bounce uses to pick its next target.
constexpr uint32_t kBounceSearchFilter = 0x8A783;
// Handed, with -1 and the missile, to D2GAME_Off39B40 when the rolled heal is not positive.
constexpr int32_t kHealEventA = 21, kHealEventB = 22;
// The rolled heal is multiplied by this before it is added to the life stat: a roll of 5 adds
// 1280.
constexpr int32_t kLifeScale = 256;
// The flags word of a MissileCreateRecord: 33 for a bounced missile, 34 for missiles made from a
// hit.
constexpr uint32_t kCreateBounce = 33;
constexpr uint32_t kCreateFromMissile = 34;
// Passed as the last value to the position check that EightBurst runs before it fires.
constexpr int32_t kPositionCheckSizeMask = 4;

// The record's server hit parameters. Callers use indexes 0 to 2, and the comments below number
// them the same way.
int32_t ParameterOf(const MissileRecord* record, int n) { return record->serverHitParameters[n]; }

// Spawns the monster in the missile's room at the missile's position. A null result is handled by
// each caller.
Unit* SpawnMonsterAt(GameInstance* game, Unit* missile, int32_t monsterClass, int32_t mode) {
    int32_t x = 0, y = 0;
    GetUnitPosition(missile, &x, &y);
    return MrvnOut_D2GAME_SpawnMonster(static_cast<uint32_t>(monsterClass), D2COMMON_GetUnitRoom(missile), game,
                                       static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(mode));
}

// A missile request from another missile: {flags, owner, source = the missile,
// class, start = the missile's position, skill, level}.
MissileCreateRecord FromMissile(uint32_t flags, Unit* owner, Unit* missile, int32_t missileClass, int32_t skill,
                                int32_t level) {
    // Value-initialised, so the target fields stay zero until the caller sets them.
    MissileCreateRecord request{};
    request.flags = flags;
    request.owner = owner;
    request.source = missile;
    request.missileClass = missileClass;
    GetUnitPosition(missile, &request.x, &request.y);
    request.skillId = skill;
    request.skillLevel = level;
    return request;
}

// ---- 6 -------------------------------------------------------------------------------

int32_t SpawnMonster(GameInstance* game, Unit* missile, Unit* target) {
    // With no target, no missile data or no accepted skill, the hit is answered as done without a
    // spawn. Only a missing missile record answers none.
    const MissileData* data = MissileDataOf(missile);
    if (target == nullptr || data == nullptr) return kMissileHitDone;
    if (AcceptedSkillRecord(data->skillId) == nullptr) return kMissileHitDone;
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (record == nullptr) return kMissileHitNone;
    const int32_t monsterClass = ParameterOf(record, 0);
    // Only -1 is named as none; any other negative class is no monster either.
    if (monsterClass <= kNoMonsterClass) return kMissileHitDone;
    // The mode is read as unsigned, so a negative value also fails the bound: -1 becomes
    // 0xFFFFFFFF and the spawn uses mode 1.
    const uint32_t mode = static_cast<uint32_t>(ParameterOf(record, 1));
    Unit* monster = SpawnMonsterAt(game, missile, monsterClass,
                                   mode < kSpawnModes ? static_cast<int32_t>(mode) : kDefaultSpawnMode);
    // Parameter 2 adds flag bits to the spawned monster. A negative value is ignored, so the sign
    // bit is never set this way.
    if (monster != nullptr && ParameterOf(record, 2) >= 0)
        monster->flags |= static_cast<uint32_t>(ParameterOf(record, 2));
    return kMissileHitDone;
}

// ---- 7 -------------------------------------------------------------------------------

bool IsAlly(GameInstance* game, const MissileRecord* record, Unit* target, Unit* owner, Unit* master, int32_t skill) {
    // A target in a level with a town area, or a record whose parameter 0 is 0, is never an ally.
    // Otherwise either host check on (target, skill, owner) is enough, and failing both, the
    // target must share a party with the owner's master.
    if (IsUnitInLevelWithTownArea(target) || ParameterOf(record, 0) == 0) return false;
    if (MrvnOut_D2GAME_OffE0210(target, static_cast<uint32_t>(skill), owner) != 0) return true;
    if (MrvnOut_D2GAME_OffE0660(target, game, owner, static_cast<uint32_t>(skill)) != 0) return true;
    return master != nullptr && MrvnOut_D2GAME_GetUnitPartyId(master) == MrvnOut_D2GAME_GetUnitPartyId(target);
}

// Picks the result for a target that is not healed. A player answers 4 when parameter 1 is nonzero
// and goes-on otherwise. A unit that is neither a player nor a monster answers 4. A monster
// answers goes-on when parameter 1 is 0. With parameter 1 equal to 2, it answers goes-on when
// Ord10255 is nonzero; with any other value it answers goes-on when Ord10239 is nonzero.
int32_t NotAllyResult(const MissileRecord* record, Unit* target) {
    const int32_t parameter2 = ParameterOf(record, 1);
    if (target->type == kUnitPlayer) return parameter2 != 0 ? kMissileHitResult4 : kMissileHitGoesOn;
    if (target->type != kUnitMonster) return kMissileHitResult4;
    if (parameter2 == 0) return kMissileHitGoesOn;
    if (parameter2 == 2) return D2COMMON_Ord10255(target) != 0 ? kMissileHitGoesOn : kMissileHitResult4;
    return D2COMMON_Ord10239(target) != 0 ? kMissileHitGoesOn : kMissileHitResult4;
}

void Heal(Unit* missile, const MissileRecord* record, Unit* target, Unit* owner, const SkillRecord* skillRecord,
          int32_t skill, int32_t level) {
    const int64_t c2 = D2COMMON_EvaluateSkillCalc(owner, skillRecord->clientCalcs[1], skill, level);
    const int64_t c3 = D2COMMON_EvaluateSkillCalc(owner, skillRecord->clientCalcs[2], skill, level);
    // The span is at least 1, so the modulo below never divides by zero. With c2 = 10 and c3 = 20,
    // the roll is 10 to 19 and the amount is 2560 to 4864. When c3 is not above c2, the roll is
    // always c2.
    const uint64_t span = static_cast<uint64_t>(std::max(c3, c2 + 1) - c2);   // 1 or more
    int64_t amount = (c2 + static_cast<int64_t>(NextUnitRandom(missile) % span)) * kLifeScale;
    // A non-positive amount is replaced by the host's value, taken as an int32 and not scaled.
    if (amount <= 0)
        amount =
            static_cast<int32_t>(MrvnOut_D2GAME_Off39B40(kHealEventA, static_cast<uint32_t>(-1), missile, kHealEventB));
    // The sum is made in 64 bits, capped at the Ord10913 value of the target, and then saturated
    // into int32 before it is stored.
    const int64_t life = static_cast<int64_t>(D2COMMON_GetUnitStat(target, kStatLife, 0)) + amount;
    D2COMMON_SetUnitStat(target, kStatLife, SaturatedInt32(std::min<int64_t>(D2COMMON_Ord10913(target), life)), 0);
    // The overlay is started only when the record names one.
    if (record->progressOverlay != 0) D2COMMON_Ord10689(target, record->progressOverlay, 0);
}

// Missing missile data, skill record, owner or missile record answers done without healing. The
// master is the owner's own owner, looked up with the true flag.
int32_t HealAlly(GameInstance* game, Unit* missile, Unit* target) {
    const MissileData* data = MissileDataOf(missile);
    if (data == nullptr) return kMissileHitDone;
    const int32_t skill = data->skillId, level = data->skillLevel;
    const SkillRecord* skillRecord = AcceptedSkillRecord(skill);
    Unit* owner = GetOwnerUnit(missile, false);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (skillRecord == nullptr || owner == nullptr || record == nullptr) return kMissileHitDone;
    Unit* master = GetOwnerUnit(owner, true);
    if (!IsAlly(game, record, target, owner, master, skill)) return NotAllyResult(record, target);
    Heal(missile, record, target, owner, skillRecord, skill, level);
    return kMissileHitHealed;
}

// ---- 30 ------------------------------------------------------------------------------

int32_t Bounce(GameInstance* game, Unit* missile, Unit* target) {
    const MissileData* data = MissileDataOf(missile);
    if (target == nullptr || data == nullptr) return kMissileHitDone;
    const int32_t skill = data->skillId, level = data->skillLevel;
    const DataTables* tables = GameDataTables();
    // The skill index is checked against the table count before any record lookup. A record that
    // is still missing afterwards stops the missile.
    if (tables == nullptr || skill < 0 || skill >= tables->skillCount) return kMissileHitDone;
    Unit* owner = GetOwnerUnit(missile, false);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (owner == nullptr || record == nullptr) return kMissileHitDone;
    const SkillRecord* skillRecord = GetSkillRecord(skill);
    if (skillRecord == nullptr) return kMissileHitStops;
    const int32_t bounces = D2COMMON_Ord11018(missile);
    // A count of 1 or less ends the chain here without a new missile.
    if (bounces <= 1) return kMissileHitStops;

    // A positive parameter 0 is the search radius. Otherwise the skill's aura range calc gives it.
    const int32_t radius = ParameterOf(record, 0) >= 1
                               ? ParameterOf(record, 0)
                               : D2COMMON_EvaluateSkillCalc(owner, skillRecord->auraRangeCalc, skill, level);
    BounceSearch search{};
    // bestValue starts at -1, and the unit just hit is entered in both excluded fields so the
    // callback passes over it.
    search.bestValue = -1;
    search.excludedId = target->unitId;
    search.excludedIdAgain = target->unitId;
    int32_t x = 0, y = 0;
    GetUnitPosition(missile, &x, &y);
    MrvnOut_D2GAME_ForEachUnitInRadius(
        game, owner, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(radius),
        kBounceSearchFilter, FromHostWord<void>(static_cast<uint32_t>(BoundAddress(acc::D2GAME_Off9ED70))), &search, 0);
    // The best candidate wins. The second best is used only when no best was found, and landing
    // back on the unit just hit also stops.
    Unit* chosen = search.best != nullptr ? search.best : search.secondBest;
    if (chosen == nullptr || chosen == target) return kMissileHitStops;

    // No source: the new missile starts at the old one's position.
    MissileCreateRecord request = FromMissile(kCreateBounce, owner, missile, missile->classId, skill, level);
    // The source is cleared, so the new missile starts from the copied position of the old one.
    request.source = nullptr;
    request.target = chosen;
    GetUnitPosition(chosen, &request.targetX, &request.targetY);
    Unit* next = D2GAME_CreateMissile(game, &request);
    // Calc 0 is added to the damage percent of the missile that hit. The sum is made in 64 bits
    // and saturated into int32.
    const int64_t gained = static_cast<int64_t>(D2COMMON_GetUnitStat(missile, kStatDamagePercent, 0)) +
                           D2COMMON_EvaluateSkillCalc(owner, skillRecord->calcs[0], skill, level);
    D2COMMON_SetUnitStat(missile, kStatDamagePercent, SaturatedInt32(gained), 0);
    // The new missile gets the count minus one, so a count of 3 hands on 2. Whatever happens, the
    // hit answers stops.
    if (next != nullptr) D2COMMON_Ord10637(next, bounces - 1);
    return kMissileHitStops;
}

// ---- 50 ------------------------------------------------------------------------------

int32_t Aura(GameInstance* game, Unit* missile, Unit* target) {
    if (target == nullptr) return kMissileHitNone;
    Unit* owner = GetOwnerUnit(missile, false);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    if (owner == nullptr || record == nullptr || data == nullptr) return kMissileHitNone;
    // The difference is taken in 64 bits so a large parameter cannot wrap. With an Ord10534 value
    // of 100 and parameter 0 equal to 10, the aura applies only while Ord10985 is below 90.
    const int64_t end = static_cast<int64_t>(MissileOrdinal10534(missile)) - ParameterOf(record, 0);
    if (D2COMMON_Ord10985(missile) >= end) return kMissileHitNone;
    // The aura is the skill named by the missile record, at the level carried in the missile's
    // data.
    ApplySkillAuraToTarget(game, owner, target, record->skill, data->skillLevel, 0, true);
    return kMissileHitGoesOn;
}

// ---- 52 ------------------------------------------------------------------------------

int32_t EightBurst(GameInstance* game, Unit* missile, Unit* target) {
    // The unit hit is the third value: with one the burst does not happen.
    if (target != nullptr) return kMissileHitGoesOn;
    const int32_t n = D2COMMON_Ord10737(missile);
    // The burst needs Ord10737 above 1 and Ord10130 at least that high. Otherwise the hit answers
    // none.
    if (n <= 1 || D2COMMON_Ord10130(missile) < n) return kMissileHitNone;
    Unit* owner = GetOwnerUnit(missile, false);
    if (owner == nullptr) return kMissileHitNone;
    // A missile without a path answers done, unlike the other missing pieces, which answer none.
    if (missile->path == nullptr) return kMissileHitDone;
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    if (record == nullptr || data == nullptr) return kMissileHitNone;
    const int32_t x = missile->path->x, y = missile->path->y;
    // The position is checked with the path's size plus one. A failing check fires nothing.
    if (D2COMMON_Ord10573(D2COMMON_GetUnitRoom(missile), x, y, missile->path->sizeValue + 1, kPositionCheckSizeMask) ==
        0)
        return kMissileHitNone;
    // Every missile of the burst is sub-missile 0 of the record, with the skill and level of the
    // missile's data.
    MissileCreateRecord request = FromMissile(kCreateFromMissile, owner, missile, record->serverHitSubMissiles[0],
                                              data->skillId, data->skillLevel);
    const int32_t* directionX = CellTarget<int32_t>(D2GAME_DirectionVectorX);
    const int32_t* directionY = CellTarget<int32_t>(D2GAME_DirectionVectorY);
    for (int32_t direction : kEightBurstDirections) {
        // The target fields take the direction table's vector values, not a map position.
        // Directions 8 to 56 in steps of 8, then 0, give eight missiles.
        request.targetX = directionX[direction];
        request.targetY = directionY[direction];
        D2GAME_CreateMissile(game, &request);
    }
    // The result is none whether or not the missiles were created.
    return kMissileHitNone;
}

// ---- 60 ------------------------------------------------------------------------------

int32_t RingAndSpawn(GameInstance* game, Unit* missile, Unit* target) {
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    // The owner is looked up in the game by the id and type stored on the missile, not through
    // GetOwnerUnit.
    Unit* owner = FindGameUnit(game, missile->ownerId, missile->ownerType);
    if (record == nullptr || data == nullptr || owner == nullptr) return kMissileHitNone;
    const int32_t skill = record->skill;
    // The missile's level plus parameter 1 is summed in 64 bits and saturated: a level of 5 and a
    // parameter of 3 give 8.
    const int32_t level = SaturatedInt32(static_cast<int64_t>(data->skillLevel) + ParameterOf(record, 1));
    MissileCreateRecord request =
        FromMissile(kCreateFromMissile, owner, missile, record->serverHitSubMissiles[0], skill, level);
    // Sub-missile 0 starts at the missile's position. The ring below uses sub-missile 1, parameter
    // 0 and that same position.
    D2GAME_CreateMissile(game, &request);
    const int32_t ring = record->serverHitSubMissiles[1];
    SpawnMissileRingServer(game, owner, ring, skill, level, D2COMMON_GetMissileLevelValue(ring, level),
                           ParameterOf(record, 0), request.x, request.y, nullptr, false, false);
    // A positive parameter 2 is the class of a monster spawned at the missile. That monster gets
    // kRingSpawnMonsterFlags.
    if (ParameterOf(record, 2) > 0)
        if (Unit* monster = SpawnMonsterAt(game, missile, ParameterOf(record, 2), kDefaultSpawnMode))
            monster->flags |= kRingSpawnMonsterFlags;
    // A hit on a unit answers stops, and a hit on nothing answers done.
    return target != nullptr ? kMissileHitStops : kMissileHitDone;
}

// ---- 61 ------------------------------------------------------------------------------

int32_t NoneIfNegative(int32_t id) { return id < 0 ? -1 : id; }

int32_t State(GameInstance* game, Unit* missile, Unit* target) {
    if (target == nullptr) return kMissileHitNone;
    Unit* owner = GetOwnerUnit(missile, false);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    if (owner == nullptr || record == nullptr || data == nullptr) return kMissileHitNone;
    // Parameter 0 is the state id. A negative one answers done without applying anything.
    if (ParameterOf(record, 0) < 0) return kMissileHitDone;
    SkillStateParams parameters{};
    parameters.skillId = record->skill;
    parameters.skillLevel = data->skillLevel;
    parameters.duration = ParameterOf(record, 1);
    parameters.stateId = ParameterOf(record, 0);
    // A negative stat id from parameter 2 is stored as -1.
    parameters.statId = NoneIfNegative(ParameterOf(record, 2));
    parameters.statValue = record->clientHitParameters[0];
    // Every further stat id starts at -1, and only the first is then filled from the client hit
    // parameters.
    for (int i = 0; i < kFurtherSkillStats; ++i) parameters.furtherStatIds[i] = -1;
    parameters.furtherStatIds[0] = NoneIfNegative(record->clientHitParameters[1]);
    parameters.furtherStatValues[0] = record->clientHitParameters[2];
    SkillStateCall call{};
    call.game = game;
    call.caster = owner;
    // The count field is set to kSkillStateCallCount for the one target handed below.
    call.field08 = kSkillStateCallCount;
    call.parameters = &parameters;
    ApplySkillStateToTarget(&call, target);
    // The record's end-on-hit switch decides between stops and goes-on.
    return record->hitEndsMissile != 0 ? kMissileHitStops : kMissileHitGoesOn;
}

// A null game or missile is refused before anything is touched.
template <class F>
int32_t HitEntry(GameInstance* game, Unit* missile, F body) {
    // Runs the body only when the game and the missile are both present. Otherwise none is
    // returned and nothing is touched.
    if (game == nullptr || missile == nullptr) return kMissileHitNone;
    return body();
}

}   // namespace

int32_t MRVN_FASTCALL MissileHitSpawnMonster(GameInstance* game, Unit* missile, Unit* target) {
    return HitEntry(game, missile, [&] { return SpawnMonster(game, missile, target); });
}

int32_t MRVN_FASTCALL MissileHitHealAlly(GameInstance* game, Unit* missile, Unit* target) {
    // The target is checked before the game and missile, so a heal with no unit hit answers none
    // even when the game is null.
    if (target == nullptr) return kMissileHitNone;
    return HitEntry(game, missile, [&] { return HealAlly(game, missile, target); });
}

int32_t MRVN_FASTCALL MissileHitBounce(GameInstance* game, Unit* missile, Unit* target) {
    return HitEntry(game, missile, [&] { return Bounce(game, missile, target); });
}

int32_t MRVN_FASTCALL MissileHitAura(GameInstance* game, Unit* missile, Unit* target) {
    return HitEntry(game, missile, [&] { return Aura(game, missile, target); });
}

int32_t MRVN_FASTCALL MissileHitEightBurst(GameInstance* game, Unit* missile, Unit* target) {
    // The burst fires only on a hit with no unit. A hit on a unit answers goes-on.
    return HitEntry(game, missile, [&] { return EightBurst(game, missile, target); });
}

int32_t MRVN_FASTCALL MissileHitRingAndSpawn(GameInstance* game, Unit* missile, Unit* target) {
    return HitEntry(game, missile, [&] { return RingAndSpawn(game, missile, target); });
}

int32_t MRVN_FASTCALL MissileHitState(GameInstance* game, Unit* missile, Unit* target) {
    return HitEntry(game, missile, [&] { return State(game, missile, target); });
}

}   // namespace mrvn
