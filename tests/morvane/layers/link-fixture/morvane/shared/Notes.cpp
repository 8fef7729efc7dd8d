// Fixture: the shared level defines what its header declares.
#include "tests/morvane/layers/link-fixture/morvane/shared/Notes.h"

int NoteCount() { return 2; }
