/*
 * Gives each test a temporary folder named from process id and a random number, so parallel runs
 * keep apart.
 */
#include "support/WorldFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <random>

namespace kovra::test {

void WorldFixture::SetUp() {
    std::random_device rd;
    Log::SetStderrEnabled(std::getenv("KOVRA_TEST_LOG") != nullptr);
    Open(std::filesystem::temp_directory_path() /
             ("kovra-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd())),
         true);
}

}  // namespace kovra::test
