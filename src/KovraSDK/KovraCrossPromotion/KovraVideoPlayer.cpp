/*
 * Runs one prepare attempt at a time: StartPlayVideo asks the player to prepare and subscribes to
 * both outcomes, and the handler that runs removes both subscriptions. Success hands over the
 * texture and plays; the first error on a "file:" source starts the same path again with a
 * shortened address, and a later error goes to onGaveUp.
 */
#include "KovraSDK/KovraCrossPromotion/KovraVideoPlayer.h"

namespace kovra {

void KovraVideoPlayer::VisitFields(FieldVisitor& v) {
    v.Field("rawImage", rawImage);
    v.Field("vp", vp);
}

void KovraVideoPlayer::StartPlayVideo() {
    VideoPlayer* player = vp.Get();
    if (!player) {
        Log::Error("KovraVideoPlayer: no video player is set on " + GetObject().Name());
        return;
    }
    // The player reports on a later frame, so subscribing after asking is in time.
    player->Prepare();
    prepareHandler_ = player->prepareCompleted.Add([this](VideoPlayer& p) { PrepareComplete(p); });
    errorHandler_ = player->errorReceived.Add([this](VideoPlayer& p, const std::string& m) { ErrorReceived(p, m); });
}

void KovraVideoPlayer::PrepareComplete(VideoPlayer& videoPlayer) {
    if (RawImage* image = rawImage.Get()) image->texture = videoPlayer.Texture();
    videoPlayer.Play();
    RemoveHandler();
}

void KovraVideoPlayer::ErrorReceived(VideoPlayer& videoPlayer, const std::string& /*message*/) {
    // Must come before the retry below, because StartPlayVideo overwrites both ids and the old
    // subscriptions could then no longer be removed.
    RemoveHandler();
    if (tryRemoveHead || videoPlayer.url.rfind("file:", 0) != 0) {
        if (onGaveUp) onGaveUp(videoPlayer.url);
        return;
    }
    tryRemoveHead = true;
    std::string& source = videoPlayer.url;
    for (size_t at; (at = source.find("file://")) != std::string::npos;) source.erase(at, 7);
    StartPlayVideo();
}

void KovraVideoPlayer::RemoveHandler() {
    if (VideoPlayer* player = vp.Get()) {
        if (prepareHandler_) player->prepareCompleted.Remove(prepareHandler_);
        if (errorHandler_) player->errorReceived.Remove(errorHandler_);
    }
    prepareHandler_ = errorHandler_ = 0;
}

}  // namespace kovra
