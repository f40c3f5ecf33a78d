// The replay of a run in the level scene: the recorder's steps are, bit for bit, the placements
// the live run had; the player puts them back without stepping physics, and leaving it returns
// the result screen exactly as it was. The director picks the hardest impacts. SAVE CLIP makes an
// MP4 of the director's cut in a child process while the game goes on.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "GameWorld.h"
#include "KovraGame/Scripts/BackKey.h"
#include "KovraGame/Scripts/ClipSaver.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/RagdollRigidBody.h"
#include "KovraGame/Scripts/ReplayDirector.h"
#include "KovraGame/Scripts/ReplayPlayer.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "KovraGame/Scripts/SliderController.h"
#include "backends/clip/ProcessClipExporter.h"
#include "backends/ffmpeg/FfmpegVideo.h"
#include "platform/camera_rig.h"
#include "platform/clip.h"
#include "platform/sanitizers.h"
#include "platform/video.h"
#include "support/LevelRun.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;

// Clips are rendered by a child of the test through Mesa, whose allocations past dlclose an
// address sanitizer reports as leaks of unknown modules (see tests/sdl_gl/SanitizerOptions.cpp):
// the child's leak check is off; the test program keeps its own.
void ChildrenWithoutLeakCheck() {
#if KOVRA_ADDRESS_SANITIZER
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string options = current ? current : "";
    if (options.find("detect_leaks=0") == std::string::npos)
        setenv("ASAN_OPTIONS", (options.empty() ? options : options + ":").append("detect_leaks=0").c_str(), 1);
#endif
}

// Reads the tracked objects' placements at the same moment of each step as the recorder: it is
// created after the scene, so its physics-step hook runs right after the recorder's.
class StepProbe : public Component {
public:
    std::vector<std::vector<ReplayPose>> steps;
    std::vector<Object*> objects;
    void OnPhysicsStep() override {
        RunRecorder* r = RunRecorder::instance;
        if (!r || r->Recording().TotalSteps() == seen_) return;
        seen_ = r->Recording().TotalSteps();
        if (objects.empty())
            for (const std::string& path : r->Recording().Tracks())
                objects.push_back(RunRecorder::ResolveTrack(path, *MyLevelManager::instance));
        std::vector<ReplayPose>& poses = steps.emplace_back();
        for (Object* o : objects) poses.push_back({o->LocalPosition(), o->LocalRotation()});
    }

private:
    uint32_t seen_ = 0;
};

class ReplayScene : public GameWorld {
protected:
    void BeforeStart() override {
        GameWorld::BeforeStart();
        RegisterComponent<StepProbe>("StepProbe");
        Backends::SetVideo(CreateFfmpegVideo());
    }
    void TearDown() override {
        Clips::SetExporter(nullptr);
        GameWorld::TearDown();
    }
    void SetUp() override {
        ChildrenWithoutLeakCheck();
        GameWorld::SetUp();
        MyLevelManager::SetIsTutorialFinished(true);
        ASSERT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        probe = CreateObject("Probe")->AddComponent<StepProbe>();
    }
    MyLevelManager& M() { return *MyLevelManager::instance; }

    // Steps frames, pausing between them, while `busy` holds, for at most `limit` of wall time: a
    // clip child or a decoder runs on its own clock, so a count of frames is no bound on a loaded
    // machine. Returns the frames stepped.
    template <class Busy>
    int StepWhile(Busy busy, std::chrono::microseconds pause, std::chrono::seconds limit = std::chrono::seconds(300)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int frames = 0;
        for (; busy() && std::chrono::steady_clock::now() < end; ++frames) {
            Step();
            std::this_thread::sleep_for(pause);
        }
        return frames;
    }

    // Launches at power 0.9, jumps after a second and plays until the result (or two minutes).
    void PlayWholeRun() {
        LaunchRun(*engine, 0.9f, 3);
        for (int frame = 0; frame < 60 * 120 && M().currentState == State::GO; ++frame) {
            if (frame == 70) M().OnGameJumpButton();
            Step();
        }
        ASSERT_EQ(M().currentState, State::FINISH);
        Step(2);
    }

    // Every tracked object's placement now, bit for bit equal to step `i` of the probe.
    void ExpectSceneAtStep(size_t i) {
        for (size_t t = 0; t < probe->objects.size(); ++t) {
            ReplayPose now{probe->objects[t]->LocalPosition(), probe->objects[t]->LocalRotation()};
            ASSERT_EQ(std::memcmp(&now, &probe->steps[i][t], sizeof now), 0) << "step " << i << " track " << t;
        }
    }

