// Exceptions the mod makes in the levels with a town area (157, 159, 166) at
// the host's own checks: whose portal a player may take, which units count as
// distinct, the object check outside the map levels, the rooms and units the
// host leaves alone there, and a shortcut of one host test. Each hands every
// case it does not decide to the host routine its site called before, with
// the same values.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The object class of ObjectCheckOutsideMaps's record that the mod answers
// itself outside the map levels.
inline constexpr int32_t kCheckedObjectClass = 60;
// Bits of the client record's flag word that AllowInTownArea reads and sets.
inline constexpr uint16_t kClientFlagLeftTownArea = 0x08;
inline constexpr uint16_t kClientFlagAllowedOutside = 0x04;

// The host's operate record (object at +4, unit at +8): 0 when the object
// leads to (or the unit stands in) a level with a town area; else 1 when the
// unit is not the object's owner (ids compared, -1 for a missing side).
int32_t OtherOwnerOutsideTownArea(const ObjectOperateRecord* record);

// 1 when a or b is missing; 0 when the 16-bit ids are equal or a and b share
// their +0x5C record; else 1.
int32_t AreDistinctRecords(const LinkedRecord* a, const LinkedRecord* b, uint32_t id1, uint32_t id2);

// 1 for class 60 of a record whose object data names a level that is not a
// map level; else the host's quest flag of the three values.
int32_t ObjectCheckOutsideMaps(void* questRecord, int32_t quest, int32_t flag, const ObjectOperateRecord* record);

// 0 in a room of a level with a town area; else the host's D2GAME_Off79210.
int32_t RefuseRoomInTownArea(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Room* room);

// 1 without unit or record and for a unit in a level with a town area.
// Otherwise the client record is marked as left (0x08), and the answer is 0
// when the host setting is on and the record lacks 0x04, else 1.
int32_t AllowInTownArea(Unit* unit, ClientRecord* record);

// 1 for a unit in a level with a town area; else the host's D2GAME_Off38180.
uint32_t TownAreaShortcut(Unit* unit, uint32_t a, uint32_t b);

}   // namespace mrvn

// Entered from host code through their inbound bridges, with the rows'
// values in order; nothing thrown leaves them. A fault is logged and the host
// routine of the site decides; where the site is a new call without one, the
// answer is the rule's answer for missing records (1).
// IsOtherOwnerOutsideTownArea, AreDistinctRecordsHook, ObjectCheckOutsideMapsHook, AllowInTownAreaHook,
// TownAreaShortcutHook: declared from their bridge rows in morvane/binding/Bridges.h.
// RefuseInTownAreaRoom: stands in for the host's call of D2GAME_Off79210;
// declared from its hook row in Bridges.table (HostEdges.h).
