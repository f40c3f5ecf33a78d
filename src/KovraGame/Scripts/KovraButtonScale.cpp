/*
 * Sets the button's scale from the stored one on press and restores exactly that on release,
 * whatever happened between.
 */
#include "KovraGame/Scripts/KovraButtonScale.h"

#include "KovraGame/Scripts/SoundManager.h"

namespace kovra {

void KovraButtonScale::OnPointerDown(const PointerEvent&) {
    GetObject().SetLocalScale(localScale * PRESSED_SCALE);
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

void KovraButtonScale::OnPointerUp(const PointerEvent&) { GetObject().SetLocalScale(localScale); }

}  // namespace kovra
