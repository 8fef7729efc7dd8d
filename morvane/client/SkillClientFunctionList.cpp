#include "morvane/client/SkillClientFunctionList.h"

#include <algorithm>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/rules/SkillTableRules.h"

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

int32_t MRVN_STDCALL RunSkillClientFunctionList(int32_t a, int32_t b, mrvn::Unit* unit, int32_t count,
                                                const mrvn::SkillRecord* record, mrvn::StatList* list) {
    return mrvn::RunSkillClientFunctionList(a, b, unit, count, record, list);
}
