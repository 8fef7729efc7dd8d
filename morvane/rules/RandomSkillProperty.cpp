// Item-property function 25, run wherever the host builds an item's properties.
#include "morvane/rules/RandomSkillProperty.h"

#include <algorithm>
#include <span>

#include "morvane/binding/BridgeForwards.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/CubeRecipes.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {
namespace {

constexpr int kSkillList = 8;
constexpr double kScaledPercent = 67.0;
constexpr int32_t kLevelStepRequired = 6;

// Host arguments that pass through unchanged to the host property function on each stat.
struct Values {
    uint32_t a, b, c, d;
    Unit* item;
    ItemProperty* property;
};

// Calls the host's item property function with the given stat, parameter and value; the item and
// property go over as host words.
uint32_t ApplyStat(const Values& v, int32_t stat, int32_t parameter, int32_t value) {
    return CallGameItemPropertyFunction(v.a, HostWord(v.item), v.b, static_cast<uint32_t>(stat),
                                        static_cast<uint32_t>(parameter), static_cast<uint32_t>(value), v.c, v.d,
                                        HostWord(v.property));
}

int32_t Run(const Values& v) {
    const std::span<const int32_t> skills = ClassSkillList(kSkillList);
    // A null property or an empty class skill list returns 0 and applies no stat.
    if (v.property == nullptr || skills.empty()) return 0;
    // The item's own random number picks the skill, so the choice follows the item's seed.
    const int32_t skill = skills[NextUnitRandom(v.item) % skills.size()];
    int32_t value = v.property->minimum;
    int32_t level = v.property->maximum;
    if (const SkillRecord* record = GetSkillRecord(skill)) {
        // A positive bonusScaleSwitch scales the minimum to 67 percent.
        if (record->bonusScaleSwitch > 0) value = ScalePercent(value, 100, kScaledPercent);
        // Truncates toward zero: required levels 1 to 11 leave the level, 12 to 17 lower it by 1.
        const int32_t required = static_cast<uint16_t>(record->requiredLevel);
        // Required level 18 gives (18 - 6) / -6 = -2, so the level drops by 2; required level 1
        // gives -5 / -6 = 0.
        level += (required - kLevelStepRequired) / -kLevelStepRequired;
    }
    // Below 1 the 6-bit field would read as a level near 63, above 63 it would wrap.
    level = std::clamp(level, kPackedSkillLevelMin, kPackedSkillLevelMax);
    // The first stat carries the property's parameter, and its result is the function's return
    // value.
    const uint32_t result = ApplyStat(v, kStatSingleSkill, skill, v.property->parameter);
    // Packs skill and level in one parameter: skill 10 at level 5 gives 645.
    ApplyStat(v, kStatSkillWithLevel, skill * 64 + level, value);
    return static_cast<int32_t>(result);
}

}   // namespace

// Fastcall entry; the unnamed arguments are ignored.
int32_t MRVN_FASTCALL RandomSkillProperty(uint32_t, uint32_t a, Unit* item, ItemProperty* property, uint32_t b,
                                          uint32_t, uint32_t, uint32_t, uint32_t c, uint32_t d, uint32_t) {
    return Run({a, b, c, d, item, property});
}

}   // namespace mrvn
