// The controller of the first scene: waits for the services one after another, each with a
// time limit counted in frame time (wall-clock time while a real network service is waited on), while the loading bar
// fills, then loads the start scene. Shares of the bar: remote configuration 0.3, ads manager 0.3, app-open advert 0.3,
// final pause 0.1. Runs once per process; main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class KovraSDKSplashScene : public Component {
public:
    // State of one wait step, discarded when the step ends.
    struct WaitStep {
        float maxWaitTime = 0;
        float loadingBarPct = 0;  // share of the whole bar this step fills
        float waitTime = 0;       // frame time accumulated by the step (wall-clock time while a
                                  // real network service is waited on)
        double lastRealSeconds = -1;
        float baseLoadingBarPct = 0;
    };

    Ref<Image> slider;  // the loading bar; its fill fraction runs from 0 to 1

    // Resets the bar and starts the loading sequence; called on the first frame.
    void Init();
    Sequence StartLoading();

    // The wait steps. Each call is one resume of its step: true while the step must wait another
    // frame; the call that returns false has ended the step (log line, bar set to its share).
    bool WaitForFirebase(WaitStep& step);
    bool WaitForAdsManager(WaitStep& step);
    bool WaitForAppOpenAds(WaitStep& step);
    bool WaitForTime(WaitStep& step);

    float LoadingBar() const { return bar_; }

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override { Init(); }

private:
    WaitStep BeginStep(float maxWaitTime, float loadingBarPct) const;
    // Shared pattern: grows the bar while the condition fails and time remains.
    bool Waits(WaitStep& step, bool condition);
    void EndStep(const WaitStep& step);
    void SetBar(float fill);

    float MAX_STEP_WAIT_TIME = 10;
    float bar_ = 0;
};

}  // namespace kovra
