/*
 * Shows each opened file in a video element of the page and copies its current picture out when
 * asked. The C++ decoder holds little more than an id and a pixel buffer; the element, its canvas
 * and its state live in a JavaScript table under that id, from the decoder's constructor to its
 * destructor. Browser events move the state from 0 (loading) to 1 (picture size known) or 2
 * (failed), and Poll translates it. Poll must have reported Ready before TakeFrame gives anything,
 * because Poll sizes the buffer. The take call also starts playback, so an opened file that nobody
 * takes from stays at its beginning.
 */
#include "backends/web/WebVideo.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

namespace {

// clang-format off
// The page's side: Module.kovraVideos[id] holds the element, a canvas to read its picture and
// what is known of it. Files come from the game's file system as a blob address.
EM_JS(void, kovra_video_open, (int id, const char* path), {
    var videos = Module.kovraVideos || (Module.kovraVideos = {});
    var entry = {state: 0, error: "", last: -1, width: 0, height: 0, duration: 0};
    videos[id] = entry;
    try {
        var name = UTF8ToString(path);
        var bytes = Module.FS.readFile(name);
        // Any name not ending in .webm, in whatever case, is announced as MP4.
        var type = name.toLowerCase().endsWith(".webm") ? "video/webm" : "video/mp4";
        // The blob address keeps the file's bytes alive until kovra_video_close revokes it.
        entry.url = URL.createObjectURL(new Blob([bytes], {type: type}));
    } catch (e) {
        entry.state = 2;
        entry.error = "cannot read the file";
        // Leaves an entry with no video element, which is why rewind and close test for one.
        return;
    }
    var v = document.createElement("video");
    v.muted = true;
    v.playsInline = true;
    v.preload = "auto";
    v.addEventListener("loadeddata", function () {
        entry.width = v.videoWidth;
        entry.height = v.videoHeight;
        // An unknown or endless duration arrives as NaN or Infinity; 0 is how VideoInfo says that
        // the file gives no length.
        entry.duration = isFinite(v.duration) ? v.duration : 0;
        entry.canvas = document.createElement("canvas");
        entry.canvas.width = entry.width;
        entry.canvas.height = entry.height;
        // Each frame taken is read back with getImageData, and this hint asks the browser to make
        // such reads cheap.
        entry.context = entry.canvas.getContext("2d", {willReadFrequently: true});
        // A file with sound alone loads without error but has width 0, so it counts as failed.
        entry.state = entry.width > 0 ? 1 : 2;
        if (entry.state === 2) entry.error = "no picture";
    });
    v.addEventListener("error", function () {
        // May also fire after loading succeeded: the state then goes from 1 to 2, takes stop and
        // the next Poll reports Failed.
        entry.state = 2;
        entry.error = "the browser cannot decode it" + (v.error && v.error.message ? " (" + v.error.message + ")" : "");
    });
    v.src = entry.url;
    entry.video = v;
});
EM_JS(int, kovra_video_state, (int id), { var e = Module.kovraVideos[id]; return e ? e.state : 2; });
EM_JS(int, kovra_video_width, (int id), { return Module.kovraVideos[id].width; });
EM_JS(int, kovra_video_height, (int id), { return Module.kovraVideos[id].height; });
EM_JS(double, kovra_video_duration, (int id), { return Module.kovraVideos[id].duration; });
// Counts UTF-8 bytes, not JavaScript characters, plus one for the closing zero that stringToUTF8
// writes.
EM_JS(int, kovra_video_error_length, (int id), { return lengthBytesUTF8(Module.kovraVideos[id].error) + 1; });
EM_JS(void, kovra_video_error, (int id, char* out, int size), {
    stringToUTF8(Module.kovraVideos[id].error, out, size);
});
// Copies the element's picture when it shows a newer one than last taken; its time in seconds,
// or -1 when nothing new is due.
EM_JS(double, kovra_video_take, (int id, uint8_t* out), {
    var e = Module.kovraVideos[id];
    if (!e || e.state !== 1) return -1;
    var v = e.video;
    if (v.paused && !v.ended) v.play().catch(function () {});
    if (v.readyState < 2 || v.currentTime === e.last) return -1;
    e.last = v.currentTime;
    e.context.drawImage(v, 0, 0, e.width, e.height);
    HEAPU8.set(e.context.getImageData(0, 0, e.width, e.height).data, out);
    return e.last;
});
// Requires a picture taken since opening or the last rewind (`last` >= 0), so a clip that ran out
// unseen is not yet finished.
EM_JS(int, kovra_video_ended, (int id), {
    var e = Module.kovraVideos[id];
    return e && e.state === 1 && e.video.ended && e.last >= 0 ? 1 : 0;
});
// Setting `last` to -1 makes the picture at time 0 count as new again. An element that had stopped
// at its end is restarted by the next take.
EM_JS(void, kovra_video_rewind, (int id), {
    var e = Module.kovraVideos[id];
    if (!e || !e.video) return;
    e.video.currentTime = 0;
    e.last = -1;
});
// Removing the source and calling load() makes the element let go of its media before the address
// is revoked. Closing an unknown id does nothing.
EM_JS(void, kovra_video_close, (int id), {
    var e = Module.kovraVideos[id];
    if (!e) return;
    if (e.video) { e.video.pause(); e.video.removeAttribute("src"); e.video.load(); }
    if (e.url) URL.revokeObjectURL(e.url);
    delete Module.kovraVideos[id];
});
// clang-format on

int g_nextVideo = 1;

class WebVideoDecoder final : public VideoDecoder {
public:
    explicit WebVideoDecoder(const std::string& path) : id_(g_nextVideo++) { kovra_video_open(id_, path.c_str()); }
    ~WebVideoDecoder() override { kovra_video_close(id_); }

