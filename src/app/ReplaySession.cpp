// The replay session of the program: see ReplaySession.h.
#include "app/ReplaySession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KovraGame/Scripts/ImpactFeedback.h"
#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/ReplayPlayer.h"
#include "KovraGame/Scripts/RunRecorder.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "backends/clip/WavFile.h"
#if KOVRA_WINDOW_MODULE
#include "app/WindowModuleLoader.h"
#elif KOVRA_HAS_WINDOW
#include "backends/sdl_gl/WindowFrontend.h"
#endif
#include "engine/EngineCore.h"
#include "platform/clip.h"
#include "platform/engine.h"
#include "platform/replay.h"

namespace kovra {
namespace {

// Plays a recording in the running game, and is the base of the export. Start calls two hooks
// around the player's Begin: QuitsAtTheEnd just before it and AfterBegin just after, so a subclass
// changes the ending and the setup without repeating the level preparation.
class Session : public ReplaySession {
public:
    explicit Session(RunRecording recording) : recording_(std::move(recording)) {}

    // The selection has to be stored before the scene loads, because the scene builds its level
    // and vehicle from it. The holder must also be right before Begin, since the recorded paths
    // are looked up in the scene as it stands then.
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
        // The level stands on its first holder, so index 3 calls the button handler three times
        // and index 0 calls it not at all. The cap of 64 bounds the loop whatever number the
        // recording holds.
        if (setup.holderIndex > 0) {
            for (int i = 0; i < setup.holderIndex && i < 64; ++i) m->OnChangeAngleButton();
            // Putting the vehicle on a spot removes the spot's marker at the end of the frame; the
            // recorded paths name the vehicle's place after that, as the run saw it.
            core.Frame(0);
        }
        player->quitWhenDone = QuitsAtTheEnd();
        if (!player->Begin(recording_, error)) return false;
        // Set only once Begin has succeeded: Finished reads "started and not playing" as the end,
        // so an earlier value would make a replay that has not begun look complete.
        started_ = true;
        return AfterBegin(*player, error);
    }

    void AfterFrame(EngineCore&) override {}

    // A player that no longer exists counts as finished too, so the loop does not wait for one
    // that went away with its scene.
    bool Finished(bool& ok) const override {
        ok = started_;
        return started_ && !(ReplayPlayer::instance && ReplayPlayer::instance->IsPlaying());
    }

    float FixedFrameSeconds() const override { return 0; }

    void PrintSummary() const override {
        int impacts = 0;
        for (const ReplayEvent& e : recording_.Events()) impacts += e.kind == ReplayEventKind::Impact;
        std::printf("replay: level %d vehicle %d, %d steps (%s s), %d tracks, %d impacts, %d events\n",
                    recording_.Setup().levelNo, recording_.Setup().vehicleNo, recording_.StepCount(),
                    FormatFloat(recording_.Seconds()).c_str(), recording_.TrackCount(), impacts,
                    static_cast<int>(recording_.Events().size()));
        std::fflush(stdout);
    }

protected:
    virtual bool QuitsAtTheEnd() const { return true; }
    virtual bool AfterBegin(ReplayPlayer&, std::string&) { return true; }

    RunRecording recording_;
    bool started_ = false;
};

#if KOVRA_HAS_WINDOW
// The director's cut rendered offscreen frame by frame, with the impact sounds laid under it.
class ExportSession final : public Session {
public:
    // One rate for the loop's frame length, the cut's frame times and the file's format, so that
    // each game frame is one video frame.
    static constexpr int FPS = 30;
    ExportSession(RunRecording recording, std::string out, double clipSeconds)
        : Session(std::move(recording)), out_(std::move(out)), clipSeconds_(clipSeconds) {}

    // Adds the frame just drawn to the file, then checks whether it was the last; in that order
    // the frame at endTime_ is still part of the video. Once done_ is set, later calls do nothing.
    void AfterFrame(EngineCore&) override {
        ReplayPlayer* player = ReplayPlayer::instance;
        if (done_ || !player || !player->IsPlaying()) return;
        int w = 0, h = 0;
        // The encoder was opened for one fixed size, so a frame of other dimensions ends the
        // export instead of being passed on with the wrong row length.
        if (!ReadFrame(w, h) || w != format_.width || h != format_.height) {
            Fail("the offscreen frame cannot be read at " + std::to_string(format_.width) + "x" +
                 std::to_string(format_.height));
            return;
        }
        if (!encoder_->AddFrame(rgb_.data())) {
            // AddFrame only reports that it failed; the text shown comes from closing the encoder.
            std::string error;
            encoder_->Finish(error);
            Fail(error);
            return;
        }
        int frames = encoder_->FramesAdded();
        bool last = player->TimeSeconds() >= endTime_;
        if (frames % 10 == 0 || last) {
            std::printf("export: frame %d/%d\n", frames, total_);
            std::fflush(stdout);
        }
        if (!last) return;
        std::string error;
        player->End();
        // Set before the file is closed, so the session is over whether or not that works; ok_
        // turns true only after Finish has succeeded.
        done_ = true;
        if (!encoder_->Finish(error)) {
            Fail(error);
            return;
        }
        ok_ = true;
    }

