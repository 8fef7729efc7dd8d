// Client do entries driven across calls by the unit skill's flag word: the
// charge (97), the repeating strike (112) and the travel (114). They move the
// caster's picture and show the client's rings; the server's pairs decide.
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientMovementSkills.h"
#include "morvane/client/ClientUnits.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/ClientSkillParts.h"
#include "morvane/skills/MissileSkillParts.h"
#include "morvane/skills/MovementParts.h"
#include "morvane/skills/StrikeSkillParts.h"
#include "morvane/skills/StrikeSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

// The client's own speeds, not the server's.
constexpr MovementSpeeds kChargeSpeeds{256, 2560, 41};
// Handed to TakeOffToStoredPoint for the travel's take-off, as kChargeSpeeds is for the charge.
constexpr MovementSpeeds kTravelSpeeds{512, 2816, 80};
// Own source tag for the velocity the client sets; only the text's address
// goes to the host (not confirmed against the host).
constexpr char kVelocitySourceTag[] = "ClientMovementSkills";
// Sent together with kVelocitySourceTag on each take-off.
constexpr int32_t kVelocitySourceLine = 0;

// A bit of the skill flag word. With kMoveUnderWay it marks a charge held in place, and alone it
// sends the charge to HoldCharge.
constexpr uint32_t kChargeHeld = 0x2;
// Used only for class kMonsterClassCharger. A target point at distance 1 gives mode 12, and one at
// distance 2 or more gives mode 10.
constexpr int32_t kChargeNearMode = 12;
constexpr int32_t kChargeFarMode = 10;
constexpr int32_t kChargeNearDistance = 2;

// Flag bits of the strike. kStrikeRepeating marks a pass past the swing, and kStrikeAgain asks for
// one more strike on the next call.
constexpr uint32_t kStrikeRepeating = 1;
constexpr uint32_t kStrikeAgain = 2;
// When the unit's frame action code equals this value, the host's routine takes the call over and
// the entry answers 0.
constexpr int16_t kFrameActionHandedOver = 3;
constexpr int32_t kModeNeutral = 0;
constexpr int32_t kModeStrike = 8;
// Lengths are counted in frames x 256 (the sequence position's high bits are the frame). So 1792
// is 7 frames, 256 is 1 frame and 2048 is 8 frames.
constexpr int32_t kStrikeLength = 1792;
constexpr int32_t kStrikeMissLength = 256;
constexpr int32_t kStrikeSwingPosition = 1792;
constexpr int32_t kStrikeRestartLength = 2048;
// The skill counter is raised only while below this cap: 0 becomes 1, 1 becomes 2, and 2 stays 2.
constexpr int32_t kStrikeCounterCap = 2;
constexpr int32_t kFullAnimationRate = 256;

// Used when the host's Ord10421 answers 0 for the unit.
constexpr int32_t kFramesWithoutAnimation = 15;
constexpr int32_t kPlayerLandingPathType = 7;
constexpr int32_t kOtherLandingValue = 256;
constexpr uint32_t kOtherLandingMask = 0x3C01;
constexpr int32_t kOtherLandingPathType = 2;
constexpr int32_t kLandedMode = 10;
constexpr int32_t kLandedLength = 256;
// A swing position of 1536 is frame 6 reached. SwingCheck then switches to the neutral mode with a
// 7-frame length.
constexpr int32_t kSwingPosition = 1536;
constexpr int32_t kSwingLength = 1792;

// +0x38 without its low byte.
int32_t WholeFrames(const Unit* unit) { return unit->sequencePosition & ~0xFF; }

// The frames of the unit's animation: the host's count when it has one, else 15.
int32_t AnimationFrames(Unit* unit) {
    return D2COMMON_Ord10421(unit) != 0 ? D2COMMON_Ord10577(unit) : kFramesWithoutAnimation;
}

// (frames - the frame reached) x 256.
int32_t RemainingLength(const Unit* unit, int32_t frames) {
    // Frames left, counted from the frame reached. For example, 15 frames at sequence position
    // 0x0A80 (frame 10) give (15 - 10) x 256 = 1280. The product is formed in 64 bits before
    // SaturatedSum narrows it.
    return SaturatedSum((static_cast<int64_t>(frames) - (unit->sequencePosition >> 8)) * 256);
}

