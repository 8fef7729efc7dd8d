/*
 * Holds the shown stash page and store refresh tick, both starting at zero.
 */
#include "morvane/shared/ClientState.h"

namespace mrvn {

int32_t gCurrentStashPage = 0;
uint64_t gBuySellNextClick = 0;

}   // namespace mrvn
