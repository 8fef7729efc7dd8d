// Fixture: a feature's handler, and a helper it shares with the binding inline.
#include "tests/morvane/layers/link-fixture/morvane/core/Shared.h"

int ScreenHandler(int message) { return SharedTwice(message) + 1; }
