// AudioSource: one-shots through the installed audio backend, grouped per source so that Stop()
// cuts exactly what this source started. Without a backend nothing plays and nothing fails.
#include "platform/audio.h"

#include "engine/Backends.h"
#include "platform/log.h"

namespace kovra {

namespace {
uint32_t g_nextGroup = 1;
}

void AudioSource::VisitFields(FieldVisitor& v) { v.Field("volume", volume); }

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    if (clip.Empty()) return;
    if (playing_ == 0) playing_ = g_nextGroup++;
    if (AudioSystem* audio = Backends::Audio()) {
        static std::string file;  // main thread only; kept, so a sound played allocates nothing
        Content::FullPathInto(clip.path, file);
        audio->PlayOneShot(file, Clamp01(volume * volumeScale), playing_);
    }
}

void AudioSource::PlayLoop(const AudioClipRef& clip, float volumeScale) {
    if (clip.Empty()) return;
    if (playing_ == 0) playing_ = g_nextGroup++;
    if (AudioSystem* audio = Backends::Audio())
        audio->PlayLoop(Content::FullPath(clip.path), Clamp01(volume * volumeScale), playing_);
}

void AudioSource::Stop() {
    if (playing_ == 0) return;
    if (AudioSystem* audio = Backends::Audio()) audio->StopGroup(playing_);
}

bool AudioSource::IsPlaying() const {
    AudioSystem* audio = Backends::Audio();
    return playing_ != 0 && audio && audio->IsGroupPlaying(playing_);
}

void AudioSource::OnDestroyed() { Stop(); }

}  // namespace kovra
