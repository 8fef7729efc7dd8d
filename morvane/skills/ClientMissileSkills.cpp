// Client do entries that show missiles one by one: the burst at the target
// position sized by the unit's stacks (8), the seeded missile (83), the class
// and weapon missiles (94, 98), the single missile (105) and the wandering
// missiles (110).
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/ClientSkillParts.h"
#include "morvane/skills/MissileSkillParts.h"
#include "morvane/skills/MissileSkills.h"
#include "morvane/skills/StrikeSkillParts.h"

namespace mrvn {

namespace {

// The do-function number a record must carry for SeededMissile to run its own routine; any other
// record hands the call to the host's entry 83.
constexpr int32_t kSeededClientDoFunction = 83;
// Bit in the record's flags that sends ClassMissile through the host's second missile routine
// instead of LaunchTowardsTarget.
constexpr uint32_t kSecondMissileRoutine = 2;
constexpr int32_t kWeaponAskedWith = 1;
constexpr int32_t kActedFromFrame = 2303;   // the animation frame (8.8) past which the throw counts as done
// Clears the low 8 bits of the 8.8 position, so only whole frames are compared; for example 0x1234
// becomes 0x1200.
constexpr uint32_t kWholeFrames = ~0xFFu;
// Keeps each wandering missile's callback argument in 0 to 63; i = 5 with seedHigh 62 gives 67 &
// 63 = 3, so the sequence wraps.
constexpr uint32_t kWanderIndexMask = 63;

// Every client missile in this file is made through this one call from a filled request record; it
// answers null when nothing was made.
Unit* CreateClientMissile(MissileCreateRecord* request) { return D2CLIENT_CreateClientMissile(request); }

// The client's launch of a missile from the unit towards its target.
Unit* LaunchTowardsTarget(Unit* unit, int32_t missileClass, int32_t skill, int32_t level) {
    // The host routine takes unsigned values, so the signed class, skill and level are
    // reinterpreted bit for bit, with no range check.
    return MrvnOut_D2CLIENT_CreateMissileToTarget(static_cast<uint32_t>(missileClass), static_cast<uint32_t>(skill),
                                                  static_cast<uint32_t>(level), unit);
}

// ---- 8 ------------------------------------------------------------------------------

int32_t StackBurst(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    int32_t x = 0, y = 0;
    // Without a target position nothing is made and 0 goes back before any calc runs.
    if (MrvnOut_D2CLIENT_GetSkillTargetPosition(unit, &x, &y) == 0) return 0;
    // The skill's state stat counts stacks; zero or fewer leaves the value at the aura range calc
    // alone.
    const int32_t stacks = GetSkillStateStatValue(unit, skill);
    // Worked: aura calc 10, calc 1 of 4 and 3 stacks give 10 + 2 * 4 = 18; one stack adds nothing.
    // The sum is held in 64 bits so a large product cannot wrap before SaturatedSum.
    int64_t value = CasterCalc(unit, record->auraRangeCalc, skill, level);
    if (stacks > 0) value += int64_t{stacks - 1} * SkillCalc(unit, record, 0, skill, level);

    // The request starts at the caster for client missile A; its position is then moved to the
    // target point.
    MissileCreateRecord request =
        CasterMissile(unit, kMissileFlagsSingle, ClientMissile(record, kClientMissileA), skill, level, false);
    request.x = x, request.y = y;
    // A failed creation still answers 1: only the target-position check decides the result.
    if (Unit* missile = CreateClientMissile(&request)) {
        D2COMMON_Ord10440(missile, ClientMissile(record, kClientMissileB));
        // Client missile B and the summed value are applied only to a missile that was actually
        // made.
        D2COMMON_Ord10074(missile, SaturatedSum(value));
    }
    return 1;
}

// ---- 83 -----------------------------------------------------------------------------

int32_t SeededMissile(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // Only records of do-function 83 take the path below, so this entry can sit in other slots and
    // keep the host's own behaviour there.
    if (record->clientDoFunction != kSeededClientDoFunction) return CallHostClientSkillDoEntry(83, unit, skill, level);
    // The seed is advanced before its low word is copied, so each cast uses a fresh seed and
    // seedLow matches the value handed to the routine.
    AdvanceUnitSkillSeed(unit);
    unit->seedLow = static_cast<uint32_t>(unit->skillSeed);
    int32_t x = 0, y = 0;
    CasterPoint(unit, &x, &y);
    // The caster's point is the origin, and calc 1 of the record goes last as the routine's final
    // value.
    MrvnOut_D2CLIENT_Off40F00(static_cast<uint32_t>(skill), 0, unit->seedLow, 0, unit,
                              static_cast<uint32_t>(ClientMissile(record, kClientMissileA)), static_cast<uint32_t>(x),
                              static_cast<uint32_t>(y), static_cast<uint32_t>(level),
                              static_cast<uint32_t>(SkillCalc(unit, record, 0, skill, level)));
    return 1;
}

// ---- 94 -----------------------------------------------------------------------------

int32_t ClassMissile(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // The id is server missile A shifted by the unit's class offset; a sum that fails IsMissileId
    // refuses the cast before the unit is marked as acted.
    const int32_t id = ServerMissile(record, kServerMissileA) + ClassMissileOffset(unit);
    if (!IsMissileId(id)) return 0;
    // Marked before either launch, so the unit counts as acted and 1 is returned even when the
    // launch makes nothing.
    MarkActed(unit);
    if ((record->flags & kSecondMissileRoutine) != 0) {
        // Nine values (eax and eight on the stack): a tenth, a last zero,
        // would stay on the host's stack.
        MrvnOut_D2CLIENT_OffB9A80(static_cast<uint32_t>(id), unit, static_cast<uint32_t>(id), 0, 0, 0, 0,
                                  static_cast<uint32_t>(skill), static_cast<uint32_t>(level));
    } else {
        // The launched missile is not used further, so its result is ignored.
        LaunchTowardsTarget(unit, id, skill, level);
    }
    return 1;
}

// ---- 98 -----------------------------------------------------------------------------

int32_t WeaponMissile(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // The unit's weapon is looked up first; without one, or when Ord10711 answers zero, nothing is
    // launched and the unit stays unmarked.
    Unit* weapon = D2COMMON_Ord10641(unit, kWeaponAskedWith);
    // Not confirmed against the host: a weapon passes when the routine answers non-zero.
    if (weapon == nullptr || D2COMMON_Ord10711(weapon) == 0) return 0;
    const int32_t missileClass = ClientMissile(record, WeaponMissileIndex(D2COMMON_Ord10321(weapon)));
    // Only a sequence past kActedFromFrame marks the unit as acted; the launch below happens
    // either way.
    if (static_cast<int32_t>(static_cast<uint32_t>(unit->sequencePosition) & kWholeFrames) > kActedFromFrame)
        MarkActed(unit);
    Unit* missile = LaunchTowardsTarget(unit, missileClass, skill, level);
    if (missile == nullptr) return 0;
    // Calc 2 (index 1) goes to the missile only when one was made; otherwise the entry answers 0.
    D2COMMON_Ord10637(missile, SkillCalc(unit, record, 1, skill, level));
    return 1;
}

// ---- 105 ----------------------------------------------------------------------------

int32_t SingleMissile(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    MissileCreateRecord request =
        CasterMissile(unit, kMissileFlagsSingle, ServerMissile(record, kServerMissileA), skill, level, false);
    CasterPoint(unit, &request.x, &request.y);
    // Unlike 8, the caster's point is kept as the position and server missile A is used, not a
    // client missile.
    return CreateClientMissile(&request) != nullptr ? 1 : 0;
}

// ---- 110 ----------------------------------------------------------------------------

int32_t WanderMissiles(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // Without a path target there is nowhere to aim, so nothing is made and 0 goes back.
    Unit* target = PathTargetOf(unit);
    if (target == nullptr) return 0;
    const int32_t missileClass = ClientMissile(record, kClientMissileA);
    if (!IsMissileId(missileClass)) return 0;
    // A count of zero or less skips the loop yet still answers 1.
    const int32_t count = SkillCalc(unit, record, 1, skill, level);
    // One request serves every missile; only callbackArgument changes between creations, and a
    // failed creation is skipped silently.
    MissileCreateRecord request = CasterMissile(unit, kMissileFlagsVolley, missileClass, skill, level, false);
    CasterPoint(unit, &request.x, &request.y);
    GetUnitPosition(target, &request.targetX, &request.targetY);
    request.callback = reinterpret_cast<void*>(&MrvnEdge_WanderingMissileCallback);
    for (int32_t i = 0; i < count; ++i) {
        // seedHigh shifts where the 0 to 63 sequence starts, so casts with different seeds give
        // their missiles different arguments.
        const uint32_t argument = (static_cast<uint32_t>(i) + unit->seedHigh) & kWanderIndexMask;
        request.callbackArgument = reinterpret_cast<void*>(static_cast<uintptr_t>(argument));
        CreateClientMissile(&request);
    }
    return 1;
}

}   // namespace

// Each entry below has the same shape: ClientSkillEntry answers 0 for a null unit or a skill
// without its record, else the body runs with the accepted record, capturing the arguments by
// reference.
int32_t MRVN_FASTCALL DoClientStackBurstSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return StackBurst(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientSeededMissileSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return SeededMissile(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientClassMissileSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return ClassMissile(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientWeaponMissileSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return WeaponMissile(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientSingleMissileSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return SingleMissile(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientWanderMissilesSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return WanderMissiles(unit, record, skill, level); });
}

}   // namespace mrvn
