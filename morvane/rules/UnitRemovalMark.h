// A mark set on a unit before the host's request routine takes its request,
// at one call of that routine whose request removes the unit.
#pragma once
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// Sets kUnitFlagRemovalRequested on the request's unit, when it has one.
void MarkRequestedUnit(HostRequest* request);

}   // namespace mrvn

// Stands in for the host's call of D2GAME_Off75E10 and has that routine's
// type (the row's): after the mark, the routine runs with the same three
// values and its answer is the result. Nothing thrown leaves it.
extern "C" mrvn::host_types::D2GAME_Off75E10 MarkUnitBeforeRemoval;
