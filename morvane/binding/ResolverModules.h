// The resolver's own list of host modules, by index. Accessors name their
// module by this index; it is not the patch tables' module numbering.
#pragma once
#include <cstdint>

// X(enumerator, file name)
#define MRVN_RESOLVER_MODULES(X)      \
    X(D2CLIENT, "D2CLIENT.dll")       \
    X(D2COMMON, "D2COMMON.dll")       \
    X(D2GFX, "D2GFX.dll")             \
    X(D2LANG, "D2LANG.dll")           \
    X(D2WIN, "D2WIN.dll")             \
    X(D2NET, "D2NET.dll")             \
    X(D2GAME, "D2GAME.dll")           \
    X(D2LAUNCH, "D2LAUNCH.dll")       \
    X(FOG, "FOG.dll")                 \
    X(BNCLIENT, "BNCLIENT.dll")       \
    X(STORM, "STORM.dll")             \
    X(D2CMP, "D2CMP.dll")             \
    X(D2MULTI, "D2MULTI.dll")         \
    X(D2MCPCLIENT, "D2MCPCLIENT.dll") \
    X(D2SOUND, "D2SOUND.dll")

namespace mrvn {

enum class ResolverModule : int32_t {
#define MRVN_RESOLVER_ENUM(id, file) id,
    MRVN_RESOLVER_MODULES(MRVN_RESOLVER_ENUM)
#undef MRVN_RESOLVER_ENUM
};

inline constexpr int kResolverModuleCount = 0
#define MRVN_RESOLVER_COUNT(id, file) +1
    MRVN_RESOLVER_MODULES(MRVN_RESOLVER_COUNT)
#undef MRVN_RESOLVER_COUNT
    ;

// The module's file name; null for an index outside the list.
const char* ResolverModuleName(int32_t module);

}   // namespace mrvn
