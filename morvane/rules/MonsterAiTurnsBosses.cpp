// The turn functions of the AI table rows 71 to 141 for the mod's bosses,
// guardians and event monsters: what each does for the monsters it
// recognises. m is the monster, t the context's target.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

// The mode passed to SummonAround by row 135.
constexpr int32_t kModeWalking = 1;
// Count of entries in a record's aiDelays; row 71 clamps the game's difficulty to it.
constexpr int32_t kDifficulties = 3;

// Null when there is no context. Several callers pass the result on unchanged to skill and walk
// calls.
Unit* TargetOf(const MonsterAiContext* context) { return context != nullptr ? context->target : nullptr; }

// ---- row 71: classes 1064 and 1065, a flag, a growing chance and a count -------------------

constexpr int32_t kRow71Spread = 16;
// Size, mask and search radius passed to FindNearestFreePosition for the point around the monster.
constexpr int32_t kRow71FreeSize = 2;
constexpr uint32_t kRow71FreeMask = 0x101;
constexpr int32_t kRow71FreeRadius = 4;
// Class 1064 uses its counted slot-2 cast at most six times; the count also sets how fast the
// chance for the next one grows.
constexpr int32_t kRow71MostCasts = 6;
constexpr int32_t kRow71SkillChance = 80;
constexpr int32_t kRow71PointChance = 95;

// A free point near the monster, (rand mod 16 - 8) away on each axis.
bool FreePointNear(Unit* m, int32_t* x, int32_t* y) {
    // The random offset is taken before the room check, so the shared random advances even when
    // the search is skipped.
    Room* room = D2COMMON_GetUnitRoom(m);
    int32_t px = 0, py = 0;
    GetUnitPosition(m, &px, &py);
    px += NextRandom() % kRow71Spread - kRow71Spread / 2;
    py += NextRandom() % kRow71Spread - kRow71Spread / 2;
    // The search may move the point and the room; the outputs are written only when it succeeds,
    // so on failure callers keep their own x and y.
    if (room == nullptr ||
        FindNearestFreePosition(&room, &px, &py, kRow71FreeSize, kRow71FreeMask, kRow71FreeRadius, false) == 0)
        return false;
    *x = px;
    *y = py;
    return true;
}

void SkillAtFreePoint(GameInstance* game, Unit* m, const MonsterClassRecord* record, int32_t x, int32_t y) {
    UseSlotSkillAt(game, m, record, 0, x, y, record->skillModes[0]);
}

// state14 marks that the last turn cast slot 2, state18 is the growing chance of the counted cast
// in percent, and state1C counts those casts.
AiTurn Row71(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if ((m->classId != 1064 && m->classId != 1065) || control == nullptr || context->target == nullptr)
        return AiTurn::kHandOver;
    Unit* t = context->target;
    int32_t x = 0, y = 0;
    // The turn after a counted cast tries slot 0 at a free point once; with no free point found
    // the turn goes on as usual.
    if (control->state14 == 1) {
        control->state14 = 0;
        if (FreePointNear(m, &x, &y)) {
            SkillAtFreePoint(game, m, record, x, y);
            return AiTurn::kDone;
        }
    }
    const int32_t r = NextRandom() % 100;
    // Only class 1064 with fewer than six casts counts; class 1065 never takes this path.
    const bool counts = m->classId == 1064 && control->state1C < kRow71MostCasts;
    if (counts && r < control->state18) {
        UseSlotSkill(game, m, record, 2, t);
        control->state14 = 1;
        control->state18 = 0;
        control->state1C += 1;
        return AiTurn::kDone;
    }
    // A miss raises the chance by the casts left: with none made it goes 0, 6, 12 on successive
    // turns, and after the first cast it restarts at 0 and grows by 5.
    if (counts) control->state18 += kRow71MostCasts - control->state1C;
    // The same draw then picks: under 80 slot 1, 80 to 94 slot 0 at a free point, and the rest, or
    // a failed search, idle.
    if (r < kRow71SkillChance) {
        UseSlotSkill(game, m, record, 1, t);
    } else if (r < kRow71PointChance && FreePointNear(m, &x, &y)) {
        SkillAtFreePoint(game, m, record, x, y);
    } else {
        // A difficulty outside 0..2 takes the last entry.
        const int32_t difficulty = game != nullptr && game->difficulty < kDifficulties ? game->difficulty : 2;
        IdleFor(game, m, record->aiDelays[difficulty]);
    }
    return AiTurn::kDone;
}

