// The frame of a skill's small icon in the skill-icon image, shared by the
// buff-timer row and the skill bar.
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kSkillIconSkills = 558;   // ids 0..557 have a row

// The icon frame of a skill id; 0 for ids outside the table or not listed.
int32_t GetSkillIconFrame(int32_t skillId) noexcept;

}   // namespace mrvn
