// `kovra events`: prints the analytics events kept in the data folder's queue. Main thread.
#pragma once

#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace kovra {

// The data folder a listing command (`events`, `prefs`) reads: the XDG default, or the folder of
// --data-dir, which must be there (a mistyped path is not an empty store). Without it, an error
// line on stderr naming `command` and nothing.
std::optional<std::string> ListedDataFolder(const CommandLine& options, const char* command);

// Exit codes: 0 listed (also when nothing was ever logged), 1 the queue cannot be read.
int RunEvents(const CommandLine& options);

}  // namespace kovra