    StepProbe* probe = nullptr;
};

TEST_F(ReplayScene, RecordedStepsAndTheReplayMatchTheLiveRunBitForBit) {
    PlayWholeRun();
    RunRecorder* recorder = RunRecorder::instance;
    ASSERT_NE(recorder, nullptr);
    EXPECT_FALSE(recorder->IsRecording());  // stopped with the run
    const RunRecording& rec = recorder->Recording();
    ASSERT_EQ(static_cast<size_t>(rec.StepCount()), probe->steps.size());
    ASSERT_GT(rec.StepCount(), 100);
    // The rider's bones, the truck and the level's moving props are all tracked.
    EXPECT_GT(rec.TrackCount(), 10);
    ASSERT_EQ(rec.Setup().levelNo, 1);
    for (Object* o : probe->objects) ASSERT_NE(o, nullptr);
    for (int i = 0; i < rec.StepCount(); ++i)
        ASSERT_EQ(std::memcmp(rec.Poses(i), probe->steps[static_cast<size_t>(i)].data(),
                              sizeof(ReplayPose) * probe->objects.size()),
                  0)
            << "step " << i;

    // Every counted impact is an event naming its bone; rounded as the controller does, they add
    // up to the run's damage.
    long long damage = 0;
    for (const ReplayEvent& e : rec.Events()) {
        if (e.kind != ReplayEventKind::Impact) continue;
        ASSERT_NE(e.track, ReplayEvent::NO_TRACK);
        EXPECT_EQ(probe->objects[e.track]->GetComponent<RagdollRigidBody>() != nullptr, true);
        damage += static_cast<long long>(std::nearbyint(e.magnitude));
    }
    EXPECT_EQ(damage, M().DamageCount());
    bool jointBroke = false;
    for (const ReplayEvent& e : rec.Events()) jointBroke |= e.kind == ReplayEventKind::JointBreak;
    EXPECT_TRUE(jointBroke);  // the jump freed the rider

    // Through the file and back, then played: each step's placement is put back exactly.
    RunRecording decoded;
    std::string error;
    ASSERT_TRUE(DecodeRecording(EncodeRecording(rec), decoded, error)) << error;
    ReplayPlayer* player = ReplayPlayer::instance;
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Begin(decoded, error)) << error;
    for (int i = 0; i < rec.StepCount(); ++i) {
        player->ApplyAt(static_cast<float>(i) * RunRecording::STEP_SECONDS);
        ExpectSceneAtStep(static_cast<size_t>(i));
    }
    player->End();
}

TEST_F(ReplayScene, ARunPlaysBitForBitAsItDoesWithoutTheRecorder) {
    struct Outcome {
        std::vector<std::string> tracks;
        std::vector<ReplayPose> poses;
        int damage = 0;
        float seconds = 0;
        int nextRandom = 0;  // the engine's random source is left where the run left it
        std::vector<std::string> impacts;
    };
    auto play = [&](bool recorded, const std::vector<std::string>& tracks) {
        Restart();
        EXPECT_TRUE(engine->LoadSceneNow("MyLevel"));
        Step();
        if (!recorded) Destroy(RunRecorder::instance);
        Step();
        EXPECT_EQ(RunRecorder::instance != nullptr, recorded);
        PlayWholeRun();
        Outcome o;
        o.tracks = recorded ? RunRecorder::instance->Recording().Tracks() : tracks;
        for (const std::string& path : o.tracks) {
            Object* obj = RunRecorder::ResolveTrack(path, M());
            EXPECT_NE(obj, nullptr) << path;
            if (obj) o.poses.push_back({obj->LocalPosition(), obj->LocalRotation()});
        }
        o.damage = M().DamageCount();
        o.seconds = M().GetPlayedSec();
        o.nextRandom = Random::Range(0, 1 << 30);
        for (const auto& [level, line] : logLines)
            if (line.find("collision.impulse.magnitude") != std::string::npos) o.impacts.push_back(line);
        logLines.clear();
        return o;
    };
    Outcome with = play(true, {});
    Outcome without = play(false, with.tracks);
    EXPECT_EQ(with.damage, without.damage);
    EXPECT_EQ(with.seconds, without.seconds);
    EXPECT_EQ(with.nextRandom, without.nextRandom);
    EXPECT_EQ(with.impacts, without.impacts);
    ASSERT_EQ(with.poses.size(), without.poses.size());
    for (size_t t = 0; t < with.poses.size(); ++t)
        EXPECT_EQ(std::memcmp(&with.poses[t], &without.poses[t], sizeof(ReplayPose)), 0) << with.tracks[t];
}

