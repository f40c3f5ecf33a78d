// Stand-in for programs built without the game: no recorder, no replay.
#include "app/ReplaySession.h"

namespace kovra {

std::unique_ptr<ReplaySession> CreateReplaySession(const std::string&, const std::string&, double, std::string& error) {
    error = "this program is built without the game: it cannot play recordings";
    return nullptr;
}
const char* ReplaySceneName() { return "MyLevel"; }
void ConfigureRecording(const std::string&) {}
void FlushRecording() {}

}  // namespace kovra
