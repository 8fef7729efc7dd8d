/*
 * Rules the host calls around a unit's use of a skill. The cooldown rule checks the skill's
 * next-ready frame and sets it again. RunWithPlayerGuardFlag sets a player's guard flag only while
 * the host's refresh routine runs, and the skill-record and stat-read filters consult that flag
 * during it. Follow-ups and skill timers are scheduled before the host's skill-use routine is
 * handed the call. The mode-change rule decides, in a fixed order of checks, whether a mode change
 * goes ahead. The target-point step runs after the host's server or client target lookup. The
 * stdcall functions at the end only forward host entries into namespace mrvn and widen the
 * results.
 */
#include "morvane/rules/SkillUseRules.h"

#include <initializer_list>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

constexpr int32_t kDelayWithoutRecord = 5;
constexpr int32_t kReadyChecked = 1;
constexpr int32_t kReadyCheckedByHost = 2;

// Either of the two low flag bits counts as the skill running.
constexpr uint32_t kSkillRunningFlags = 0x3;
constexpr uint32_t kFirstKeyOfStat359 = 0x1670000;   // stat 359 in the high word, any layer
constexpr uint32_t kLastKeyOfStat359 = 0x167FFFF;

constexpr int kFollowUpSkipSet = 6;
constexpr int kMonsterFollowUpSet = 5;
constexpr uint8_t kFollowUpKind = 10;
constexpr uint8_t kFollowUpKindPaired = 18;
constexpr uint8_t kFollowUpPairedWith = 12;
constexpr int32_t kFollowUpDelayFrames = 5;
constexpr int32_t kSkillFollowUpValue = 14;
constexpr int32_t kMonsterModeFollowUpA = 7;
constexpr int32_t kMonsterModeFollowUpB = 14;
constexpr int32_t kTimerSkillA = 249;
constexpr int32_t kTimerSkillB = 250;
constexpr uint8_t kTimedStateTimerType = 1;

// The follow-up of a skill use, five frames on.
void ScheduleSkillFollowUp(Unit* unit, GameInstance* game) { ScheduleFollowUpHit(unit, game, kFollowUpDelayFrames); }

// True when byte10 is 10, or byte10 is 18 with byte13 equal to 12, and the skill is not in header
// set 6. For example, byte10 18 with byte13 11 gives false.
bool PlayerFollowsUp(const SkillRecord* record, int32_t skillId) {
    const bool kind = record->byte10 == kFollowUpKind ||
                      (record->byte10 == kFollowUpKindPaired && record->byte13 == kFollowUpPairedWith);
    return kind && !IsInHeaderSet(kFollowUpSkipSet, skillId);
}

bool MonsterFollowsUp(const Unit* unit, int32_t skillId) {
    const bool mode = unit->mode == kMonsterModeFollowUpA || unit->mode == kMonsterModeFollowUpB;
    // Set 5 alone is enough for a monster, whatever its mode. Set 6 only vetoes the mode-based
    // case.
    return (mode && !IsInHeaderSet(kFollowUpSkipSet, skillId)) || IsInHeaderSet(kMonsterFollowUpSet, skillId);
}

void SendSkillTimer(Unit* player, const SkillRecord* record, int32_t skillId, int32_t level) {
    // The duration is evaluated from the record's aura length calc at the used level and is sent
    // unsigned with timer type 1.
    const int32_t duration = D2COMMON_EvaluateSkillCalc(player, record->auraLengthCalc, skillId, level);
    SendBuffTimerMsg(PlayerDataOf(player)->client, record->auraState, skillId, level, 0, 0, kTimedStateTimerType,
                     static_cast<uint32_t>(duration));
}

}   // namespace

// ---- the follow-up hit -----------------------------------------------------------------------

bool ScheduleFollowUpHit(Unit* unit, GameInstance* game, int32_t delay) {
    if (game == nullptr || unit == nullptr || unit->path == nullptr || D2COMMON_GetUnitRoom(unit) == nullptr)
        return false;
    const int32_t level = UnitLevelId(unit);
    int32_t x = 0, y = 0;
    GetUnitPosition(unit, &x, &y);
    // No follow-up is scheduled in a town level or inside a town-area rectangle.
    if (IsTownLevel(level) || IsInTownAreaRectangle(level, x, y)) return false;
    Unit* target = D2COMMON_GetPathTargetUnit(unit->path);
    // The event lands `delay` frames after the current one; frame 1000 with a delay of 5 gives
    // 1005. The path's target unit is passed as found.
    return ScheduleDelayedHitFollowUp(game, unit, static_cast<int32_t>(game->frame) + delay, kSkillFollowUpValue,
                                      target) != nullptr;
}

