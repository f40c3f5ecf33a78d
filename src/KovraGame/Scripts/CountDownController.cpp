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
    if (isRunning) {
        if (Object* o = picture.Get()) o->SetActive(true);
        if (SoundManager::instance) SoundManager::instance->PlayCountDownSound();
    }
    co_await WaitSeconds{interval};
    if (Object* o = picture.Get()) o->SetActive(false);
}

Sequence CountDownController::StopCountDownDelay(float delay) {
    co_await WaitSeconds{delay};
    isRunning = false;
}

}  // namespace kovra
