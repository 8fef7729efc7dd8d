// Shared set-up for the plug-in's tests: a clean simulated host, the plug-in's
// process-wide state cleared, and a D2Client image with executable headers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "lootglance/Attach.h"
#include "lootglance/HostModules.h"
#include "lootglance/RegisterStubs.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace lootglance::testing {

inline constexpr size_t kClientImageSize = 0x80000;   // past every site of every build
inline constexpr uint32_t kNtOffset = 0x100;

inline void ClearPluginState() {
    for (HostModule& row : gHostModules) row.handle = nullptr;
    for (HostModule& row : gLoadTimeLibraries) row.handle = nullptr;
    if (gZeroArea && !gClientPatched) plat::ReleaseArea(gZeroArea);
    gZeroArea = nullptr;
    gClientPatched = false;
}

// Writes "MZ", e_lfanew, "PE\0\0" and the entry point into an image.
inline void WriteHeaders(uint8_t* base, uint32_t entryPoint) {
    base[0] = 'M';
    base[1] = 'Z';
    std::memcpy(base + 0x3C, &kNtOffset, 4);
    std::memcpy(base + kNtOffset, "PE\0\0", 4);
    std::memcpy(base + kNtOffset + 0x28, &entryPoint, 4);
}

inline uint32_t ReadU32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Reset();
        sim::FailModulePins(false);
        sim::FailAreaAllocations(false);
        ClearPluginState();
    }
    void TearDown() override {
        sim::FailModulePins(false);
        sim::FailAreaAllocations(false);
        ClearPluginState();
        sim::Reset();
    }

    // A present D2Client of a build with this entry point, its bytes set to
    // 0xCC so that every write shows.
    uint8_t* AddClient(uint32_t entryPoint) {
        sim::Module& module = sim::AddModule("D2Client.dll", kClientImageSize);
        std::memset(module.base, 0xCC, module.size);
        WriteHeaders(module.base, entryPoint);
        return module.base;
    }
};

}   // namespace lootglance::testing
