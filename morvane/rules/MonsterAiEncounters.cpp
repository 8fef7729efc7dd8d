// The scripted encounters of AI table rows 87 and 99: the guardian that
// retreats to a fixed point to recover while its minions hold the players,
// the burrowing minions of the anchored guardian (class 1057), the minions of
// guardian 789 (classes 790 to 794) and the wave monster of a map event
// (class 922). m is the monster, t the context's target.
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

constexpr int32_t kDifficulties = 3;

Unit* TargetOf(MonsterAiContext* context) { return context != nullptr ? context->target : nullptr; }
// A null context counts as not in reach, so the slot 1 band of row 87 is skipped.
bool InReach(MonsterAiContext* context) { return context != nullptr && context->inReach != 0; }

// Maximum life and life as 64-bit values; the host keeps both in stats 7 and 6.
int64_t MaximumLife(Unit* m) { return D2COMMON_GetUnitStat(m, kStatMaxLife, 0); }
int64_t Life(Unit* m) { return D2COMMON_GetUnitStat(m, kStatLife, 0); }

// Saturates rather than wraps: 3,000,000,000 becomes INT32_MAX before it is written as a 32-bit
// stat.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The party level bonus E lowers most delays by 8 per level above the first.
int32_t PartyDelay(const GameInstance* game, const MonsterClassRecord* record, int32_t least) {
    // With an AI delay of 40, a bonus of 1 leaves 40, a bonus of 3 gives 40 - 24 + 8 = 24, raised
    // to `least` when that is larger. A bonus of 0 adds 8.
    return std::max(least, AiDelay(record) - 8 * game->partyLevelBonus + 8);
}

// Any difficulty of 3 or more is read as 2, so indexing the three per-difficulty entries stays
// inside them.
int32_t DifficultyOf(const GameInstance* game) { return game->difficulty < kDifficulties ? game->difficulty : 2; }

// ---- row 87: the retreating guardian -----------------------------------------------------------

constexpr int32_t kRetreatX = 15129;
constexpr int32_t kRetreatY = 6548;
// Compared with a squared distance, so the guardian counts as at the point within about 5.5 units.
constexpr int64_t kAtRetreatPoint = 30;   // squared distance
constexpr int32_t kRetreatDelay = 50;
constexpr int32_t kLeastDelay87 = 25;
constexpr int32_t kHealPercent = 20;
constexpr int32_t kFirstPhaseIdle = 50;
constexpr int64_t kPlayersFar = 380;
constexpr int64_t kPlayersClose = 16;
constexpr int32_t kMinionFirst = 886;
constexpr int32_t kMinionLast = 892;

struct Phase {
    int32_t phase;       // stat 447 at which the phase is taken
    int32_t lifeBelow;   // life percent below which it starts
};
// Even phases are entered only by crossing a threshold; each entry makes the phase odd again (3,
// 5, 7). The odd phases 1, 3 and 5 end through the skill record check further down.
constexpr Phase kPhases[] = {{2, 75}, {4, 50}, {6, 25}};

// H: a living minion of classes 886 to 892 in the guardian's level, with a path.
bool MinionsHold(GameInstance* game, Unit* m) {
    // Only the units held directly in the bucket array are examined, each as it stands.
    const int32_t level = UnitLevelId(m);
    for (Unit* unit : game->monsterBuckets) {
        if (unit == nullptr || unit->type != kUnitMonster || unit->mode == kMonsterModeDead || unit->path == nullptr)
            continue;
        if (unit->classId >= kMinionFirst && unit->classId <= kMinionLast && UnitLevelId(unit) == level) return true;
    }
    return false;
}

void Retreat(GameInstance* game, Unit* m, const MonsterClassRecord* record) {
    // The path target is set before the skill is used at the same point.
    D2COMMON_SetPathTargetPosition(m->path, kRetreatX, kRetreatY);
    UseSlotSkillAt(game, m, record, 6, kRetreatX, kRetreatY, record->skillModes[6]);
    DelayAi(game, m, kRetreatDelay);
    SetMonsterInvulnerable(m, true);
}