    Status Poll(VideoInfo& info, std::string& error) override {
        int state = kovra_video_state(id_);
        if (state == 2) {
            // Sized from the page's own count, closing zero included, so the message is never cut.
            std::vector<char> text(static_cast<size_t>(kovra_video_error_length(id_)));
            kovra_video_error(id_, text.data(), static_cast<int>(text.size()));
            error = text.data();
            return Status::Failed;
        }
        if (state == 0) return Status::Opening;
        info.width = kovra_video_width(id_);
        info.height = kovra_video_height(id_);
        info.length = kovra_video_duration(id_);
        info.frameDuration = 1.0 / 30.0;  // the element keeps its own pace; the game takes what it shows
        info.hasSound = false;
        // Four bytes a pixel, as getImageData delivers: 640 x 360 needs 921600. Polling again at
        // the same size leaves the buffer where it is, so a frame already handed out stays valid.
        rgba_.resize(static_cast<size_t>(info.width) * info.height * 4);
        width_ = info.width;
        height_ = info.height;
        return Status::Ready;
    }
    // The requested time is ignored, since the element runs on its own clock. The frame points
    // into rgba_, so the next successful take overwrites its pixels.
    bool TakeFrame(double /*time*/, VideoFrame& frame) override {
        if (rgba_.empty()) return false;
        double at = kovra_video_take(id_, rgba_.data());
        // Time 0 is a real picture; only a negative value means nothing new.
        if (at < 0) return false;
        frame.rgba = rgba_.data();
        frame.width = width_;
        frame.height = height_;
        frame.time = at;
        return true;
    }
    // Says 1 as soon as the buffer exists, even if no newer picture is waiting; TakeFrame gives
    // the real answer.
    int QueuedFrames() override { return rgba_.empty() ? 0 : 1; }
    bool Finished() override { return kovra_video_ended(id_) != 0; }
    void Rewind() override { kovra_video_rewind(id_); }
    void SetSoundWanted(bool /*wanted*/) override {}
    size_t ReadSound(int16_t* /*out*/, size_t /*frames*/) override { return 0; }

private:
    int id_;
    std::vector<uint8_t> rgba_;
    int width_ = 0, height_ = 0;
};

class WebVideo final : public VideoSystem {
public:
    std::unique_ptr<VideoDecoder> Open(const std::string& path) override {
        return std::make_unique<WebVideoDecoder>(path);
    }
};

}  // namespace

std::unique_ptr<VideoSystem> CreateWebVideo() { return std::make_unique<WebVideo>(); }

}  // namespace kovra