TEST_F(ReplayScene, LeavingTheReplayReturnsTheResultScreenUnchanged) {
    PlayWholeRun();
    ReplayPlayer* player = ReplayPlayer::instance;
    ASSERT_NE(player, nullptr);
    Object* camera = &Camera::Main()->GetObject();
    const Vec3 cameraAt = camera->Position();
    const int damage = M().DamageCount(), coins = MyShopManager::PlayerCoin();
    std::vector<std::pair<Object*, bool>> menus;
    for (Object* child : FindObject("Canvas")->Children()) menus.emplace_back(child, child->ActiveSelf());
    std::vector<ReplayPose> before;
    for (Object* o : probe->objects) before.push_back({o->LocalPosition(), o->LocalRotation()});

    player->OnReplayButton();
    ASSERT_TRUE(player->IsPlaying());
    EXPECT_FALSE(FindObject("WinMenu")->ActiveSelf());
    EXPECT_TRUE(FindObject("ReplayMenu")->ActiveInHierarchy());
    const float clock = Time::Now();
    Step(30);
    EXPECT_EQ(Time::Now(), clock);  // no game time, so no physics step, while it plays
    EXPECT_NEAR(player->TimeSeconds(), 0.5f * player->Cut().SpeedAt(0), 0.3f);
    // Slowest speed, the free camera turned and zoomed, a seek, a pause.
    for (int i = 0; i < 5; ++i) player->OnReplaySlowerButton();
    EXPECT_EQ(player->Speed(), 0.125f);
    for (int i = 0; i < 9; ++i) player->OnReplayFasterButton();
    EXPECT_EQ(player->Speed(), 2.0f);
    player->SetCamera(ReplayPlayer::CameraMode::Orbit);
    player->Orbit(40, 10);
    player->OnReplayZoomInButton();
    player->Seek(player->DurationSeconds() * 0.5f);
    player->OnReplayPauseButton();
    float paused = player->TimeSeconds();
    Step(10);
    EXPECT_EQ(player->TimeSeconds(), paused);
    player->OnReplayExitButton();
    EXPECT_FALSE(player->IsPlaying());
    for (auto& [menu, active] : menus) EXPECT_EQ(menu->ActiveSelf(), active) << menu->Name();
    for (size_t t = 0; t < probe->objects.size(); ++t) {
        ReplayPose now{probe->objects[t]->LocalPosition(), probe->objects[t]->LocalRotation()};
        EXPECT_EQ(std::memcmp(&now, &before[t], sizeof now), 0) << probe->objects[t]->Name();
    }
    Step();  // and the run's world goes on from there
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_GT(Time::Now(), clock);
    EXPECT_TRUE(CameraBrain::Main()->Enabled());
    EXPECT_LT(Vec3::Distance(camera->Position(), cameraAt), 0.5f);
    EXPECT_EQ(M().DamageCount(), damage);
    EXPECT_EQ(MyShopManager::PlayerCoin(), coins);
    EXPECT_EQ(M().currentState, State::FINISH);
}

TEST_F(ReplayScene, ImpactsShowTheirDamageAndARecordingOfAnotherLevelIsRefused) {
    PlayWholeRun();
    ReplayPlayer* player = ReplayPlayer::instance;
    const RunRecording& rec = RunRecorder::instance->Recording();
    std::string error;
    ASSERT_TRUE(player->Begin(rec, error)) << error;
    player->SetCamera(ReplayPlayer::CameraMode::Follow);
    int shown = 0;
    for (int frame = 0; frame < 60 * 30 && player->TimeSeconds() < player->DurationSeconds(); ++frame) {
        Step();
        shown = std::max(shown, player->VisibleImpactTexts());
    }
    EXPECT_GT(shown, 0);
    player->End();

    // Same tracks but one names a bone that is not there.
    std::vector<std::string> tracks = rec.Tracks();
    tracks.back() = "V/9/9/9 Nobody";
    RunRecording other;
    other.Reset({2, 1, 0, 0}, tracks, 4);
    other.BeginStep();
    EXPECT_FALSE(player->Begin(other, error));
    EXPECT_NE(error.find("does not fit level 2"), std::string::npos) << error;
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(FindObject("WinMenu")->ActiveSelf());
}

