// The optional outside plug-ins of the simulated game process: BH.dll and the
// D2GL renderer (as glide3x.dll or ddraw.dll). Each is a module of the
// simulated host whose exports, under the plug-ins' own names, are recorders:
// every call is logged with its arguments, the option calls read and write an
// option table of the plug-in, and the ready export answers what the test
// sets. Reached as world.plugins(); a new world is a new process, in which
// the mod has looked up no plug-in yet.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "simhost/SimHost.h"

namespace mrvn::testing {

struct PluginCall {
    std::string module;   // as added ("BH.dll", "glide3x.dll", "ddraw.dll")
    std::string name;     // the export's name
    std::vector<int32_t> args;
    // "BH.dll _BHSetConfig@8 9 1"
    std::string Line() const;
};

struct PluginExportRow;   // an export as the plug-in defines it (SimPlugins.cpp)

class SimPlugins {
public:
    SimPlugins();
    ~SimPlugins();
    SimPlugins(const SimPlugins&) = delete;
    SimPlugins& operator=(const SimPlugins&) = delete;

    // BH.dll with its five exports, less those named in `missing`. A plug-in
    // added as not loaded is in the process only after Load (one loaded later).
    void AddBh(bool loaded = true, const std::set<std::string>& missing = {});
    // D2GL under `module` ("glide3x.dll" or "ddraw.dll"), the same way.
    void AddD2gl(const std::string& module, bool loaded = true, const std::set<std::string>& missing = {});
    void Load(const std::string& module);

    // What the ready export answers (1 until set).
    void SetReady(const std::string& module, int32_t answer);
    // The plug-in's options: what its config read answers and its config write changes (0 until set).
    int32_t Option(const std::string& module, int32_t option) const;
    void SetOption(const std::string& module, int32_t option, int32_t value);

    // Every export call, in order.
    const std::vector<PluginCall>& calls() const { return calls_; }
    std::vector<std::string> CallLines() const;
    // The calls of one export of a module.
    size_t CountCalls(const std::string& module, const std::string& name) const;
    void ClearCalls() { calls_.clear(); }

private:
    struct Plugin {
        int32_t ready = 1;
        std::map<int32_t, int32_t> options;
        std::vector<std::unique_ptr<sim::Recorder>> exports;
    };
    void Add(const std::string& module, const PluginExportRow* rows, size_t count, bool loaded,
             const std::set<std::string>& missing);
    Plugin& Find(const std::string& module);
    const Plugin& Find(const std::string& module) const;

    std::map<std::string, Plugin> plugins_;
    std::vector<PluginCall> calls_;
};

}   // namespace mrvn::testing