// ---- cooldown -----------------------------------------------------------------------------

int32_t SkillCooldownRuleHook(Unit* unit, GameInstance* game, UnitSkill* skill) {
    if (game == nullptr || skill == nullptr) return 0;
    // A skill without a record falls back to a 5-frame delay.
    int32_t delay = skill->record != nullptr ? skill->record->delay : kDelayWithoutRecord;
    const uint32_t readyAt = static_cast<uint32_t>(D2COMMON_Ord10631(skill));
    // A stored frame of 0 counts as no cooldown. At frame 100 with a ready frame of 120, the rule
    // returns 0 and changes nothing.
    if (readyAt != 0 && game->frame < readyAt) return 0;
    int32_t result = kReadyChecked;
    if (MrvnOut_D2GAME_Off26A30(unit) != 0) {
        result = kReadyCheckedByHost;
        // For example, a delay of 10 at frame 100, with the host check holding outside the
        // town-area levels, sets the ready frame to 111.
        if (!IsUnitInLevelWithTownArea(unit)) ++delay;
    }
    // The next-ready frame is written only on the paths that return 1 or 2.
    D2COMMON_Ord11031(skill, static_cast<int32_t>(game->frame + static_cast<uint32_t>(delay)));
    return result;
}

// ---- the guard flag ------------------------------------------------------------------------

bool IsGuardFlagSet(const Unit* unit) {
    const PlayerData* player = PlayerDataOf(unit);
    return player != nullptr && player->guardFlag != 0;
}

uint32_t RunWithPlayerGuardFlag(Unit* unit) {
    PlayerData* player = PlayerDataOf(unit);
    // Cleared however the host's routine is left.
    struct Guard {
        PlayerData* player;
        ~Guard() {
            if (player != nullptr) player->guardFlag = 0;
        }
    } guard{player};
    if (player != nullptr) player->guardFlag = 1;
    if (unit != nullptr) {
        UnitSkill* skill = D2COMMON_GetUnitSkill(unit, kStoppedUnderGuardSkill, kAnyOwner);
        // Skill 380 is stopped only when its flags show it running, and this happens before the
        // host routine starts.
        if (skill != nullptr && (D2COMMON_GetSkillFlags(skill) & kSkillRunningFlags) != 0)
            MrvnOut_D2GAME_Off28170(skill, kStoppedUnderGuardSkill, unit, 0, 0);
    }
    // The flag is 1 for the whole of this call; FilterSkillRecordUnderGuard and
    // BlockStat359UnderGuard read it from here.
    return MrvnOut_D2GAME_OffD24B0(unit);
}

const SkillRecord* FilterSkillRecordUnderGuard(int32_t skillId, int32_t heldSkillId, Unit* unit) {
    // A unit without player data gets null before the guard is looked at.
    if (PlayerDataOf(unit) == nullptr) return nullptr;
    // Only the skill the host holds is compared. The looked-up skillId can be any skill, and it is
    // refused while the held one is Smite.
    if (IsGuardFlagSet(unit) && heldSkillId == kSmiteSkill) return nullptr;
    return GetSkillRecord(skillId);
}

uint32_t BlockStat359UnderGuard(Unit* unit, uint32_t edi, uint32_t edx, uint32_t packedStat) {
    // A key of 0x1670003 lies inside the range, so a guarded player gets 0 and the host read is
    // skipped.
    if (IsGuardFlagSet(unit) && packedStat >= kFirstKeyOfStat359 && packedStat <= kLastKeyOfStat359) return 0;
    return MrvnOut_D2GAME_Off370E0(unit, edi, edx, packedStat);
}

// ---- follow-ups ------------------------------------------------------------------------------

