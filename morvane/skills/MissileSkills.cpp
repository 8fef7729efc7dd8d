// Server do entries that launch missiles along a line or one by one: the wall
// through the target (8), the timed missile (48), the offset, seeded, class
// and weapon missiles (139, 143, 148, 154), the volley (166), the single
// missile (169) and the wall in front of the caster (182); and the hook at
// the host's do-function dispatcher.
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/ClassPredicates.h"
#include "morvane/rules/AnimationFrames.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileSkillParts.h"
#include "morvane/skills/MissileSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

// Both outputs are zeroed first, so a null caster or a caster without a path yields (0, 0).
void CasterPoint(Unit* caster, int32_t* x, int32_t* y) {
    *x = 0, *y = 0;
    if (caster != nullptr && caster->path != nullptr) *x = caster->path->x, *y = caster->path->y;
}

// Returns false before touching the record, so callers that stop on false never launch from a
// half-filled record.
bool VolleyTowardsTarget(GameInstance* game, Unit* caster, int32_t missileClass, int32_t skill, int32_t level,
                         MissileCreateRecord* request) {
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return false;
    *request = CasterMissile(caster, kMissileFlagsVolley, missileClass, skill, level, false);
    CasterPoint(caster, &request->x, &request->y);
    request->targetX = tx;
    request->targetY = ty;
    return true;
}

int32_t ServerMissile(const SkillRecord* record, int index) {
    // Only the low 16 bits are kept, so the result always lies in 0..0xFFFF and can be compared
    // with kNoServerMissile.
    return static_cast<uint16_t>(record->serverMissiles[index]);
}

MissileCreateRecord CasterMissile(Unit* caster, uint32_t flags, int32_t missileClass, int32_t skill, int32_t level,
                                  bool withSource) {
    // The record is value-initialised, so every field not set below, the targets included, starts
    // at zero.
    MissileCreateRecord request{};
    request.flags = flags;
    request.owner = caster;
    if (withSource) request.source = caster;
    request.missileClass = missileClass;
    request.skillId = skill;
    request.skillLevel = level;
    return request;
}

Unit* CreateMissile(GameInstance* game, MissileCreateRecord* request) { return D2GAME_CreateMissile(game, request); }

// Not confirmed against the host: the skill in eax, the caster on the stack.
int32_t SkillSpawnClass(Unit* caster, int32_t skill) {
    return static_cast<int32_t>(MrvnOut_D2GAME_GetSkillSpawnClass(static_cast<uint32_t>(skill), caster));
}

int32_t SkillCalc(Unit* caster, const SkillRecord* record, int n, int32_t skill, int32_t level) {
    // n indexes record->calcs directly; callers pass 0 to 3 for calc 1 to calc 4.
    return CasterCalc(caster, record->calcs[n], skill, level);
}

namespace {

struct ClassOffset {
    int32_t monsterClass;
    int32_t offset;
};
// Four monster classes whose fixed offsets override the monster data's byte.
constexpr ClassOffset kClassOffsets[] = {{968, 0}, {969, 1}, {1106, 2}, {1107, 3}};
constexpr int32_t kItemTypesMissileC[] = {1, 37, 371};
constexpr int32_t kItemTypeMissileB = 36;

}   // namespace

// A player gets 0, and so does a monster without data, even one of a listed class. A listed class
// with data gets its fixed offset, so class 1106 gives 2 whatever its data holds.
int32_t ClassMissileOffset(const Unit* caster) {
    if (caster->type != kUnitMonster) return 0;
    const MonsterData* data = MonsterDataOf(caster);
    if (data == nullptr) return 0;
    for (const ClassOffset& entry : kClassOffsets)
        if (caster->classId == entry.monsterClass) return entry.offset;
    return data->classMissileOffset;
}

// Item types 1, 37 and 371 select C, 36 selects B, and every other type, 2 for example, selects A.
int WeaponMissileIndex(int32_t itemType) {
    if (std::find(std::begin(kItemTypesMissileC), std::end(kItemTypesMissileC), itemType) !=
        std::end(kItemTypesMissileC))
        return kServerMissileC;
    return itemType == kItemTypeMissileB ? kServerMissileB : kServerMissileA;
}

