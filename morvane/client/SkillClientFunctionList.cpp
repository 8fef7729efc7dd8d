#include "morvane/client/SkillClientFunctionList.h"

#include <algorithm>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/skills/SkillTableRules.h"

namespace mrvn {
namespace {

// Bit index 8 of the record's flag word, read as "bit 7 of byte +7" is
// elsewhere: 0x100 of the word at +0x04.
constexpr uint32_t kSkillRunsClientList = 0x100;

}   // namespace

int32_t RunSkillClientFunctionList(int32_t a, int32_t b, Unit* unit, int32_t count, const SkillRecord* record,
                                   StatList* list) {
    const UnitSkill* active = unit != nullptr ? D2COMMON_GetUnitActiveSkill(unit) : nullptr;
    if (active == nullptr) return 0;
    if (active->record == nullptr || (active->record->flags & kSkillRunsClientList) == 0 || record == nullptr)
        return count;
    // The count is the host's; the list is read only inside the record.
    const int32_t steps = std::min(count, kSkillClientFunctionListEntries);
    for (int32_t step = 1; step <= steps; ++step) {
        const int32_t id = record->clientFunctionList[step - 1];
        if (id < 1 || id > kLastListedClientFunction) continue;
        if ((&MRVN_HOST_VARIABLE(D2CLIENT_ClientSkillFunctionTable))[id] == nullptr) continue;
        if (list != nullptr) D2COMMON_SetStatListStat(list, record->auraStats[0], step, 0);
        CallClientSkillDoTableEntry(static_cast<uint32_t>(id), nullptr, unit, a, b);
    }
    return count;
}

}   // namespace mrvn

uint32_t MRVN_STDCALL RunSkillClientFunctionList(uint32_t a, uint32_t b, uint32_t unit, uint32_t count, uint32_t record,
                                                 uint32_t list) {
    return static_cast<uint32_t>(mrvn::RunSkillClientFunctionList(
        static_cast<int32_t>(a), static_cast<int32_t>(b), reinterpret_cast<mrvn::Unit*>(static_cast<uintptr_t>(unit)),
        static_cast<int32_t>(count), reinterpret_cast<const mrvn::SkillRecord*>(static_cast<uintptr_t>(record)),
        reinterpret_cast<mrvn::StatList*>(static_cast<uintptr_t>(list))));
}
