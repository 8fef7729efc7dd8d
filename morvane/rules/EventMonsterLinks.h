// Links the host's monster spawns carry from an event monster to the minions
// it spawns: two classes keep a value of their AI record in the spawn request
// and hand it to the minion's AI record, any other spawner that is
// strengthened (state 213) has its minions strengthened alike, and in the
// tainted map's finale three minion classes are taken away at once. Both
// hooks run the host routine of their site first, with the same values, and
// answer what it answered.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// After the host prepared the spawner's request: the link of classes 879 and
// 945 from the spawner's AI record, or state 213 for any other class when
// the spawner has a list of that state. Nothing without an AI record.
void CarrySpawnLink(Unit* spawner, MonsterSpawnRequest* request);

// After the host made the minion: the link into its AI record, or a
// strengthening list of state 213 (the act bosses less than the others);
// then the tainted map's finale takes classes 993 to 995 away.
void LinkSpawnedMinion(Unit* minion, GameInstance* game, MonsterSpawnRequest* request);

}   // namespace mrvn

// Entered from host code through their inbound bridges (edi, then the two
// stack values): the host routine of the site runs first and its answer is
// the result; a fault of the own part after it is logged, nothing thrown
// leaves them.
// LinkEventMonsterSpawn, SpawnMinionsHook: declared from their bridge rows in morvane/binding/Bridges.h.
