// Programmer errors stop a debug build at the fault: a contact index past the count, a frame
// time that is no time, work posted that is no work, an object parented under itself, a force
// that is not a number, and a main-thread-only call (object creation, a stored setting, a scene
// load, a backend swap) from another thread, whose message says how to reach the main thread.
// Release builds compile the checks out, so there the tests are skipped.
#include <gtest/gtest.h>
#include <cmath>

#include <thread>

#include "engine/EngineCore.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/runtime.h"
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
    EXPECT_DEATH(engine->Frame(NAN), "EngineCore::Frame: the frame time must be a finite");
    EXPECT_DEATH(engine->Frame(-1), "EngineCore::Frame");
    EXPECT_DEATH(MainThread::Post({}), "MainThread::Post: no work given");
    Object* o = CreateObject("misused");
    EXPECT_DEATH(o->SetParent(o), "an object cannot be its own parent");
    auto* body = o->AddComponent<RigidBody>();
    EXPECT_DEATH(body->AddForce({NAN, 0, 0}, ForceMode::Force), "RigidBody::AddForce: the force must be finite");
    EXPECT_DEATH(body->AddTorque({0, INFINITY, 0}, ForceMode::Impulse), "RigidBody::AddTorque");

    EXPECT_DEATH(offThread([] { CreateObject("from a worker"); }),
                 "main-thread-only call from another thread: hand the work to the main thread with MainThread::Post");
    EXPECT_DEATH(offThread([] { Backends::SetAudio(nullptr); }), "main-thread-only");
    EXPECT_DEATH(offThread([] { PreferenceStore::SetInt("k", 1); }), "main-thread-only");
    EXPECT_DEATH(offThread([] { Scenes::Load("Anything"); }), "main-thread-only");
    // The same calls on the main thread are fine.
    EXPECT_NE(CreateObject("from the main thread"), nullptr);
    PreferenceStore::SetInt("k", 1);
}

}  // namespace
}  // namespace kovra::test
