// GoogleTest fixture that gives each test a fresh simulated host.
#pragma once
#include <gtest/gtest.h>

#include "simhost/SimHost.h"

class SimHostTest : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override { sim::Reset(); }
};
