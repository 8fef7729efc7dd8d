/*
 * Keeps players' pet lists in step with the skills that made each summon, rebuilds saved summons
 * and caps pet counts. RestoreSavedSummons feeds each saved slot to RecreateSummonFromSkill. That
 * function creates the monster and runs setup steps chosen by the skill record's function number,
 * going through AddPetAndRecordSkill so the pet's node records skill and level. The two limit
 * routines find the cap that applies and hand the list to DismissDownTo, which removes the oldest
 * pets one at a time and re-reads the list's count after each.
 */
#include "morvane/functions/PetFunctions.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kSummonSetUpPlain = 16;
constexpr int32_t kSummonSetUpLinked = 31;
constexpr int32_t kSummonSetUpSentToClient = 56;
constexpr int32_t kSummonSetUpAtCaster = 115;
constexpr int32_t kSummonSetUpTargeted = 119;
constexpr int32_t kSummonValueFromCalc3 = 49;
// Pet type for which the targeted setup skips the finishing call.
constexpr int32_t kPetTypeWithoutSetup = 13;

constexpr int32_t kSummonRequestFlags = 1;

// Skills whose calcs can raise the type-28 cap. kOwnLimit marks that none of them gave one.
constexpr int32_t kLimitSkills[] = {75, 85, 94};
constexpr int32_t kOwnLimit = -1;

PetListHead* PetList(Unit* player, int32_t petType) {
    PlayerData* data = PlayerDataOf(player);
    // Null for a non-player, for a player without lists, or for a type outside
    // 0..PetTypeCount()-1, so callers test one pointer.
    if (data == nullptr || data->petLists == nullptr || petType < 0 || petType >= PetTypeCount()) return nullptr;
    return &data->petLists[petType];
}

// The host's own dismissal of the type's oldest pet.
void DismissOldest(GameInstance* game, Unit* player, int32_t petType) {
    const uint32_t id = MrvnOut_D2GAME_Off967B0(player, static_cast<uint32_t>(petType));
    D2GAME_Off97B50(game, player, static_cast<int32_t>(id), 1);
}

// Dismisses the oldest pets while the list holds `limit` or more; 1 as soon
// as it holds fewer. Stops after as many dismissals as the list held at the
// start (a dismissal that removes nothing cannot hold the server), answering
// 0 then. `emptyAnswer` is the answer for a list that is (or becomes) empty.
int32_t DismissDownTo(GameInstance* game, Unit* player, int32_t petType, PetListHead* list, int32_t limit,
                      int32_t emptyAnswer) {
    // Fixed before the loop, so a dismissal that leaves the count unchanged still ends the loop. A
    // negative count allows none. With count 5 and limit 3, it dismisses at counts 5, 4 and 3,
    // then answers 1 at count 2.
    const int32_t allowed = std::max(list->count, 0);
    for (int32_t dismissed = 0; list->first != nullptr; ++dismissed) {
        if (list->count < limit) return 1;
        if (dismissed == allowed) return 0;
        DismissOldest(game, player, petType);
    }
    return emptyAnswer;
}

int32_t Calc(Unit* player, int32_t calc, int32_t skillId, int32_t skillLevel) {
    return D2COMMON_EvaluateSkillCalc(player, calc, skillId, skillLevel);
}

// The host's summon setup routines. Their bridges take fewer values than the
// host's own calls list (the leading values are left out, which the host's
// rows are read as): not confirmed against the host.
void SetSummonLevel(GameInstance* game, Unit* player, Unit* summon, int32_t level) {
    MrvnOut_D2GAME_SetSummonLevel(player, 0, game, summon, static_cast<uint32_t>(level));
}
void FinishSummon(GameInstance* game, Unit* player, Unit* summon) {
    // The first value passed is read from the player's summonSetupValue field, so the player must
    // be non-null.
    MrvnOut_D2GAME_OffEFE40(static_cast<uint32_t>(player->summonSetupValue), game, summon, 0);
}

}   // namespace

