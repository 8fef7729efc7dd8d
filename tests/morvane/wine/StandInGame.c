/* The stand-in Game.exe for the Wine start-up test: file version 1.0.13.60,
 * loads the real Morvane.dll as the bootstrap loader would, then reports what
 * start-up left behind and ends with its own exit code. */
#include <windows.h>
#include <stdio.h>

static void PrintSite(const char* module, DWORD offset, int count) {
    const unsigned char* base = (const unsigned char*)GetModuleHandleA(module);
    printf("site %s+0x%lX", module, offset);
    for (int i = 0; i < count && base; ++i) printf(" %02X", base[offset + i]);
    printf("\n");
}

int main(void) {
    HMODULE morvane = LoadLibraryA("Morvane.dll");
    printf("morvane %s\n", morvane ? "loaded" : "failed");
    if (!morvane) {
        fflush(stdout);
        return 3;
    }
    DWORD logs = GetFileAttributesA("mrvnlogs");
    printf("mrvnlogs %s\n", logs != INVALID_FILE_ATTRIBUTES && (logs & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "missing");
    PrintSite("D2GAME.dll", 0x53887, 4);    /* an enlarged host buffer: 0x20000 */
    PrintSite("D2CLIENT.dll", 0x18D51, 2);  /* a no-operation fill */
    PrintSite("D2COMMON.dll", 0x9E4E4, 2);  /* a byte fill */
    PrintSite("D2CLIENT.dll", 0x1AA4E, 1);  /* a single byte */
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 42);
    return 42;
}
