// Small answers the host asks through patched calls (inbound bridges).
#include "morvane/shared/GameHelpers.h"

#include "morvane/binding/Bridges.h"

namespace mrvn {

// True for exactly these six state ids; any other id, negative ones included, answers false.
bool IsStateIdInList148(int32_t id) {
    return id == 148 || id == 176 || id == 178 || id == 255 || id == 405 || id == 513;
}
bool IsStateIdInSummonAtCasterList(int32_t id) { return id == 150 || id == 198 || id == 252 || id == 515 || id == 367; }
// A three-way answer: 0 for 253, -1 for anything below it and 1 from 254 up; for example 100 gives
// -1 and 300 gives 1.
int32_t CompareWith253(int32_t value) { return value == 253 ? 0 : value < 254 ? -1 : 1; }

}   // namespace mrvn

// The exported bridges hand back a 32-bit register value: 1 or 0 for the lists, while
// CompareWith253's -1 comes back as 0xFFFFFFFF.
extern "C" uint32_t MRVN_STDCALL IsStateIdInList148(int32_t id) { return mrvn::IsStateIdInList148(id) ? 1 : 0; }
extern "C" uint32_t MRVN_STDCALL IsStateIdInSummonAtCasterList(int32_t id) {
    return mrvn::IsStateIdInSummonAtCasterList(id) ? 1 : 0;
}
extern "C" uint32_t MRVN_STDCALL CompareWith253(int32_t value) {
    return static_cast<uint32_t>(mrvn::CompareWith253(value));
}