    // The player having stopped is not enough here: the export is over when the file has been
    // closed or has failed.
    bool Finished(bool& ok) const override {
        ok = ok_;
        return done_;
    }

    float FixedFrameSeconds() const override { return 1.0f / FPS; }

    void PrintSummary() const override {
        Session::PrintSummary();
        if (ok_)
            std::printf("export: %d frames (%dx%d, %d fps) written to %s\n", encoder_->FramesAdded(), format_.width,
                        format_.height, FPS, out_.c_str());
        std::fflush(stdout);
    }

private:
    // The last frame the offscreen window drew, RGB rows top-first.
    bool ReadFrame(int& w, int& h) {
        Frontend* frontend = Backends::FrontendOrNull();
        if (!frontend) return false;
#if KOVRA_WINDOW_MODULE
        // In this build the window class is not compiled into the program, so the frame is read
        // through the module's function table.
        const WindowModule* module = LoadWindowModule();
        return module && module->readFrame(*frontend, rgb_, w, h);
#else
        auto* window = dynamic_cast<WindowFrontend*>(frontend);
        return window && window->ReadFrame(rgb_, w, h);
#endif
    }
    // The player must not end the program itself, because the encoder still has to be closed after
    // the last frame.
    bool QuitsAtTheEnd() const override { return false; }

    // Needs a player that has begun, as the frame times come from its cut. The format, the kept
    // times and from_ must all be set before Soundtrack runs, and the whole soundtrack is handed
    // to the encoder before the first picture.
    bool AfterBegin(ReplayPlayer& player, std::string& error) override {
        player.SetCamera(ReplayPlayer::CameraMode::Director);
        player.SetControlsShown(false);
        format_.fps = FPS;
        format_.width = Screen::Width();  // the offscreen window: 1280 x 720 unless --window
        format_.height = Screen::Height();
        std::vector<float> times = player.Cut().FrameTimes(1.0f / FPS);
        // A shorter clip (a promotional or test video) is the stretch around the hardest impact.
        size_t keep =
            clipSeconds_ > 0 ? static_cast<size_t>(std::max(1.0, std::round(clipSeconds_ * FPS))) : times.size();
        // At 30 fps a 5 second clip keeps 150 frames, and a tiny length still keeps one. A clip as
        // long as the cut or longer leaves the whole cut in place.
        size_t start = 0;
        if (keep < times.size()) {
            size_t centre = times.size() / 2;
            const DirectorShot* hardest = nullptr;
            // The strict comparison keeps the earliest of equally hard shots; without shots the
            // middle of the cut stays the centre.
            for (const DirectorShot& s : player.Cut().shots)
                if (!hardest || s.magnitude > hardest->magnitude) hardest = &s;
            if (hardest)
                centre = static_cast<size_t>(std::lower_bound(times.begin(), times.end(), hardest->impactTime) -
                                             times.begin());
            // With 600 frames, 150 kept and the impact at frame 550, centring gives 475 and the
            // limit pulls it back to 450, so the clip ends with the cut. An impact at frame 40
            // starts at 0; the test before the subtraction keeps the unsigned value from wrapping.
            start = std::min(times.size() - keep, centre > keep / 2 ? centre - keep / 2 : 0);
            // The frame before the first kept one: advancing from it gives the kept frames exactly.
            if (start > 0) player.Seek(times[start - 1]);
            times = std::vector<float>(times.begin() + static_cast<std::ptrdiff_t>(start),
                                       times.begin() + static_cast<std::ptrdiff_t>(start + keep));
        }
        // Impacts at or before this time are left out of the soundtrack. When nothing is cut from
        // the front it is -1, so that an impact at time 0 is still heard.
        from_ = start > 0 ? player.TimeSeconds() : -1.0f;
        endTime_ = times.back();
        total_ = static_cast<int>(times.size());
        encoder_ = CreateClipEncoder();
        if (!encoder_) {
            error = "the clip encoder is not available";
            return false;
        }
        return encoder_->Open(out_, format_, Soundtrack(times), error);
    }

