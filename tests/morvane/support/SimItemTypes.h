// Item types filed under other types as well: the host's item-type check
// answers an item's own type and every type it is filed under, so an item may
// be of two listed types at once. Per world; a new world files nothing.
#pragma once
#include <cstdint>
#include <vector>

namespace mrvn::testing {

class World;

// D2COMMON_CheckItemType of an item of `type` also answers 1 for each of `also`
// (not for the types those are filed under in turn).
void FileItemTypeUnder(World& world, int32_t type, std::vector<int32_t> also);

}   // namespace mrvn::testing
