// Fixture: a feature's handler, and a helper it shares with the binding inline;
// the client calls the skills' sender (down: allowed).
#include "tests/morvane/layers/link-fixture/morvane/core/Shared.h"
#include "tests/morvane/layers/link-fixture/morvane/shared/Notes.h"

int ScreenHandler(int message) { return SharedTwice(message) + SendNote(message); }
