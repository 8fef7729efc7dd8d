// The relation look-up between players and the shared quest check.
#include "morvane/rules/PlayerRelations.h"

#include <spdlog/spdlog.h>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {
namespace {

constexpr int32_t kMissingId = -1;

}   // namespace

int32_t FindPlayerListEntry(Unit* unit, Unit* other, int32_t mask) {
    const PlayerData* data = PlayerDataOf(unit);
    // Missing data, a missing list, or asking about the unit itself answers 0 without walking the
    // list.
    if (data == nullptr || data->relations == nullptr || other == unit) return 0;
    // A null other is searched as id -1, so it matches only an entry that holds -1.
    const int32_t otherId = other == nullptr ? kMissingId : other->unitId;
    for (const RelationEntry* entry = data->relations; entry != nullptr; entry = entry->next)
        if (entry->unitId == otherId) return mask & entry->flags;
    return 0;
}

int32_t CheckQuestFlag(void* questRecord, int32_t quest, const QuestFlagSource* source,
                       const QuestRecordOwner* secondOwner) {
    // Without a source or a second owner, the host's answer passes through unchanged and is not
    // narrowed to 0 or 1.
    if (source == nullptr || secondOwner == nullptr) return D2COMMON_GetQuestFlag(questRecord, quest, kQuestFlagDone);
    if (D2COMMON_GetQuestFlag(questRecord, quest, kQuestFlagDone) != 0) return 1;
    // A second owner without a quest record has no flag set; the host is not
    // handed a null record.
    void* second = secondOwner->questRecord;
    if (second == nullptr) return 0;
    // Flags are tried in the order 15, 1, then the source's own number, and the first one set
    // answers 1.
    for (int32_t flag : {kQuestFlagDone, kQuestFlagStarted, static_cast<int32_t>(source->flagNumber)})
        if (D2COMMON_GetQuestFlag(second, quest, flag) != 0) return 1;
    return 0;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL FindPlayerListEntryHook(mrvn::Unit* unit, mrvn::Unit* other, int32_t mask) {
    return static_cast<uint32_t>(mrvn::FindPlayerListEntry(unit, other, mask));
}

extern "C" uint32_t MRVN_STDCALL CheckQuestFlagHook(void* questRecord, int32_t quest,
                                                    const mrvn::QuestFlagSource* source,
                                                    const mrvn::QuestRecordOwner* secondOwner) {
    return static_cast<uint32_t>(mrvn::CheckQuestFlag(questRecord, quest, source, secondOwner));
}
