// GoogleTest fixture for rule tests: a fresh simulated game (every host
// module, game version 1.0.13.60, no binding left from an earlier test) and a
// world on it. See README.md in this folder.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "morvane/binding/Accessor.h"
#include "morvane/core/GameVersion.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/SimGame.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Reset();
        UnbindAllForTests();
        SetGameVersionForTests(0);
        AddSimulatedGame();
        world_ = std::make_unique<World>();
    }
    void TearDown() override {
        world_.reset();
        UnbindAllForTests();
        SetGameVersionForTests(-1);
        sim::Reset();
    }
    World& world() { return *world_; }

    std::unique_ptr<World> world_;
};

}   // namespace mrvn::testing
