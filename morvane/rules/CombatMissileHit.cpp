// A missile's side of a hit: its hit flags from its record and the target's
// avoid roll, the skill a player is hit by while the host applies it, its
// pierce count, and the cleared record that some missiles hand the host.
#include <algorithm>
#include <climits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Missile record flag bits: 0x40 adds kHit4 to a landed hit, and 0x80 adds kHit4000 only when 0x40
// is clear. The two kind bits are read from D2COMMON_Ord10623 and each sets its own damage flag.
constexpr uint32_t kMissileAddsHit4 = 0x40;
constexpr uint32_t kMissileAdds4000 = 0x80;
constexpr uint32_t kMissileKindSets20 = 0x1;
constexpr uint32_t kMissileKindSets80 = 0x2;

// The hit flags a landed missile starts with, before the target's avoid roll.
uint32_t MissileHitFlags(const MissileRecord* record, Unit* missile, Unit* target) {
    // Every result starts as landed. An uninterruptible target gets no extra bits and no
    // hit-chance draw, so the missile's seed is left untouched.
    uint32_t flags = kHitLanded;
    if (D2COMMON_GetUnitState(target, kStateUninterruptible) != 0) return flags;
    if ((record->flags & kMissileAddsHit4) != 0) {
        flags |= kHit4;
    } else if ((record->flags & kMissileAdds4000) != 0) {
        flags |= kHit4000;
    }
    // hitChance is a percent tested against one draw of the missile's seed mod 100; with 25, draws
    // ending 0 to 24 add kHit8. A zero chance takes no draw.
    if (record->hitChance != 0 && static_cast<int32_t>(NextUnitRandom(missile) % 100) < record->hitChance)
        flags |= kHit8;
    return flags;
}

}   // namespace

// A null argument, a non-missile or a missile not launched by a unit answers 0 before any host
// call. Otherwise: hit flags, avoid roll, avoid code, hit class, the host's Off770E0, kind flags,
// pierce, pre-apply, and finally the damage hook's answer.
uint32_t ApplyMissileHitFlags(DamageRecord* damage, GameInstance* game, Unit* missile, Unit* target) {
    if (damage == nullptr || game == nullptr || missile == nullptr || target == nullptr) return 0;
    if (missile->type != kUnitMissile || (missile->flags2 & kUnitFlag2LaunchedByUnit) == 0) return 0;
    Unit* owner = FindGameUnit(game, missile->ownerId, missile->ownerType);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (owner == nullptr || record == nullptr) return 0;

    uint32_t flags = damage->hitFlags | MissileHitFlags(record, missile, target);
    uint32_t avoid = RollAvoidOrBlock(damage->physical != 0, owner, target, game, true);
    // An avoided missile that has neither the 0x40 flag nor a hit chance is turned from landed
    // into kHit4000. Its avoid code is dropped, so ApplyAvoidCode then receives 0.
    if (avoid != 0 && (record->flags & kMissileAddsHit4) == 0 && record->hitChance == 0) {
        flags = (flags & ~kHitLanded) | kHit4000;
        avoid = 0;
    }
    damage->hitFlags = ApplyAvoidCode(flags, avoid);

    // Only the host's low four bits are kept and the record's high nibble is preserved. Any
    // nonzero class also sets flag64.
    const int32_t hitClass = D2COMMON_Ord10677(missile) & 0x0F;
    damage->hitClass = (damage->hitClass & 0xF0) | hitClass;
    if (hitClass != 0) damage->flag64 = 1;
    MrvnOut_D2GAME_Off770E0(owner, damage, target);
    const uint32_t kind = D2COMMON_Ord10623(missile);
    if ((kind & kMissileKindSets20) != 0) damage->flags |= kDamageFromMissile20;
    if ((kind & kMissileKindSets80) != 0) damage->flags |= kDamageFromMissile80;
    damage->pierce = D2COMMON_GetUnitStat(missile, kStatMissilePierce, 0);
    // Pre-apply runs only while the hit is still landed. The damage hook runs and answers either
    // way.
    if ((damage->hitFlags & kHitLanded) != 0) MrvnOut_D2GAME_PreApplyDamage(target, game, owner, 1, damage);
    return ApplyDamageHook(target, game, owner, damage);
}

// hittingSkill holds the missile's skill only for the host call and is set back to 0, not to its
// earlier value. Without missile data or player data, the host call runs unmarked.
uint32_t MarkPlayerHitByMissile(uint32_t a, Unit* missile, uint32_t b, Unit* target) {
    const MissileData* data = MissileDataOf(missile);
    PlayerData* player = PlayerDataOf(target);
    if (data == nullptr || player == nullptr) return MrvnOut_D2GAME_Off3AFF0(a, missile, b, target);
    player->hittingSkill = data->skillId;
    const uint32_t result = MrvnOut_D2GAME_Off3AFF0(a, missile, b, target);
    player->hittingSkill = 0;
    return result;
}

