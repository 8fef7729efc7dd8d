/* Game.exe's code as far as the loader sees it, laid out at the offsets of
 * the real executable. This object is linked first, so it starts .text at
 * image base + 0x1000 and each .org below is (offset in Game.exe - 0x1000). */
__asm__(
    ".text\n"
    ".globl _GameSiteBase\n"
    "_GameSiteBase:\n"
    "    .org 0x663F, 0xCC\n" /* Game.exe+0x763F: the data-file load */
    ".globl _DataLoadSite\n"
    "_DataLoadSite:\n"
    "    call _DataLoadTarget\n"
    "    ret\n"
    "    .org 0x72DD, 0xCC\n" /* Game.exe+0x82DD: the start-up call */
    ".globl _StartupSite\n"
    "_StartupSite:\n"
    "    call _StartupTarget\n"
    "    ret\n"
    "    .org 0x73EE, 0xCC\n" /* one byte before the filled run ... */
    "    .fill 35, 1, 0xCC\n" /* ... 0x83EF-0x840F, and one byte after */
    ".globl _GameSiteEnd\n"
    "_GameSiteEnd:\n"
    "    ret\n");
