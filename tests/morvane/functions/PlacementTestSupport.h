// What the placement tests share: a world with level records and its game,
// and the two unit flags every unit the mod makes carries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

using Words = std::vector<uint32_t>;
using Strings = std::vector<std::string>;

inline constexpr uint32_t kBothFlags = 0x3000000;

class LevelWorldTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeLevelRecords(200);
        game_ = world().game();
    }

    GameInstance* game_ = nullptr;
};

}   // namespace mrvn::testing