namespace {

// Passed as the owner to D2COMMON_GetUnitSkill.
constexpr int32_t kAnyOwner = -1;
// A record whose do function differs is handed back to the host's entry 143.
constexpr int32_t kSeededDoFunction = 143;
// The only do function that DispatchSkillDoFunction runs itself.
constexpr int32_t kFrontWallDoFunction = 182;
constexpr int32_t kMonsterFrontWallEntry = 19;
constexpr int32_t kWallKeepsFirstMissile = 1;
// Record flag bit that selects the second launch routine for the class missile.
constexpr uint32_t kSecondMissileRoutine = 2;
// Distance added to half the wall's count to place the front wall's centre.
constexpr int32_t kFrontWallReach = 8;

// The host's launch routines take their values in the order their rows
// give; what each answers beyond the values read is the host's.
Unit* LaunchFromSkill(GameInstance* game, int32_t missileClass, Unit* caster, int32_t skill, int32_t level,
                      int32_t last) {
    // Only the last value varies: 0 for the offset and class missiles, 1 for the weapon missile.
    return D2GAME_OffA28F0(game, missileClass, caster, skill, level, 0, 0, 0, 0, last);
}

// ---- 8 ------------------------------------------------------------------------------

// The wall's end flags for the first (L - M) / 2 missiles and past the middle
// M; when M exceeds L the first count is negative and every missile is a
// middle one.
uint32_t WallFlags(int64_t i, int64_t length, int64_t middle) {
    // Computed in 64 bits; integer division puts the odd end missile on the far side. Length 9 and
    // middle 4 give ends 2: end flags for 0 and 1, middle for 2 to 5, and end for 6 to 8.
    const int64_t ends = (length - middle) / 2;
    return i < ends || i >= ends + middle ? kMissileFlagsWallEnd : kMissileFlagsWallMiddle;
}

int32_t MissileWall(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // A caster without a path is refused before it is marked; a caster without a target is marked,
    // and the cast still counts.
    if (caster->path == nullptr) return 0;
    MarkActed(caster);
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 1;
    const int32_t length = SkillCalc(caster, record, 0, skill, level);
    int32_t cx = 0, cy = 0;
    CasterPoint(caster, &cx, &cy);
    // The offset is taken in unsigned arithmetic, so a large difference wraps instead of
    // overflowing a signed value.
    const uint32_t towardsX = static_cast<uint32_t>(tx) - static_cast<uint32_t>(cx);
    const uint32_t towardsY = static_cast<uint32_t>(ty) - static_cast<uint32_t>(cy);
    // Not confirmed against the host: each routine reduces the offset
    // (x, y) to one component of a unit step, x first.
    const auto dx = static_cast<int32_t>(MrvnOut_D2GAME_Off9E490(towardsX, towardsY));
    const auto dy = static_cast<int32_t>(MrvnOut_D2GAME_Off9E450(towardsX, towardsY));
    // Calc 1 is the wall's length, and the wall starts half of it back from the target along the
    // step; with tx 100, dx 1 and length 5, the missiles aim at 98 to 102.
    int64_t x = tx - int64_t{dx} * length / 2, y = ty - int64_t{dy} * length / 2;

    int32_t missileClass = ServerMissile(record, kServerMissileA);
    // Missile B replaces A only when the host's answer for the caster is not 1 and the record
    // names a missile B.
    if (D2COMMON_Off321C0(caster) != kWallKeepsFirstMissile &&
        ServerMissile(record, kServerMissileB) < kNoServerMissile)
        missileClass = ServerMissile(record, kServerMissileB);
    const int32_t calc3 = SkillCalc(caster, record, 2, skill, level);
    // A calc 3 of 0 makes every missile a middle one, since the ends count becomes (length -
    // length) / 2 = 0.
    const int32_t middle = calc3 == 0 ? length : calc3;
    // Calc 4, when nonzero, becomes a damage-percent stat on each created missile.
    const int32_t bonus = SkillCalc(caster, record, 3, skill, level);

    MissileCreateRecord request = CasterMissile(caster, 0, missileClass, skill, level, true);
    // Calc 2 fills the value word shared by every missile.
    request.valueWord = SkillCalc(caster, record, 1, skill, level);
    // x and y advance by one step per missile in 64 bits and are truncated only when stored.
    for (int32_t i = 0; i < length; ++i, x += dx, y += dy) {
        request.flags = WallFlags(i, length, middle);
        request.targetX = static_cast<int32_t>(x);
        request.targetY = static_cast<int32_t>(y);
        Unit* missile = CreateMissile(game, &request);
        if (missile != nullptr && bonus != 0) D2COMMON_AddUnitStat(missile, kStatDamagePercent, bonus, 0);
    }
    return 1;
}

// ---- 48 -----------------------------------------------------------------------------

int32_t TimedMissile(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // The caster must own the skill; the unit skill's target-x field serves as the frame gate
    // below.
    UnitSkill* own = D2COMMON_GetUnitSkill(caster, skill, kAnyOwner);
    if (own == nullptr) return 0;
    const int32_t missileClass = SkillSpawnClass(caster, skill);
    if (missileClass < 0) return 0;
    // The host's interval less one; below 1 (a host value below 2) refuses.
    const int64_t interval = int64_t{static_cast<int32_t>(MrvnOut_D2GAME_Off91240(caster, static_cast<uint32_t>(skill),
                                                                                  static_cast<uint32_t>(level)))} -
                             1;
    if (interval < 1) return 0;
    // Here the caster's acted mark is cleared, where other entries set it.
    ClearActed(caster);
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;

    int32_t result = 0;
    // A missile launches only once the stored frame is below the current one. With frame 1000 and
    // a host value of 5, the interval is 4, the field becomes 1004, and the next launch waits for
    // frame 1005.
    if (static_cast<uint32_t>(D2COMMON_GetSkillTargetX(own)) < game->frame) {
        MissileCreateRecord request = CasterMissile(caster, kMissileFlagsTimed, missileClass, skill, level, true);
        request.targetX = tx;
        request.targetY = ty;
        // The created missile gets the skill's hit bonus as an attack-rating-percent stat.
        if (Unit* missile = CreateMissile(game, &request))
            D2COMMON_AddUnitStat(missile, kStatAttackRatingPercent, D2COMMON_GetSkillHitBonus(caster, skill, level), 0);
        D2COMMON_SetSkillTargetX(own, static_cast<int32_t>(game->frame + static_cast<uint32_t>(interval)));
        result = 1;
    }
    // A channelling caster gets this host call whether or not a missile launched this time.
    if (D2COMMON_GetUnitState(caster, kStateChannelling) != 0) MrvnOut_D2GAME_OffE2480(caster, game, 1);
    return result;
}

// ---- 139 ----------------------------------------------------------------------------

int32_t OffsetMissile(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // Unlike most entries, a spawn class of 0 refuses the cast as well as a negative one.
    const int32_t missileClass = SkillSpawnClass(caster, skill);
    if (missileClass <= 0) return 0;
    // The caster is marked before the target check, so a cast without a target is marked yet
    // returns 0.
    MarkActed(caster);
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;
    // A failed launch refuses the cast; a created missile receives cy - ty and tx - cx through the
    // two host ordinals.
    Unit* missile = LaunchFromSkill(game, missileClass, caster, skill, level, 0);
    if (missile == nullptr) return 0;
    int32_t cx = 0, cy = 0;
    CasterPoint(caster, &cx, &cy);
    // Differences of host positions (16-bit), which cannot overflow.
    D2COMMON_Ord10637(missile, cy - ty);
    D2COMMON_Ord10019(missile, tx - cx);
    return 1;
}

// ---- 143 ----------------------------------------------------------------------------

int32_t SeededMissile(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (record->doFunction != kSeededDoFunction) return CallHostSkillDoEntry(143, game, caster, skill, level);
    // The unit's skill seed is advanced and its low 32 bits copied to seedLow, which the launch
    // then receives.
    AdvanceUnitSkillSeed(caster);
    caster->seedLow = static_cast<uint32_t>(caster->skillSeed);
    int32_t cx = 0, cy = 0;
    CasterPoint(caster, &cx, &cy);
    // The launch gets missile A, the caster's point, the skill, the level and calc 1.
    MrvnOut_D2GAME_Off93D60(0, caster->seedLow, 0, game, caster,
                            static_cast<uint32_t>(ServerMissile(record, kServerMissileA)), static_cast<uint32_t>(cx),
                            static_cast<uint32_t>(cy), static_cast<uint32_t>(skill), static_cast<uint32_t>(level),
                            static_cast<uint32_t>(SkillCalc(caster, record, 0, skill, level)));
    return 1;
}

// ---- 148 ----------------------------------------------------------------------------

int32_t ClassMissile(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (caster->path == nullptr) return 0;
    // The path target is refreshed first, so the read below sees the current target.
    MrvnOut_D2GAME_RefreshPathTarget(caster, game);
    Unit* target = D2COMMON_GetPathTargetUnit(caster->path);
    // No target, or the caster itself as target, refuses the cast.
    if (target == nullptr || target == caster) return 0;
    // The class offset moves missile A (500 with offset 2 gives 502), and the sum must still be a
    // missile id.
    const int32_t id = ServerMissile(record, kServerMissileA) + ClassMissileOffset(caster);
    if (!IsMissileId(id)) return 0;
    MarkActed(caster);
    // Record flag 2 selects the host's second launch routine; otherwise the common launch is used.
    if ((record->flags & kSecondMissileRoutine) != 0) {
        // The routine takes ten values (eax, esi and eight on the stack):
        // the eleventh, a last zero, is not passed, or it would stay on the
        // host's stack.
        MrvnOut_D2GAME_OffA1880(static_cast<uint32_t>(id), 0, caster, game, static_cast<uint32_t>(id),
                                static_cast<uint32_t>(skill), static_cast<uint32_t>(level), 0, 0, 0);
    } else {
        LaunchFromSkill(game, id, caster, skill, level, 0);
    }
    return 1;
}

// ---- 154 ----------------------------------------------------------------------------

// The weapon's missile for a player; 0 without a weapon.
int32_t WeaponMissile(Unit* caster, const SkillRecord* record) {
    // Without a weapon the missile is 0, which WeaponMissileSkill refuses.
    Unit* weapon = D2GAME_Off372C0(caster);
    if (weapon == nullptr) return 0;
    // The host's value for the weapon picks missile A, B or C through WeaponMissileIndex.
    return ServerMissile(record, WeaponMissileIndex(D2COMMON_Ord10321(weapon)));
}

int32_t WeaponMissileSkill(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (D2COMMON_GetUnitSkill(caster, skill, kAnyOwner) == nullptr) return 0;
    int32_t missileClass = 0;
    // Monsters take their skill's missile and players their weapon's; any other unit keeps 0 and
    // is refused.
    if (caster->type == kUnitMonster)
        missileClass = GetMonsterSkillMissile(caster, skill);
    else if (caster->type == kUnitPlayer)
        missileClass = WeaponMissile(caster, record);
    // The host's launch from a skill takes missile ids only.
    if (missileClass == 0 || !IsMissileId(missileClass)) return 0;
    // A failed launch still reports the cast. A created missile gets calc 1 as a damage-percent
    // stat and calc 2 through the host ordinal.
    Unit* missile = LaunchFromSkill(game, missileClass, caster, skill, level, 1);
    if (missile == nullptr) return 1;
    D2COMMON_AddUnitStat(missile, kStatDamagePercent, SkillCalc(caster, record, 0, skill, level), 0);
    D2COMMON_Ord10637(missile, SkillCalc(caster, record, 1, skill, level));
    return 1;
}

// ---- 166 ----------------------------------------------------------------------------

int32_t MissileVolley(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // The caster is marked before any check, so a refused volley still marks it.
    MarkActed(caster);
    const int32_t missileClass = ServerMissile(record, kServerMissileA);
    if (!IsMissileId(missileClass)) return 0;
    // Calc 1 is the missile count; 0 or less launches nothing and still reports the cast.
    const int32_t count = SkillCalc(caster, record, 0, skill, level);
    MissileCreateRecord request{};
    if (!VolleyTowardsTarget(game, caster, missileClass, skill, level, &request)) return 0;
    // The host routine bound at D2GAME_OffB31D0 becomes each missile's callback.
    request.callback = reinterpret_cast<void*>(BoundAddress(acc::D2GAME_OffB31D0));
    for (int32_t i = 0; i < count; ++i) {
        // Each missile gets its own index, 0 to count - 1, as its callback argument.
        request.callbackArgument = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
        CreateMissile(game, &request);
    }
    return 1;
}

// ---- 169 ----------------------------------------------------------------------------

int32_t SingleMissile(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // Needs a path; the missile starts at the caster's point, and its target fields stay zero.
    if (caster->path == nullptr) return 0;
    MissileCreateRecord request =
        CasterMissile(caster, kMissileFlagsSingle, ServerMissile(record, kServerMissileA), skill, level, false);
    CasterPoint(caster, &request.x, &request.y);
    // Unlike the other entries, this one reports success only when the host creates the missile.
    return CreateMissile(game, &request) != nullptr ? 1 : 0;
}

// ---- 182 ----------------------------------------------------------------------------

int32_t FrontWall(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // Monsters go through the host's do-table entry 19, with MrvnEdge_DoFrontWallSkill passed
    // along.
    if (caster->type == kUnitMonster)
        return CallSkillDoTableEntry(kMonsterFrontWallEntry, &MrvnEdge_DoFrontWallSkill, game, caster, skill, level);
    // Any caster that is not a monster needs an active skill.
    if (D2COMMON_GetUnitActiveSkill(caster) == nullptr) return 0;
    const int32_t missileClass = ServerMissile(record, kServerMissileA);
    if (missileClass == kNoServerMissile) return 0;
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;
    // Calc 1 and calc 3 are raised to at least 1, so every accepted cast lays at least one
    // missile.
    const int32_t parameter = std::max(1, SkillCalc(caster, record, 0, skill, level));
    const int32_t count = std::max(1, SkillCalc(caster, record, 2, skill, level));
    int32_t cx = 0, cy = 0;
    CasterPoint(caster, &cx, &cy);
    int32_t mx = tx, my = ty;   // kept when the target is the caster's own point
    // The wall's centre lies count / 2 + 8 from the caster toward the target, so a count of 5 puts
    // it 10 away.
    GetPointAtDistance(cx, cy, tx, ty, &mx, &my, count / 2 + kFrontWallReach);
    int32_t x = 0, y = 0, stepX = 0, stepY = 0;
    // The perpendicular line through that centre gives the first point and the step, walked in 64
    // bits like the finisher wall.
    GetPerpendicularLineStart(cx, cy, mx, my, &x, &y, &stepX, &stepY, count);

    MissileCreateRecord request = CasterMissile(caster, kMissileFlagsFrontWall, missileClass, skill, level, true);
    request.parameter = parameter;
    for (int32_t i = 0; i < count; ++i) {
        request.targetX = static_cast<int32_t>(x + int64_t{stepX} * i);
        request.targetY = static_cast<int32_t>(y + int64_t{stepY} * i);
        CreateMissile(game, &request);
    }
    // Animation events are scanned only after the whole wall has been launched.
    ScanAnimationEvents(game, caster);
    return 1;
}

}   // namespace

