/*
 * Puts start-up of the cloud services, typed reads of remote values and event logging behind one
 * component. MyStart begins a chain of completions: the dependency check leads to
 * InitializeFirebase, which registers the in-app defaults and starts a fetch, and FetchComplete
 * activates the values and then counts the session. Reads keep no copy here; they ask the services
 * for a text and interpret it on each call. The two threshold events are sent once per stored
 * settings, with a marker in PreferenceStore to remember it.
 */
#include "KovraSDK/StatManager/StatManager.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "KovraSDK/StatManager/StatManagerConstants.h"

namespace kovra {

namespace {

// The services' completions capture a handle, not the component: a facade destroyed before the
// answer arrives is simply not called.
template <class F>
auto Guarded(StatManager* self, F f) {
    // The handle is resolved when the answer arrives, not now. The cast gives null both for a
    // destroyed component and for one of another type, and f receives the live object, so the
    // callbacks need not capture a pointer of their own.
    ComponentHandle handle = self->Handle();
    return [handle, f](auto&&... args) {
        if (auto* live = dynamic_cast<StatManager*>(handle.Get())) f(*live, args...);
    };
}

// Key of the marker that a threshold event has gone out. Its presence alone counts; the stored 1
// is not read back.
std::string SentKey(const char* remoteKey) { return std::string(remoteKey) + "Sent"; }

}  // namespace

void StatManager::MyStart() {
    Cloud::Services().CheckDependencies(Guarded(this, [](StatManager& self, CloudDependencyStatus status) {
        self.dependencyStatus = status;
        if (status != CloudDependencyStatus::Available) {
            // Initialized here means that the check is settled, so callers need firebaseSupported
            // to tell the two outcomes apart. This path starts no fetch and so does not lead to
            // FetchComplete.
            self.firebaseInitialized = true;
            self.firebaseSupported = false;
            std::string problem = Cloud::Services().DependencyProblem();
            Log::Error(std::string("Could not resolve all Firebase dependencies: ") +
                       CloudDependencyStatusName(status) + (problem.empty() ? "" : " (" + problem + ")") +
                       "; the in-app defaults serve");
            // Adverts and events keep their default behaviour: the defaults are registered still.
            self.RegisterDefaults();
            return;
        }
        self.InitializeFirebase();
        self.firebaseSupported = true;
    }));
}

void StatManager::InitializeFirebase() {
    Log::Info("Enabling data collection.");
    CloudServices& cloud = Cloud::Services();
    cloud.SetAnalyticsCollectionEnabled(true);
    // Registered before the fetch starts, so that reads made while it is running already find the
    // in-app values.
    RegisterDefaults();
    firebaseInitialized = true;
    FetchDataAsync();
}

void StatManager::RegisterDefaults() {
    StatManagerConstants::LoadSettings();
    std::vector<std::pair<std::string, std::string>> defaults;
    StatManagerConstants::AddDefaults(defaults);
    Cloud::Services().SetDefaults(std::move(defaults));
}

void StatManager::FetchDataAsync() {
    Cloud::Services().Fetch(
        0, Guarded(this, [](StatManager& self, CloudTaskStatus status) { self.FetchComplete(status); }));
}

// Two reports are looked at in turn: the status of this task, and the services' own record of the
// last fetch. Activation depends on the second alone.
void StatManager::FetchComplete(CloudTaskStatus fetchTask) {
    if (fetchTask == CloudTaskStatus::Canceled) {
        Log::Info("Fetch canceled.");
    } else if (fetchTask == CloudTaskStatus::Faulted) {
        Log::Info("Fetch encountered an error.");
    } else {
        Log::Info("Fetch completed successfully!");
        remoteFetched = true;
    }
    CloudServices& cloud = Cloud::Services();
    CloudRemoteConfigInfo info = cloud.Info();
    switch (info.lastFetchStatus) {
        case CloudLastFetchStatus::Pending: Log::Info("Latest Fetch call still pending."); break;
        case CloudLastFetchStatus::Failure:
            if (info.lastFetchFailureReason == CloudFetchFailureReason::Throttled) {
                Log::Info("Fetch throttled until " + DateTimeText(info.throttledEndTime));
            } else if (info.lastFetchFailureReason == CloudFetchFailureReason::Error) {
                Log::Info("Fetch failed for unknown reason");
            }
            break;
        case CloudLastFetchStatus::Success:
            cloud.Activate();
            Log::Info("Remote data loaded and ready (last fetch time " + DateTimeText(info.fetchTime) + ").");
            remoteFetched = true;
            break;
    }
    // Comes after the switch so that Activate has been called before the session threshold is
    // read. It runs for failed and canceled fetches too.
    CheckHighSession();
}

std::string StatManager::GetValueStr(const std::string& key) { return Cloud::Services().GetValue(key).text; }

int StatManager::GetValueInt(const std::string& key) { return ParseInt(GetValueStr(key)); }

// The text is compared untrimmed, so "true" and " 1" are both false, although GetValueInt reads "
// 1" as 1.
bool StatManager::GetValueBoolean(const std::string& key) { return GetValueStr(key) == "1"; }

bool StatManager::HasValue(const std::string& key) {
    return Cloud::Services().GetValue(key).source != CloudValue::Source::Static;
}

// Trims, checks every character, then converts: " +12 " gives 12, while "12a", "-" and "1 2" give
// 0. A result of 0 therefore does not tell a bad text from a real zero.
int StatManager::ParseInt(const std::string& text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == e) return 0;
    for (size_t k = i; k < e; ++k)
        if (text[k] < '0' || text[k] > '9') return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    std::string digits = text.substr(b, e - b);
    long long value = std::strtoll(digits.c_str(), nullptr, 10);
    // ERANGE covers texts too long for long long, the comparisons those that only exceed int:
    // "2147483648" gives 0.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

void StatManager::LogSimpleEvent(const std::string& s) {
    Log::Info("LogSimpleEvent " + s);
    Cloud::Services().LogEvent(s);
}

void StatManager::LogNormalEvent(const std::string& events, const std::string& key, const std::string& val) {
    Log::Info("LogSimpleEvent " + events + " key=" + key + ", val=" + val);
    Cloud::Services().LogEvent(events, CloudServices::PARAMETER_ITEM_ID, val);
}

void StatManager::LogSelectLevel(const std::string& game_id, int level) {
    Cloud::Services().LogEvent(StatManagerConstants::EVENT_NS_GAME_START_LEVEL, CloudServices::PARAMETER_LEVEL,
                               LevelParameter(game_id, level));
}

void StatManager::LogFinishLevel(const std::string& game_id, int level, bool isWin) {
    (void)isWin;  // every run ends with the same event
    Cloud::Services().LogEvent(StatManagerConstants::EVENT_NS_GAME_END_LEVEL, CloudServices::PARAMETER_LEVEL,
                               LevelParameter(game_id, level));
    std::string sent = SentKey(StatManagerConstants::RCKEY_NS_IAA_HIGH_LEVEL);
    // With a threshold of 10, level 9 sends nothing, level 10 sends the event and sets the marker,
    // and a later level 15 finds the marker and stays silent.
    if (level >= GetValueInt(StatManagerConstants::RCKEY_NS_IAA_HIGH_LEVEL) && !PreferenceStore::HasKey(sent)) {
        LogSimpleEvent(StatManagerConstants::EVENT_NS_IAA_HIGH_LEVEL);
        PreferenceStore::SetInt(sent, 1);
    }
}

void StatManager::CheckHighSession() {
    std::string sent = SentKey(StatManagerConstants::RCKEY_NS_IAA_HIGH_SESSION);
    // Once the event has been sent the counter stops as well. With a threshold of 3 and a stored
    // count of 2, this call stores 3, sends and marks; later calls return here.
    if (PreferenceStore::HasKey(sent)) return;
    // Written without a save of its own: the next save of the settings takes it along.
    int count = PreferenceStore::GetInt("sessionCount", 0) + 1;
    PreferenceStore::SetInt("sessionCount", count);
    if (count >= GetValueInt(StatManagerConstants::RCKEY_NS_IAA_HIGH_SESSION)) {
        LogSimpleEvent(StatManagerConstants::EVENT_NS_IAA_HIGH_SESSION);
        PreferenceStore::SetInt(sent, 1);
    }
}

void StatManager::LogStartPhase(int, int) {}
void StatManager::LogEndPhase(int, int) {}
void StatManager::SendTenjinEvent(const std::string&) {}

std::string StatManager::LevelParameter(const std::string& game_id, int level) {
    // Widened first so that the most negative int has a magnitude.
    int64_t value = level;
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Pads the magnitude alone, before the sign is put back: 12 becomes "012", and 1234 stays as
    // it is.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return game_id + (value < 0 ? "-" : "") + digits;
}

std::string StatManager::DateTimeText(CloudTime time) {
    std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // Fills the local struct, unlike gmtime, which returns a shared buffer.
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}  // namespace kovra