// Same marking with kMissileHitSkill; the host words are turned back into pointers for the call.
uint32_t MarkPlayerHitSource(Unit* target, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    PlayerData* player = PlayerDataOf(target);
    if (player != nullptr) player->hittingSkill = kMissileHitSkill;
    const uint32_t result = MrvnOut_D2GAME_PreApplyDamage(target, FromHostWord<GameInstance>(a), FromHostWord<Unit>(b),
                                                          c, FromHostWord<DamageRecord>(d));
    if (player != nullptr) player->hittingSkill = 0;
    return result;
}

// Each pass that goes on spends one pierce and counts one use, with the used count held at
// INT32_MAX. Left 2 and used 0 become 1 and 1, then 0 and 2; the third call stops without touching
// either stat.
uint32_t ResolveMissilePierce(Unit* missile, bool flag) {
    if (missile == nullptr || !flag) return kMissileStops;
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (record == nullptr || (record->flags & kMissilePierces) == 0) return kMissileStops;
    const int32_t left = D2COMMON_GetUnitStat(missile, kStatPiercesLeft, 0);
    if (left == 0) return kMissileStops;
    D2COMMON_SetUnitStat(missile, kStatPiercesLeft, left - 1, 0);
    const int32_t used = D2COMMON_GetUnitStat(missile, kStatPiercesUsed, 0);
    D2COMMON_SetUnitStat(missile, kStatPiercesUsed, used == INT32_MAX ? used : used + 1, 0);
    return kMissileGoesOn;
}

uint32_t MissileHitDamageHook(Unit* unit, uint32_t game, uint32_t value, Unit* missile, uint32_t record) {
    // Words are taken once so every host call below gets the same values back as pointers.
    const uint32_t unitWord = HostWord(unit), missileWord = HostWord(missile);
    // Only a missile hit with value 0 and no record is reconsidered; everything else goes to the
    // host unchanged.
    if (missile == nullptr || missile->type != kUnitMissile || value != 0 || record != 0)
        return MrvnOut_D2GAME_Off37030(FromHostWord<Unit>(unitWord), FromHostWord<GameInstance>(game), value,
                                       FromHostWord<Unit>(missileWord), FromHostWord<DamageRecord>(record));
    const MissileRecord* missileRecord = GetMissileRecord(missile->classId);
    if (missileRecord == nullptr) return 0;
    // The blank record is chosen when the missile record's byte12D is set, or else when its skill
    // has a nonzero sourceDamageWeight. A missile without data keeps the byte12D answer, and a
    // missing skill record answers 0.
    bool cleared = missileRecord->byte12D != 0;
    if (!cleared) {
        if (const MissileData* data = MissileDataOf(missile)) {
            const SkillRecord* skill = GetSkillRecord(data->skillId);
            if (skill == nullptr) return 0;
            cleared = skill->sourceDamageWeight != 0;
        }
    }
    if (!cleared)
        return MrvnOut_D2GAME_Off37030(FromHostWord<Unit>(unitWord), FromHostWord<GameInstance>(game), value,
                                       FromHostWord<Unit>(missileWord), FromHostWord<DamageRecord>(record));
    // A zero-filled record on this frame replaces the host's, with value 0; it lives only for the
    // call.
    DamageRecord blank{};
    return MrvnOut_D2GAME_Off37030(FromHostWord<Unit>(unitWord), FromHostWord<GameInstance>(game), 0,
                                   FromHostWord<Unit>(missileWord), &blank);
}

}   // namespace mrvn

using mrvn::Unit;

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
extern "C" uint32_t MRVN_STDCALL ApplyMissileHitFlags(mrvn::DamageRecord* damage, mrvn::GameInstance* game,
                                                      mrvn::Unit* missile, mrvn::Unit* target) {
    return mrvn::ApplyMissileHitFlags(damage, game, missile, target);
}
extern "C" uint32_t MRVN_STDCALL MarkPlayerHitByMissile(uint32_t a, mrvn::Unit* missile, uint32_t b,
                                                        mrvn::Unit* target) {
    return mrvn::MarkPlayerHitByMissile(a, missile, b, target);
}
extern "C" uint32_t MRVN_STDCALL MarkPlayerHitSource(mrvn::Unit* target, uint32_t a, uint32_t b, uint32_t c,
                                                     uint32_t d) {
    return mrvn::MarkPlayerHitSource(target, a, b, c, d);
}
// The middle value is ignored; any nonzero flag counts as true.
extern "C" uint32_t MRVN_STDCALL ResolveMissilePierce(mrvn::Unit* missile, uint32_t, uint32_t flag) {
    return mrvn::ResolveMissilePierce(missile, flag != 0);
}
extern "C" uint32_t MRVN_STDCALL MissileHitDamageHook(mrvn::Unit* unit, uint32_t game, uint32_t value,
                                                      mrvn::Unit* missile, uint32_t record) {
    return mrvn::MissileHitDamageHook(unit, game, value, missile, record);
}
