/*
 * Turns the last run into a video file at the press of a button. OnSaveClipButton checks for an
 * exporter, a running job and a recording, writes the recording to disk and starts the export.
 * Progress comes back through a callback that moves the fill and, at the end, deletes the
 * recording and reports the result.
 */
#include "KovraGame/Scripts/ClipSaver.h"

#include <ctime>
#include <filesystem>

#include "KovraGame/Scripts/RunRecorder.h"
#include "platform/clip.h"
#include "platform/replay.h"

namespace kovra {
namespace {
namespace fs = std::filesystem;

std::string Stamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
}  // namespace

void ClipSaver::DeclareHandlers(HandlerList<ClipSaver>& h) { h.Add<&ClipSaver::OnSaveClipButton>("OnSaveClipButton"); }

void ClipSaver::VisitFields(FieldVisitor& v) {
    v.Field("StatusText", StatusText);
    v.Field("ProgressBar", ProgressBar);
    v.Field("ProgressFill", ProgressFill);
}

std::string ClipSaver::ClipsFolder() { return (fs::path(App::DataFolder()) / "clips").string(); }

void ClipSaver::Say(const std::string& text) {
    if (Text* t = StatusText.Get()) t->text = text;
}

void ClipSaver::OnSaveClipButton() {
    ClipExporter* exporter = Clips::Exporter();
    RunRecorder* recorder = RunRecorder::instance;
    if (!exporter) return Say("Clips cannot be made in this build");
    if (saving_ || exporter->Busy()) return Say("A clip is already being made");
    if (!recorder || !recorder->HasRecording()) return Say("No run to save yet");

    std::error_code ec;
    fs::create_directories(ClipsFolder(), ec);
    std::string base = (fs::path(ClipsFolder()) / ("kovra-" + Stamp())).string();
    std::string out = base + ".mp4";
    // The stamp counts whole seconds, so a second clip within one would get the same name. It
    // becomes base-2.mp4, the next base-3.mp4.
    for (int n = 2; fs::exists(out, ec); ++n) out = base + "-" + std::to_string(n) + ".mp4";
    // Drops the four characters of .mp4, so the recording shares the clip's name, number included.
    std::string recording = out.substr(0, out.size() - 4) + ".kvr";
    std::string error;
    if (!SaveRecording(recorder->Recording(), recording, error) ||
        !exporter->Start(
            recording, out,
            [self = Handle(), recording](const ClipProgress& p) {
                // The component may be destroyed during the export, so the callback holds a handle
                // and not a plain pointer.
                auto* saver = static_cast<ClipSaver*>(self.Get());
                if (p.finished) {
                    std::error_code ignored;
                    // Done before the null check below, so the recording is removed even when the
                    // component is gone.
                    fs::remove(recording, ignored);
                    if (p.ok) Log::Info("ClipSaver: clip saved to " + p.path);
                    else Log::Error("ClipSaver: " + p.path + " not made: " + p.error);
                }
                if (!saver) return;  // the scene moved on; the clip is made all the same
                if (Image* fill = saver->ProgressFill.Get())
                    fill->SetFillAmount(
                        p.totalFrames > 0 ? static_cast<float>(p.frames) / static_cast<float>(p.totalFrames) : 0);
                if (!p.finished) return;
                saver->saving_ = false;
                if (Object* bar = saver->ProgressBar.Get()) bar->SetActive(false);
                if (p.ok) saver->lastClip_ = p.path;
                saver->Say(p.ok ? "Clip saved to " + p.path : "Clip not saved: " + p.error);
            },
            error)) {
        // Either saving or starting failed. saving_ is still false, so the button can be pressed
        // again.
        fs::remove(recording, ec);
        Log::Error("ClipSaver: " + error);
        return Say("Clip not saved: " + error);
    }
    saving_ = true;
    if (Object* bar = ProgressBar.Get()) bar->SetActive(true);
    if (Image* fill = ProgressFill.Get()) fill->SetFillAmount(0);
    Say("Saving clip...");
}

}  // namespace kovra