// Each do entry passes its body to SkillEntry as a lambda over the caller's values and returns
// SkillEntry's result.
int32_t MRVN_FASTCALL DoMissileWallSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return MissileWall(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoTimedMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // This body ignores the record that SkillEntry supplies, as does the offset missile's.
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return TimedMissile(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoOffsetMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return OffsetMissile(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoSeededMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SeededMissile(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClassMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return ClassMissile(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoWeaponMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord* record) {
        return WeaponMissileSkill(game, caster, record, skill, level);
    });
}

int32_t MRVN_FASTCALL DoMissileVolleySkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return MissileVolley(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoSingleMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SingleMissile(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoFrontWallSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return FrontWall(game, caster, record, skill, level); });
}

}   // namespace mrvn

// A null caster or game, or a skill without an accepted record, gives 0. Only do function 182 is
// run here; everything else goes to the host's routine with all five values, converted to host
// words.
uint32_t MRVN_STDCALL DispatchSkillDoFunction(mrvn::Unit* caster, mrvn::GameInstance* game, uint32_t skill,
                                              uint32_t level, uint32_t fifth) {
    using namespace mrvn;
    if (caster == nullptr || game == nullptr) return 0;
    const SkillRecord* record = AcceptedSkillRecord(static_cast<int32_t>(skill));
    if (record == nullptr) return 0;
    if (record->doFunction == kFrontWallDoFunction)
        return static_cast<uint32_t>(
            DoFrontWallSkill(game, caster, static_cast<int32_t>(skill), static_cast<int32_t>(level)));
    return MrvnOut_D2GAME_Off441C0(mrvn::HostWord(caster), mrvn::HostWord(game), skill, level, fifth);
}