// ---- row 89: two counters, each casting when it runs out ---------------------------------------

AiTurn Row89(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Two independent cooldowns: the counter fires slot 1 and reloads from word 0x7E, and the
    // phase fires slot 2 and reloads from word 0x84. The phase only counts down on turns the
    // counter did not fire; with both words 0x7E and 0x84 at 2, slot 1 fires on turn 1 and slot 2
    // on turn 2.
    if (AiWord<0x7E>(record) == 0) return AiTurn::kHandOver;
    Unit* t = TargetOf(context);
    const int32_t first = AiStat(m, kStatAiCounter);
    if (first <= 0) {
        UseSlotSkill(game, m, record, 1, t);
        SetAiStat(m, kStatAiCounter, AiWord<0x7E>(record));
        return AiTurn::kDone;
    }
    SetAiStat(m, kStatAiCounter, first - 1);
    const int32_t second = AiStat(m, kStatAiPhase);
    if (second <= 0) {
        UseSlotSkill(game, m, record, 2, t);
        SetAiStat(m, kStatAiPhase, AiWord<0x84>(record));
        return AiTurn::kDone;
    }
    SetAiStat(m, kStatAiPhase, second - 1);
    // With neither cooldown done, the host's function takes the turn.
    return AiTurn::kHandOver;
}

// ---- row 93: class 966 beside its class-934 partner in map type 43 ------------------------------

constexpr int32_t kRow93MapType = 43;
constexpr int32_t kRow93IdleFrames = 25;
constexpr int32_t kRow93LeavesBelow = 16;
constexpr int32_t kRow93HostUpTo = 90;

// Class 966 in map type 43 looks for a nearby class-934 monster. Without one it idles 25; with
// one, it leaves once the partner's life falls under 16%, lets the host act at 16% to 90%, and
// idles above 90%.
AiTurn Row93(GameInstance* game, Unit* m, MonsterAiContext*, const MonsterClassRecord*) {
    if (m->classId != 966 || game == nullptr || game->mapType != kRow93MapType) return AiTurn::kHandOver;
    Unit* partner = FindNearbyClass934Monster(m);
    if (partner == nullptr) {
        IdleFor(game, m, kRow93IdleFrames);
        return AiTurn::kDone;
    }
    // Without a path the turn ends doing nothing, and the life checks are skipped.
    if (m->path == nullptr) return AiTurn::kDone;
    const int32_t life = D2COMMON_GetUnitLifePercent(partner);
    if (life < kRow93LeavesBelow) {
        RequestHostRemoval(game, m);
        return AiTurn::kDone;
    }
    if (life <= kRow93HostUpTo) return AiTurn::kHandOver;
    IdleFor(game, m, kRow93IdleFrames);
    return AiTurn::kDone;
}

// ---- row 114: class 998 ------------------------------------------------------------------------

