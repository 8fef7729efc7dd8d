// Own routines that only hand values on to a host routine, unchanged: the
// forwards entered from host code through their inbound bridges, and a call
// that own code makes with one value in eax.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// D2COMMON_ApplyItemPropertyStat with the ninth value in eax and the first
// eight on the stack, in order.
uint32_t CallGameItemPropertyFunction(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                                      uint32_t a7, uint32_t a8, uint32_t a9);

}   // namespace mrvn

// Entered from host code; each value goes back in the register (or stack
// place) it came from.
// ForwardD2CommonCall8605B, ForwardD2CommonCall21640, ForwardGameCall2B914, ForwardGameCall2C973, ForwardGameCall10C88:
// declared from their bridge rows in morvane/binding/Bridges.h.
// D2Game's calls of its routines at +0x2D090 (esi and two stack values, six
// calls), +0x4B7F0 (eax and two stack values, eight calls) and +0x2CE20 (eax,
// three calls).
// ForwardGameCall2D28B, ForwardGameCall2D07C, ForwardGameCall2D92C: declared from their bridge rows in
// morvane/binding/Bridges.h.
// D2Game's calls at +0x2CF18 and +0x2CF90 of its routine at +0x209B0 (esi and
// one stack value), and at +0xE1E7D of its routine at +0xE0110 (edi, esi).
// ForwardGameCall2CF18, ForwardGameCallE1E7D: declared from their bridge rows in morvane/binding/Bridges.h.
// The host's calls at D2Game+0x9BB9B and +0x9BBFB of its routine at +0x9B630
// (eax, ecx and one stack value).
// RedirectToD2GameOff9B630: declared from its bridge row in morvane/binding/Bridges.h.
// D2Client's call at +0xAE182 of its routine at +0x84080 (edi).
// RedirectToD2ClientOff84080: declared from its bridge row in morvane/binding/Bridges.h.
// D2Client's call at +0x842E6 of its routine at +0x82660 (eax, ecx and three stack values).
// RedirectToD2ClientOff82660: declared from its bridge row in morvane/binding/Bridges.h.
