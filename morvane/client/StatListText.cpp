#include "morvane/client/StatListText.h"

namespace mrvn {

char16_t gAreaStatsText[kAreaStatsTextChars + 1] = {};

}   // namespace mrvn
