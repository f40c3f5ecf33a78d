// The application settings object and the facts read from it (version and identifier: settings,
// not code), and opening web and store addresses with the desktop's opener. Main thread only.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/services/AppSettings.h"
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

struct AppFacts {
    bool installed = false;
    std::string loadedFrom;  // without an install: the app.json read; re-read when the content root moves
    JsonValue settings = JsonValue::MakeObject();
    std::string version = DEFAULT_VERSION;
    std::string identifier = DEFAULT_IDENTIFIER;
};

AppFacts& Facts() {
    static AppFacts facts;
    return facts;
}

void ReadFacts(AppFacts& f, JsonValue settings) {
    f.settings = std::move(settings);
    f.version = f.settings.GetString("version");
    f.identifier = f.settings.GetString("identifier");
    // No settings at all: reading app.json failed and said so already, one line is enough.
    bool quiet = f.settings.Size() == 0;
    if (f.version.empty() && quiet) f.version = DEFAULT_VERSION;
    if (f.identifier.empty() && quiet) f.identifier = DEFAULT_IDENTIFIER;
    if (f.version.empty()) {
        Log::Error(std::string("App: the settings have no \"version\" text; using ") + DEFAULT_VERSION);
        f.version = DEFAULT_VERSION;
    }
    if (f.identifier.empty()) {
        Log::Error(std::string("App: the settings have no \"identifier\" text; using ") + DEFAULT_IDENTIFIER);
        f.identifier = DEFAULT_IDENTIFIER;
    }
}

// The installed settings, or (tests, tools that never install) app.json of the content root.
const AppFacts& Current() {
    AppFacts& f = Facts();
    if (f.installed) return f;
    std::string root = Content::Root();
    if (!f.loadedFrom.empty() && f.loadedFrom == root) return f;
    f.loadedFrom = root;
    JsonValue settings;
    std::string error;
    LoadAppSettings(root, "", settings, error);
    ReadFacts(f, std::move(settings));
    return f;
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

const JsonValue& Settings() { return Current().settings; }
const std::string& Version() { return Current().version; }
const std::string& Identifier() { return Current().identifier; }

namespace {
std::function<bool(const std::string&)>& UrlOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// The player sees why nothing opened: a link that does nothing is taken for a frozen game.
std::string CannotOpenNotice(const std::string& url) {
    return "Could not open " + (url.size() > 60 ? url.substr(0, 57) + "..." : url);
}
}  // namespace

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("App.OpenUrl: refused \"" + url.substr(0, 200) +
                   "\": only http, https, market and itms-apps addresses open");
        Ui::ShowNotice("This link cannot be opened");
        return false;
    }
    if (IsHeadless()) {
        Log::Info("App.OpenUrl (headless, not opened): " + url);
        return true;
    }
    if (UrlOpener()) {
        if (!UrlOpener()(url)) {
            Ui::ShowNotice(CannotOpenNotice(url));
            return false;
        }
        Log::Info("App.OpenUrl: " + url);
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
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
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

void InstallUrlOpener(std::function<bool(const std::string&)> opener) { App::UrlOpener() = std::move(opener); }

void InstallAppSettings(JsonValue settings) {
    AppFacts& f = Facts();
    f.installed = true;
    ReadFacts(f, std::move(settings));
}

}  // namespace kovra
