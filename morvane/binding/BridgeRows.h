// The rows of Bridges.table as data, for the test build: gen_bridges.py fills
// these arrays (BridgeProbes.cpp) next to the bridges it derives from the same
// rows, so that tests can walk every bridge and check it against its row.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"

namespace mrvn::bridges {

// Register numbers in table order.
enum Reg : uint8_t { kEax, kEcx, kEdx, kEbx, kEsi, kEdi, kEbp, kRegCount };

struct OutboundLoad {
    uint8_t reg;
    uint8_t arg;   // 1-based argument of the bridge
};
struct OutboundStackValue {
    bool constant;
    uint32_t value;   // the constant, or the 1-based argument
};
struct OutboundRow {
    const char* name;
    const void* bridge;
    uintptr_t* target;   // the accessor's slot: the host address the bridge calls
    uint8_t args;
    bool regular;
    bool noResult;
    uint8_t savedMask;   // 1 << Reg of every register the bridge restores
    uint8_t loadCount;
    OutboundLoad loads[7];
    uint8_t stackCount;
    OutboundStackValue stack[12];   // from the top of the host's stack
};

enum class ValueKind : uint8_t { Register, Stack, Deep };
struct InboundValue {
    ValueKind kind;
    uint32_t at;   // Reg, K of sK, or the byte offset from the host's esp
};
struct PreStep {
    uint8_t reg;
    bool add;   // reg += sK, else reg = sK
    uint8_t stackIndex;
};
struct Site {
    const char* module;
    uint32_t offset;   // of the patched rel32
    bool newCall;
};
struct InboundRow {
    const char* name;   // bridge name (MrvnIn_<name>)
    const char* ownFunction;
    const void* probe;    // the same bridge calling MrvnInboundProbeCallee
    const void* bridge;   // MrvnIn_<name> when the row is on, else null
    uint8_t valueCount;
    InboundValue values[10];
    uint8_t removes;
    uint8_t keepMask;
    bool flags;
    int8_t copyTo;     // Reg or -1
    int8_t resultIn;   // Reg or -1
    bool zeroEbxOnZero;
    bool returnPast;
    uint8_t preCount;
    PreStep pre[2];
    bool on;
    uint8_t siteCount;
    const Site* sites;
};

struct RedirectRow {
    const char* module;
    uint32_t offset;
    uint8_t fill;
    const void* bridge;
};

// A hook or entry row: the edge the host enters directly.
struct EdgeRow {
    const char* name;   // the own function's, as the edge logs it
    const void* edge;   // MrvnEdge_<name>
};

extern const OutboundRow kOutboundRows[kOutboundCount];
extern const InboundRow kInboundRows[kInboundCount];
extern const RedirectRow kRedirectRows[kRedirectCount];
extern const EdgeRow kHookEdgeRows[kHookEdgeCount + 1];     // ends with a null row
extern const EdgeRow kEntryEdgeRows[kEntryEdgeCount + 1];   // ends with a null row

}   // namespace mrvn::bridges

// The callee of every probe (test build only).
extern "C" uint32_t MrvnInboundProbeCallee;
