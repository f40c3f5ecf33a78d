// dlopen of the window module next to the running program (/proc/self/exe), never from the
// library search path: a file of that name elsewhere is not ours.
#include "app/WindowModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/log.h"

namespace kovra {
namespace {

const WindowModule* Load() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        Log::Error("window: the program's own folder cannot be read (" + ec.message() + "); no window or sound");
        return nullptr;
    }
    std::string file = (program.parent_path() / WINDOW_MODULE_FILE).string();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        Log::Error("window: " + file + " cannot be loaded (" + (why ? why : "unknown") + "); no window or sound");
        return nullptr;
    }
    using Entry = const WindowModule* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, WINDOW_MODULE_ENTRY));
    if (!entry) {
        Log::Error("window: " + file + " has no " + WINDOW_MODULE_ENTRY + "; no window or sound");
        ::dlclose(handle);
        return nullptr;
    }
    return entry();
}

}  // namespace

const WindowModule* LoadWindowModule() {
    static const WindowModule* module = Load();
    return module;
}

}  // namespace kovra
