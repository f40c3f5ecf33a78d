// The cross-promotion panel's video: prepares the player's source, puts its texture on the raw
// image once prepared, and retries once without the "file://" prefix when preparing fails.
// Owned by the panel's scene; main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/video.h"

namespace kovra {

class KovraVideoPlayer : public Component {
public:
    Ref<RawImage> rawImage;  // the surface: the preview image, then the video
    Ref<VideoPlayer> vp;
    // Called once the source has failed for good (after the retry): its owner may drop the file.
    std::function<void(const std::string& source)> onGaveUp;
    void VisitFields(FieldVisitor& v) override;

    // Prepares the current source and waits for the outcome.
    void StartPlayVideo();
    void PrepareComplete(VideoPlayer& videoPlayer);
    void ErrorReceived(VideoPlayer& videoPlayer, const std::string& message);
    void RemoveHandler();

    bool TriedWithoutHead() const { return tryRemoveHead; }
    void OnDestroyed() override { RemoveHandler(); }

private:
    bool tryRemoveHead = false;
    int prepareHandler_ = 0, errorHandler_ = 0;
};

}  // namespace kovra
