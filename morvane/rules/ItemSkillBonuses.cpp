// Skill bonuses rolled onto new items.
#include "morvane/rules/ItemSkillBonuses.h"

#include <algorithm>
#include <span>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {
namespace {

constexpr int32_t kListSelector = 100;
constexpr int kAppendedList = 7;
constexpr int32_t kItemTypeWithAppendedList = 32;
constexpr int kMostSkills = 3;
constexpr int kDrawsPerSlot = 4;
constexpr int32_t kRequiredLevelMargin = 7;
constexpr int32_t kTopTier = 10;
constexpr int32_t kOwnerTypeItem = 4;

// The candidates: the item's class skill list, then list 7 for type 32.
struct Candidates {
    // The array holds at most 64 ids. Add silently drops any ids past that.
    int32_t ids[64];
    uint32_t size = 0;

    void Add(std::span<const int32_t> list) {
        for (int32_t id : list)
            if (size < std::size(ids)) ids[size++] = id;
    }
};

// The roll is a draw % 100 plus the bonus. Worked: 85 gives 3 skills, 60 gives 2, and 15 gives 1.
// Below 10, the item gets 1 skill only with a non-zero bonus. A bonus of 30 makes every roll at
// least 30, so at least one skill.
int SkillCount(uint32_t roll, uint32_t bonus) {
    if (roll >= 80) return 3;
    if (roll >= 50) return 2;
    if (roll >= 10) return 1;
    return bonus != 0 ? 1 : 0;
}

// A skill is refused when it has no record, or when its required level is not 1 and the item level
// is below required + 7. Worked: required level 12 needs item level 19. A skill already chosen is
// refused, and so are two skill and item-type pairs.
bool Refused(int32_t skill, int32_t level, int32_t itemType, const int32_t* chosen, int count) {
    const SkillRecord* record = GetSkillRecord(skill);
    if (record == nullptr) return true;   // no record to read a required level from
    const int32_t required = record->requiredLevel;
    if (required != 1 && required + kRequiredLevelMargin > level) return true;
    if (std::find(chosen, chosen + count, skill) != chosen + count) return true;
    return (skill == 73 && itemType == 25) || (skill == 116 && itemType == 24);
}

}   // namespace

void RollItemSkillBonuses(Unit* item, int32_t level, uint32_t bonus) {
    if (item == nullptr) return;
    // This early return comes before any random draw, so such an item consumes nothing from its
    // random sequence.
    if (level == 1 && D2COMMON_Ord10106(item) == 1) return;
    const int count = SkillCount(NextUnitRandom(item) % 100 + bonus, bonus);
    if (count == 0) return;

    const int32_t listIndex = D2COMMON_Ord10957(kListSelector, item);
    // The count has already been drawn by this point, so a bad list index still advances the
    // random sequence by one.
    if (listIndex < 0 || listIndex >= kClassSkillLists) return;
    Candidates candidates;
    candidates.Add(ClassSkillList(listIndex));
    if (D2COMMON_CheckItemType(item, kItemTypeWithAppendedList) != 0) candidates.Add(ClassSkillList(kAppendedList));
    if (candidates.size == 0) return;

    const int32_t c = D2COMMON_Ord10718(item);
    const int32_t q = D2COMMON_Ord10106(item);
    const int32_t itemType = D2COMMON_GetItemType(item);
    // Not below 0: a negative item level would leave no positive modulus.
    const int32_t tier = std::clamp(level / 3, 0, kTopTier);
    const int32_t halfBonus = static_cast<int32_t>(bonus) / 2;

    int32_t chosen[kMostSkills];
    int chosenCount = 0;
    StatList* list = nullptr;
    for (int slot = 0; slot < count; ++slot) {
        int32_t skill = -1;
        for (int draw = 0; draw < kDrawsPerSlot && skill < 0; ++draw) {
            const int32_t candidate = candidates.ids[NextUnitRandom(item) % candidates.size];
            if (!Refused(candidate, level, itemType, chosen, chosenCount)) skill = candidate;
        }
        int32_t skillLevel = 1;
        // The level draw is skipped only when c is at least 100 and q is 1. That combination
        // always gives skill level 1.
        if (c < 100 || q != 1) {
            // Worked: an item at level 30 has tier 10 and modulus 100. With bonus 20, halfBonus is
            // 10, so a draw of 70 gives v = 80, which means skill level 3. A draw of 25 gives v =
            // 35, which means level 1.
            const int32_t v = static_cast<int32_t>(NextUnitRandom(item) % static_cast<uint32_t>(tier + 90)) + halfBonus;
            skillLevel = v >= 75 ? 3 : v < 40 ? 1 : 2;
        }
        // The level is drawn even for a slot whose four draws all failed. Every slot therefore
        // consumes the same number of random values, and a failed slot writes nothing.
        if (skill < 0) continue;
        chosen[chosenCount++] = skill;
        // The stat list is fetched, or allocated and attached, only once, at the first skill that
        // is kept. If allocation fails, the skills already written stay and the rest are dropped.
        if (list == nullptr) list = D2COMMON_Ord10930(item, kStatListItemStats);
        if (list == nullptr) {
            list = D2COMMON_AllocStatList(item->memoryPool, kStatListItemStats, 0, kOwnerTypeItem, item->unitId);
            if (list == nullptr) return;
            D2COMMON_AttachStatList(item, list, 1);
        }
        D2COMMON_SetStatListStat(list, kStatSingleSkill, skillLevel, skill);
    }
}

}   // namespace mrvn

// The unused third stack value is taken only to balance the stdcall stack. Both entries answer 0.
extern "C" uint32_t MRVN_STDCALL RollItemSkillBonuses(mrvn::Unit* item, int32_t level, uint32_t, uint32_t bonus) {
    mrvn::RollItemSkillBonuses(item, level, bonus);
    return 0;
}

extern "C" uint32_t MRVN_STDCALL RollItemSkillBonusesDefault(int32_t level, mrvn::Unit* item, uint32_t) {
    mrvn::RollItemSkillBonuses(item, level, 0);
    return 0;
}
