// The autoplay bot: plays whole runs of the level scene as a player would (start, pose, power
// stopped at a random moment, sideways drags, a jump at a random time, the result, retry) and
// prints one line per run and a summary. Its choices come from its own generator seeded with the
// engine's seed, so the same seed on the same stored settings gives the same output. Main thread.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KovraGame/Scripts/Level.h"
#include "KovraGame/Scripts/MissionBook.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/TruckAndRagdoll.h"
#include "app/Autoplay.h"
#include "app/AutoplayShopper.h"
#include "app/BalanceReport.h"
#include "engine/EngineCore.h"
#include "platform/engine.h"
#if KOVRA_HAS_ADS
#include "backends/ads/AdNetwork.h"
#include "backends/ads/AdScreen.h"
#endif

namespace kovra {

namespace {

// A full-screen advert covers the game: a player cannot press anything under it.
bool AdvertOnScreen() {
#if KOVRA_HAS_ADS
    if (AdNetwork* network = InstalledAdNetwork()) return network->Screen().ShowingFullScreen();
#endif
    return false;
}

// The power slider of the controller, or nullptr.
SliderController* PowerSlider(MyLevelManager& m) {
    Object* o = m.powerSliderController.Get();
    return o ? o->GetComponent<SliderController>() : nullptr;
}

// A run that has not ended after this much game time in GO is reloaded and counted as cut.
constexpr double MAX_GO_SECONDS = 120;

// One run as the balance report reads it back from the printed line.
using RunLine = BalanceRun;

class Bot final : public AutoplayBot {
public:
    Bot(int runs, int playLevel, int playVehicle) : runs_(runs), playLevel_(playLevel), playVehicle_(playVehicle) {}

    void BeforeFrame(double, EngineCore& core) override {
        if (!seeded_) {
            random_.seed(core.Config().seed);
            seeded_ = true;
        }
        MyLevelManager* m = MyLevelManager::instance;
        if (Finished() || !m || Scenes::ActiveName() != "MyLevel") return;
        // A fresh load of the level begins a new run; compared by handle, since a new controller
        // may reuse the old one's address.
        if (m->Handle() != manager_) {
            manager_ = m->Handle();
            phase_ = Phase::Shop;
            wait_ = Uniform(0.3, 0.8);
        }
        if (phase_ == Phase::Shop && m->currentState == MyLevelManager::State::START) {
            MyShopManager* shop = m->shopManager.Get();
            if (!shop) {
                phase_ = Phase::Start;
            } else if (playLevel_ > 0 && playVehicle_ > 0) {
                AutoplayShopper::PlayPair(*shop, *m, playLevel_, playVehicle_);
                phase_ = Phase::Start;
            } else if (AutoplayShopper::Shop(*shop, *m, random_)) {
                phase_ = Phase::Start;
            }
            return;
        }
        double now = Time::NowPrecise();
        double dt = Time::UnscaledDeltaTime();
        if (m->currentState != MyLevelManager::State::GO && m->currentState != MyLevelManager::State::FINISH) {
            if (AdvertOnScreen()) return;
            // The sweep before the launch is counted only while the slider moves: under an advert
            // or a stopped clock it stands still, and a GO then would launch at whatever it shows.
            if (m->currentState == MyLevelManager::State::POWER && !SliderMoved(*m)) return;
            wait_ -= dt;
            if (wait_ > 0) return;
        }
        switch (m->currentState) {
            case MyLevelManager::State::START:
                m->OnStartPlayButton();
                wait_ = Uniform(0.2, 0.6);
                break;
            case MyLevelManager::State::ANGEL:
                m->OnAngelOkButton();
                sliderSeen_ = -1;
                break;
            case MyLevelManager::State::POSE:
                m->OnPoseOkButton();
                wait_ = Uniform(0.4, 2.0);  // how long the slider sweeps before the launch
                sliderSeen_ = -1;
                break;
            case MyLevelManager::State::POWER:
                line_ = {};
                m->OnPowerGoButton();
                goStart_ = now;
                jumpAt_ = Uniform(0.8, 4.0);
                jumped_ = false;
                dragLeft_ = 0;
                dragPause_ = Uniform(0.2, 0.8);
                break;
            case MyLevelManager::State::GO: Drive(*m, core, now, dt); break;
            case MyLevelManager::State::FINISH: Finish(*m, core, dt); break;
        }
    }

    bool Finished() const override { return static_cast<int>(lines_.size()) >= runs_; }

    void PrintSummary() const override {
        long long damage = 0, coins = 0;
        double seconds = 0;
        int cut = 0;
        for (const RunLine& l : lines_) {
            damage += l.damage;
            coins += l.coins;
            seconds += l.seconds;
            cut += l.cut;
        }
        size_t n = lines_.size();
        std::printf("autoplay: %zu runs, damage total %lld (mean %.1f), coins total %lld, game seconds %.2f%s\n", n,
                    damage, n ? static_cast<double>(damage) / static_cast<double>(n) : 0.0, coins, seconds,
                    cut ? (", " + std::to_string(cut) + " cut short").c_str() : "");
        std::fflush(stdout);
    }