uint32_t ScheduleSkillUseFollowUps(Unit* unit, GameInstance* game, int32_t skillId, int32_t level, uint32_t a,
                                   uint32_t b, uint32_t c) {
    if (unit != nullptr) {
        const SkillRecord* record = GetSkillRecord(skillId);
        // A skill without a record returns 0, and the host's skill-use routine is not called.
        if (record == nullptr) return 0;
        // Players and monsters are told apart by the presence of player data. A null unit skips
        // straight to the host routine.
        if (PlayerDataOf(unit) != nullptr) {
            if (PlayerFollowsUp(record, skillId)) ScheduleSkillFollowUp(unit, game);
            // Only skills 249 and 250 send the timer message, and it goes after any follow-up has
            // been scheduled.
            if (skillId == kTimerSkillA || skillId == kTimerSkillB) SendSkillTimer(unit, record, skillId, level);
        } else if (unit->type == kUnitMonster && MonsterFollowsUp(unit, skillId)) {
            ScheduleSkillFollowUp(unit, game);
        }
    }
    // The host routine runs after the mod's scheduling and returns its own answer.
    return MrvnOut_D2GAME_OffA19A0(unit, game, static_cast<uint32_t>(skillId), static_cast<uint32_t>(level), a, b, c);
}

// ---- mode changes ------------------------------------------------------------------------------

namespace {

constexpr int32_t kUnitModeDeath = 0;
constexpr int32_t kUnitModeDead = 17;
constexpr int32_t kUnitModeNeutral = 1;
constexpr uint32_t kSkillRecordHoldsMode = 0x80000000;   // bit 7 of the flags' byte +7

bool IsOneOf(int32_t value, std::initializer_list<int32_t> values) {
    for (int32_t v : values)
        if (v == value) return true;
    return false;
}

bool RollKeepsMode(Unit* unit) {
    if (D2COMMON_GetUnitState(unit, kStateRollsMode) == 0) return false;
    StatList* list = D2COMMON_GetStatListByState(unit, kStateRollsMode);
    const int32_t chance = list != nullptr ? D2COMMON_GetStatListStat(list, kStatModeRollChance, 0) : 0;
    // With a chance of 25, a roll of 40 gives false, and the caller then permits the change.
    const auto roll = static_cast<int32_t>(SeedRandomBelow(&unit->seedLow, 100));
    return roll < chance;
}

}   // namespace

int32_t ModeChangeRuleHook(GameInstance* game, Unit* unit, int32_t mode, int32_t flag, int32_t skillId) {
    // The uninterruptible state and the death modes refuse before any skill is looked at.
    if (unit == nullptr || D2COMMON_GetUnitState(unit, kStateUninterruptible) != 0 || unit->mode == kUnitModeDeath ||
        unit->mode == kUnitModeDead)
        return 0;
    // A zero mode or a zero flag allows the change at once.
    if (mode == 0 || flag == 0) return 1;
    const UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || active->record == nullptr) return 1;
    const int32_t activeId = active->record->id;
    const SkillRecord* current = HostSkillRecord(activeId);
    if (current == nullptr) return 1;
    const SkillRecord* next = HostSkillRecord(skillId);
    // For a current doFunction of 19 or 48, the change is allowed only if the next skill's
    // doFunction differs. Going from 19 to 19 gives 0.
    if (next != nullptr && IsOneOf(current->doFunction, {19, 48}))
        return next->doFunction != current->doFunction ? 1 : 0;
    // This is reached when the next record is missing or the skill stays the same; doFunctions 67,
    // 76 and 180 then allow the change.
    if ((next == nullptr || skillId == activeId) && IsOneOf(current->doFunction, {67, 76, 180})) return 1;
    // With the high flag bit set, the change is allowed unless the unit holds the freeing state or
    // the roll keeps the mode; those two cases fall through to the mode checks below.
    if ((current->flags & kSkillRecordHoldsMode) != 0 && D2COMMON_GetUnitState(unit, kStateFreesMode) == 0 &&
        !RollKeepsMode(unit))
        return 1;
    if (unit->mode == kUnitModeNeutral) {
        // A neutral unit triggers the host routine and is then always allowed.
        D2GAME_Off78550(game, unit, 0, 1, 0, 0, 1);
        return 1;
    }
    // Only these modes ask the host whether to allow the change. Every other mode is refused.
    if (IsOneOf(unit->mode, {3, 7, 8, 10, 11, 13, 18})) return MrvnOut_D2GAME_Off77E00(unit, game) != 0 ? 1 : 0;
    return 0;
}