void SetLife(Unit* m, int64_t life) {
    // Clamped before the write, because the stat is 32 bits wide while the life values are
    // computed in 64. Refreshing the unit afterwards applies the new life.
    D2COMMON_SetUnitStat(m, kStatLife, Clamp32(life), 0);
    D2COMMON_RefreshUnit(m);
}

AiTurn Row87(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    // Word +0x66 doubles as the width of the third skill band in step 12. When it is zero the
    // guardian is left to the host function.
    if (AiWord<0x66>(record) == 0 || game == nullptr || control == nullptr) return AiTurn::kHandOver;
    // 1.
    game->guardian = m;
    if (m->path == nullptr) return AiTurn::kDone;
    // 2. The one allocation of a turn: the entry of a guardian not yet remembered.
    int32_t& remembered = gRememberedPlayerCount[m->initialSeed];
    const int32_t before = remembered;
    const PlayerScan players = ScanLevelPlayers(game, m);
    const bool minionsHold = MinionsHold(game, m);
    const int32_t delay = PartyDelay(game, record, kLeastDelay87);
    // 3. Players left: a fifth of the maximum back.
    if (players.counted > 0) {
        if (before > players.counted) {
            const int64_t maximum = MaximumLife(m);
            SetLife(m, std::min(maximum, Life(m) + kHealPercent * (maximum / 100)));
        }
        remembered = players.counted;
    }
    // 4.
    Unit* t = context->target;
    if (t == nullptr) {
        if (players.nearest == nullptr) {
            // With nobody to fight, the host function runs directly. kDone keeps RunAiTurn from
            // running it a second time.
            D2GAME_MonsterAiEntry87(game, m, context);
            SetMonsterInvulnerable(m, true);
            return AiTurn::kDone;
        }
        t = context->target = players.nearest;
    }
    // 5. The phases at 75, 50 and 25 percent start a retreat.
    const int32_t phase = AiStat(m, kStatAiPhase);
    const int32_t life = D2COMMON_GetUnitLifePercent(m);
    for (const Phase& step : kPhases) {
        if (phase != step.phase || life >= step.lifeBelow) continue;
        // The life is reset to the threshold that was crossed. Phase 2 gives 100 - 25 = 75 percent
        // of the maximum, phase 4 gives 50 and phase 6 gives 25. The counter is then loaded with
        // word +0x72, which the next check reads as the start of a retreat.
        SetLife(m, MaximumLife(m) * (100 - (phase / 2) * 25) / 100);
        SetAiStat(m, kStatAiCounter, AiWord<0x72>(record));
        SetAiStat(m, kStatAiPhase, phase + 1);
        break;
    }
    // 6. The retreat and its countdown, which runs only at the point.
    const int32_t countdown = AiStat(m, kStatAiCounter);
    // A counter equal to the full word marks the first retreat turn. It is decremented once here,
    // so this branch is not taken again in the same retreat.
    if (countdown == AiWord<0x72>(record)) {
        SetAiStat(m, kStatAiCounter, countdown - 1);
        Retreat(game, m, record);
        return AiTurn::kDone;
    }
    if (countdown > 0) {
        int32_t x = 0, y = 0;
        GetUnitPosition(m, &x, &y);
        // While the guardian is away from the point, the counter is not decremented, so the
        // countdown only runs at the point.
        if (SquaredDistance64(x, y, kRetreatX, kRetreatY) > kAtRetreatPoint) {
            Retreat(game, m, record);
            return AiTurn::kDone;
        }
        // Each turn at the point adds +0x78 more; held to 32 bits.
        const int32_t bonus = Clamp32(int64_t{AiWord<0x72>(record) - countdown + 1} * int64_t{AiWord<0x78>(record)});
        SetAiStat(m, kStatColdPercent, bonus);
        SetAiStat(m, kStatDamageReduction, bonus);
        SetAiStat(m, kStatAiCounter, countdown - 1);
        UseSlotSkill(game, m, record, 4, t);
        DelayAi(game, m, delay);
        SetMonsterInvulnerable(m, true);
        D2COMMON_RefreshUnit(m);
        return AiTurn::kDone;
    }
    // 7. Fighting: invulnerability and the roll modifiers.
    SetAiStat(m, kStatColdPercent, 0);
    SetAiStat(m, kStatDamageReduction, 0);
    // m1 shifts the roll of step 12, m2 the roll of step 11 and m3 the roll of step 10. With a
    // bonus of 2 and far players, m3 = 16 + 25 = 41 and m1 = -20.
    const int32_t e = game->partyLevelBonus;
    const bool far = players.farthest > kPlayersFar;
    int32_t m1 = control->state14 == 1 ? 10 : 0;
    const int32_t m2 = -8 * e;
    int32_t m3 = 8 * e;
    if (far) {
        m3 += 25;
        m1 = -20;
    } else if (players.farthest < kPlayersClose) {
        m3 -= 15;
    }
    // Recomputed on every fighting turn, so this turn's conditions replace the invulnerability set
    // during a retreat.
    SetMonsterInvulnerable(m, phase == 0 || far || minionsHold);
    // 8.
    if (phase == 0) {
        SetAiStat(m, kStatAiCounter, 0);
        SetAiStat(m, kStatAiPhase, 1);
        // The first turn only enters phase 1 and waits.
        IdleFor(game, m, kFirstPhaseIdle);
        return AiTurn::kDone;
    }
    // 9. The skill record of slot 5 gives the life below which each odd phase ends.
    if (const SkillRecord* skill = GetSkillRecord(record->skills[5])) {
        // +0x154, +0x158 and +0x15C of the skill record, for phases 1, 3 and 5.
        const bool ends = (life < skill->parameters[3] && phase == 1) || (life < skill->parameters[4] && phase == 3) ||
                          (life < skill->parameters[5] && phase == 5);
        if (ends) {
            SetAiStat(m, kStatAiPhase, phase + 1);
            UseSlotSkill(game, m, record, 5, t);
            DelayAi(game, m, delay);
            control->state14 = 0;
            return AiTurn::kDone;
        }
    }
    // 10.
    if (control->state14 != 2 && RollPercent(m) < AiWord<0x84>(record) + m3) {
        UseSlotSkill(game, m, record, 6, t);
        DelayAi(game, m, delay);
        control->state14 = 2;
        return AiTurn::kDone;
    }
    // 11.
    if (RollPercent(m) + m2 < AiWord<0x7E>(record)) {
        IdleFor(game, m, delay);
        control->state14 = 0;
        return AiTurn::kDone;
    }
    // 12.
    const int32_t r = RollPercent(m) + m1;
    const int32_t first = AiWord<0x5A>(record);
    const int32_t second = first + AiWord<0x60>(record);
    const int32_t third = second + AiWord<0x66>(record);
    int slot = -1;
    if (r < first)
        slot = 0;
    else if (r < second)
        slot = 2;
    else if (r < third && InReach(context))
        slot = 1;
    if (slot >= 0) {
        UseSlotSkill(game, m, record, slot, t);
        DelayAi(game, m, delay);
        control->state14 = 0;
    } else {
        UseSlotSkill(game, m, record, 3, t);
        DelayAi(game, m, delay + 10);
        control->state14 = 1;
    }
    return AiTurn::kDone;
}

