// The own handlers that the binding's own data (morvane/binding/PatchOwnData.h)
// points host code at: which handler sits in which entry is wiring, so it is
// chosen here, at the top, and handed in before the main table is built.
#pragma once

namespace mrvn {

// Fills table T (the item's timed event and two host routines, so after the
// modules are loaded) and tables A-D (the Controls screen's, the options
// menu's and the capture's handlers).
void PrepareOwnPatchData();

}   // namespace mrvn
