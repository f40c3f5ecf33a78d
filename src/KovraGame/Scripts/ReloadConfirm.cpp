/*
 * Shows a question before a reload during a drive and holds the time scale while the popup is
 * open. Both answers go through Close, which hides the popup and gives the clock back.
 */
#include "KovraGame/Scripts/ReloadConfirm.h"

#include "KovraGame/Scripts/MyLevelManager.h"

namespace kovra {

void ReloadConfirm::DeclareHandlers(HandlerList<ReloadConfirm>& h) {
    h.Add<&ReloadConfirm::OnResetButton>("OnResetButton");
    h.Add<&ReloadConfirm::OnReloadConfirmOk>("OnReloadConfirmOk");
    h.Add<&ReloadConfirm::OnReloadConfirmCancel>("OnReloadConfirmCancel");
}

void ReloadConfirm::OnFirstFrame() {
    if (Object* p = popup.Get()) p->SetActive(false);
}

void ReloadConfirm::OnResetButton() {
    MyLevelManager* manager = MyLevelManager::instance;
    if (!manager) return;
    Object* p = popup.Get();
    if (manager->currentState != MyLevelManager::State::GO || !p) {
        manager->OnReloadButton();
        return;
    }
    // A second press while the popup is open must not get further: it would store the held scale
    // of 0 as the one to restore.
    if (p->ActiveSelf()) return;
    // Held, not paused for good: the drive goes on exactly where it was if the player stays.
    heldTimeScale_ = Time::TimeScale();
    Time::SetTimeScale(0);
    p->SetActive(true);
}

void ReloadConfirm::OnReloadConfirmOk() {
    // Closing first restores the clock before the controller starts the reload.
    Close();
    if (MyLevelManager* manager = MyLevelManager::instance) manager->OnReloadButton();
}

void ReloadConfirm::OnReloadConfirmCancel() { Close(); }

void ReloadConfirm::Close() {
    if (Object* p = popup.Get()) p->SetActive(false);
    // A negative value means nothing is held, so the time scale is left alone.
    if (heldTimeScale_ >= 0) Time::SetTimeScale(heldTimeScale_);
    heldTimeScale_ = -1;
}

}  // namespace kovra
