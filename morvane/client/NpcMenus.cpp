// The entries of an NPC's menu; see NpcMenus.h.
#include "morvane/client/NpcMenus.h"

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/ids/MonsterClasses.h"

namespace mrvn {

namespace {

uint32_t Add(const NpcMenuEntryValues& v) {
    return MrvnOut_D2CLIENT_AddNpcMenuEntry(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

uint32_t HostAddress(HostAccessor& accessor) { return static_cast<uint32_t>(BoundAddress(accessor)); }

// The entry `like` again with the text of `key` and another handler; an entry
// whose text is missing is not added.
void AddBeside(const NpcMenuEntryValues& like, const char* key, HostAccessor& handler) {
    const char16_t* text = D2LANG_GetStringByKey(key);
    if (text == nullptr || *text == u'\0') return;
    NpcMenuEntryValues added = like;
    added[kNpcMenuEntryText] = HostWord(text);
    added[kNpcMenuEntryHandler] = HostAddress(handler);
    Add(added);
}

int32_t LevelOf(Unit* unit) {
    Room* room = D2COMMON_GetUnitRoom(unit);
    return room == nullptr ? -1 : D2COMMON_GetLevelIdFromRoom(room);
}

// The hire entry follows the host's first hire handler when the host's
// record names it as its second field (read unaligned), else the other one.
uint32_t HireReferenceHandler() {
    const auto* record = reinterpret_cast<const uint8_t*>(BoundAddress(acc::D2CLIENT_OffF3EE5));
    const uint32_t first = HostAddress(acc::D2CLIENT_Off48810);
    uint32_t field;
    std::memcpy(&field, record + 4, sizeof field);
    return field == first ? first : HostAddress(acc::D2CLIENT_Off4A2F0);
}

}   // namespace

uint32_t AddNpcMenuEntries(const NpcMenuEntryValues& entry) {
    Unit* npc = D2CLIENT_GetMenuNpc();
    if (npc == nullptr) return Add(entry);
    const uint32_t handler = entry[kNpcMenuEntryHandler];
    if (npc->classId == kMonsterClassGambler && LevelOf(npc) >= kGambleMenuFirstLevel) {
        if (handler != HostAddress(acc::D2CLIENT_Off48380)) return 0;
        AddBeside(entry, kGambleTextKey, acc::D2CLIENT_NpcMenuGambleHandler);
        return Add(entry);
    }
    if (npc->classId == kMonsterClassHireNpc && handler == HireReferenceHandler()) {
        const uint32_t result = Add(entry);
        AddBeside(entry, kHireTextKey, acc::D2CLIENT_NpcMenuHireHandler);
        return result;
    }
    return Add(entry);
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL AddNpcMenuEntries(uint32_t eax, uint32_t ecx, uint32_t s1, uint32_t s2, uint32_t s3,
                                                   uint32_t s4, uint32_t s5, uint32_t s6) {
    return mrvn::AddNpcMenuEntries({eax, ecx, s1, s2, s3, s4, s5, s6});
}
