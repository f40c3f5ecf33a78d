// The camera keeps its subject in view: scenery that would fill the screen pulls it in, the
// subject's carrier is seen through, small or faint things change nothing, and the camera eases
// back out once the way is clear.
#include "platform/camera_rig.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

class Clearance : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        subject = CreateObject("Rider");
        Object* head = CreateObject("Head", subject);  // the subject's own mesh never blocks
        head->AddComponent<MeshRenderer>()->mesh = "sphere";
        head->SetLocalScale({1, 1, 1});
        Object* vcamObject = CreateObject("vcam");
        vcam = vcamObject->AddComponent<VirtualCamera>();
        vcam->follow = subject;
        vcam->lookAt = subject;
        vcam->followOffset = {0, 0, -10};
        Object* cam = CreateObject("Main Camera");
        cam->AddComponent<Camera>();
        cam->AddComponent<CameraBrain>();
        clearance = cam->AddComponent<CameraClearance>();
        clearance->inHeadless = true;  // tests run headless
        camera = cam;
    }
    // A box mesh of `size` centred at `centre`, under `parent` when given.
    static MeshRenderer* Box(const char* name, Vec3 centre, Vec3 size, Object* parent = nullptr) {
        Object* o = CreateObject(name, parent);
        o->SetPosition(centre);
        o->SetLocalScale(size);
        return o->AddComponent<MeshRenderer>();
    }
    float CameraZ() const { return camera->Position().z; }

    Object* subject = nullptr;
    Object* camera = nullptr;
    VirtualCamera* vcam = nullptr;
    CameraClearance* clearance = nullptr;
};

TEST_F(Clearance, AWallBetweenPullsTheCameraInAndItEasesBackOnceClear) {
    Step();
    EXPECT_NEAR(CameraZ(), -10, 1e-3f) << "nothing in the way";
    MeshRenderer* wall = Box("Wall", {0, 0, -5}, {12, 8, 1});
    Step();
    // Just before the wall's face toward the rider (z = -4.5), by the margin.
    EXPECT_NEAR(CameraZ(), -4.5f + clearance->margin, 1e-3f);
    wall->GetObject().SetActive(false);
    Step();
    EXPECT_GT(CameraZ(), -4.5f) << "eases out, no jump";
    StepSeconds(2);
    EXPECT_NEAR(CameraZ(), -10, 1e-3f);
}

TEST_F(Clearance, SmallFaintAndBehindThingsLeaveTheCameraWhereItWas) {
    struct Case {
        const char* what;
        Vec3 centre, size;
        float alpha;
    };
    for (const Case& c : {Case{"a small crate near the rider", {0, 0, -2}, {0.3f, 0.3f, 0.3f}, 1},
                          Case{"a faint zone", {0, 0, -5}, {12, 8, 1}, 0.2f},
                          Case{"a wall behind the camera", {0, 0, -12}, {12, 8, 1}, 1},
                          Case{"a wall beside the line", {4, 0, -5}, {2, 8, 1}, 1}}) {
        SCOPED_TRACE(c.what);
        MeshRenderer* mr = Box("Thing", c.centre, c.size);
        mr->color.a = c.alpha;
        Step();
        EXPECT_NEAR(CameraZ(), -10, 1e-3f);
        Destroy(&mr->GetObject());
        Step();
    }
}

TEST_F(Clearance, TheCarrierIsSeenThroughNotPulledInForAndRestoredWhenClear) {
    Object* sled = CreateObject("Sled");
    MeshRenderer* body = Box("Body", {0, 0, -8}, {2, 1, 6}, sled);     // the camera sits inside it
    MeshRenderer* tail = Box("Tail", {0, 0, -4}, {2, 1, 0.4f}, sled);  // in the way
    MeshRenderer* beside = Box("Beside", {5, 0, -4}, {1, 1, 1}, sled);
    tail->color = {0.2f, 0.4f, 0.6f, 1};
    clearance->SetSubject(subject, sled);
    Step();
    EXPECT_NEAR(CameraZ(), -10, 1e-3f);
    EXPECT_FLOAT_EQ(body->color.a, clearance->fadeAlpha);
    EXPECT_FLOAT_EQ(tail->color.a, clearance->fadeAlpha);
    EXPECT_FLOAT_EQ(tail->color.r, 0.2f) << "only the alpha changes";
    EXPECT_FLOAT_EQ(beside->color.a, 1);
    Step(3);
    EXPECT_EQ(clearance->FadedCount(), 2u) << "each faded once";

    sled->SetPosition({20, 0, 0});  // the rider flew off; the sled is out of the picture
    Step();
    EXPECT_FLOAT_EQ(body->color.a, 1);
    EXPECT_FLOAT_EQ(tail->color.a, 1);
    EXPECT_EQ(clearance->FadedCount(), 0u);

    // Without a subject the look-at target's own object is the subject and nothing is carried:
    // the sled around the camera, back in the way, pulls it in before its rear face.
    sled->SetPosition({0, 0, 0});
    clearance->SetSubject(nullptr, nullptr);
    Step();
    EXPECT_GT(CameraZ(), -5);
}

}  // namespace
}  // namespace kovra::test
