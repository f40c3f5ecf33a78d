// Resolution of the data folder from the environment, kept apart from Services so that the
// rules can be checked without touching the process environment. Any thread.
#pragma once

#include <string>

namespace kovra::Services {

// `xdgDataHome`/kovra when it is an absolute path (relative values are ignored, as the XDG rules
// say), else `home`/.local/share/kovra; "kovra-data" in the working folder when neither is usable.
// Null or empty arguments count as unset.
std::string ResolveDataFolder(const char* xdgDataHome, const char* home);

}  // namespace kovra::Services
