// Video clips of replays. ClipEncoder writes RGB frames and a mono sound track as an H.264 + AAC
// MP4 file, encoding on a worker thread of its own (src/backends/ffmpeg). ClipExporter
// makes a clip of a recording in the background while the game goes on (the result screen's SAVE
// CLIP); the program installs one at start-up. The caller owns an encoder and calls it from one
// thread; the exporter and its progress handler live on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

class RunRecording;

struct ClipFormat {
    int width = 1280;
    int height = 720;
    int fps = 30;
    int sampleRate = 48000;
};

class ClipEncoder {
public:
    virtual ~ClipEncoder() = default;
    // Creates `path` (written under a temporary name until Finish). `sound` is mono, at
    // format.sampleRate, starting with the first frame; empty for a silent clip.
    virtual bool Open(const std::string& path, const ClipFormat& format, std::vector<float> sound,
                      std::string& error) = 0;
    // Hands one frame (RGB, rows top-first, width × height × 3 bytes) to the worker; blocks only
    // while the worker is a few frames behind. False once encoding has failed.
    virtual bool AddFrame(const uint8_t* rgbTopFirst) = 0;
    // Encodes what is queued and the rest of the sound, closes and renames the file. False with the
    // reason on any failure (the partial file is removed). An encoder destroyed without Finish
    // leaves no file.
    virtual bool Finish(std::string& error) = 0;
    virtual int FramesAdded() const = 0;
};

// nullptr when this program has no encoder (the browser build, or the desktop program's media
// module could not be loaded: one error line then says why).
std::unique_ptr<ClipEncoder> CreateClipEncoder();

struct ClipProgress {
    int frames = 0;       // encoded so far
    int totalFrames = 0;  // expected (0 until known)
    bool finished = false;
    bool ok = false;
    std::string path;   // the clip being made
    std::string error;  // why it failed, when finished and not ok
};

class ClipExporter {
public:
    virtual ~ClipExporter() = default;
    // Starts making `outPath` from `recording` in the background (the recording is handed over
    // without a file name, so nothing of it is left behind, a kill included). The handler is
    // called on the main thread as frames are done and once finished. False with a reason when
    // another export is still running or the export cannot start.
    virtual bool Start(const RunRecording& recording, const std::string& outPath,
                       std::function<void(const ClipProgress&)> onProgress, std::string& error) = 0;
    virtual bool Busy() const = 0;
};

namespace Clips {
void SetExporter(std::unique_ptr<ClipExporter> exporter);
ClipExporter* Exporter();  // nullptr when the program installed none
// Whether clips can be made here, so SAVE CLIP is offered: false where the program installed no
// exporter (the browser build has no encoder and installs none).
bool Available();
}  // namespace Clips

}  // namespace kovra
