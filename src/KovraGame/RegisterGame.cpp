#include "KovraGame/RegisterGame.h"

#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/KovraSDK.h"
#include "KovraSDK/KovraSDKSplashScene.h"
#include "KovraSDK/StatManager/StatManager.h"

namespace kovra {

void RegisterGameComponents() {
    // Service layer.
    RegisterComponent<KovraSDK>("KovraSDK");
    RegisterComponent<KovraSDKSplashScene>("KovraSDKSplashScene");
    RegisterComponent<StatManager>("StatManager");
    RegisterComponent<AdsManager>("AdsManager");

    // Level play, profile, controls and sound.
    RegisterComponent<MyLevelManager>("MyLevelManager");
    RegisterComponent<MyShopManager>("MyShopManager");
    RegisterComponent<SliderController>("SliderController");
    RegisterComponent<CountDownController>("CountDownController");
    RegisterComponent<SoundManager>("SoundManager");

    // Vehicles, ragdolls and levels.
    RegisterComponent<Level>("Level");
    RegisterComponent<TruckAndRagdoll>("TruckAndRagdoll");
    RegisterComponent<MyTruck>("MyTruck");
    RegisterComponent<MyRagdoll>("MyRagdoll");
    RegisterComponent<RagdollRigidBody>("RagdollRigidBody");
    RegisterComponent<RagdollHip>("RagdollHip");
}

}  // namespace kovra
