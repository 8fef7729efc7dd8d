/* A stand-in game process for LootGlance.dll under Wine.
 *   lootglance_standin            no D2Client: the plug-in loads, its entry
 *                                 returns TRUE, nothing is patched, and it
 *                                 unloads again.
 *   lootglance_standin patched    the stand-in D2Client.dll (build +0x45DE,
 *                                 in standin-client\) is loaded first: the plug-in must patch it,
 *                                 the patched code must run, and the plug-in
 *                                 must stay loaded after FreeLibrary.
 * Exit code 0 when every check holds (each failed check is printed), 77 when
 * the patched run cannot be made because this Wine refuses the process-memory
 * write the plug-in patches with (Wine under qemu-user does). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

static int failures;
#define CHECK(cond, ...)                    \
    do {                                    \
        if (!(cond)) {                      \
            printf("FAILED: " __VA_ARGS__); \
            printf("\n");                   \
            ++failures;                     \
        }                                   \
    } while (0)

static const uint32_t kCalls[7] = {0x4E412, 0x4E495, 0x4E4BD, 0x4E4FE, 0x4E522, 0x4E62B, 0x4E9D7};
static const uint32_t kJump = 0x4E3E7, kNops = 0x4E617;

static int Inside(HMODULE module, uintptr_t address) {
    const uint8_t* base = (const uint8_t*)module;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    return address >= (uintptr_t)base && address < (uintptr_t)base + nt->OptionalHeader.SizeOfImage;
}

static uint32_t CallSite(const uint8_t* site, uint32_t eax, uint32_t ecx, uint32_t* esiOut) {
    uint32_t esi = 0x51515151;
    __asm__ volatile("call *%[site]" : "+a"(eax), "+c"(ecx), "+S"(esi) : [site] "r"(site) : "edx", "memory", "cc");
    if (esiOut) *esiOut = esi;
    return eax;
}

static int WithoutClient(void) {
    CHECK(GetModuleHandleA("D2Client.dll") == NULL, "a D2Client.dll is loaded");
    HMODULE plugin = LoadLibraryA("LootGlance.dll");
    CHECK(plugin != NULL, "LoadLibrary(LootGlance.dll) failed with %lu", GetLastError());
    if (!plugin) return 1;
    CHECK(GetProcAddress(plugin, "DllMain") == NULL, "the plug-in exports DllMain");
    /* Nothing was patched, so nothing pins the plug-in: it unloads. */
    CHECK(FreeLibrary(plugin), "FreeLibrary failed");
    CHECK(GetModuleHandleA("LootGlance.dll") == NULL, "the plug-in stayed loaded without a client");
    return failures != 0;
}

static int WithClient(void) {
    HMODULE client = LoadLibraryA("standin-client\\D2Client.dll");
    CHECK(client != NULL, "the stand-in D2Client.dll did not load (%lu)", GetLastError());
    if (!client) return 1;
    const uint8_t* base = (const uint8_t*)client;
    CHECK(base[kCalls[0]] == 0xCC, "the stand-in is already patched");

    HMODULE plugin = LoadLibraryA("LootGlance.dll");
    CHECK(plugin != NULL, "LoadLibrary(LootGlance.dll) failed with %lu", GetLastError());
    if (!plugin) return 1;

    for (int k = 0; k < 7; ++k) {
        const uint8_t* site = base + kCalls[k];
        int32_t displacement;
        memcpy(&displacement, site + 1, 4);
        CHECK(site[0] == 0xE8, "no call at site %d", k);
        CHECK(Inside(plugin, (uintptr_t)(site + 5) + displacement), "call %d does not reach the plug-in", k);
        if (k >= 1 && k <= 5) CHECK(site[5] == 0x90, "no nop after call %d", k);
    }
    static const uint8_t jump[5] = {0x90, 0x90, 0x90, 0xEB, 0x1C};
    CHECK(memcmp(base + kJump, jump, 5) == 0, "the short jump is not in place");
    for (int i = 0; i < 9; ++i) CHECK(base[kNops + i] == 0x90, "no nop at N+%d", i);

    /* Run the rewritten code: call 0 hands back the zero area, call 6 points
     * esi 0x118 into it, calls 1 and 2 read zeros from it. */
    const uint32_t area = CallSite(base + kCalls[0], 0, 0, NULL);
    CHECK(area != 0, "call 0 returned a null area");
    CHECK(CallSite(base + kCalls[1], 0x1000, 0, NULL) == 0, "call 1 read a non-zero dword");
    CHECK(CallSite(base + kCalls[2], 0, 0x2000, NULL) == 0, "call 2 read a non-zero dword");
    uint32_t esi = 0;
    CallSite(base + kCalls[6], 0, 0, &esi);
    CHECK(esi == area + 0x118, "call 6 set esi to %#x, area %#x", esi, area);
    CHECK(CallSite(base + kJump, 0, 0, NULL) == 0x600D, "the short jump did not land");
    CHECK(CallSite(base + kNops, 0x77, 0, NULL) == 0x77, "the nop run changed eax");

    /* The patched calls need the plug-in for the life of the process. */
    FreeLibrary(plugin);
    CHECK(GetModuleHandleA("LootGlance.dll") == plugin, "the plug-in unloaded under patched code");
    CHECK(CallSite(base + kCalls[0], 0, 0, NULL) == area, "the area moved after FreeLibrary");
    return failures != 0;
}

int main(int argc, char** argv) {
    const int patched = argc > 1 && strcmp(argv[1], "patched") == 0;
    const int result = patched ? WithClient() : WithoutClient();
    if (result == 77) return result;
    printf("%s: %s\n", patched ? "patched" : "without client", result ? "FAILED" : "ok");
    return result;
}