// ---- row 99: the burrowing minions (class 1057) -----------------------------------------------

constexpr int32_t kBurrowLevel = 182;
// These values go to the host routine called by Burrow. The step constants that follow are stored
// in control state14.
constexpr int32_t kBurrow = 1;   // the host's routine values: under ground, above ground
constexpr int32_t kSurfaced = 8;
constexpr int32_t kHiddenFrames = 11;
constexpr int32_t kStrikeFrames = 13;
constexpr int32_t kOutsideStrikeFrames = 15;
constexpr int32_t kStepHidden = 0;
constexpr int32_t kStepOut = 1;
constexpr int32_t kStepRising = 2;
constexpr int32_t kSecondSkillChance = 40;

// The word of parameter offset `at` for the game's difficulty.
int32_t DifficultyWord(const GameInstance* game, const MonsterClassRecord* record, uint32_t at) {
    // Each parameter has three consecutive words, one per difficulty. Offset 0x5C at difficulty 1
    // reads word (0x5C - base) / 2 + 1.
    return record->aiParameters[(at - kMonsterAiParametersAt) / 2 + DifficultyOf(game)];
}

void Burrow(GameInstance* game, Unit* m, Unit* t, int32_t value) {
    MrvnOut_D2GAME_OffF2220(static_cast<uint32_t>(value), m, game, t);
}

