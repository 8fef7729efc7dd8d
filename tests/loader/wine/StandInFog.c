/* A stand-in for Fog.dll: the loader's signature and call site, and one export
 * that runs the path-handling call. */
#include <windows.h>

extern char* FogPathRoutine(char* text);
extern unsigned char FogSiteBase[];

BOOL WINAPI FogEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}

__declspec(dllexport) char* FogSplitPath(char* text) { return FogPathRoutine(text); }

/* Where the site object starts, so that the stand-in game can check the layout. */
__declspec(dllexport) void* FogLayoutBase(void) { return FogSiteBase; }
