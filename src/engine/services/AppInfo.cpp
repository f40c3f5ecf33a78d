// The application's version and identifier, read from content/config/app.json (settings, not
// code), and opening web and store addresses with the desktop's opener. Main thread only.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/services/UrlPolicy.h"
#include "platform/assets.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"

extern char** environ;

namespace kovra {
namespace {

constexpr const char* DEFAULT_VERSION = "1.0.0";
constexpr const char* DEFAULT_IDENTIFIER = "unconfigured.kovra";
constexpr size_t MAX_URL_LENGTH = 2048;

struct AppConfig {
    std::string loadedFrom;  // the file the values came from; re-read when the content root moves
    std::string version = DEFAULT_VERSION;
    std::string identifier = DEFAULT_IDENTIFIER;
};

const AppConfig& Config() {
    static AppConfig config;
    static bool loaded = false;
    std::string path = Content::FullPath("config/app.json");
    if (loaded && config.loadedFrom == path) return config;
    loaded = true;
    config = AppConfig{path};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("App: cannot read " + path + "; using version " + DEFAULT_VERSION + " and identifier " +
                   DEFAULT_IDENTIFIER);
        return config;
    }
    std::stringstream text;
    text << in.rdbuf();
    JsonResult parsed = JsonValue::Parse(text.str());
    if (!parsed) {
        Log::Error("App: " + path + " is not valid JSON (" + parsed.error + "); using the default version and identifier");
        return config;
    }
    const JsonValue& root = *parsed.value;
    std::string version = root.GetString("version");
    std::string identifier = root.GetString("identifier");
    if (version.empty()) Log::Error("App: " + path + " has no \"version\" text; using " + DEFAULT_VERSION);
    else config.version = version;
    if (identifier.empty()) Log::Error("App: " + path + " has no \"identifier\" text; using " + DEFAULT_IDENTIFIER);
    else config.identifier = identifier;
    return config;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > MAX_URL_LENGTH) return false;
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
    }
    for (std::string_view web : {"http://", "https://"}) {
        if (StartsWithNoCase(url, web)) {
            std::string_view rest = url.substr(web.size());
            return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
        }
    }
    for (std::string_view store : {"market://", "itms-apps://", "itms-appss://"}) {
        if (StartsWithNoCase(url, store)) return url.size() > store.size();
    }
    return false;
}

namespace App {

const std::string& Version() { return Config().version; }
const std::string& Identifier() { return Config().identifier; }

namespace {
// The player sees why nothing opened: a link that does nothing is taken for a frozen game.
std::string CannotOpenNotice(const std::string& url) {
    return "Could not open " + (url.size() > 60 ? url.substr(0, 57) + "..." : url);
}
}  // namespace

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("App.OpenUrl: refused \"" + url.substr(0, 200) + "\": only http, https, market and itms-apps addresses open");
        Ui::ShowNotice("This link cannot be opened");
        return false;
    }
    if (IsHeadless()) {
        Log::Info("App.OpenUrl (headless, not opened): " + url);
        return true;
    }
    pid_t pid = 0;
    char opener[] = "xdg-open";
    std::string address = url;
    char* argv[] = {opener, address.data(), nullptr};
    int rc = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error("App.OpenUrl: cannot start xdg-open (" + std::string(strerror(rc)) + ")");
        Ui::ShowNotice(CannotOpenNotice(url) + ": no web browser found");
        return false;
    }
    // The opener returns quickly; reap it off the main thread so it leaves no zombie. It exits
    // non-zero when nothing can show the address: the player is told on the main thread.
    std::thread([pid, notice = CannotOpenNotice(url)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            MainThread::Post([notice] {
                Log::Error("App.OpenUrl: the opener found nothing to show the address");
                Ui::ShowNotice(notice);
            });
    }).detach();
    Log::Info("App.OpenUrl: " + url);
    return true;
}

}  // namespace App

}  // namespace kovra