TEST_F(ReplayScene, ADragTurnsTheFreeCameraTheWheelZoomsAndTheBarScrubs) {
    PlayWholeRun();
    ReplayPlayer* player = ReplayPlayer::instance;
    std::string error;
    ASSERT_TRUE(player->Begin(RunRecorder::instance->Recording(), error)) << error;
    player->SetPaused(true);
    Step();
    auto distance = [&] {
        Vec3 at;
        Quat facing;
        player->CameraPose(at, facing);
        return Vec3::Distance(at, M().myRagdoll->mainRigidBody->GetObject().Position());  // the orbit's centre
    };
    Vec3 before, after;
    Quat facing;
    player->CameraPose(before, facing);
    // A drag over the picture (no widget there) turns the view around the rider.
    Vec2 from{Screen::Width() * 0.5f, Screen::Height() * 0.7f};
    engine->SetPointer({from, true});
    Step();
    engine->SetPointer({from + Vec2{200, 0}, true});
    Step();
    engine->SetPointer({from + Vec2{200, 0}, false});
    Step();
    EXPECT_EQ(player->Camera(), ReplayPlayer::CameraMode::Orbit);
    player->CameraPose(after, facing);
    EXPECT_GT(Vec3::Distance(before, after), 1.0f);
    // Two notches of the wheel bring it closer; pressing on the bar seeks.
    float far = distance();
    PointerState wheel{from, false};
    wheel.wheel = 2;
    engine->SetPointer(wheel);
    Step();
    engine->SetPointer({from, false});
    Step();
    EXPECT_LT(distance(), far);
    Rect bar = FindObject("ReplaySlider")->GetComponent<RectTransform>()->ScreenRect();
    engine->SetPointer({{bar.x + bar.width * 0.75f, bar.y + bar.height * 0.5f}, true});
    Step();
    engine->SetPointer({{bar.x + bar.width * 0.75f, bar.y + bar.height * 0.5f}, false});
    Step();
    EXPECT_NEAR(player->TimeSeconds(), player->DurationSeconds() * 0.75f, 0.05f);
    EXPECT_EQ(player->Camera(), ReplayPlayer::CameraMode::Orbit) << "the scrub is no camera drag";
    // The back key leaves the replay for the result, as BACK does.
    FindFirstOfType<BackKey>()->OnBack();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(Shown("WinMenu"));
    // A scene reload in the middle of a replay leaves the clock running.
    ASSERT_TRUE(player->Begin(RunRecorder::instance->Recording(), error)) << error;
    M().OnFinishRetryButton();
    Step(2);
    EXPECT_EQ(Time::TimeScale(), 1);
}

// An exporter that makes nothing: where one is installed, clips can be made.
class IdleExporter : public ClipExporter {
public:
    bool Start(const RunRecording&, const std::string&, std::function<void(const ClipProgress&)>,
               std::string& error) override {
        error = "idle";
        return false;
    }
    bool Busy() const override { return false; }
};

// SAVE CLIP is offered on the result only while the program can make clips (the browser build
// installs no exporter), and follows the exporter coming and going.
TEST_F(ReplayScene, SaveClipIsOfferedOnlyWhereClipsCanBeMade) {
    FindObject("WinMenu")->SetActive(true);
    for (bool installed : {false, true, false}) {
        Clips::SetExporter(installed ? std::make_unique<IdleExporter>() : nullptr);
        Step();
        EXPECT_EQ(Clips::Available(), installed);
        EXPECT_EQ(Shown("WinSaveClipButton"), installed) << (installed ? "with" : "without") << " an exporter";
        EXPECT_TRUE(Shown("WinReplayButton"));
    }
}

