/*
 * Builds the simulated outside plug-ins: each one added becomes a host module whose exports are
 * recorders made from a row table. A recorder's handler logs the call with its stack arguments
 * into calls_, then acts on the owning Plugin's state according to the row's effect: it answers
 * the ready value, reads an option, writes an option, or does nothing. Plugins sit in a std::map,
 * so the Plugin reference each handler captures stays valid as more plug-ins are added. Every
 * lookup by module name goes through Find, which throws for a module that was never added.
 */
#include "tests/morvane/support/SimPlugins.h"

#include <stdexcept>

#include "morvane/client/PluginBridges.h"

namespace mrvn::testing {

// One export as the plug-in defines it: its name, how many 32-bit arguments
// it takes (a decorated name is stdcall and removes them, the others take
// none) and what it does.
struct PluginExportRow {
    // Ready answers the plug-in's ready value, Read and Write use the option map keyed by the
    // first argument, and Action only logs.
    enum Effect { Ready, Read, Write, Action };
    const char* name;
    // The argument count sets both the bytes the recorder removes and how many stack words are
    // logged.
    uint32_t args;
    Effect effect;
};

namespace {

using Row = PluginExportRow;

// clang-format off
const Row kBhExports[] = {
    {"BHIsReady",         0, Row::Ready},
    {"BHShowPlayersGear", 0, Row::Action},
    {"_BHGetConfig@4",    1, Row::Read},
    {"_BHSetConfig@8",    2, Row::Write},
    {"_BHInteract@4",     1, Row::Action},
};
// Both D2GL module names use this one table, so either name exposes the same five exports.
const Row kD2glExports[] = {
    {"d2glIsReady",               0, Row::Ready},
    {"_d2glConfigQueryImpl@4",    1, Row::Read},
    {"_d2glConfigSetImpl@8",      2, Row::Write},
    {"d2glToggleInterface",       0, Row::Action},
    {"d2glCopyTooltipScreenShot", 0, Row::Action},
};
// clang-format on
}   // namespace

std::string PluginCall::Line() const {
    std::string line = module + " " + name;
    for (int32_t arg : args) line += " " + std::to_string(arg);
    return line;
}

// Forgetting the plug-in lookups at construction and destruction makes each world start as a
// process that has looked up no plug-in.
SimPlugins::SimPlugins() { ForgetPlugins(); }

SimPlugins::~SimPlugins() { ForgetPlugins(); }

void SimPlugins::AddBh(bool loaded, const std::set<std::string>& missing) {
    Add("BH.dll", kBhExports, std::size(kBhExports), loaded, missing);
}

void SimPlugins::AddD2gl(const std::string& module, bool loaded, const std::set<std::string>& missing) {
    Add(module, kD2glExports, std::size(kD2glExports), loaded, missing);
}

void SimPlugins::Add(const std::string& module, const PluginExportRow* rows, size_t count, bool loaded,
                     const std::set<std::string>& missing) {
    if (plugins_.count(module)) throw std::logic_error("plug-in added twice: " + module);
    // A plug-in added as not loaded still gets its exports; Load sets it to Present later.
    sim::AddModule(module, 0x1000, loaded ? sim::ModuleState::Present : sim::ModuleState::Absent);
    Plugin& plugin = plugins_[module];
    for (size_t i = 0; i < count; ++i) {
        const Row row = rows[i];
        if (missing.count(row.name)) continue;
        // 4 × args bytes are removed on return, matching the stdcall decoration; for example, 8
        // for _BHSetConfig@8.
        auto recorder = std::make_unique<sim::Recorder>(0, 4 * row.args, static_cast<int>(row.args));
        // plugin is captured by reference and stays valid because map nodes do not move; row and
        // module are copied into the handler.
        recorder->setHandler([this, &plugin, module, row](const sim::RecordedCall& call) -> uint32_t {
            PluginCall logged{module, row.name, {}};
            for (uint32_t a = 0; a < row.args; ++a) logged.args.push_back(static_cast<int32_t>(call.stack[a]));
            calls_.push_back(logged);
            switch (row.effect) {
                case Row::Ready: return static_cast<uint32_t>(plugin.ready);
                // Reading an option that was never set inserts it as 0 and answers 0.
                case Row::Read: return static_cast<uint32_t>(plugin.options[logged.args[0]]);
                case Row::Write: plugin.options[logged.args[0]] = logged.args[1]; return 0;
                case Row::Action: return 0;
            }
            return 0;
        });
        sim::SetNamedExport(module, row.name, recorder->entry());
        plugin.exports.push_back(std::move(recorder));
    }
}

void SimPlugins::Load(const std::string& module) {
    // Find throws for a module that was never added, before the module's state is touched.
    Find(module);
    sim::FindModule(module)->state = sim::ModuleState::Present;
}

SimPlugins::Plugin& SimPlugins::Find(const std::string& module) {
    auto found = plugins_.find(module);
    if (found == plugins_.end()) throw std::logic_error("no simulated plug-in " + module);
    return found->second;
}

const SimPlugins::Plugin& SimPlugins::Find(const std::string& module) const {
    // The const overload reuses the non-const one, since Find does not modify the map.
    return const_cast<SimPlugins*>(this)->Find(module);
}

void SimPlugins::SetReady(const std::string& module, int32_t answer) { Find(module).ready = answer; }

int32_t SimPlugins::Option(const std::string& module, int32_t option) const {
    const auto& options = Find(module).options;
    auto found = options.find(option);
    // Unlike the Read export, this query does not insert a missing option.
    return found == options.end() ? 0 : found->second;
}

void SimPlugins::SetOption(const std::string& module, int32_t option, int32_t value) {
    Find(module).options[option] = value;
}

std::vector<std::string> SimPlugins::CallLines() const {
    std::vector<std::string> lines;
    for (const PluginCall& call : calls_) lines.push_back(call.Line());
    return lines;
}

size_t SimPlugins::CountCalls(const std::string& module, const std::string& name) const {
    size_t count = 0;
    // Each matching call adds 1 through the bool's conversion to an integer.
    for (const PluginCall& call : calls_) count += call.module == module && call.name == name;
    return count;
}

}   // namespace mrvn::testing
