// What the game asks of the page around it on the web build: opening an address in a new tab,
// the page's wish for the settings listing (?prefs) and telling the page that frames run. The
// page's own script (web/kovra-page.js) keeps the data folder in IndexedDB. Main thread only.
#pragma once

#include <string>

namespace kovra::WebPage {

// Opens `url` in a new tab; false when the browser refused (a pop-up blocker).
bool OpenInNewTab(const std::string& url);
// The page was opened with ?prefs: list every stored setting on the console first.
bool WantsPrefsListing();
// The first frame is on screen: the page drops its loading text.
void FramesRunning();
// Writes the data folder to IndexedDB now (the page also does so after every change).
void SyncStorage();
// The run is over (the player quit at the start menu): the page says so, or leaves when the
// browser's back key asked for it.
void RunOver(int exitCode);

}  // namespace kovra::WebPage
