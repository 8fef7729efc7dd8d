// The own handlers that the binding's own data (morvane/binding/PatchOwnData.h)
// points host code at: which handler sits in which entry is wiring, so it is
// chosen here, at the top, and handed in before the main table is built.
#pragma once
#include <span>

#include "morvane/binding/PatchOwnData.h"

namespace mrvn {

// Fills table T (the item's timed event and two host routines, so after the
// modules are loaded) and tables A-D (the Controls screen's, the options
// menu's and the capture's handlers).
void PrepareOwnPatchData();

// The rows of table T that PrepareOwnPatchData fills it from (the tests walk
// them: an own handler there is what the host enters).
std::span<const TimedEventHandlerRow> TimedEventHandlerRows();

}   // namespace mrvn
