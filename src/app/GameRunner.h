// One `kovra` process: choosing headless or windowed, installing the backends, making the engine,
// loading the first scene and running frames; and the `kovra prefs` listing. Main thread only.
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "platform/json.h"

namespace kovra {

// The content folder: `requested` when given, else ./content, else the source tree's content
// folder baked in at build time. Empty (with the reason in `error`) when none exists.
std::string FindContentFolder(const std::string& requested, std::string& error);

// Exit codes: 0 done, 1 failed while running (no first scene, settings not saved), 2 bad input.
int RunGame(const CommandLine& options);
int RunPrefs(const CommandLine& options);

}  // namespace kovra
