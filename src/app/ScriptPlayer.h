// Plays a read script into the running engine, frame by frame: pointer actions go through
// EngineCore::SetPointer, so buttons are pressed through the same UI dispatch as a mouse.
// Main thread only; owned by the run loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ScriptReader.h"
#include "engine/Backends.h"

namespace kovra {

class EngineCore;

class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}
    // Before each frame, with the seconds of game frames already run. A press or release takes
    // effect in the frame that follows, so each ends this frame's actions; a click is a press
    // at the button's centre for one frame and the release on the next.
    void BeforeFrame(double elapsedSeconds, EngineCore& core);
    bool Finished() const { return next_ >= actions_.size() && !releasePending_; }
    // Acts on the advert on screen ("close", "click", "complete"); false when there is none.
    // The app sets it when an ad network is installed.
    std::function<bool(const std::string& action)> adAction;

private:
    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
    PointerState pointer_;
    bool releasePending_ = false;
};

}  // namespace kovra
