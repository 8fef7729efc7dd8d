// Player-versus-player damage: before the host applies a hit's resistances,
// every damage element of the hit is scaled by a percentage that depends on
// who hits whom, the difficulty, the skill that delivers the hit and the
// element. Hits between players keep a small fraction, tuned per skill and
// element; hits in the protected town areas are cancelled. Runs for every
// hit: nothing is allocated, the percentages live on the stack.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"
#include "morvane/core/ids/StatIds.h"

namespace mrvn {

inline constexpr int32_t kPvpHitGoesOn = 100;
inline constexpr int32_t kPvpHitCancelled = 0;

// Element keys of the percentages: 0 for every element without its own,
// else the element's resistance stat.
inline constexpr int32_t kPvpKeys[] = {
    0, kStatDamageResist, kStatMagicResist, kStatFireResist, kStatLightningResist, kStatColdResist, kStatPoisonResist};
inline constexpr int kPvpKeyCount = sizeof kPvpKeys / sizeof kPvpKeys[0];

// The percentages of one hit, by key; a key that was not set has none.
struct PvpPercentages {
    double value[kPvpKeyCount] = {};
    bool set[kPvpKeyCount] = {};
    void Set(int32_t key, double percent);
    bool Has(int32_t key) const;
    double Get(int32_t key, double otherwise) const;
};

// One row of the skill table: the key it sets, as the base times the factor
// for difficulties 0 and 1 or for difficulty 2; a factor of 0 sets nothing.
struct PvpSkillRow {
    int16_t skill;
    int16_t key;
    double factorNormal;
    double factorHell;
};
// Every row, one per skill id and key (a row of several skills in the list is
// several rows here, skill 111 four).
extern const PvpSkillRow kPvpSkillRows[];
extern const int kPvpSkillRowCount;

// The base percentage between players: 16, 12 or 6 by difficulty, 2 less
// when the attacker stands in level 166.
double PvpBasePercent(GameInstance* game, Unit* attacker);
// Sets the skill's keys for the difficulty to base × factor.
void AddPvpSkillPercentages(int32_t skill, int32_t difficulty, double base, PvpPercentages* percentages);

// 100 when the hit goes on (scaled or not), 0 when it was cancelled.
int32_t ApplyPvpDamageModifiers(PvpHitContext* context);
// Zeroes the fields +0x00 to +0x4C, +0x54, +0x58 and +0x60; keeps +0x50,
// +0x5C, +0x64 and +0x68.
void ClearPvpDamageRecord(DamageRecord* damage);

}   // namespace mrvn

// Entered from host code through its inbound bridge (the context in eax);
// nothing thrown, and on any failure the hit goes on unchanged with 100.
// ApplyPvpDamageModifiers: declared from its bridge row in morvane/binding/Bridges.h.