    // Each impact's crack, at the frame that first shows it, louder for harder hits.
    std::vector<float> Soundtrack(const std::vector<float>& times) const {
        std::vector<float> track(static_cast<size_t>(times.size()) * static_cast<size_t>(format_.sampleRate) / FPS,
                                 0.0f);
        // The run's own cracks, lightest to heaviest, chosen by strength as during the run.
        std::vector<AudioClipRef> clips;
        // True when the sounds are ordered by weight and strength picks one; the fallback list has
        // no such order and is used in turn.
        bool byStrength = false;
        if (ImpactFeedback* fb = ImpactFeedback::instance; fb && !fb->crackSounds.empty()) {
            clips = fb->crackSounds;
            byStrength = true;
        } else if (SoundManager* sm = SoundManager::instance) {
            clips = sm->crackSound;
        }
        std::vector<std::vector<float>> cracks;
        for (const AudioClipRef& clip : clips) {
            std::vector<float> samples;
            std::string error;
            // Read at the track's own sample rate, so samples can be added one to one. A file that
            // cannot be read is logged and left out.
            if (ReadWavMono(Content::FullPath(clip.path), format_.sampleRate, samples, error))
                cracks.push_back(std::move(samples));
            else Log::Error("export: " + error);
        }
        // A silent track is still a valid one. Returning here also protects the size() - 1 and the
        // modulo below from an empty list.
        if (cracks.empty()) return track;
        uint32_t first = recording_.FirstStep();
        size_t n = 0;
        for (const ReplayEvent& e : recording_.Events()) {
            if (e.kind != ReplayEventKind::Impact) continue;
            float at = static_cast<float>(e.step - first) * RunRecording::STEP_SECONDS;
            if (at <= from_) continue;  // before the clip
            // Finds the first kept frame at or after the impact. The sound is placed by frame
            // number and not by replay time, so it stays with the picture however the frame times
            // are spaced.
            size_t frame = 0;
            while (frame < times.size() && times[frame] < at) ++frame;
            if (frame >= times.size()) continue;  // after it
            // Magnitude 100 gives 0.5, and 300 or more gives full volume; the lightest hit still
            // has a quarter.
            float gain = std::min(1.0f, 0.25f + e.magnitude / 400.0f);
            size_t pick = byStrength ? static_cast<size_t>(std::lround(ImpactFeedback::Strength(e.magnitude) *
                                                                       static_cast<float>(cracks.size() - 1)))
                                     : n % cracks.size();
            ++n;
            // The index is limited to the last sound, in case the strength rounds past it.
            MixInto(track, cracks[std::min(pick, cracks.size() - 1)],
                    (frame + 1) * static_cast<size_t>(format_.sampleRate) / FPS, gain);
        }
        // Quiet samples pass almost unchanged (0.2 becomes 0.197), while a sum of 2.0 comes out at
        // 0.96.
        for (float& v : track) v = std::tanh(v);  // several cracks at once stay below clipping
        return track;
    }

    // Ends the export as failed: the loop then sees Finished return true with ok false. Callers
    // return straight after it.
    void Fail(const std::string& error) {
        std::fprintf(stderr, "kovra: --export-mp4 %s: %s\n", out_.c_str(), error.c_str());
        done_ = true;
        ok_ = false;
        if (ReplayPlayer* p = ReplayPlayer::instance) p->End();
    }

    std::string out_;
    ClipFormat format_;
    std::unique_ptr<ClipEncoder> encoder_;
    // Kept between frames so the picture buffer can be reused.
    std::vector<uint8_t> rgb_;
    double clipSeconds_ = 0;
    float from_ = -1;    // replay time just before the first frame kept
    float endTime_ = 0;  // replay time of the last frame
    int total_ = 0;
    bool done_ = false, ok_ = false;
};
#endif

}  // namespace

// The recording is read first, so a bad file is reported even where export is not built in.
// Without an export path clipSeconds has no effect.
std::unique_ptr<ReplaySession> CreateReplaySession(const std::string& recordingFile, const std::string& exportMp4,
                                                   double clipSeconds, std::string& error) {
    RunRecording recording;
    if (!LoadRecording(recordingFile, recording, error)) return nullptr;
    if (!exportMp4.empty()) {
#if KOVRA_HAS_WINDOW
        return std::make_unique<ExportSession>(std::move(recording), exportMp4, clipSeconds);
#else
        error = "this program is built without the renderer: --export-mp4 cannot run";
        return nullptr;
#endif
    }
    return std::make_unique<Session>(std::move(recording));
}

const char* ReplaySceneName() { return "MyLevel"; }

void ConfigureRecording(const std::string& recordFile) { RunRecorder::recordPath = recordFile; }

// Without a recorder there is nothing to write.
void FlushRecording() {
    if (RunRecorder* r = RunRecorder::instance) r->SaveIfPending();
}

}  // namespace kovra
