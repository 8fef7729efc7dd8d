// The scripted guardians of AI table rows 53 and 72: the three-stage special
// area's guardians (classes 933 to 936) with their life ladders and state
// machine, two simpler classes of row 53, and the anchored guardian of row 72.
// m is the monster, t the context's target. The state machine of the stage
// guardians lives in the AI control record: +0x14 the next state, +0x18 its
// step, +0x1C the state that ran last.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedStates.h"

namespace mrvn {

namespace {

// Number of per-difficulty entries in the class record's aiDelays; DelayByDifficulty clamps any
// difficulty of 3 or more to the last one, index 2.
constexpr int32_t kDifficulties = 3;

// A point offset by (rand mod spread - spread / 2) on each axis, x drawn first.
void Spread(int32_t* x, int32_t* y, int32_t spread) {
    *x += NextRandom() % spread - spread / 2;
    *y += NextRandom() % spread - spread / 2;
}

// ---- row 53: class 747 ---------------------------------------------------------------------------

constexpr int32_t k747WalkBeyond = 35;

// A two-turn pattern within reach: a roll at or below word 0x5C sets the AI flag and idles, and
// the next turn finds the flag set, uses slot 5 on the target and clears it. With no target the
// host takes the turn.
AiTurn Class747(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    Unit* t = context != nullptr ? context->target : nullptr;
    if (t == nullptr) return AiTurn::kHandOver;
    // Beyond 35 the guardian only walks, and the flag is left as it is, so a slot-5 strike already
    // chosen waits until the target is close again.
    if (context->distance > k747WalkBeyond) {
        WalkTo(game, m, t, 0);
        return AiTurn::kDone;
    }
    if (AiStat(m, kStatAiFlag) != 0) {
        UseSlotSkill(game, m, record, 5, t);
        SetAiStat(m, kStatAiFlag, 0);
        return AiTurn::kDone;
    }
    if (RollPercent(m) <= AiWord<0x5C>(record)) {
        SetAiStat(m, kStatAiFlag, 1);
        IdleFor(game, m, AiDelay(record));
        return AiTurn::kDone;
    }
    return AiTurn::kHandOver;
}

// ---- row 53: class 1093 --------------------------------------------------------------------------

constexpr int32_t k1093Chance = 10;
constexpr int32_t k1093Spread = 16;

// About one turn in ten (for a non-negative draw, r in 0..9), this casts slot 7 at a point
// scattered around a target that has a path. Otherwise the turn is handed back to the host.
AiTurn Class1093(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    Unit* t = context != nullptr ? context->target : nullptr;
    // The draw comes before the target check, so the random sequence advances on every turn, even
    // one with no target.
    const int32_t r = NextRandom() % 100;
    if (r >= k1093Chance || t == nullptr || t->path == nullptr) return AiTurn::kHandOver;
    int32_t x = 0, y = 0;
    GetUnitPosition(t, &x, &y);
    // With spread 16, each axis moves by (draw mod 16) - 8, which is -8..7 for a non-negative
    // draw.
    Spread(&x, &y, k1093Spread);
    UseSlotSkillAt(game, m, record, 7, x, y, record->skillModes[7]);
    return AiTurn::kDone;
}

// ---- row 53: the stage guardians 933 to 936 ---------------------------------------------------------

constexpr int32_t kNoPlayersIdle = 25;
constexpr int64_t kFarPlayersBelow = 1500;
constexpr int32_t kLeastDelay = 3;
// From stage 6 up, the delay is not doubled and the strengthened state is applied.
constexpr int32_t kStrengthenedFromStage = 6;
// In stages 1 and 3, life below this percent makes the guardian leave its stage through state 6.
constexpr int32_t kStageLeaveBelowLife = 15;
// Exit level for the stage portal: 162 normally, and 163 when state 6 moves the stage from 3 to 4.
constexpr int32_t kPortalFromLevel = 162;
constexpr int32_t kPortalFromLevelLate = 163;
constexpr int32_t kStagePortalClass = 585;
constexpr int32_t kPortalExitClass = 587;
constexpr int32_t kLinkOneWay = 1;
constexpr int32_t kSpreadNear = 16;
constexpr int32_t kSpreadWide = 32;
// Below this life percent State5 scatters twice. The offsets add up to -24..22 per axis for
// non-negative draws.
constexpr int32_t kWideSpreadBelowLife = 50;
constexpr int32_t kStepAsideMoveValue = 1;   // the seventh value of this call, as the call site gives it
constexpr int32_t kStepAsidePathFlags = 4;

bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// What one guardian's turn knows and decides. N and K are the next state and
// its step; `ran` is the state stored as +0x1C.
struct Guardian {
    GameInstance* game = nullptr;
    Unit* m = nullptr;
    MonsterAiContext* context = nullptr;
    const MonsterClassRecord* record = nullptr;
    MonsterAiControl* control = nullptr;
    int32_t cls = 0;
    Unit* t = nullptr;
    // stage is the game's specialAreaStage. delay is the derived idle length. life is the life
    // percent. ladder is the AI counter stat, the step of the last ladder rung taken. flag is the
    // AI flag stat.
    int32_t stage = 0, delay = 0, life = 0, ladder = 0, flag = 0;
    // S, T and U are read from control +0x14, +0x18 and +0x1C at the start of the turn.
    int32_t S = 0, T = 0, U = 0;
    // The defaults: a state that sets nothing stores state 1 step 0, and state 1 falls to the
    // decision next turn.
    int32_t N = 1, K = 0;
    int32_t ran = 0;
    PlayerScan players;
    // H: a living class 968, 969, 1106 or 1107 head was seen. G: a living class 938 was seen. B:
    // the invulnerability applied this turn.
    bool H = false, G = false, B = false;

