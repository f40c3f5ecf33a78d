/*
 * Holds the window module's table in a function static, so a failed load is remembered and not
 * retried.
 */
#include "app/WindowModuleLoader.h"

#include "app/ProgramModule.h"

namespace kovra {

const WindowModule* LoadWindowModule() {
    static const WindowModule* module =
        LoadModuleTable<WindowModule>(WINDOW_MODULE_FILE, WINDOW_MODULE_ENTRY, "window", "no window or sound");
    return module;
}

}  // namespace kovra
