// The client's units by type and id, found in the host's unit hash tables.
#pragma once
#include <cstdint>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

// The client keeps hash tables for unit types 0-5 only.
inline constexpr uint32_t kClientUnitTableTypes = 6;

// The unit of that type with that id; null when there is none or the type has no table.
Unit* FindClientUnit(uint32_t type, uint32_t id) noexcept;

}   // namespace mrvn
