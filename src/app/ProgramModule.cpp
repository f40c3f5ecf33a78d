// dlopen of a module next to the running program (/proc/self/exe), never from the library search
// path: a file of that name elsewhere is not ours.
#include "app/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/log.h"

namespace kovra {

void* FindModuleEntry(const char* file, const char* entry, const char* tag, const char* without) {
    const std::string tail = std::string("; ") + without;
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        Log::Error(std::string(tag) + ": the program's own folder cannot be read (" + ec.message() + ")" + tail);
        return nullptr;
    }
    std::string path = (program.parent_path() / file).string();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        Log::Error(std::string(tag) + ": " + path + " cannot be loaded (" + (why ? why : "unknown") + ")" + tail);
        return nullptr;
    }
    void* found = ::dlsym(handle, entry);
    if (!found) {
        Log::Error(std::string(tag) + ": " + path + " has no " + entry + tail);
        ::dlclose(handle);
    }
    return found;
}

}  // namespace kovra