TEST_F(ReplayScene, SaveClipMakesAnMp4OfTheDirectorsCutWhileTheGameGoesOn) {
    RunRecorder::instance->capacitySteps = 24;  // the last half second: a short clip
    PlayWholeRun();
    Clips::SetExporter(std::make_unique<ProcessClipExporter>(
        KOVRA_PROGRAM, std::vector<std::string>{"--content", KOVRA_SOURCE_DIR "/content"}));
    Step();  // SAVE CLIP is offered from the next frame
    auto* saver = ReplayPlayer::instance->GetComponent<ClipSaver>();
    ASSERT_NE(saver, nullptr);
    ASSERT_TRUE(Tap("WinSaveClipButton"));
    ASSERT_TRUE(saver->Saving());
    EXPECT_TRUE(Shown("ClipProgress"));
    auto status = [] { return FindObject("ClipStatusText")->GetComponent<Text>()->text; };
    saver->OnSaveClipButton();
    EXPECT_EQ(status(), "A clip is already being made");
    int looked = 0;
    // The game keeps running its frames meanwhile.
    const int frames = StepWhile(
        [&] {
            // Nothing a kill could leave behind: the recording and the clip being made have no name
            // (only the finished clip may show up before the game hears that it is done).
            if (looked++ % 20 == 0) {
                for (auto& entry : std::filesystem::directory_iterator(ClipSaver::ClipsFolder())) {
                    EXPECT_EQ(entry.path().extension(), ".mp4") << "while saving: " << entry.path();
                }
            }
            return saver->Saving();
        },
        std::chrono::milliseconds(2));
    ASSERT_FALSE(saver->Saving()) << status();
    EXPECT_GT(frames, 1);
    ASSERT_EQ(status(), ClipSaver::SavedText(saver->LastClip()));
    EXPECT_EQ(status().find('/'), std::string::npos) << "no path on screen";
    EXPECT_FALSE(Shown("ClipProgress"));
    EXPECT_EQ(std::filesystem::path(saver->LastClip()).parent_path(), std::filesystem::path(ClipSaver::ClipsFolder()));
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(ClipSaver::ClipsFolder())) {
        ++files;
        EXPECT_EQ(entry.path().extension(), ".mp4") << "the recording handed to the child is removed";
    }
    EXPECT_EQ(files, 1u);

    // Decoded back: 1280 x 720 and one frame per 1/30 s of the director's cut.
    const size_t expected = BuildDirectorCut(RunRecorder::instance->Recording()).FrameTimes(1.0f / 30).size();
    VideoPlayer* vp = CreateObject("Check")->AddComponent<VideoPlayer>();
    vp->url = saver->LastClip();
    vp->muted = true;
    int ends = 0;
    std::string error;
    vp->loopPointReached.Add([&](VideoPlayer&) { ++ends; });
    vp->errorReceived.Add([&](VideoPlayer&, const std::string& e) { error = e; });
    vp->Play();
    StepWhile([&] { return ends == 0 && error.empty(); }, std::chrono::microseconds(300));
    ASSERT_EQ(error, "");
    EXPECT_EQ(vp->Width(), 1280);
    EXPECT_EQ(vp->Height(), 720);
    EXPECT_EQ(vp->FramesShown(), static_cast<int64_t>(expected));
}

TEST_F(ReplayScene, QuittingWhileAClipIsMadeLeavesNoPartOfIt) {
    PlayWholeRun();
    Clips::SetExporter(std::make_unique<ProcessClipExporter>(
        KOVRA_PROGRAM, std::vector<std::string>{"--content", KOVRA_SOURCE_DIR "/content"}));
    auto* saver = ReplayPlayer::instance->GetComponent<ClipSaver>();
    saver->OnSaveClipButton();
    ASSERT_TRUE(saver->Saving());
    auto fill = [] { return FindObject("ClipProgressFill")->GetComponent<Image>()->fillAmount; };
    // The bound is a hang guard only: under the thread sanitizer on two cores the clip-making
    // child alone takes tens of seconds to encode its first frame.
    StepWhile([&] { return fill() == 0 && saver->Saving(); }, std::chrono::milliseconds(2));
    ASSERT_GT(fill(), 0) << "frames were being encoded";
    Clips::SetExporter(nullptr);  // the program ends: its clip maker with it
    Step();
    // No short clip passed off as saved, no part of one, and the handed-over recording is gone.
    for (auto& entry : std::filesystem::directory_iterator(ClipSaver::ClipsFolder())) ADD_FAILURE() << entry.path();
    EXPECT_EQ(saver->LastClip(), "");
    EXPECT_FALSE(saver->Saving());
    EXPECT_NE(FindObject("ClipStatusText")->GetComponent<Text>()->text.find("Clip not saved"), std::string::npos);
}

