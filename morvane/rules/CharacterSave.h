// A character's save image on the server: the host's save and load steps run
// unchanged, in the host's order, and the mod's block (SaveExtension.h)
// follows the host's last section. After writing, the image's size and
// checksum in its header cover exactly what was written. Server thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kSaveImageMinimumCapacity = 0x20000;
inline constexpr uint32_t kSaveWorkBufferBytes = 0x20000;   // the item lists' sizing pass
inline constexpr uint32_t kSaveRefused = 2;
inline constexpr uint32_t kSaveHeaderSizeOffset = 8;
inline constexpr uint32_t kSaveHeaderChecksumOffset = 12;
inline constexpr uint32_t kLoadWithoutRecord = 7;
// The host's result table (D2GAME_OffF9F68) has one entry per step answer 0..26;
// any other answer reads entry 1.
inline constexpr uint32_t kLoadResultEntries = 27;
inline constexpr uint32_t kLoadAnswerOutsideTable = 1;
// The first load step's answer that, with the whole image read, asks the host
// for its other way of making the player (D2GAME_OffED540).
inline constexpr uint32_t kLoadAnswerImageUsedUp = 2;

// The host's save writer's values: the player unit, the game, the image
// buffer, where the written size goes (0 until the image is complete), the
// buffer's capacity, and two host values handed on to the host's steps.
struct SaveWriteRequest {
    Unit* unit;
    GameInstance* game;
    uint8_t* buffer;
    uint32_t* sizePlace;
    uint32_t capacity;
    uint32_t hostA, hostB;
};
// 0 on success; 2 for a missing or non-player unit, a capacity below
// 0x20000, or no game or buffer; else the first host step's non-zero answer.
uint32_t WriteCharacterSaveImage(const SaveWriteRequest& request);

// The host's save reader's values: the image's size, the game, the host's
// record that must be present, the image, and where the created player goes
// (null until the load succeeded).
struct SaveReadRequest {
    uint32_t size;
    GameInstance* game;
    void* record;
    const uint8_t* image;
    Unit** playerPlace;
};
// 0 on success, 7 without the host record, else the host's result for the
// failed step (the created player taken out of its room and freed). The
// mod's block never changes the result. The player the host makes is in the
// place from the host's first step on; the place is null after a failure.
uint32_t ReadCharacterSaveImage(const SaveReadRequest& request);
// ReadCharacterSaveFailed (declared from the reader's bridge row in
// morvane/binding/Bridges.h): what its edge answers when the read throws,
// as a failed step does: the player made so far, in the place, taken out of
// its room and freed, and the host's result for an answer outside its table.

// What loads could not read of characters' blocks is kept, per player data
// and name, until the character's next load; this drops all of it (a new
// simulated world).
void ForgetKeptSaveBytes();

}   // namespace mrvn

extern "C" {
// Stands in for the host's save writer at its three calls: the unit in ecx,
// the game in edx, then buffer, size place, capacity and two host values on
// the stack, removed by the callee (fastcall not confirmed against the host
// beyond its callers' code). Nothing thrown.
// WriteCharacterSave: declared from its row in Bridges.table (HostEdges.h).

// Stands in for the host's save reader through its bridge row (the size in
// eax, then the game, the host record, the image and the player's place).
// Nothing thrown.
// ReadCharacterSave: declared from its bridge row in morvane/binding/Bridges.h.
}