// The frame is summed in 64 bits, then truncated to fit state18.
int32_t FrameAfter(const GameInstance* game, int64_t frames) { return static_cast<int32_t>(game->frame + frames); }

// The guardian's stage: 2 below 50 percent of its life, 1 below 75, else 0
// (also for a guardian without maximum life).
int32_t GuardianStage(Unit* guardian) {
    const int64_t maximum = MaximumLife(guardian);
    if (maximum <= 0) return 0;
    // Computed in double, so life times 100 cannot overflow. Life 6000 of 10000 gives 60, which is
    // stage 1.
    const double percent = static_cast<double>(Life(guardian)) / static_cast<double>(maximum) * 100.0;
    return percent < 50.0 ? 2 : percent < 75.0 ? 1 : 0;
}

AiTurn Burrower(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (game == nullptr || control == nullptr) return AiTurn::kHandOver;
    const bool guarded = UnitLevelId(m) == kBurrowLevel;
    int32_t stage = 2;   // outside the guardian's level: the distance alone decides
    if (guarded) {
        // Inside level 182 the minion needs the kept guardian of class 1057. Without one, the host
        // function takes over.
        Unit* guardian = KeptUnitOfClass(game, game->guardian, kUnitMonster, kMonsterClassAnchoredGuardian);
        if (guardian == nullptr) return AiTurn::kHandOver;
        stage = GuardianStage(guardian);
    }
    Unit* t = context->target;
    const int32_t d = DifficultyOf(game);
    if (control->state14 == kStepHidden) {
        SetUnitTargetable(m, false);
        const bool close = context->distance < DifficultyWord(game, record, 0x5C);
        const bool rises = guarded ? stage == 2 || (stage == 1 && close) : close;
        // The roll is 0 to 99 and compared with `<=`, so a word of w gives w + 1 chances in 100,
        // and a word of 0 still gives 1.
        if (rises && RollPercent(m) <= DifficultyWord(game, record, 0x56)) {
            UseSlotSkill(game, m, record, 1, t);
            control->state14 = kStepRising;
        } else {
            Burrow(game, m, t, kBurrow);
            control->state18 = FrameAfter(game, kHiddenFrames);
        }
        return AiTurn::kDone;
    }
    // In mode 1 the slot 1 skill is reissued, before targetability is restored.
    if (m->mode == 1) {
        UseSlotSkill(game, m, record, 1, t);
        return AiTurn::kDone;
    }
    SetUnitTargetable(m, true);
    // Until the frame kept in +0x18 the minion stays as it is this turn.
    if (int64_t{game->frame} <= control->state18) {
        Burrow(game, m, t, kSurfaced);
        return AiTurn::kDone;
    }
    const int32_t strikeWait = DifficultyWord(game, record, 0x68);
    if (guarded) {
        // The first turn after rising always strikes with slot 2. Later strikes come from the
        // roll.
        if (control->state14 == kStepRising) {
            control->state14 = kStepOut;
            UseSlotSkill(game, m, record, 2, t);
            control->state18 = FrameAfter(game, int64_t{kStrikeFrames} + strikeWait);
        } else if (RollPercent(m) <= DifficultyWord(game, record, 0x62)) {
            // This choice draws from NextRandom rather than the unit's seed: 40 in 100 pick slot
            // 2, the rest slot 3.
            UseSlotSkill(game, m, record, NextRandom() % 100 < kSecondSkillChance ? 2 : 3, t);
            control->state18 = FrameAfter(game, int64_t{kStrikeFrames} + strikeWait);
        } else {
            Burrow(game, m, t, kSurfaced);
            // The wait uses this difficulty's AI delay, not the fixed entry 2 that AiDelay reads.
            control->state18 = FrameAfter(game, record->aiDelays[d]);
        }
        return AiTurn::kDone;
    }
    // Outside the guardian's level, a minion that has just risen always strikes with slot 3.
    if (RollPercent(m) <= DifficultyWord(game, record, 0x62) || control->state14 == kStepRising) {
        UseSlotSkill(game, m, record, 3, t);
        control->state18 = FrameAfter(game, int64_t{kOutsideStrikeFrames} + strikeWait);
        control->state14 = kStepOut;
    } else {
        Burrow(game, m, t, kSurfaced);
        control->state18 = FrameAfter(game, record->aiDelays[d]);
    }
    return AiTurn::kDone;
}