TEST_F(ReplayScene, AShortClipKeepsItsSecondsAroundTheHardestImpact) {
    PlayWholeRun();
    const std::string rec = (dataFolder / "run.kvr").string(), out = (dataFolder / "short.mp4").string();
    std::string error;
    ASSERT_TRUE(SaveRecording(RunRecorder::instance->Recording(), rec, error)) << error;
    std::string command = std::string(KOVRA_PROGRAM) + " --replay " + rec + " --export-mp4 " + out +
                          " --clip-seconds 0.4 --window 320x180 --content " KOVRA_SOURCE_DIR
                          "/content > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    VideoPlayer* vp = CreateObject("Check")->AddComponent<VideoPlayer>();
    vp->url = out;
    vp->muted = true;
    int ends = 0;
    vp->loopPointReached.Add([&](VideoPlayer&) { ++ends; });
    vp->Play();
    StepWhile([&] { return ends == 0; }, std::chrono::microseconds(300));
    EXPECT_EQ(vp->Width(), 320);
    EXPECT_EQ(vp->Height(), 180);
    EXPECT_EQ(vp->FramesShown(), 12);  // 0.4 s at 30 frames a second
}

// A run from the second launch spot (NEXT SPOT before OK): its file replays and exports in a
// program of its own, which builds the level with the truck at that spot again.
TEST_F(ReplayScene, ARunFromTheSecondSpotReplaysAndExportsFromItsFile) {
    ASSERT_GE(M().currentLevelObject->TruckAndRagdollHolderList.size(), 2u);
    M().OnStartPlayButton();
    M().OnChangeAngleButton();
    Step();
    ASSERT_EQ(M().currentLevelObject->CurrentTruckAndRagdollHolderIndex(), 1);
    M().OnPoseOkButton();
    Step(3);
    auto* slider = M().powerSliderController->GetComponent<SliderController>();
    slider->StopMove();
    slider->slider->SetValue(0.9f);
    M().OnPowerGoButton();
    for (int frame = 0; frame < 60 * 120 && M().currentState == State::GO; ++frame) {
        if (frame == 70) M().OnGameJumpButton();
        Step();
    }
    ASSERT_EQ(M().currentState, State::FINISH);
    Step(2);
    RunRecorder::instance->capacitySteps = 24;
    const std::string rec = (dataFolder / "spot2.kvr").string(), out = (dataFolder / "spot2.mp4").string();
    std::string error;
    ASSERT_TRUE(SaveRecording(RunRecorder::instance->Recording(), rec, error)) << error;
    EXPECT_EQ(RunRecorder::instance->Recording().Setup().holderIndex, 1);
    const std::string program = std::string(KOVRA_PROGRAM) + " --content " KOVRA_SOURCE_DIR "/content --replay " + rec;
    EXPECT_EQ(std::system((program + " --headless > /dev/null 2>&1").c_str()), 0) << "replayed";
    EXPECT_EQ(std::system(
                  (program + " --export-mp4 " + out + " --clip-seconds 0.2 --window 160x90 > /dev/null 2>&1").c_str()),
              0)
        << "exported";
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(DirectorCutTest, CutsToTheHardestImpactsInTimeOrderWithoutOverlap) {
    RunRecording r;
    r.Reset({}, {"V/0 Pelvis"}, 1000);
    const std::pair<uint32_t, float> impacts[] = {{50, 30},   {60, 500}, {200, 90}, {210, 80},
                                                  {400, 120}, {600, 5},  {700, 60}};
    for (uint32_t s = 0; s < 800; ++s) {
        r.BeginStep();
        for (auto [step, magnitude] : impacts)
            if (step == s) r.AddEvent({0, ReplayEventKind::Impact, 0, magnitude, {static_cast<float>(s), 0, 0}});
    }
    DirectorCut cut = BuildDirectorCut(r);
    ASSERT_EQ(cut.shots.size(), 3u);
    // 500 at 1.2 s, 120 at 8 s, 90 at 4 s; 80 overlaps the 90 and 30 the 500.
    EXPECT_FLOAT_EQ(cut.shots[0].magnitude, 500);
    EXPECT_FLOAT_EQ(cut.shots[1].magnitude, 90);
    EXPECT_FLOAT_EQ(cut.shots[2].magnitude, 120);
    EXPECT_FLOAT_EQ(cut.shots[0].impactTime, 1.2f);
    EXPECT_EQ(cut.SpeedAt(1.2f), DirectorCut::SLOW_SPEED);
    EXPECT_EQ(cut.SpeedAt(6.0f), 1.0f);
    EXPECT_FLOAT_EQ(cut.shots[0].start, 0.7f);
    EXPECT_FLOAT_EQ(cut.PlayedSeconds(), cut.duration + 3 * 1.5f * (1 / DirectorCut::SLOW_SPEED - 1));
    EXPECT_TRUE(BuildDirectorCut(RunRecording{}).shots.empty());
}

}  // namespace
}  // namespace kovra::test
