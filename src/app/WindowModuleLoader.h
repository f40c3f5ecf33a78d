// Loads the window backend module (backends/sdl_gl/WindowModule.h) from the program's folder on
// first use and keeps it loaded for the life of the process. Main thread only.
#pragma once

#include "backends/sdl_gl/WindowModule.h"

namespace kovra {

// The module's table, or nullptr with one error line (then again nullptr, silently) when the
// module cannot be loaded: the caller goes on without a window or sound, as when none opens.
const WindowModule* LoadWindowModule();

}  // namespace kovra
