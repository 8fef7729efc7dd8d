// Fixture: a function of the lower layers, named by the binding.
#include "tests/morvane/layers/link-fixture/morvane/core/Shared.h"

int CoreCount() { return 3; }
