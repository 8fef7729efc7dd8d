// Shared by the bridge tests: registers by table number, rows by name, and a
// callee stub that changes registers the way host or own code may.
#pragma once
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "morvane/binding/BridgeRows.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace bridgetest {

using namespace mrvn::bridges;

inline uint32_t& RegOf(sim::Regs& regs, int reg) {
    switch (reg) {
        case kEax: return regs.eax;
        case kEcx: return regs.ecx;
        case kEdx: return regs.edx;
        case kEbx: return regs.ebx;
        case kEsi: return regs.esi;
        case kEdi: return regs.edi;
        case kEbp: return regs.ebp;
    }
    throw std::logic_error("no register " + std::to_string(reg));
}
inline uint32_t RegOf(const sim::Regs& regs, int reg) { return RegOf(const_cast<sim::Regs&>(regs), reg); }

inline const char* RegName(int reg) {
    static const char* const names[] = {"eax", "ecx", "edx", "ebx", "esi", "edi", "ebp"};
    return names[reg];
}

// Distinct values that no bridge computes by accident.
inline sim::Regs SentinelRegs() {
    return {0xEA0000A1, 0xEC0000C1, 0xED0000D1, 0xEB0000B1, 0xE5000051, 0xED1000D7, 0xEB9000B9};
}

inline const OutboundRow& OutboundNamed(const char* name) {
    for (const auto& row : kOutboundRows)
        if (std::strcmp(row.name, name) == 0) return row;
    throw std::logic_error(std::string("no outbound bridge ") + name);
}
inline const InboundRow& InboundNamed(const char* name) {
    for (const auto& row : kInboundRows)
        if (std::strcmp(row.name, name) == 0) return row;
    throw std::logic_error(std::string("no inbound bridge ") + name);
}

constexpr uint32_t kZeroFlag = 0x40, kSignFlag = 0x80;

}   // namespace bridgetest

// BridgeTestClobber overwrites the registers set in gBridgeTestClobberMask
// (1 << Reg; eax is left alone) and then jumps to gBridgeTestClobberNext.
extern "C" {
extern uint32_t gBridgeTestClobberMask;
extern uint32_t gBridgeTestClobberNext;
void BridgeTestClobber();
}
