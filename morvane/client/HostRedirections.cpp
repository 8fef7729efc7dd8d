// Host calls sent to another host routine; see HostRedirections.h.
#include "morvane/client/HostRedirections.h"

#include "morvane/binding/Bridges.h"
#include "morvane/core/AsmRoutine.h"

// Each stub jumps to the accessor's entry of the host routine (named by its
// asm label), which binds its slot with every register and flag kept and
// jumps on: nothing is pushed, so the host routine returns to the caller.
// Top-level asm (morvane/core/AsmRoutine.h).
#define MRVN_JUMP_STUB(own, accessor) \
    asm(MRVN_ASM_ROUTINE_BEGIN(#own) "    jmp " #accessor "\n" MRVN_ASM_ROUTINE_END(#own));

MRVN_JUMP_STUB(RedirectToD2ClientOff48B20, D2CLIENT_Off48B20)
MRVN_JUMP_STUB(RedirectToSendToServer, D2NET_SendToServer)
MRVN_JUMP_STUB(RedirectToD2ClientOff7A5D0, D2CLIENT_Off7A5D0)

extern "C" uint32_t MRVN_STDCALL RedirectToD2ClientOffACE20(uint32_t eax, uint32_t value) {
    // The outbound bridge only loads registers and calls: nothing here throws.
    return MrvnOut_D2CLIENT_OffACE20(eax, value);
}