void RingOf(Unit* unit, int32_t missile, int32_t calc, int32_t skill, int32_t level, int32_t x, int32_t y) {
    // Nothing is spawned for an id that is not a missile, or when the caster calc answers 0 or
    // less. The host supplies the missile's level value.
    if (!IsMissileId(missile)) return;
    const int32_t count = CasterCalc(unit, calc, skill, level);
    if (count <= 0) return;
    SpawnMissileRingClient(unit, missile, skill, level, D2COMMON_GetMissileLevelValue(missile, level), count, x, y);
}

// ---- 97 ---------------------------------------------------------------------------------

int32_t HoldCharge(Unit* unit, UnitSkill* active) {
    // A unit without a path hands the host the point (0, 0).
    const uint32_t x = unit->path != nullptr ? unit->path->x : 0;
    const uint32_t y = unit->path != nullptr ? unit->path->y : 0;
    MrvnOut_D2CLIENT_OffC6060(x, unit, y);
    // Clears every flag. On the next call Charge finds no flag set and marks the skill done
    // (kMoveDone).
    D2COMMON_SetSkillFlags(active, 0);
    return 1;
}

int32_t Charge(Unit* unit, int32_t skill, int32_t level, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr) return 0;
    const uint32_t flags = D2COMMON_GetSkillFlags(active);
    // Under way, and the host's check answers 0. The charger class is shown near or far, and the
    // charge keeps going (0) unless it is held.
    if ((flags & kMoveUnderWay) != 0 && MrvnOut_D2CLIENT_OffC6AA0(unit, static_cast<uint32_t>(skill), 1) == 0) {
        if (unit->classId == kMonsterClassCharger) {
            const int32_t distance = D2COMMON_GetUnitDistanceToPoint(unit, D2COMMON_GetSkillTargetX(active),
                                                                     D2COMMON_GetSkillTargetY(active));
            D2COMMON_Ord10542(unit, distance < kChargeNearDistance ? kChargeNearMode : kChargeFarMode);
        }
        if ((flags & kChargeHeld) == 0) return 0;
        return HoldCharge(unit, active);
    }
    // Reached when the host's check is nonzero while under way, or when the hold bit is set alone.
    if ((flags & (kMoveUnderWay | kChargeHeld)) != 0) return HoldCharge(unit, active);
    if ((flags & kMoveRequested) != 0) {
        // The host would be handed a null path; refused instead.
        if (unit->path == nullptr) return 0;
        // No stored point answers 1 with nothing started, and no speed answers 0. Only a take-off
        // that started goes on to the host's routine.
        switch (TakeOffToStoredPoint(unit, active, record, skill, level, kChargeSpeeds, kVelocitySourceTag,
                                     kVelocitySourceLine)) {
            case TakeOff::NoPoint: return 1;
            case TakeOff::NoSpeed: return 0;
            case TakeOff::Started: break;
        }
        MrvnOut_D2CLIENT_OffC65B0(static_cast<uint32_t>(skill), unit);
        return 1;
    }
    // No movement flag set: the skill is marked done and the entry answers 1.
    D2COMMON_SetSkillFlags(active, kMoveDone);
    return 1;
}

// ---- 112 --------------------------------------------------------------------------------

bool InReach(Unit* unit, Unit* target) { return target != nullptr && IsInMeleeRangeClient(unit, target) != 0; }

// The stored target comes first. The host is asked to choose only when there is none.
Unit* TargetOrHostChoice(Unit* unit, Unit* stored) { return stored != nullptr ? stored : D2CLIENT_Off2B680(unit); }