// ---- row 99: the minions of guardian 789 (classes 790 to 794) ------------------------------------

constexpr int32_t kLeastDelay790 = 20;
constexpr int32_t kAloneDelayAdded = 10;
constexpr int32_t kAreaX = 15104;
constexpr int32_t kAreaY = 6523;
constexpr int32_t kAreaSize = 50;
constexpr int32_t kSpreadPerBonus = 8;
constexpr int32_t kNoSpreadFromBonus = 3;

AiTurn GuardianMinion(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (game == nullptr || context == nullptr) return AiTurn::kHandOver;
    Unit* guardian = KeptUnitOfClass(game, game->guardian, kUnitMonster, kMonsterClassMinionGuardian);
    if (guardian == nullptr) return AiTurn::kHandOver;
    const int32_t guardianLife = D2COMMON_GetUnitLifePercent(guardian);
    // A guardian that is dead, in mode 0 or at zero life has the host remove the minion instead.
    if (guardian->mode == kMonsterModeDead || guardian->mode == 0 || guardianLife <= 0) {
        RequestHostRemoval(game, m);
        return AiTurn::kDone;
    }
    if (m->path == nullptr) return AiTurn::kHandOver;
    const PlayerScan players = ScanLevelPlayers(game, m);
    // Without a player in scan range, the context's existing target is kept.
    if (players.nearest != nullptr) context->target = players.nearest;
    Unit* t = context->target;
    const int32_t e = game->partyLevelBonus;
    const int32_t delay = e == 0 ? AiDelay(record) + kAloneDelayAdded : PartyDelay(game, record, kLeastDelay790);
    // The minions wait while the guardian is above its threshold this turn.
    if (guardianLife > AiWord<0x6C>(record) + 12 * (e - 1)) {
        IdleFor(game, m, AiDelay(record));
        return AiTurn::kDone;
    }
    const int32_t countdown = AiStat(m, kStatAiCounter);
    // When the counter runs out, the slot 1 skill is used and the counter is reloaded from word
    // +0x72.
    if (countdown <= 0) {
        UseSlotSkill(game, m, record, 1, t);
        SetAiStat(m, kStatAiCounter, AiWord<0x72>(record));
        DelayAi(game, m, delay);
        return AiTurn::kDone;
    }
    SetAiStat(m, kStatAiCounter, countdown - 1);
    const int32_t kind = AiWord<0x84>(record);
    if (AiStat(guardian, kStatAiCounter) == 0 && (kind == 2 || kind == 3)) {
        if (t == nullptr || t->path == nullptr) return AiTurn::kDone;
        int32_t x = 0, y = 0;
        GetUnitPosition(t, &x, &y);
        // The spread shrinks with the bonus: 24 at 0, 16 at 1 and 8 at 2, centred on the target.
        // From 3 on the aim is exact.
        if (e < kNoSpreadFromBonus) {
            const int32_t spread = (kNoSpreadFromBonus - e) * kSpreadPerBonus;
            x += -spread / 2 + NextRandom() % spread;
            y += -spread / 2 + NextRandom() % spread;
        }
        UseSlotSkillAt(game, m, record, 0, x, y, record->skillModes[0]);
    } else {
        // Otherwise a random point in the 50 by 50 square whose corner is (15104, 6523).
        const int32_t x = kAreaX + NextRandom() % kAreaSize;
        const int32_t y = kAreaY + NextRandom() % kAreaSize;
        UseSlotSkillAt(game, m, record, 0, x, y, record->skillModes[0]);
    }
    DelayAi(game, m, delay);
    return AiTurn::kDone;
}

