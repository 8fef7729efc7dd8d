// The launch screen's version label; see LiveLabel.h.
#include "morvane/client/LiveLabel.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {

int32_t MRVN_CDECL FormatLiveLabel(char* buffer, uint32_t size) {
    // The label names no value: the formatter's value slot is handed 0.
    return STORM_FormatString(buffer, size, kLiveLabel, 0);
}

}   // namespace mrvn
