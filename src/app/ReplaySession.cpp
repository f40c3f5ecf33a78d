// The replay session of the program: see ReplaySession.h.
#include "app/ReplaySession.h"

#include <cstdio>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/ReplayPlayer.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"
#include "platform/replay.h"

namespace kovra {
namespace {

class Session final : public ReplaySession {
public:
    explicit Session(RunRecording recording) : recording_(std::move(recording)) {}

    bool Start(EngineCore& core, std::string& error) override {
        const ReplaySetup& setup = recording_.Setup();
        // The level scene builds what the stored selection names; this folder is the replay's own.
        MyShopManager::SetIsTrailPlay(false);
        MyShopManager::SetSelectedLevel(setup.levelNo);
        MyShopManager::SetSelectedVehcile(setup.vehicleNo);
        PreferenceStore::SetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY, setup.ragdollIndex);
        MyLevelManager::SetIsTutorialFinished(true);
        PreferenceStore::Save();
        if (!core.LoadSceneNow(ReplaySceneName())) {
            error = std::string("cannot load the scene ") + ReplaySceneName();
            return false;
        }
        core.Frame(0);  // first-frame hooks: the level starts on its first holder
        MyLevelManager* m = MyLevelManager::instance;
        ReplayPlayer* player = ReplayPlayer::instance;
        if (!m || !player || !m->currentLevelObject) {
            error = "the level scene has no level controller or replay player";
            return false;
        }
        for (int i = 0; i < setup.holderIndex && i < 64; ++i) m->OnChangeAngleButton();
        player->quitWhenDone = true;
        if (!player->Begin(recording_, error)) return false;
        started_ = true;
        return true;
    }

    void AfterFrame(EngineCore&) override {}

    bool Finished(bool& ok) const override {
        ok = started_;
        return started_ && !(ReplayPlayer::instance && ReplayPlayer::instance->IsPlaying());
    }

    float FrameSeconds(float windowed) const override { return windowed; }

    void PrintSummary() const override {
        int impacts = 0;
        for (const ReplayEvent& e : recording_.Events()) impacts += e.kind == ReplayEventKind::Impact;
        std::printf("replay: level %d vehicle %d, %d steps (%s s), %d tracks, %d impacts, %d events\n",
                    recording_.Setup().levelNo, recording_.Setup().vehicleNo, recording_.StepCount(),
                    FormatFloat(recording_.Seconds()).c_str(), recording_.TrackCount(), impacts,
                    static_cast<int>(recording_.Events().size()));
        std::fflush(stdout);
    }

private:
    RunRecording recording_;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<ReplaySession> CreateReplaySession(const std::string& recordingFile, const std::string& exportMp4,
                                                   std::string& error) {
    RunRecording recording;
    if (!LoadRecording(recordingFile, recording, error)) return nullptr;
    if (!exportMp4.empty()) {
        error = "--export-mp4 is not built into this program yet";
        return nullptr;
    }
    return std::make_unique<Session>(std::move(recording));
}

const char* ReplaySceneName() { return "MyLevel"; }

void ConfigureRecording(const std::string& recordFile) { RunRecorder::recordPath = recordFile; }

void FlushRecording() {
    if (RunRecorder* r = RunRecorder::instance) r->SaveIfPending();
}

}  // namespace kovra
