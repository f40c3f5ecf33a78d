// The main camera is the live camera of highest depth, first in tree order on a tie. It is looked
// up every frame from a cached list of cameras, so each change below must show at the next call.
#include <unistd.h>

#include <filesystem>

#include "platform/render.h"
#include "platform/runtime.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

class MainCamera : public WorldFixture {
protected:
    MainCamera() {
        root =
            std::filesystem::temp_directory_path() / ("kovra-camera-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteFile(root / "scenes/Low.json", R"({"objects": [
          {"name": "LowCam", "components": [{"type": "Camera", "depth": -5}]}]})");
        WriteFile(root / "scenes/Empty.json", R"({"objects": [{"name": "Nothing"}]})");
    }
    ~MainCamera() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string ContentRoot() const override { return root.string(); }
    static Camera* Make(const std::string& name, int depth, Object* parent = nullptr) {
        Camera* c = CreateObject(name, parent)->AddComponent<Camera>();
        c->depth = depth;
        return c;
    }
    std::filesystem::path root;
};

TEST_F(MainCamera, FollowsEveryChangeToTheCameras) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* a = Make("a", 0);
    EXPECT_EQ(Camera::Main(), a);
    Object* holder = CreateObject("holder");
    Camera* b = Make("b", 1, holder);  // created after a lookup, under a parent
    EXPECT_EQ(Camera::Main(), b);

    b->depth = -1;
    EXPECT_EQ(Camera::Main(), a);
    b->depth = 2;
    EXPECT_EQ(Camera::Main(), b);

    b->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), a);
    b->SetEnabled(true);
    holder->SetActive(false);  // the parent, not the camera's own object
    EXPECT_EQ(Camera::Main(), a);
    holder->SetActive(true);
    EXPECT_EQ(Camera::Main(), b);

    // A tie goes to the first in tree order; moving a camera to another place reorders the tree.
    b->depth = 0;
    EXPECT_EQ(Camera::Main(), a);
    a->GetObject().SetParent(holder);
    EXPECT_EQ(Camera::Main(), b);

    // A camera added to an object that already exists, then the removal of one component.
    Camera* c = holder->AddComponent<Camera>();
    c->depth = 3;
    EXPECT_EQ(Camera::Main(), c);
    Destroy(c);
    EXPECT_EQ(Camera::Main(), b);  // no longer live from Destroy on
    Step();
    EXPECT_EQ(Camera::Main(), b);

    // A whole object destroyed, then its slot reused by a new camera.
    Destroy(&b->GetObject());
    Step();
    EXPECT_EQ(Camera::Main(), a);
    Destroy(holder);
    Step();
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* d = Make("d", 0);
    EXPECT_EQ(Camera::Main(), d);
}

TEST_F(MainCamera, ASceneLoadOrANewEngineReplacesTheCameras) {
    Make("mine", 10);
    ASSERT_NE(Camera::Main(), nullptr);
    Scenes::Load("Low");
    Step();
    ASSERT_NE(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::Main()->GetObject().Name(), "LowCam");
    Scenes::Load("Empty");
    Step();
    EXPECT_EQ(Camera::Main(), nullptr);

    Make("before restart", 0);
    ASSERT_NE(Camera::Main(), nullptr);
    Restart();
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* fresh = Make("after restart", 0);
    EXPECT_EQ(Camera::Main(), fresh);
}

}  // namespace
}  // namespace kovra::test
