#include "KovraGame/Scripts/SoundManager.h"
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
}

void SoundManager::OnCreated() {
    instance = this;
    if (AudioSource* source = GetComponent<AudioSource>()) audioSource = source->Handle();
}

void SoundManager::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void SoundManager::PlayBoneCrackSound() {
    if (!SoundEnabled() || crackSound.empty()) return;
    PlayOneShot(crackSound[static_cast<size_t>(Random::Range(0, static_cast<int>(crackSound.size())))]);
}

void SoundManager::PlayBlastSound(float afterSeconds) {
    if (!(afterSeconds > 0)) return PlayOneShot(blastSound);
    StartSequence(PlayAfter(blastSound, afterSeconds));
}

Sequence SoundManager::PlayAfter(AudioClipRef clip, float seconds) {
    co_await WaitSeconds{seconds};
    PlayOneShot(clip);
}

void SoundManager::PlayOneShot(const AudioClipRef& clip) {
    if (!SoundEnabled() || clip.Empty()) return;
    if (auto* source = dynamic_cast<AudioSource*>(audioSource.Get())) source->PlayOneShot(clip);
}

}  // namespace kovra