void UpdateSummonListEntry(Unit* owner, Unit* summon, int32_t skillId, int32_t skillLevel) {
    PlayerData* data = PlayerDataOf(owner);
    if (data == nullptr || data->petLists == nullptr || summon == nullptr) return;
    const int32_t types = PetTypeCount();
    for (int32_t type = 0; type < types; ++type)
        for (PetNode* node = data->petLists[type].first; node != nullptr; node = node->next)
            if (node->unitId == summon->unitId) {
                // Every node with the summon's id is updated in every type's list. The level is
                // stored as a single byte.
                node->skillLevel = static_cast<uint8_t>(skillLevel);
                node->skillId = skillId;
            }
}

int32_t RestoreSavedSummons(GameInstance* game, Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (game == nullptr || data == nullptr) return 0;
    int32_t made = 0;
    for (const SavedSummon& saved : data->savedSummons) {
        // A slot outside the summon slots has skill 0, which is a skill too: skipped.
        if (saved.slot < 1 || saved.slot > kSummonSlots) continue;
        const int32_t skillId = GetSkillOfSummonSlot(saved.slot);
        if (GetSkillRecord(skillId) == nullptr) continue;
        int32_t level = saved.level;
        // A player who holds the skill gets it at the current level from D2COMMON_GetSkillLevel,
        // which replaces the saved level.
        if (UnitSkill* own = D2COMMON_GetUnitSkill(player, skillId, kAnyOwner))
            level = D2COMMON_GetSkillLevel(player, own, 1);
        // Each summon reported as made counts one. Failures add nothing and do not stop the loop.
        made += RecreateSummonFromSkill(game, player, skillId, level) != 0 ? 1 : 0;
    }
    return made;
}

int32_t RecreateSummonFromSkill(GameInstance* game, Unit* player, int32_t skillId, int32_t skillLevel) {
    const SkillRecord* record = GetSkillRecord(skillId);
    if (game == nullptr || player == nullptr || player->path == nullptr || record == nullptr) return 0;
    const int32_t petType = record->petType;
    if (petType >= PetTypeCount()) return 0;

    // The summon is placed at the player's path position, and its type is capped by the record's
    // pet-maximum calc at the given level.
    SummonRecord request{};
    request.flags = kSummonRequestFlags;
    request.owner = player;
    request.x = player->path->x;
    request.y = player->path->y;
    request.petType = petType;
    request.mode = record->summonMode;
    request.monsterClass = static_cast<uint16_t>(record->summonClass);
    request.petMaximum = Calc(player, record->petMaximumCalc, skillId, skillLevel);
    Unit* summon = MrvnOut_D2GAME_CreateSummon(game, &request);
    if (summon == nullptr) return 0;

    const int32_t setUp = record->doFunction;
    // First pass, before the pet is added: each function number gets its own level, state or
    // linking steps. Number 49 and unlisted numbers do nothing here.
    switch (setUp) {
        case kSummonSetUpPlain: SetSummonLevel(game, player, summon, skillLevel); break;
        case kSummonSetUpLinked:
            SetSummonLevel(game, player, summon, skillLevel);
            MrvnOut_D2GAME_Off4EB50(summon, player, static_cast<uint32_t>(skillId), static_cast<uint32_t>(skillLevel));
            break;
        case kSummonSetUpSentToClient:
            SetSummonLevel(game, player, summon, skillLevel);
            AddPetAndRecordSkill(game, player, summon, skillId, skillLevel, 0);
            MrvnOut_D2GAME_Off4E180(player, summon);
            break;
        case kSummonSetUpAtCaster:
            D2COMMON_SetUnitState(summon, kStateSummonAtCaster, 1);
            D2COMMON_SetUnitStat(summon, kStatLevel, std::max(1, Calc(player, record->calcs[1], skillId, skillLevel)),
                                 0);
            break;
        case kSummonSetUpTargeted:
            if (petType != kPetTypeWithoutSetup) FinishSummon(game, player, summon);
            SetSummonLevel(game, player, summon, skillLevel);
            break;
        default: break;
    }

    // Function 56 was already added in the first pass with value 0, so here it gets only the
    // host's follow-up and the list update. Every other number is added now, with calc 1 for 16,
    // calc 3 for 49 and 0 otherwise.
    if (setUp == kSummonSetUpSentToClient) {
        MrvnOut_D2GAME_Off8E2A0(player, summon);
        UpdateSummonListEntry(player, summon, skillId, skillLevel);
    } else {
        const int32_t value = setUp == kSummonSetUpPlain       ? Calc(player, record->calcs[1], skillId, skillLevel)
                              : setUp == kSummonValueFromCalc3 ? Calc(player, record->calcs[3], skillId, skillLevel)
                                                               : 0;
        AddPetAndRecordSkill(game, player, summon, skillId, skillLevel, value);
    }

    // Third pass, after adding: 16 is linked to the player under the linked state, and 16, 31 and
    // 56 are finished last. 115, 119 and 49 need nothing more here.
    switch (setUp) {
        case kSummonSetUpPlain:
            D2COMMON_SetUnitState(summon, kStateSummonLinked, 1);
            D2COMMON_LinkUnitToUnit(summon, player);
            FinishSummon(game, player, summon);
            break;
        case kSummonSetUpLinked:
            MrvnOut_D2GAME_Off4E180(player, summon);
            FinishSummon(game, player, summon);
            break;
        case kSummonSetUpSentToClient: FinishSummon(game, player, summon); break;
        default: break;
    }
    return 1;
}

