// Performing script actions. Half a frame of slack on the due time keeps a script written in
// round seconds from drifting a frame late through float sums.
#include "app/ScriptPlayer.h"

#include "engine/EngineCore.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace kovra {

// Turns the script's due actions into pointer states, screenshots, advert actions and a quit
// request. Actions are taken in list order through next_, which only moves forward, so the list
// must be sorted by time. A press or release returns at once, leaving later due actions for the
// next call, so the engine sees each state for a frame. It must therefore be called once before
// every frame.
void ScriptPlayer::BeforeFrame(double elapsedSeconds, EngineCore& core) {
    // The second half of a click. It uses up this whole call, so an action already due waits one
    // more frame.
    if (releasePending_) {
        pointer_.held = false;
        core.SetPointer(pointer_);
        releasePending_ = false;
        return;
    }
    // An action written for 2.5 runs once about 2.4917 seconds have elapsed.
    const double due = elapsedSeconds + 0.5 / 60.0;
    while (next_ < actions_.size() && actions_[next_].time <= due) {
        // The index advances before the action is tried, so a click whose button is missing is
        // logged and passed over, not repeated.
        const ScriptAction& a = actions_[next_++];
        std::string where = "Script line " + std::to_string(a.line) + ": ";
        switch (a.kind) {
            case ScriptAction::Kind::Click: {
                Button* button = Ui::FindButton(a.name);
                RectTransform* rect = button ? button->GetObject().GetComponent<RectTransform>() : nullptr;
                if (!rect) {
                    Log::Error(where + "no live button \"" + a.name + "\" in scene " + Scenes::ActiveName());
                    break;
                }
                Rect r = rect->ScreenRect();
                pointer_ = {{r.x + r.width * 0.5f, r.y + r.height * 0.5f}, true};
                core.SetPointer(pointer_);
                releasePending_ = true;
                Log::Info(where + "click " + a.name + " at " + FormatFloat(pointer_.position.x) + " " +
                          FormatFloat(pointer_.position.y));
                return;
            }
            case ScriptAction::Kind::Down:
                pointer_ = {a.point, true};
                core.SetPointer(pointer_);
                return;
            case ScriptAction::Kind::Move:
                // `held` is left as it was, so a move between down and up is a drag. When several
                // moves are due together, the last position is the one the frame gets.
                pointer_.position = a.point;
                core.SetPointer(pointer_);
                break;
            case ScriptAction::Kind::Up:
                pointer_.held = false;
                core.SetPointer(pointer_);
                return;
            case ScriptAction::Kind::Screenshot:
                if (Frontend* frontend = Backends::FrontendOrNull()) {
                    if (frontend->Screenshot(a.name)) Log::Info(where + "screenshot written to " + a.name);
                } else {
                    Log::Info(where + "no renderer in a headless run; screenshot " + a.name + " not taken");
                }
                break;
            case ScriptAction::Kind::Ad:
                // The function is tested before the call because calling an empty std::function
                // throws.
                if (adAction && adAction(a.name)) Log::Info(where + "ad " + a.name);
                else Log::Error(where + "ad " + a.name + ": no advert on screen");
                break;
            case ScriptAction::Kind::Quit:
                Log::Info(where + "quit");
                core.RequestQuit();
                return;
        }
    }
}

}  // namespace kovra
