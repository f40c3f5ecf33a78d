#include "backends/web/WebPage.h"

#include <emscripten.h>

namespace kovra::WebPage {

namespace {
// clang-format off
EM_JS(int, kovra_open_tab, (const char* url), {
    // With "noopener" the browser hands back null even when the tab opened: only a throw fails.
    try { window.open(UTF8ToString(url), "_blank", "noopener"); return 1; } catch (e) { return 0; }
});
EM_JS(int, kovra_wants_prefs, (), { return Module.kovraPrefs ? 1 : 0; });
EM_JS(void, kovra_frames_running, (), { if (Module.kovraFramesRunning) Module.kovraFramesRunning(); });
EM_JS(void, kovra_sync_storage, (), { if (Module.kovraSyncStorage) Module.kovraSyncStorage(); });
EM_JS(void, kovra_run_over, (int code), { if (Module.kovraRunOver) Module.kovraRunOver(code); });
// clang-format on
}  // namespace

bool OpenInNewTab(const std::string& url) { return kovra_open_tab(url.c_str()) != 0; }
bool WantsPrefsListing() { return kovra_wants_prefs() != 0; }
void FramesRunning() { kovra_frames_running(); }
void SyncStorage() { kovra_sync_storage(); }
void RunOver(int exitCode) { kovra_run_over(exitCode); }

}  // namespace kovra::WebPage