int32_t EnforcePetLimit(GameInstance* game, Unit* player, int32_t adding, int32_t) {
    PetListHead* list = PetList(player, kPetTypeLimited);
    if (list == nullptr) return 0;
    // A list without a positive limit accepts the pet without any dismissal.
    if (list->limit <= 0) return 1;
    int32_t limit = kOwnLimit;
    // The cap is the largest value the three skills' calcs give. When all of them give -1 or less,
    // the list's own limit is used.
    for (int32_t skill : kLimitSkills) limit = std::max(limit, EvaluateUnitSkillCalc(player, skill));
    if (limit == kOwnLimit) limit = list->limit;
    const PetListHead* counted = PetList(player, kPetTypeCountedAgainst);
    const int32_t others = counted == nullptr ? 0 : std::max(counted->count, 0);
    // Type-3 pets take from the cap, and a check without adding gets one more place. With cap 5,
    // adding 1 and two type-3 pets, type-28 pets are dismissed until fewer than 3 remain.
    const int32_t room = limit + (adding == 0 ? 1 : 0);
    // An emptied list answers 1 unless the type-3 pets use up the whole cap exactly.
    return DismissDownTo(game, player, kPetTypeLimited, list, room - others, room != others ? 1 : 0);
}

int32_t EnforcePetTypeLimits(GameInstance* game, Unit* player, int32_t, int32_t, int32_t petType) {
    if (petType != 11 && petType != 12) return 0;
    PetListHead* list = PetList(player, petType);
    if (list == nullptr) return 0;
    // The cap comes straight from that type's own skill calc and is evaluated before the list's
    // limit is checked.
    const int32_t limit = EvaluateUnitSkillCalc(player, petType == 11 ? kPetType11LimitSkill : kPetType12LimitSkill);
    if (list->limit <= 0) return 1;
    // An emptied list answers 0 only when the cap is 0.
    return DismissDownTo(game, player, petType, list, limit, limit != 0 ? 1 : 0);
}

}   // namespace mrvn

uint32_t MRVN_FASTCALL mrvn::AddPetAndRecordSkill(mrvn::GameInstance* game, mrvn::Unit* owner, mrvn::Unit* pet,
                                                  int32_t skillId, int32_t skillLevel, int32_t value) {
    // Skill 0 is refused before the host routine runs, so a pet added this way always has a skill
    // to record.
    if (game == nullptr || owner == nullptr || pet == nullptr || skillId == 0) return 0;
    const uint32_t result = ::D2GAME_Off4F970(game, owner, pet, skillId, skillLevel, value);
    // Only player owners have pet lists to update. For other owners, the host routine alone adds
    // the pet.
    if (owner->type == mrvn::kUnitPlayer) mrvn::UpdateSummonListEntry(owner, pet, skillId, skillLevel);
    return result & 0xFF;
}
