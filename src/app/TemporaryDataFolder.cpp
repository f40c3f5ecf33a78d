#include "app/TemporaryDataFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kovra {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PREFIX = "kovra-run-";

fs::path Parent(const std::string& parent) {
    std::error_code ec;
    return parent.empty() ? fs::temp_directory_path(ec) : fs::path(parent);
}

// kovra-run-PID-XXXXXX -> PID, or 0 for any other name.
pid_t OwnerOf(std::string_view name) {
    if (name.substr(0, PREFIX.size()) != PREFIX) return 0;
    name.remove_prefix(PREFIX.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc{} || end == name.data() + name.size() || *end != '-' || pid <= 0) return 0;
    return pid;
}

// No such process, or only its exit status left (a zombie nobody has reaped yet: killed, it will
// never remove its folder). A process we may not signal counts as alive.
bool Gone(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace

TemporaryDataFolder::~TemporaryDataFolder() { Remove(); }

void TemporaryDataFolder::Remove() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);  // links inside are removed, never followed
    path_.clear();
}

int TemporaryDataFolder::RemoveLeftovers(const std::string& parent) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(Parent(parent), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        pid_t owner = OwnerOf(name);
        if (owner == 0 || owner == getpid()) continue;
        // Ours only: a real folder (not a link) of this user, whose process no longer exists. A
        // process that is alive, or that we may not signal, keeps its folder.
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        if (!Gone(owner)) continue;
        std::error_code removeError;
        if (fs::remove_all(it->path(), removeError) > 0 && !removeError) ++removed;
    }
    return removed;
}

bool TemporaryDataFolder::Make(std::string& error, const std::string& parent) {
    RemoveLeftovers(parent);
    std::string pattern = (Parent(parent) / (std::string(PREFIX) + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {  // made new, 0700, never an existing name or a link
        error = "cannot make a temporary data folder in " + Parent(parent).string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = pattern;
    return true;
}

}  // namespace kovra
