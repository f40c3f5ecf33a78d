// The cross-promotion panel: picks one promoted application from the remote list by weight,
// downloads its video once into the data folder (a cut download resumes at the next scene load), shows it through
// KovraVideoPlayer and opens the application's store page on a tap. It switches its own object off when anything fails
// before the video is ready. Owned by the start menu; main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "KovraSDK/KovraCrossPromotion/KovraVideoPlayer.h"
#include "platform/engine.h"
#include "platform/http.h"

namespace kovra {

class KovraCrossPromotion : public Component {
public:
    struct KovraCrossPromotionItem {
        std::optional<std::string> gameName;
        std::optional<std::string> videoUrl;
        std::optional<std::string> clickUrl;
        std::optional<std::string> identifier;
        std::optional<std::string> weight;
        template <class V>
        void VisitJson(V& v) {
            v("gameName", gameName);
            v("videoUrl", videoUrl);
            v("clickUrl", clickUrl);
            v("identifier", identifier);
            v("weight", weight);
        }

        // The weighted choice over the list form, leaving out the running application.
        static std::optional<KovraCrossPromotionItem> CreateFromJSON(const std::string& jsonArrayString);
        // The same with the application identifier and the draw given: `draw(total)` returns r
        // with 0 <= r < total (tests drive it).
        static std::optional<KovraCrossPromotionItem> CreateFromJSON(const std::string& jsonArrayString,
                                                                     const std::string& ownIdentifier,
                                                                     const std::function<int(int)>& draw);
    };
    struct KovraVideoClip {
        std::string videoName;
        std::string videoClip;
    };

    // Downloads of promotion videos: the file goes straight to disk, so the cap only bounds the cache.
    static constexpr int64_t MAX_VIDEO_BYTES = 64 << 20;
    static constexpr double DOWNLOAD_TIMEOUT_SECONDS = 120;

    // Authored.
    PictureRef preview_image;
    Ref<KovraVideoPlayer> kovraVideoPlayer;
    ObjectRef ui;
    void VisitFields(FieldVisitor& v) override;
    static void DeclareHandlers(HandlerList<KovraCrossPromotion>& h);

    void OnFirstFrame() override;
    void FetchVideoFile(const std::string& videoUrl);
    static std::string GetFilename(const std::string& url);
    Sequence DownloadVideoFile(std::string url, std::string dest);
    void OnVideoReady(const std::string& dest);
    void OnClicked();
    void DisableCrossPromotion();
    // A video that could not be played is not fetched again by this process; a new process (or
    // a test playing one) starts without that memory.
    static void ForgetGivenUpVideos();

    const std::optional<KovraCrossPromotionItem>& Chosen() const { return kovraCrossPromotion; }

private:
    std::optional<KovraCrossPromotionItem> kovraCrossPromotion;
};

}  // namespace kovra
