// Windows only: the binding step of the DLL. Every cell is bound while the
// library's static objects are initialised, before those of any other unit
// (init priority) and before the entry point runs.
#include "morvane/binding/Accessor.h"
#include "morvane/core/FatalError.h"

namespace mrvn {
namespace {

struct BindCellsAtLoad {
    BindCellsAtLoad() noexcept {
        try {
            BindAllCells();
        } catch (...) {   // the DLL's load, before the host runs any own code: the process ends
            FatalError("Binding the host's variables failed");
        }
    }
};
__attribute__((init_priority(101))) BindCellsAtLoad gBindCellsAtLoad;

}   // namespace
}   // namespace mrvn
