// SAVE CLIP on the result screen: hands the last run's recording to the program's clip exporter,
// which renders the director's cut offscreen and encodes it to an MP4 in the data folder's clips/
// while the game goes on; a progress bar fills meanwhile and a line says where the file went.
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

    // The folder clips go to: the data folder's clips/.
    static std::string ClipsFolder();
    void OnSaveClipButton();
    const std::string& LastClip() const { return lastClip_; }
    bool Saving() const { return saving_; }

    static void DeclareHandlers(HandlerList<ClipSaver>& h);
    void VisitFields(FieldVisitor& v) override;

private:
    void Say(const std::string& text);
    bool saving_ = false;
    std::string lastClip_;
};

}  // namespace kovra
