#include "morvane/client/ClientState.h"

namespace mrvn {

int32_t gCurrentStashPage = 0;

}   // namespace mrvn
