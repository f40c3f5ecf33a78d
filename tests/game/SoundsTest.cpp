// The level scene's music and prop sounds: the music follows the sound switch and the drive, and
// every blast, spring, stop barrier and pane of glass is heard (and none while the switch is off).
#include <gtest/gtest.h>

#include <algorithm>

#include "GameWorld.h"
#include "KovraGame/Scripts/GlassPane.h"
#include "KovraGame/Scripts/MyExplosive.h"
#include "KovraGame/Scripts/ObstacleStopTruck.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraGame/Scripts/Spring.h"
#include "KovraSDK/SettingButton/SettingButton.h"
#include "platform/effects.h"

namespace kovra::test {

class SceneSounds : public LevelSceneWorld {
protected:
    // The loops started since the last look, by file name.
    std::vector<std::string> LoopsStarted() {
        std::vector<std::string> loops;
        // Starting at seen_ makes each call consume what it reports, so an empty result means no
        // new loop began since the previous call, not that none is playing.
        for (size_t i = seen_; i < audio->played.size(); ++i)
            if (audio->played[i].loop)
                loops.push_back(std::filesystem::path(audio->played[i].path).filename().string());
        seen_ = audio->played.size();
        return loops;
    }
    // Searches the whole record, loops and single sounds alike, and ignores seen_; a caller
    // interested in one moment has to clear `played` first.
    bool Played(const std::string& file) const {
        return std::any_of(audio->played.begin(), audio->played.end(), [&](const SilentAudio::Played& p) {
            return std::filesystem::path(p.path).filename() == file;
        });
    }
    // An index into audio->played, so it goes stale if that list is cleared; a test should use
    // either LoopsStarted or clearing, not both.
    size_t seen_ = 0;
};

TEST_F(SceneSounds, MusicFollowsTheSoundSwitchAndTheDrive) {
    using Music = SoundManager::Music;
    EXPECT_EQ(LoopsStarted(), std::vector<std::string>{"music_menu.wav"});
    EXPECT_EQ(SoundManager::instance->PlayingMusic(), Music::MENU);

    auto* button = FindObject("SoundButton")->GetComponent<SoundButton>();
    const size_t stopsBefore = audio->stopped.size();
    button->OnClick();  // off
    Step();
    EXPECT_EQ(SoundManager::instance->PlayingMusic(), Music::NONE);
    EXPECT_GT(audio->stopped.size(), stopsBefore) << "the music stops at once";
    // Ten further steps would reveal a loop that starts again on a later frame.
    Step(10);
    EXPECT_TRUE(LoopsStarted().empty()) << "and stays off";

    M().OnStartPlayButton();
    M().OnPoseOkButton();
    M().OnPowerGoButton();
    Step();
    EXPECT_TRUE(LoopsStarted().empty()) << "no drive music while the switch is off";
    button->OnClick();  // on again, mid-drive
    Step();
    // Comparing the whole list also proves that the menu loop was not started again before the
    // drive loop.
    EXPECT_EQ(LoopsStarted(), std::vector<std::string>{"music_drive.wav"});

    // A stored switch read at the next start: off stays off.
    button->OnClick();
    ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
    Step(3);
    EXPECT_TRUE(LoopsStarted().empty());
    EXPECT_EQ(SoundManager::instance->PlayingMusic(), Music::NONE);
}

TEST_F(SceneSounds, EveryBlastSpringStopBarrierAndPaneIsHeard) {
    for (bool on : {false, true}) {
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        SoundManager::SetSoundEnabled(on);
        M().currentState = MyLevelManager::State::GO;
        ASSERT_NE(M().myTruck.Get(), nullptr);
        MyTruck& truck = *M().myTruck.Get();
        Collider* truckPart = truck.GetObject().GetComponentInChildren<Collider>(true);
        ASSERT_NE(truckPart, nullptr);

        Object* barrel = CreateObject("Barrel");
        barrel->AddComponent<ExplosiveBarrel>()->delay = 0.1f;
        auto* explosive = barrel->AddComponent<MyExplosive>();
        Object* spring = CreateObject("Spring");
        spring->AddComponent<BoxCollider>()->isTrigger = true;
        auto* springPad = spring->AddComponent<Spring>();
        Object* pane = CreateObject("Pane");
        auto* glass = pane->AddComponent<GlassPane>();
        Object* barrier = CreateObject("Barrier");
        barrier->AddComponent<ObstacleStopTruck>();
        Step();
        // Drops whatever the scene load and setup played, so that only sounds from the hits below
        // count.
        audio->played.clear();

        Collision hit;
        hit.collider = truckPart;
        hit.object = &truck.GetObject();
        explosive->OnContactBegin(hit);
        springPad->OnTriggerEnter(*truckPart);
        glass->OnTriggerEnter(*truckPart);
        Collision slam;
        slam.object = barrier;
        truck.OnContactBegin(slam);
        truck.OnContactBegin(slam);  // still pressed against it: one clang
        // Longer than the 0.1 s delay set on the barrel, so a delayed blast still falls inside the
        // wait.
        StepSeconds(0.3f);

        // Checked in both passes: the pane breaks with the switch off too, so its silence there is
        // not just a missed hit.
        EXPECT_TRUE(glass->Broken());
        EXPECT_FALSE(pane->ActiveSelf());
        for (const char* file : {"blast.wav", "spring.wav", "glass.wav", "barrier.wav"})
            EXPECT_EQ(Played(file), on) << file << (on ? " is heard" : " plays with the switch off");
        // Played cannot tell one sound from two, so the entries are counted: two contacts give 1
        // with the switch on and 0 with it off.
        EXPECT_EQ(
            std::count_if(audio->played.begin(), audio->played.end(),
                          [](const SilentAudio::Played& p) { return p.path.find("barrier.wav") != std::string::npos; }),
            on ? 1 : 0);
    }
}

}  // namespace kovra::test
