// The summon slots under which a character save stores its summons. No host
// call: the save block's codec and its fuzz target use them alone.
#include <iterator>

#include "morvane/core/ids/SkillIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kSummonSkills[] = {
    70,  80,  89,  32,  75,  85,  94, kPetType11LimitSkill, kPetType12LimitSkill, 247, 236,
    246, 226, 222, 231, 241, 268, 279};
static_assert(std::size(kSummonSkills) == kSummonSlots);

}   // namespace

int32_t GetSummonSlotOfSkill(int32_t skillId) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kSummonSkills)); ++i)
        if (kSummonSkills[i] == skillId) return i + 1;
    return 0;
}

int32_t GetSkillOfSummonSlot(int32_t slot) {
    return slot >= 1 && slot <= static_cast<int32_t>(std::size(kSummonSkills)) ? kSummonSkills[slot - 1] : 0;
}

}   // namespace mrvn
