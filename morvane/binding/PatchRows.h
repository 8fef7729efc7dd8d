// The rows of the one ordered main patch table (PatchTable.cpp) and the
// helpers that write them. Each row is one patch record; what its value is
// (a literal, an own address, a host address from an accessor) is said by its
// kind, and the 20-byte records are derived from the rows at start-up
// (BuildPatchTable), when own and host addresses are known.
//
// Rows of one site (the fills, the call opener and the call of one patched
// place) carry the site's offset and are applied all or nothing: a site whose
// hook target is not built yet, or whose own data is not complete, is left out
// whole, so the host never runs a half-patched place.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/binding/PatchRecords.h"

namespace mrvn {

enum class PatchKind : uint8_t {
    RetargetToOwn,        // rel32 of an existing host call or jump, to an own function
    RetargetToBridge,     // the same, to an inbound bridge
    NewCallToOwn,         // rel32 of a new call (after its opener), to an own function
    NewCallToBridge,      // the same, to an inbound bridge
    CallOpener,           // the E8 byte of a new call
    OwnFunctionPointer,   // own function address over a host function pointer
    HostRoutine,          // rel32 or address of another host routine, from its accessor
    OwnDataAddress,       // address of own data (+ displacement)
    BufferSize,           // 32-bit operand enlarging a host buffer
    PlainValue,           // other 32-bit value (code bytes)
    NopFill,              // 0x90 x n
    ByteFill,             // other byte x n
};
inline constexpr int kPatchKindCount = 12;

using HostAddressFn = uintptr_t (*)();

// The target of a hook row whose own function or bridge is not built yet; the
// issue that builds it puts its address in place of this.
inline constexpr const void* kNotBuiltYet = nullptr;

struct PatchRow {
    GameModule module;
    uint32_t offset;
    PatchKind kind;
    uint32_t value = 0;   // literal value, fill byte, or own-data displacement
    uint32_t size = 0;    // fills: byte count; 0 for 32-bit writes
    bool relative = false;
    const void* target = nullptr;                // hook rows
    HostAddressFn hostAddress = nullptr;         // HostRoutine rows
    OwnData ownData = kTimedEventHandlerTable;   // OwnDataAddress rows
    uint32_t site = 0;                           // offset of the site the row belongs to; 0: its own offset

    constexpr uint32_t siteOffset() const { return site != 0 ? site : offset; }
    constexpr uint32_t length() const { return size != 0 ? size : 4; }
    constexpr bool isFill() const { return kind == PatchKind::NopFill || kind == PatchKind::ByteFill; }
};

// ---- literal rows ----
constexpr PatchRow ByteFill(GameModule m, uint32_t offset, uint8_t byte, uint32_t count = 1, uint32_t site = 0) {
    return {.module = m, .offset = offset, .kind = PatchKind::ByteFill, .value = byte, .size = count, .site = site};
}
constexpr PatchRow NopFill(GameModule m, uint32_t offset, uint32_t count, uint32_t site = 0) {
    return {.module = m, .offset = offset, .kind = PatchKind::NopFill, .value = 0x90, .size = count, .site = site};
}
constexpr PatchRow CallOpener(GameModule m, uint32_t offset, uint32_t site = 0) {
    return {.module = m, .offset = offset, .kind = PatchKind::CallOpener, .value = 0xE8, .size = 1, .site = site};
}
constexpr PatchRow PlainValue(GameModule m, uint32_t offset, uint32_t value, uint32_t site = 0) {
    return {.module = m, .offset = offset, .kind = PatchKind::PlainValue, .value = value, .site = site};
}
constexpr PatchRow BufferSize(GameModule m, uint32_t offset, uint32_t value) {
    return {.module = m, .offset = offset, .kind = PatchKind::BufferSize, .value = value};
}

// ---- addresses known at start-up ----
constexpr PatchRow OwnDataAddress(GameModule m, uint32_t offset, OwnData data, uint32_t displacement,
                                  uint32_t site = 0) {
    return {.module = m,
            .offset = offset,
            .kind = PatchKind::OwnDataAddress,
            .value = displacement,
            .ownData = data,
            .site = site};
}
constexpr PatchRow HostRel32(GameModule m, uint32_t offset, HostAddressFn host, uint32_t site = 0) {
    return {.module = m,
            .offset = offset,
            .kind = PatchKind::HostRoutine,
            .relative = true,
            .hostAddress = host,
            .site = site};
}
constexpr PatchRow HostAddress(GameModule m, uint32_t offset, HostAddressFn host, uint32_t site = 0) {
    return {.module = m, .offset = offset, .kind = PatchKind::HostRoutine, .hostAddress = host, .site = site};
}

// ---- hooks: an own function or bridge (kNotBuiltYet until it exists) ----
constexpr PatchRow Hook(PatchKind kind, bool relative, GameModule m, uint32_t offset, const void* target,
                        uint32_t site) {
    return {.module = m, .offset = offset, .kind = kind, .relative = relative, .target = target, .site = site};
}
constexpr PatchRow RetargetToOwn(GameModule m, uint32_t offset, const void* target, uint32_t site = 0) {
    return Hook(PatchKind::RetargetToOwn, true, m, offset, target, site);
}
constexpr PatchRow RetargetToBridge(GameModule m, uint32_t offset, const void* target, uint32_t site = 0) {
    return Hook(PatchKind::RetargetToBridge, true, m, offset, target, site);
}
constexpr PatchRow NewCallToOwn(GameModule m, uint32_t offset, const void* target, uint32_t site = 0) {
    return Hook(PatchKind::NewCallToOwn, true, m, offset, target, site);
}
constexpr PatchRow NewCallToBridge(GameModule m, uint32_t offset, const void* target, uint32_t site = 0) {
    return Hook(PatchKind::NewCallToBridge, true, m, offset, target, site);
}
constexpr PatchRow OwnFunctionPointer(GameModule m, uint32_t offset, const void* target, uint32_t site = 0) {
    return Hook(PatchKind::OwnFunctionPointer, false, m, offset, target, site);
}

// An own function or bridge as a hook target.
template <class Fn>
const void* Code(Fn* function) {
    return reinterpret_cast<const void*>(function);
}

// A kind's name for log lines ("new call to a bridge", ...).
const char* PatchKindName(PatchKind kind);

// What the walk knows of a built record beyond its 20 bytes: its row's kind
// and the site it belongs to. The records of one site are consecutive.
struct PatchRecordOrigin {
    PatchKind kind;
    uint32_t site;   // the site's offset in the record's module
};

// The records of the rows whose value can be had now, site by site, followed
// by the end record; `origins`, when given, receives one entry per record
// before the end record. Runs after LoadGameModules (accessor values are host
// addresses of loaded modules).
std::vector<PatchRecord> BuildPatchTable(std::span<const PatchRow> rows,
                                         std::vector<PatchRecordOrigin>* origins = nullptr);

}   // namespace mrvn
