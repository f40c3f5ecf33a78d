/*
 * Plays the game's one-shot effects and keeps one looping track in step with the game. Effects go
 * through PlayOneShot, which checks the stored sound setting; OnFrame compares the music wanted
 * now with music_ and switches only on a difference.
 */
#include "KovraGame/Scripts/SoundManager.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraSDK/Utils/StoredFlag.h"

namespace kovra {

bool SoundManager::SoundEnabled() { return StoredFlag::Get("SoundEnabled", true); }

void SoundManager::SetSoundEnabled(bool enabled) { StoredFlag::Set("SoundEnabled", enabled); }

void SoundManager::VisitFields(FieldVisitor& v) {
    v.Field("crackSound", crackSound);
    v.Field("clickSound", clickSound);
    v.Field("winSound", winSound);
    v.Field("countDownSound", countDownSound);
    v.Field("blastSound", blastSound);
    v.Field("springSound", springSound);
    v.Field("barrierSound", barrierSound);
    v.Field("glassSound", glassSound);
    v.Field("missionSound", missionSound);
    v.Field("menuMusic", menuMusic);
    v.Field("driveMusic", driveMusic);
    v.Field("musicVolume", musicVolume);
}

void SoundManager::OnCreated() {
    instance = this;
    if (AudioSource* source = GetComponent<AudioSource>()) audioSource = source->Handle();
    // Music gets a source on a child object, so stopping it in OnFrame does not touch the source
    // that plays the effects.
    musicSource = CreateObject("Music", &GetObject())->AddComponent<AudioSource>()->Handle();
}

void SoundManager::OnFrame() {
    Music want = Music::NONE;
    if (SoundEnabled()) {
        const MyLevelManager* manager = MyLevelManager::instance;
        want = manager && manager->currentState == MyLevelManager::State::GO ? Music::DRIVE : Music::MENU;
    }
    if (want == music_) return;
    auto* source = dynamic_cast<AudioSource*>(musicSource.Get());
    // Returns before music_ is updated, so the switch is tried again next frame.
    if (!source) return;
    source->Stop();
    const AudioClipRef& clip = want == Music::DRIVE ? driveMusic : menuMusic;
    if (want != Music::NONE) source->PlayLoop(clip, musicVolume);
    music_ = want;
}

void SoundManager::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void SoundManager::PlayBoneCrackSound() {
    // The empty test must come before the draw, which needs at least one clip to index.
    if (!SoundEnabled() || crackSound.empty()) return;
    PlayOneShot(crackSound[static_cast<size_t>(Random::Range(0, static_cast<int>(crackSound.size())))]);
}

void SoundManager::PlayBlastSound(float afterSeconds) {
    // Written as a negation so that NaN also plays at once.
    if (!(afterSeconds > 0)) return PlayOneShot(blastSound);
    StartSequence(PlayAfter(blastSound, afterSeconds));
}

// The clip is taken by value because the coroutine outlives the call. Sound is checked after the
// wait, so muting meanwhile silences it.
Sequence SoundManager::PlayAfter(AudioClipRef clip, float seconds) {
    co_await WaitSeconds{seconds};
    PlayOneShot(clip);
}

void SoundManager::PlayOneShot(const AudioClipRef& clip) {
    if (!SoundEnabled() || clip.Empty()) return;
    if (auto* source = dynamic_cast<AudioSource*>(audioSource.Get())) source->PlayOneShot(clip);
}

}  // namespace kovra
