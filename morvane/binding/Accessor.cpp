/*
 * Resolves a host accessor's slot to a real address for the running game version, or ends the
 * process with a message that names what could not be bound. BindAccessor returns a slot that is
 * already set. Otherwise it picks the value for this version, checks that the resolver knows the
 * module, resolves the address and publishes it with a release store. BindAllCells binds only the
 * catalogue's cell rows, and UnbindAllForTests clears every slot so that the next use binds again.
 */
#include "morvane/binding/Accessor.h"

#include <fmt/format.h>

#include <string>

#include "morvane/binding/Resolver.h"
#include "morvane/core/FatalError.h"
#include "morvane/core/GameVersion.h"
#include "platform/Platform.h"

namespace mrvn {
namespace {

constexpr const char* kVersionNames[] = {"1.0.13.60", "1.0.13.64"};
constexpr int kVersionCount = 2;

std::string DescribeValue(int32_t value) {
    if (value == 0) return "no value";
    // Negative values carry an ordinal. Widening before the negation keeps INT32_MIN from
    // overflowing, so -12 prints as "ordinal 12".
    if (value < 0) return fmt::format("ordinal {}", -static_cast<int64_t>(value));
    return fmt::format("offset 0x{:X}", value);
}

[[noreturn]] void FailToBind(const HostAccessor& accessor, int version, int32_t value, const char* reason) {
    const char* file = ResolverModuleName(accessor.module);
    const std::string module = file != nullptr ? file : fmt::format("module index {}", accessor.module);
    // A version outside the table prints as "unknown" instead of indexing past kVersionNames.
    const char* versionName = version >= 0 && version < kVersionCount ? kVersionNames[version] : "unknown";
    FatalError(fmt::format("Cannot bind host address {} ({}, {}) for game version {}: {}.", accessor.name, module,
                           DescribeValue(value), versionName, reason));
}

}   // namespace

uintptr_t BindAccessor(HostAccessor& accessor) {
    std::atomic_ref<uintptr_t> slot(accessor.slot);
    if (const uintptr_t bound = slot.load(std::memory_order_acquire); bound != 0) return bound;

    const int version = GetGameVersion();
    // A 0 value never stands for the module's base: that is no routine or variable.
    const int32_t value = version >= 0 && version < kVersionCount ? accessor.values[version] : 0;
    if (value == 0) FailToBind(accessor, version, value, "no address is known for this game version");

    const char* file = ResolverModuleName(accessor.module);
    if (file == nullptr) FailToBind(accessor, version, value, "no such host module");
    void* address = ResolveGameAddress(accessor.module, value);
    if (address == nullptr) {
        // The reason given depends on whether plat::GetModule finds the module by name.
        if (plat::GetModule(file) == nullptr) FailToBind(accessor, version, value, "the module cannot be loaded");
        FailToBind(accessor, version, value, "the module has no such export");
    }
    // Two threads may bind the same slot at once; both store the same address.
    const uintptr_t bound = reinterpret_cast<uintptr_t>(address);
    // This release store pairs with the acquire loads at the top of this function and in
    // BoundAddress.
    slot.store(bound, std::memory_order_release);
    return bound;
}

void BindAllCells() {
    for (HostAccessor* accessor : HostCatalogue()) {
        // Thunks are skipped here; they bind on their first call.
        if (accessor->kind == AccessorKind::Cell) BindAccessor(*accessor);
    }
}

void UnbindAllForTests() {
    for (HostAccessor* accessor : HostCatalogue()) {
        // A cleared slot reads as unbound, so the next BindAccessor or BoundAddress resolves it
        // against the current modules.
        std::atomic_ref<uintptr_t>(accessor->slot).store(0, std::memory_order_release);
    }
}

}   // namespace mrvn
