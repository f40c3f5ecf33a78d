/*
 * Checks how service components and assets are reached through their static Instance accessors: an
 * authored component is found before one is created, a destroyed one is replaced, duplicates are
 * removed, and the services root outlives scene changes. The scene tests write their own scene
 * files, load them at once and then step a frame wherever a destruction has to take effect. The
 * asset test needs no engine and depends on object lifetimes alone.
 */
#include "KovraSDK/Utils/SingletonAsset.h"
#include "SdkWorld.h"

namespace kovra::test {
namespace {

class Singletons : public SdkWorld {
protected:
    // Looks at root objects only and leaves out those already marked for destruction, so the count
    // is right even in the frame of a removal.
    int CountOf(const std::string& name) {
        int n = 0;
        for (Object* r : RootObjects()) n += r->Name() == name && !r->IsDestroyPending();
        return n;
    }
};

TEST_F(Singletons, InstanceCreatesOneNamedObjectWhenNoSceneHasIt) {
    Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
    ASSERT_TRUE(engine->LoadSceneNow("Empty"));

    StatManager* first = StatManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetObject().Name(), "StatManager");
    EXPECT_EQ(StatManager::Instance(), first);
    Step();
    EXPECT_EQ(StatManager::Instance(), first);
    EXPECT_EQ(CountOf("StatManager"), 1);
}

TEST_F(Singletons, InstanceFindsTheAuthoredComponentBeforeCreating) {
    Scene("Authored", std::string(R"({"objects": [)") + SERVICES_ROOT + "]}");
    ASSERT_TRUE(engine->LoadSceneNow("Authored"));
    Object* sdk = FindObject("KovraSDK");
    ASSERT_NE(sdk, nullptr);

    EXPECT_EQ(StatManager::Instance(), sdk->GetComponent<StatManager>());
    EXPECT_EQ(AdsManager::Instance(), sdk->GetComponent<AdsManager>());
    // The authored component sits on an object named KovraSDK, so a root named StatManager could
    // only come from Instance creating one.
    EXPECT_EQ(CountOf("StatManager"), 0);
}

TEST_F(Singletons, DestroyedInstanceIsReplacedAtTheNextAccess) {
    Scene("Empty", R"({"objects": []})");
    ASSERT_TRUE(engine->LoadSceneNow("Empty"));
    AdsManager* first = AdsManager::Instance();
    Destroy(&first->GetObject());
    Step();  // the destruction takes effect at the end of the frame

    AdsManager* second = AdsManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->GetObject().IsDestroyPending());
    EXPECT_EQ(CountOf("AdsManager"), 1);
}

TEST_F(Singletons, CheckInstanceRemovesOnlyTheDuplicateComponent) {
    Scene("Two", R"({"objects": [
      {"name": "First", "components": [{"type": "StatManager"}]},
      {"name": "Second", "components": [{"type": "StatManager"}, {"type": "AdsManager"}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow("Two"));
    auto* first = FindObject("First")->GetComponent<StatManager>();
    // The component is destroyed before it is looked at again, so a handle is kept: it then yields
    // null, where a raw pointer would dangle.
    ComponentHandle second = FindObject("Second")->GetComponent<StatManager>()->Handle();

    EXPECT_TRUE(first->CheckInstance());
    EXPECT_FALSE(static_cast<StatManager*>(second.Get())->CheckInstance());
    Step();
    EXPECT_EQ(second.Get(), nullptr);  // the duplicate component is gone...
    Object* kept = FindObject("Second");
    ASSERT_NE(kept, nullptr);  // ...its object and the other components on it stay
    EXPECT_FALSE(kept->IsDestroyPending());
    EXPECT_EQ(kept->GetComponent<StatManager>(), nullptr);
    EXPECT_NE(kept->GetComponent<AdsManager>(), nullptr);
    EXPECT_TRUE(first->Enabled());
    EXPECT_EQ(StatManager::Instance(), first);
}

TEST_F(Singletons, FirstServicesRootStaysAndTheSecondRemovesItsObject) {
    Scene("Twice", std::string(R"({"objects": [)") + SERVICES_ROOT + R"(,
      {"id": "sdk2", "name": "KovraSDK2", "components": [
        {"type": "KovraSDK", "statManager": "sdk2"}, {"type": "StatManager"}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow("Twice"));
    Object* first = FindObject("KovraSDK");
    // No frame has run since the load, so the second root must have given itself up while the
    // scene was loading.
    EXPECT_TRUE(FindObject("KovraSDK2")->IsDestroyPending());
    Step();

    EXPECT_EQ(FindObject("KovraSDK2"), nullptr);
    EXPECT_EQ(KovraSDK::Instance(), first->GetComponent<KovraSDK>());
    EXPECT_TRUE(first->IsPersistent());
    // Only the root in charge started its facade.
    EXPECT_EQ(cloud->dependencyChecks, 1);
}

TEST_F(Singletons, ServicesRootSurvivesSceneLoadsAndALaterSplashLoad) {
    // BootOnly is the control object: once it is gone, the Boot scene was really unloaded, and the
    // root stayed because it is persistent.
    Scene("Boot", std::string(R"({"objects": [)") + SERVICES_ROOT + R"(, {"name": "BootOnly"}]})");
    Scene("Next", R"({"objects": [{"name": "NextOnly"}]})");
    ASSERT_TRUE(engine->LoadSceneNow("Boot"));
    Step();
    KovraSDK* root = KovraSDK::Instance();
    StatManager* stats = StatManager::Instance();

    ASSERT_TRUE(engine->LoadSceneNow("Next"));
    Step();
    EXPECT_EQ(FindObject("BootOnly"), nullptr);
    EXPECT_EQ(KovraSDK::Instance(), root);
    EXPECT_EQ(StatManager::Instance(), stats);
    // The root's own reference must still lead to the same component, not just the static
    // accessor.
    EXPECT_EQ(root->statManager.Get(), stats);

    ASSERT_TRUE(engine->LoadSceneNow("Boot"));  // the splash again: its new root removes itself
    Step();
    EXPECT_EQ(KovraSDK::Instance(), root);
    EXPECT_EQ(CountOf("KovraSDK"), 1);
    EXPECT_EQ(StatManager::Instance(), stats);
}

struct Settings : SingletonAsset<Settings> {
    explicit Settings(int v) : value(v) {}
    int value;
};

TEST(SingletonAsset, ReturnsTheFirstLoadedAssetAndNeverCreatesOne) {
    // No Settings object is alive yet, and the accessor answers null where a component singleton
    // would create its object.
    EXPECT_EQ(Settings::Instance(), nullptr);
    {
        auto a = std::make_unique<Settings>(1);
        auto b = std::make_unique<Settings>(2);
        EXPECT_EQ(Settings::Instance(), a.get());
        // With the first asset destroyed while the second is still alive, the accessor has to move
        // on to the second.
        a.reset();
        EXPECT_EQ(Settings::Instance(), b.get());  // an unloaded asset is never returned
    }
    // Both assets ended with the block, so the accessor is back to null.
    EXPECT_EQ(Settings::Instance(), nullptr);
}

}  // namespace
}  // namespace kovra::test
