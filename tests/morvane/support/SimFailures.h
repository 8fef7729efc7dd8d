// How the simulated client reports a log of its own that is full (messages
// sent, draws, sounds, UI states, window messages, missiles): through the
// reporter a test program sets, the one test fails and the entry is dropped;
// without one (the fuzz targets, the Wine scenario) the run ends.
#pragma once

namespace mrvn::testing {

using SimFailureReporter = void (*)(const char* what);
void SetSimFailureReporter(SimFailureReporter reporter);

}   // namespace mrvn::testing
