// The client's senders of the mod's requests. The two button senders are
// entered from host code through inbound bridges (the host's send call at the
// stat button, and at the skill button); nothing is thrown out of them.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"
#include "morvane/shared/CustomMessages.h"

namespace mrvn {

// Sends the create-game request to the realm from the dialog's values and the
// game-server and loot settings; returns its length.
//
// Open point: the host's call at D2Multi+0xCDEA hands over (dialog record,
// request id, an unused value), but where the dialog record keeps the
// difficulty word and the three texts is not known, so nothing decodes the
// record yet and that call keeps the host's own request (its bridge stays off).
uint16_t SendCreateGameRequest(const CreateGameFields& dialog);

}   // namespace mrvn

// The stat button's send (the host's message and its length): with Shift
// and/or Ctrl held, the count byte of the 3-byte request spends several points.
// SendStatPointRequest: declared from its bridge row in morvane/binding/Bridges.h.
// The skill button's send (skill id, message id byte): the 4-byte request
// with a count of 1, or more with Shift or Ctrl held.
// SendSkillPointRequest: declared from its bridge row in morvane/binding/Bridges.h.