// ---- the target point one step further ------------------------------------------------------------

bool StepTargetPointBeyond(Unit* unit, int32_t* x, int32_t* y) {
    if (unit == nullptr || unit->path == nullptr || x == nullptr || y == nullptr) return false;
    // These checks come before *x and *y are touched, so a false return leaves the point
    // unchanged.
    if (D2COMMON_GetPathTargetUnit(unit->path) == nullptr) return false;
    int32_t unitX = 0, unitY = 0;
    GetUnitPosition(unit, &unitX, &unitY);
    *x += Sign(*x - unitX);
    *y += Sign(*y - unitY);
    // The stepped point becomes the path's target, and only after that is Ord10336 called on the
    // path.
    D2COMMON_SetPathTargetPosition(unit->path, *x, *y);
    D2COMMON_Ord10336(unit->path, 0);
    return true;
}

}   // namespace mrvn

using namespace mrvn;

uint32_t MRVN_STDCALL SkillCooldownRuleHook(mrvn::Unit* unit, mrvn::GameInstance* game, mrvn::UnitSkill* skill) {
    // The mod's 0, 1 or 2 is widened to the host's unsigned word.
    return static_cast<uint32_t>(mrvn::SkillCooldownRuleHook(unit, game, skill));
}

uint32_t MRVN_STDCALL StepPathTowardsTargetServer(mrvn::Unit* unit, int32_t* x, uint32_t game, int32_t* y) {
    // The game arrives as a host word and is converted back to a pointer before the lookup.
    const uint32_t found = MrvnOut_D2GAME_GetSkillTargetXY(unit, x, mrvn::FromHostWord<mrvn::GameInstance>(game), y);
    if (found == 0) return found;
    // When the step does not apply, the host's found value and the host's point pass through
    // untouched.
    return StepTargetPointBeyond(unit, x, y) ? 1 : found;
}

uint32_t MRVN_STDCALL StepPathTowardsTargetClient(mrvn::Unit* unit, int32_t* x, int32_t* y) {
    // The client has no game value, so it uses its own lookup; the step rule is the same.
    const uint32_t found = MrvnOut_D2CLIENT_GetSkillTargetPosition(unit, x, y);
    if (found == 0) return found;
    return StepTargetPointBeyond(unit, x, y) ? 1 : found;
}

uint32_t MRVN_STDCALL RunWithPlayerGuardFlag(mrvn::Unit* unit) { return mrvn::RunWithPlayerGuardFlag(unit); }

const mrvn::SkillRecord* MRVN_STDCALL FilterSkillRecordUnderGuard(int32_t skillId, int32_t heldSkillId,
                                                                  mrvn::Unit* unit) {
    return mrvn::FilterSkillRecordUnderGuard(skillId, heldSkillId, unit);
}

uint32_t MRVN_STDCALL BlockStat359UnderGuard(mrvn::Unit* unit, uint32_t edi, uint32_t edx, uint32_t packedStat) {
    return mrvn::BlockStat359UnderGuard(unit, edi, edx, packedStat);
}

uint32_t MRVN_STDCALL SkipCallWhenFlaggedAC551(const uint32_t* record, uint32_t v1, uint32_t v2, uint32_t v3,
                                               uint32_t v4, uint32_t v5, uint32_t v6) {
    const auto* first = record;
    // A record whose first word is nonzero returns 0 without calling the host routine. A null
    // record still goes through to the host.
    if (first != nullptr && *first != 0) return 0;
    return MrvnOut_D2GAME_Off1E140(mrvn::HostWord(record), v1, v2, v3, v4, v5, v6);
}

uint32_t MRVN_STDCALL ScheduleSkillUseFollowUps(mrvn::Unit* unit, mrvn::GameInstance* game, int32_t skill,
                                                int32_t level, uint32_t a, uint32_t b, uint32_t c) {
    return mrvn::ScheduleSkillUseFollowUps(unit, game, skill, level, a, b, c);
}

uint32_t MRVN_STDCALL ModeChangeRuleHook(mrvn::GameInstance* game, mrvn::Unit* unit, int32_t mode, int32_t flag,
                                         int32_t skill) {
    return static_cast<uint32_t>(mrvn::ModeChangeRuleHook(game, unit, mode, flag, skill));
}