AiTurn Row114(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Class 998 with a target. Each turn draws one value r from 0 to 99 from the monster's own
    // random and uses it for every choice below.
    if (m->classId != 998 || context == nullptr || context->target == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    const auto r = static_cast<int32_t>(NextUnitRandom(m) % 100);
    const int32_t v = AiStat(m, kStatAiCounter);
    // An empty counter uses slot 0 and reloads the counter with 15 to 24 turns from the same draw:
    // r = 47 gives 47 % 10 + 15 = 22.
    if (v < 1) {
        SetAiStat(m, kStatAiCounter, r % 10 + 15);
        UseSlotSkill(game, m, record, 0, t);
        return AiTurn::kDone;
    }
    SetAiStat(m, kStatAiCounter, v - 1);
    // Slot 2 on itself is taken only while state 14 is off; with the state on, an r under 20 goes
    // on to the checks below.
    if (r < 20 && D2COMMON_GetUnitState(m, kState14) == 0) {
        UseSlotSkill(game, m, record, 2, m);
        return AiTurn::kDone;
    }
    if (r <= 59) {
        if (context->distance > 15) {
            UseSlotSkill(game, m, record, 3, t);
            return AiTurn::kDone;
        }
        // Close in, the monster stops 30 frames and uses slot 1 at the target's position as it is
        // this turn.
        if (r < 30 && context->distance < 10) {
            DelayAi(game, m, 30);
            int32_t x = 0, y = 0;
            GetUnitPosition(t, &x, &y);
            UseSlotSkillAt(game, m, record, 1, x, y, record->skillModes[1]);
            return AiTurn::kDone;
        }
        if (context->inReach != 0) {
            UseSlotSkill(game, m, record, 4, t);
            return AiTurn::kDone;
        }
    }
    // Any turn not decided above strikes through the host when in reach, or walks toward the
    // target and waits the AI delay.
    if (context->inReach != 0) {
        RequestHostActionOnTarget(game, m, t);
    } else {
        WalkTo(game, m, t, 0);
        DelayAi(game, m, AiDelay(record));
    }
    return AiTurn::kDone;
}

// ---- row 115: class 1000 -----------------------------------------------------------------------

AiTurn Row115(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    // Class 1000 with a target. The counter holds off slot 1, and the phase is the percent chance
    // of slot 3, which slot 1 sets and which drops each turn.
    if (m->classId != 1000 || context == nullptr || context->target == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    const auto r = static_cast<int32_t>(NextUnitRandom(m) % 100);
    const int32_t a = AiStat(m, kStatAiCounter);
    const int32_t b = AiStat(m, kStatAiPhase);
    // r = 47 gives 47 % 3 = 2, so the counter becomes 6 and the phase 50; the three results give 4
    // to 6 turns and 30, 40 or 50 percent.
    if (a < 1 && r < 50) {
        SetAiStat(m, kStatAiCounter, r % 3 + 4);
        SetAiStat(m, kStatAiPhase, (r % 3) * 10 + 30);
        UseSlotSkill(game, m, record, 1, t);
        return AiTurn::kDone;
    }
    if (a > 0) SetAiStat(m, kStatAiCounter, a - 1);
    if (b > 0) {
        if (r < b) {
            SetAiStat(m, kStatAiPhase, 0);
            UseSlotSkill(game, m, record, 3, t);
            return AiTurn::kDone;
        }
        // A missed phase loses 10 while above 14 and drops to 0 otherwise: 30 goes to 20, 10, then
        // 0.
        SetAiStat(m, kStatAiPhase, b > 14 ? b - 10 : 0);
    }
    // Order matters: an r under 30 near the target uses slot 2; up to 59 in reach strikes through
    // the host; slot 0 is left only for an r under 50 not taken above; the rest walk and wait.
    if (r < 30 && context->distance < 15) {
        UseSlotSkill(game, m, record, 2, t);
    } else if (r <= 59 && context->inReach != 0) {
        RequestHostActionOnTarget(game, m, t);
    } else if (r < 50) {
        UseSlotSkill(game, m, record, 0, t);
    } else {
        WalkTo(game, m, t, 0);
        DelayAi(game, m, AiDelay(record));
    }
    return AiTurn::kDone;
}

// ---- row 120: class 1105, and class 1112 that stays put -------------------------------------------

constexpr int32_t kRow120WanderValue = 5;

AiTurn Row120(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (m->classId == 1112) return AiTurn::kDone;   // no order, not even the host's
    if (m->classId != 1105 || context == nullptr || context->target == nullptr) return AiTurn::kHandOver;
    Unit* t = context->target;
    // While state 145 is off, slot 0 is used on every turn before any draw.
    if (D2COMMON_GetUnitState(m, kState145) == 0) {
        UseSlotSkill(game, m, record, 0, t);
        return AiTurn::kDone;
    }
    const auto r = static_cast<int32_t>(NextUnitRandom(m) % 100);
    // Slot 1 covers an r up to 29, or up to 59 when 16 or more away; above 69 the monster wanders;
    // the rest use slot 2. At distance 20: 0 to 59 slot 1, 60 to 69 slot 2, 70 to 99 wander.
    if ((r <= 59 && context->distance >= 16) || r <= 29)
        UseSlotSkill(game, m, record, 1, t);
    else if (r > 69)
        MrvnOut_D2GAME_OffF29B0(kRow120WanderValue, game, m);
    else
        UseSlotSkill(game, m, record, 2, t);
    return AiTurn::kDone;
}

// ---- row 135: class 709 summons, then the host's function ------------------------------------------

constexpr int32_t kRow135MostMinions = 20;
constexpr int32_t kRow135Chance = 20;

// Class 709 summons from header set 30, walking, on 20% of turns while it has fewer than 20
// minions of classes 731 and 732, then always hands over.
AiTurn Row135(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord*) {
    if (m->classId != 709) return AiTurn::kHandOver;
    const MinionCounts counts = CountSummonedMinions(game, m);
    if (static_cast<int32_t>(NextUnitRandom(m) % 100) < kRow135Chance && counts.summoned731And732 < kRow135MostMinions)
        SummonAround(game, m, context, DrawFromHeaderSet(30), kModeWalking);
    return AiTurn::kHandOver;
}

// ---- row 141: class 938 retreats and heals, class 996, and the +0x72 classes ---------------------

constexpr int64_t kArrivedSquared = 4;
// Arrival at the safe point is a squared distance of 4 or less, so 2 tiles on one axis or 1 on
// each.
constexpr int32_t kSafePointPathFlags = 4;
// At or under this life percent rows 996 and RowRage switch to their counter-driven skill.
constexpr int32_t kRageAtLife = 75;
// Counter value that ends the class-996 charge; reaching it, by time or by a strike, ends the
// charge for good.
constexpr int32_t kRow996ChargeTurns = 10;
constexpr int32_t kRow996FarDistance = 34;
// Written to the rage stat when RowRage fires slot 3; every turn first sets the stat back to 0.
constexpr int32_t kRageValue = -200;
constexpr int32_t kRageDelayFactor = 4;

// The first living class-934 or -936 monster with a path among the heads of
// the game's monster buckets.
Unit* FirstHealableBoss(GameInstance* game) {
    // Only each bucket's first unit is checked, not units chained behind it.
    for (Unit* unit : game->monsterBuckets)
        if (unit != nullptr && unit->type == kUnitMonster && unit->mode != kMonsterModeDead &&
            (unit->classId == 934 || unit->classId == 936) && unit->path != nullptr)
            return unit;
    return nullptr;
}

// Life + (maximum / 100) x percent, at most the maximum.
void Heal(Unit* unit, int32_t percent) {
    const int64_t maximum = D2COMMON_GetUnitStat(unit, kStatMaxLife, 0);
    const int64_t life = D2COMMON_GetUnitStat(unit, kStatLife, 0);
    // The maximum is divided by 100 before the multiply, so 2050 maximum and 10 percent heal 20 x
    // 10 = 200. The 64-bit sum cannot overflow, and the result never exceeds the maximum.
    const int64_t raised = std::min(maximum, life + maximum / 100 * percent);
    D2COMMON_SetUnitStat(unit, kStatLife, static_cast<int32_t>(std::max<int64_t>(raised, INT32_MIN)), 0);
    D2COMMON_RefreshUnit(unit);
}

// Class 938: one step of the way to the safe point per turn; once there, the
// heal and its removal, asked for once.
void RetreatAndHeal(GameInstance* game, Unit* m, const MonsterClassRecord* record) {
    // Once removal has been asked for the monster does nothing more, so the heal runs a single
    // time.
    if ((m->flags & kUnitFlagRemovalRequested) != 0) return;
    int32_t mx = 0, my = 0;
    GetUnitPosition(m, &mx, &my);
    // The safe point starts as the monster's own position, which GetSafePoint may replace.
    int32_t sx = mx, sy = my;
    GetSafePoint(game, &sx, &sy);
    const int64_t dx = int64_t{sx} - mx, dy = int64_t{sy} - my;
    // Farther than that, one walk order per turn toward the point with path flags 4.
    if (dx * dx + dy * dy > kArrivedSquared) {
        WalkToPoint(game, m, sx, sy, 1, kSafePointPathFlags);
        return;
    }
    // The heal uses word 0x5A of this monster's record as the percent of the boss's maximum life.
    if (Unit* boss = FirstHealableBoss(game)) Heal(boss, AiWord<0x5A>(record));
    RequestHostRemoval(game, m);
}

// At or under 75% life it starts a charge: slot 2 once, then up to nine turns walking until in
// reach, where slot 3 and a delay end it. Outside the charge, farther than 34 walks; otherwise a
// roll picks slot 0 up to word 0x78, slot 1 up to word 0x78 plus word 0x7E, else walk. With 30 and
// 20: a roll of 25 gives slot 0, 45 slot 1, 60 a walk.
void Row996(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    Unit* t = TargetOf(context);
    const bool strikes = t != nullptr && context->inReach != 0;
    if (D2COMMON_GetUnitLifePercent(m) <= kRageAtLife) {
        const int32_t v = AiStat(m, kStatAiCounter);
        if (v < 1) {
            SetAiStat(m, kStatAiCounter, 1);
            UseSlotSkill(game, m, record, 2, t);
            return;
        }
        if (v < kRow996ChargeTurns) {
            SetAiStat(m, kStatAiCounter, v + 1);
            if (!strikes) {
                WalkTo(game, m, t, 0);
                return;
            }
            // A strike during the charge sets the counter straight to 10, ending the charge after
            // this one use of slot 3.
            SetAiStat(m, kStatAiCounter, kRow996ChargeTurns);
            UseSlotSkill(game, m, record, 3, t);
            DelayAi(game, m, AiDelay(record));
            return;
        }
    }
    if (context != nullptr && context->distance > kRow996FarDistance) {
        WalkTo(game, m, t, 0);
        return;
    }
    const int32_t roll = RollPercent(m);
    if (roll <= AiWord<0x78>(record))
        UseSlotSkill(game, m, record, 0, t);
    else if (roll <= AiWord<0x78>(record) + AiWord<0x7E>(record))
        UseSlotSkill(game, m, record, 1, t);
    else
        WalkTo(game, m, t, 0);
}

// At or under 75% life an empty counter fires slot 3 with the rage stat at -200 and a fourfold
// delay, then reloads the counter from word 0x84; the counter counts down only on turns at that
// life. Out of reach it walks; in reach a roll above word 0x78 uses slot 0, otherwise slot 1.
void RowRage(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    Unit* t = TargetOf(context);
    SetAiStat(m, kStatRage, 0);
    if (D2COMMON_GetUnitLifePercent(m) <= kRageAtLife) {
        const int32_t v = AiStat(m, kStatAiCounter);
        if (v < 1) {
            SetAiStat(m, kStatRage, kRageValue);
            DelayAi(game, m, kRageDelayFactor * AiDelay(record));
            UseSlotSkill(game, m, record, 3, t);
            SetAiStat(m, kStatAiCounter, AiWord<0x84>(record));
            return;
        }
        SetAiStat(m, kStatAiCounter, v - 1);
    }
    if (t == nullptr || context->inReach == 0) {
        WalkTo(game, m, t, 0);
        return;
    }
    UseSlotSkill(game, m, record, RollPercent(m) > AiWord<0x78>(record) ? 0 : 1, t);
    DelayAi(game, m, AiDelay(record));
}

// The class checks come first, so 938 and 996 never use the generic path even when word 0x72 is
// set; any other class uses it only with a nonzero word 0x72.
AiTurn Row141(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    if (m->classId == 938) {
        if (game == nullptr) return AiTurn::kHandOver;
        RetreatAndHeal(game, m, record);
        return AiTurn::kDone;
    }
    if (m->classId == 996) {
        Row996(game, m, context, record);
        return AiTurn::kDone;
    }
    if (AiWord<0x72>(record) != 0) {
        RowRage(game, m, context, record);
        return AiTurn::kDone;
    }
    return AiTurn::kHandOver;
}

}   // namespace

// Each line binds a table row to the turn function above.
MRVN_AI_TURN(71, &Row71)
MRVN_AI_TURN(89, &Row89)
MRVN_AI_TURN(93, &Row93)
MRVN_AI_TURN(114, &Row114)
MRVN_AI_TURN(115, &Row115)
MRVN_AI_TURN(120, &Row120)
MRVN_AI_TURN(135, &Row135)
MRVN_AI_TURN(141, &Row141)

}   // namespace mrvn
