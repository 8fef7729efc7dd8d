// Host calls sent to another host routine. Three are jump stubs without a
// frame: the registers, stack and flags the caller left reach the routine
// unchanged, and its return goes straight back to the caller. The fourth
// hands eax and one stack value on through the bridges.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

// Jump stubs (D2Client+0x4A776, +0x144A2 and the function pointer at +0x7AC5B);
// entered only from host code, never called from C++. asm routines, named
// exactly on both builds.
extern "C" void RedirectToD2ClientOff48B20() asm("RedirectToD2ClientOff48B20");
extern "C" void RedirectToSendToServer() asm("RedirectToSendToServer");
extern "C" void RedirectToD2ClientOff7A5D0() asm("RedirectToD2ClientOff7A5D0");

// Entered from host code through its inbound bridge (eax, one stack value).
// RedirectToD2ClientOffACE20: declared from its bridge row in morvane/binding/Bridges.h.
