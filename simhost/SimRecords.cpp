// The simulated host's state, its module records and the look-ups of a
// module by name, shared by both backends
// (the Linux one and the Windows one in simhost/windows).
#include <algorithm>
#include <cctype>

#include "simhost/SimState.h"

namespace sim::detail {

State& S() {
    static State state;
    return state;
}

std::string Lower(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

ModuleRecord* FindRecord(const std::string& name) {
    const std::string key = Lower(name);
    for (auto& record : S().modules)
        if (Lower(record->module.name) == key) return record.get();
    return nullptr;
}

ModuleRecord* FindRecordByBase(const void* base) {
    for (auto& record : S().modules)
        if (record->module.base == base) return record.get();
    return nullptr;
}

ModuleRecord& AddRecord(const std::string& name, uint8_t* base, size_t size, ModuleState state) {
    auto record = std::make_unique<ModuleRecord>();
    record->module.name = name;
    record->module.base = base;
    record->module.size = size;
    record->module.state = state;
    S().modules.push_back(std::move(record));
    return *S().modules.back();
}

}   // namespace sim::detail

namespace sim {
using namespace detail;

Module* FindModule(const std::string& name) {
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecord(name);
    return record ? &record->module : nullptr;
}

// The Windows backend's modules are all present: Windows loaded them.
uint8_t* ModuleBase(const std::string& name) {
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecord(name);
    if (!record || record->module.state != ModuleState::Present) return nullptr;
    return record->module.base;
}

}   // namespace sim
