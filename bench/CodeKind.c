/* Tells whether this 32-bit process runs natively or through qemu-user.
 * qemu-user answers a read of "/proc/self/exe" with the guest program, but not
 * of the thread's own entry, which shows what the kernel runs: the emulator. */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "bench/CodeKind.h"

const char* mrvn_code_kind(void) {
    char path[64];
    char target[512];
    snprintf(path, sizeof path, "/proc/self/task/%ld/exe", (long)syscall(SYS_gettid));
    const ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0) return "unknown (its executable link cannot be read)";
    target[length] = '\0';
    const char* name = strrchr(target, '/');
    name = name != NULL ? name + 1 : target;
    return strncmp(name, "qemu-", 5) == 0 ? "emulated (qemu-user)" : "native";
}

#ifdef MRVN_CODE_KIND_MAIN
int main(void) {
    printf("32-bit code: %s\n", mrvn_code_kind());
    return 0;
}
#endif
