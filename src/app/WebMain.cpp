// `kovra` in the browser: the page hands over its URL query as the command line (web/kovra-page.js),
// the run starts in its stages and the browser's animation frames drive GameRun::Step.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRunner.h"
#include "backends/web/WebPage.h"
#include "engine/services/AppSettings.h"
#include "platform/prefs.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace {

struct WebRun {
    std::unique_ptr<kovra::GameRun> run;
    std::chrono::steady_clock::time_point last;
    bool first = true;
};

WebRun* g_run = nullptr;

void Frame() {
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - g_run->last).count();
    g_run->last = now;
    // A tab in the background gets no frames: its first frame back is a long one, which the
    // engine caps like any other.
    if (!g_run->run->Step(dt)) {
        int code = g_run->run->Finish();
        kovra::WebPage::SyncStorage();
        std::printf("kovra: the run is over (exit code %d)\n", code);
        emscripten_cancel_main_loop();
        kovra::WebPage::RunOver(code);
        return;
    }
    if (g_run->first) {
        g_run->first = false;
        kovra::WebPage::FramesRunning();
    }
}

}  // namespace

// What the page (and the browser tests driving it with real taps) may ask the running game, from
// the page's thread between frames: where a live button is drawn, a stored number, the scene.
extern "C" {
// "x y width height screenWidth screenHeight" in screen pixels (origin bottom-left) of the live
// button named `name` (or bound to the handler `name`) that a tap on its centre reaches; empty
// when there is none or something covers it.
EMSCRIPTEN_KEEPALIVE const char* kovra_button_rect(const char* name) {
    static std::string answer;
    answer.clear();
    kovra::Button* button = kovra::Ui::FindButton(name);
    kovra::RectTransform* rect = button ? button->GetObject().GetComponent<kovra::RectTransform>() : nullptr;
    if (!rect || !button->GetObject().ActiveInHierarchy()) return answer.c_str();
    kovra::Rect r = rect->ScreenRect();
    // Only a button a tap would reach: not one under an advert or a popup.
    kovra::Object* hit = kovra::Ui::HitTest({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    while (hit && hit != &button->GetObject()) hit = hit->Parent();
    if (!hit) return answer.c_str();
    answer = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
             std::to_string(r.height) + " " + std::to_string(kovra::Screen::Width()) + " " +
             std::to_string(kovra::Screen::Height());
    return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE int kovra_pref_int(const char* key, int defaultValue) {
    return kovra::PreferenceStore::GetInt(key, defaultValue);
}
EMSCRIPTEN_KEEPALIVE const char* kovra_scene() { return kovra::Scenes::ActiveName().c_str(); }
}

int main(int argc, char** argv) {
    // The page is the display: the run opens its window on the canvas.
    setenv("DISPLAY", "browser", 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    kovra::CommandLineResult r = kovra::ParseCommandLine(args);
    if (!r.error.empty()) {
        std::fprintf(stderr, "kovra: %s\n", r.error.c_str());
        return 2;
    }
    if (kovra::WebPage::WantsPrefsListing()) {
        kovra::CommandLine listing = r.options;
        listing.command = kovra::CommandLine::Command::Prefs;
        kovra::RunPrefs(listing);
    }
    kovra::InstallUrlOpener([](const std::string& url) { return kovra::WebPage::OpenInNewTab(url); });
    g_run = new WebRun();
    g_run->run = std::make_unique<kovra::GameRun>(r.options);
    if (std::optional<int> failed = g_run->run->Start()) {
        std::fprintf(stderr, "kovra: the game could not start (exit code %d)\n", *failed);
        return *failed;
    }
    g_run->last = std::chrono::steady_clock::now();
    // Frames at the browser's display rate (requestAnimationFrame); main returns to the browser.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
