// Sound: one-shot players on objects. The engine hands each request to the audio backend (SDL2
// mixer when a device opens, otherwise a silent backend that records what played). Main thread.
#pragma once

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace kovra {

class AudioSource : public Component {
public:
    float volume = 1;
    void VisitFields(FieldVisitor& v) override;
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1);
    // Plays the clip in a loop until Stop() (music).
    void PlayLoop(const AudioClipRef& clip, float volumeScale = 1);
    // Stops every clip this source started, at once.
    void Stop();
    bool IsPlaying() const;
    void OnDestroyed() override;

private:
    uint32_t playing_ = 0;  // backend voice group of this source
};

}  // namespace kovra
