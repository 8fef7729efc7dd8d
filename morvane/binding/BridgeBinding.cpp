// An outbound bridge that finds its accessor's slot empty comes here before it
// calls anything: the cells are bound at load, so this is the rare case of a
// failed or missing binding. BindAccessor binds the slot or ends the process
// through FatalError; address 0 is never called.
#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/core/FatalError.h"

extern "C" void MrvnBindOutboundTarget(void* accessor) {
    try {
        mrvn::BindAccessor(*static_cast<mrvn::HostAccessor*>(accessor));
    } catch (...) {   // the binder, not an own rule: a binding that fails ends the process
        mrvn::FatalError("Binding a host routine for a bridge failed");
    }
}