// Mode 8 at the strike's length and the attack speed, at most full rate.
void Strike(Unit* unit, int32_t speedUp) {
    D2COMMON_Ord10542(unit, kModeStrike);
    unit->animationLength = kStrikeLength;
    // For example, an attack rate of 200 plus a speed-up of 100 gives 300, which is capped at 256.
    // The cap bounds only the top, so a negative speed-up lowers the rate.
    const int32_t speed =
        SaturatedSum(std::min<int64_t>(kFullAnimationRate, static_cast<int64_t>(GetUnitAttackRate(unit)) + speedUp));
    unit->sequenceRate = speed;
    unit->animationRate = static_cast<int16_t>(speed);
}

int32_t RepeatingStrike(Unit* unit, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return 0;
    const int32_t frames = AnimationFrames(unit);
    // The record's parameter at index 5 is added to the attack rate on every strike.
    const int32_t speedUp = record->parameters[5];
    if (unit->frameActionCode == kFrameActionHandedOver) {
        MrvnOut_D2CLIENT_Off242B0(0, unit, active, static_cast<uint32_t>(unit->mode));
        return 0;
    }
    // Here the target fields hold a stored target's type and id, not coordinates. Only types that
    // IsStoredTargetType accepts are looked up.
    const int32_t type = D2COMMON_GetSkillTargetX(active);
    const int32_t id = D2COMMON_GetSkillTargetY(active);
    Unit* stored =
        IsStoredTargetType(type) ? FindClientUnit(static_cast<uint32_t>(type), static_cast<uint32_t>(id)) : nullptr;
    const uint32_t flags = D2COMMON_GetSkillFlags(active);

    // Without the repeating bit, the flags and the stored target are cleared and the length is set
    // to the frames left. The target's position then goes to the path through Ord10739, and the
    // entry answers 0 when no target is found.
    if ((flags & kStrikeRepeating) == 0) {
        D2COMMON_SetSkillFlags(active, 0);
        D2COMMON_SetSkillTargetX(active, 0);
        D2COMMON_SetSkillTargetY(active, 0);
        unit->animationLength = RemainingLength(unit, frames);
        Unit* target = TargetOrHostChoice(unit, stored);
        if (target == nullptr) return 0;
        int32_t x = 0, y = 0;
        GetUnitPosition(target, &x, &y);
        D2COMMON_Ord10739(unit->path, x, y, 0);
        return 1;
    }
    if (InReach(unit, stored)) {
        // Replaces the whole flag word with kStrikeAgain, which clears the repeating bit.
        D2COMMON_SetSkillFlags(active, kStrikeAgain);
        Strike(unit, speedUp);
        return 1;
    }
    // A strike asked for but the stored target out of reach: the flags are cleared and the host's
    // choice is tried once. On a miss the unit goes neutral, is marked as acted, and waits 1
    // frame.
    if ((flags & kStrikeAgain) != 0) {
        D2COMMON_SetSkillFlags(active, 0);
        if (InReach(unit, TargetOrHostChoice(unit, stored))) {
            Strike(unit, speedUp);
            return 1;
        }
        D2COMMON_Ord10542(unit, kModeNeutral);
        MarkActed(unit);
        unit->animationLength = kStrikeMissLength;
        return 1;
    }
    // For example, sequence position 0x0705 gives 0x0700 = 1792, which is frame 7 reached. The
    // flags become the repeating bit alone, and the unit goes neutral for 8 frames.
    if (WholeFrames(unit) >= kStrikeSwingPosition) {
        D2COMMON_SetSkillFlags(active, kStrikeRepeating);
        D2COMMON_Ord10542(unit, kModeNeutral);
        unit->animationLength = kStrikeRestartLength;
    }
    ClearActed(unit);
    const int32_t counter = D2COMMON_Ord10179(active);
    if (counter < kStrikeCounterCap) D2COMMON_Ord10748(active, counter + 1);
    return 1;
}

// ---- 114 --------------------------------------------------------------------------------

void SwingCheck(Unit* unit) {
    if (WholeFrames(unit) < kSwingPosition) return;
    D2COMMON_Ord10542(unit, kModeNeutral);
    unit->animationLength = kSwingLength;
}

