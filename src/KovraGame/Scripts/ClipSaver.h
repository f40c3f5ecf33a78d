// SAVE CLIP on the result screen: hands the last run's recording to the program's clip exporter,
// which renders the director's cut offscreen and encodes it to an MP4 in the data folder's clips/
// while the game goes on; a progress bar fills meanwhile and a line says the clip's name, or that it
// was not saved (the reason goes to the log, never to the screen).
// Main thread only.
#pragma once

#include <string>

#include "platform/engine.h"

namespace kovra {

class ClipSaver : public Component {
public:
    // ---- authored ----
    Ref<Text> StatusText;     // "Saving clip...", where it went, or why not
    ObjectRef ProgressBar;    // shown while the clip is made
    Ref<Image> ProgressFill;  // filled by the frames done
    ObjectRef SaveButton;     // SAVE CLIP: shown only where clips can be made

    // The folder clips go to: the data folder's clips/.
    static std::string ClipsFolder();
    // What the status line says once a clip is made, and when it is not.
    static std::string SavedText(const std::string& clip);
    static constexpr const char* NOT_SAVED = "Clip not saved: something went wrong while making it";
    void OnSaveClipButton();
    const std::string& LastClip() const { return lastClip_; }
    bool Saving() const { return saving_; }

    static void DeclareHandlers(HandlerList<ClipSaver>& h);
    void VisitFields(FieldVisitor& v) override;
    void OnFrame() override;

private:
    void Say(const std::string& text);
    bool saving_ = false;
    std::string lastClip_;
};

}  // namespace kovra
