// The level scene's cameras keep the rider in view with every vehicle, in every menu and view and
// after the jump: the camera never sits inside an opaque part of the vehicle, and nothing opaque
// of the vehicle stands between it and the rider.
#include <cmath>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "platform/camera_rig.h"
#include "platform/render.h"

namespace kovra::test {
namespace {

// True when the segment a-b passes through the drawn box of `mr` (primitive bounds, mesh files
// as their unit box, which is how the meshes of this content are made), its outer 5% left out: a
// line that only grazes a mesh's edge hides nothing.
bool Crosses(const MeshRenderer& mr, Vec3 a, Vec3 b) {
    const Object& o = mr.GetObject();
    const Vec3 half =
        (mr.mesh == "capsule" || mr.mesh == "cylinder" ? Vec3{0.5f, 1, 0.5f} : Vec3{0.5f, 0.5f, 0.5f}) * 0.95f;
    const Vec3 la = o.InverseTransformPoint(a), lb = o.InverseTransformPoint(b);
    for (int i = 0; i <= 40; ++i) {
        const Vec3 p = Vec3::Lerp(la, lb, static_cast<float>(i) / 40);
        if (std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y && std::fabs(p.z) <= half.z) return true;
    }
    return false;
}

class CameraView : public LevelSceneWorld {
protected:
    // Opaque vehicle meshes (the rider's own left out) that the camera sits in or looks through.
    std::vector<std::string> InTheWay() {
        std::vector<std::string> out;
        MyLevelManager& m = M();
        Object* vehicle = m.CurrentTruckAndRagdoll();
        Object* rider = &m.myRagdoll->GetObject();
        const Vec3 target = m.myRagdoll->mainRigidBody->GetObject().Position();
        const Vec3 eye = CameraBrain::Main()->GetObject().Position();
        std::vector<MeshRenderer*> meshes;
        vehicle->GetComponentsInChildren<MeshRenderer>(meshes);
        for (MeshRenderer* mr : meshes) {
            bool ridersOwn = false;
            for (const Object* o = &mr->GetObject(); o; o = o->Parent()) ridersOwn = ridersOwn || o == rider;
            if (ridersOwn || mr->color.a < 0.5f || !mr->GetObject().ActiveInHierarchy()) continue;
            if (Crosses(*mr, target, eye)) out.push_back(mr->GetObject().Name());
        }
        return out;
    }
    void ExpectClear(const std::string& where) {
        std::string names;
        for (const std::string& n : InTheWay()) names += n + " ";
        EXPECT_TRUE(names.empty()) << where << ": " << names;
    }
    void Check(const std::string& where) {
        StepSeconds(1.2f);  // past the blend
        ExpectClear(where);
    }
};

TEST_F(CameraView, NoPartOfAnyVehicleHidesTheRiderInAnyMenuOrView) {
    MyLevelManager::SetIsTutorialFinished(true);  // no hint holding the clock
    const size_t vehicles = M().truckAndRagdollPrefabList.size();
    ASSERT_GE(vehicles, 6u);
    for (size_t v = 1; v <= vehicles; ++v) {
        MyShopManager::SetSelectedVehcile(static_cast<int>(v));
        MyLevelManager::SetSelectedCam("Back");
        Scenes::Load("MyLevel");
        Step(2);
        CameraBrain::Main()->GetObject().GetComponent<CameraClearance>()->inHeadless = true;
        const std::string name = "vehicle " + std::to_string(v);
        Check(name + " start menu");
        M().OnStartPlayButton();
        Check(name + " pose menu");
        M().OnPoseOkButton();
        Check(name + " power menu");
        M().OnPowerGoButton();
        Check(name + " drive, Back view");
        for (const char* view : {"Wide", "Front", "Back"}) {
            M().OnChangeViewButton();
            Check(name + " drive, " + view + " view");
        }
        M().OnGameJumpButton();
        // The rider flies ahead and its vehicle comes after it, under the Back view's camera.
        for (int i = 1; i <= 40; ++i) {
            Step(6);
            ExpectClear(name + " after the jump, frame " + std::to_string(i * 6));
        }
    }
}

// NEXT SPOT moves the vehicle; the pose camera goes with it and frames it at every spot of every
// level exactly as at the first one.
TEST_F(CameraView, ThePoseCameraFramesTheVehicleAlikeAtEveryLaunchSpot) {
    MyLevelManager::SetIsTutorialFinished(true);
    const int levels = static_cast<int>(M().levelPrefabList.size());
    std::vector<int> all;
    for (int n = 1; n <= levels; ++n) all.push_back(n);
    MyShopManager::SetUnlockedLevels(all);
    for (int n = 1; n <= levels; ++n) {
        MyShopManager::SetSelectedLevel(n);
        Scenes::Load("MyLevel");
        Step(2);
        CameraBrain::Main()->GetObject().GetComponent<CameraClearance>()->inHeadless = true;
        ASSERT_TRUE(Tap("StartButton"));
        const size_t spots = M().currentLevelObject->TruckAndRagdollHolderList.size();
        Vec3 first{};
        for (size_t spot = 0; spot < spots; ++spot) {
            if (spot > 0) {
                ASSERT_TRUE(Tap("ChangeAngleButton"));
            }
            StepSeconds(1.2f);  // past the blend
            const Vec3 offset = CameraBrain::Main()->GetObject().Position() - M().CurrentTruckAndRagdoll()->Position();
            if (spot == 0) first = offset;
            const Vec3 d = offset - first;
            EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.01f)
                << "level " << n << " spot " << spot + 1 << " offset " << offset.x << "," << offset.y << ","
                << offset.z;
        }
    }
}

}  // namespace
}  // namespace kovra::test
