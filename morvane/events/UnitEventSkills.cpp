// The unit events that use skills: the shared heal, the area damage of skill
// 358 and the chance to cast a packed skill.
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/events/AreaDamageSkill.h"
#include "morvane/events/UnitEventCallbacks.h"
#include "morvane/events/UnitEventParts.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

using unit_events::KeyStat;

constexpr int32_t kShownHeal = 151;
// Target kind 5 in the skill record sends ChanceCastSkill to the path-target branch and is passed
// as 1 in the last argument of OffF14F0.
constexpr int16_t kTargetKindSelf = 5;

bool IsDead(Unit* unit) { return MrvnOut_D2GAME_IsUnitDead(unit) != 0; }

// A player, or a monster whose class lets it be healed in this difficulty.
bool MayBeHealed(GameInstance* game, Unit* unit) {
    // Players may always be healed, and other unit types never; only monsters go on to the class
    // test.
    if (unit->type == kUnitPlayer) return true;
    if (unit->type != kUnitMonster) return false;
    const MonsterData* monster = MonsterDataOf(unit);
    // Difficulty 3 or above is refused before it is used, so perDifficulty is only indexed with 0,
    // 1 or 2.
    if (monster == nullptr || monster->classRecord == nullptr || game->difficulty >= 3) return false;
    return monster->classRecord->perDifficulty[game->difficulty] != 0;
}

void Heal(Unit* unit, int32_t amount) {
    // The host result is read as signed, so ordinal 10689 with 151 runs only when that result is
    // positive; 0 or a negative result shows nothing.
    if (static_cast<int32_t>(MrvnOut_D2GAME_Off4DF20(static_cast<uint32_t>(amount), unit)) > 0)
        D2COMMON_Ord10689(unit, kShownHeal, 0);
}

// The amount is the record's second calc, evaluated on the master (the owner's owner from
// GetOwnerUnit), and the same amount is given to the owner and then to the master. Returns 1 even
// when neither heal took. Returns 0 when the other unit may not be healed, ordinal 10830 on it is
// nonzero, the owner or the master is dead, or there is no record.
int32_t SharedHeal(GameInstance* game, Unit* owner, Unit* other, int32_t skill, int32_t level) {
    const SkillRecord* record = GetSkillRecord(skill);
    if (game == nullptr || owner == nullptr || other == nullptr) return 0;
    if (!MayBeHealed(game, other) || D2COMMON_Ord10830(other) != 0 || IsDead(owner) || record == nullptr) return 0;
    Unit* master = GetOwnerUnit(owner, true);
    if (master == nullptr || IsDead(master)) return 0;
    const int32_t amount = D2COMMON_EvaluateSkillCalc(master, record->calcs[1], skill, level);
    Heal(owner, amount);
    Heal(master, amount);
    return 1;
}

// The key's stat is a percent chance. With chance 30, a random value modulo 100 of 0..29 casts and
// 30..99 does not; a chance of 100 or more always passes. Skill and level are decoded from the
// key's low half before the roll.
int32_t ChanceCastSkill(GameInstance* game, Unit* owner, Unit* other, uint32_t key) {
    if (game == nullptr || owner == nullptr) return 0;
    const int32_t chance = KeyStat(owner, key);
    if (chance <= 0) return 0;
    const DataTables* tables = GameDataTables();
    if (tables == nullptr) return 0;
    const uint32_t parameter = key & 0xFFFF;
    const int32_t skill = SkillOfParameter(tables, parameter);
    const int32_t level = LevelOfParameter(tables, parameter);
    if (NextUnitRandom(owner) % 100 >= static_cast<uint32_t>(chance)) return 0;
    const SkillRecord* record = GetSkillRecord(skill);
    if (record == nullptr) return 0;
    const uint32_t self = record->targetKind == kTargetKindSelf ? 1 : 0;
    // With an other unit and a skill that is not self-targeted, the skill is cast at that unit
    // through OffF17E0, and the call counts as acted.
    if (other != nullptr && self == 0) {
        MrvnOut_D2GAME_OffF17E0(other, owner, static_cast<uint32_t>(skill), static_cast<uint32_t>(level), 0);
        return 1;
    }
    // Otherwise the cast aims at the owner's path target, each coordinate cut to 16 bits. A
    // missing path or the uninterruptible state stops it with 0.
    if (owner->path == nullptr) return 0;
    const uint32_t x = static_cast<uint16_t>(owner->path->targetX);
    const uint32_t y = static_cast<uint16_t>(owner->path->targetY);
    if (D2COMMON_GetUnitState(owner, kStateUninterruptible) != 0) return 0;
    uint32_t out1 = 0, out2 = 0, out3 = 0, out4 = 0;
    if (MrvnOut_D2GAME_OffF14F0(0, owner, game, static_cast<uint32_t>(skill), static_cast<uint32_t>(level), x, y, &out1,
                                &out2, &out3, &out4, self) == 0)
        return 0;
    // When the host's query leaves out3 at 0, both coordinates fall back to the path target, and
    // out4 is replaced along with it.
    if (out3 == 0) {
        out3 = x;
        out4 = y;
    }
    MrvnOut_D2GAME_Off7A440(owner, static_cast<uint32_t>(skill), static_cast<uint32_t>(level), out3, out4, 0);
    return 1;
}

}   // namespace

// Here the key slot carries a plain skill id and the value slot carries the level, unlike the
// packed key that ChanceCastSkillEvent reads.
int32_t MRVN_FASTCALL SharedHealEvent(GameInstance* game, int32_t, Unit* owner, Unit* other, DamageRecord*,
                                      uint32_t skill, int32_t level) {
    return SharedHeal(game, owner, other, static_cast<int32_t>(skill), level);
}

// Key and value are ignored: the area damage always uses kAreaDamageSkill at level 1. The other
// unit must be non-null, although it is not passed on.
int32_t MRVN_FASTCALL AreaDamage358Event(GameInstance* game, int32_t, Unit* owner, Unit* other, DamageRecord*, uint32_t,
                                         int32_t) {
    if (game == nullptr || owner == nullptr || other == nullptr) return 0;
    return DoAreaDamageSkill(game, owner, kAreaDamageSkill, 1);
}

int32_t MRVN_FASTCALL ChanceCastSkillEvent(GameInstance* game, int32_t, Unit* owner, Unit* other, DamageRecord*,
                                           uint32_t key, int32_t) {
    return ChanceCastSkill(game, owner, other, key);
}

}   // namespace mrvn
