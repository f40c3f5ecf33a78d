// The GoogleTest fixture over EngineWorld: each test gets a fresh headless engine on its own
// temporary data folder, with captured log lines. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include "support/EngineWorld.h"

namespace kovra::test {

class WorldFixture : public ::testing::Test, public EngineWorld {
protected:
    void SetUp() override;
    void TearDown() override { Close(); }
};

}  // namespace kovra::test
