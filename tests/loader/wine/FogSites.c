/* Fog.dll's code as far as the loader sees it: its signature bytes and the
 * path-handling call, at the offsets of the real Fog.dll (linked first, so
 * each .org is the offset in Fog.dll - 0x1000). */
__asm__(
    ".text\n"
    ".globl _FogSiteBase\n"
    "_FogSiteBase:\n"
    "    .org 0xEF5F, 0xCC\n" /* Fog+0xFF5F and Fog+0xFF63 */
    ".globl _FogSignature\n"
    "_FogSignature:\n"
    "    .byte 0x83, 0xC4, 0x0C, 0x5E, 0x83, 0xC4, 0x14, 0xC3\n"
    "    .org 0x16E90, 0xCC\n"
    /* char* FogPathRoutine(char* text): asks the routine behind the call at
       Fog+0x17EA7 for the backslash before the last one (two stack arguments,
       removed by the callee). */
    ".globl _FogPathRoutine\n"
    "_FogPathRoutine:\n"
    "    movl 4(%esp), %eax\n"
    "    pushl $0x5C\n"
    "    pushl %eax\n"
    "    .org 0x16EA7, 0x90\n"
    "    call _FogOriginalSeparator\n"
    "    ret\n"
    /* What the call reached before the loader: a marker value. */
    ".globl _FogOriginalSeparator\n"
    "_FogOriginalSeparator:\n"
    "    movl $0x0BADF00D, %eax\n"
    "    ret $8\n");
