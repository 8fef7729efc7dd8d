// What the tests' shared main (TestMain.cpp) offers the files of a test program.
#pragma once

namespace mrvn::testmain {

// Ends the program at once with the early-end status (3), after a line that
// says why and names the running test: for a failure that cannot stop the
// test the usual way (a thread of its own, the program's exit).
[[noreturn]] void EndEarly(const char* why);

}   // namespace mrvn::testmain
