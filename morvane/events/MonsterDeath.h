// A monster's death on the server: the kill counted for the player behind the
// killer, the scripted consequences of the mod's bosses and event monsters,
// the chance drops by monster, level and difficulty, and then the host's own
// death routine, which every death reaches exactly once. Server thread only.
#pragma once
#include <cstdint>
#include <type_traits>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

// MonsterDeathHook (its hook row): the entry of the host's function table at
// D2Game+0xFA498 (game in ecx, the death record in edx). Returns what the
// host routine the entry held before (D2GAME_Off76270) answers for the same
// two values.
static_assert(std::is_convertible_v<decltype(&MrvnEdge_MonsterDeathHook), mrvn::MonsterDeathFunction*>);
