/*
 * Builds a create-game request in the caller's buffer: a fixed head, then name, password and
 * description, each cut to at most kCreateGameTextLimit bytes plus its NUL, a null text giving
 * just the NUL. The buffer must hold the head and up to three such texts.
 */
#include <cstring>

#include "morvane/shared/CustomMessages.h"

namespace mrvn {

namespace {

// Copies the text, at most kCreateGameTextLimit bytes of it, with its NUL;
// returns the bytes written.
size_t PutText(uint8_t* out, const char* text) {
    const size_t length = text != nullptr ? strnlen(text, kCreateGameTextLimit) : 0;
    if (length != 0) std::memcpy(out, text, length);
    out[length] = 0;
    return length + 1;
}

}   // namespace

uint16_t BuildCreateGameRequest(const CreateGameFields& fields, uint8_t* out) {
    CreateGameRequestHead head{};
    head.id = kCreateGameRequestId;
    head.requestId = fields.requestId;
    head.difficulty = fields.difficulty;
    for (int i = 0; i < 3; ++i) head.options[i] = fields.options[i];
    // A game server of 0 is sent as 1.
    head.gameServer = static_cast<uint8_t>(fields.gameServer == 0 ? 1 : fields.gameServer);
    head.lootAllocation = static_cast<uint8_t>(fields.lootAllocation);
    std::memcpy(out, head.bytes, sizeof head);
    size_t length = sizeof head;
    length += PutText(out + length, fields.name);
    length += PutText(out + length, fields.password);
    length += PutText(out + length, fields.description);
    return static_cast<uint16_t>(length);
}

}   // namespace mrvn
