// Level and vehicle assembly of the controller: builds the selected level under LevelHolder and
// the selected vehicle on the level's current holder, freezes every body until the launch and
// takes the truck and its active ragdoll into myTruck and myRagdoll.
#include <string>
#include <vector>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/MissionBoard.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "platform/physics.h"

namespace kovra {

namespace {
// Destroy takes effect at the end of the frame; the copy keeps the walk independent of any
// hierarchy change a destroy hook might queue.
void DestroyChildren(Object& parent, const Object* keep) {
    std::vector<Object*> children = parent.Children();
    for (Object* child : children)
        if (child != keep) Destroy(child);
}
}  // namespace

const TemplateRef* MyLevelManager::getLevelByLevelNo(int levelNo) const {
    for (const TemplateRef& t : levelPrefabList)
        if (const Level* level = t.GetComponent<Level>(); level && level->levelNo == levelNo) return &t;
    return nullptr;
}

const TemplateRef* MyLevelManager::getTruckAndRagdollByNo(int vehcileNo) const {
    for (const TemplateRef& t : truckAndRagdollPrefabList)
        if (const TruckAndRagdoll* v = t.GetComponent<TruckAndRagdoll>(); v && v->vehcileNo == vehcileNo) return &t;
    return nullptr;
}

void MyLevelManager::GenerateLevel() {
    Object* holder = LevelHolder.Get();
    if (holder) DestroyChildren(*holder, nullptr);
    // Normally inside the level just destroyed; one that found no holder stands outside it and
    // would otherwise outlive the rebuild.
    Destroy(currentTruckAndRagdoll.Get());

    bool trial = MyShopManager::isTrailPlay();
    int levelNo = trial ? MyShopManager::TrialPlayLevel() : MyShopManager::SelectedLevel();
    int vehicleNo = trial ? MyShopManager::TrialPlayVechile() : MyShopManager::SelectedVehcile();

    const TemplateRef* levelTemplate = getLevelByLevelNo(levelNo);
    if (!levelTemplate) {
        Log::Info("shopManager.SelectedLevel no exists, fall back to 1");
        levelTemplate = getLevelByLevelNo(1);
    }
    const TemplateRef* vehicleTemplate = getTruckAndRagdollByNo(vehicleNo);
    if (!vehicleTemplate) {
        Log::Info("shopManager.SelectedVehcile no exists, fall back to 1");
        vehicleTemplate = getTruckAndRagdollByNo(1);
    }
    // Content must hold a level 1 and a vehicle 1; without them there is nothing to build.
    if (!levelTemplate || !vehicleTemplate) {
        Log::Error(std::string("GenerateLevel: no ") + (levelTemplate ? "vehicle" : "level") +
                   " numbered 1 in the template lists; nothing built");
        currentLevelObject = Ref<Level>();
        currentTruckAndRagdoll = ObjectRef();
        myTruck = Ref<MyTruck>();
        myRagdoll = Ref<MyRagdoll>();
        return;
    }

    Object* levelObject = Instantiate(*levelTemplate, holder, true);
    currentLevelObject = levelObject ? levelObject->GetComponent<Level>() : nullptr;
    SetLevelObjectKinectic(true);

    if (Object* badge = TrialPlayBadge.Get()) {
        // The trial looks like any run otherwise: say so, with what is tried.
        const TruckAndRagdoll* vehicle = vehicleTemplate->GetComponent<TruckAndRagdoll>();
        const Level* level = levelTemplate->GetComponent<Level>();
        const bool shown = trial && vehicle && level;
        if (Text* text = badge->GetComponentInChildren<Text>(true); text && shown)
            text->text = "TRIAL RUN: " + vehicle->vechileName + " on " + LevelItem::DisplayName(level->levelNo);
        badge->SetActive(shown);
    }
    currentTruckAndRagdoll = Instantiate(*vehicleTemplate);
    PutTruckAndRagdoll();
    SetupTruckAndRagdoll();
    SetupVcam();
    // A rebuild in place (the shop closing) changes what the start board names.
    if (MissionBoard* board = MissionBoard::instance) board->ShowStart();
}

void MyLevelManager::SetLevelObjectKinectic(bool isKinetic) {
    Level* level = currentLevelObject.Get();
    if (!level) return;
    std::vector<RigidBody*> bodies;
    level->GetObject().GetComponentsInChildren<RigidBody>(bodies);
    for (RigidBody* body : bodies) body->SetKinematic(isKinetic);
}

void MyLevelManager::PutTruckAndRagdoll() {
    Level* level = currentLevelObject.Get();
    Object* vehicle = currentTruckAndRagdoll.Get();
    if (!level || !vehicle) return;
    Object* holder = level->GetCurrentTruckAndRagdollHoder();
    if (!holder) {
        Log::Error("PutTruckAndRagdoll: level " + std::to_string(level->levelNo) +
                   " has no holder to stand on; the vehicle stays where its template puts it");
        return;
    }
    DestroyChildren(*holder, vehicle);
    vehicle->SetParent(holder, false);
    vehicle->SetLocalPosition(Vec3::Zero());
    vehicle->SetLocalRotation(Quat::Identity());
}

void MyLevelManager::SetupTruckAndRagdoll() {
    Object* vehicle = currentTruckAndRagdoll.Get();
    MyTruck* truck = vehicle ? vehicle->GetComponentInChildren<MyTruck>(true) : nullptr;
    myTruck = truck;
    if (!truck) {
        myRagdoll = Ref<MyRagdoll>();
        return;
    }
    truck->SetKinematic(true);
    MyRagdoll* ragdoll = truck->getCurrentRagdoll();
    myRagdoll = ragdoll;
    if (!ragdoll) return;
    ragdoll->SetKinematicRecursive(&ragdoll->GetObject(), false);
    ragdoll->SetKinematicRecursive(&ragdoll->GetObject(), true);
}

}  // namespace kovra
