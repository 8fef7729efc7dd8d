// Fixture: wiring left in the binding: it names the feature's handler.
#include "tests/morvane/layers/link-fixture/morvane/core/Shared.h"

int ScreenHandler(int message);

int (*const kHandlers[])(int) = {&ScreenHandler};
int WireCount() { return CoreCount() + SharedTwice(1); }
