// The three monsters of the lever-puzzle area (AI table row 133, map type
// 44): classes 989, 990 and 991, each a small state machine kept in the AI
// control record (+0x14 the next state S, +0x18 its step T, +0x1C a packed
// offset or a saved stat). m is the monster, t the context's target.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kLeverMapType = 44;
constexpr uint32_t kSkillFlagBusy = 0x100;
constexpr int32_t kWalkFlags = 4;
constexpr int32_t kShortIdle = 2;
constexpr int32_t kShortDelay = 10;

// One turn of a lever monster: what it reads and the N, K it stores.
struct Lever {
    GameInstance* game = nullptr;
    Unit* m = nullptr;
    MonsterAiContext* context = nullptr;
    const MonsterClassRecord* record = nullptr;
    MonsterAiControl* control = nullptr;
    Unit* t = nullptr;
    int64_t dn = kNoPlayerNear;
    int32_t S = 0, T = 0;
    int32_t N = 1, K = 0;

    bool reach() const { return context->inReach != 0; }
    int32_t delay() const { return AiDelay(record); }
    void Skill(int slot) const { UseSlotSkill(game, m, record, slot, t); }
    void SkillAt(int slot, int32_t x, int32_t y) const {
        UseSlotSkillAt(game, m, record, slot, x, y, record->skillModes[slot]);
    }
    void Idle(int32_t frames) const { IdleFor(game, m, frames); }
    void Walk(int32_t flags) const { WalkTo(game, m, t, flags); }
    // The opening turn of every class: idle for the class's delay, then state 12.
    void IdleIntoTurn12() {
        Idle(delay());
        N = 12;
    }
    // A plain step towards the target, then a short wait.
    void StepAndWait() const {
        Walk(0);
        DelayAi(game, m, kShortDelay);
    }
    // N = state with K = T + 1 while T is below `steps`; else the defaults.
    void Continue(int32_t state, int32_t steps) {
        if (T < steps) {
            N = state;
            K = T + 1;
        }
    }
};

int32_t Percent() { return NextRandom() % 100; }

// "Far": the nearest player is beyond the class's word +0x56.
bool PlayersFar(const Lever& l) { return l.dn > AiWord<0x56>(l.record); }

// A draw's three bands: the running sums of three consecutive AI words (the
// first draw's at 0x62, the second's at 0x68).
struct Bands {
    int32_t first, second, third;
};
template <uint32_t Offset>
Bands BandsAt(const MonsterClassRecord* record) {
    const int32_t first = AiWord<Offset>(record), second = first + AiWord<Offset + 2>(record);
    return {first, second, second + AiWord<Offset + 4>(record)};
}

// ---- the first lever guardian (class 989) ----

// Halves away from zero, held to what a 32-bit value holds.
int32_t RoundToInt(double value) {
    return static_cast<int32_t>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

// One axis of the leap: 1.4 times the gap to the target, at least 5 away from
// the monster, held to a signed 16-bit half.
int32_t LeapStep(int32_t gap) {
    int32_t step = RoundToInt(1.4 * gap);
    if (step >= 0 && step <= 4) step = 5;
    if (step >= -4 && step <= -1) step = -5;
    return std::clamp(step, -32768, 32767);
}

int32_t PackLeap(int32_t dx, int32_t dy) {
    return static_cast<int32_t>((static_cast<uint32_t>(dx) << 16) | (static_cast<uint32_t>(dy) & 0xFFFF));
}
int32_t LeapX(int32_t packed) { return static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16); }
int32_t LeapY(int32_t packed) { return static_cast<int16_t>(static_cast<uint32_t>(packed) & 0xFFFF); }

void Leap(Lever& l) {
    if (l.T == 0) l.T = 3;
    // The wait between leaps shrinks as the nearest player comes closer.
    const double scale = std::max(AiWord<0x5E>(l.record), 100);
    const int32_t wait = std::max(2, RoundToInt((1.0 - static_cast<double>(l.dn) / scale) * l.delay()));
    int32_t mx = 0, my = 0;
    GetUnitPosition(l.m, &mx, &my);
    switch (l.T % 3) {
        case 0: {
            int32_t tx = mx, ty = my;
            GetUnitPosition(l.t, &tx, &ty);
            const int32_t dx = LeapStep(tx - mx), dy = LeapStep(ty - my);
            l.control->state1C = PackLeap(dx, dy);
            l.SkillAt(3, mx + dx, my + dy);
            if (l.T > 1) {
                l.N = 20;
                l.K = l.T - 1;
            }
            return;
        }
        case 2:
            l.Idle(wait);
            l.N = 20;
            l.K = l.T - 1;
            return;
        case 1: {
            if (l.T > 1) {
                l.N = 20;
                l.K = l.T - 1;
            }
            const int32_t kept = l.control->state1C;
            if (kept != 0)
                l.SkillAt(0, mx + LeapX(kept), my + LeapY(kept));
            else
                l.Idle(l.delay());
            return;
        }
        default: return;   // a negative step from host memory: nothing this turn
    }
}

