// The remote-configuration and analytics facade, one per process (started by the services root,
// reached through StatManager::Instance()). Until the cloud services are wired it fetches nothing
// (remoteFetched stays false, so the splash waits out its limit) and every analytics call writes
// one log line, so a run can be followed in the log. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "KovraSDK/Utils/SingletonComponent.h"

namespace kovra {

class StatManager : public SingletonComponent<StatManager> {
public:
    bool firebaseInitialized = false;
    bool firebaseSupported = true;
    bool remoteFetched = false;  // true once a fetch of remote values has ended well; never reset

    // Start-up, called once by the services root.
    void MyStart();

    // Class-wide reads by key, callable at any time. Until the cloud services are connected they
    // give the in-app defaults of the advertising keys (empty text, 0 or false for other keys).
    // GetValueInt: optionally signed decimal with white space around it, else 0; GetValueBoolean:
    // true only for the text "1".
    static std::string GetValueStr(const std::string& key);
    static int32_t GetValueInt(const std::string& key);
    static bool GetValueBoolean(const std::string& key);

    void LogSimpleEvent(const std::string& s);
    void LogNormalEvent(const std::string& name, const std::string& key, const std::string& value);
    void LogSelectLevel(const std::string& game_id, int level);
    void LogFinishLevel(const std::string& game_id, int level, bool isWin);

    // game_id followed by level in decimal, at least three digits, zero padded after any minus
    // sign: ("3", 7) gives "3007", ("1", -5) gives "1-005".
    static std::string LevelParameter(const std::string& game_id, int level);
};

}  // namespace kovra
