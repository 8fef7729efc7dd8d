// Fixture: a rule that calls the client's handler (a call up the levels) and
// the sender of the shared level (down, through its header).
#include "tests/morvane/layers/link-fixture/morvane/shared/Notes.h"

int ScreenHandler(int message);

int RuleStep(int value) { return ScreenHandler(value) + SendNote(value); }