// State 21: the stat 67 boost for one strike, then its value back.
void Charge(Lever& l) {
    if (l.T == 0) {
        const int32_t saved = D2COMMON_Ord10587(l.m, kStatVelocity, 0);
        l.control->state1C = saved;
        D2COMMON_SetUnitStat(
            l.m, kStatVelocity,
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{saved} + AiWord<0x5C>(l.record), INT32_MIN, INT32_MAX)),
            0);
        l.Skill(0);
        l.N = 21;
        l.K = 1;
    } else if (l.T == 1) {
        if (l.control->state1C != 0) D2COMMON_SetUnitStat(l.m, kStatVelocity, l.control->state1C, 0);
        l.Idle(3);
    } else {
        l.Idle(l.delay());
    }
}

void Draw989(Lever& l) {
    const int32_t r = Percent();
    const auto [a, b, c] = BandsAt<0x62>(l.record);
    if (r < a) {
        l.N = 4;
    } else if (r < b) {
        l.N = 11;
    } else if (r < c) {
        l.N = 22;
    } else {
        const int32_t r2 = Percent();
        const auto [d, e, f] = BandsAt<0x68>(l.record);
        if (r2 < d) {
            l.N = 10;
        } else if (r2 < e) {
            l.N = 20;
        } else if (r2 < f) {
            l.N = 20;
            l.K = 9;
        }
    }
    l.Idle(l.delay());
}

void FirstLeverGuardian(Lever& l) {
    if (PlayersFar(l) && l.S != 21) {
        l.control->state1C = 0;
        l.T = 0;
        Charge(l);
        return;
    }
    switch (l.S) {
        case 0: l.IdleIntoTurn12(); return;
        case 3: MrvnOut_D2GAME_OffF1B10(static_cast<uint32_t>(5 + NextRandom() % 5), l.game, l.m); return;
        case 4: l.Walk(kWalkFlags); return;
        case 10: l.Skill(0); return;
        case 12: l.Skill(2); return;
        case 11:
            if (l.reach()) {
                l.Skill(1);
            } else {
                l.Walk(kWalkFlags);
                l.Continue(11, 3);
            }
            return;
        case 20: Leap(l); return;
        case 21: Charge(l); return;
        case 22:
            if (l.reach()) {
                l.Skill(2);
            } else {
                l.Walk(kWalkFlags);
                l.Continue(22, 3);
            }
            return;
        default: Draw989(l); return;
    }
}

// ---- the second lever guardian (class 990) ----

// Every living monster bucket head of the level gains class byte +0x19A
// percent of its maximum life (in 64 bits, held to the 32-bit maximum).
void RaiseMaximumLife(Lever& l) {
    const int32_t level = UnitLevelId(l.m);
    const int64_t percent = l.record->skillPercent;
    for (Unit* unit : l.game->monsterBuckets) {
        if (unit == nullptr || unit->mode == kMonsterModeDead || UnitLevelId(unit) != level) continue;
        const int64_t maximum = D2COMMON_GetUnitStat(unit, kStatMaxLife, 0);
        const int64_t raised = std::min<int64_t>(maximum + maximum / 100 * percent, INT32_MAX);
        D2COMMON_SetUnitStat(unit, kStatMaxLife, static_cast<int32_t>(raised), 0);
    }
}

bool PlayersBeyondReach(const Lever& l) { return l.dn > 25 * int64_t{AiWord<0x5C>(l.record)}; }

void Draw990(Lever& l) {
    if (PlayersBeyondReach(l)) {
        l.Idle(kShortIdle);
        l.N = 4;
        return;
    }
    const int32_t r = Percent();
    const auto [a, b, c] = BandsAt<0x62>(l.record);
    if (r < a && l.reach()) {
        l.Idle(kShortIdle);
        l.N = 5;
        return;
    }
    if (r < b) {
        l.N = 10;
    } else if (r < c) {
        l.N = 14;
    } else {
        const int32_t r2 = Percent();
        const auto [d, e, f] = BandsAt<0x68>(l.record);
        l.N = r2 < d ? 13 : r2 < e ? 11 : r2 < f ? 12 : 1;
    }
    l.Idle(l.delay());
}

void SecondLeverGuardian(Lever& l) {
    switch (l.S) {
        case 0: l.IdleIntoTurn12(); return;
        case 4: l.StepAndWait(); return;
        case 5:
            MrvnOut_D2GAME_OffF2D80(l.t, l.game, l.m, 30, 1);
            DelayAi(l.game, l.m, 20);
            return;
        case 10: l.Skill(0); return;
        case 11: l.Skill(1); return;
        case 13: l.Skill(3); return;
        case 14: l.Skill(4); return;
        case 12:
            RaiseMaximumLife(l);
            l.Skill(2);
            return;
        default: Draw990(l); return;
    }
}

