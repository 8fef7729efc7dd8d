/* The stand-in Game.exe for the Wine start-up test: file version 1.0.13.60,
 * loads the real Morvane.dll as the bootstrap loader would, then reports what
 * start-up left behind and ends with its own exit code. With the argument
 * "window-asks" it reports instead how Morvane's window-hook thread asks for
 * the game's window while there is none (D2GFX.dll always answers 0). With
 * "measure" it reports how long the start-up took (bench/wine-startup.sh). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* Waits for the window-hook thread's asks (at most 6 s), then judges their
 * spacing: about 50 ms. GetTickCount moves in steps of about 16 ms under Wine. */
static void PrintWindowAsks(void) {
    typedef int(__cdecl * AsksFn)(DWORD*, int);
    AsksFn asks = (AsksFn)GetProcAddress(GetModuleHandleA("D2GFX.dll"), "StandInWindowAsks");
    DWORD times[16];
    int count = 0;
    for (int waited = 0; asks && waited < 6000; waited += 50) {
        count = asks(times, 16);
        if (count >= 8) break;
        Sleep(50);
    }
    if (count > 16) count = 16;
    if (count < 3) {
        printf("window asked only %d times in 6 s\n", count);
        return;
    }
    DWORD shortest = 0xFFFFFFFF;
    for (int i = 1; i < count; ++i)
        if (times[i] - times[i - 1] < shortest) shortest = times[i] - times[i - 1];
    DWORD mean = (times[count - 1] - times[0]) / (DWORD)(count - 1);
    if (shortest < 30 || mean < 40)
        printf("window asked too often: %d asks, shortest gap %lu ms, mean gap %lu ms\n", count, shortest, mean);
    else if (mean > 150)
        printf("window asked only every %lu ms on average\n", mean);
    else
        printf("window asked at least 3 times, about 50 ms apart\n");
}

static void PrintSite(const char* module, DWORD offset, int count) {
    const unsigned char* base = (const unsigned char*)GetModuleHandleA(module);
    printf("site %s+0x%lX", module, offset);
    for (int i = 0; i < count && base; ++i) printf(" %02X", base[offset + i]);
    printf("\n");
}

/* The whole LoadLibrary of Morvane.dll, and the span from the return of its
 * last archive load to its first registry read: the patch tables, the
 * installers and the settings file. */
static void PrintStartupTimes(LARGE_INTEGER before, LARGE_INTEGER after) {
    typedef int(__cdecl * StampFn)(LARGE_INTEGER*);
    StampFn archives = (StampFn)GetProcAddress(GetModuleHandleA("D2WIN.dll"), "StandInStamp");
    StampFn registry = (StampFn)GetProcAddress(GetModuleHandleA("STORM.dll"), "StandInStamp");
    LARGE_INTEGER frequency, start = {0}, end = {0};
    QueryPerformanceFrequency(&frequency);
    if (archives) archives(&start);
    if (registry) registry(&end);
    if (!start.QuadPart || !end.QuadPart) {
        printf("measure: the stand-ins saw no archive load or no registry read\n");
        return;
    }
    printf("measure load %lld us span %lld us\n", (after.QuadPart - before.QuadPart) * 1000000 / frequency.QuadPart,
           (end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart);
}

int main(int argc, char** argv) {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    HMODULE morvane = LoadLibraryA("Morvane.dll");
    QueryPerformanceCounter(&after);
    printf("morvane %s\n", morvane ? "loaded" : "failed");
    if (!morvane) {
        fflush(stdout);
        return 3;
    }
    if (argc > 1 && strcmp(argv[1], "measure") == 0) {
        PrintStartupTimes(before, after);
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 42);
        return 42;
    }
    if (argc > 1 && strcmp(argv[1], "window-asks") == 0) {
        PrintWindowAsks();
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 42);
        return 42;
    }
    DWORD logs = GetFileAttributesA("mrvnlogs");
    printf("mrvnlogs %s\n",
           logs != INVALID_FILE_ATTRIBUTES && (logs & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "missing");
    PrintSite("D2GAME.dll", 0x53887, 4);   /* an enlarged host buffer: 0x20000 */
    PrintSite("D2CLIENT.dll", 0x18D51, 2); /* a no-operation fill */
    PrintSite("D2COMMON.dll", 0x9E4E4, 2); /* a byte fill */
    PrintSite("D2CLIENT.dll", 0x1AA4E, 1); /* a single byte */
    PrintSite("D2GAME.dll", 0x106F0C, 4);  /* the first item code an installer wrote */
    PrintSite("D2GAME.dll", 0x102B6C, 4);  /* a stat id an installer wrote: 358 */
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 42);
    return 42;
}