void Land(Unit* unit, int32_t frames, int32_t x, int32_t y) {
    Path* path = unit->path;
    Room* room = D2COMMON_GetUnitRoom(unit);
    // Players take the landing value, mask and path type kept for them; every other unit takes the
    // other set.
    const bool player = unit->type == kUnitPlayer;
    const int32_t value = player ? kPlayerLandingValue : kOtherLandingValue;
    D2COMMON_Ord11073(room, x, y, D2COMMON_Ord10123(unit), value);
    D2COMMON_Ord11056(path, value);
    D2COMMON_SetPathCollisionMask(path, player ? kPlayerLandingMask : kOtherLandingMask);
    D2COMMON_SetPathType(path, player ? kPlayerLandingPathType : kOtherLandingPathType);
    // Overwritten below with 256, as the host's own code does.
    if (!player) unit->animationLength = RemainingLength(unit, frames);
}

int32_t Travel(Unit* unit, int32_t skill, int32_t level, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return 0;
    const int32_t frames = AnimationFrames(unit);
    int32_t startX = 0, startY = 0;
    // The take-off and landing checks start from where the caster stands. The landing point is
    // read from the active skill's target fields.
    CasterPoint(unit, &startX, &startY);
    const int32_t landX = D2COMMON_GetSkillTargetX(active);
    const int32_t landY = D2COMMON_GetSkillTargetY(active);
    const uint32_t flags = D2COMMON_GetSkillFlags(active);

    if ((flags & kMoveUnderWay) != 0) {
        // Not yet within reach of the point: the swing is checked, the acted mark is cleared, a
        // trail of client missile C is fired at the target when the record names a missile, and
        // the entry answers 0.
        const bool there = WithinLandingReach(startX, startY, landX, landY);
        if (!there) {
            SwingCheck(unit);
            ClearActed(unit);
            const int32_t trail = ClientMissile(record, kClientMissileC);
            if (IsMissileId(trail))
                MrvnOut_D2CLIENT_CreateMissileToTarget(static_cast<uint32_t>(trail), static_cast<uint32_t>(skill),
                                                       static_cast<uint32_t>(level), unit);
            return 0;
        }
        // The unit lands where it stands, not at the stored point. The flags are cleared, mode 10
        // is set with a 1-frame length, and the point is read again for the ring of missile B.
        Land(unit, frames, startX, startY);
        D2COMMON_SetSkillFlags(active, 0);
        D2COMMON_Ord10542(unit, kLandedMode);
        MarkActed(unit);
        unit->animationLength = kLandedLength;
        int32_t x = 0, y = 0;
        CasterPoint(unit, &x, &y);
        RingOf(unit, ClientMissile(record, kClientMissileB), record->clientCalcs[1], skill, level, x, y);
        return 1;
    }
    if ((flags & kMoveRequested) != 0) {
        // A zero in either coordinate of the stored point answers 1 and starts nothing.
        if (landX == 0 || landY == 0) return 1;
        SwingCheck(unit);
        ClearActed(unit);
        // Any result other than Started answers 0, and then no ring of missile A is spawned.
        if (TakeOffToStoredPoint(unit, active, record, skill, level, kTravelSpeeds, kVelocitySourceTag,
                                 kVelocitySourceLine) != TakeOff::Started)
            return 0;
        RingOf(unit, ClientMissile(record, kClientMissileA), record->clientCalcs[0], skill, level, startX, startY);
        return 1;
    }
    // No movement flag set: the travel answers 0.
    return 0;
}

}   // namespace

int32_t MRVN_FASTCALL DoClientChargeSkill(Unit* unit, int32_t skill, int32_t level) {
    // ClientSkillEntry supplies the skill's record to the lambda; the lambda's answer becomes the
    // entry's result.
    return ClientSkillEntry(unit, skill, [&](const SkillRecord* record) { return Charge(unit, skill, level, record); });
}

// The level is not used by the repeating strike.
int32_t MRVN_FASTCALL DoClientRepeatingStrikeSkill(Unit* unit, int32_t skill, int32_t) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord* record) { return RepeatingStrike(unit, record); });
}

int32_t MRVN_FASTCALL DoClientTravelSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord* record) { return Travel(unit, skill, level, record); });
}

}   // namespace mrvn
