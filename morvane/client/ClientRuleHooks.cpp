// Client-side rules of the common module; see ClientRuleHooks.h.
#include "morvane/client/ClientRuleHooks.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

// Indexed by kind minus one, so kind 1 reads the first key and kind 14 the last.
const char* const kMercenaryDescriptionKeys[kMercenaryDescriptionKinds] = {
    "MercDescfarw", "MercDesccarw", "MercDesccomb", "MercDescdef ", "MercDescoff ", "MercDescfire", "MercDesccold",
    "MercDescltng", "MercDescmght", "MercDescfrnz", "MercDescwwnd", "MercDescascd", "MercDescascl", "MercDescparw",
};

namespace {

constexpr uint32_t kLastPlainOption = 4;   // options above it also refresh the client's view
constexpr int32_t kCappedSkills[] = {kInventoryPassSkill, kItemUseEntry5Skill};

}   // namespace

const char16_t* GetMercenaryDescription(int32_t kind) {
    // Kind 0 is served from the host's string table by id, not through the key table.
    if (kind == 0) return GetLocalizedStringById(0);
    // For example, kind 3 reads index 2, "MercDesccomb".
    if (kind >= 1 && kind <= kMercenaryDescriptionKinds)
        return GetLocalizedStringByKey(kMercenaryDescriptionKeys[kind - 1]);
    // Negative kinds and kinds above 14 fall through to the host's own text.
    return D2COMMON_GetHirelingDescriptionText(kind);
}

uint32_t SetClientUiOptionHook(uint32_t value) {
    // Only the low byte reaches the setter: a value of 0x105 passes option 5.
    const uint32_t option = value & 0xFF;
    const uint32_t result = D2WIN_OffF2D0(option);
    // Options 5 to 255 run both client routines after the setter; its result is still the one
    // returned.
    if (option > kLastPlainOption) {
        D2CLIENT_Off5F090();
        D2CLIENT_OffBE860();
    }
    return result;
}

int32_t MRVN_STDCALL SkillLevelCap99Hook(UnitSkill* skill) {
    // A null entry answers 0 without calling the host.
    if (skill == nullptr) return 0;
    // The entry's skill is its record's id (not confirmed against the host).
    if (skill->record != nullptr)
        for (int32_t capped : kCappedSkills)
            if (skill->record->id == capped) return kSkillLevelCap;
    return D2COMMON_Ord10353(skill);
}

uint32_t MRVN_CDECL SendMessage2BHook(uint32_t a, uint32_t b, uint32_t value) {
    // Zero-initialised, so every field not set below goes out as zero.
    ClientValueNotice notice{};
    notice.id = kClientValueNoticeId;
    notice.value = value;
    // The notice is sent before the host routine runs, whatever that routine then returns.
    MrvnOut_D2CLIENT_SendPacket(&notice, sizeof notice);
    return D2COMMON_Off26F0(a, b, value);
}

}   // namespace mrvn

// The C-linkage wrappers give the bridges plain stdcall names that forward to the namespaced
// functions.
extern "C" const char16_t* MRVN_STDCALL GetMercenaryDescription(int32_t kind) {
    return mrvn::GetMercenaryDescription(kind);
}
extern "C" uint32_t MRVN_STDCALL SetClientUiOptionHook(uint32_t value) { return mrvn::SetClientUiOptionHook(value); }
