// The mod's sound codes in the host's command-code handler; see ExtendedCommandCodes.h.
#include "morvane/client/ExtendedCommandCodes.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

namespace {
constexpr uintptr_t kUnitHashTableBytes = 512;   // 128 buckets of a unit pointer
constexpr uint32_t kHashBucketMask = 0x7F;
}   // namespace

uint32_t HandleExtendedCommandCodes(uint32_t ebx, uint32_t id, uint32_t code, uint32_t esi, uint32_t sound) {
    if (code < kFirstUnitSoundCode) return MrvnOut_D2CLIENT_Off23F20(ebx, id, code, esi, sound);
    // Codes 246-248 would name types without a table: like codes above 248, nothing.
    const uint32_t type = code - kFirstUnitSoundCode;
    if (code > kLastUnitSoundCode || type >= kUnitHashTableTypes) return 0;
    const uintptr_t table = BoundAddress(acc::D2CLIENT_UnitHashTables) + type * kUnitHashTableBytes;
    const uint32_t unit =
        MrvnOut_D2CLIENT_FindUnitInHashTable(id & kHashBucketMask, id, static_cast<uint32_t>(table), type);
    if (unit != 0) MrvnOut_D2CLIENT_PlaySound(sound & 0xFFFF, unit, 0, 0, 0);
    return 0;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL HandleExtendedCommandCodes(uint32_t ebx, uint32_t id, uint32_t code, uint32_t esi,
                                                            uint32_t sound) noexcept {
    try {
        return mrvn::HandleExtendedCommandCodes(ebx, id, code, esi, sound);
    } catch (...) {
        return 0;
    }
}
