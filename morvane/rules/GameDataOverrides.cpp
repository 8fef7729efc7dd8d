#include "morvane/rules/GameDataOverrides.h"

#include <cstddef>
#include <cstdint>

#include <spdlog/spdlog.h>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/ProtectedWrite.h"
#include "morvane/binding/records/Damage.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/core/ids/StatIds.h"

namespace mrvn {

namespace {

// The pierce stat of two elements.
struct ElementStatOverride {
    uint32_t element;
    int32_t stat;
};
constexpr ElementStatOverride kElementStats[] = {{0, kStatPierce}, {4, 358}};

// 54 codes of four bytes and the end byte. "r15s" to "r22s" stand twice: the
// list is the host's shape, not a set.
constexpr char kItemCodes[] =
    "r01sr02sr03sr04sr05sr06sr07sr08sr09sr10sr11sr12sr13sr14sr15sr16sr17sr18sr19sr20sr21sr22s"
    "r15sr16sr17sr18sr19sr20sr21sr22sr23sr24sr25s"
    "gpvsgprsgpbsgpysgpgsgpwsskzsgzvsglrsglbsglysglgsglwssklsgsv gsr gsb gsy gsg gsw sku ";
static_assert(sizeof kItemCodes == 54 * 4 + 1);

// Monster modifier 17: its events of kinds 1 and 2 are cleared.
constexpr uint32_t kClearedModifier = 17;
constexpr uint32_t kClearedEventKinds[] = {1, 2};

void LogSkipped(const char* what) {
    try {
        if (auto* logger = spdlog::default_logger_raw()) logger->warn("Game data: could not write {}; skipped", what);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

}   // namespace

int InstallGameDataOverrides() {
    DamageElementEntry* elements = &MRVN_HOST_VARIABLE(D2GAME_DamageTypeTable);
    for (const ElementStatOverride& row : kElementStats)
        WriteProtectedWord(elements[row.element].bytes + offsetof(DamageElementEntry, pierceStat),
                           static_cast<uint32_t>(row.stat), "a damage-element stat id");

    if (!WriteProtected(&MRVN_HOST_VARIABLE(D2GAME_Off106F0C), kItemCodes, sizeof kItemCodes))
        LogSkipped("the item code list");

    const uintptr_t events = BoundAddress(acc::D2GAME_MonsterModEventTable);
    for (uint32_t kind : kClearedEventKinds)
        WriteProtectedWord(
            reinterpret_cast<void*>(events + TableEntryOffset(MonsterModEventEntry(kClearedModifier, kind))), 0,
            "a monster-modifier event");
    return 1;
}

}   // namespace mrvn
