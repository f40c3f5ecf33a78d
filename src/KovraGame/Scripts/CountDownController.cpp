#include "KovraGame/Scripts/CountDownController.h"

#include "KovraGame/Scripts/SoundManager.h"

namespace kovra {

void CountDownController::VisitFields(FieldVisitor& v) {
    v.Field("image3", image3);
    v.Field("image2", image2);
    v.Field("image1", image1);
}

void CountDownController::StartCountDown() {
    if (isRunning) return;
    isRunning = true;
    StartSequence(ShowImage(0 * interval, image3));
    StartSequence(ShowImage(1 * interval, image2));
    StartSequence(ShowImage(2 * interval, image1));
    StartSequence(StopCountDownDelay(3 * interval));
}

Sequence CountDownController::ShowImage(float delay, ObjectRef picture) {
    co_await WaitSeconds{delay};
    uint32_t shown = 0;
    if (isRunning) {
        // One digit at a time: the one coming up takes the others down. A picture's own wait
        // may end a frame after the next one's, and an earlier start's pictures still come due.
        for (const ObjectRef* other : {&image3, &image2, &image1})
            if (Object* o = other->Get(); o && *other != picture) o->SetActive(false);
        if (Object* o = picture.Get()) o->SetActive(true);
        shown = ++lastShown_;
        if (SoundManager::instance) SoundManager::instance->PlayCountDownSound();
    }
    co_await WaitSeconds{interval};
    // Taken down unless a later picture came up since (which took this one down, or is this
    // same picture shown again by a later start and must stay).
    if (shown != 0 && shown == lastShown_)
        if (Object* o = picture.Get()) o->SetActive(false);
}

Sequence CountDownController::StopCountDownDelay(float delay) {
    co_await WaitSeconds{delay};
    isRunning = false;
}

}  // namespace kovra
