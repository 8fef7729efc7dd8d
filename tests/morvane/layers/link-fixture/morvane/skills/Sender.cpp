// Fixture: a skill file defines the shared level's sender (a definition above
// its declaration), and calls the shared level and the core (down: allowed).
#include "tests/morvane/layers/link-fixture/morvane/core/Shared.h"
#include "tests/morvane/layers/link-fixture/morvane/shared/Notes.h"

int SendNote(int value) { return value + NoteCount() + CoreCount(); }
