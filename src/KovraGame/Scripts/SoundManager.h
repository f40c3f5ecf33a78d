// The scene's player of short sound effects and owner of the stored sound switch that every
// sound obeys (the truck's engine loop included). The latest created manager is `instance`; a
// scene reload replaces it. Main thread only.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace kovra {

class SoundManager : public Component {
public:
    static inline SoundManager* instance = nullptr;

    std::vector<AudioClipRef> crackSound;
    AudioClipRef clickSound;
    AudioClipRef winSound;
    AudioClipRef countDownSound;
    AudioClipRef blastSound;    // a barrel going off
    AudioClipRef springSound;   // a spring kicking
    AudioClipRef barrierSound;  // the truck slamming into a stop barrier
    AudioClipRef glassSound;    // a pane breaking
    AudioClipRef missionSound;  // the result's MISSION DONE

    // Stored under "SoundEnabled", default 1; true only for a stored 1. Read afresh every time.
    static bool SoundEnabled();
    static void SetSoundEnabled(bool enabled);  // saves at once

    void PlayClickSound() { PlayOneShot(clickSound); }
    void PlayWinSound() { PlayOneShot(winSound); }
    void PlayCountDownSound() { PlayOneShot(countDownSound); }
    void PlayBoneCrackSound();
    void PlayBlastSound(float afterSeconds);  // timed to the barrel's own delay
    void PlaySpringSound() { PlayOneShot(springSound); }
    void PlayBarrierSound() { PlayOneShot(barrierSound); }
    void PlayGlassSound() { PlayOneShot(glassSound); }
    void PlayMissionSound() { PlayOneShot(missionSound); }
    void PlayOneShot(const AudioClipRef& clip);  // nothing when the switch is off or no clip

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnDestroyed() override;

private:
    Sequence PlayAfter(AudioClipRef clip, float seconds);
    ComponentHandle audioSource;  // AudioSource on the manager's object, taken when created
};

}  // namespace kovra
