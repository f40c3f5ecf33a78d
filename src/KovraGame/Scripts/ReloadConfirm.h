// The RELOAD button's guard: during a drive a reload would throw the run away, so the button
// first asks in a modal popup, with the game clock held while it is open; elsewhere it reloads
// at once. The reload itself is the controller's OnReloadButton. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class ReloadConfirm : public Component {
public:
    ObjectRef popup;  // authored: the question, hidden until asked

    void VisitFields(FieldVisitor& v) override { v.Field("popup", popup); }
    static void DeclareHandlers(HandlerList<ReloadConfirm>& h);
    void OnFirstFrame() override;

    void OnResetButton();          // the RELOAD button
    void OnReloadConfirmOk();      // the popup's RELOAD
    void OnReloadConfirmCancel();  // the popup's KEEP PLAYING, and the back key

private:
    float heldTimeScale_ = -1;  // the time scale before the question, -1 when not holding
    void Close();
};

}  // namespace kovra
