// The routines of other features that the client's message handlers hand
// their values to (stash pages, buff timers, the area stats text). They are
// reached through this one table of replaceable pointers, so the handlers are
// whole before those features exist: a pointer that is not connected yet makes
// the call do nothing. A feature connects its routine by putting its address
// into its row in MessageCallees.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

union UnitStatsMsg;

// name, result, parameters
#define MRVN_MESSAGE_CALLEE_ROWS(X)                                                                             \
    X(SetStashPage, void, (Unit * player, int32_t page, int32_t clientSide))                                    \
    X(ResetStashPage, void, (Unit * player))                                                                    \
    X(SetBuffTimer, void,                                                                                       \
      (int32_t stateId, int32_t skillId, int32_t skillLevel, uint32_t duration, int32_t valueA, int32_t valueB, \
       int32_t timerType))                                                                                      \
    X(RemoveBuffTimer, void, (int32_t stateId))                                                                 \
    X(FormatAreaStatsText, void,                                                                                \
      (const StatEntry* entries, int32_t areaId, const UnitStatsMsg* message, int32_t typeByte))

struct MessageCallees {
#define MRVN_MESSAGE_CALLEE_MEMBER(name, result, parameters) result(*name) parameters;
    MRVN_MESSAGE_CALLEE_ROWS(MRVN_MESSAGE_CALLEE_MEMBER)
#undef MRVN_MESSAGE_CALLEE_MEMBER
};

extern MessageCallees gMessageCallees;

// The names of the rows still without a routine, in row order.
std::vector<std::string> UnconnectedMessageCallees();

}   // namespace mrvn
