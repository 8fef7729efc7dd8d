// The turn functions of the AI table rows 6 to 61: what each does for the
// monsters it recognises. m is the monster, t the context's target.
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

// Mode values compared against m->mode in row 6; 1 is also passed as the spawn mode of row 25's
// summon and as the walking mode of row 51's summons.
constexpr int32_t kModeStanding = 0;
constexpr int32_t kModeWalking = 1;

// ---- row 6: a monster that drops as it is hurt and steps around when stuck ----------

constexpr int32_t kDropRollsAtNoLife = 10;
// Row 6 steps around its target only once state1C, the count of turns it has stood at the same
// spot, exceeds this, that is on the third such turn.
constexpr int32_t kStuckTurns = 2;
constexpr int32_t kStuckStepDistance = 10;
constexpr int32_t kStuckStepMode = 4;
constexpr int32_t kWanderValue = 4;
constexpr int32_t kIdleWanderValue = 10;
constexpr int32_t kIdleFrames = 10;

// Rounds a tenth upward for positive values and toward zero for negative ones, which is a ceiling
// in both cases: 45 gives 5, 41 gives 5, 40 gives 4, -15 gives -1.
int32_t CeilTenth(int32_t value) { return value >= 0 ? (value + 9) / 10 : -(-value / 10); }
// Moves one axis by step toward a goal; an equal coordinate also counts as below the goal and
// moves upward.
int32_t StepToward(int32_t from, int32_t to, int32_t step) { return from <= to ? from + step : from - step; }