    double GameSeconds() const {
        double s = 0;
        for (const RunLine& l : lines_) s += l.seconds;
        return s;
    }

private:
    enum class Phase { Shop, Start, Result };

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    // True when the power slider is sweeping and its value changed since the last frame.
    bool SliderMoved(MyLevelManager& m) {
        SliderController* slider = PowerSlider(m);
        if (!slider || !slider->IsMoving()) return false;
        float value = slider->GetSliderValue();
        bool moved = sliderSeen_ >= 0 && value != sliderSeen_;
        sliderSeen_ = value;
        return moved;
    }

    void Drive(MyLevelManager& m, EngineCore& core, double now, double dt) {
        double played = now - goStart_;
        Vec2 centre{Screen::Width() * 0.5f, Screen::Height() * 0.4f};
        // The tutorial stops the clock until the jump is pressed.
        if (m.CurrentTutorialAction() == TutorialTrigger::Action::JUMP || (!jumped_ && played >= jumpAt_)) {
            m.OnGameJumpButton();
            jumped_ = true;
        }
        if (dragLeft_ > 0) {
            dragLeft_ -= dt;
            pointer_.x += static_cast<float>(dragSpeed_ * dt);
            core.SetPointer({pointer_, dragLeft_ > 0});
            if (dragLeft_ <= 0) dragPause_ = Uniform(0.3, 1.2);
        } else if ((dragPause_ -= dt) <= 0) {
            pointer_ = centre;
            dragSpeed_ = Uniform(-600, 600);  // pixels per second, left or right
            dragLeft_ = Uniform(0.2, 0.7);
            core.SetPointer({pointer_, true});
        }
        if (played > MAX_GO_SECONDS) {
            line_.cut = true;
            Record(m, static_cast<float>(played));
            core.SetPointer({centre, false});
            m.OnReloadButton();
        }
    }

    void Finish(MyLevelManager& m, EngineCore& core, double dt) {
        if (phase_ != Phase::Result) {
            phase_ = Phase::Result;
            core.SetPointer({pointer_, false});
            Record(m, m.GetPlayedSec());
            wait_ = Uniform(0.5, 1.0);  // a look at the result
            return;
        }
        if ((wait_ -= dt) > 0 || Finished()) return;
        m.OnFinishRetryButton();
    }

    void Record(MyLevelManager& m, float seconds) {
        // The controller's own figures of the run, as its end-of-run log line gives them.
        RunSummary s = m.Summary();
        s.seconds = seconds;
        line_.level = s.level;
        line_.vehicle = s.vehicle;
        line_.power = s.power;
        line_.damage = s.damage;
        line_.coins = s.coins;
        line_.seconds = s.seconds;
        lines_.push_back(line_);
        // The level's missions once, then per run which of them it met (paid or not), in the
        // file's order: what the balance report counts.
        const std::vector<Mission>& missions = MissionBook::Shared().ForLevel(s.level);
        if (std::find(levelsNamed_.begin(), levelsNamed_.end(), s.level) == levelsNamed_.end()) {
            levelsNamed_.push_back(s.level);
            for (size_t i = 0; i < missions.size(); ++i)
                std::printf("mission %d %zu coins %d: %s\n", s.level, i + 1, missions[i].coins,
                            missions[i].text.c_str());
        }
        std::string met = missions.empty() ? "-" : "";
        for (const Mission& mission : missions) met += MissionBook::Met(mission, s) ? '1' : '0';
        std::printf("run %zu: %s missions %s%s\n", lines_.size(), s.Text().c_str(), met.c_str(),
                    line_.cut ? " (cut short)" : "");
        std::fflush(stdout);
    }

    int runs_;
    int playLevel_ = 0, playVehicle_ = 0;
    bool seeded_ = false;
    std::mt19937_64 random_;
    ComponentHandle manager_{};
    Phase phase_ = Phase::Shop;
    double wait_ = 0;
    double goStart_ = 0, jumpAt_ = 0;
    bool jumped_ = false;
    double dragLeft_ = 0, dragPause_ = 0, dragSpeed_ = 0;
    float sliderSeen_ = -1;  // the power slider's value at the last frame in POWER, -1 before one
    Vec2 pointer_{};
    RunLine line_;
    std::vector<RunLine> lines_;
    std::vector<int> levelsNamed_;  // levels whose missions were printed
};

}  // namespace

std::unique_ptr<AutoplayBot> CreateAutoplayBot(int runs, int playLevel, int playVehicle) {
    return std::make_unique<Bot>(runs, playLevel, playVehicle);
}

}  // namespace kovra
