/*
 * Polls the back key each frame and lets one press close one popup or, failing that, quit from the
 * start menu.
 */
#include "KovraGame/Scripts/BackKey.h"

#include "KovraGame/Scripts/MyLevelManager.h"

namespace kovra {

void BackKey::OnFrame() {
    if (Input::BackPressed()) OnBack();
}

void BackKey::OnBack() {
    for (size_t i = 0; i < popups.size(); ++i) {
        Object* popup = popups[i].Get();
        if (!popup || !popup->ActiveInHierarchy()) continue;
        // closeHandlers may be shorter than popups; entries past its end are simply hidden.
        if (i < closeHandlers.size() && !closeHandlers[i].handler.empty()) InvokeHandler(closeHandlers[i]);
        else popup->SetActive(false);
        return;
    }
    // Reached only when no popup is open.
    MyLevelManager* level = MyLevelManager::instance;
    if (level && level->currentState == MyLevelManager::State::START) {
        Log::Info("BackKey: quit from the start menu");
        App::Quit();
    }
}

}  // namespace kovra