    bool Is933Or935() const { return cls == 933 || cls == 935; }
};

// Whether StoreTurn may run after a state; kNo leaves the control record untouched.
enum class Store { kYes, kNo };

// Writes the game's map event switch. State41's steps 3 to 5 turn it on, and every ladder rung and
// every dispatch turn it off first.
void SetHazard(GameInstance* game, uint8_t on) { game->mapEventSwitch = on; }

// Sets life to percent of maximum life through ScalePercent(max, 100, percent), then refreshes the
// unit so the new value takes effect.
void SetLifePercent(Unit* m, double percent) {
    D2COMMON_SetUnitStat(m, kStatLife, ScalePercent(D2COMMON_GetUnitStat(m, kStatMaxLife, 0), 100, percent), 0);
    D2COMMON_RefreshUnit(m);
}

// Step 6: the supporting monsters among the bucket heads. A dead one of
// classes 340 to 343 is removed and not read again; the walk goes on with
// the next head.
void ScanMonsters(Guardian& g) {
    // Only the monster of each bucket head slot in the guardian's level is looked at. The walk
    // stops at the first living class 938, so H only reflects heads read before it.
    const int32_t level = UnitLevelId(g.m);
    for (int i = 0; i < kGameUnitSlots; ++i) {
        Unit* unit = g.game->monsterBuckets[i];
        if (unit == nullptr || unit->type != kUnitMonster || unit == g.m || UnitLevelId(unit) != level) continue;
        const bool dead = unit->mode == kMonsterModeDead;
        if (dead && unit->classId >= 340 && unit->classId <= 343) {
            RemoveUnitFromGame(g.game, unit);
            continue;
        }
        if (dead || unit->path == nullptr) continue;
        if (IsOneOf(unit->classId, {968, 969, 1106, 1107})) g.H = true;
        if (unit->classId == 938) {
            g.G = true;
            return;
        }
    }
}

// The state check makes this run once: while the strengthened state's stat list exists, the skill
// is not applied again. It is applied at level 1 from the guardian to itself.
void StrengthenFromStage6(Guardian& g) {
    if (g.stage < kStrengthenedFromStage || D2COMMON_GetStatListByState(g.m, kStateStrengthenedGuardian) != nullptr)
        return;
    if (const SkillRecord* record = GetSkillRecord(kStrengthenSkill))
        ApplySkillRecordState(g.m, g.m, kStrengthenSkill, 1, record);
}

// Step 8: the invulnerability flag B, and the leave at low life in stages 1 and 3.
void DecideInvulnerable(Guardian& g) {
    // The leave resets T only when S is not already 6, so a leave in progress keeps its step. G is
    // cleared so the leave is not held back by a class 938.
    if (g.life < kStageLeaveBelowLife && (g.stage == 1 || g.stage == 3)) {
        g.B = true;
        if (g.S != 6) {
            g.S = 6;
            g.T = 0;
        }
        g.G = false;
        g.K = 0;
        g.N = 6;
        return;
    }
    // Class 934 in stage 1 is invulnerable while a class 938 lives or it is in state 31. Classes
    // 933 and 935, and classes 934 and 936 from stage 5, are invulnerable while an H support lives
    // or they are in state 33. Otherwise B stays false.
    if (g.cls == 934 && g.stage == 1) {
        g.B = g.G || g.S == 31;
    } else if (g.Is933Or935() || ((g.cls == 934 || g.cls == 936) && g.stage >= 5)) {
        g.B = g.H || g.S == 33;
    }
}

// ---- the dispatch states ----

void State5(Guardian& g) {
    // g.t is never null here, because StageGuardian returns before the dispatch when no target can
    // be found. Only a target without a path makes the guardian idle.
    if (g.t == nullptr || g.t->path == nullptr) {
        IdleFor(g.game, g.m, g.delay);
    } else {
        if (g.G) {
            UseSlotSkill(g.game, g.m, g.record, 0, g.t);
        } else {
            int32_t x = 0, y = 0;
            GetUnitPosition(g.t, &x, &y);
            Spread(&x, &y, kSpreadNear);
            if (g.life < kWideSpreadBelowLife) Spread(&x, &y, kSpreadWide);
            UseSlotSkillAt(g.game, g.m, g.record, 7, x, y, g.record->skillModes[7]);
        }
        // After step 1, classes 933 and 935 wait 5 and go on to state 11, step 0 (slot 1).
        // Otherwise the defaults send the next turn to the decision.
        if (g.T == 1 && g.Is933Or935()) {
            DelayAi(g.game, g.m, 5);
            g.N = 11;
        }
    }
    // Clearing the flag resets the chance that Decide adds to words 0x5A and 0x5C.
    SetAiStat(g.m, kStatAiFlag, 0);
}

// The supporting monsters that go when a guardian leaves its stage.
bool LeavesWithTheGuardian(const Unit* unit) {
    return unit->type == kUnitMonster && unit->mode != kMonsterModeDead &&
           IsOneOf(unit->classId, {938, 937, 939, 966, 968, 969, 1106, 1107});
}

// The leave takes four turns, one step each. Classes 935 and 936 return at once, leaving N and K
// as the caller set them, so they stay in state 6 step 0.
Store State6(Guardian& g) {
    if (g.cls == 935 || g.cls == 936) return Store::kYes;
    g.N = 6;
    int32_t sx = 0, sy = 0;
    GetSafePoint(g.game, &sx, &sy);
    switch (g.T) {
        case 0:
            g.K = 1;
            UseSlotSkillAt(g.game, g.m, g.record, 7, sx + 4, sy, g.record->skillModes[7]);
            // Only bucket heads are asked to go, and removal is requested from the host rather
            // than done here.
            for (int i = 0; i < kGameUnitSlots; ++i) {
                Unit* unit = g.game->monsterBuckets[i];
                if (unit != nullptr && unit != g.m && LeavesWithTheGuardian(unit)) RequestHostRemoval(g.game, unit);
            }
            return Store::kYes;
        case 1: {
            g.K = 2;
            int32_t toLevel = kPortalFromLevel;
            // Only stages 1 and 3 advance. Any other stage keeps the stage unchanged and the exit
            // in level 162.
            if (g.game->specialAreaStage == 1) {
                g.game->specialAreaStage = 2;
            } else if (g.game->specialAreaStage == 3) {
                g.game->specialAreaStage = 4;
                toLevel = kPortalFromLevelLate;
            }
            Unit* a = SpawnUnitAt(g.game, UnitLevelId(g.m), sx, sy, kStagePortalClass, kUnitObject, true);
            Unit* b = SpawnUnitInLevel(g.game, toLevel, 0, kPortalExitClass, 1, 0, 0);
            LinkPortalPair(g.game, a, b, kLinkOneWay);
            // The phase stat is reset before slot 6 is cast at the new portal's point. The
            // guardian then waits 25 before step 2.
            SetAiStat(g.m, kStatAiPhase, 0);
            UseSlotSkillAt(g.game, g.m, g.record, 6, sx, sy, g.record->skillModes[6]);
            DelayAi(g.game, g.m, 25);
            return Store::kYes;
        }
        case 2: {
            g.K = 3;
            // Four units aside from where the guardian stands.
            int32_t x = 0, y = 0;
            GetUnitPosition(g.m, &x, &y);
            WalkToPoint(g.game, g.m, x - 4, y, kStepAsideMoveValue, kStepAsidePathFlags);
            DelayAi(g.game, g.m, 50);
            return Store::kYes;
        }
        case 3:
            // The host takes the guardian away after the turn; nothing of it is
            // written from here on, so the host never meets a unit freed mid-turn.
            RequestHostRemoval(g.game, g.m);
            return Store::kNo;
        default: return Store::kYes;
    }
}

// Six steps over six turns: steps 0, 2 and 4 cast slot 7 at a scattered point and wait 5, steps 1
// and 3 strike with slot 0, and step 5 strikes and returns to state 5. Any other T stores state 40
// step 0 and so starts the series again.
void State40(Guardian& g) {
    g.N = 40;
    if (g.T == 0 || g.T == 2 || g.T == 4) {
        g.K = g.T + 1;
        int32_t x = 0, y = 0;
        GetUnitPosition(g.t, &x, &y);
        Spread(&x, &y, kSpreadNear);
        UseSlotSkillAt(g.game, g.m, g.record, 7, x, y, g.record->skillModes[7]);
        DelayAi(g.game, g.m, 5);
    } else if (g.T == 1 || g.T == 3) {
        g.K = g.T + 1;
        UseSlotSkill(g.game, g.m, g.record, 0, g.t);
    } else if (g.T == 5) {
        UseSlotSkill(g.game, g.m, g.record, 0, g.t);
        g.N = 5;
    }
    SetAiStat(g.m, kStatAiFlag, 0);
}

// Steps 0 to 2 move the guardian to the safe point and use slots 5 and 2. Steps 3 to 5 switch the
// hazard on and make a weighted pick. Step 6 or later uses slot 3, switches the hazard off and
// returns to state 5.
void State41(Guardian& g) {
    g.N = 41;
    int32_t sx = 0, sy = 0;
    switch (g.T) {
        case 0:
            g.K = 1;
            GetSafePoint(g.game, &sx, &sy);
            UseSlotSkillAt(g.game, g.m, g.record, 7, sx, sy, g.record->skillModes[7]);
            return;
        case 1:
            g.K = 2;
            UseSlotSkill(g.game, g.m, g.record, 5, g.t);
            return;
        case 2:
            g.K = 3;
            UseSlotSkill(g.game, g.m, g.record, 2, g.t);
            return;
        case 3:
        case 4:
        case 5: {
            g.K = g.T + 1;
            SetHazard(g.game, 1);
            const int32_t r = RollPercent(g.m);
            const int32_t first = AiWord<0x62>(g.record) + AiWord<0x64>(g.record);
            // Example: words 0x62, 0x64, 0x66 of 20, 30, 10 give first = 50. A roll under 50 uses
            // slot 1, 50..59 uses slot 4, and anything higher uses slot 0.
            const int slot = r < first ? 1 : r < first + AiWord<0x66>(g.record) ? 4 : 0;
            UseSlotSkill(g.game, g.m, g.record, slot, g.t);
            DelayAi(g.game, g.m, 28);
            return;
        }
        default:
            UseSlotSkill(g.game, g.m, g.record, 3, g.t);
            g.N = 5;
            SetHazard(g.game, 0);
            return;
    }
}

// Applies slot 2's skill state to the target at the record's skillPercent level, then uses slot 2.
// With no skill record nothing is stored, so the same state and step run again next turn. Step 1
// goes on to state 5 step 1.
Store State42(Guardian& g) {
    const int32_t skill = g.record->skills[2];
    const int32_t level = g.record->skillPercent;
    const SkillRecord* record = GetSkillRecord(skill);
    if (record == nullptr) return Store::kNo;
    if (g.t != nullptr) ApplySkillRecordState(g.m, g.t, skill, level, record);
    UseSlotSkill(g.game, g.m, g.record, 2, g.t);
    if (g.T == 1) {
        g.N = 5;
        g.K = 1;
    }
    return Store::kYes;
}

// Step 0 casts slot 7 at the safe point. Step 1 sets phase 31 and uses slot 6, then stores state
// 10, which is a slot-0 strike next turn. Any other T restarts at step 0.
void State31(Guardian& g) {
    g.N = 31;
    if (g.T == 0) {
        g.K = 1;
        int32_t sx = 0, sy = 0;
        GetSafePoint(g.game, &sx, &sy);
        UseSlotSkillAt(g.game, g.m, g.record, 7, sx, sy, g.record->skillModes[7]);
    } else if (g.T == 1) {
        SetAiStat(g.m, kStatAiPhase, 31);
        UseSlotSkill(g.game, g.m, g.record, 6, g.t);
        g.N = 10;
    }
}

void StatePhaseSkill(Guardian& g, int32_t state) {
    SetAiStat(g.m, kStatAiPhase, state);
    UseSlotSkill(g.game, g.m, g.record, 6, g.t);
}

enum class Ran { kState, kDecide, kNoStore };

// Step 11's states; the others (1, 7 to 9, 18 to 29, 34 to 39, above 42 and
// below 0) take the decision.
Ran RunState(Guardian& g, int32_t state) {
    // The state that runs is the stored S, not the decision of this turn. Its own N and K are what
    // StoreTurn writes afterwards.
    switch (state) {
        case 0:
            SetMonsterInvulnerable(g.m, true);
            DelayAi(g.game, g.m, 62);
            g.N = 1;
            return Ran::kState;
        case 2:
            IdleFor(g.game, g.m, g.delay / 2);
            SetAiStat(g.m, kStatAiFlag, 0);
            return Ran::kState;
        case 3:
            MrvnOut_D2GAME_OffF1B10(static_cast<uint32_t>(5 + NextRandom() % 5), g.game, g.m);
            SetAiStat(g.m, kStatAiFlag, 0);
            return Ran::kState;
        // State 4 hands the whole turn to the host's row-53 entry. N and K keep their defaults.
        case 4: D2GAME_MonsterAiEntry53(g.game, g.m, g.context); return Ran::kState;
        case 5: State5(g); return Ran::kState;
        case 6: return State6(g) == Store::kYes ? Ran::kState : Ran::kNoStore;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        // States 10 to 16 map directly to slots 0 to 6: for example, state 14 uses slot 4.
        case 16: UseSlotSkill(g.game, g.m, g.record, state - 10, g.t); return Ran::kState;
        case 17:
            if (!g.G) UseSlotSkill(g.game, g.m, g.record, 7, g.t);
            return Ran::kState;
        case 30:
        case 32:
        case 33: StatePhaseSkill(g, state); return Ran::kState;
        case 31: State31(g); return Ran::kState;
        case 40: State40(g); return Ran::kState;
        case 41: State41(g); return Ran::kState;
        case 42: return State42(g) == Store::kYes ? Ran::kState : Ran::kNoStore;
        default: return Ran::kDecide;
    }
}

// ---- the life ladders ----

enum class Rung {
    kDispatch,     // sets A, then the dispatch
    kPhase32,      // classes 933 and 935 at 80 percent
    kRestore,      // life back to the rung's percent, then state 33 (933, 935) or 31 (934)
    kLeaveStage,   // the 15-percent leave: state 6
    kPhase41,      // classes 934 and 936: state 41
};

// The rows are tried from the top, and the first one that holds runs. Its step also becomes the
// stored AI counter, so no row with a step at or below the counter can hold again.
struct LadderRow {
    int32_t below;         // L below this
    int32_t step;          // A below this; A becomes it
    int8_t stageAtLeast;   // P at least (-1: any)
    int8_t stageBelow;     // P below (-1: any)
    bool only934;          // classes 934 and 936: the row applies to class 934 only
    Rung rung;
    int32_t restorePercent;
};

// clang-format off
constexpr LadderRow kLadder933[] = {
    {90, 1, -1, -1, false, Rung::kDispatch,   0},
    {80, 2, -1, -1, false, Rung::kPhase32,    0},
    {70, 3, -1, -1, false, Rung::kRestore,    70},
    {60, 4, -1, -1, false, Rung::kDispatch,   0},
    {50, 5, -1, -1, false, Rung::kRestore,    50},
    {40, 6, -1, -1, false, Rung::kDispatch,   0},
    {30, 7, -1, -1, false, Rung::kRestore,    30},
    {15, 8, -1,  5, false, Rung::kLeaveStage, 15},
    {15, 8,  5, -1, false, Rung::kDispatch,   0},
    {20, 8,  5, -1, false, Rung::kDispatch,   0},
};
// Rows marked only934 are skipped by class 936, so it takes only the state 41 rungs and the
// stage-below-5 leave.
constexpr LadderRow kLadder934[] = {
    {90, 1, -1, -1, true,  Rung::kRestore,    90},
    {80, 2, -1, -1, false, Rung::kPhase41,    0},
    {70, 3, -1, -1, true,  Rung::kRestore,    70},
    {60, 4, -1, -1, false, Rung::kPhase41,    0},
    {50, 5, -1, -1, true,  Rung::kRestore,    50},
    {40, 6, -1, -1, false, Rung::kPhase41,    0},
    {30, 7, -1, -1, true,  Rung::kRestore,    30},
    {15, 8, -1,  5, false, Rung::kLeaveStage, 15},
    {15, 8,  5, -1, false, Rung::kPhase41,    0},
    {20, 8,  5, -1, false, Rung::kPhase41,    0},
};
// clang-format on

bool RowHolds(const Guardian& g, const LadderRow& row) {
    // Example: life 65 with ladder 2 fails the 90 row (2 < 1 is false) and the 80 row (2 < 2), and
    // the 70 row with step 3 holds. If life falls from 95 to 45 at once, the rungs still come one
    // per turn, in order.
    return g.life < row.below && g.ladder < row.step && (row.stageAtLeast < 0 || g.stage >= row.stageAtLeast) &&
           (row.stageBelow < 0 || g.stage < row.stageBelow) && (!row.only934 || g.cls == 934);
}

// The rung's own action; the state it ran, or kDispatch's go-on as -1.
int32_t RunRung(Guardian& g, const LadderRow& row) {
    // The returned state is stored as +0x1C. Restore and leave force invulnerability on, while
    // phase 32 and phase 41 use B.
    switch (row.rung) {
        case Rung::kDispatch: return -1;
        case Rung::kPhase32:
            SetMonsterInvulnerable(g.m, g.B);
            SetHazard(g.game, 0);
            StatePhaseSkill(g, 32);
            return 32;
        case Rung::kRestore:
            SetLifePercent(g.m, row.restorePercent);
            SetMonsterInvulnerable(g.m, true);
            SetHazard(g.game, 0);
            if (g.Is933Or935()) {
                StatePhaseSkill(g, 33);
                return 33;
            }
            // For class 934 a restore runs state 31's step 0 at once; State31 then stores state 31
            // step 1 for the next turn.
            g.N = 31;
            g.T = 0;
            State31(g);
            return 31;
        case Rung::kLeaveStage:
            g.S = 6;
            g.T = 0;
            SetLifePercent(g.m, row.restorePercent);
            SetMonsterInvulnerable(g.m, true);
            SetHazard(g.game, 0);
            g.N = 6;
            return 6;
        case Rung::kPhase41:
            SetMonsterInvulnerable(g.m, g.B);
            SetHazard(g.game, 0);
            g.N = 41;
            g.T = 0;
            State41(g);
            return 41;
    }
    return -1;
}

// ---- the decision ----

void Decide(Guardian& g) {
    // Here the test is on the farthest player, not the nearest. Classes 933 and 935 go to state 42
    // step 1, unless the last state run was 5, 11 or 42.
    const int32_t farWord = AiWord<0x56>(g.record);
    if (g.players.farthest > farWord && !g.G) {
        if (g.Is933Or935() && !IsOneOf(g.U, {5, 11, 42})) {
            g.N = 42;
            g.K = 1;
        } else {
            g.N = 5;
            g.K = 0;
        }
        IdleFor(g.game, g.m, g.delay);
        return;
    }
    if (g.N != 1) {
        IdleFor(g.game, g.m, g.delay);
        return;
    }
    // Both rolls are drawn on every pass, even when the first branch does not read r2.
    const int32_t r1 = RollPercent(g.m);
    const int32_t r2 = RollPercent(g.m);
    // The AI flag stat adds to word 0x5A, so the chance of this branch grows each turn the flag is
    // left standing.
    const int32_t w = AiWord<0x5A>(g.record) + g.flag;
    if (r1 < w && !g.G) {
        // Inside this branch w is above r1 >= 0, so the divisions never meet 0.
        if (r1 < AiWord<0x5E>(g.record) / w) {
            g.N = 2;
        } else if (r1 < (AiWord<0x5E>(g.record) + AiWord<0x60>(g.record)) / w) {
            g.N = 3;
        } else {
            g.N = 5;
            g.K = 0;
        }
    } else {
        // The flag is set to word 0x5C plus its old value (100 with a class 938), so it keeps
        // growing until a state clears it.
        SetAiStat(g.m, kStatAiFlag, g.G ? 100 : AiWord<0x5C>(g.record) + g.flag);
        const int32_t a = AiWord<0x62>(g.record);
        const int32_t ab = a + AiWord<0x64>(g.record);
        const int32_t x = ab + AiWord<0x66>(g.record);
        if (!g.Is933Or935()) {
            // Example with bands 10, 30, 50: r2 < 10 gives state 12 (slot 2), r2 < 30 gives 11
            // (slot 1), r2 < 50 gives 10 with G or 14 without it, and anything higher gives 10.
            g.N = r2 < a ? 12 : r2 < ab ? 11 : r2 < x ? (g.G ? 10 : 14) : 10;
        } else if (r2 < a && g.U != 42) {
            g.N = 42;
        } else if (r2 < x && g.ladder < 2) {
            g.N = 14;
        } else if (r2 < ab) {
            g.N = 14;
        } else if (r2 < x) {
            g.N = 32;
        } else if (r2 < x + AiWord<0x68>(g.record)) {
            g.N = 11;
        } else if (r2 < x + AiWord<0x68>(g.record) + AiWord<0x6A>(g.record)) {
            g.N = 40;
        } else {
            g.N = 10;
        }
    }
    IdleFor(g.game, g.m, g.delay);
}

void StoreTurn(Guardian& g) {
    g.control->state14 = g.N;
    g.control->state18 = g.K;
    g.control->state1C = g.ran;
}

// The numbered steps run in order. A ladder rung that acts ends the turn. Otherwise the stored
// state runs, or the decision when that state has no case.
AiTurn StageGuardian(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (game == nullptr || control == nullptr) return AiTurn::kHandOver;
    Guardian g{};
    g.game = game;
    g.m = m;
    g.context = context;
    g.record = record;
    g.control = control;
    g.cls = m->classId;
    // 1. The guardian slots; a guardian not placed does nothing.
    if (g.cls == 936)
        game->barriers[0] = m;
    else
        game->guardian = m;
    if (m->path == nullptr) return AiTurn::kDone;
    // 2. The stage and the delay.
    if (game->specialAreaStage == 0) game->specialAreaStage = 1;
    g.stage = game->specialAreaStage;
    g.delay = AiDelay(record);
    if (g.stage < kStrengthenedFromStage) g.delay *= 2;
    // Example: AiDelay 10 in stage 2 doubles to 20; with a partyLevelBonus of 3 this gives 20 - 12
    // + 1 = 9. In stage 6 the same values give -1, so the floor of 3 is used.
    g.delay = std::max(kLeastDelay, g.delay - 4 * game->partyLevelBonus + 1);
    // 3. What the turn reads.
    g.life = D2COMMON_GetUnitLifePercent(m);
    g.ladder = AiStat(m, kStatAiCounter);
    g.flag = AiStat(m, kStatAiFlag);
    g.S = control->state14;
    g.T = control->state18;
    g.U = control->state1C;
    // 4, 5. The players, and a target.
    g.players = ScanLevelPlayers(game, m, kFarPlayersBelow);
    g.t = context->target;
    if (g.t == nullptr) {
        if (g.players.nearest == nullptr) {
            IdleFor(game, m, kNoPlayersIdle);
            return AiTurn::kDone;
        }
        // A found target is written back into the context so later turns start from it.
        g.t = context->target = g.players.nearest;
    }
    // 6 to 9.
    ScanMonsters(g);
    StrengthenFromStage6(g);
    DecideInvulnerable(g);
    // A nearest player beyond word 0x56 overrides DecideInvulnerable: the guardian retargets that
    // player and is invulnerable for this turn.
    if (g.players.nearestDistance > AiWord<0x56>(record)) {
        if (g.players.nearest != nullptr) g.t = context->target = g.players.nearest;
        g.B = true;
    }
    // 10. The life ladder: one row per turn, from the top.
    const auto& ladder = g.Is933Or935() ? kLadder933 : kLadder934;
    for (const LadderRow& row : ladder) {
        if (!RowHolds(g, row)) continue;
        g.ladder = row.step;
        // The counter is stored before the rung acts, so a rung is taken once even if the turn
        // ends inside it.
        SetAiStat(m, kStatAiCounter, row.step);
        const int32_t ran = RunRung(g, row);
        if (ran < 0) break;   // a dispatch row
        // The leave runs state 6 now, at its first step.
        if (ran == 6 && State6(g) == Store::kNo) return AiTurn::kDone;
        g.ran = ran;
        StoreTurn(g);
        return AiTurn::kDone;
    }
    // 11. The dispatch, else 12. the decision.
    SetMonsterInvulnerable(m, g.B);
    SetHazard(game, 0);
    // +0x1C records the state dispatched this turn, even when the decision ran. Decide's later
    // check against states 5, 11 and 42 reads it.
    g.ran = g.S;
    switch (RunState(g, g.S)) {
        case Ran::kNoStore: return AiTurn::kDone;
        case Ran::kDecide: Decide(g); break;
        case Ran::kState: break;
    }
    // 13.
    StoreTurn(g);
    return AiTurn::kDone;
}

// Classes of row 53 outside these six are handed back to the host.
AiTurn Row53(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    switch (m->classId) {
        case 747: return Class747(game, m, context, record);
        case 1093: return Class1093(game, m, context, record);
        case 933:
        case 934:
        case 935:
        case 936: return StageGuardian(game, m, context, record);
        default: return AiTurn::kHandOver;
    }
}

// ---- row 72: the anchored guardian (class 1060) -------------------------------------------------------

constexpr int32_t kAnchorX = 23116;
constexpr int32_t kAnchorY = 9726;
// The anchor thresholds 500, 700, 650 and 400 are compared with SquaredDistance64 results, not
// with plain lengths.
constexpr int64_t kStepTowardsBeyond = 500;
constexpr int32_t kStepTowards = 20;
constexpr int64_t kPlayerFarFromAnchor = 700;
constexpr int64_t kOutOfPlace = 650;
constexpr int64_t kBackInPlace = 400;
// Once more than three return casts are counted in +0x18, the next turn resets the machine with a
// slot-1 cast.
constexpr int32_t kReturnSteps = 3;
constexpr int64_t kFarBand = 600;
constexpr int64_t kNearBand = 400;
constexpr int32_t kChaseMoveValue = 5;   // the seventh value of this call, as the call site gives it

int32_t DelayByDifficulty(const GameInstance* game, const MonsterClassRecord* record) {
    // A difficulty outside 0..2 takes the last entry.
    return record->aiDelays[game->difficulty < kDifficulties ? game->difficulty : 2];
}

void UseSlotSkillAtPoint(GameInstance* game, Unit* m, const MonsterClassRecord* record, int slot, int32_t x,
                         int32_t y) {
    UseSlotSkillAt(game, m, record, slot, x, y, record->skillModes[slot]);
}

// The band is picked from the nearest distance. A far draw of 80 or more falls into a fresh middle
// draw, and a middle draw of 80 or more falls into the close draw. Example: dn 500 picks the
// middle band; with r = 85 there, the close draw decides.
void Fight(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record, Unit* t,
           int64_t dn) {
    const bool reach = context != nullptr && context->inReach != 0;
    int band = dn > kFarBand ? 0 : dn > kNearBand ? 1 : 2;
    if (band == 0) {
        const int32_t r = NextRandom() % 100;
        if (r < 50) return UseSlotSkill(game, m, record, 0, t);
        if (r < 80) return UseSlotSkill(game, m, record, 4, t);
        band = 1;
    }
    if (band == 1) {
        const int32_t r = NextRandom() % 100;
        if (r < 40) return UseSlotSkill(game, m, record, 0, t);
        if (r < 80) return UseSlotSkill(game, m, record, 1, t);
    }
    const int32_t r = NextRandom() % 100;
    if (r < 20) return UseSlotSkill(game, m, record, reach ? 3 : 1, t);
    if (r < 45) return UseSlotSkill(game, m, record, 1, t);
    if (r < 50) return UseSlotSkill(game, m, record, 0, t);
    if (r < 60) return UseSlotSkill(game, m, record, 2, t);
    // Out of reach, a close draw of 60..79 also ends in the walk towards the target.
    if (r < 80 && reach) {
        RequestHostActionOnTarget(game, m, t);
        return;
    }
    D2GAME_MonsterMoveTo(game, m, t, kMoveWalk, 0, 0, kChaseMoveValue, 0);
    DelayAi(game, m, DelayByDifficulty(game, record));
}

// +0x14 is 1 while the guardian is returning to its anchor and 0 otherwise, and +0x18 counts the
// slot-4 return casts. The checks run in order, and the first that holds is the only action of the
// turn.
AiTurn Row72(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (m->classId != 1060 || game == nullptr || control == nullptr) return AiTurn::kHandOver;
    game->guardian = m;
    // A guardian not placed has no distances to keep.
    if (m->path == nullptr) return AiTurn::kDone;
    int32_t mx = 0, my = 0;
    GetUnitPosition(m, &mx, &my);
    const int64_t d0 = SquaredDistance64(mx, my, kAnchorX, kAnchorY);
    const PlayerScan players = ScanLevelPlayers(game, m);
    // With no player, dp keeps kNoPlayerNear and the context keeps its old target.
    int64_t dp = kNoPlayerNear;
    if (players.nearest != nullptr) {
        context->target = players.nearest;
        int32_t px = 0, py = 0;
        GetUnitPosition(players.nearest, &px, &py);
        dp = SquaredDistance64(px, py, kAnchorX, kAnchorY);
    }
    Unit* t = context->target;
    const int64_t dn = players.nearestDistance;

    // Within 500 of the anchor the cast point is the anchor itself. Farther away it is a point 20
    // along the line towards the anchor, moved to a free position in the guardian's room.
    int32_t qx = kAnchorX, qy = kAnchorY;
    if (d0 > kStepTowardsBeyond) {
        GetPointAtDistance(mx, my, kAnchorX, kAnchorY, &qx, &qy, kStepTowards);
        Room* room = D2COMMON_GetUnitRoom(m);
        FindFreePositionInRoom(&room, &qx, &qy, m->path->sizeValue);
    }

    if (control->state18 > kReturnSteps) {
        SetMonsterInvulnerable(m, false);
        control->state14 = 0;
        control->state18 = 0;
        UseSlotSkillAtPoint(game, m, record, 1, qx, qy);
    } else if (dp > kPlayerFarFromAnchor && control->state14 < 1) {
        SetMonsterInvulnerable(m, true);
        control->state14 = 1;
        UseSlotSkillAtPoint(game, m, record, 4, qx, qy);
        control->state18 += 1;
    } else if (d0 > kOutOfPlace && control->state14 < 1) {
        UseSlotSkillAtPoint(game, m, record, 4, qx, qy);
        control->state18 += 1;
    } else if (control->state14 == 1) {
        if (d0 > kBackInPlace) {
            UseSlotSkillAtPoint(game, m, record, 4, qx, qy);
            control->state18 += 1;
        } else {
            // Back within 400, the guardian waits, and it leaves the returning state only once the
            // nearest player is within 700 of the anchor again.
            MrvnOut_D2GAME_OffF1B10(static_cast<uint32_t>(3 + NextRandom() % 3), game, m);
            DelayAi(game, m, DelayByDifficulty(game, record));
            if (dp <= kPlayerFarFromAnchor) {
                SetMonsterInvulnerable(m, false);
                control->state14 = 0;
                control->state18 = 0;
            }
        }
    } else {
        SetMonsterInvulnerable(m, false);
        control->state14 = 0;
        control->state18 = 0;
        Fight(game, m, context, record, t, dn);
    }
    return AiTurn::kDone;
}

}   // namespace

// Each macro registers a file-local handler for its AI table row.
MRVN_AI_TURN(53, &Row53)
MRVN_AI_TURN(72, &Row72)

}   // namespace mrvn
