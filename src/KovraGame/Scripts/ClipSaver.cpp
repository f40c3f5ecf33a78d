/*
 * Starts an MP4 export of the last run's recording and follows it to its end. A press goes through
 * OnSaveClipButton, which answers with a status line when no clip can be started; otherwise it
 * picks an unused file name and hands the exporter a progress callback. That callback drives the
 * bar and the closing message. The two share saving_: it is set once Start has succeeded and
 * cleared by the finished report, so a press in between is turned away.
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

// Local time as year, month, day, a dash, then hours, minutes and seconds: 15 characters for a
// four-digit year, so names sort by time and hold no character a file system refuses.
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
    v.Field("SaveButton", SaveButton);
}

void ClipSaver::OnFrame() {
    // A button that can only fail is not offered (the browser build makes no clips).
    const bool offered = Clips::Available();
    // SetActive is called only when the state differs, so an ordinary frame changes nothing.
    if (Object* button = SaveButton.Get(); button && button->ActiveSelf() != offered) button->SetActive(offered);
}

std::string ClipSaver::ClipsFolder() { return (fs::path(App::DataFolder()) / "clips").string(); }

std::string ClipSaver::SavedText(const std::string& clip) {
    return "Clip saved: " + fs::path(clip).filename().string() + " in the clips folder";
}

void ClipSaver::Say(const std::string& text) {
    if (Text* t = StatusText.Get()) t->text = text;
}

void ClipSaver::OnSaveClipButton() {
    ClipExporter* exporter = Clips::Exporter();
    RunRecorder* recorder = RunRecorder::instance;
    if (!exporter) return Say("Clips cannot be made in this build");
    if (saving_ || exporter->Busy()) return Say("A clip is already being made");
    if (!recorder || !recorder->HasRecording()) return Say("No run to save yet");

    // The player's own folder, never one a link leads elsewhere (DataSubfolder says why in the log).
    std::string folder = App::DataSubfolder("clips");
    if (folder.empty()) return Say(NOT_SAVED);
    std::error_code ec;
    std::string base = (fs::path(folder) / ("kovra-" + Stamp())).string();
    std::string out = base + ".mp4";
    // The stamp counts whole seconds, so a name may be taken: the second clip of one second ends
    // in "-2.mp4", the third in "-3.mp4". With ec passed, a failed lookup returns false instead of
    // throwing and ends the loop.
    for (int n = 2; fs::exists(out, ec); ++n) out = base + "-" + std::to_string(n) + ".mp4";
    std::string error;
    if (!exporter->Start(
            recorder->Recording(), out,
            [self = Handle()](const ClipProgress& p) {
                // The callback holds a handle, not `this`, because the export can outlast the
                // component. A null here still lets the outcome reach the log before the return
                // below.
                auto* saver = static_cast<ClipSaver*>(self.Get());
                if (p.finished) {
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
                // What went wrong is in the log; the screen says it as a player would.
                saver->Say(p.ok ? SavedText(p.path) : NOT_SAVED);
            },
            error)) {
        Log::Error("ClipSaver: " + error);
        return Say(NOT_SAVED);
    }
    saving_ = true;
    if (Object* bar = ProgressBar.Get()) bar->SetActive(true);
    if (Image* fill = ProgressFill.Get()) fill->SetFillAmount(0);
    Say("Saving clip...");
}

}  // namespace kovra
