// The two routines Game.exe's patched calls reach. They are written in i386
// assembly because the host's calls may carry values in any register: the
// start-up hook hands every register and stack word on to the routine the call
// reached before, and the data-load hook calls its predecessor with the
// registers it was given and hands back every register that one returned,
// changing only eax when the load or the library load failed.
#include "loader/Bootstrap.h"

#if defined(_WIN32)
#define MRVN_ASM_NAME(name) "_" #name
#else
#define MRVN_ASM_NAME(name) #name
#endif

#if defined(_WIN32)
#define MRVN_ASM_FUNCTION(name) ".globl " MRVN_ASM_NAME(name) "\n" MRVN_ASM_NAME(name) ":\n"
#else
#define MRVN_ASM_FUNCTION(name) ".globl " #name "\n.type " #name ", @function\n" #name ":\n"
#endif

// StartupCallHook: run the start-up patches with the host's registers and
// flags saved, then jump to the previous target so that it sees exactly the
// call the host made and returns straight to it.
//
// GameDataLoadHook: call the previous target first, with the registers as the
// host gave them (the host's data-load call pushes no stack arguments, so the
// hook's own return address is the only word between them); then save what it returned (pushfl, pushal), let the C++
// side decide the result, put that into the saved eax (pushal keeps eax 28
// bytes above esp) and return with the rest as the previous target left it.
__asm__(
    ".text\n"
    ".p2align 4\n"
    MRVN_ASM_FUNCTION(StartupCallHook)
    "    pushfl\n"
    "    pushal\n"
    "    cld\n"
    "    call " MRVN_ASM_NAME(LoaderRunStartupPatches) "\n"
    "    popal\n"
    "    popfl\n"
    "    jmp *" MRVN_ASM_NAME(gPreviousStartupTarget) "\n"
    "\n"
    ".p2align 4\n"
    MRVN_ASM_FUNCTION(GameDataLoadHook)
    "    call *" MRVN_ASM_NAME(gPreviousDataLoadTarget) "\n"
    "    pushfl\n"
    "    pushal\n"
    "    cld\n"
    "    pushl %eax\n"
    "    call " MRVN_ASM_NAME(LoaderFinishDataLoad) "\n"
    "    addl $4, %esp\n"
    "    movl %eax, 28(%esp)\n"
    "    popal\n"
    "    popfl\n"
    "    ret\n");
