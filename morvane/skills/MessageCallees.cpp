/*
 * Fills the table of routines the client's message handlers call, and lists by name the rows that
 * still hold nullptr.
 */
#include "morvane/skills/MessageCallees.h"

#include "morvane/client/BuffTimers.h"
#include "morvane/client/StatListText.h"
#include "morvane/rules/StashPages.h"

namespace mrvn {

// Connect a routine here: replace its nullptr with its address.
MessageCallees gMessageCallees{
    .SetStashPage = &SetStashPage,
    .ResetStashPage = &ResetStashPage,
    .SetBuffTimer = &SetBuffTimer,
    .RemoveBuffTimer = &RemoveBuffTimer,
    .FormatAreaStatsText = &FormatAreaStatsText,
};

std::vector<std::string> UnconnectedMessageCallees() {
    std::vector<std::string> names;
// Expanded once per row of MRVN_MESSAGE_CALLEE_ROWS, so a new row is checked here without another
// edit.
#define MRVN_MESSAGE_CALLEE_CHECK(name, result, parameters) \
    if (gMessageCallees.name == nullptr) names.emplace_back(#name);
    MRVN_MESSAGE_CALLEE_ROWS(MRVN_MESSAGE_CALLEE_CHECK)
#undef MRVN_MESSAGE_CALLEE_CHECK
    return names;
}

}   // namespace mrvn
