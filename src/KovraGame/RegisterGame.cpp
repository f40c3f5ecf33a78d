/*
 * Ties the string names that content uses for components to the C++ types behind them, one
 * template call per type. The code is a flat list with no branches and no result, so all a caller
 * gets is the registrations it leaves behind. They have to be in place before a scene that names
 * these components is loaded: the render benchmark registers first, then constructs the engine and
 * loads MyLevel. A new component needs its declaration reachable through the includes and its own
 * call in the list.
 */
#include "KovraGame/RegisterGame.h"

#include "KovraGame/Scripts/AngelSelector.h"
#include "KovraGame/Scripts/BackKey.h"
#include "KovraGame/Scripts/CenterWhenAlone.h"
#include "KovraGame/Scripts/ClipSaver.h"
#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/FpsText.h"
#include "KovraGame/Scripts/GlassPane.h"
#include "KovraGame/Scripts/ImpactFeedback.h"
#include "KovraGame/Scripts/InputHandler.h"
#include "KovraGame/Scripts/KovraButtonScale.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/LevelItem.h"
#include "KovraGame/Scripts/LevelLook.h"
#include "KovraGame/Scripts/MissionBoard.h"
#include "KovraGame/Scripts/MyExplosive.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyPathFollow.h"
#include "KovraGame/Scripts/MyPizza.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyReceiver.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/ObstacleStopTruck.h"
#include "KovraGame/Scripts/RagdollHip.h"
#include "KovraGame/Scripts/RagdollRigidBody.h"
#include "KovraGame/Scripts/RandomImage.h"
#include "KovraGame/Scripts/ReloadConfirm.h"
#include "KovraGame/Scripts/ReplayPlayer.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "KovraGame/Scripts/RunningNumber.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraGame/Scripts/Spring.h"
#include "KovraGame/Scripts/SteerHint.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "KovraGame/Scripts/TutorialHand.h"
#include "KovraGame/Scripts/TutorialTrigger.h"
#include "KovraGame/Scripts/VehcileItem.h"
#include "KovraGame/Scripts/ViewButtonLabel.h"
#include "KovraGame/Scripts/motionStretch.h"
#include "KovraSDK/AdsManager/AdsManager.h"
#include "KovraSDK/KovraCrossPromotion/KovraCrossPromotion.h"
#include "KovraSDK/KovraSDK.h"
#include "KovraSDK/KovraSDKSplashScene.h"
#include "KovraSDK/RateUsManager/InAppReviewManager.h"
#include "KovraSDK/SettingButton/SettingButton.h"
#include "KovraSDK/StatManager/StatManager.h"
#include "KovraSDK/StatManager/StatManagerConstants.h"
#include "KovraSDK/Utils/VersionText.h"
#include "platform/effects.h"

namespace kovra {

// The compiler checks the type in angle brackets but not the text beside it, so a misspelt string
// still builds and only shows when content asks for the component. The render benchmark runs this
// again for each level scenario it starts in one process, so repeated registration of the same
// names has to keep working.
void RegisterGameComponents() {
    // Service layer.
    RegisterComponent<KovraSDK>("KovraSDK");
    RegisterComponent<KovraSDKSplashScene>("KovraSDKSplashScene");
    RegisterComponent<StatManager>("StatManager");
    RegisterComponent<StatManagerConstants>("StatManagerConstants");
    RegisterComponent<KovraCrossPromotion>("KovraCrossPromotion");
    // No include is named after this type; its declaration arrives through one of the other
    // headers, so check here before dropping an include that looks unneeded.
    RegisterComponent<KovraVideoPlayer>("KovraVideoPlayer");
    RegisterComponent<AdsManager>("AdsManager");

    // Level play, profile, controls and sound.
    RegisterComponent<MyLevelManager>("MyLevelManager");
    RegisterComponent<MyShopManager>("MyShopManager");
    RegisterComponent<LevelItem>("LevelItem");
    // The spelling matches the class and is the name content has to use, so correcting the string
    // alone would cut off scenes that say VehcileItem.
    RegisterComponent<VehcileItem>("VehcileItem");
    RegisterComponent<SliderController>("SliderController");
    RegisterComponent<CountDownController>("CountDownController");
    RegisterComponent<SoundManager>("SoundManager");
    RegisterComponent<AngelSelector>("AngelSelector");
    RegisterComponent<BackKey>("BackKey");
    RegisterComponent<ReloadConfirm>("ReloadConfirm");
    RegisterComponent<ViewButtonLabel>("ViewButtonLabel");
    RegisterComponent<ImpactFeedback>("ImpactFeedback");
    RegisterComponent<TutorialHand>("TutorialHand");
    RegisterComponent<SteerHint>("SteerHint");
    RegisterComponent<CenterWhenAlone>("CenterWhenAlone");
    RegisterComponent<RunningNumber>("RunningNumber");
    RegisterComponent<FpsText>("FpsText");
    RegisterComponent<MissionBoard>("MissionBoard");
    RegisterComponent<GlassPane>("GlassPane");
    RegisterComponent<RandomImage>("RandomImage");
    RegisterComponent<InputHandler>("InputHandler");
    RegisterComponent<KovraButtonScale>("KovraButtonScale");
    RegisterComponent<SettingButton>("SettingButton");
    // Like KovraVideoPlayer, this type has no include of its own name and relies on another header
    // for its declaration.
    RegisterComponent<SoundButton>("SoundButton");
    RegisterComponent<VersionText>("VersionText");
    RegisterComponent<InAppReviewManager>("InAppReviewManager");

    // Vehicles, ragdolls and levels.
    RegisterComponent<Level>("Level");
    RegisterComponent<TruckAndRagdoll>("TruckAndRagdoll");
    RegisterComponent<MyTruck>("MyTruck");
    RegisterComponent<MyRagdoll>("MyRagdoll");
    RegisterComponent<RagdollRigidBody>("RagdollRigidBody");
    RegisterComponent<RagdollHip>("RagdollHip");

    // Level props and hazards.
    RegisterComponent<ObstacleStopTruck>("ObstacleStopTruck");
    // NCPTruck and Goal are separate components that content can name, though neither has an
    // include named after it.
    RegisterComponent<NCPTruck>("NCPTruck");
    RegisterComponent<Goal>("Goal");
    RegisterComponent<Spring>("Spring");
    RegisterComponent<MyExplosive>("MyExplosive");
    RegisterComponent<MyPizza>("MyPizza");
    RegisterComponent<MyPathFollow>("MyPathFollow");
    // The lower-case first letter follows the class name; keep the two the same when editing.
    RegisterComponent<motionStretch>("motionStretch");
    RegisterComponent<MyReceiver>("MyReceiver");
    RegisterComponent<TutorialTrigger>("TutorialTrigger");
    RegisterComponent<LevelLook>("LevelLook");
    RegisterComponent<RunRecorder>("RunRecorder");
    RegisterComponent<ReplayPlayer>("ReplayPlayer");
    RegisterComponent<ClipSaver>("ClipSaver");
    // Brings in the effects components as part of this call, so a caller such as the benchmark,
    // which registers only engine, physics and game components, does not have to ask for them
    // separately.
    RegisterEffectsComponents();
}

}  // namespace kovra