// ---- the charger, the third lever guardian (class 991) ----

// The host's approach with skill 0 towards the target's position.
void Approach(Lever& l) {
    if (l.t == nullptr || l.t->path == nullptr) {
        l.Idle(l.delay());
        return;
    }
    int32_t x = 0, y = 0;
    GetUnitPosition(l.t, &x, &y);
    MrvnOut_D2GAME_OffF2120(static_cast<uint32_t>(l.record->skills[0]), l.m, l.game, 0, static_cast<uint32_t>(x),
                            static_cast<uint32_t>(y));
}

void Draw991(Lever& l) {
    if (PlayersBeyondReach(l)) {
        l.Idle(kShortIdle);
        l.N = 4;
        return;
    }
    int32_t mx = 0, my = 0, tx = 0, ty = 0;
    GetUnitPosition(l.m, &mx, &my);
    GetUnitPosition(l.t, &tx, &ty);
    const int64_t q = SquaredDistance64(mx, my, tx, ty);
    const int32_t r = Percent();
    const int32_t lead = AiWord<0x5E>(l.record);
    const auto [a, b, c] = BandsAt<0x62>(l.record);
    if (r < a || (q > 200 && r - lead < a)) {
        l.N = 10;
    } else if (r < b || (q <= 200 && r - lead < b)) {
        l.N = 11;
    } else if (r < c) {
        l.N = 13;
    } else {
        const int32_t r2 = Percent();
        const auto [d, e, f] = BandsAt<0x68>(l.record);
        l.N = r2 < d ? 20 : r2 < e ? 21 : r2 < f ? 12 : 1;
    }
    l.Idle(l.delay());
}

void Charger(Lever& l) {
    if (PlayersFar(l) && l.S != 10 && l.S != 14) {
        l.control->state1C = 0;
        Approach(l);
        return;
    }
    switch (l.S) {
        case 0: l.IdleIntoTurn12(); return;
        case 4: l.StepAndWait(); return;
        case 12: l.Skill(2); return;
        case 14: l.Skill(4); return;
        case 10: Approach(l); return;
        case 11:
        case 13:
            if (l.reach()) {
                l.Skill(l.S == 11 ? 1 : 3);
            } else {
                l.Walk(kWalkFlags);
                DelayAi(l.game, l.m, kShortDelay);
                l.Continue(l.S, l.S == 11 ? 3 : 2);
            }
            return;
        case 20:
            Approach(l);
            l.N = 13;
            return;
        case 21:
            Approach(l);
            l.N = 14;
            return;
        default: Draw991(l); return;
    }
}

bool Busy(Unit* m) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(m);
    if (active != nullptr && (D2COMMON_GetSkillFlags(active) & kSkillFlagBusy) != 0) return true;
    return D2COMMON_GetUnitState(m, kStateUninterruptible) != 0;
}

AiTurn Row133(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (game == nullptr || game->mapType != kLeverMapType || control == nullptr) return AiTurn::kHandOver;
    if (m->classId != kMonsterClassFirstLeverGuardian && m->classId != kMonsterClassSecondLeverGuardian &&
        m->classId != kMonsterClassCharger) {
        control->state14 = 1;
        control->state18 = 0;
        return AiTurn::kDone;
    }
    // 1, 2. Nothing is stored on the early stops.
    if (m->path == nullptr) return AiTurn::kDone;
    Lever l;
    l.game = game;
    l.m = m;
    l.context = context;
    l.record = record;
    l.control = control;
    const PlayerScan players = ScanLevelPlayers(game, m);
    l.dn = players.nearestDistance;
    l.t = context->target;
    if (l.t == nullptr) {
        if (players.nearest == nullptr) {
            IdleFor(game, m, AiDelay(record));
            return AiTurn::kDone;
        }
        l.t = context->target = players.nearest;
    }
    // The current skill still runs, or the monster is held: it waits this turn.
    if (Busy(m)) {
        IdleFor(game, m, AiDelay(record));
        return AiTurn::kDone;
    }
    l.S = control->state14;
    l.T = control->state18;
    if (m->classId == kMonsterClassFirstLeverGuardian)
        FirstLeverGuardian(l);
    else if (m->classId == kMonsterClassSecondLeverGuardian)
        SecondLeverGuardian(l);
    else
        Charger(l);
    control->state14 = l.N;
    control->state18 = l.K;
    return AiTurn::kDone;
}

}   // namespace

MRVN_AI_TURN(133, &Row133)

}   // namespace mrvn
