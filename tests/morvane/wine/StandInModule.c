/* One stand-in host module for the Wine start-up test, built once per module
 * (STANDIN_MODULE names it). Its image is as large as every host offset that
 * Morvane binds or patches in it; it exports every ordinal the catalogue names
 * (all returning 0), and places the few routines that start-up calls at their
 * offsets. Built without a C runtime: nothing but DllMain runs from .text, so
 * patches written into the image cannot break it. */
#include <windows.h>

#include "StandInSizes.h"

#define STANDIN_CAT2(a, b) a##b
#define STANDIN_CAT(a, b) STANDIN_CAT2(a, b)
#define STANDIN_IMAGE_SIZE STANDIN_CAT(STANDIN_SIZE_, STANDIN_MODULE)

/* Makes SizeOfImage cover every offset: the sections are mapped contiguously. */
__attribute__((used)) static unsigned char gImage[STANDIN_IMAGE_SIZE];

int __stdcall StandInExport(void) { return 0; }

static void Trace(const char* line) {
    HANDLE file = CreateFileA("standin-trace.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, line, lstrlenA(line), &written, NULL);
    WriteFile(file, "\r\n", 2, &written, NULL);
    CloseHandle(file);
}

__attribute__((unused)) static void PlaceJump(HMODULE module, DWORD offset, const void* target) {
    unsigned char* site = (unsigned char*)module + offset;
    DWORD old;
    VirtualProtect(site, 5, PAGE_EXECUTE_READWRITE, &old);
    site[0] = 0xE9;
    *(LONG*)(site + 1) = (LONG)((const unsigned char*)target - (site + 5));
    /* Left executable: the site may lie in the image's data part. */
}

static int gStoredRender = 1;

/* For the start-up measurement (bench/wine-startup.sh): the performance
 * counter when the mod's last archive load returned, and when the registry
 * was first read (after the settings file). */
static LARGE_INTEGER gStamp;

int __cdecl StandInStamp(LARGE_INTEGER* stamp) {
    *stamp = gStamp;
    return 1;
}

#ifdef STANDIN_WINDOW_HANDLE
/* D2Gfx ordinal 10048: the game's window, not there yet (0). The time of
 * each ask is recorded for the stand-in game to judge. */
#define STANDIN_MAX_ASKS 1024
static volatile LONG gAskCount;
static DWORD gAskTimes[STANDIN_MAX_ASKS];

void* __stdcall StandInWindowHandle(void) {
    LONG n = gAskCount; /* one thread asks: the time is in place before the count shows it */
    if (n < STANDIN_MAX_ASKS) gAskTimes[n] = GetTickCount();
    InterlockedIncrement(&gAskCount);
    return NULL;
}

/* The asks so far: their count, and the times (GetTickCount) of up to `max`. */
int __cdecl StandInWindowAsks(DWORD* times, int max) {
    int count = (int)gAskCount;
    for (int i = 0; i < count && i < max && i < STANDIN_MAX_ASKS; ++i) times[i] = gAskTimes[i];
    return count;
}
#endif

/* D2Win+0x7E60: priority in eax, five stack arguments, removed by the routine. */
__attribute__((stdcall, regparm(1))) void* LoadArchive(int priority, const char* module, const char* file,
                                                       const char* name, int a4, int a5) {
    char line[512];
    wsprintfA(line, "LoadArchive priority=%d module=%s file=%s name=%s %d %d", priority, module, file, name, a4, a5);
    Trace(line);
    QueryPerformanceCounter(&gStamp);
    return gImage;
}

/* Storm+0x3C1D0 and +0x3C080: the registry value routines. */
BOOL __stdcall RegLoadValue(const char* key, const char* name, DWORD flags, int* value) {
    if (gStamp.QuadPart == 0) QueryPerformanceCounter(&gStamp);
    char line[512];
    wsprintfA(line, "RegLoadValue key=%s name=%s flags=%lu", key, name, flags);
    Trace(line);
    *value = gStoredRender;
    return TRUE;
}

BOOL __stdcall RegSaveValue(const char* key, const char* name, DWORD flags, int value) {
    char line[512];
    wsprintfA(line, "RegSaveValue key=%s name=%s flags=%lu value=%d", key, name, flags, value);
    Trace(line);
    gStoredRender = value;
    return TRUE;
}

BOOL WINAPI StandInEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    DisableThreadLibraryCalls(instance);
#ifdef STANDIN_ARCHIVE_LOADER
    PlaceJump(instance, 0x7E60, (const void*)&LoadArchive);
#endif
#ifdef STANDIN_REGISTRY
    PlaceJump(instance, 0x3C1D0, (const void*)&RegLoadValue);
    PlaceJump(instance, 0x3C080, (const void*)&RegSaveValue);
#endif
    return TRUE;
}
