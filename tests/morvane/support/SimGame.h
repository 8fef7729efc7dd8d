// A simulated game: every host module that Morvane binds or patches, each
// image large enough for every offset the catalogue and the patch tables use,
// and every export ordinal of the catalogue present at its own address.
#pragma once
#include <algorithm>
#include <map>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/ResolverModules.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/PatchHostImages.h"

namespace mrvn::testing {

inline void AddSimulatedGame() {
    std::map<std::string, size_t> sizes;
    for (const HostAccessor* accessor : HostCatalogue()) {
        size_t& size = sizes[ResolverModuleName(accessor->module)];
        for (int32_t value : accessor->values)
            size = std::max<size_t>(size, value > 0 ? static_cast<size_t>(value) + 0x1000 : 0x10000);
    }
    for (const HostImage& image : HostImages()) {
        size_t& size = sizes[image.name];
        size = std::max(size, image.size);
    }
    for (const auto& [name, size] : sizes) sim::AddModule(name, size);
    // Ordinals live in the last page of their module, 4 bytes apart, so no
    // export shares an address with a patched site.
    for (const HostAccessor* accessor : HostCatalogue()) {
        const char* file = ResolverModuleName(accessor->module);
        sim::Module* module = sim::FindModule(file);
        for (int32_t value : accessor->values)
            if (value < 0) sim::SetExport(file, -value, module->base + module->size - 0x1000 + (-value % 0x400) * 4);
    }
}

}   // namespace mrvn::testing
