/*
 * Maps a resolver module index to its file name and turns an accessor's (module, value) pair into
 * a host address: the module is taken from those already loaded, else loaded, then a negative
 * value is read as an export ordinal and any other as an offset from the module's base.
 */
#include "morvane/binding/Resolver.h"

#include "platform/Platform.h"

namespace mrvn {

namespace {

// Expanded from the same list as ResolverModule, so entry i is enumerator i's file.
constexpr const char* kModuleFiles[] = {
#define MRVN_RESOLVER_FILE(id, file) file,
    MRVN_RESOLVER_MODULES(MRVN_RESOLVER_FILE)
#undef MRVN_RESOLVER_FILE
};
static_assert(sizeof(kModuleFiles) / sizeof(kModuleFiles[0]) == kResolverModuleCount);

// Ordinals are 16-bit; a larger value passed to GetProcAddress would be taken
// as a pointer to a name.
constexpr int64_t kMaxOrdinal = 0xFFFF;

}   // namespace

const char* ResolverModuleName(int32_t module) {
    if (module < 0 || module >= kResolverModuleCount) return nullptr;
    return kModuleFiles[module];
}

void* ResolveGameAddress(int32_t module, int32_t value) {
    const char* file = ResolverModuleName(module);
    if (file == nullptr) return nullptr;
    plat::ModuleHandle handle = plat::GetModule(file);
    if (handle == nullptr) handle = plat::LoadModule(file);
    if (handle == nullptr) return nullptr;
    if (value < 0) {
        // Negating after widening to 64 bits keeps INT32_MIN from overflowing: -10914 gives
        // ordinal 10914, while INT32_MIN gives 2147483648 and is refused below.
        const int64_t ordinal = -static_cast<int64_t>(value);
        if (ordinal > kMaxOrdinal) return nullptr;
        return plat::GetProcByOrdinal(handle, static_cast<uint32_t>(ordinal));
    }
    return static_cast<uint8_t*>(handle) + value;
}

}   // namespace mrvn
