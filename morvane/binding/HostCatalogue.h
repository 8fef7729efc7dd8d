// Declarations derived from the catalogue rows (HostCatalogueRows.h):
//   - mrvn::host_types::NAME  the row's host type (void() / void while UNTYPED);
//   - mrvn::acc::NAME         the row's HostAccessor record (BoundAddress(acc::NAME));
//   - NAME                    a thunk: the host routine, called directly;
//                             a cell: const uintptr_t* NAME(), the bound slot.
#pragma once
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/ResolverModules.h"
#include "morvane/binding/records/Forward.h"   // the host records that typed rows name
#include "morvane/core/CallingConventions.h"

#define MRVN_THUNK_TYPE_UNTYPED void()
#define MRVN_THUNK_TYPE_TYPED(...) __VA_ARGS__
#define MRVN_CELL_TYPE_UNTYPED void
#define MRVN_CELL_TYPE_TYPED(...) __VA_ARGS__

namespace mrvn::host_types {
#define MRVN_THUNK(name, module, v60, v64, type) using name = MRVN_THUNK_TYPE_##type;
#define MRVN_CELL(name, module, v60, v64, type) using name = MRVN_CELL_TYPE_##type;
#include "morvane/binding/HostCatalogueRows.h"
#undef MRVN_THUNK
#undef MRVN_CELL
}   // namespace mrvn::host_types

namespace mrvn::acc {
#define MRVN_THUNK(name, module, v60, v64, type) extern HostAccessor name asm("mrvn_acc_" #name);
#define MRVN_CELL(name, module, v60, v64, type) extern HostAccessor name asm("mrvn_acc_" #name);
#include "morvane/binding/HostCatalogueRows.h"
#undef MRVN_THUNK
#undef MRVN_CELL
}   // namespace mrvn::acc

#define MRVN_THUNK(name, module, v60, v64, type) extern mrvn::host_types::name name asm(#name);
#define MRVN_CELL(name, module, v60, v64, type) const uintptr_t* name();
#include "morvane/binding/HostCatalogueRows.h"
#undef MRVN_THUNK
#undef MRVN_CELL

// The host object of a TYPED cell, of the row's own type:
//   int32_t& width = MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth);
#define MRVN_HOST_VARIABLE(NAME) (*::mrvn::CellTarget<::mrvn::host_types::NAME>(NAME))
