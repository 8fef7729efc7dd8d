// Host accessors: the one way own code reaches a host routine or variable.
//
// Every accessor is a HostAccessor record (module, a value per game version,
// the slot that holds the bound host address) plus an entry:
//   - a thunk is an asm entry that own code calls as if it were the host
//     routine; it binds its slot on the first call with every register and
//     flag preserved, then tail-jumps; later calls jump through the slot;
//   - a cell is a function that returns the address of its slot, bound at load
//     (BindAllCells) or on first use.
// An address that cannot be bound is never called or read: binding it ends
// the process through FatalError, naming the accessor, module and value.
// The catalogue of accessors is HostCatalogue.h.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mrvn {

enum class AccessorKind : uint8_t { Thunk, Cell };

struct HostAccessor {
    uintptr_t slot;      // bound host address, 0 while unbound; thunks read it here
    int32_t module;      // ResolverModule
    int32_t values[2];   // by game version; 0 = no address for that version
    const char* name;
    AccessorKind kind;
};
static_assert(sizeof(uintptr_t) == 4, "the host is 32-bit");
static_assert(offsetof(HostAccessor, slot) == 0, "the thunk stub compares and jumps through offset 0");

// Binds the slot when it is unbound and returns the host address. Never
// returns 0: an address that cannot be bound ends in FatalError.
uintptr_t BindAccessor(HostAccessor& accessor);

// The bound host address of any accessor, as a value (binds a thunk without calling it).
inline uintptr_t BoundAddress(HostAccessor& accessor) {
    const uintptr_t bound = std::atomic_ref<uintptr_t>(accessor.slot).load(std::memory_order_acquire);
    return bound != 0 ? bound : BindAccessor(accessor);
}

// What a cell returns: the address of its bound slot.
inline const uintptr_t* CellSlot(HostAccessor& accessor) {
    BoundAddress(accessor);
    return &accessor.slot;
}

// The catalogue's rows, in table order.
std::span<HostAccessor* const> HostCatalogue();

// Binding step: binds every cell of the catalogue. The DLL runs it from a
// static initialiser, before any other unit's objects; tests after they have
// set up the simulated host.
void BindAllCells();

// Tests only: forget every binding of the catalogue (the simulated host's
// modules move between tests).
void UnbindAllForTests();

// ---- calling through accessors ------------------------------------------------

// A thunk called with an explicit host type, for catalogue rows still UNTYPED:
//   HostCall<int MRVN_STDCALL(void*, int)>(D2COMMON_Ord10678)(unit, 3);
template <class Fn, class Entry>
Fn* HostCall(Entry* thunk) {
    return reinterpret_cast<Fn*>(reinterpret_cast<uintptr_t>(thunk));
}

// The host object (or routine) a cell points at:
//   int& width = *CellTarget<int>(D2CLIENT_ScreenWidth);
template <class T>
T* CellTarget(const uintptr_t* (*cell)()) {
    return reinterpret_cast<T*>(*cell());
}

}   // namespace mrvn