// ---- row 99: the wave monster (class 922) --------------------------------------------------------

constexpr int32_t kWaitIdle = 25;
constexpr int32_t kWakeDistance = 15;
constexpr int32_t kWaveSpread = 20;
constexpr int32_t kSpawnSpotSize = 2;
constexpr uint32_t kSpawnSpotMask = 0x101;
constexpr int32_t kSpawnSpotRadius = 4;
constexpr int32_t kLastWaveDelay = 100;
constexpr int32_t kFarewellDelay = 25;
constexpr int32_t kAfterWaveStep = 2;

// A class of the wave set; its empty member draws from the other set.
int32_t DrawWaveClass() {
    // An entry of -1 in the wave set sends the draw to the alternate set.
    const int32_t drawn = gWaveMonsterClasses[static_cast<size_t>(NextRandom()) % gWaveMonsterClasses.size()];
    if (drawn != -1) return drawn;
    return gWaveMonsterClassesAlt[static_cast<size_t>(NextRandom()) % gWaveMonsterClassesAlt.size()];
}

// rand mod the word, or `otherwise` when the word is not above `above`.
int32_t WaveCount(int32_t word, int32_t above, int32_t otherwise) {
    // A word of 5 with `above` 1 gives 0 to 4; a word of 1 gives `otherwise`.
    return word > above ? NextRandom() % word : otherwise;
}

using Spawner = Unit* (*)(GameInstance*, Room*, int32_t, int32_t, int32_t);

void SpawnWave(GameInstance* game, Room* room, int32_t mx, int32_t my, int32_t count, Spawner spawn) {
    for (int32_t i = 0; i < count; ++i) {
        // Each monster lands up to 10 units either side of the wave monster before a free spot is
        // sought.
        int32_t x = mx + NextRandom() % kWaveSpread - kWaveSpread / 2;
        int32_t y = my + NextRandom() % kWaveSpread - kWaveSpread / 2;
        Room* at = room;
        // Without a free spot near it, the point as drawn; the host's spawn decides.
        FindNearestFreePosition(&at, &x, &y, kSpawnSpotSize, kSpawnSpotMask, kSpawnSpotRadius, false);
        spawn(game, at, x, y, DrawWaveClass());
    }
}

