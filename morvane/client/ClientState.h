// State of the game client that the start-up resets and the interface keeps.
#pragma once
#include <cstdint>

namespace mrvn {

// The client's currently shown personal stash page (0-based).
extern int32_t gCurrentStashPage;

}   // namespace mrvn
