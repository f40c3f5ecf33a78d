// The scene's player of short sound effects and of the music, and owner of the stored sound
// switch that every sound obeys (the truck's engine loop and the music included). The music is
// the menu loop, or the drive loop while a run is in GO; it follows the switch within a frame,
// whoever flips it. The latest created manager is `instance`; a scene reload replaces it. Main
// thread only.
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
    AudioClipRef menuMusic;     // loops while no run drives
    AudioClipRef driveMusic;    // loops while a run is in GO
    float musicVolume = 0.6f;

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

    enum class Music { NONE, MENU, DRIVE };
    Music PlayingMusic() const { return music_; }

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnFrame() override;  // the music: which loop, and the switch
    void OnDestroyed() override;

private:
    Sequence PlayAfter(AudioClipRef clip, float seconds);
    ComponentHandle audioSource;  // AudioSource on the manager's object, taken when created
    ComponentHandle musicSource;  // its own AudioSource on a child, so stopping one leaves the other
    Music music_ = Music::NONE;
};

}  // namespace kovra
