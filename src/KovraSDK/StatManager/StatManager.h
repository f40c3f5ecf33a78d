// The remote-configuration and analytics facade, one per process (started by the services root,
// reached through StatManager::Instance()). Until the cloud services are wired it fetches nothing
// (remoteFetched stays false, so the splash waits out its limit) and every analytics call writes
// one log line, so a run can be followed in the log. Main thread only.
#pragma once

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

    void LogSimpleEvent(const std::string& s);
    void LogSelectLevel(const std::string& game_id, int level);
    void LogFinishLevel(const std::string& game_id, int level, bool isWin);

    // game_id followed by level in decimal, at least three digits, zero padded after any minus
    // sign: ("3", 7) gives "3007", ("1", -5) gives "1-005".
    static std::string LevelParameter(const std::string& game_id, int level);
};

}  // namespace kovra
