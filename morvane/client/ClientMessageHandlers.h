// The client's handlers of the server's messages, and the installer that puts
// them into the client's handler table and writes both message size tables.
// Every handler is entered from host code: none lets an exception out.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Writes the client's handler table and both message size tables; returns 1.
int InstallCustomPackets();

// The message in ecx, the result ignored.
void MRVN_FASTCALL HandleServerMsg22(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleStashPageMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandlePlayerValueMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleItemGridPlaceMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleUnitStatsMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleAverageValueMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleBuffTimerMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandlePlayerSlotValueMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleWeaponSwapMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleServerMsg9C(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleUnitEffectMsg(const uint8_t* message) noexcept;
void MRVN_FASTCALL HandleBuffValueMsg(const uint8_t* message) noexcept;

}   // namespace mrvn
