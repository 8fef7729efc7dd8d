// Side-by-side measurements of the mod's own costs on the simulated host:
// bridges and thunks against direct calls of the same routine, the own
// start-up work step by step, the save block's reader, and the settings
// file's load and save. Under
// qemu-user absolute times mean little; the ratios are the result. Each
// figure is the fastest of several rounds, so that other load on the machine
// matters less. Nothing here asserts a time.
//
//   mrvn_bench [--rounds N] [--iterations N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/CallLoops.h"
#include "bench/CodeKind.h"
#include "bench/FileCalls.h"
#include "morvane/binding/Accessor.h"
#include "morvane/binding/BridgeRows.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/core/GameLog.h"
#include "morvane/core/GameVersion.h"
#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"
#include "morvane/rules/SaveExtension.h"
#include "morvane/top/InstallerSchedule.h"
#include "morvane/top/OwnPatchData.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/SimGame.h"

namespace mrvn::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    int rounds = 9;
    uint32_t iterations = 200000;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The fastest of `rounds` runs of `run`, in seconds.
double Fastest(int rounds, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// ---- calls -------------------------------------------------------------------------

struct CallPair {
    std::string name;
    const void* measured;
    uint32_t measuredWords;   // what the measured call's caller reserves on its stack
    const void* direct;
    uint32_t directWords;
    std::function<void()> prepare;   // points slots and callees at the trivial routines
};

const bridges::OutboundRow& Outbound(const char* name) {
    for (const auto& row : bridges::kOutboundRows)
        if (std::strcmp(row.name, name) == 0) return row;
    std::fprintf(stderr, "no outbound row %s\n", name);
    std::exit(2);
}

const bridges::InboundRow& Inbound(const char* name) {
    for (const auto& row : bridges::kInboundRows)
        if (std::strcmp(row.name, name) == 0) return row;
    std::fprintf(stderr, "no inbound row %s\n", name);
    std::exit(2);
}

// The words the host's caller has on its stack for an inbound row: the
// deepest value it reads and what it removes.
uint32_t InboundCallerWords(const bridges::InboundRow& row) {
    uint32_t words = row.removes;
    for (int i = 0; i < row.valueCount; ++i) {
        const auto& v = row.values[i];
        if (v.kind == bridges::ValueKind::Stack) words = std::max(words, v.at);
        if (v.kind == bridges::ValueKind::Deep) words = std::max(words, v.at / 4);
    }
    return words;
}

std::string OutboundLayout(const bridges::OutboundRow& row) {
    static const char* const kRegs[] = {"eax", "ecx", "edx", "ebx", "esi", "edi", "ebp"};
    std::string layout;
    for (int i = 0; i < row.loadCount; ++i) layout += std::string(i ? "," : "") + kRegs[row.loads[i].reg];
    layout += " +" + std::to_string(row.stackCount);
    if (row.noResult) layout += " noresult";
    return layout;
}

std::vector<CallPair> CallPairs() {
    std::vector<CallPair> pairs;
    // Outbound bridges of the common layouts: eax only, a second register,
    // three registers, a register own code must get back (esi), no result.
    for (const char* name : {"D2CLIENT_GetUiState", "D2CLIENT_FreeMenuPage", "D2GAME_Off39B40", "D2COMMON_ScaleValue",
                             "D2CLIENT_ActivateOptionsMenuEntry", "D2GAME_Off78610", "D2GAME_MonsterUseSkill"}) {
        const auto& row = Outbound(name);
        pairs.push_back({"outbound " + std::string(name) + " (" + OutboundLayout(row) + ")", row.bridge, row.args,
                         TrivialRoutine(row.args), row.args,
                         [&row] { *row.target = reinterpret_cast<uintptr_t>(TrivialRoutine(row.stackCount)); }});
    }
    // Inbound bridges (their test-build probes, which call the callee cell):
    // a register, a register before the host's stack values, two registers,
    // kept register and flags, values in another order, values past s1.
    for (const char* name : {"ApplyTimedState", "ApplyDamageHook", "ApplyDamageReduction", "CompareWith253",
                             "AdjustValueForMapLevels", "AllocateItemData"}) {
        const auto& row = Inbound(name);
        pairs.push_back({"inbound " + std::string(name), row.probe, InboundCallerWords(row),
                         TrivialRoutine(row.valueCount), row.valueCount, [&row] {
                             MrvnInboundProbeCallee = reinterpret_cast<uintptr_t>(TrivialRoutine(row.valueCount));
                         }});
    }
    pairs.push_back({"thunk D2COMMON_GetUnitStat (3 stack words)", reinterpret_cast<const void*>(&D2COMMON_GetUnitStat),
                     3, TrivialRoutine(3), 3,
                     [] { acc::D2COMMON_GetUnitStat.slot = reinterpret_cast<uintptr_t>(TrivialRoutine(3)); }});
    return pairs;
}

void MeasureCalls(const Options& options) {
    std::printf("== Calls: ns per call (fastest of %d rounds of %u calls), and the ratio to a direct call\n",
                options.rounds, options.iterations);
    std::printf("%-62s %10s %10s %7s\n", "call", "through", "direct", "ratio");
    for (const CallPair& pair : CallPairs()) {
        pair.prepare();
        double through = 1e30, direct = 1e30;
        MrvnBenchCallLoop(pair.measured, pair.measuredWords, 1000);   // translated and warm
        MrvnBenchCallLoop(pair.direct, pair.directWords, 1000);
        // Side by side: each round measures both, so load that comes and goes touches both.
        for (int i = 0; i < options.rounds; ++i) {
            through = std::min(
                through, Fastest(1, [&] { MrvnBenchCallLoop(pair.measured, pair.measuredWords, options.iterations); }));
            direct = std::min(
                direct, Fastest(1, [&] { MrvnBenchCallLoop(pair.direct, pair.directWords, options.iterations); }));
        }
        const double scale = 1e9 / options.iterations;
        std::printf("%-62s %10.2f %10.2f %6.2fx\n", pair.name.c_str(), through * scale, direct * scale,
                    through / direct);
    }
    std::printf("\n");
}

// ---- start-up ----------------------------------------------------------------------

// A working folder holding the default settings file, as the game folder does
// after the first start; the process's folder while the object lives.
class WorkFolder {
public:
    WorkFolder() {
        folder_ = fs::temp_directory_path() / ("mrvn-bench-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    ~WorkFolder() {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void PutDefaultSettings() const {
        fs::copy_file(MRVN_BENCH_DEFAULT_SETTINGS, folder_ / "Morvane.json", fs::copy_options::overwrite_existing);
    }

private:
    fs::path folder_, previous_;
};

struct Step {
    const char* name;
    std::function<void()> run;
};

void MeasureStartup(const Options& options, const WorkFolder& folder) {
    std::vector<PatchRecordOrigin> origins;
    const std::vector<Step> steps = {
        {"binding every cell", [] { BindAllCells(); }},
        {"module table", [] { LoadGameModules(); }},
        {"building the main table",
         [&] {
             PrepareOwnPatchData();
             origins.clear();
             gPatchTable = BuildPatchTable(PatchRows(), &origins);
         }},
        {"applying the main table", [&] { ApplyPatchTable(gPatchTable, origins); }},
        {"applying the byte-string table", [] { ApplyBytePatchTable(); }},
        {"running the installers", [] { RunInstallers(); }},
        {"loading the settings",
         [] {
             gSettings.file = std::make_unique<SettingsFile>(SettingsFile{gSettings.fileName});
             LoadSettings();
         }},
    };
    std::vector<double> best(steps.size(), 1e30);
    size_t changes = 0, failed = 0;
    std::set<uintptr_t> pages;
    for (int round = 0; round < options.rounds; ++round) {
        // A fresh game each round: nothing bound, nothing patched.
        sim::Reset();
        UnbindAllForTests();
        SetGameVersionForTests(0);
        testing::AddSimulatedGame();
        folder.PutDefaultSettings();
        for (size_t i = 0; i < steps.size(); ++i) best[i] = std::min(best[i], Fastest(1, steps[i].run));
        changes = sim::ProtectionLog().size();
        failed = 0;
        pages.clear();
        for (const sim::ProtectionChange& change : sim::ProtectionLog()) {
            failed += !change.succeeded;
            for (uintptr_t page = change.address & ~uintptr_t{0xFFF}; page < change.address + change.size;
                 page += 0x1000)
                pages.insert(page);
        }
    }
    double total = 0;
    for (double b : best) total += b;
    std::printf("== Own start-up work on the simulated host (fastest of %d start-ups, per step)\n", options.rounds);
    std::printf("%-34s %10s %7s\n", "step", "ms", "share");
    for (size_t i = 0; i < steps.size(); ++i)
        std::printf("%-34s %10.3f %6.1f%%\n", steps[i].name, best[i] * 1e3, 100.0 * best[i] / total);
    std::printf("%-34s %10.3f\n", "total", total * 1e3);
    std::printf("protection changes: %zu (%zu failed) over %zu pages\n\n", changes, failed, pages.size());
    UnbindAllForTests();
    SetGameVersionForTests(-1);
    sim::Reset();
}

// ---- settings ----------------------------------------------------------------------

void PrintFileCalls(const char* what, const std::map<std::string, int>& calls) {
    int total = 0;
    std::string list;
    for (const auto& [name, count] : calls) {
        total += count;
        list += (list.empty() ? "" : ", ") + name + " " + std::to_string(count);
    }
    std::printf("%-34s %3d  (%s)\n", what, total, list.c_str());
}

void MeasureSettings(const Options& options, const WorkFolder& folder) {
    folder.PutDefaultSettings();
    gSettings.file = std::make_unique<SettingsFile>(SettingsFile{gSettings.fileName});
    gSettingsFileCreated = 0;   // as after any start that found the file
    LoadSettings();
    const int rounds = std::max(options.rounds, 1) * 5;
    const double load = Fastest(rounds, [] { LoadSettings(); });
    const double save = Fastest(rounds, [] { SaveSettings(); });
    // The same calls with their flush to the disk skipped, as they were before they flushed.
    SkipFlushes(true);
    const double loadUnflushed = Fastest(rounds, [] { LoadSettings(); });
    const double unflushed = Fastest(rounds, [] { SaveSettings(); });
    SkipFlushes(false);
    std::printf("== Settings file (the default file; fastest of %d)\n", rounds);
    std::printf("%-34s %10.3f ms\n", "LoadSettings", load * 1e3);
    std::printf("%-34s %10.3f ms  (LoadSettings %.2fx)\n", "LoadSettings, flush skipped", loadUnflushed * 1e3,
                load / loadUnflushed);
    std::printf("%-34s %10.3f ms\n", "SaveSettings", save * 1e3);
    std::printf("%-34s %10.3f ms  (SaveSettings %.2fx)\n", "SaveSettings, flush skipped", unflushed * 1e3,
                save / unflushed);
    std::printf("file-system calls of one call (C library entries):\n");
    StartCountingFileCalls();
    LoadSettings();
    PrintFileCalls("LoadSettings", StopCountingFileCalls());
    StartCountingFileCalls();
    SaveSettings();
    PrintFileCalls("SaveSettings", StopCountingFileCalls());
    gSettings.file.reset();
    std::printf("\n");
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            options.rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--iterations") == 0)
            options.iterations = static_cast<uint32_t>(std::max(1, std::atoi(argv[i + 1])));
    }
    return options;
}

// ---- the save block's reader ---------------------------------------------------------

// The reader over the bytes from a block's start to the image's end: a whole
// block, one followed by bytes of no section, and bytes dense with tags.
void MeasureSaveBlockReader(const Options& options) {
    const std::vector<uint8_t> block = {'m', 'v', 0x00, 0x0A, 's', 'u', 0x01, 0x01, 0x05,
                                        'b', 'k', 0x0B, 0,    0,   0,   's',  't'};
    std::vector<uint8_t> whole = block;
    whole.resize(block.size() + 42, 0x01);
    for (const uint8_t byte : {uint8_t{'h'}, uint8_t{'t'}, uint8_t{3}, uint8_t{'x'}, uint8_t{'p'}, uint8_t{1}})
        whole.push_back(byte);
    std::printf("== The save block's reader (fastest of %d)\n", options.rounds * 5);
    alignas(8) static uint8_t record[mrvn::kPlayerDataSize];
    auto measure = [&](const char* what, const std::vector<uint8_t>& image) {
        const double seconds = Fastest(options.rounds * 5, [&] {
            mrvn::ReadSaveExtension(image.data(), static_cast<uint32_t>(image.size()), 0,
                                    reinterpret_cast<mrvn::PlayerData*>(record));
        });
        std::printf("%-44s %6zu bytes %10.3f ms\n", what, image.size(), seconds * 1e3);
    };
    measure("a whole block", whole);
    for (const uint32_t kib : {1u, 4u, 16u}) {
        std::vector<uint8_t> junk = whole;
        for (uint32_t i = 0; junk.size() < kib * 1024; ++i) junk.push_back(static_cast<uint8_t>(i * 131 + 7));
        measure(("a whole block, then bytes of no section, KiB " + std::to_string(kib)).c_str(), junk);
        std::vector<uint8_t> dense(block.begin(), block.begin() + 4);
        for (uint32_t i = 0; dense.size() < kib * 1024; ++i) {
            const char* tag = mrvn::kSaveSectionTags[i % mrvn::kSaveSections];
            for (const uint8_t byte : {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1]), uint8_t{0}})
                dense.push_back(byte);
        }
        measure(("every tag in turn, KiB " + std::to_string(kib)).c_str(), dense);
    }
    std::printf("\n");
}

}   // namespace
}   // namespace mrvn::bench

int main(int argc, char** argv) {
    using namespace mrvn::bench;
    const Options options = ParseOptions(argc, argv);
    WorkFolder folder;
    mrvn::SetUpLogger();   // the game log, in the working folder, as the DLL writes it
    // Every figure below depends on it: say it before them.
    std::printf("32-bit code: %s\n\n", mrvn_code_kind());
    MeasureCalls(options);
    MeasureStartup(options, folder);
    MeasureSaveBlockReader(options);
    MeasureSettings(options, folder);
    return 0;
}