// Needs word 0x84 of the record to be exactly 1 and a control block, whose state14, state18 and
// state1C carry the drop count, the last position product and the stuck count from turn to turn.
AiTurn Row6(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (AiWord<0x84>(record) != 1 || control == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;

    const int32_t life = D2COMMON_GetUnitLifePercent(m);
    // Drop rolls allowed so far are 10 minus the life tenth, rounded up: at 100% none, at 45%
    // five, at 0% ten. One roll per turn at most, counted in state14, so a monster hurt to 45%
    // with two rolls made rolls on this turn and the next two.
    if (control->state14 < kDropRollsAtNoLife - CeilTenth(life)) {
        control->state14 += 1;
        MonsterDropRequest request{};
        request.monster = m;
        RunMonsterDropRoll(&request, game);
    }
    if (m->mode != kModeStanding && m->mode != kMonsterModeDead) HasUnitEventOfKind2(game, m, true);

    // Only a walking monster with a target, and both with paths, takes the stuck check; the other
    // cases fall to the idle and wander branches below.
    if (m->mode == kModeWalking && t != nullptr && m->path != nullptr && t->path != nullptr) {
        int32_t mx = 0, my = 0, tx = 0, ty = 0;
        GetUnitPosition(m, &mx, &my);
        GetUnitPosition(t, &tx, &ty);
        // The product as the host's 32-bit multiply gives it.
        const auto where = static_cast<int32_t>(static_cast<uint32_t>(mx) * static_cast<uint32_t>(my));
        // The position product matching last turn's value counts as not having moved since then.
        if (where == control->state18) {
            // After the stuck count passes 2, and with the target under 10 away, the skill in slot
            // 0 is aimed 2 to 4 tiles past the monster toward the target on each axis: at mx 100,
            // tx 90 and a step of 3 the point's x is 97.
            if (control->state1C > kStuckTurns && context->distance < kStuckStepDistance) {
                const auto step = static_cast<int32_t>(2 + NextUnitRandom(m) % 3);
                UseSlotSkillAt(game, m, record, 0, StepToward(mx, tx, step), StepToward(my, ty, step), kStuckStepMode);
                control->state1C = 0;
                return AiTurn::kDone;
            }
            // Stuck but not yet for long enough, or too far away: the count grows and the monster
            // wanders with value 4.
            control->state1C += 1;
            MrvnOut_D2GAME_OffF29B0(kWanderValue, game, m);
            return AiTurn::kDone;
        }
        // Moved since last turn: the new product is kept and the stuck count restarts, so only
        // consecutive unmoved turns add up.
        control->state18 = where;
        control->state1C = 0;
        MrvnOut_D2GAME_OffF2D80(t, game, m, 7, 0);
        if (NextUnitRandom(m) % 2 == 0) MrvnOut_D2GAME_OffF29B0(kWanderValue, game, m);
        return AiTurn::kDone;
    }
    // A walking monster with no target wanders with the larger value on one turn in three.
    if (m->mode == kModeWalking && t == nullptr && NextUnitRandom(m) % 3 == 0) {
        MrvnOut_D2GAME_OffF29B0(kIdleWanderValue, game, m);
        return AiTurn::kDone;
    }
    // Every other case, including standing, dead, or a target or path missing, idles for 10
    // frames.
    IdleFor(game, m, kIdleFrames);
    return AiTurn::kDone;
}

// ---- row 7: class 1103 -------------------------------------------------------------------

AiTurn Row7(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Class 1103 only.
    if (m->classId != 1103 || context == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    // While state 13 is off the monster uses slot 0 on every turn, before any random choice.
    if (D2COMMON_GetUnitState(m, kState13) == 0) {
        UseSlotSkill(game, m, record, 0, t);
        return AiTurn::kDone;
    }
    // One draw of the shared random, not the monster's own, decides: below 20 a skill (slot 1 when
    // the target is nearer than 20, else slot 2), otherwise 80% of turns idle for twice the AI
    // delay.
    const int r = NextRandom() % 100;
    if (context->distance < 20 && r < 20) {
        UseSlotSkill(game, m, record, 1, t);
    } else if (r < 20) {
        UseSlotSkill(game, m, record, 2, t);
    } else {
        IdleFor(game, m, 2 * AiDelay(record));
        return AiTurn::kHandOver;   // the host's function runs as well
    }
    return AiTurn::kDone;
}

// ---- row 22: class 1104 with a target ----------------------------------------------------

AiTurn Row22(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Class 1104 with a target; its four outcomes are 30% slot 0, 30% slot 2, 30% slot 3 and 10%
    // slot 1 at a point.
    if (m->classId != 1104 || context == nullptr || context->target == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    const uint32_t r = NextUnitRandom(m) % 100;
    if (r < 30) {
        UseSlotSkill(game, m, record, 0, t);
    } else if (r < 60) {
        UseSlotSkill(game, m, record, 2, t);
    } else if (r < 90) {
        UseSlotSkill(game, m, record, 3, t);
    } else {
        // The point lies from -20 to 19 tiles off the monster's own position on each axis, and
        // slot 1 is used there in that slot's own mode.
        int32_t x = 0, y = 0;
        GetUnitPosition(m, &x, &y);
        x += NextRandom() % 40 - 20;
        y += NextRandom() % 40 - 20;
        UseSlotSkillAt(game, m, record, 1, x, y, record->skillModes[1]);
    }
    return AiTurn::kDone;
}

// ---- row 25: a boss that calls for help, its guardian and two skills -----------------------

constexpr int32_t kGuardianFarSquared = 700;
// Turns of the counter set after row 25 uses slot 2; this also holds back the summon, which needs
// the counter at zero.
constexpr int32_t kRow25SkillCooldown = 5;

// Word 0x7E of the record serves twice: a nonzero value lets the row run, and it is also the
// chance of slot 0.
AiTurn Row25(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (AiWord<0x7E>(record) == 0 || context == nullptr || game == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    // v is the counter as it stood before this turn's decrement, so a counter of 1 still blocks
    // summons and skills on this turn and frees them on the next.
    const int32_t v = AiStat(m, kStatAiCounter);
    if (v > 0) SetAiStat(m, kStatAiCounter, v - 1);

    const int32_t life = D2COMMON_GetUnitLifePercent(m);
    // The call for help needs life at or under word 0x6C, a roll at or under word 0x72 and an
    // empty counter; it summons the record's spawn class -8 to 7 tiles off the monster, walking,
    // then reloads the counter from word 0x78.
    if (life <= AiWord<0x6C>(record) && RollPercent(m) <= AiWord<0x72>(record) && v <= 0) {
        int32_t x = 0, y = 0;
        GetUnitPosition(m, &x, &y);
        x += static_cast<int32_t>(NextUnitRandom(m) & 15) - 8;
        y += static_cast<int32_t>(NextUnitRandom(m) & 15) - 8;
        SummonAtPoint(game, m, record->spawnClass, kModeWalking, x, y);
        SetAiStat(m, kStatAiCounter, AiWord<0x78>(record));
        IdleFor(game, m, AiDelay(record));
        return AiTurn::kDone;
    }
    // The guardian kept by the game, when it is another unit and both have paths, draws the
    // monster to it with slot 3 once the squared distance passes 700.
    if (Unit* guardian = KeptGuardian(game);
        guardian != nullptr && guardian != m && m->path != nullptr && guardian->path != nullptr) {
        int32_t mx = 0, my = 0, gx = 0, gy = 0;
        GetUnitPosition(m, &mx, &my);
        GetUnitPosition(guardian, &gx, &gy);
        if (SquaredDistance(mx, my, gx, gy) > kGuardianFarSquared) {
            UseSlotSkill(game, m, record, 3, guardian);
            return AiTurn::kDone;
        }
    }
    if (RollPercent(m) <= AiWord<0x7E>(record)) {
        UseSlotSkill(game, m, record, 0, t);
        return AiTurn::kDone;
    }
    // Slot 2 needs a nonzero word 0x84 as its chance and an empty counter, and sets the counter to
    // 5 after use.
    if (AiWord<0x84>(record) != 0 && v <= 0 && RollPercent(m) <= AiWord<0x84>(record)) {
        UseSlotSkill(game, m, record, 2, t);
        SetAiStat(m, kStatAiCounter, kRow25SkillCooldown);
        return AiTurn::kDone;
    }
    return AiTurn::kHandOver;
}

// ---- row 32: class 147 in a map level -------------------------------------------------------

constexpr int32_t kMapLevelDelay = 25;

// Class 147 in a map level waits 25 frames on every turn; anywhere else the host's function takes
// over.
AiTurn Row32(GameInstance* game, Unit* m, MonsterAiContext*, const MonsterClassRecord*) {
    if (m->classId != 147 || !IsMapLevel(UnitLevelId(m))) return AiTurn::kHandOver;
    DelayAi(game, m, kMapLevelDelay);
    return AiTurn::kDone;
}

// ---- row 35: class 894, a cycle of raised resistances --------------------------------------

struct Resistance {
    // Stat set on the monster for this resistance.
    int32_t stat;
    // Value the stat takes while the shield is up.
    int32_t raised;
    uint32_t ownAt;   // the class record's own value
};
// In the order they are raised and restored.
// clang-format off
constexpr Resistance kRaised[] = {{kStatFireResist, 99, 0x154}, {kStatColdResist, 99, 0x160},
                                  {kStatLightningResist, 99, 0x15A}, {kStatPoisonResist, 99, 0x166},
                                  {kStatMagicResist, 50, 0x14E}, {kStatDamageResist, 75, 0x148}};
// clang-format on
constexpr uint32_t kOwnResistancesAt = 0x148;

// Turns a record offset into an index of 16-bit entries from 0x148: 0x154 gives (0x154 - 0x148) /
// 2 = 6, 0x148 gives 0. The entry is read unsigned.
int32_t OwnResistance(const MonsterClassRecord* record, uint32_t offset) {
    return static_cast<uint16_t>(record->resistances[(offset - kOwnResistancesAt) / 2]);
}

// The counter runs the cycle. At 0 all six resistances are raised and the monster made
// invulnerable; while below word 0x5C it casts; at word 0x5C its own values return; from there to
// word 0x5E it only idles; at word 0x5E the counter returns to 0. With 5 and 8: shielded on counts
// 0 to 4, restored at 5, idle 5 to 7, reset at 8, raised again on the next turn.
AiTurn Row35(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (m->classId != 894) return AiTurn::kHandOver;
    Unit* t = context != nullptr ? context->target : nullptr;
    const int32_t v = AiStat(m, kStatAiCounter);
    if (v == 0) {
        for (const Resistance& r : kRaised) SetAiStat(m, r.stat, r.raised);
        D2COMMON_SetUnitState(m, kStateInvulnerable, 1);
    }
    // shieldEnds is expected below cycleEnds; otherwise the restore branch is never reached,
    // because the reset check comes first.
    const int32_t shieldEnds = AiWord<0x5C>(record), cycleEnds = AiWord<0x5E>(record);
    if (v >= cycleEnds) {
        SetAiStat(m, kStatAiCounter, 0);
        IdleFor(game, m, AiDelay(record));
        return AiTurn::kDone;
    }
    // The restore runs only on the turn the counter equals shieldEnds exactly; later idle turns
    // just count up and refresh.
    if (v >= shieldEnds) {
        if (v == shieldEnds) {
            for (const Resistance& r : kRaised) SetAiStat(m, r.stat, OwnResistance(record, r.ownAt));
            D2COMMON_SetUnitState(m, kStateInvulnerable, 0);
            D2COMMON_RefreshUnit(m);
        }
        SetAiStat(m, kStatAiCounter, v + 1);
        D2COMMON_RefreshUnit(m);
        IdleFor(game, m, AiDelay(record));
        return AiTurn::kDone;
    }
    // The phase alternates shielded turns: one turn uses slot 1, the next may roll word 0x58 for
    // the host call with word 0x56, and hands over when that roll fails.
    SetAiStat(m, kStatAiCounter, v + 1);
    if (AiStat(m, kStatAiPhase) != 0) {
        SetAiStat(m, kStatAiPhase, 0);
        UseSlotSkill(game, m, record, 1, t);
        return AiTurn::kDone;
    }
    SetAiStat(m, kStatAiPhase, 1);
    if (RollPercent(m) <= AiWord<0x58>(record)) {
        MrvnOut_D2GAME_OffF1B10(static_cast<uint32_t>(AiWord<0x56>(record)), game, m);
        return AiTurn::kDone;
    }
    return AiTurn::kHandOver;
}

// ---- row 47: two alternating skills on a cooldown, a strike when in reach ---------------------

AiTurn Row47(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Word 0x7E gates the row. The counter is a cooldown reloaded from word 0x78, the phase picks
    // slot 2 or 3 for the next cooldown skill, and the flag makes the turn after a strike idle.
    if (AiWord<0x7E>(record) == 0 || context == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    const int32_t cooldown = AiStat(m, kStatAiCounter);
    // An empty cooldown fires the skill whose turn it is, flips the phase and reloads, so slots 2
    // and 3 alternate each time the cooldown ends.
    if (cooldown <= 0) {
        if (AiStat(m, kStatAiPhase) != 0) {
            UseSlotSkill(game, m, record, 3, t);
            SetAiStat(m, kStatAiPhase, 0);
        } else {
            UseSlotSkill(game, m, record, 2, t);
            SetAiStat(m, kStatAiPhase, 1);
        }
        SetAiStat(m, kStatAiCounter, AiWord<0x78>(record));
        return AiTurn::kDone;
    }
    SetAiStat(m, kStatAiCounter, cooldown - 1);
    if (AiStat(m, kStatAiFlag) != 0) {
        SetAiStat(m, kStatAiFlag, 0);
        IdleFor(game, m, AiDelay(record));
    } else if (t != nullptr && context->inReach != 0) {
        UseSlotSkill(game, m, record, 0, t);
        SetAiStat(m, kStatAiFlag, 1);
    } else if (RollPercent(m) > AiWord<0x72>(record)) {
        WalkTo(game, m, t, 0);
    } else {
        UseSlotSkill(game, m, record, 1, t);
    }
    return AiTurn::kDone;
}

// ---- row 49: a skill once life falls, then strikes or walks ----------------------------------

constexpr int32_t kRow49StrikeDistance = 2;
constexpr int32_t kPathFlagsRow49 = 7;

// Slot 7 is used once, the first turn life is at or under word 0x7E; the counter stays 1 after
// that, so later turns only walk or strike.
AiTurn Row49(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (AiWord<0x7E>(record) == 0 || context == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    const int32_t life = D2COMMON_GetUnitLifePercent(m);
    const int32_t v = AiStat(m, kStatAiCounter);
    if (v < 1) {
        // Above the threshold before the one-time skill, the host's function runs instead.
        if (life > AiWord<0x7E>(record)) return AiTurn::kHandOver;
        UseSlotSkill(game, m, record, 7, t);
        SetAiStat(m, kStatAiCounter, 1);
        return AiTurn::kDone;
    }
    // Farther than 2 walks with path flags 7; at 2 or less slot 4 is used.
    if (context->distance > kRow49StrikeDistance)
        WalkTo(game, m, t, kPathFlagsRow49);
    else
        UseSlotSkill(game, m, record, 4, t);
    return AiTurn::kDone;
}

// ---- rows 50 and 51: summoners, then the host's function ------------------------------------

constexpr int32_t kRow50MostMinions = 40;
constexpr int32_t kRow50SummonMode = 8;
constexpr int32_t kRow51MostMinions = 15;
constexpr int32_t kRow51Chance = 30;

// Class 704 with a target summons from header set 28 in mode 8. The chance falls with the minions
// it has of classes 725 to 730: 120 - 2n percent, so any count up to 10 always summons, 20 gives
// 80% and 39 gives 42%; at 40 or more it never summons.
AiTurn Row50(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord*) {
    if (m->classId != 704 || context == nullptr || context->target == nullptr) return AiTurn::kHandOver;
    const MinionCounts counts = CountSummonedMinions(game, m);
    const auto r = static_cast<int32_t>(NextUnitRandom(m) % 100);
    if (r < 120 - 2 * counts.summoned725To730 && counts.summoned725To730 < kRow50MostMinions)
        SummonAround(game, m, context, DrawFromHeaderSet(28), kRow50SummonMode);
    // The host's function runs after the summon check in every case.
    return AiTurn::kHandOver;
}

// Class 705 with a target summons from header set 29, walking, on 30% of turns while it has fewer
// than 15 minions of class 712, then hands over.
AiTurn Row51(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord*) {
    if (m->classId != 705 || context == nullptr || context->target == nullptr) return AiTurn::kHandOver;
    const MinionCounts counts = CountSummonedMinions(game, m);
    if (static_cast<int32_t>(NextUnitRandom(m) % 100) < kRow51Chance && counts.summoned712 < kRow51MostMinions)
        SummonAround(game, m, context, DrawFromHeaderSet(29), kModeWalking);
    return AiTurn::kHandOver;
}

// ---- row 61: hirelings of a player -----------------------------------------------------------

constexpr int32_t kHirelingCastsAtOnce = 1;
constexpr int32_t kHirelingCastDelay = 10;

// Hireling ids that may cast their buff through CastHirelingBuff.
bool IsBuffingHireling(int32_t hirelingId) { return hirelingId == 25 || hirelingId == 27 || hirelingId == 29; }

// Acts only for a hireling whose owner is a player. Its skill and mode come from the hireling
// record for its id and the monster's own level stat.
AiTurn Row61(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord*) {
    const MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (game == nullptr || control == nullptr || control->hasOwner == 0) return AiTurn::kHandOver;
    Unit* owner = FindGameUnit(game, control->ownerId, control->ownerType);
    if (owner == nullptr || owner->type != kUnitPlayer) return AiTurn::kHandOver;

    const int32_t level = D2COMMON_GetUnitStat(m, kStatLevel, 0);
    // The host returns the entry as a 32-bit word, widened to a pointer here.
    const auto* entry = reinterpret_cast<const HirelingEntry*>(
        static_cast<uintptr_t>(MrvnOut_D2GAME_Off96570(owner, static_cast<uint32_t>(m->unitId))));
    if (entry == nullptr) return AiTurn::kHandOver;
    const HirelingRecord* hireling = D2COMMON_Ord11156(game->expansion, entry->hirelingId, level);
    if (hireling == nullptr) return AiTurn::kHandOver;
    const int32_t skill = hireling->skill;
    const int32_t mode = hireling->skillMode;
    const SkillRecord* record = GetSkillRecord(skill);
    // The skill must name a known aura state; the aura check below reads that state.
    if (record == nullptr || !IsKnownState(record->auraState)) return AiTurn::kHandOver;

    // With the aura state off, the level high enough and mode 1, the hireling readies the skill on
    // its right side and waits 10 frames; the state is then on, so this branch does not repeat
    // while it lasts.
    if (level >= record->requiredLevel && D2COMMON_GetUnitState(m, record->auraState) == 0 &&
        mode == kHirelingCastsAtOnce) {
        PrepareUnitSkillUse(m, kSideRight, skill, kAnyOwner);
        DelayAi(game, m, kHirelingCastDelay);
        return AiTurn::kDone;
    }
    // Otherwise only the three buffing ids try the owner buff; a zero result leaves the turn to
    // the host.
    if (IsBuffingHireling(entry->hirelingId) && CastHirelingBuff(game, m, owner, skill, mode) != 0)
        return AiTurn::kDone;
    return AiTurn::kHandOver;
}

}   // namespace

// Each line binds a table row to its turn function; on kHandOver, or with nullptr, the host's own
// function for that row runs.
MRVN_AI_TURN(6, &Row6)
MRVN_AI_TURN(7, &Row7)
MRVN_AI_TURN(22, &Row22)
MRVN_AI_TURN(25, &Row25)
MRVN_AI_TURN(32, &Row32)
MRVN_AI_TURN(35, &Row35)
MRVN_AI_TURN(45, nullptr)   // the host's function only
MRVN_AI_TURN(47, &Row47)
MRVN_AI_TURN(49, &Row49)
MRVN_AI_TURN(50, &Row50)
MRVN_AI_TURN(51, &Row51)
MRVN_AI_TURN(61, &Row61)

}   // namespace mrvn