AiTurn WaveMonster(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (game == nullptr) return AiTurn::kHandOver;
    Unit* t = TargetOf(context);
    const int32_t w = game->mapEventState;
    const int64_t a = int64_t{AiWord<0x56>(record)} + 1;
    const int64_t b = a + AiWord<0x58>(record);
    const int64_t c = b + AiWord<0x5A>(record);
    // With words +0x56 = 2, +0x58 = 3 and +0x5A = 4, a = 3, b = 6 and c = 10. States 2 to 10 then
    // spawn waves, 11 waits 100 frames, 12 uses the farewell skill, and later states remove the
    // monster.
    const int64_t done = int64_t{w} - 1;   // the waves before this turn
    if (w == 0) {
        IdleFor(game, m, kWaitIdle);
    } else if (w == 1) {
        // The map event moves from 1 to 2 only once the target is within 15 units.
        if (t != nullptr && D2COMMON_GetUnitDistance(m, t) < kWakeDistance) {
            game->mapEventState = 2;
            UseSlotSkillAt(game, m, record, 0, 0, 0, record->skillModes[0]);
        } else {
            IdleFor(game, m, kWaitIdle);
        }
    } else if (w >= 2 && done < c) {
        const int32_t level = UnitLevelId(m);
        if (level < 0) {
            IdleFor(game, m, kWaitIdle);
            return AiTurn::kDone;
        }
        int32_t k1 = 0, k2 = 0, k3 = 0;
        // Waves with done from a to b - 1 use the counts of words +0x62 to +0x66. All other waves
        // use words +0x5C to +0x60.
        if (done >= a && done < b) {
            k1 = WaveCount(AiWord<0x62>(record), 1, 1);
            k2 = WaveCount(AiWord<0x64>(record), 1, 1);
            k3 = WaveCount(AiWord<0x66>(record), 0, 0);
        } else {
            k1 = WaveCount(AiWord<0x5C>(record), 2, 2);
            k2 = WaveCount(AiWord<0x5E>(record), 0, 0);
            k3 = WaveCount(AiWord<0x60>(record), 0, 0);
        }
        // At least one monster per wave.
        if (k1 + k2 + k3 < 1) k1 += 1;
        int32_t mx = 0, my = 0;
        GetUnitPosition(m, &mx, &my);
        // Without a room at the point nothing spawns, but the event state still advances below.
        if (Room* room = FindRoomAt(game, mx, my, level)) {
            SpawnWave(game, room, mx, my, k1, &SpawnMonsterPlain);
            SpawnWave(game, room, mx, my, k2, &SpawnMonsterFlags148);
            SpawnWave(game, room, mx, my, k3, &SpawnMonsterFlags18);
        }
        game->mapEventState = w + 1;
        // The delay bands compare with `>`, so the wave at done == a still takes word +0x6E.
        const int32_t waveDelay = done > b   ? AiWord<0x72>(record)
                                  : done > a ? AiWord<0x70>(record)
                                             : AiWord<0x6E>(record);
        IdleFor(game, m, waveDelay);
        // After the wave, one in three turns casts slot 2 at the target, one in three uses slot 0
        // at a point two units off diagonally, and one in three does nothing more.
        switch (NextUnitRandom(m) % 3) {
            case 0: UseSlotSkill(game, m, record, 2, t); break;
            case 1:
                UseSlotSkillAt(game, m, record, 0, mx + kAfterWaveStep, my + kAfterWaveStep, record->skillModes[0]);
                break;
            default: break;
        }
    } else if (done == c) {
        game->mapEventState = w + 1;
        DelayAi(game, m, kLastWaveDelay);
    } else if (done == c + 1) {
        UseSlotSkillAt(game, m, record, 1, 0, 0, record->skillModes[1]);
        game->mapEventState = w + 1;
        DelayAi(game, m, kFarewellDelay);
    } else if (done > c + 1) {
        // The removal is requested again on every later turn.
        RequestHostRemoval(game, m);
    }
    return AiTurn::kDone;
}

constexpr int32_t kFirstGuardianMinion = 790;
constexpr int32_t kLastGuardianMinion = 794;

AiTurn Row99(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Dispatch is by class id; every other class of row 99 is handed to the host function.
    if (m->classId == 1057) return Burrower(game, m, context, record);
    if (m->classId >= kFirstGuardianMinion && m->classId <= kLastGuardianMinion)
        return GuardianMinion(game, m, context, record);
    if (m->classId == 922) return WaveMonster(game, m, context, record);
    return AiTurn::kHandOver;
}

}   // namespace

// Defines MonsterAiOverride87 and MonsterAiOverride99, each wrapping its row's host function
// through RunAiTurn.
MRVN_AI_TURN(87, &Row87)
MRVN_AI_TURN(99, &Row99)

}   // namespace mrvn
