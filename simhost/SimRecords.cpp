// The simulated host's state and its module records, shared by both backends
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

}   // namespace sim::detail
