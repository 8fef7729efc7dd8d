// What the object operate functions share: the refusal, the map levels'
// quest flag, the object modes they set, and the bodies that the entries run
// inside their catch. Internal to the object function files.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int32_t kObjectModeIdle = 0;
inline constexpr int32_t kObjectModeOperated = 1;

// The map levels ask for quest flag 39 of the quest record at player data
// +0x18, the third of the three (the hell record) whatever the difficulty.
inline constexpr int kQuestRecordOfMaps = 2;
inline constexpr int32_t kMapQuest = 39;

// Update code 19 on the player (when there is one); 0.
int32_t RefuseOperation(Unit* player);
// Whether the player's quest flag 39 is set; false without player data or record.
bool HasMapQuestFlag(Unit* player);

int32_t OperatePortal(ObjectOperateRecord* operate);
int32_t OperateLeverPuzzle(ObjectOperateRecord* operate);
int32_t OperateEventShrine(ObjectOperateRecord* operate);
int32_t OperateGateLever(ObjectOperateRecord* operate);

}   // namespace mrvn
