// Own routines that sit between an inbound and an outbound bridge and only
// hand the host's values on, unchanged.
#include "morvane/binding/Bridges.h"

// The host's call at D2Common+0x8605B goes to its routine at D2Common+0x42CE0
// (esi and four stack values) through the inbound bridge that reaches this.
extern "C" uint32_t MRVN_STDCALL ForwardD2CommonCall8605B(uint32_t esi, uint32_t s1, uint32_t s2, uint32_t s3,
                                                          uint32_t s4) noexcept {
    return MrvnOut_D2COMMON_Off42CE0(esi, s1, s2, s3, s4);
}
