// The mod's sound codes in the host's command-code handler; see ExtendedCommandCodes.h.
#include "morvane/client/ExtendedCommandCodes.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientUnits.h"

namespace mrvn {

uint32_t HandleExtendedCommandCodes(uint32_t ebx, uint32_t id, uint32_t code, uint32_t esi, uint32_t sound) {
    if (code < kFirstUnitSoundCode) return MrvnOut_D2CLIENT_Off23F20(ebx, id, code, esi, sound);
    // Codes 246-248 would name types without a table: like codes above 248, nothing.
    const uint32_t type = code - kFirstUnitSoundCode;
    if (code > kLastUnitSoundCode || type >= kUnitHashTableTypes) return 0;
    if (Unit* unit = FindClientUnit(type, id)) MrvnOut_D2CLIENT_PlaySound(sound & 0xFFFF, unit, 0, 0, 0);
    return 0;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL HandleExtendedCommandCodes(uint32_t ebx, uint32_t id, uint32_t code, uint32_t esi,
                                                            uint32_t sound) {
    return mrvn::HandleExtendedCommandCodes(ebx, id, code, esi, sound);
}
