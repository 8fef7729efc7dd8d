// The defender's side of a hit: the first avoid roll, block, evade while
// moving, avoid (ranged) and dodge (melee). Each chance that is tried takes
// one draw of the defender's sequence, in that order; a chance of 0 takes none.
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kBlockCap = 75;
constexpr int32_t kBlockKind13 = 13;
constexpr int32_t kBlockKind5 = 5;
constexpr int16_t kBlockSound = 4713;
constexpr int32_t kAvoidCooldownFrames = 4;

// Modes in which a unit moves (and so can only evade).
bool IsMoving(const Unit* unit) {
    if (unit->type == kUnitMonster) return unit->mode == 15 || unit->mode == 2;
    if (unit->type == kUnitPlayer) return unit->mode == 3 || unit->mode == 2;
    return false;
}

class DefenderRolls {
public:
    DefenderRolls(Unit* defender, PlayerData* data) : defender_(defender), data_(data) {}

    // A player in a protected (town) area has every chance halved.
    int32_t Chance(int32_t percent) const {
        return data_ != nullptr && data_->inProtectedArea != 0 ? percent / 2 : percent;
    }
    bool Roll(int32_t chance) const {
        return chance > 0 && static_cast<int32_t>(NextUnitRandom(defender_) % 100) < chance;
    }
    uint32_t Success(uint32_t code) const {
        if (data_ != nullptr)
            data_->avoidCooldownFrame = static_cast<int32_t>(defender_->game->frame) + kAvoidCooldownFrames;
        return code;
    }

private:
    Unit* defender_;
    PlayerData* data_;
};

}   // namespace

uint32_t RollAvoidOrBlock(bool firstRoll, Unit* attacker, Unit* defender, GameInstance* game, bool ranged) {
    if (defender == nullptr) return 0;
    if (firstRoll && game != nullptr) {
        const int32_t chance = D2COMMON_Ord10212(defender, game->expansion);
        if (chance > 0 && static_cast<int32_t>(NextUnitRandom(defender) % 100) < chance) return kAvoidFirstRoll;
    }
    return RollBlock(defender, attacker, ranged);
}

uint32_t RollBlock(Unit* defender, Unit* /*attacker*/, bool ranged) {
    if (defender == nullptr) return 0;
    // A player's cooldown is kept in game frames: without its game, no roll.
    PlayerData* data = PlayerDataOf(defender);
    if (data != nullptr &&
        (defender->game == nullptr || static_cast<int32_t>(defender->game->frame) < data->avoidCooldownFrame))
        return 0;
    const DefenderRolls rolls(defender, data);

    const int32_t block = static_cast<int32_t>(MrvnOut_D2GAME_OffDA540(defender));
    if (block > 0) {
        const int32_t chance = rolls.Chance(std::min(block, kBlockCap));
        int32_t kind = 0;
        D2COMMON_Ord10431(kBlockCap, defender, defender->inventory, &kind, -1, 1);
        if ((kind == kBlockKind13 || kind == kBlockKind5) && rolls.Roll(chance)) {
            if (kind == kBlockKind5 && data != nullptr) SendUnitSound(data->client, kBlockSound, defender);
            return rolls.Success(kAvoidBlocked);
        }
    }
    if (IsMoving(defender)) {
        const int32_t evade = D2COMMON_GetUnitStat(defender, kStatEvade, 0);
        return evade > 0 && rolls.Roll(rolls.Chance(evade)) ? rolls.Success(kAvoidEvaded) : 0;
    }
    const int32_t percent = D2COMMON_GetUnitStat(defender, ranged ? kStatAvoid : kStatDodge, 0);
    if (percent > 0 && rolls.Roll(rolls.Chance(percent))) return rolls.Success(ranged ? kAvoidRanged : kAvoidDodged);
    return 0;
}

}   // namespace mrvn

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
extern "C" uint32_t MRVN_STDCALL RollAvoidOrBlock(uint32_t firstRoll, mrvn::Unit* attacker, mrvn::Unit* defender,
                                                  mrvn::GameInstance* game, uint32_t ranged) {
    return mrvn::RollAvoidOrBlock(firstRoll != 0, attacker, defender, game, ranged != 0);
}
extern "C" uint32_t MRVN_STDCALL RollBlock(mrvn::Unit* defender, mrvn::Unit* attacker, uint32_t ranged) {
    return mrvn::RollBlock(defender, attacker, ranged != 0);
}
