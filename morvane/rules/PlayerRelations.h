// What one player is to another (the host's relation list of a player) and
// the quest check that lets a second owner's quest state count, both asked
// at the host's own call sites.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The flags of the first entry of the unit's relation list (player data
// +0x38) that names other (id -1 for a missing other), masked. 0 for a unit
// that is not a player with a list, for other being the unit itself, and
// when no entry names other. Allocates nothing: the host asks per message.
int32_t FindPlayerListEntry(Unit* unit, Unit* other, int32_t mask);

inline constexpr int32_t kQuestFlagDone = 15;
inline constexpr int32_t kQuestFlagStarted = 1;

// Without a second owner or without the record: the host's flag 15 of the
// quest. Otherwise 1 when the quest record has flag 15, or the second owner's
// quest record has flag 15, flag 1 or the flag the record's byte +0x9F names.
int32_t CheckQuestFlag(void* questRecord, int32_t quest, const QuestFlagSource* source,
                       const QuestRecordOwner* secondOwner);

}   // namespace mrvn

// Entered from host code through their inbound bridges, with the rows'
// values in order; nothing thrown leaves them (a fault is logged and
// answered 0: no relation, no flag).
// FindPlayerListEntryHook, CheckQuestFlagHook: declared from their bridge rows in morvane/binding/Bridges.h.
