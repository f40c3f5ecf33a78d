/*
 * Puts a video system and a clip encoder in front of a module that is loaded at the first request
 * for either. ModuleVideo fetches the module's table at its first Open, keeps the system that
 * table creates and passes paths on to it; with no system it hands out a decoder whose Poll
 * reports failure. Video and clips share the one table cached in LoadMediaModule.
 */
#include "app/MediaModuleLoader.h"

#include <string>

#include "app/ProgramModule.h"

namespace kovra {
namespace {

// What a player gets when the module could not be loaded.
class UnavailableDecoder final : public VideoDecoder {
public:
    Status Poll(VideoInfo& /*info*/, std::string& error) override {
        error = "video playback is not available";
        return Status::Failed;
    }
    bool TakeFrame(double /*time*/, VideoFrame& /*frame*/) override { return false; }
    int QueuedFrames() override { return 0; }
    bool Finished() override { return true; }
    void Rewind() override {}
    void SetSoundWanted(bool /*wanted*/) override {}
    size_t ReadSound(int16_t* /*out*/, size_t /*frames*/) override { return 0; }
};

class ModuleVideo final : public VideoSystem {
public:
    std::unique_ptr<VideoDecoder> Open(const std::string& path) override {
        if (!tried_) {
            // Set before the load, so a failed attempt is not repeated: later calls find inner_
            // null and return the failing decoder at once.
            tried_ = true;
            if (const MediaModule* module = LoadMediaModule()) inner_ = module->createVideo();
        }
        if (!inner_) return std::make_unique<UnavailableDecoder>();
        return inner_->Open(path);
    }

private:
    bool tried_ = false;
    std::unique_ptr<VideoSystem> inner_;
};

}  // namespace

const MediaModule* LoadMediaModule() {
    // The static keeps a null result too, so a failed load is not tried again.
    static const MediaModule* module =
        LoadModuleTable<MediaModule>(MEDIA_MODULE_FILE, MEDIA_MODULE_ENTRY, "media", "no video and no clips");
    return module;
}

std::unique_ptr<VideoSystem> CreateModuleVideo() { return std::make_unique<ModuleVideo>(); }

std::unique_ptr<ClipEncoder> CreateClipEncoder() {
    const MediaModule* module = LoadMediaModule();
    return module ? module->createClipEncoder() : nullptr;
}

}  // namespace kovra
