// Programmer errors stop a debug build at the fault: a contact index past the count, and a
// main-thread-only call (object creation, a stored setting, a scene load) from another thread.
// Release builds compile the checks out, so there the tests are skipped.
#include <gtest/gtest.h>

#include <thread>

#include "platform/physics.h"
#include "platform/prefs.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

using DebugChecks = WorldFixture;

TEST_F(DebugChecks, TrustedIndicesAndMainThreadCallsAreChecked) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out of release builds";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Collision collision;
    collision.contactCount = 1;
    EXPECT_NO_FATAL_FAILURE((void)collision.GetContact(0));
    EXPECT_DEATH((void)collision.GetContact(1), "GetContact: index outside the contact count");
    EXPECT_DEATH((void)collision.GetContact(-1), "GetContact");

    auto offThread = [](auto call) {
        std::thread worker(call);
        worker.join();
    };
    EXPECT_DEATH(offThread([] { CreateObject("from a worker"); }), "main-thread-only call from another thread");
    EXPECT_DEATH(offThread([] { PreferenceStore::SetInt("k", 1); }), "main-thread-only");
    EXPECT_DEATH(offThread([] { Scenes::Load("Anything"); }), "main-thread-only");
    // The same calls on the main thread are fine.
    EXPECT_NE(CreateObject("from the main thread"), nullptr);
    PreferenceStore::SetInt("k", 1);
}

}  // namespace
}  // namespace kovra::test
