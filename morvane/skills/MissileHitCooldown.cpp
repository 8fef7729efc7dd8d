// The per-target hit cooldown of missiles: after a hit, a timed event on the
// target tagged with who launched the missile and its class keeps missiles
// of the same tags from hitting that target again until the event ends.
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/skills/MissileFunctions.h"

namespace mrvn {

namespace {

struct CooldownTags {
    int32_t owner;
    int32_t missileClass;
};

// A player's missiles are told apart by owner and class; everyone else's
// share -1 / -1. Flag 0x80000 (missiles of a ring) drops the owner's tag.
CooldownTags TagsOf(const Unit* missile, const Unit* owner) {
    const bool player = owner->type == kUnitPlayer;
    const bool ownerCounts = player && (missile->flags2 & kUnitFlag2MissileOwnerTag) == 0;
    return {ownerCounts ? owner->unitId : kNoCooldownTag, player ? missile->classId : kNoCooldownTag};
}

void Start(Unit* missile, Unit* target) {
    if (missile == nullptr || target == nullptr || missile->game == nullptr) return;
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (record == nullptr || record->hitCooldownSwitch == 0 || record->hitCooldownFrames == 0) return;
    const Unit* owner = GetOwnerUnit(missile, true);
    if (owner == nullptr) return;
    const CooldownTags tags = TagsOf(missile, owner);
    GameInstance* game = missile->game;
    ScheduleUnitEvent(game, target, kTimedEventHitCooldown,
                      static_cast<int32_t>(game->frame + record->hitCooldownFrames), nullptr, tags.owner,
                      tags.missileClass);
}

bool Has(Unit* target, Unit* missile) {
    if (target == nullptr || missile == nullptr) return false;
    const Unit* owner = GetOwnerUnit(missile, true);
    if (owner == nullptr) return false;
    const CooldownTags tags = TagsOf(missile, owner);
    for (const TimedEvent* event = target->timedEvents; event != nullptr; event = event->next)
        if (event->kind == kTimedEventHitCooldown && event->parameter1 == tags.owner &&
            event->parameter2 == tags.missileClass)
            return true;
    return false;
}

Unit* UnitAt(uint32_t word) { return reinterpret_cast<Unit*>(static_cast<uintptr_t>(word)); }

}   // namespace

}   // namespace mrvn

uint32_t MRVN_STDCALL mrvn::HasMissileHitCooldown(uint32_t target, uint32_t missile) {
    return mrvn::Has(mrvn::UnitAt(target), mrvn::UnitAt(missile)) ? 1 : 0;
}

void MRVN_STDCALL mrvn::StartMissileHitCooldown(uint32_t missile, uint32_t target) {
    mrvn::Start(mrvn::UnitAt(missile), mrvn::UnitAt(target));
}
