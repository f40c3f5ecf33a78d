// The remote-configuration and analytics facade over the installed cloud services, one per
// process (started by the services root, reached through StatManager::Instance()). Every read asks
// the services afresh; every completion of theirs arrives on the main thread. Main thread only.
#pragma once

#include <string>

#include "KovraSDK/Utils/SingletonComponent.h"
#include "platform/cloud.h"

namespace kovra {

class StatManager : public SingletonComponent<StatManager> {
public:
    bool firebaseInitialized = false;  // set up, or found unusable by the dependency check
    bool firebaseSupported = true;     // false after a failed dependency check
    bool remoteFetched = false;        // true once a fetch of remote values has ended well; never reset

    // Start-up, called once by the services root: dependency check, then InitializeFirebase.
    void MyStart();
    // Collection on, defaults registered, fetch started.
    void InitializeFirebase();
    // The in-app defaults of the remote values, registered with the services (also after a failed
    // dependency check: adverts and events keep their default behaviour).
    void RegisterDefaults();
    // Starts a fetch with cache expiration 0; FetchComplete runs when it ends.
    void FetchDataAsync();
    void FetchComplete(CloudTaskStatus fetchTask);

    // Typed reads by key: the activated remote value, else the in-app default, else empty / 0 / false.
    static std::string GetValueStr(const std::string& key);
    // Optionally signed decimal 32-bit integer with white space around it; anything else is 0.
    static int GetValueInt(const std::string& key);
    // True exactly when the text is "1".
    static bool GetValueBoolean(const std::string& key);
    // True when the key has an activated remote value or an in-app default, even an empty text.
    static bool HasValue(const std::string& key);

    void LogSimpleEvent(const std::string& s);
    // The event with one parameter, the item identifier, valued `val`; `key` only names it in the log.
    void LogNormalEvent(const std::string& events, const std::string& key, const std::string& val);
    void LogSelectLevel(const std::string& game_id, int level);
    void LogFinishLevel(const std::string& game_id, int level, bool isWin);
    // Counts the application start and sends the high-session event once its threshold is reached.
    void CheckHighSession();
    // Kept for callers of the service layer; they do nothing.
    void LogStartPhase(int level, int phase);
    void LogEndPhase(int level, int phase);
    void SendTenjinEvent(const std::string& eventName);

    // game_id followed by level in decimal, at least three digits, zero padded after any minus
    // sign: ("3", 7) gives "3007", ("1", -5) gives "1-005".
    static std::string LevelParameter(const std::string& game_id, int level);
    // The text form of a time in log lines ("2026-12-24 04:57:24", UTC).
    static std::string DateTimeText(CloudTime time);
    // The integer rule of GetValueInt, on a text.
    static int ParseInt(const std::string& text);

private:
    CloudDependencyStatus dependencyStatus = CloudDependencyStatus::UnavailableOther;
};

}  // namespace kovra
