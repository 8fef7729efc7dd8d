// The library's entry point (Windows build only).
#include "loader/Bootstrap.h"

extern "C" int __attribute__((stdcall)) DllMain(void* /*module*/, unsigned long reason, void* /*reserved*/) {
    return loader::OnLibraryEntry(static_cast<uint32_t>(reason));
}
